/*
 * Keeps one process-wide table from interface type to implementation, guarded by a mutex. Seam()
 * looks a type up through Find() and, when nothing is there, reports it through NoteSubstitute()
 * before using the substitute. ScopedSeams saves and restores the table as a whole.
 */
#include "platform/seams/seams.h"

#include <QtGlobal>
#include <mutex>

namespace {

struct Registry {
    std::mutex lock;
    SeamState state;
#ifdef NDEBUG
    bool warnings = false;
#else
    bool warnings = true;
#endif
};

Registry& registry()
{
    // Built on first use, so a registration from another static initialiser finds it ready.
    static Registry r;
    return r;
}

void apply(SeamState& state, const SeamSet& set)
{
    for (const auto& [type, implementation] : set.entries()) {
        if (implementation)
            state.registered[type] = implementation;
        else
            state.registered.erase(type);
    }
}

} // namespace

void RegisterSeams(const SeamSet& set)
{
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    apply(r.state, set);
}

ScopedSeams::ScopedSeams(const SeamSet& set, Start start)
{
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    // The copy includes the seams already warned about, so warnings given inside the scope are
    // forgotten when it ends.
    m_previous = r.state;
    if (start == FromNothing)
        r.state = SeamState();
    apply(r.state, set);
}

ScopedSeams::~ScopedSeams()
{
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    r.state = std::move(m_previous);
}

bool SetSeamWarningsForTests(bool on)
{
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    const bool previous = r.warnings;
    r.warnings = on;
    return previous;
}

namespace seams_detail {

void* Find(std::type_index type)
{
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    const auto it = r.state.registered.find(type);
    return it == r.state.registered.end() ? nullptr : it->second;
}

void NoteSubstitute(std::type_index type, const char* name)
{
    Registry& r = registry();
    {
        std::lock_guard guard(r.lock);
        // insert() reports whether the type was new, which limits the warning to one per seam and
        // state.
        if (!r.warnings || !r.state.warned.insert(type).second)
            return;
    }
    // Logged outside the lock: a message handler may well use a seam itself.
    qWarning("Seam %s is not registered; its substitute answers", name);
}

} // namespace seams_detail
