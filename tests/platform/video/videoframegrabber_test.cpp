// The frame grabber on videos that the tests make with the ffmpeg tool: four
// seconds, each second a different solid colour, so that the colour of a grabbed
// frame tells which second it came from.
#include "platform/video/framememory.h"
#include "platform/video/videoframegrabber.h"
#include "support/claimingfiles.h"
#include "support/peakmemory.h"
#include "support/testenv.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

struct Rgb {
    int r, g, b;
};
// The colours of seconds 1 to 4.
const Rgb kSecondColours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};

// Makes the video with the codec arguments; false when the tool is missing or fails.
bool MakeColourVideo(const QString& path, const QStringList& codecArgs, int gop = 12)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (tool.isEmpty())
        return false;
    QString graph;
    for (int i = 0; i < 4; ++i) {
        const Rgb c = kSecondColours[i];
        graph += QStringLiteral("color=c=0x%1%2%3:s=160x120:r=25:d=1[v%4];")
                     .arg(c.r, 2, 16, QLatin1Char('0'))
                     .arg(c.g, 2, 16, QLatin1Char('0'))
                     .arg(c.b, 2, 16, QLatin1Char('0'))
                     .arg(i);
    }
    graph += QStringLiteral("[v0][v1][v2][v3]concat=n=4:v=1:a=0,format=yuv420p[out]");
    QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
        QStringLiteral("-y"), QStringLiteral("-filter_complex"), graph, QStringLiteral("-map"),
        QStringLiteral("[out]"), QStringLiteral("-g"), QString::number(gop)};
    args += codecArgs;
    args << path;
    QProcess p;
    p.start(tool, args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The centre pixel of the bottom-up 24-bit frame.
Rgb CentrePixel(const CVideoFrameGrabber& g, const unsigned char* bits)
{
    const int w = g.m_VideoFormat.bmiHeader.biWidth, h = g.m_VideoFormat.bmiHeader.biHeight;
    const int stride = (3 * w + 3) & ~3;
    const unsigned char* p = bits + size_t(h / 2) * stride + size_t(w / 2) * 3;
    return {p[2], p[1], p[0]};
}

::testing::AssertionResult ColourIsSecond(const Rgb& got, int second)
{
    const Rgb want = kSecondColours[second - 1];
    if (std::abs(got.r - want.r) <= 24 && std::abs(got.g - want.g) <= 24 && std::abs(got.b - want.b) <= 24)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << "got " << got.r << "," << got.g << "," << got.b << " want second " << second;
}

struct VideoCase {
    const char* ext;
    QStringList codec;
    int kind;
};

class VideoFrameGrabberFormats : public ::testing::TestWithParam<VideoCase>
{
};

TEST_P(VideoFrameGrabberFormats, FrameAtTimeHasThatSecondsColour)
{
    const VideoCase& c = GetParam();
    const QString path = testsupport::MakeTempDir() + QStringLiteral("/clip.") + QLatin1String(c.ext);
    ASSERT_TRUE(MakeColourVideo(path, c.codec)) << "ffmpeg could not make " << c.ext;

    // One grabber per grab, as the users do; plus a grab on each of the second.
    const struct {
        int ms;
        int second;
    } grabs[] = {{0, 1}, {200, 1}, {1500, 2}, {2500, 3}, {3960, 4}};
    for (const auto& g : grabs) {
        CVideoFrameGrabber grabber;
        ASSERT_TRUE(grabber.Open(path));
        EXPECT_EQ(grabber.m_nStreamKind, c.kind);
        const unsigned char* bits = grabber.GrabFrame(g.ms);
        ASSERT_NE(bits, nullptr) << g.ms << " ms";
        const VfgBitmapInfoHeader& h = grabber.m_VideoFormat.bmiHeader;
        EXPECT_EQ(h.biSize, 40u);
        EXPECT_EQ(h.biWidth, 160);
        EXPECT_EQ(h.biHeight, 120);
        EXPECT_EQ(h.biBitCount, 24);
        EXPECT_EQ(h.biPlanes, 1);
        EXPECT_EQ(h.biSizeImage, 480u * 120u);
        EXPECT_EQ(grabber.m_nFrameBufferSize, 480 * 120);
        EXPECT_EQ(grabber.m_nPreferredAspectX, 4);
        EXPECT_EQ(grabber.m_nPreferredAspectY, 3);
        EXPECT_TRUE(ColourIsSecond(CentrePixel(grabber, bits), g.second)) << c.ext << " at " << g.ms << " ms";
    }

    // One grabber asked again: forward, back again, and the same frame for 0.
    CVideoFrameGrabber grabber;
    ASSERT_TRUE(grabber.Open(path));
    ASSERT_NE(grabber.GrabFrame(2500), nullptr);
    EXPECT_TRUE(ColourIsSecond(CentrePixel(grabber, grabber.GrabFrame(2500)), 3));
    const unsigned char* back = grabber.GrabFrame(500);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(ColourIsSecond(CentrePixel(grabber, back), 1));
    const unsigned char* again = grabber.GrabFrame(0);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(ColourIsSecond(CentrePixel(grabber, again), 1));
    // Beyond the end there is no frame, and the answer comes without waiting.
    EXPECT_EQ(grabber.GrabFrame(60000), nullptr);
    EXPECT_TRUE(grabber.ReleaseGraph());
    EXPECT_FALSE(grabber.ReleaseGraph());
}

INSTANTIATE_TEST_SUITE_P(Containers, VideoFrameGrabberFormats,
    ::testing::Values(VideoCase{"avi", {QStringLiteral("-c:v"), QStringLiteral("mpeg4")}, VSK_AVI},
        VideoCase{"mp4", {QStringLiteral("-c:v"), QStringLiteral("libx264")}, VSK_OTHER},
        VideoCase{"mov", {QStringLiteral("-c:v"), QStringLiteral("mpeg4")}, VSK_OTHER},
        VideoCase{"mpg",
            {QStringLiteral("-c:v"), QStringLiteral("mpeg1video"), QStringLiteral("-f"),
                QStringLiteral("mpeg")},
            VSK_MPEG1},
        VideoCase{"mpeg",
            {QStringLiteral("-c:v"), QStringLiteral("mpeg2video"), QStringLiteral("-f"),
                QStringLiteral("vob")},
            VSK_MPEG2_PROGRAM}),
    [](const ::testing::TestParamInfo<VideoCase>& info) { return std::string(info.param.ext); });

TEST(VideoFrameGrabber, StreamKindAndBufferSize)
{
    EXPECT_EQ(CVideoFrameGrabber::StreamKindFor("avi", 0, QStringLiteral("/a/b.avi")), VSK_AVI);
    EXPECT_EQ(CVideoFrameGrabber::StreamKindFor("asf", 0, QStringLiteral("/a/b.wmv")), VSK_WINDOWS_MEDIA);
    EXPECT_EQ(CVideoFrameGrabber::StreamKindFor("mov,mp4,m4a,3gp,3g2,mj2", 0, QStringLiteral("/a/b.mp4")),
        VSK_OTHER);
    // An unknown container under an MPEG name is taken as MPEG-1.
    EXPECT_EQ(CVideoFrameGrabber::StreamKindFor("matroska,webm", 0, QStringLiteral("/a/b.MPEG")), VSK_MPEG1);
    EXPECT_EQ(CVideoFrameGrabber::StreamKindFor(nullptr, 0, QStringLiteral("/a/b.Mpg")), VSK_MPEG1);

    VfgBitmapInfoHeader h;
    h.biWidth = 5;
    h.biHeight = 7;
    EXPECT_EQ(CVideoFrameGrabber::FrameBufferSizeFor(h), 7 * 16);
    h.biSizeImage = 1234;
    EXPECT_EQ(CVideoFrameGrabber::FrameBufferSizeFor(h), 1234);
    h.biSizeImage = 0;
    h.biHeight = -7;
    EXPECT_EQ(CVideoFrameGrabber::FrameBufferSizeFor(h), -1);
}

TEST(VideoFrameGrabber, BrokenInputFailsWithoutCrashOrHang)
{
    const QString dir = testsupport::MakeTempDir();
    const QString good = dir + QStringLiteral("/good.mp4");
    ASSERT_TRUE(MakeColourVideo(good, {QStringLiteral("-c:v"), QStringLiteral("libx264")}));
    const QByteArray bytes = testsupport::ReadBytes(good);

    // Sound only: no video stream to open.
    const QString wav = dir + QStringLiteral("/tone.wav");
    {
        QProcess p;
        p.start(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")),
            {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("sine=d=1"), wav});
        ASSERT_TRUE(p.waitForFinished(30000) && p.exitCode() == 0);
    }
    const struct {
        const char* name;
        QByteArray content;
    } cases[] = {
        {"empty.avi", QByteArray()},
        {"noise.mp4", QByteArray(4096, '\x5a')},
        {"half.mp4", bytes.left(bytes.size() / 2)},
        {"head.mp4", bytes.left(64)},
    };
    for (const auto& c : cases) {
        const QString path = dir + QLatin1Char('/') + QLatin1String(c.name);
        ASSERT_TRUE(testsupport::WriteBytes(path, c.content));
        CVideoFrameGrabber g;
        if (g.Open(path)) {
            EXPECT_EQ(g.GrabFrame(0), nullptr) << c.name;
        }
        EXPECT_EQ(g.GrabFrame(1000), nullptr) << c.name;
    }
    CVideoFrameGrabber sound;
    EXPECT_FALSE(sound.Open(wav));
    CVideoFrameGrabber missing;
    EXPECT_FALSE(missing.Open(dir + QStringLiteral("/none.avi")));
    EXPECT_EQ(missing.GrabFrame(0), nullptr);
}

// A few kilobytes claiming a frame of 16384 x 16000: the grabber takes memory
// for a frame when one decodes, at the size it decoded to, never for the
// claim. Uncompressed frames far smaller than the claim never decode; frames
// of a compressed stream decode at their own size.
TEST(VideoFrameGrabber, AClaimedFrameSizeTakesNoMemoryUntilAFrameDecodes)
{
    const QString dir = testsupport::MakeTempDir();
    const QByteArray raw = testsupport::AviClaiming(dir,
        {QStringLiteral("-c:v"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"),
            QStringLiteral("bgr24")},
        16384, 16000);
    const QByteArray mjpeg
        = testsupport::AviClaiming(dir, {QStringLiteral("-c:v"), QStringLiteral("mjpeg")}, 16384, 16000);
    ASSERT_FALSE(raw.isEmpty()) << "ffmpeg could not make the clip";
    ASSERT_FALSE(mjpeg.isEmpty()) << "ffmpeg could not make the clip";
    ASSERT_LT(raw.size(), 16 * 1024);
    const QString rawPath = dir + QStringLiteral("/raw.avi");
    const QString mjpegPath = dir + QStringLiteral("/mjpeg.avi");
    ASSERT_TRUE(testsupport::WriteBytes(rawPath, raw));
    ASSERT_TRUE(testsupport::WriteBytes(mjpegPath, mjpeg));
    {
        // The libraries loaded and set up first, so that they do not count.
        CVideoFrameGrabber warm;
        (void)warm.Open(mjpegPath);
        (void)warm.GrabFrame(0);
    }

    bool opened = false, grabbed = true;
    const double rawMiB = testsupport::PeakGrowthMiB([&] {
        CVideoFrameGrabber g;
        opened = g.Open(rawPath);
        grabbed = g.GrabFrame(0) != nullptr || g.GrabFrame(40) != nullptr;
    });
    ASSERT_GE(rawMiB, 0) << "the peak of resident memory cannot be set back here";
    EXPECT_FALSE(grabbed) << "a frame of 3 KB cannot fill 16384 x 16000";
    EXPECT_LT(rawMiB, 32) << "MiB taken for a frame that never decoded (opened: " << opened << ")";

    Rgb centre{};
    int width = 0, height = 0;
    const double mjpegMiB = testsupport::PeakGrowthMiB([&] {
        CVideoFrameGrabber g;
        if (!g.Open(mjpegPath))
            return;
        const unsigned char* bits = g.GrabFrame(0);
        if (!bits)
            return;
        width = g.m_VideoFormat.bmiHeader.biWidth;
        height = g.m_VideoFormat.bmiHeader.biHeight;
        EXPECT_EQ(g.m_nFrameBufferSize, 96 * height);
        centre = CentrePixel(g, bits);
    });
    // The decoder may take the pictures as the fields of a frame twice as
    // high as each, since the header claims a taller one.
    EXPECT_EQ(width, 32);
    EXPECT_TRUE(height == 32 || height == 64) << height;
    EXPECT_NEAR(centre.r, 0x20, 12);
    EXPECT_NEAR(centre.g, 0xc0, 12);
    EXPECT_NEAR(centre.b, 0x40, 12);
    EXPECT_LT(mjpegMiB, 32) << "MiB taken for a frame of 32 x 32";
}

TEST(VideoFrameGrabber, DamagedStartGivesFirstDecodableFrame)
{
    const QString dir = testsupport::MakeTempDir();
    const QString path = dir + QStringLiteral("/clip.mpg");
    ASSERT_TRUE(MakeColourVideo(path,
        {QStringLiteral("-c:v"), QStringLiteral("mpeg1video"), QStringLiteral("-f"), QStringLiteral("mpeg")},
        5));
    QByteArray bytes = testsupport::ReadBytes(path);
    ASSERT_GT(bytes.size(), 10000);
    // The picture data of the first frames is overwritten; the pack headers stay
    // readable, so the file still opens and later pictures decode.
    for (qsizetype i = 100; i < 2500; ++i)
        bytes[i] = char(0x00);
    ASSERT_TRUE(testsupport::WriteBytes(path, bytes));
    CVideoFrameGrabber g;
    ASSERT_TRUE(g.Open(path));
    const unsigned char* bits = g.GrabFrame(0);
    ASSERT_NE(bits, nullptr);
    // A whole picture of the video, whichever second it comes from.
    const Rgb got = CentrePixel(g, bits);
    bool known = false;
    for (int second = 1; second <= 4; ++second)
        known = known || ColourIsSecond(got, second);
    EXPECT_TRUE(known) << got.r << "," << got.g << "," << got.b;
}

// A moving test pattern (gradients, text, noise), so that every pixel of a
// frame counts; made by the ffmpeg tool with the arguments given.
bool MakePatternVideo(const QString& path, const QString& size, const QStringList& codecArgs)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (tool.isEmpty())
        return false;
    QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
        QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("testsrc2=s=%1:r=25:d=3").arg(size), QStringLiteral("-g"), QStringLiteral("25")};
    args += codecArgs;
    args << path;
    QProcess p;
    p.start(tool, args);
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The frame shown at `ms` as the libraries give it with their own memory and
// no threads, decoded from the start, as bottom-up BGR rows padded to four
// bytes: what a DIB of the frame holds. Empty when the file cannot be read.
QByteArray IndependentFrame(const QString& path, int ms, int* width, int* height)
{
    AVFormatContext* format = nullptr;
    const QByteArray native = QFile::encodeName(path);
    if (avformat_open_input(&format, native.constData(), nullptr, nullptr) < 0)
        return {};
    QByteArray rows;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    AVFrame* shown = av_frame_alloc();
    const int index = avformat_find_stream_info(format, nullptr) >= 0
        ? av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0)
        : -1;
    if (index >= 0) {
        const AVStream* stream = format->streams[index];
        const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
        codec = decoder ? avcodec_alloc_context3(decoder) : nullptr;
        const int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
        const int64_t target
            = av_rescale_q_rnd(ms, AVRational{1, 1000}, stream->time_base, AV_ROUND_DOWN) + start;
        bool done = false;
        if (codec && avcodec_parameters_to_context(codec, stream->codecpar) >= 0
            && avcodec_open2(codec, decoder, nullptr) >= 0) {
            // The last frame that starts at or before the time.
            auto take = [&] {
                while (avcodec_receive_frame(codec, frame) >= 0) {
                    if (frame->best_effort_timestamp <= target || !shown->buf[0]) {
                        av_frame_unref(shown);
                        av_frame_move_ref(shown, frame);
                    } else {
                        done = true;
                    }
                    av_frame_unref(frame);
                }
            };
            while (!done && av_read_frame(format, packet) >= 0) {
                if (packet->stream_index == index)
                    avcodec_send_packet(codec, packet);
                av_packet_unref(packet);
                take();
            }
            avcodec_send_packet(codec, nullptr);
            take();
        }
        if (shown->buf[0]) {
            const int w = shown->width, h = shown->height, stride = (3 * w + 3) & ~3;
            // Room past the rows: the conversion's vector stores may write
            // a little past the last pixel.
            rows = QByteArray(qsizetype(stride) * h + 64, '\0');
            SwsContext* sws = sws_getContext(w, h, AVPixelFormat(shown->format), w, h, AV_PIX_FMT_BGR24,
                SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
            uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(rows.data()) + qsizetype(stride) * (h - 1)};
            int dstStride[4] = {-stride};
            sws_scale(sws, shown->data, shown->linesize, 0, h, dst, dstStride);
            sws_freeContext(sws);
            rows.truncate(qsizetype(stride) * h);
            // A DIB's row padding is zero.
            for (int y = 0; y < h; ++y)
                std::fill(rows.begin() + qsizetype(stride) * y + 3 * w,
                    rows.begin() + qsizetype(stride) * (y + 1), '\0');
            *width = w;
            *height = h;
        }
    }
    av_frame_free(&shown);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return rows;
}

