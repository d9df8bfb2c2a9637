// The libraries loaded on first use: each table is filled with the library's
// own functions (this test program links FFmpeg, libarchive, libtiff and
// libsodium itself, so the addresses can be compared; SANE it does not link, so its table is loaded for
// real here), and a library or function that is missing is refused with a
// reason that names it. The program's own modules are found the same way.
#include "platform/archive/archivelibs.h"
#include "platform/crypto/sodiumlibs.h"
#include "platform/imaging/exifmodule.h"
#include "platform/imaging/magickmodule.h"
#include "platform/imaging/tifflibs.h"
#include "platform/loader/sharedlibrary.h"
#include "platform/scan/sanelibs.h"
#include "platform/video/ffmpeglibs.h"
#include "platform/video/mediamodule.h"

#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Each loader is asserted before its table is read, so a library that fails to load ends the test
// with its reason instead of reaching the comparisons and calls below, which go through the
// tables.
TEST(SharedLibrary, TablesHoldTheLibrariesOwnFunctions)
{
    QString error;
    ASSERT_TRUE(LoadFfmpeg(&error)) << qPrintable(error);
    ASSERT_TRUE(LoadFfmpegFilters(&error)) << qPrintable(error);
    ASSERT_TRUE(LoadLibarchive(&error)) << qPrintable(error);
    ASSERT_TRUE(LoadSane(&error)) << qPrintable(error);
    ASSERT_TRUE(LoadTiff(&error)) << qPrintable(error);
    ASSERT_TRUE(LoadSodium(&error)) << qPrintable(error);

    // One function of each library of the FFmpeg table, and libarchive's.
    const struct {
        const char* name;
        // Functions of different signatures share one table as plain addresses; the casts serve
        // the comparison and nothing is called through these fields.
        const void* loaded;
        const void* linked;
    } cases[] = {
        {"av_frame_alloc", reinterpret_cast<const void*>(Ffmpeg().av_frame_alloc),
            reinterpret_cast<const void*>(&av_frame_alloc)},
        {"sws_scale", reinterpret_cast<const void*>(Ffmpeg().sws_scale),
            reinterpret_cast<const void*>(&sws_scale)},
        {"swr_init", reinterpret_cast<const void*>(FfmpegFilters().swr_init),
            reinterpret_cast<const void*>(&swr_init)},
        {"avcodec_open2", reinterpret_cast<const void*>(Ffmpeg().avcodec_open2),
            reinterpret_cast<const void*>(&avcodec_open2)},
        {"avformat_open_input", reinterpret_cast<const void*>(Ffmpeg().avformat_open_input),
            reinterpret_cast<const void*>(&avformat_open_input)},
        {"avfilter_graph_alloc", reinterpret_cast<const void*>(FfmpegFilters().avfilter_graph_alloc),
            reinterpret_cast<const void*>(&avfilter_graph_alloc)},
        {"archive_read_new", reinterpret_cast<const void*>(Libarchive().archive_read_new),
            reinterpret_cast<const void*>(&archive_read_new)},
        {"TIFFClose", reinterpret_cast<const void*>(Tiff().TIFFClose),
            reinterpret_cast<const void*>(&TIFFClose)},
        {"crypto_sign_verify_detached", reinterpret_cast<const void*>(Sodium().crypto_sign_verify_detached),
            reinterpret_cast<const void*>(&crypto_sign_verify_detached)},
    };
    // Equal addresses mean that the table points into the same mapped copy of the library that
    // this program links. A second copy would have its functions elsewhere and keep static data of
    // its own.
    for (const auto& c : cases)
        EXPECT_EQ(c.loaded, c.linked) << c.name;

    // The loaded libraries work: an FFmpeg frame and a SANE initialisation.
    AVFrame* frame = Ffmpeg().av_frame_alloc();
    ASSERT_NE(frame, nullptr);
    // av_frame_free takes the address of the pointer and sets it to null, which the next check
    // uses as proof that the call through the table reached FFmpeg.
    Ffmpeg().av_frame_free(&frame);
    EXPECT_EQ(frame, nullptr);
    SANE_Int version = 0;
    // The null argument means no authorisation callback. A successful sane_init must be paired
    // with the sane_exit below, so nothing between them may leave the test early.
    ASSERT_EQ(Sane().sane_init(&version, nullptr), SANE_STATUS_GOOD);
    // The version packs major, minor and build into one number. The major part must equal the one
    // of the header the table was compiled against, since SANE interfaces of different majors do
    // not fit together.
    EXPECT_EQ(SANE_VERSION_MAJOR(version), SANE_CURRENT_MAJOR);
    Sane().sane_exit();
}

