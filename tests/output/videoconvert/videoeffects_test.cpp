// The converter's effects and turns, frame by frame on what it writes: each code
// of the table converts a generated clip, and the decoded frames are measured
// against the decoded source.
#include "output/videoconvert/videoconverter.h"
#include "support/testenv.h"
#include "support/videofixtures.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

class VideoEffectsTest : public ::testing::Test
{
protected:
    // Runs once for the whole suite, because generating the clips is the slow part; the tests only
    // read them. A failure is kept in s_ok, which each test asserts first. Only the MPEG clip is
    // decoded here, and the MP4 test decodes its own source.
    static void SetUpTestSuite()
    {
        s_dir = MakeTempDir(QStringLiteral("effects"));
        s_mpg = s_dir + QStringLiteral("/clip.mpg");
        s_mp4 = s_dir + QStringLiteral("/clip.mp4");
        TestVideoSpec spec;
        s_ok = WriteTestVideo(s_mpg, spec);
        spec.kind = VideoKind::Mpeg4;
        s_ok = s_ok && WriteTestVideo(s_mp4, spec);
        s_source = DecodeTestVideo(s_mpg);
    }

    // Converts the clip with the codes; the decoded result.
    static DecodedVideo Convert(const QString& source, int rotation, int effect)
    {
        // Suffix, turn and effect are all in the name, as in out-mpg-0-15.avi, so the conversions
        // of the suite don't meet each other's files.
        const QString target = s_dir
            + QStringLiteral("/out-%1-%2-%3.avi").arg(QFileInfo(source).suffix()).arg(rotation).arg(effect);
        CVideoConverter converter;
        if (!converter.Convert(source, target, rotation, effect))
            return {};
        converter.Run();
        if (!QTest::qWaitFor([&] { return converter.PollComplete(); }, 60000) || !converter.ReachedEnd())
            return {};
        converter.Cleanup();
        return DecodeTestVideo(target);
    }

    static inline QString s_dir, s_mpg, s_mp4;
    static inline bool s_ok = false;
    static inline DecodedVideo s_source;
};

// Frames well inside the first and the second second of the clip.
constexpr int kFirst = 10;
// With about 50 frames in two seconds, frame 10 lies near 0.4 seconds and frame 37 near 1.5, both
// far from the change of colour between the seconds.
constexpr int kSecond = 37;

// The weights add up to 1000, so white stays 255. The division cuts: a red of 200 alone gives
// 59800 / 1000, which is 59.
int Luma(const QColor& c)
{
    return (299 * c.red() + 587 * c.green() + 114 * c.blue()) / 1000;
}

// The share of the ramp's pixels whose every channel lies within 6 of a
// multiple of 32.
double ShareOnCoarseLevels(const QImage& frame)
{
    // A fixed format of three bytes a pixel lets the loop below index the channels directly,
    // whatever format the decoder delivered.
    const QImage img = frame.convertToFormat(QImage::Format_RGB888);
    const QRect r = RampRegion();
    int on = 0, all = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const uchar* line = img.constScanLine(y);
        for (int x = r.left(); x <= r.right(); ++x, ++all) {
            bool near = true;
            for (int c = 0; c < 3; ++c) {
                const int v = line[3 * x + c];
                // The distance goes to the nearer multiple, above or below: 93 leaves 29 and is 3
                // away from 96, so it counts, while 80 is 16 away from both neighbours and
                // doesn't. 13 of the 32 remainders pass, so an even spread of values in a channel
                // would score about 0.41.
                const int d = v % 32;
                near = near && std::min(d, 32 - d) <= 6;
            }
            on += near;
        }
    }
    // An empty region gives 0 instead of a division by zero.
    return all ? double(on) / all : 0.0;
}

