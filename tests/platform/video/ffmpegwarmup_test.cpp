// The video libraries warmed ahead of the first frame: the decoder's warm-up
// maps the whole code of the libraries a grab runs; a warm-up whose
// libraries are missing tells nobody, and the first real grab then tells the
// user once, as without the warm-up; with the library back, a warm-up loads
// the libraries and a grab works.
#include "platform/loader/sharedlibrary.h"
#include "platform/video/decoderwarmup.h"
#include "platform/video/ffmpeglibs.h"
#include "platform/video/videoframegrabber.h"
#include "support/shownmessages.h"
#include "support/testenv.h"
#include "support/videofixtures.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The size and the resident part, in KiB, of the library's code mappings in
// this process.
std::pair<long, long> CodeKiB(const QByteArray& library)
{
    QFile maps(QStringLiteral("/proc/self/smaps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {0, 0};
    long size = 0, resident = 0;
    bool inCode = false;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() >= 5 && words[0].contains('-')) {
            inCode = words.size() >= 6 && words[1] == "r-xp" && words.last().contains("/" + library);
        } else if (inCode && words.size() >= 2 && words[0] == "Size:") {
            size += words[1].toLong();
        } else if (inCode && words.size() >= 2 && words[0] == "Rss:") {
            resident += words[1].toLong();
        }
    }
    return {size, resident};
}

TEST(FfmpegWarmUp, TheDecoderWarmUpMapsTheWholeCodeOfTheLibraries)
{
    ASSERT_TRUE(LoadFfmpeg());
    WarmVideoDecoder();
    for (const char* library : {"libavcodec.so.", "libavformat.so.", "libswscale.so."}) {
        const auto [size, resident] = CodeKiB(library);
        ASSERT_GT(size, 0) << library;
        EXPECT_GE(resident, size * 95 / 100) << library;
    }
    // The libraries work after it: a frame of a clip.
    const QString dir = testsupport::MakeTempDir();
    const QString clip = dir + QStringLiteral("/clip.mp4");
    ASSERT_TRUE(testsupport::WriteTestVideo(clip, {testsupport::VideoKind::Mpeg4, 1.0}));
    CVideoFrameGrabber grabber;
    ASSERT_TRUE(grabber.Open(clip));
    EXPECT_NE(grabber.GrabFrame(0), nullptr);
}

TEST(FfmpegWarmUp, AMissingLibraryIsToldByTheFirstGrabNotByTheWarmUp)
{
    const QString dir = testsupport::MakeTempDir();
    const QString clip = dir + QStringLiteral("/clip.mp4");
    ASSERT_TRUE(testsupport::WriteTestVideo(clip, {testsupport::VideoKind::Mpeg4, 1.0}));
    const QByteArray avformat = "libavformat.so." + QByteArray::number(LIBAVFORMAT_VERSION_MAJOR);
    testsupport::MessageRecorder recorder;

    ForgetFfmpegWarmUpForTest();
    ReplaceLazyLibraryFileForTest(avformat.constData(), "liborrinda-no-such-library-for-test.so");
    ForgetLazyLibrariesForTest();
    LoadFfmpegAhead(clip);
    ForgetFfmpegWarmUpForTest(); // waits for the warm-up's end
    EXPECT_FALSE(IsFfmpegLoaded());
    EXPECT_TRUE(testsupport::ShownTexts(recorder).empty()) << "the warm-up is quiet";
    {
        CVideoFrameGrabber grabber;
        EXPECT_FALSE(grabber.Open(clip));
    }
    const std::string message
        = "「" + avformat.toStdString() + "」を読み込めないため、動画を読むことも変換することもできません。";
    EXPECT_EQ(testsupport::ShownTexts(recorder), std::vector<std::string>{message});

    ReplaceLazyLibraryFileForTest(avformat.constData(), nullptr);
    ForgetLazyLibrariesForTest();
    ForgetFfmpegWarmUpForTest();
    LoadFfmpegAhead();
    EXPECT_TRUE(QTest::qWaitFor([] { return !WantsFfmpegWarmUp(false); }, 60000));
    EXPECT_TRUE(IsFfmpegLoaded());
    EXPECT_TRUE(WantsFfmpegWarmUp(true)) << "a movie may still be named";
    CVideoFrameGrabber grabber;
    ASSERT_TRUE(grabber.Open(clip));
    EXPECT_NE(grabber.GrabFrame(0), nullptr);
    EXPECT_EQ(grabber.m_VideoFormat.bmiHeader.biWidth, 160);
    EXPECT_FALSE(WantsFfmpegWarmUp(true)) << "a grab begun leaves nothing to warm";
    EXPECT_EQ(testsupport::ShownTexts(recorder).size(), 1u);
    ForgetFfmpegWarmUpForTest();
}

} // namespace
