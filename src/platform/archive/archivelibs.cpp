/*
 * Holds the one lazily loaded libarchive table, which LoadLibarchive fills and Libarchive hands
 * out.
 */
#include "platform/archive/archivelibs.h"

namespace {

// The file name of the library's interface since version 3.0.
constexpr const char* kSoname = "libarchive.so.13";

enum { libarchive };
#define ORRINDA_LIBARCHIVE_ENTRY(lib, name) ORRINDA_LAZY_FUNCTION(LibarchiveLibs, lib, name)

// Both public functions must go through this single static object, or one would load a table the
// other never sees.
const LazyLibrary<LibarchiveLibs>& TheLibrary()
{
    static const LazyLibrary<LibarchiveLibs> library(
        {"libarchive", {kSoname}, {ORRINDA_LIBARCHIVE_FUNCTIONS(ORRINDA_LIBARCHIVE_ENTRY)},
            "バックアップとディスクイメージを読むことも書くこともできません"});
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
