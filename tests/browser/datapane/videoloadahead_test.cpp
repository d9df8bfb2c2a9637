// The video libraries are loaded on a worker as soon as the listing of a
// folder holding a movie finds it, before the folder's paint; the rest of the
// warming (the code mapped, the decoder built, a frame of the movie grabbed)
// waits for that paint. A folder of pictures in an album holding a movie in
// another folder has them warmed after its paint, without a grab; an album
// without a movie never asks for them. A frame grabbed afterwards through
// the table the worker filled is the movie's own.
#include "folderfixture.h"
#include "platform/loader/sharedlibrary.h"
#include "platform/video/ffmpeglibs.h"
#include "platform/video/videoframegrabber.h"

TEST_F(FolderDisplayTest, AFolderHoldingAMovieLoadsTheVideoLibrariesBeforeItsPaintAndWarmsThemAfter)
{
    const QString clip = m_sources + QStringLiteral("/clip.mp4");
    if (!MakeVideo(clip))
        GTEST_SKIP() << "the ffmpeg program is not installed";
    Import(Picture(QStringLiteral("a.jpg")));
    // Nothing in this process has loaded them or grabbed a frame.
    ForgetFfmpegWarmUpForTest();
    ForgetLazyLibrariesForTest();

    m_view->RedisplayItems(m_root);
    // Nothing is set to load them after the paint: the listing did not ask.
    EXPECT_FALSE(thumbs().property("orrindaVideoLoadWaiting").toBool());
    WaitForFfmpegWarmUpForTest();
    EXPECT_FALSE(IsFfmpegLoaded()) << "nothing is loaded before the paint";
    Settle();
    EXPECT_FALSE(thumbs().property("orrindaVideoLoadWaiting").toBool());
    WaitForFfmpegWarmUpForTest();
    EXPECT_FALSE(IsFfmpegLoaded()) << "an album of pictures alone never loads them";
    EXPECT_TRUE(WantsFfmpegWarmUp(false));

    // The import grabs a frame itself; afterwards, nothing again.
    Import(clip);
    ForgetFfmpegWarmUpForTest();
    ForgetLazyLibrariesForTest();
    m_view->RedisplayItems(m_root);
    EXPECT_TRUE(thumbs().property("orrindaVideoLoadWaiting").toBool()) << "asked for after the paint";
    // The window's events have not run: no paint yet, and the worker has
    // loaded the libraries all the same, without mapping or grabbing.
    WaitForFfmpegWarmUpForTest();
    EXPECT_TRUE(IsFfmpegLoaded()) << "loaded beside the work before the paint";
    EXPECT_TRUE(WantsFfmpegWarmUp(false)) << "the decoder waits for the paint";
    EXPECT_TRUE(WantsFfmpegWarmUp(true)) << "the movie waits for the paint";
    Settle();
    ASSERT_TRUE(QTest::qWaitFor([] { return !WantsFfmpegWarmUp(true); }, 60000))
        << "the folder's movie is grabbed ahead";
    ASSERT_TRUE(IsFfmpegLoaded());

    // A frame through the table loaded on the worker: the clip's red.
    CVideoFrameGrabber grabber;
    ASSERT_TRUE(grabber.Open(m_albumDir + QStringLiteral("/clip.mp4")));
    const unsigned char* bits = grabber.GrabFrame(500);
    ASSERT_NE(bits, nullptr);
    const VfgBitmapInfoHeader& header = grabber.m_VideoFormat.bmiHeader;
    const QImage frame = QImage::fromData(VfgFrameAsBmp(header, bits, header.biSizeImage), "BMP");
    ASSERT_EQ(frame.size(), QSize(320, 240));
    double r = 0, g = 0, b = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            const QRgb p = frame.pixel(x, y);
            r += qRed(p), g += qGreen(p), b += qBlue(p);
        }
    const double n = double(frame.width()) * frame.height();
    EXPECT_NEAR(r / n, 254, 4);
    EXPECT_NEAR(g / n, 0, 4);
    EXPECT_NEAR(b / n, 0, 4);
}

TEST_F(FolderDisplayTest, AFolderOfPicturesInAnAlbumHoldingAMovieElsewhereWarmsTheLibrariesAfterItsPaint)
{
    const QString clip = m_sources + QStringLiteral("/clip.mp4");
    if (!MakeVideo(clip))
        GTEST_SKIP() << "the ffmpeg program is not installed";
    Import(Picture(QStringLiteral("a.jpg")));
    FolderData sub;
    sub.Kind = NK_LOCAL_FOLDER;
    sub.DesktopNo = m_albumNo;
    sub.Path = QStringLiteral("movies");
    ASSERT_TRUE(QDir().mkpath(m_albumDir + QStringLiteral("/movies")));
    ASSERT_FALSE(g_DesktopManager.LookupFolder(&db(), sub, false));
    QString source = clip;
    QString folderPath = m_albumDir + QStringLiteral("/movies/");
    FolderData node = sub;
    bool created = false;
    ItemData movie;
    ASSERT_EQ(ImportFile(&db(), nullptr, &movie, nullptr, source, folderPath, nullptr, nullptr, false,
                  nullptr, &node, &created, &sub, true, false),
        IMPORT_DONE);
    ASSERT_EQ(movie.ItemType, IT_VIDEO);
    ForgetFfmpegWarmUpForTest();
    ForgetLazyLibrariesForTest();

    m_view->RedisplayItems(m_root);
    ASSERT_EQ(ShownItemTitles(), QStringList{QStringLiteral("a")});
    WaitForFfmpegWarmUpForTest();
    EXPECT_FALSE(IsFfmpegLoaded()) << "the album is asked after the paint";
    Settle();
    ASSERT_TRUE(QTest::qWaitFor([] { return !WantsFfmpegWarmUp(false); }, 60000)) << "warmed after the paint";
    EXPECT_TRUE(IsFfmpegLoaded());
    EXPECT_TRUE(WantsFfmpegWarmUp(true)) << "no movie of this folder to grab";
    ForgetFfmpegWarmUpForTest();
}
