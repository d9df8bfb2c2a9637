// The video libraries are loaded on a worker once a folder holding a movie
// has been painted, never before that paint, and that worker also grabs a
// frame of the movie; a folder of pictures alone never asks for them. A frame
// grabbed afterwards through the table the worker filled is the movie's own.
#include "folderfixture.h"
#include "platform/loader/sharedlibrary.h"
#include "platform/video/ffmpeglibs.h"
#include "platform/video/videoframegrabber.h"

TEST_F(FolderDisplayTest, AFolderHoldingAMovieLoadsTheVideoLibrariesAfterItsPaint)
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
    Settle();
    EXPECT_FALSE(thumbs().property("orrindaVideoLoadWaiting").toBool());
    EXPECT_FALSE(IsFfmpegLoaded()) << "a folder of pictures alone never loads them";
    EXPECT_TRUE(WantsFfmpegWarmUp(false));

    // The import grabs a frame itself; afterwards, nothing again.
    Import(clip);
    ForgetFfmpegWarmUpForTest();
    ForgetLazyLibrariesForTest();
    m_view->RedisplayItems(m_root);
    EXPECT_TRUE(thumbs().property("orrindaVideoLoadWaiting").toBool()) << "asked for after the paint";
    EXPECT_FALSE(IsFfmpegLoaded()) << "before the folder is painted";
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
