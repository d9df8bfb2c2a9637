#include "platform/video/ffmpeglibs.h"

#include "platform/video/framememory.h"
#include "platform/video/videoframegrabber.h"

#include <QThreadPool>
#include <atomic>

namespace {

// The libraries by the major version of the headers built against, so that
// the tables' types are the library's own.
#define ORRINDA_SONAME(name, major) "lib" #name ".so." AV_STRINGIFY(major)
const char* const kAvutil = ORRINDA_SONAME(avutil, LIBAVUTIL_VERSION_MAJOR);
const char* const kSwscale = ORRINDA_SONAME(swscale, LIBSWSCALE_VERSION_MAJOR);
const char* const kSwresample = ORRINDA_SONAME(swresample, LIBSWRESAMPLE_VERSION_MAJOR);
const char* const kAvcodec = ORRINDA_SONAME(avcodec, LIBAVCODEC_VERSION_MAJOR);
const char* const kAvformat = ORRINDA_SONAME(avformat, LIBAVFORMAT_VERSION_MAJOR);
const char* const kAvfilter = ORRINDA_SONAME(avfilter, LIBAVFILTER_VERSION_MAJOR);
#undef ORRINDA_SONAME

// A frame grab's libraries only, each opened after those it needs: the filter
// library alone pulls in as many more as these four do, and loading them is
// most of a first grab's time.
namespace frame {
enum { avutil, swscale, avcodec, avformat };
#define ORRINDA_FFMPEG_ENTRY(lib, name) ORRINDA_LAZY_FUNCTION(FfmpegLibs, frame::lib, name)
const LazyLibrary<FfmpegLibs>& TheLibrary()
{
    static const LazyLibrary<FfmpegLibs> library({"FFmpeg", {kAvutil, kSwscale, kAvcodec, kAvformat},
        {ORRINDA_FFMPEG_FUNCTIONS(ORRINDA_FFMPEG_ENTRY)}, "動画を読むことも変換することもできません"});
    return library;
}
#undef ORRINDA_FFMPEG_ENTRY
} // namespace frame

// The conversion's resampling and filters.
namespace filter {
enum { avutil, swresample, avfilter };
#define ORRINDA_FFMPEG_ENTRY(lib, name) ORRINDA_LAZY_FUNCTION(FfmpegFilterLibs, filter::lib, name)
const LazyLibrary<FfmpegFilterLibs>& TheLibrary()
{
    static const LazyLibrary<FfmpegFilterLibs> library({"FFmpeg filters", {kAvutil, kSwresample, kAvfilter},
        {ORRINDA_FFMPEG_FILTER_FUNCTIONS(ORRINDA_FFMPEG_ENTRY)}, "動画を変換できません"});
    return library;
}
#undef ORRINDA_FFMPEG_ENTRY
} // namespace filter

} // namespace

bool LoadFfmpeg(QString* error)
{
    return frame::TheLibrary().Load(error);
}

const FfmpegLibs& Ffmpeg()
{
    return frame::TheLibrary().Functions();
}

namespace {
std::atomic<bool> g_grabBegun{false};
} // namespace

void NoteFfmpegGrabBegun()
{
    g_grabBegun.store(true, std::memory_order_relaxed);
}

void LoadFfmpegAhead(const QString& movie)
{
    static std::atomic<bool> started{false};
    if (started.exchange(true) || frame::TheLibrary().IsLoaded())
        return;
    // The global pool is waited for when the application ends, so that a load
    // under way never meets the program's exit.
    QThreadPool::globalInstance()->start([movie] {
        // Each step is skipped once a grab has begun: it would only compete
        // with that grab, which maps what it needs itself.
        const auto grabBegun = [] { return g_grabBegun.load(std::memory_order_relaxed); };
        if (!frame::TheLibrary().LoadAhead() || grabBegun())
            return;
        // After the load, not beside it: the loader maps pages too, and the
        // two would wait for each other.
        WarmFrameMemory();
        if (movie.isEmpty() || grabBegun())
            return;
        CVideoFrameGrabber warm;
        if (warm.Open(movie))
            (void)warm.GrabFrame(0);
    });
}

bool IsFfmpegLoaded()
{
    return frame::TheLibrary().IsLoaded();
}

bool LoadFfmpegFilters(QString* error)
{
    return filter::TheLibrary().Load(error);
}

const FfmpegFilterLibs& FfmpegFilters()
{
    return filter::TheLibrary().Functions();
}
