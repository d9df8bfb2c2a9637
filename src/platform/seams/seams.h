#pragma once
// The one way an upper layer plugs into a lower one.
//
// How to add a seam:
//  1. In the lower layer that needs the service, declare an interface and, next to
//     it, the substitute that answers while nothing is registered (the answer the
//     program gives when the upper layer is absent, e.g. "no dialog, cancelled"):
//
//         class IThing
//         {
//         public:
//             static constexpr const char* kSeamName = "IThing";
//             static IThing& Substitute(); // defined in the interface's .cpp
//             virtual ~IThing() = default;
//             virtual int DoIt() = 0;
//         };
//
//  2. Callers reach it with Seam<IThing>() (a one-line accessor such as
//     MainFrame() may wrap that).
//  3. The upper layer's implementation is added to the one SeamSet that
//     src/app/main.cpp hands to RegisterSeams.
//  4. Tests install a fake from tests/support/ with a ScopedSeams, which puts the
//     previous set back when it ends.
//
// In a debug build the first use of a seam that nothing registered logs a
// warning naming it, so a forgotten registration shows instead of quietly
// answering with the substitute.
#include <map>
#include <set>
#include <type_traits>
#include <typeindex>

// Implementations to register, keyed by their interface. A null implementation
// stands for the substitute.
class SeamSet
{
public:
    // The interface is always named explicitly: deducing it from the argument
    // would key a fake by its own class instead of the seam it implements.
    template <class I> SeamSet& set(std::type_identity_t<I>* implementation)
    {
        m_entries[std::type_index(typeid(I))] = implementation;
        return *this;
    }
    const std::map<std::type_index, void*>& entries() const { return m_entries; }

private:
    std::map<std::type_index, void*> m_entries;
};

// What the registry holds: the registered implementations and the seams already
// warned about.
struct SeamState {
    std::map<std::type_index, void*> registered;
    std::set<std::type_index> warned;
};

// Puts every implementation of the set in place over the present ones.
void RegisterSeams(const SeamSet& set);

// Installs a set while it lives and puts the whole previous state back when it
// ends. Scopes nest; they end in the reverse order of their start.
class ScopedSeams
{
public:
    enum Start {
        OverCurrent, // the set's entries over what is registered now
        FromNothing, // only the set's entries; every other seam answers with its substitute
    };
    explicit ScopedSeams(const SeamSet& set = SeamSet(), Start start = OverCurrent);
    ~ScopedSeams();
    ScopedSeams(const ScopedSeams&) = delete;
    ScopedSeams& operator=(const ScopedSeams&) = delete;

private:
    SeamState m_previous;
};

namespace seams_detail {
void* Find(std::type_index type);
void NoteSubstitute(std::type_index type, const char* name);
} // namespace seams_detail

// The registered implementation of the seam, or its substitute.
template <class I> I& Seam()
{
    if (void* p = seams_detail::Find(std::type_index(typeid(I))))
        return *static_cast<I*>(p);
    seams_detail::NoteSubstitute(std::type_index(typeid(I)), I::kSeamName);
    return I::Substitute();
}

// The warning about unregistered seams is on in debug builds; tests switch it on
// to see it in any build. Returns the previous value.
bool SetSeamWarningsForTests(bool on);
