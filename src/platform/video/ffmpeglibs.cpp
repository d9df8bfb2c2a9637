#include "platform/video/ffmpeglibs.h"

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

#define ORRINDA_FFMPEG_ENTRY(lib, name) ORRINDA_LAZY_FUNCTION(FfmpegLibs, lib, name)

const LazyLibrary<FfmpegLibs>& TheLibrary()
{
    static const LazyLibrary<FfmpegLibs> library({"FFmpeg",
        {kSonames[avutil], kSonames[swscale], kSonames[swresample], kSonames[avcodec], kSonames[avformat],
            kSonames[avfilter]},
        {ORRINDA_FFMPEG_FUNCTIONS(ORRINDA_FFMPEG_ENTRY)}, "動画を読むことも変換することもできません"});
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
