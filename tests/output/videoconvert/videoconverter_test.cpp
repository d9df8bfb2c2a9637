// The FFmpeg video converter: its progress arithmetic, a whole conversion with
// the frames turned and the sound kept, and the preview of the first seconds.
#include "browser/rewrite/videoconversion.h"
#include "output/videoconvert/videoconverter.h"
#include "output/videoconvert/videoconverterfactory.h"
#include "platform/settings/profile.h"
#include "support/testenv.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

// What a video file holds, as FFmpeg reads it back.
struct Probe {
    // Stays false when the file can't be opened or its streams can't be read; the other fields
    // then keep their defaults.
    bool ok = false;
    QString container;
    QString videoCodec;
    int width = 0;
    int height = 0;
    bool audio = false;
    double seconds = 0;
};

// Opens the file, reads the stream headers and closes it again without decoding a frame. With
// several video streams the last one sets the codec and the size. On a failed open FFmpeg has
// already freed the context, so the early return has nothing to close.
Probe ProbeFile(const QString& path)
{
    Probe p;
    AVFormatContext* in = nullptr;
    if (avformat_open_input(&in, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return p;
    if (avformat_find_stream_info(in, nullptr) >= 0) {
        p.ok = true;
        p.container = QString::fromLatin1(in->iformat->name);
        // FFmpeg counts the duration in microseconds here, so 2000000 becomes 2.0. An unknown
        // duration is a negative number and is reported as 0.
        p.seconds = in->duration > 0 ? double(in->duration) / AV_TIME_BASE : 0;
        for (unsigned i = 0; i < in->nb_streams; ++i) {
            const AVCodecParameters* par = in->streams[i]->codecpar;
            if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
                p.videoCodec = QString::fromLatin1(avcodec_get_name(par->codec_id));
                p.width = par->width;
                p.height = par->height;
            } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
                p.audio = true;
            }
        }
    }
    avformat_close_input(&in);
    return p;
}

// A test video made by the ffmpeg tool: a 160 x 120 pattern with a tone.
bool MakeVideo(const QString& path, const QStringList& codec, int seconds = 2)
{
    // Without the tool on the PATH the result is false, and the callers' ASSERT_TRUE makes that a
    // failed test, not a skipped one.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (tool.isEmpty())
        return false;
    QProcess p;
    QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
        QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("testsrc=size=160x120:rate=25:duration=%1").arg(seconds), QStringLiteral("-f"),
        QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds)};
    // The codec options follow both inputs, so that ffmpeg applies them to the output file. The
    // pattern and the tone have the same nominal length, and -shortest ends the file with the one
    // that runs out first.
    args << codec << QStringLiteral("-shortest") << path;
    p.start(tool, args);
    // Waits up to two minutes; the exit code is looked at only once the tool has finished.
    return p.waitForFinished(120000) && p.exitCode() == 0;
}

TEST(VideoConverterProgress, PercentOfTheDurationAndTheStallCount)
{
    // The percentage is cut, not rounded: 12345678 of 50000000 is 24.69 and gives 24, and 99 of
    // 10000 gives 0. A duration of 0 counts as finished, and a position past the end stays at 100.
    // The last row expects 100 and not 60, so a duration as small as 50 units counts as finished
    // too.
    struct {
        qint64 position, duration;
        int percent;
    } const cases[] = {
        {12345678, 50000000, 24},
        {0, 0, 100},
        {50000000, 50000000, 100},
        {60000000, 50000000, 100},
        {99, 10000, 0},
        {30, 50, 100},
    };
    for (const auto& c : cases) {
        // Each case starts with a fresh position and count, so no case can inherit a stall from
        // the one before. No case uses -1 as its position, so the single call always finds a
        // change.
        qint64 last = -1;
        int stalls = 0;
        EXPECT_EQ(CVideoConverter::ProgressPercent(c.position, c.duration, &last, &stalls), c.percent)
            << c.position << "/" << c.duration;
    }
    // The 101st call that finds the position where it was says stalled; a
    // move starts the count again.
    qint64 last = -1;
    // The first call stores 1000 as the last position, the loop repeats it 100 times and still
    // gets 1, and the call after the loop is the 101st repeat, which gives -1.
    int stalls = 0;
    EXPECT_EQ(CVideoConverter::ProgressPercent(1000, 100000, &last, &stalls), 1);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(CVideoConverter::ProgressPercent(1000, 100000, &last, &stalls), 1) << i;
    EXPECT_EQ(CVideoConverter::ProgressPercent(1000, 100000, &last, &stalls), -1);
    // 2000 of 100000 is 2 percent: the answer after a move is an ordinary percentage again,
    // although the call before it reported the stall.
    EXPECT_EQ(CVideoConverter::ProgressPercent(2000, 100000, &last, &stalls), 2);
}

