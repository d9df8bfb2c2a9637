/*
 * Supplies the libtiff function table on demand: LoadTiff fills the one shared table, and Tiff
 * hands it out.
 */
#include "platform/imaging/tifflibs.h"

namespace {

// The file name of the library's interface since version 4.5.
constexpr const char* kSoname = "libtiff.so.6";

// Position in the file list below: 0 is kSoname.
enum { tiff };
#define ORRINDA_TIFF_ENTRY(lib, name) ORRINDA_LAZY_FUNCTION(TiffLibs, lib, name)

const LazyLibrary<TiffLibs>& TheLibrary()
{
    static const LazyLibrary<TiffLibs> library({"libtiff", {kSoname},
        {ORRINDA_TIFF_FUNCTIONS(ORRINDA_TIFF_ENTRY)}, "TIFF 形式の画像を読むことも書くこともできません"});
    return library;
}

} // namespace

bool LoadTiff(QString* error)
{
    return TheLibrary().Load(error);
}

const TiffLibs& Tiff()
{
    return TheLibrary().Functions();
}