TEST_F(VideoEffectsTest, EveryCodeOfTheTableOnTheFramesItWrites)
{
    ASSERT_TRUE(s_ok);
    ASSERT_TRUE(s_source.ok);
    // The checks below use fixed frame numbers in the source, the highest being 40 in the strobe
    // row, so a shorter clip has to stop the test here.
    ASSERT_GE(s_source.frames.size(), 48);
    const QImage& src1 = s_source.frames[kFirst];
    const QImage& src2 = s_source.frames[kSecond];
    const QColor flat1 = MeanColour(src1, FlatRegion());
    const QColor flat2 = MeanColour(src2, FlatRegion());
    // The fixture itself: the flat colours came through the source's encoding.
    EXPECT_NEAR(flat1.red(), 200, 4);
    EXPECT_NEAR(flat2.blue(), 200, 4);

    using Check = std::function<void(const DecodedVideo&)>;
    // Runs a check on both flat colours, so that an effect isn't judged on one hue alone. It reads
    // frame 37 of the output without asking; the loop at the end asserts the frame count before it
    // calls a row's check.
    auto eachFlat = [&](const DecodedVideo& out, const std::function<void(QColor, QColor)>& check) {
        check(flat1, MeanColour(out.frames[kFirst], FlatRegion()));
        check(flat2, MeanColour(out.frames[kSecond], FlatRegion()));
    };
    struct Row {
        int rotation, effect;
        const char* what;
        Check check;
    } const rows[] = {
        {0, 0, "unchanged",
            [&](const DecodedVideo& out) {
                eachFlat(out, [](QColor in, QColor o) {
                    EXPECT_NEAR(o.red(), in.red(), 5);
                    EXPECT_NEAR(o.green(), in.green(), 5);
                    EXPECT_NEAR(o.blue(), in.blue(), 5);
                });
            }},
        {0, 1, "automatic levels stretch the darkest and brightest to the ends",
            [&](const DecodedVideo& out) {
                // This corner patch is dark but not black in the source: its luma is below 20
                // there and has to fall below 8.
                const QColor dark = MeanColour(out.frames[kSecond], QRect(0, 112, 4, 4));
                EXPECT_LT(Luma(MeanColour(s_source.frames[kSecond], QRect(0, 112, 4, 4))), 20);
                EXPECT_LT(Luma(dark), 8);
                eachFlat(out, [](QColor in, QColor o) {
                    // The strongest channel stands for the bright end, so one near 200 has to come
                    // out above about 206.
                    const int high = std::max({in.red(), in.green(), in.blue()});
                    const int outHigh = std::max({o.red(), o.green(), o.blue()});
                    EXPECT_GT(outHigh, high + 6);
                });
            }},
        {0, 2, "negative",
            [&](const DecodedVideo& out) {
                eachFlat(out, [](QColor in, QColor o) {
                    // A channel of 200 has to come out near 55; the tolerance of 6 covers the loss
                    // from encoding twice.
                    EXPECT_NEAR(o.red(), 255 - in.red(), 6);
                    EXPECT_NEAR(o.green(), 255 - in.green(), 6);
                    EXPECT_NEAR(o.blue(), 255 - in.blue(), 6);
                });
            }},
        {0, 3, "sepia",
            [&](const DecodedVideo& out) {
                eachFlat(out, [](QColor in, QColor o) {
                    EXPECT_GT(o.red(), o.green());
                    EXPECT_GT(o.green(), o.blue());
                    const double r = in.red(), g = in.green(), b = in.blue();
                    // Each output channel is a weighted sum of all three inputs: 200, 0, 0 would
                    // give about 79, 70 and 54. The red weights add up to 1.351, so bright colours
                    // would pass 255 without the cap.
                    EXPECT_NEAR(o.red(), std::min(255.0, 0.393 * r + 0.769 * g + 0.189 * b), 10);
                    EXPECT_NEAR(o.green(), std::min(255.0, 0.349 * r + 0.686 * g + 0.168 * b), 10);
                    EXPECT_NEAR(o.blue(), std::min(255.0, 0.272 * r + 0.534 * g + 0.131 * b), 10);
                });
            }},
        {0, 4, "grey",
            [&](const DecodedVideo& out) {
                eachFlat(out, [](QColor in, QColor o) {
                    // Equal channels alone would also pass for a picture of the wrong brightness,
                    // so the luma is compared with the source as well.
                    EXPECT_NEAR(o.red(), o.green(), 3);
                    EXPECT_NEAR(o.green(), o.blue(), 3);
                    EXPECT_NEAR(Luma(o), Luma(in), 8);
                });
            }},
        {0, 9, "brighter",
            [&](const DecodedVideo& out) {
                // The margin of 25 is far more than encoding shifts a flat colour, which the
                // unchanged row limits to 5 per channel.
                eachFlat(out, [](QColor in, QColor o) { EXPECT_GT(Luma(o), Luma(in) + 25); });
            }},
        {0, 10, "darker",
            [&](const DecodedVideo& out) {
                eachFlat(out, [](QColor in, QColor o) { EXPECT_LT(Luma(o), Luma(in) - 25); });
            }},
        {0, 11, "coarse levels",
            [&](const DecodedVideo& out) {
                eachFlat(out, [](QColor in, QColor o) {
                    // The mask keeps the top three bits, which rounds down to a multiple of 32:
                    // 200 becomes 192.
                    EXPECT_NEAR(o.red(), in.red() & 0xE0, 6);
                    EXPECT_NEAR(o.green(), in.green() & 0xE0, 6);
                    EXPECT_NEAR(o.blue(), in.blue() & 0xE0, 6);
                });
                // The source is measured first, to show that the ramp isn't already on the coarse
                // levels; otherwise the result above 0.9 would prove nothing.
                EXPECT_LT(ShareOnCoarseLevels(s_source.frames[kFirst]), 0.6);
                EXPECT_GT(ShareOnCoarseLevels(out.frames[kFirst]), 0.9);
            }},
        {0, 12, "blur",
            [&](const DecodedVideo& out) {
                // A sharp edge in the source must exist before its softening can be measured. The
                // largest step then has to drop below six tenths: from 200 to under 120.
                const int before = LargestStep(s_source.frames[kFirst], BarRow());
                EXPECT_GT(before, 150);
                EXPECT_LT(LargestStep(out.frames[kFirst], BarRow()), before * 6 / 10);
            }},
        {0, 15, "strobe",
            [&](const DecodedVideo& out) {
                // Each fourth frame is held for four frames, at the source's pace.
                EXPECT_NEAR(out.frames.size(), s_source.frames.size(), 2);
                EXPECT_NEAR(out.fps, s_source.fps, 0.01);
                // Dividing and multiplying by 4 gives the first frame of each group: output frame
                // 6 is compared with source frame 4. The end of the output is left out, and the
                // limit of 44 keeps the source index at 40 or below.
                for (int k = 0; k + 4 < out.frames.size() && k < 44; ++k) {
                    const int held = BrightRunCentre(out.frames[k], BarRow());
                    EXPECT_NEAR(held, BrightRunCentre(s_source.frames[k / 4 * 4], BarRow()), 1) << k;
                    // At the start of each new group the bar has to jump by more than 8 pixels.
                    // Without this a bar that hardly moved would pass as held.
                    if (k % 4 == 0 && k >= 4) {
                        EXPECT_GT(std::abs(held - BrightRunCentre(out.frames[k - 1], BarRow())), 8) << k;
                    }
                }
            }},
        {1, 0, "a quarter turn clockwise",
            [&](const DecodedVideo& out) {
                EXPECT_EQ(out.size, QSize(120, 160));
                // The top-left flat block ends at the top right.
                const QColor o = MeanColour(out.frames[kFirst], QRect(120 - 8 - 60, 8, 50, 60));
                // A source pixel (x, y) lands at (119 - y, x), so the area measured, x 52 to 101
                // and y 8 to 67, shows the source's x 8 to 67 and y 18 to 67.
                EXPECT_NEAR(o.red(), flat1.red(), 6);
            }},
        {2, 0, "a half turn",
            [&](const DecodedVideo& out) {
                EXPECT_EQ(out.size, QSize(160, 120));
                // Here (x, y) lands at (159 - x, 119 - y): x 88 to 151 and y 38 to 111 show the
                // source's x 8 to 71 and y 8 to 81.
                const QColor o = MeanColour(out.frames[kFirst], QRect(160 - 8 - 64, 120 - 8 - 74, 64, 74));
                EXPECT_NEAR(o.red(), flat1.red(), 6);
            }},
        {3, 0, "a quarter turn counter-clockwise",
            [&](const DecodedVideo& out) {
                EXPECT_EQ(out.size, QSize(120, 160));
                // Here (x, y) lands at (y, 159 - x): x 8 to 57 and y 92 to 151 show the source's y
                // 8 to 57 and x 8 to 67.
                const QColor o = MeanColour(out.frames[kFirst], QRect(8, 160 - 8 - 60, 50, 60));
                EXPECT_NEAR(o.red(), flat1.red(), 6);
            }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Even code 0, which changes nothing, has a filter text; an empty one is how a code is
        // refused.
        EXPECT_FALSE(CVideoConverter::EffectFilter(row.effect, 25, 1).isEmpty());
        const DecodedVideo out = Convert(s_mpg, row.rotation, row.effect);
        ASSERT_TRUE(out.ok);
        EXPECT_EQ(out.container, QStringLiteral("avi"));
        EXPECT_EQ(out.videoCodec, QStringLiteral("mjpeg"));
        EXPECT_TRUE(out.audio);
        EXPECT_NEAR(out.seconds, 2.0, 0.2);
        // Has to be a fatal check, because the row's check then reads frame 37.
        ASSERT_GT(out.frames.size(), kSecond);
        if (row.rotation == 0) {
            EXPECT_EQ(out.size, QSize(160, 120));
        }
        row.check(out);
    }
    // Every code of the table has its row above.
    EXPECT_EQ(CVideoConverter::EffectCodes(), (QList<int>{0, 1, 2, 3, 4, 9, 10, 11, 12, 15}));
}

TEST_F(VideoEffectsTest, TheMp4ClipTakesTheSameEffects)
{
    ASSERT_TRUE(s_ok);
    // The MP4 clip is compared with its own decoded frames, since its encoder changes the colours
    // in another way than the MPEG one.
    const DecodedVideo source = DecodeTestVideo(s_mp4);
    ASSERT_TRUE(source.ok);
    EXPECT_EQ(source.videoCodec, QStringLiteral("mpeg4"));
    ASSERT_GT(source.frames.size(), kSecond);
    const DecodedVideo out = Convert(s_mp4, 0, 2);
    ASSERT_TRUE(out.ok);
    EXPECT_TRUE(out.audio);
    const QColor in = MeanColour(source.frames[kFirst], FlatRegion());
    const QColor o = MeanColour(out.frames[kFirst], FlatRegion());
    EXPECT_NEAR(o.red(), 255 - in.red(), 6);
    EXPECT_NEAR(o.blue(), 255 - in.blue(), 6);
    const DecodedVideo strobe = Convert(s_mp4, 0, 15);
    ASSERT_TRUE(strobe.ok);
    EXPECT_NEAR(strobe.frames.size(), source.frames.size(), 2);
}

TEST_F(VideoEffectsTest, CodesThatNameNoEffectAreRefused)
{
    ASSERT_TRUE(s_ok);
    // These are the gaps in the table and two codes past its last entry, 15. Both ways in have to
    // refuse them: the filter text is empty, and Convert fails without creating a target.
    for (const int code : {5, 6, 7, 8, 13, 14, 16, 255}) {
        EXPECT_TRUE(CVideoConverter::EffectFilter(code, 25, 1).isEmpty()) << code;
        const QString target = s_dir + QStringLiteral("/refused-%1.avi").arg(code);
        CVideoConverter converter;
        EXPECT_FALSE(converter.Convert(s_mpg, target, 0, code)) << code;
        EXPECT_FALSE(QFile::exists(target)) << code;
    }
    // The strobe's pace is the source's own.
    EXPECT_EQ(CVideoConverter::EffectFilter(15, 30000, 1001), QByteArray("framestep=4,fps=30000/1001"));
}

} // namespace
