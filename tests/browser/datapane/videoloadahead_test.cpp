// The video libraries are loaded on a worker once a folder holding a movie has
// been painted, never before that paint and never for a folder without one;
// a frame grabbed afterwards through the table the worker filled is the
// movie's own.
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
    // Nothing in this process has loaded them (the import of a movie would).
    ForgetLazyLibrariesForTest();

    Show(m_root);
    for (int i = 0; i < 20; ++i)
        QTest::qWait(10);
    EXPECT_FALSE(IsFfmpegLoaded()) << "a folder of pictures alone";

    Import(clip);
    ForgetLazyLibrariesForTest();
    m_view->RedisplayItems(m_root);
    EXPECT_FALSE(IsFfmpegLoaded()) << "before the folder is painted";
    Settle();
    for (int i = 0; i < 1000 && !IsFfmpegLoaded(); ++i)
        QTest::qWait(10);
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
