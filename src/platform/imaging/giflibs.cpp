/*
 * Keeps a single loader for giflib, built by whichever of LoadGif and Gif is called first, so that
 * both work on the same library and the same function table.
 */
#include "platform/imaging/giflibs.h"

namespace {

// The file name of the library's interface since version 5.1.
constexpr const char* kSoname = "libgif.so.7";

enum { gif };
#define ORRINDA_GIF_ENTRY(lib, name) ORRINDA_LAZY_FUNCTION(GifLibs, lib, name)

const LazyLibrary<GifLibs>& TheLibrary()
{
    static const LazyLibrary<GifLibs> library({"giflib", {kSoname},
        {ORRINDA_GIF_FUNCTIONS(ORRINDA_GIF_ENTRY)}, "GIF 形式の画像を読むことも書くこともできません"});
    return library;
}

} // namespace

bool LoadGif(QString* error)
{
    return TheLibrary().Load(error);
}

const GifLibs& Gif()
{
    return TheLibrary().Functions();
}
