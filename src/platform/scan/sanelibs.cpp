/*
 * Keeps one lazily filled table of SANE functions, which LoadSane tries to fill and Sane hands
 * out.
 */
#include "platform/scan/sanelibs.h"

namespace {

// Two steps, so that SANE_CURRENT_MAJOR expands before # turns it into text: a major of 1 gives
// libsane.so.1.
#define ORRINDA_SANE_SONAME_OF(major) "libsane.so." #major
#define ORRINDA_SANE_SONAME(major) ORRINDA_SANE_SONAME_OF(major)
constexpr const char* kSoname = ORRINDA_SANE_SONAME(SANE_CURRENT_MAJOR);
#undef ORRINDA_SANE_SONAME
#undef ORRINDA_SANE_SONAME_OF

enum { sane };
#define ORRINDA_SANE_ENTRY(lib, name) ORRINDA_LAZY_FUNCTION(SaneLibs, lib, name)

const LazyLibrary<SaneLibs>& TheLibrary()
{
    static const LazyLibrary<SaneLibs> library(
        {"SANE", {kSoname}, {ORRINDA_SANE_FUNCTIONS(ORRINDA_SANE_ENTRY)}, "スキャナを使うことができません"});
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
