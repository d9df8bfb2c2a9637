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

struct Loaded {
    FfmpegLibs table;
    bool ok = false;
    QString error;
};

Loaded LoadOnce()
{
    Loaded loaded;
    void* handles[kLibCount] = {};
    for (int i = 0; i < kLibCount; ++i)
        if (!(handles[i] = OpenSharedLibrary(kSonames[i], &loaded.error)))
            return loaded;
#define ORRINDA_FFMPEG_RESOLVE(lib, name)                                                                    \
    if (!ResolveFunction(handles[lib], kSonames[lib], #name, &loaded.table.name, &loaded.error))             \
        return loaded;
    ORRINDA_FFMPEG_FUNCTIONS(ORRINDA_FFMPEG_RESOLVE)
#undef ORRINDA_FFMPEG_RESOLVE
    loaded.ok = true;
    return loaded;
}

const Loaded& TheLibraries()
{
    static const Loaded loaded = [] {
        Loaded l = LoadOnce();
        if (!l.ok)
            qWarning("FFmpeg: %s; videos can be neither read nor converted", qPrintable(l.error));
        return l;
    }();
    return loaded;
}

} // namespace

bool LoadFfmpeg(QString* error)
{
    const Loaded& loaded = TheLibraries();
    if (!loaded.ok && error)
        *error = loaded.error;
    return loaded.ok;
}

const FfmpegLibs& Ffmpeg()
{
    const Loaded& loaded = TheLibraries();
    if (!loaded.ok)
        qFatal("FFmpeg used although it could not be loaded: %s", qPrintable(loaded.error));
    return loaded.table;
}
