// The libraries loaded on first use: each table is filled with the library's
// own functions (this test program links FFmpeg and libarchive itself, so the
// addresses can be compared; SANE it does not link, so its table is loaded for
// real here), and a library or function that is missing is refused with a
// reason that names it.
#include "platform/archive/archivelibs.h"
#include "platform/loader/sharedlibrary.h"
#include "platform/scan/sanelibs.h"
#include "platform/video/ffmpeglibs.h"

#include <gtest/gtest.h>

namespace {

TEST(SharedLibrary, TablesHoldTheLibrariesOwnFunctions)
{
    QString error;
    ASSERT_TRUE(LoadFfmpeg(&error)) << qPrintable(error);
    ASSERT_TRUE(LoadLibarchive(&error)) << qPrintable(error);
    ASSERT_TRUE(LoadSane(&error)) << qPrintable(error);

    // One function of each library of the FFmpeg table, and libarchive's.
    const struct {
        const char* name;
        const void* loaded;
        const void* linked;
    } cases[] = {
        {"av_frame_alloc", reinterpret_cast<const void*>(Ffmpeg().av_frame_alloc),
            reinterpret_cast<const void*>(&av_frame_alloc)},
        {"sws_scale", reinterpret_cast<const void*>(Ffmpeg().sws_scale),
            reinterpret_cast<const void*>(&sws_scale)},
        {"swr_init", reinterpret_cast<const void*>(Ffmpeg().swr_init),
            reinterpret_cast<const void*>(&swr_init)},
        {"avcodec_open2", reinterpret_cast<const void*>(Ffmpeg().avcodec_open2),
            reinterpret_cast<const void*>(&avcodec_open2)},
        {"avformat_open_input", reinterpret_cast<const void*>(Ffmpeg().avformat_open_input),
            reinterpret_cast<const void*>(&avformat_open_input)},
        {"avfilter_graph_alloc", reinterpret_cast<const void*>(Ffmpeg().avfilter_graph_alloc),
            reinterpret_cast<const void*>(&avfilter_graph_alloc)},
        {"archive_read_new", reinterpret_cast<const void*>(Libarchive().archive_read_new),
            reinterpret_cast<const void*>(&archive_read_new)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.loaded, c.linked) << c.name;

    // The loaded libraries work: an FFmpeg frame and a SANE initialisation.
    AVFrame* frame = Ffmpeg().av_frame_alloc();
    ASSERT_NE(frame, nullptr);
    Ffmpeg().av_frame_free(&frame);
    EXPECT_EQ(frame, nullptr);
    SANE_Int version = 0;
    ASSERT_EQ(Sane().sane_init(&version, nullptr), SANE_STATUS_GOOD);
    EXPECT_EQ(SANE_VERSION_MAJOR(version), SANE_CURRENT_MAJOR);
    Sane().sane_exit();
}

TEST(SharedLibrary, MissingLibraryOrFunctionIsNamed)
{
    QString error;
    EXPECT_EQ(OpenSharedLibrary("libno-such-library.so.7", &error), nullptr);
    EXPECT_TRUE(error.contains(QLatin1String("libno-such-library.so.7"))) << qPrintable(error);

    const char* soname = "libarchive.so.13";
    void* handle = OpenSharedLibrary(soname, &error);
    ASSERT_NE(handle, nullptr) << qPrintable(error);
    int (*function)() = nullptr;
    error.clear();
    EXPECT_FALSE(ResolveFunction(handle, soname, "archive_no_such_function", &function, &error));
    EXPECT_EQ(function, nullptr);
    EXPECT_TRUE(error.contains(QLatin1String("archive_no_such_function"))) << qPrintable(error);
    EXPECT_TRUE(error.contains(QLatin1String(soname))) << qPrintable(error);
    EXPECT_TRUE(ResolveFunction(handle, soname, "archive_version_number", &function, &error));
    ASSERT_NE(function, nullptr);
    EXPECT_EQ(function(), ARCHIVE_VERSION_NUMBER);
}

} // namespace
