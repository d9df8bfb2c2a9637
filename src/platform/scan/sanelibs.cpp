#include "platform/scan/sanelibs.h"

#include "platform/loader/sharedlibrary.h"

namespace {

#define ORRINDA_SANE_SONAME_OF(major) "libsane.so." #major
#define ORRINDA_SANE_SONAME(major) ORRINDA_SANE_SONAME_OF(major)
constexpr const char* kSoname = ORRINDA_SANE_SONAME(SANE_CURRENT_MAJOR);
#undef ORRINDA_SANE_SONAME
#undef ORRINDA_SANE_SONAME_OF

struct Loaded {
    SaneLibs table;
    bool ok = false;
    QString error;
};

Loaded LoadOnce()
{
    Loaded loaded;
    void* handle = OpenSharedLibrary(kSoname, &loaded.error);
    if (!handle)
        return loaded;
#define ORRINDA_SANE_RESOLVE(name)                                                                           \
    if (!ResolveFunction(handle, kSoname, #name, &loaded.table.name, &loaded.error))                         \
        return loaded;
    ORRINDA_SANE_FUNCTIONS(ORRINDA_SANE_RESOLVE)
#undef ORRINDA_SANE_RESOLVE
    loaded.ok = true;
    return loaded;
}

const Loaded& TheLibrary()
{
    static const Loaded loaded = [] {
        Loaded l = LoadOnce();
        if (!l.ok)
            qWarning("SANE: %s; no scanner can be used", qPrintable(l.error));
        return l;
    }();
    return loaded;
}

} // namespace

bool LoadSane(QString* error)
{
    const Loaded& loaded = TheLibrary();
    if (!loaded.ok && error)
        *error = loaded.error;
    return loaded.ok;
}

const SaneLibs& Sane()
{
    const Loaded& loaded = TheLibrary();
    if (!loaded.ok)
        qFatal("SANE used although it could not be loaded: %s", qPrintable(loaded.error));
    return loaded.table;
}