class VideoConverterTest : public ::testing::Test
{
protected:
    // Every test gets its own directory, so the fixed file names can't clash between tests. The
    // profile is reset so that the stored conversion parameter can't be a leftover from an earlier
    // test.
    void SetUp() override
    {
        m_dir = testsupport::MakeTempDir(QStringLiteral("convert"));
        ResetProfileForTests();
    }
    QString m_dir;
};

TEST_F(VideoConverterTest, TurnsEveryFrameIntoMotionJpegAndKeepsTheSound)
{
    // Two containers with different picture and sound codecs, so that neither the reading nor the
    // sound path is tied to one format.
    struct {
        const char* name;
        QStringList codec;
    } const sources[] = {
        {"clip.mpg",
            {QStringLiteral("-c:v"), QStringLiteral("mpeg1video"), QStringLiteral("-c:a"),
                QStringLiteral("mp2")}},
        {"clip.mp4",
            {QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-c:a"), QStringLiteral("aac")}},
    };
    for (const auto& s : sources) {
        const QString source = m_dir + u'/' + QString::fromLatin1(s.name);
        ASSERT_TRUE(MakeVideo(source, s.codec)) << s.name;
        // The source is 160 x 120. The quarter turns, codes 1 and 3, swap the sides to 120 x 160,
        // while the half turn, code 2, keeps them.
        for (const auto& [code, width, height] :
            {std::tuple{1, 120, 160}, std::tuple{2, 160, 120}, std::tuple{3, 120, 160}}) {
            // The whole source name goes into the target, as in out1-clip.mp4.avi, so the two
            // sources never share a target.
            const QString target
                = m_dir + QStringLiteral("/out%1-%2.avi").arg(code).arg(QString::fromLatin1(s.name));
            CVideoConverter converter;
            ASSERT_TRUE(converter.Convert(source, target, code, 0)) << s.name;
            qint64 current = 0, duration = 0;
            // The duration is asked for between Convert and Run, so it has to be known before any
            // frame is converted.
            converter.GetPositions(&current, &duration);
            // Positions count in units of 100 nanoseconds: two seconds are 20000000, checked to
            // within 0.2 seconds.
            EXPECT_NEAR(double(duration), 2e7, 2e6);
            converter.Run();
            // PollComplete is asked again and again while Qt events go on being handled, for at
            // most 60 seconds. It says only that the conversion is over; ReachedEnd tells whether
            // it got through the whole source.
            EXPECT_TRUE(QTest::qWaitFor([&] { return converter.PollComplete(); }, 60000));
            EXPECT_TRUE(converter.ReachedEnd());
            EXPECT_EQ(converter.GetProgressPercent(), 100);
            converter.Cleanup();
            const Probe out = ProbeFile(target);
            ASSERT_TRUE(out.ok) << qPrintable(target);
            EXPECT_EQ(out.container, QStringLiteral("avi"));
            EXPECT_EQ(out.videoCodec, QStringLiteral("mjpeg"));
            EXPECT_EQ(out.width, width) << code;
            EXPECT_EQ(out.height, height) << code;
            EXPECT_TRUE(out.audio);
            EXPECT_NEAR(out.seconds, 2.0, 0.3);
        }
    }

    // Something without pictures is refused before anything runs.
    const QString text = m_dir + QStringLiteral("/note.txt");
    {
        // The inner scope closes the file, and so writes out its buffer, before the converter
        // reads it.
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a video");
    }
    CVideoConverter refused;
    EXPECT_FALSE(refused.Convert(text, m_dir + QStringLiteral("/none.avi"), 1, 0));
    // After a refusal the converter counts as complete, so a caller that waits on PollComplete
    // doesn't wait forever; ReachedEnd stays false and marks the failure.
    EXPECT_TRUE(refused.PollComplete());
    EXPECT_FALSE(refused.ReachedEnd());
}

// A frame size beyond what the converter takes is refused from the header,
// before a frame is decoded; a pipe under a video's name is never opened.
TEST_F(VideoConverterTest, HugeFramesAndPipesAreRefusedBeforeDecoding)
{
    // Two limits are at work. 12000 x 12000 is 144000000 pixels and fails on its area, against
    // 67108864 for 8192 x 8192. 16385 x 10 is only 163850 pixels, so it fails on the length of a
    // side.
    EXPECT_TRUE(CVideoConverter::FrameSizeAcceptable(8192, 8192));
    EXPECT_FALSE(CVideoConverter::FrameSizeAcceptable(12000, 12000));
    EXPECT_FALSE(CVideoConverter::FrameSizeAcceptable(16385, 10));

    // A small clip whose header says 12000 x 12000.
    const QString source = m_dir + QStringLiteral("/huge.avi");
    // The clip has no sound, so the only stream format chunk, and thus the first "strf" found
    // below, is that of the video.
    ASSERT_TRUE(
        MakeVideo(source, {QStringLiteral("-c:v"), QStringLiteral("mjpeg"), QStringLiteral("-an")}, 1));
    QByteArray bytes = testsupport::ReadBytes(source);
    const qsizetype strf = bytes.indexOf("strf");
    // indexOf gives -1 when the chunk is missing; the test stops here, before the writes below
    // would land in the wrong place.
    ASSERT_GT(strf, 0);
    // Writes the number with its lowest byte first, as AVI files store it: 12000 is 0x2EE0 and
    // becomes E0 2E 00 00.
    auto put32 = [&](qsizetype at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    // The chunk begins with its four-letter name and a four-byte size, then the bitmap header with
    // its own four-byte size. That puts the width at 12 and the height at 16.
    put32(strf + 12, 12000); // biWidth
    put32(strf + 16, 12000); // biHeight
    ASSERT_TRUE(testsupport::WriteBytes(source, bytes));
    CVideoConverter huge;
    EXPECT_FALSE(huge.Convert(source, m_dir + QStringLiteral("/huge-out.avi"), 0, 0));
    // The refusal must come before the target is created, or an empty file would stay behind.
    EXPECT_FALSE(QFile::exists(m_dir + QStringLiteral("/huge-out.avi")));

    const QString pipe = m_dir + QStringLiteral("/pipe.avi");
    // Opening a pipe for reading blocks until someone writes to it, and nobody does here. A
    // converter that opened it would hang the test, not just fail it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    CVideoConverter fromPipe;
    EXPECT_FALSE(fromPipe.Convert(pipe, m_dir + QStringLiteral("/pipe-out.avi"), 0, 0));
}

TEST_F(VideoConverterTest, APreviewStopsAfterFourSecondsAndTheParameterIsWritten)
{
    // Ten seconds of source leave a wide gap between a preview that stops in time and one that
    // runs to the end.
    const QString source = m_dir + QStringLiteral("/long.mpg");
    ASSERT_TRUE(MakeVideo(source,
        {QStringLiteral("-c:v"), QStringLiteral("mpeg1video"), QStringLiteral("-c:a"), QStringLiteral("mp2")},
        10));
    VideoConverterFactory factory;
    // ConvertVideoFile gets its converter from the factory set here. The factory is declared
    // first, so it outlives the seams that point to it.
    ScopedSeams seams(SeamSet().set<IVideoConverterFactory>(&factory));
    const QString target = m_dir + QStringLiteral("/preview.avi");
    EXPECT_EQ(ConvertVideoFile(source, target, 2, 4, 1, QString(), nullptr), 1);
    const Probe out = ProbeFile(target);
    ASSERT_TRUE(out.ok);
    // The lower bound shows that the preview doesn't stop short of four seconds. The upper one
    // leaves it room to stop late but stays well below the source's ten.
    EXPECT_GT(out.seconds, 3.9);
    EXPECT_LT(out.seconds, 7.0) << "the preview ends after its first seconds";
    // The effect sits above the low byte and the turn within it: effect 4 and turn 2 are stored as
    // 1026.
    EXPECT_EQ(RegistryValue(
                  HKEY_CURRENT_USER, QString::fromLatin1(kCnvParamKey), QString::fromLatin1(kCnvParamValue))
                  .toInt(),
        4 * 256 + 2);

    // A destination that exists is never written over.
    const QByteArray before = [&] {
        QFile f(target);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // The second call asks for another turn and no effect, so had it written the target, the bytes
    // would differ from those kept above. It answers 0, where the successful call answered 1.
    EXPECT_EQ(ConvertVideoFile(source, target, 1, 0, 2, QStringLiteral("x"), nullptr), 0);
    QFile again(target);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), before);
}

// The video frames and the seconds of sound a file holds, counted packet by
// packet (every Motion JPEG packet is one frame, PCM samples by their bytes).
struct Counted {
    int frames = 0;
    double soundSeconds = 0;
};

// Counts both streams in one pass without decoding. A file that can't be opened gives zero frames
// and zero seconds, which no range below expects.
Counted CountPackets(const QString& path)
{
    Counted c;
    AVFormatContext* in = nullptr;
    if (avformat_open_input(&in, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return c;
    if (avformat_find_stream_info(in, nullptr) >= 0) {
        AVPacket* packet = av_packet_alloc();
        while (av_read_frame(in, packet) >= 0) {
            // For PCM the packet size divided by the block alignment is the number of samples, and
            // that divided by the rate is seconds: 8820 bytes of 16-bit mono at 44100 Hz are 4410
            // samples, or 0.1 seconds. Requiring a block alignment above 0 avoids a division by
            // zero.
            const AVCodecParameters* par = in->streams[packet->stream_index]->codecpar;
            if (par->codec_type == AVMEDIA_TYPE_VIDEO)
                ++c.frames;
            else if (par->codec_type == AVMEDIA_TYPE_AUDIO && par->block_align > 0)
                c.soundSeconds += double(packet->size) / par->block_align / par->sample_rate;
            // Each read hands over a new reference to the packet's data; without this the buffers
            // would pile up until the end of the file.
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
    }
    avformat_close_input(&in);
    return c;
}

// A range of a short clip whose decoder holds frames back (B-frames) ends at
// its stop: the frames the decoder hands over only at the end of the source
// lie past it.
TEST_F(VideoConverterTest, ARangeEndsAtItsStopOnAClipWithBFrames)
{
    // The same ranges run over three encoders with two or three B-frames in a row, since each
    // decoder holds back frames in its own way.
    const struct {
        const char* name;
        QStringList codec;
    } clips[] = {
        {"bframes.mp4",
            {QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-bf"), QStringLiteral("2"),
                QStringLiteral("-c:a"), QStringLiteral("aac")}},
        {"bframes-h264.mp4",
            {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-bf"), QStringLiteral("3"),
                QStringLiteral("-c:a"), QStringLiteral("aac")}},
        {"bframes.mpg",
            {QStringLiteral("-c:v"), QStringLiteral("mpeg1video"), QStringLiteral("-bf"), QStringLiteral("3"),
                QStringLiteral("-c:a"), QStringLiteral("mp2")}},
    };
    // The frame count is the length in seconds times 25, so 1000 to 3000 gives 50. The last two
    // ranges stop at the very end of the four-second clip, the first two inside it.
    const struct {
        qint64 startMs, endMs;
        int frames; // at 25 frames a second
    } ranges[] = {{0, 3000, 75}, {1000, 3000, 50}, {2000, 4000, 50}, {0, 4000, 100}};
    // A millisecond is 10000 of the converter's 100 nanosecond units.
    constexpr qint64 kUnitsPerMs = 10000;
    for (const auto& clip : clips) {
        const QString source = m_dir + u'/' + QLatin1String(clip.name);
        ASSERT_TRUE(MakeVideo(source, clip.codec, 4)) << clip.name;
        for (const auto& r : ranges) {
            const QString target = m_dir + QStringLiteral("/range-%1-%2.avi").arg(r.startMs).arg(r.endMs);
            // The target's name holds only the range, so each clip after the first would meet the
            // file of the clip before it.
            QFile::remove(target);
            CVideoConverter converter;
            ASSERT_TRUE(converter.Convert(source, target, 0, 0));
            converter.SetStartPosition(r.startMs * kUnitsPerMs);
            // The stop is counted from the start position, not from the beginning of the source.
            // The 1 taken off keeps out the frame that falls exactly on the end: for 1000 to 3000
            // the stop is 19999999, the 50th frame lies at 19600000 and the next one at 20000000.
            converter.SetStopPosition((r.endMs - r.startMs) * kUnitsPerMs - 1);
            converter.Run();
            // 6000 waits of 10 milliseconds make a limit of about 60 seconds, and events are
            // handled during each wait.
            for (int i = 0; i < 6000 && !converter.PollComplete(); ++i)
                QTest::qWait(10);
            ASSERT_TRUE(converter.PollComplete());
            EXPECT_TRUE(converter.ReachedEnd());
            converter.Cleanup();
            const Counted out = CountPackets(target);
            const QString what
                = QStringLiteral("%1 %2-%3 ms").arg(QLatin1String(clip.name)).arg(r.startMs).arg(r.endMs);
            EXPECT_EQ(out.frames, r.frames) << qPrintable(what);
            // The sound ends with the pictures, give or take one audio frame.
            const double seconds = double(r.endMs - r.startMs) / 1000.0;
            EXPECT_NEAR(out.soundSeconds, seconds, 0.1) << qPrintable(what);
        }
    }
}

} // namespace
