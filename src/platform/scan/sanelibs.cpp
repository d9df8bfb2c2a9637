#include "platform/scan/sanelibs.h"

#include "platform/loader/sharedlibrary.h"

namespace {

#define ORRINDA_SANE_SONAME_OF(major) "libsane.so." #major
#define ORRINDA_SANE_SONAME(major) ORRINDA_SANE_SONAME_OF(major)
constexpr const char* kSoname = ORRINDA_SANE_SONAME(SANE_CURRENT_MAJOR);
#undef ORRINDA_SANE_SONAME
#undef ORRINDA_SANE_SONAME_OF

bool FillTable(SaneLibs* table, QString* error)
{
    void* handle = OpenSharedLibrary(kSoname, error);
    if (!handle)
        return false;
#define ORRINDA_SANE_RESOLVE(name)                                                                           \
    if (!ResolveFunction(handle, kSoname, #name, &table->name, error))                                       \
        return false;
    ORRINDA_SANE_FUNCTIONS(ORRINDA_SANE_RESOLVE)
#undef ORRINDA_SANE_RESOLVE
    return true;
}

const LazyLibrary<SaneLibs>& TheLibrary()
{
    static const LazyLibrary<SaneLibs> library("SANE", "no scanner can be used", FillTable);
    return library;
}

} // namespace

bool LoadSane(QString* error)
{
    return TheLibrary().Load(error);
}

const SaneLibs& Sane()
{
    return TheLibrary().Functions();
}
