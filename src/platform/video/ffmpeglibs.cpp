#include "platform/video/ffmpeglibs.h"

#include "platform/loader/sharedlibrary.h"

namespace {

// The libraries by the major version of the headers built against, so that
// the table's types are the library's own; each is opened after those it
// needs.
enum Lib { avutil, swscale, swresample, avcodec, avformat, avfilter, kLibCount };
#define ORRINDA_SONAME(name, major) "lib" #name ".so." AV_STRINGIFY(major)
const char* const kSonames[kLibCount] = {
    ORRINDA_SONAME(avutil, LIBAVUTIL_VERSION_MAJOR),
    ORRINDA_SONAME(swscale, LIBSWSCALE_VERSION_MAJOR),
    ORRINDA_SONAME(swresample, LIBSWRESAMPLE_VERSION_MAJOR),
    ORRINDA_SONAME(avcodec, LIBAVCODEC_VERSION_MAJOR),
    ORRINDA_SONAME(avformat, LIBAVFORMAT_VERSION_MAJOR),
    ORRINDA_SONAME(avfilter, LIBAVFILTER_VERSION_MAJOR),
};
#undef ORRINDA_SONAME

bool FillTable(FfmpegLibs* table, QString* error)
{
    void* handles[kLibCount] = {};
    for (int i = 0; i < kLibCount; ++i)
        if (!(handles[i] = OpenSharedLibrary(kSonames[i], error)))
            return false;
#define ORRINDA_FFMPEG_RESOLVE(lib, name)                                                                    \
    if (!ResolveFunction(handles[lib], kSonames[lib], #name, &table->name, error))                           \
        return false;
    ORRINDA_FFMPEG_FUNCTIONS(ORRINDA_FFMPEG_RESOLVE)
#undef ORRINDA_FFMPEG_RESOLVE
    return true;
}

const LazyLibrary<FfmpegLibs>& TheLibrary()
{
    static const LazyLibrary<FfmpegLibs> library(
        "FFmpeg", "videos can be neither read nor converted", FillTable);
    return library;
}

} // namespace

bool LoadFfmpeg(QString* error)
{
    return TheLibrary().Load(error);
}

const FfmpegLibs& Ffmpeg()
{
    return TheLibrary().Functions();
}
