#include "platform/archive/archivelibs.h"

#include "platform/loader/sharedlibrary.h"

namespace {

// The file name of the library's interface since version 3.0.
constexpr const char* kSoname = "libarchive.so.13";

bool FillTable(LibarchiveLibs* table, QString* error)
{
    void* handle = OpenSharedLibrary(kSoname, error);
    if (!handle)
        return false;
#define ORRINDA_LIBARCHIVE_RESOLVE(name)                                                                     \
    if (!ResolveFunction(handle, kSoname, #name, &table->name, error))                                       \
        return false;
    ORRINDA_LIBARCHIVE_FUNCTIONS(ORRINDA_LIBARCHIVE_RESOLVE)
#undef ORRINDA_LIBARCHIVE_RESOLVE
    return true;
}

const LazyLibrary<LibarchiveLibs>& TheLibrary()
{
    static const LazyLibrary<LibarchiveLibs> library(
        "libarchive", "backups and disc images can be neither read nor written", FillTable);
    return library;
}

} // namespace

bool LoadLibarchive(QString* error)
{
    return TheLibrary().Load(error);
}

const LibarchiveLibs& Libarchive()
{
    return TheLibrary().Functions();
}