TEST(SharedLibrary, MissingLibraryOrFunctionIsNamed)
{
    QString error;
    EXPECT_EQ(OpenSharedLibrary("libno-such-library.so.7", &error), nullptr);
    EXPECT_TRUE(error.contains(QLatin1String("libno-such-library.so.7"))) << qPrintable(error);

    // This library exists, so the failure that follows can come from the function name alone.
    const char* soname = "libarchive.so.13";
    void* handle = OpenSharedLibrary(soname, &error);
    ASSERT_NE(handle, nullptr) << qPrintable(error);
    // Starts as null so that the check after the failed lookup shows that no address was left
    // behind.
    int (*function)() = nullptr;
    // Clears the text of the earlier failure; otherwise the checks below could pass on an old
    // reason.
    error.clear();
    EXPECT_FALSE(ResolveFunction(handle, soname, "archive_no_such_function", &function, &error));
    EXPECT_EQ(function, nullptr);
    EXPECT_TRUE(error.contains(QLatin1String("archive_no_such_function"))) << qPrintable(error);
    EXPECT_TRUE(error.contains(QLatin1String(soname))) << qPrintable(error);
    // The same handle and variable now take a real name, which shows that a failed lookup does not
    // spoil the handle.
    EXPECT_TRUE(ResolveFunction(handle, soname, "archive_version_number", &function, &error));
    ASSERT_NE(function, nullptr);
    // The macro comes from the header and the function from the library loaded at run time, so
    // this holds when both are of the same release.
    EXPECT_EQ(function(), ARCHIVE_VERSION_NUMBER);
}

// The program's own modules, found from this test program outside the program's
// folder: each answers the interface's version only, and works once loaded (a
// picture quantised by ImageMagick, a player made by Qt Multimedia).
TEST(SharedLibrary, OwnModulesAnswerTheirVersionAndWork)
{
    QString error;
    using orrinda::imaging::IMagickModule;
    IMagickModule* magick = orrinda::imaging::LoadMagickModule(&error);
    ASSERT_NE(magick, nullptr) << qPrintable(error);
    IMediaModule* media = LoadMediaModule(&error);
    ASSERT_NE(media, nullptr) << qPrintable(error);

    // The Exif module has no load call above; the loop opens it, and the check of the mapped files
    // at the end relies on that.
    const struct {
        const char* file;
        const char* entry;
        int version;
    } modules[] = {
        {orrinda::imaging::kMagickModuleFile, orrinda::imaging::kMagickModuleEntry,
            orrinda::imaging::kMagickModuleVersion},
        {kMediaModuleFile, kMediaModuleEntry, kMediaModuleVersion},
        {orrinda::imaging::kExifModuleFile, orrinda::imaging::kExifModuleEntry,
            orrinda::imaging::kExifModuleVersion},
    };
    for (const auto& m : modules) {
        void* handle = OpenModule(m.file, &error);
        ASSERT_NE(handle, nullptr) << qPrintable(error);
        // The entry takes the interface version the caller was built for and returns the
        // interface, or null when it cannot serve that version.
        void* (*entry)(int) = nullptr;
        ASSERT_TRUE(ResolveFunction(handle, m.file, m.entry, &entry, &error)) << qPrintable(error);
        EXPECT_NE(entry(m.version), nullptr) << m.file;
        EXPECT_EQ(entry(m.version + 1), nullptr) << m.file;
        error.clear();
        // The helper must turn the null answer into a reason for the user of the module. The type
        // is void because one loop serves three different interfaces and the pointer is not used.
        EXPECT_EQ(OpenModuleInterface<void>(m.file, m.entry, m.version + 1, &error), nullptr) << m.file;
        EXPECT_EQ(error, QStringLiteral("%1 is of another version").arg(QLatin1String(m.file)));
    }

    // All 128 pixels differ: red runs from 0 to 240 and blue from 255 down to 15 with x, green
    // from 0 to 224 with y. Reducing them to four colours is therefore real work.
    QImage picture(16, 8, QImage::Format_ARGB32);
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 8; ++y)
            picture.setPixel(x, y, qRgb(x * 16, y * 32, 255 - x * 16));
    const QImage fewer = magick->Quantize(picture, 4, false);
    ASSERT_EQ(fewer.size(), picture.size());
    QSet<QRgb> colours;
    for (int x = 0; x < 16; ++x)
        for (int y = 0; y < 8; ++y)
            colours.insert(fewer.pixel(x, y));
    EXPECT_LE(colours.size(), 4);
    // The upper bound alone would also pass for a picture painted in one flat colour.
    EXPECT_GE(colours.size(), 2);

    const std::unique_ptr<IMediaPlayback> player = media->CreateFramePlayer();
    ASSERT_TRUE(player);
    EXPECT_EQ(player->PlaybackState(), IMediaPlayback::State::Stopped);
    EXPECT_EQ(player->MediaStatus(), IMediaPlayback::Status::NoMedia);
    // Muting is kept by the player itself, so it can be set and read back with no media loaded.
    player->SetMuted(true);
    EXPECT_TRUE(player->Muted());

    // Linux lists here the files mapped into this process. Finding the module names shows that
    // they were loaded as files of their own; it is read last, when all three have been opened.
    QFile maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    EXPECT_TRUE(mapped.contains(orrinda::imaging::kMagickModuleFile));
    EXPECT_TRUE(mapped.contains(kMediaModuleFile));
    EXPECT_TRUE(mapped.contains(orrinda::imaging::kExifModuleFile));
}

// Modules are looked up by another function than system libraries, so the promise that the reason
// names the file is checked for it separately.
TEST(SharedLibrary, MissingModuleIsNamed)
{
    QString error;
    EXPECT_EQ(OpenModule("liborrinda_no_such_module.so", &error), nullptr);
    EXPECT_TRUE(error.contains(QLatin1String("liborrinda_no_such_module.so"))) << qPrintable(error);
}

} // namespace
