#include "platform/video/ffmpeglibs.h"

#include "platform/video/decoderwarmup.h"
#include "platform/video/framememory.h"
#include "platform/video/libraryorder.h"
#include "platform/video/videoframegrabber.h"

#include <QThreadPool>
#include <atomic>
#include <condition_variable>
#include <dlfcn.h>
#include <mutex>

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
// Set on the warm-up's worker while it runs: its own grabs begin nothing.
thread_local bool t_warming = false;

bool GrabBegun()
{
    return g_grabBegun.load(std::memory_order_relaxed);
}

// What the warm-up has done and has still to do; one worker at a time.
struct WarmUp {
    std::mutex mutex;
    std::condition_variable ended; // running turned false
    bool running = false;
    bool loaded = false; // the libraries were loaded ahead
    // The decoder's warm-up was asked for (the libraries alone may be asked
    // for earlier, while the window has a paint to make), and was done.
    bool decoderWanted = false;
    bool decoderWarmed = false;
    QString movie; // the movie to grab a frame of
    bool movieGrabbed = false;
};

WarmUp& TheWarmUp()
{
    static WarmUp* const warmUp = new WarmUp; // a worker may outlive the statics
    return *warmUp;
}

// Whether a warm-up has something left to do; under the mutex.
bool Pending(const WarmUp& w)
{
    return !GrabBegun() && !w.movieGrabbed
        && (!w.movie.isEmpty() || !w.loaded || (w.decoderWanted && !w.decoderWarmed));
}

void RunWarmUp()
{
    t_warming = true;
    WarmUp& w = TheWarmUp();
    // One library at a time, each after those it needs, before the table's
    // own open finds them all in place: an open holds the loader's lock, and
    // another thread's open (a picture plug-in for the window) waits for one
    // library then, not for all of them. Never closed, as the table's own.
    if (!frame::TheLibrary().IsLoaded())
        for (const std::string& path : LibraryLoadOrder({kAvutil, kSwscale, kAvcodec, kAvformat}))
            (void)dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    for (;;) {
        const bool loaded = frame::TheLibrary().LoadAhead();
        bool warmDecoder = false;
        QString movie;
        {
            const std::lock_guard<std::mutex> lock(w.mutex);
            // The code is mapped once after the load when it was asked for,
            // even beside a grab begun meanwhile: it waits for nothing and
            // spares that grab its faults. The other steps are skipped once
            // a grab has begun: they would only compete with that grab, which
            // maps what it needs itself.
            warmDecoder = loaded && w.decoderWanted && !w.decoderWarmed;
            if (!warmDecoder && (!loaded || !Pending(w))) {
                w.running = false;
                w.ended.notify_all();
                break;
            }
            w.loaded = true;
            w.decoderWarmed = w.decoderWarmed || warmDecoder;
            if (!GrabBegun() && !w.movieGrabbed && !w.movie.isEmpty()) {
                movie = w.movie;
                w.movieGrabbed = true;
            }
        }
        if (warmDecoder)
            WarmVideoDecoder();
        if (movie.isEmpty())
            continue; // nothing more, unless a movie was named meanwhile
        // After the load, not beside it: the loader maps pages too, and the
        // two would wait for each other. Only for a movie: the pages stay
        // with the process, which may never show one.
        WarmFrameMemory();
        if (!GrabBegun()) {
            CVideoFrameGrabber warm;
            if (warm.Open(movie))
                (void)warm.GrabFrame(0);
        }
    }
    t_warming = false;
}

} // namespace

void NoteFfmpegGrabBegun()
{
    if (!t_warming)
        g_grabBegun.store(true, std::memory_order_relaxed);
}

bool WantsFfmpegWarmUp(bool withMovie)
{
    if (!frame::TheLibrary().IsLoaded())
        return true;
    WarmUp& w = TheWarmUp();
    const std::lock_guard<std::mutex> lock(w.mutex);
    return !GrabBegun() && !w.movieGrabbed && (withMovie || !w.loaded || !w.decoderWarmed);
}

void WaitForFfmpegWarmUpForTest()
{
    WarmUp& w = TheWarmUp();
    std::unique_lock<std::mutex> lock(w.mutex);
    w.ended.wait(lock, [&] { return !w.running; });
}

void ForgetFfmpegWarmUpForTest()
{
    WarmUp& w = TheWarmUp();
    std::unique_lock<std::mutex> lock(w.mutex);
    w.ended.wait(lock, [&] { return !w.running; });
    g_grabBegun.store(false);
    w.loaded = false;
    w.decoderWanted = false;
    w.decoderWarmed = false;
    w.movie.clear();
    w.movieGrabbed = false;
}

namespace {

// Starts the worker unless it runs or has nothing to do; the wish is noted
// under the lock, so that a worker under way takes it up before it ends.
void StartWarmUp(bool decoder, const QString& movie)
{
    WarmUp& w = TheWarmUp();
    {
        const std::lock_guard<std::mutex> lock(w.mutex);
        w.decoderWanted = w.decoderWanted || decoder;
        if (!movie.isEmpty() && !w.movieGrabbed)
            w.movie = movie;
        if (w.running || (frame::TheLibrary().IsLoaded() && !Pending(w)))
            return;
        w.running = true;
    }
    // The global pool is waited for when the application ends, so that a load
    // under way never meets the program's exit.
    QThreadPool::globalInstance()->start(&RunWarmUp);
}

} // namespace

void LoadFfmpegAhead(const QString& movie)
{
    StartWarmUp(true, movie);
}

void LoadFfmpegLibrariesAhead()
{
    StartWarmUp(false, QString());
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