// The grabber's frame is the very frame the libraries decode on their own,
// byte for byte, row padding included, whatever memory an earlier frame of
// another size or kind left behind: each clip is grabbed after every other,
// at the start and (decoded on threads over frames after a seek) further in.
// A picture with a palette takes the library's own memory.
TEST(VideoFrameGrabber, FrameIsTheLibrarysOwnDecode)
{
    const QString dir = testsupport::MakeTempDir();
    const struct {
        const char* name;
        const char* size;
        QStringList codec;
    } clips[] = {
        {"h264.mp4", "1280x720",
            {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                QStringLiteral("yuv420p")}},
        {"odd.mov", "318x181",
            {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                QStringLiteral("yuv444p")}},
        {"mpeg2.mpg", "720x480",
            {QStringLiteral("-c:v"), QStringLiteral("mpeg2video"), QStringLiteral("-f"),
                QStringLiteral("vob")}},
        {"mjpeg.avi", "642x362",
            {QStringLiteral("-c:v"), QStringLiteral("mjpeg"), QStringLiteral("-pix_fmt"),
                QStringLiteral("yuvj422p")}},
        {"palette.avi", "150x97",
            {QStringLiteral("-c:v"), QStringLiteral("png"), QStringLiteral("-pix_fmt"),
                QStringLiteral("pal8")}},
    };
    for (const auto& clip : clips)
        ASSERT_TRUE(MakePatternVideo(
            dir + QLatin1Char('/') + QLatin1String(clip.name), QLatin1String(clip.size), clip.codec))
            << clip.name;
    for (int round = 0; round < 2; ++round) {
        for (const auto& clip : clips) {
            const QString path = dir + QLatin1Char('/') + QLatin1String(clip.name);
            for (const int ms : {0, 2100}) {
                SCOPED_TRACE(std::string(clip.name) + " at " + std::to_string(ms) + " ms, round "
                    + std::to_string(round));
                int w = 0, h = 0;
                const QByteArray expected = IndependentFrame(path, ms, &w, &h);
                ASSERT_FALSE(expected.isEmpty());
                CVideoFrameGrabber grabber;
                ASSERT_TRUE(grabber.Open(path));
                const unsigned char* bits = grabber.GrabFrame(ms);
                ASSERT_NE(bits, nullptr);
                EXPECT_EQ(grabber.m_VideoFormat.bmiHeader.biWidth, w);
                EXPECT_EQ(grabber.m_VideoFormat.bmiHeader.biHeight, h);
                ASSERT_EQ(qsizetype(grabber.m_VideoFormat.bmiHeader.biSizeImage), expected.size());
                const QByteArray got(reinterpret_cast<const char*>(bits), expected.size());
                if (got != expected) {
                    qsizetype differ = 0;
                    for (qsizetype i = 0; i < got.size(); ++i)
                        differ += got[i] != expected[i];
                    ADD_FAILURE() << differ << " of " << got.size() << " bytes differ";
                }
            }
        }
    }
}

} // namespace
