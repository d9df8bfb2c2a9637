#include "platform/archive/archivelibs.h"

#include "platform/loader/sharedlibrary.h"

namespace {

// The file name of the library's interface since version 3.0.
constexpr const char* kSoname = "libarchive.so.13";

struct Loaded {
    LibarchiveLibs table;
    bool ok = false;
    QString error;
};

Loaded LoadOnce()
{
    Loaded loaded;
    void* handle = OpenSharedLibrary(kSoname, &loaded.error);
    if (!handle)
        return loaded;
#define ORRINDA_LIBARCHIVE_RESOLVE(name)                                                                     \
    if (!ResolveFunction(handle, kSoname, #name, &loaded.table.name, &loaded.error))                         \
        return loaded;
    ORRINDA_LIBARCHIVE_FUNCTIONS(ORRINDA_LIBARCHIVE_RESOLVE)
#undef ORRINDA_LIBARCHIVE_RESOLVE
    loaded.ok = true;
    return loaded;
}

const Loaded& TheLibrary()
{
    static const Loaded loaded = [] {
        Loaded l = LoadOnce();
        if (!l.ok)
            qWarning("libarchive: %s; backups and disc images can be neither read nor written",
                qPrintable(l.error));
        return l;
    }();
    return loaded;
}

} // namespace

bool LoadLibarchive(QString* error)
{
    const Loaded& loaded = TheLibrary();
    if (!loaded.ok && error)
        *error = loaded.error;
    return loaded.ok;
}

const LibarchiveLibs& Libarchive()
{
    const Loaded& loaded = TheLibrary();
    if (!loaded.ok)
        qFatal("libarchive used although it could not be loaded: %s", qPrintable(loaded.error));
    return loaded.table;
}
