// The correction engine on pictures made here: each case builds a picture whose
// histogram leads the correction down one path, and checks the levels it ends
// with.
#include "correction/engine/correctionengine.h"
#include "platform/imaging/lead.h"

#include <QImage>
#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <set>
#include <vector>

namespace {

using PixelFn = std::function<QRgb(int x, int y)>;

void Load(CLead& lead, int w, int h, const PixelFn& fn)
{
    QImage img(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, fn(x, y));
    ASSERT_EQ(lead.SetImage24(img, 0, 0), 0);
}

QRgb Grey(int v)
{
    return qRgb(v, v, v);
}

QRgb PixelAt(const CLead& lead, int x, int y)
{
    return lead.ToImage().pixel(x, y);
}

// A grey ramp: column x holds level lo + x, every column the same height.
void LoadRamp(CLead& lead, int lo, int hi, int rows = 10)
{
    Load(lead, hi - lo + 1, rows, [lo](int x, int) { return Grey(lo + x); });
}

// The level the picture now shows for the column that held level v of a ramp
// starting at lo.
int RampOut(const CLead& lead, int lo, int v)
{
    return qRed(PixelAt(lead, v - lo, 0));
}

bool SamePixels(const QImage& a, const QImage& b)
{
    return a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

TEST(CorrectionLevels, CutLevelsAndMeanOfARamp)
{
    CLead lead;
    LoadRamp(lead, 0, 255); // 2560 pixels, T1 = 25, ten pixels per level
    const LevelThresholds t = ComputeLevelThresholds(&lead);
    EXPECT_EQ(t.pixels, 2560);
    EXPECT_EQ(t.t1, 25);
    quint16 lo = 99, hi = 99, mean = 0;
    ASSERT_TRUE(FindLowCutLevel(&lead, t.t1, 0, &lo));
    ASSERT_TRUE(FindHighCutLevel(&lead, t.t1, 0, &hi));
    ASSERT_TRUE(GetMeanLevel(&lead, 0, &mean));
    EXPECT_EQ(lo, 2); // 30 pixels exceed 25 at the third level
    EXPECT_EQ(hi, 253);
    EXPECT_EQ(mean, 127);
    // A threshold that no running total exceeds.
    ASSERT_TRUE(FindLowCutLevel(&lead, 5000, 0, &lo));
    ASSERT_TRUE(FindHighCutLevel(&lead, 5000, 0, &hi));
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 255);
}

TEST(CorrectionLevels, StretchWithEqualOrInvertedPointsCutsWithoutDividing)
{
    struct Case {
        int lo, hi;
        int lastBlack; // highest level mapped to 0; every level above goes to 255
    };
    for (const Case c : {Case{100, 100, 100}, Case{150, 100, 149}, Case{20, 0, 19}, Case{0, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.lo << ".." << c.hi);
        CLead lead;
        LoadRamp(lead, 0, 255, 1);
        ASSERT_TRUE(StretchLevels(&lead, c.lo, c.hi, 0));
        for (int v = 0; v < 256; ++v)
            ASSERT_EQ(RampOut(lead, 0, v), v <= c.lastBlack ? 0 : 255) << v;
    }
}

TEST(CorrectionLevels, StretchAndLinearMapInSinglePrecision)
{
    CLead lead;
    LoadRamp(lead, 0, 255, 1);
    ASSERT_TRUE(StretchLevels(&lead, 51, 189, 0));
    EXPECT_EQ(RampOut(lead, 0, 50), 0);
    EXPECT_EQ(RampOut(lead, 0, 51), 0);
    EXPECT_EQ(RampOut(lead, 0, 60), 16); // 9 x 1.8478261
    EXPECT_EQ(RampOut(lead, 0, 180), 238);
    EXPECT_EQ(RampOut(lead, 0, 189), 255);
    EXPECT_EQ(RampOut(lead, 0, 190), 255);

    CLead map;
    LoadRamp(map, 0, 255, 1);
    ASSERT_TRUE(MapLevelsLinear(&map, 20, 255, 0));
    EXPECT_EQ(RampOut(map, 0, 0), 20);
    EXPECT_EQ(RampOut(map, 0, 128), 137);
    EXPECT_GE(RampOut(map, 0, 255), 254);
}

// The automatic correction's brightness paths, each on a picture made to take
// one.
TEST(CorrectionLevels, AutoCorrectLeavesAPictureThatSpansTheLevels)
{
    // Cut levels more than 225 apart: a full ramp, and half a full ramp over
    // half a light one. Mapping them onto 0..235 or 20..255 would only grey
    // their blacks or whites.
    for (int light = 0; light < 2; ++light) {
        CLead lead;
        Load(lead, 256, 20, [light](int x, int y) { return Grey(y < 10 || !light ? x : 128 + x / 2); });
        const QImage before = lead.ToImage().copy();
        AutoCorrectLevels(&lead);
        EXPECT_TRUE(SamePixels(lead.ToImage(), before)) << light;
    }
}

TEST(CorrectionLevels, AutoCorrectBalancedMidPictureWithWideChannelsStaysUnchanged)
{
    // Two populations of opposite colour whose brightness stays close together:
    // every channel mean is the overall one, the channels span 10..254.
    CLead lead;
    Load(lead, 100, 20, [](int x, int y) {
        const int k = x % 5;
        return y < 10 ? qRgb(250 + k / 2, 100 + k, 60 + k) : qRgb(10 + k, 160 + k, 200 + k);
    });
    const QImage before = lead.ToImage().copy();
    AutoCorrectLevels(&lead);
    EXPECT_TRUE(SamePixels(lead.ToImage(), before));
}

TEST(CorrectionLevels, AutoCorrectStretchesAPictureWithoutHighlightsOnly)
{
    {
        // Levels 60..120, ten pixels each (T1 = 6): cut points 60 and 120, the
        // lower one lowered to 50; the full stretch over 50..120 would lift
        // the mean from 90 to 145, so the picture is brightened only up to the
        // middle level, its order and a wider spread kept.
        CLead lead;
        LoadRamp(lead, 60, 120);
        AutoCorrectLevels(&lead);
        double sum = 0;
        for (int v = 60; v <= 120; ++v) {
            sum += RampOut(lead, 60, v);
            if (v > 60) {
                EXPECT_GE(RampOut(lead, 60, v), RampOut(lead, 60, v - 1)) << v;
            }
        }
        EXPECT_NEAR(sum / 61, 127, 1.0);
        EXPECT_GT(RampOut(lead, 60, 120) - RampOut(lead, 60, 60), 60 + 30);
    }
    {
        // Levels 60..180 reach the highlights: a flat but exposed picture
        // keeps its levels.
        CLead lead;
        LoadRamp(lead, 60, 180);
        const QImage before = lead.ToImage().copy();
        AutoCorrectLevels(&lead);
        EXPECT_TRUE(SamePixels(lead.ToImage(), before));
    }
    // Between an upper cut of 130 and one of 160 the stretch fades out.
    EXPECT_EQ(BrightnessStrength(100), 1.0);
    EXPECT_EQ(BrightnessStrength(130), 1.0);
    EXPECT_NEAR(BrightnessStrength(145), 0.5, 1e-9);
    EXPECT_EQ(BrightnessStrength(160), 0.0);
    EXPECT_EQ(BrightnessStrength(255), 0.0);
}

TEST(CorrectionLevels, AutoCorrectDarkNarrowPictureIsBrightenedNotCutToWhite)
{
    // Levels 30..39: cut points 30 and 39; the lower point goes down to 20 and
    // the dark upper point up to 59, so the ramp spreads over 65..124 instead
    // of every level turning white.
    CLead lead;
    LoadRamp(lead, 30, 39);
    AutoCorrectLevels(&lead);
    for (int v = 30; v <= 39; ++v)
        EXPECT_EQ(RampOut(lead, 30, v), int(float(v - 20) * (255.0f / 39.0f))) << v;
}

// What a user sees of a corrected photo: the mean of each channel, the share
// of pixels with a channel cut to white, the spread of the brightness.
struct PictureStats {
    double mean[3] = {0, 0, 0};
    double whiteShare = 0;
    double lumaMean = 0;
    double lumaDeviation = 0;
    double blackShare = 0;

    double Grey() const { return (mean[0] + mean[1] + mean[2]) / 3; }
    double Spread() const { return *std::max_element(mean, mean + 3) - *std::min_element(mean, mean + 3); }
};

PictureStats StatsOf(const QImage& image)
{
    PictureStats s;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const double n = double(rgb.width()) * rgb.height();
    double lumaSquares = 0;
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb c = rgb.pixel(x, y);
            const int v[3] = {qRed(c), qGreen(c), qBlue(c)};
            for (int i = 0; i < 3; ++i)
                s.mean[i] += v[i] / n;
            if (v[0] == 255 || v[1] == 255 || v[2] == 255)
                s.whiteShare += 1 / n;
            if (v[0] == 0 && v[1] == 0 && v[2] == 0)
                s.blackShare += 1 / n;
            const double luma = 0.299 * v[0] + 0.587 * v[1] + 0.114 * v[2];
            s.lumaMean += luma / n;
            lumaSquares += luma * luma / n;
        }
    s.lumaDeviation = std::sqrt(std::max(0.0, lumaSquares - s.lumaMean * s.lumaMean));
    return s;
}

// A neutral scene (a slanted gradient with a soft pattern and grain, levels
// about 25..230) seen through a cast: each channel is gain x level + offset.
struct Cast {
    const char* name;
    double gain[3];
    double offset[3];
};

void LoadScene(CLead& lead, const Cast& cast, int w = 160, int h = 120)
{
    quint32 seed = 12345;
    Load(lead, w, h, [&](int x, int y) {
        seed = seed * 1664525u + 1013904223u;
        const double grain = double(seed >> 24) / 255.0 * 12.0 - 6.0;
        const double base = 25.0 + 205.0 * (0.55 * x / (w - 1) + 0.3 * y / (h - 1))
            + 30.0 * std::sin(x / 9.0) * std::cos(y / 7.0) + grain;
        const double b = std::clamp(base, 0.0, 255.0);
        int v[3];
        for (int i = 0; i < 3; ++i)
            v[i] = std::clamp(int(cast.gain[i] * b + cast.offset[i] + 0.5), 0, 255);
        return qRgb(v[0], v[1], v[2]);
    });
}

TEST(CorrectionResults, AColourCastShrinksWithoutAnyChannelMovingAwayFromGrey)
{
    for (const Cast& cast : {Cast{"orange", {0.62, 0.72, 0.58}, {95, 35, 8}},
             Cast{"teal", {0.45, 0.70, 0.68}, {10, 60, 70}}, Cast{"purple", {0.65, 0.50, 0.65}, {60, 5, 80}},
             Cast{"green", {0.55, 0.70, 0.50}, {20, 70, 15}}}) {
        CLead lead;
        LoadScene(lead, cast);
        const PictureStats before = StatsOf(lead.ToImage());
        ASSERT_GT(before.Spread(), 60) << cast.name; // a real cast to correct
        AutoCorrectLevels(&lead);
        const PictureStats after = StatsOf(lead.ToImage());
        // A scene's own colour is part of every estimate of the light, so
        // a cast is taken out in part, never past grey.
        EXPECT_LE(after.Spread(), before.Spread() * 0.8) << cast.name;
        for (int c = 0; c < 3; ++c)
            EXPECT_LE(std::abs(after.mean[c] - after.Grey()),
                std::max(std::abs(before.mean[c] - before.Grey()), 5.0))
                << cast.name << " channel " << c;
        EXPECT_LE(after.whiteShare, before.whiteShare + 0.03) << cast.name;
        EXPECT_GT(after.lumaDeviation, before.lumaDeviation) << cast.name; // stretched, not flattened
    }
}

TEST(CorrectionResults, ADarkPhotoBrightensWithoutClippingToWhite)
{
    for (const Cast& cast : {Cast{"neutral", {0.22, 0.22, 0.22}, {3, 3, 3}},
             Cast{"warm", {0.25, 0.20, 0.16}, {6, 3, 1}}, Cast{"very dark", {0.10, 0.10, 0.10}, {2, 2, 2}}}) {
        CLead lead;
        LoadScene(lead, cast);
        const PictureStats before = StatsOf(lead.ToImage());
        ASSERT_LT(before.lumaMean, 40) << cast.name;
        AutoCorrectLevels(&lead);
        const PictureStats after = StatsOf(lead.ToImage());
        EXPECT_GE(after.lumaMean, before.lumaMean + 40) << cast.name;
        EXPECT_LE(after.lumaMean, 170) << cast.name;
        EXPECT_LE(after.whiteShare, 0.03) << cast.name;
        // The colours keep their balance: the channels' spread grows no more
        // than the brightness does.
        EXPECT_LE(after.Spread() / after.lumaMean, before.Spread() / before.lumaMean * 1.1 + 0.02)
            << cast.name;
    }
}

TEST(CorrectionResults, ManualContrastAndBrightnessOnADarkPhoto)
{
    // Slider values as the dialogs pass them: 10 x position - 1000.
    struct Case {
        const char* name;
        int contrast, brightness;
        double meanShift; // expected change of the mean brightness
        double spreadMin, spreadMax; // ratio of the brightness spread after to before
    };
    const Cast dark{"dark", {0.30, 0.30, 0.30}, {4, 4, 4}};
    for (const Case c :
        {Case{"contrast +30 %", 300, 0, 0, 1.25, 1.6}, Case{"contrast -30 %", -300, 0, 0, 0.6, 0.8},
            Case{"contrast and brightness +30 %", 300, 300, 255 * 0.3, 1.25, 1.6},
            Case{"brightness +30 %", 0, 300, 255 * 0.3, 0.95, 1.05}}) {
        CLead lead;
        LoadScene(lead, dark);
        const PictureStats before = StatsOf(lead.ToImage());
        ApplyManualAdjustments(
            &lead, ManualValues{.contrast = c.contrast, .brightness = c.brightness}, 160.0);
        const PictureStats after = StatsOf(lead.ToImage());
        EXPECT_NEAR(after.lumaMean, before.lumaMean + c.meanShift, 4) << c.name;
        EXPECT_GE(after.lumaDeviation, before.lumaDeviation * c.spreadMin) << c.name;
        EXPECT_LE(after.lumaDeviation, before.lumaDeviation * c.spreadMax) << c.name;
        EXPECT_LE(after.blackShare, 0.10) << c.name; // about mid-grey, more than half went black
        EXPECT_LE(after.whiteShare, 0.01) << c.name;
    }
}

TEST(CorrectionResults, StrengthsOutsideTheSlidersAreHeldToThem)
{
    // Each out-of-range call gives the picture of the nearest slider end.
    const Cast scene{"scene", {1, 1, 1}, {0, 0, 0}};
    struct Effect {
        std::function<void(CLead&, int)> apply;
        const char* name;
        int low, high; // values at or beyond the slider's ends
    };
    const std::vector<Effect> effects = {
        {[](CLead& l, int s) { ApplyColorTone(&l, 0, s); }, "morning", 0, 10},
        {[](CLead& l, int s) { ApplyColorTone(&l, 1, s); }, "sunset", 0, 10},
        {[](CLead& l, int s) { ApplyNightSceneEffect(&l, s); }, "night", 0, 10},
        {[](CLead& l, int s) { ApplySeaSkyEffect(&l, s); }, "sea", 0, 10},
        {[](CLead& l, int s) { ApplyGreeneryEffect(&l, s); }, "greenery", 0, 10},
        {[](CLead& l, int s) { ApplyFlowerEffect(&l, s); }, "flower", 0, 10},
        {[](CLead& l, int s) { ApplyPortraitEffect(&l, true, s, 40.0); }, "portrait", 0, 10},
        {[](CLead& l, int s) { ApplyBacklightEffect(&l, s); }, "backlight", 0, 10},
        {[](CLead& l, int s) { ApplyPaintEffect(&l, true, s, 40.0); }, "paint", 0, 10},
        {[](CLead& l, int s) {
             ApplyManualAdjustments(&l,
                 ManualValues{.contrast = s,
                     .brightness = s,
                     .saturation = s,
                     .sharpness = s,
                     .hue = s,
                     .red = s,
                     .green = s,
                     .blue = s,
                     .noise = s},
                 40.0);
         },
            "manual", -1000000, 1000000},
    };
    for (const Effect& e : effects) {
        for (const auto& [outside, end] : {std::pair{std::numeric_limits<int>::min(), e.low},
                 std::pair{std::numeric_limits<int>::max(), e.high}, std::pair{e.low - 70000, e.low},
                 std::pair{e.high + 70000, e.high}}) {
            CLead a, b;
            LoadScene(a, scene, 40, 30);
            LoadScene(b, scene, 40, 30);
            e.apply(a, outside);
            e.apply(b, end);
            EXPECT_TRUE(SamePixels(a.ToImage(), b.ToImage())) << e.name << " " << outside;
        }
    }
}

// The level a gain on a channel's light gives, by the sRGB curve.
int LevelAfterGain(int level, double gain)
{
    const double x = level / 255.0;
    const double light
        = std::min(1.0, gain * (x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4)));
    const double v = light <= 0.0031308 ? light * 12.92 : 1.055 * std::pow(light, 1.0 / 2.4) - 0.055;
    return int(std::lround(v * 255.0));
}

TEST(CorrectionLevels, AWhiteBalanceIsAGainOnEachChannelsLight)
{
    CLead lead;
    Load(lead, 256, 3, [](int x, int) { return Grey(x); });
    const double gains[3] = {0.7, 1.0, 1.6};
    ASSERT_TRUE(ApplyWhiteBalance(&lead, gains));
    for (int v = 0; v < 256; v += 5) {
        const QRgb c = PixelAt(lead, v, 1);
        EXPECT_EQ(qRed(c), LevelAfterGain(v, 0.7)) << v;
        EXPECT_EQ(qGreen(c), v) << v;
        EXPECT_EQ(qBlue(c), LevelAfterGain(v, 1.6)) << v;
    }
    // A grey picture has no cast to estimate.
    CLead grey;
    LoadScene(grey, Cast{"grey", {1, 1, 1}, {0, 0, 0}});
    double estimated[3] = {0, 0, 0};
    EXPECT_FALSE(EstimateWhiteBalance(&grey, estimated));
    EXPECT_EQ(estimated[0], 1.0);
    EXPECT_EQ(estimated[2], 1.0);
}

TEST(CorrectionLevels, FewLevelsOrFewPixelsStayUnchanged)
{
    CLead four;
    Load(four, 40, 40, [](int x, int) { return Grey(50 + (x % 4) * 10); });
    const QImage fourBefore = four.ToImage().copy();
    AutoCorrectLevels(&four);
    EXPECT_TRUE(SamePixels(four.ToImage(), fourBefore));

    CLead tiny; // 99 pixels: T1 is 0
    Load(tiny, 11, 9, [](int x, int y) { return Grey(x * 20 + y); });
    const QImage tinyBefore = tiny.ToImage().copy();
    AutoCorrectLevels(&tiny);
    EXPECT_TRUE(SamePixels(tiny.ToImage(), tinyBefore));
}

TEST(CorrectionGap, TwoPeaksWalkAndTable)
{
    // A count equal to the peak threshold neither opens nor closes a peak.
    qint32 h[256] = {};
    h[3] = 10; // equal: opens nothing
    h[5] = 20;
    h[6] = 10; // equal: the peak goes on
    h[7] = 20;
    h[8] = 0;
    h[100] = 30;
    h[101] = 30;
    HistogramPeak a, b;
    ASSERT_TRUE(FindTwoPeaks(h, 10.0, &a, &b));
    EXPECT_EQ(a.start, 5);
    EXPECT_EQ(a.end, 7);
    EXPECT_EQ(a.width, 2);
    EXPECT_EQ(a.total, 50);
    EXPECT_EQ(a.average, 25);
    EXPECT_EQ(b.start, 100);
    EXPECT_EQ(b.end, 101);
    EXPECT_EQ(b.average, 60);

    // A peak still open at 255 is not counted.
    qint32 open[256] = {};
    open[10] = 50;
    for (int i = 200; i < 256; ++i)
        open[i] = 50;
    EXPECT_FALSE(FindTwoPeaks(open, 10.0, &a, &b));

    // A dark population at 20..40 and a light one at 150..170: gap 110.
    qint32 bi[256] = {};
    for (int i = 20; i <= 40; ++i)
        bi[i] = 100;
    for (int i = 150; i <= 170; ++i)
        bi[i] = 100;
    short table[256];
    ASSERT_TRUE(BuildGapTable(bi, 10.0, 50.0, table));
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[19], 19);
    EXPECT_EQ(table[20], 75);
    EXPECT_EQ(table[40], 95);
    EXPECT_EQ(table[41], 95);
    EXPECT_EQ(table[42], 95); // (110 + 1) x 0.5 + 40, truncated
    EXPECT_EQ(table[149], 149);
    EXPECT_EQ(table[150], 150);
    EXPECT_EQ(table[255], 255);
    // Too thin peaks or a gap of 50 leave the picture alone.
    EXPECT_FALSE(BuildGapTable(bi, 10.0, 200.0, table));
    qint32 near[256] = {};
    for (int i = 20; i <= 40; ++i)
        near[i] = 100;
    for (int i = 90; i <= 100; ++i)
        near[i] = 100;
    EXPECT_FALSE(BuildGapTable(near, 10.0, 50.0, table));
}

TEST(CorrectionGap, BimodalPictureIsClosedBeforeTheStretch)
{
    // Dark half at 20..40, light half at 150..170 (a backlit subject).
    CLead lead;
    Load(lead, 42, 20, [](int x, int y) { return Grey(y < 10 ? 20 + x / 2 : 150 + x / 2); });
    const LevelThresholds t = ComputeLevelThresholds(&lead);
    ASSERT_TRUE(CloseHistogramGap(&lead, t));
    EXPECT_EQ(qRed(PixelAt(lead, 0, 0)), 75); // the dark peak moved up by half the gap
    EXPECT_EQ(qRed(PixelAt(lead, 0, 10)), 150); // the light one stays
}

TEST(CorrectionEffects, NightSceneKeepsOrRaisesTheBlackPoint)
{
    {
        CLead lead;
        LoadRamp(lead, 0, 255);
        ApplyNightSceneEffect(&lead, 5); // black point 2 kept
        EXPECT_EQ(RampOut(lead, 0, 2), 0);
        EXPECT_GT(RampOut(lead, 0, 3), 0);
        EXPECT_TRUE(lead.View().AutoRepaint());
    }
    {
        CLead lead;
        LoadRamp(lead, 0, 255);
        ApplyNightSceneEffect(&lead, 10); // 2 + 50
        EXPECT_EQ(RampOut(lead, 0, 52), 0);
        EXPECT_GT(RampOut(lead, 0, 53), 0);
    }
    {
        CLead lead;
        LoadRamp(lead, 238, 255);
        ApplyNightSceneEffect(&lead, 10); // 239 + 50, held at 245
        EXPECT_EQ(RampOut(lead, 238, 245), 0);
        EXPECT_GT(RampOut(lead, 238, 246), 0);
    }
}

TEST(CorrectionEffects, ColourTonesMapTheirChannel)
{
    CLead morning;
    Load(morning, 256, 1, [](int x, int) { return qRgb(x, x, x); });
    ApplyColorTone(&morning, 0, 0); // green onto 0..250
    EXPECT_EQ(qGreen(PixelAt(morning, 0, 0)), 0);
    EXPECT_GE(qGreen(PixelAt(morning, 255, 0)), 249);
    EXPECT_LE(qGreen(PixelAt(morning, 255, 0)), 250);
    EXPECT_EQ(qRed(PixelAt(morning, 255, 0)), 255);

    CLead sunset;
    Load(sunset, 256, 1, [](int x, int) { return qRgb(x, x, x); });
    ApplyColorTone(&sunset, 1, 10); // red onto 55..255
    EXPECT_EQ(qRed(PixelAt(sunset, 0, 0)), 55);
    EXPECT_GE(qRed(PixelAt(sunset, 255, 0)), 254);
    EXPECT_EQ(qGreen(PixelAt(sunset, 0, 0)), 0);

    CLead sepia;
    Load(sepia, 4, 1, [](int x, int) {
        const QRgb c[] = {qRgb(255, 255, 255), qRgb(200, 100, 50), qRgb(0, 0, 0), qRgb(10, 200, 30)};
        return c[x];
    });
    ApplyColorTone(&sepia, 2, 5);
    EXPECT_EQ(PixelAt(sepia, 0, 0), qRgb(255, 189, 123));
    // Y = (11 x 50 + 59 x 100 + 30 x 200) / 100 = 124
    EXPECT_EQ(PixelAt(sepia, 1, 0), qRgb(124, 124 * 189 / 255, 124 * 123 / 255));
    EXPECT_EQ(sepia.PictureBits(), 24);

    CLead mono;
    Load(mono, 1, 1, [](int, int) { return qRgb(10, 200, 30); });
    ApplyColorTone(&mono, 3, 0);
    const int y = (11 * 30 + 59 * 200 + 30 * 10) / 100;
    EXPECT_EQ(PixelAt(mono, 0, 0), qRgb(y, y, y));

    CLead other;
    Load(other, 2, 1, [](int x, int) { return qRgb(x * 100, 50, 60); });
    const QImage before = other.ToImage().copy();
    ApplyColorTone(&other, 4, 5);
    EXPECT_TRUE(SamePixels(other.ToImage(), before));
}

TEST(CorrectionEffects, SixteenColourSepiaComesBackAtFourBits)
{
    CLead lead;
    Load(lead, 32, 8, [](int x, int) {
        const int i = x / 2;
        return qRgb(i * 16, 255 - i * 16, (i * 37) % 256);
    });
    ASSERT_EQ(lead.SetColorResolution(4, 1, 0, 16), 0);
    ASSERT_EQ(lead.PictureBits(), 4);
    const QImage before = lead.ToImage().copy();
    ApplyColorTone(&lead, 2, 0);
    EXPECT_EQ(lead.PictureBits(), 4);
    const QImage after = lead.ToImage();
    for (int x = 0; x < 32; x += 2) {
        const QRgb c = before.pixel(x, 0);
        const int y = (11 * qBlue(c) + 59 * qGreen(c) + 30 * qRed(c)) / 100;
        EXPECT_EQ(after.pixel(x, 0), qRgb(y, y * 189 / 255, y * 123 / 255)) << x;
    }
}

TEST(CorrectionEffects, SeaSkyAndGreeneryPullTheirChannelsTop)
{
    CLead sea;
    Load(sea, 256, 10, [](int x, int) { return qRgb(x, x, x); });
    ApplySeaSkyEffect(&sea, 10); // blue: lo 2, hi 253, t 83: hi' = 168
    EXPECT_EQ(qBlue(PixelAt(sea, 169, 0)), 255);
    EXPECT_LT(qBlue(PixelAt(sea, 167, 0)), 255);
    EXPECT_EQ(qRed(PixelAt(sea, 167, 0)), 167);

    CLead green;
    Load(green, 256, 10, [](int x, int) { return qRgb(x, x, x); });
    ApplyGreeneryEffect(&green, 0); // green: hi' = 2 + 166 + 8 x 10 = 248
    EXPECT_EQ(qGreen(PixelAt(green, 249, 0)), 255);
    EXPECT_LT(qGreen(PixelAt(green, 247, 0)), 255);
    EXPECT_EQ(qBlue(PixelAt(green, 247, 0)), 247);

    // A blue channel that is black throughout: hi' is 0, a cut and no division.
    CLead dark;
    Load(dark, 20, 20, [](int x, int) { return qRgb(x * 10, x * 5, 0); });
    ApplySeaSkyEffect(&dark, 5);
    EXPECT_EQ(qBlue(PixelAt(dark, 3, 0)), 0);
}

TEST(CorrectionEffects, BacklightLiftsTheDarkPopulation)
{
    CLead lead;
    Load(lead, 42, 20, [](int x, int y) { return Grey(y < 10 ? 20 + x / 2 : 150 + x / 2); });
    ApplyBacklightEffect(&lead, 5);
    // After the gap closing the picture spans 75..170; cut points 75 and 170;
    // stretched over 65..170.
    EXPECT_EQ(qRed(PixelAt(lead, 0, 0)), int(10 * (255.0f / 105.0f)));
    EXPECT_GE(qRed(PixelAt(lead, 41, 10)), 254);
    EXPECT_TRUE(lead.View().AutoRepaint());
}

TEST(CorrectionEffects, FilterSizesScaleAndRoundHalfUp)
{
    struct Case {
        double width;
        int n;
        bool absolute;
        double reference;
        int size;
    };
    for (const Case c : {Case{1000, 3, false, 2000, 2}, Case{1000, 1, false, 3000, 0},
             Case{1000, 4, false, 1000, 4}, Case{4000, 5, false, 1000, 20}, Case{100, 7, true, 5000, 7},
             Case{100, 7, false, 0, 0}, Case{999, 2, false, 1000, 2}, Case{1000, 3, false, 4000, 1}})
        EXPECT_EQ(ScaleFilterSize(c.width, c.n, c.absolute, c.reference), c.size)
            << c.width << " " << c.n << " " << c.reference;
}

TEST(CorrectionEffects, PaintAndPortraitSkipAFilterThatRoundsToZero)
{
    CLead paint;
    Load(paint, 40, 40, [](int x, int y) { return qRgb(x * 6, y * 6, (x * y) % 256); });
    const QImage before = paint.ToImage().copy();
    ApplyPaintEffect(&paint, false, 0, 1000.0); // 40 x 3 / 1000 = 0.12: no filter
    EXPECT_TRUE(SamePixels(paint.ToImage(), before));
    ApplyPaintEffect(&paint, true, 0, 1000.0); // absolute size 3
    EXPECT_FALSE(SamePixels(paint.ToImage(), before));
}

TEST(CorrectionManual, LevelShiftsAndNoiseOne)
{
    EXPECT_EQ(LevelShiftEntry(0, 100), 100);
    EXPECT_EQ(LevelShiftEntry(255, 100), 255);
    EXPECT_EQ(LevelShiftEntry(128, 100), 177);
    EXPECT_EQ(LevelShiftEntry(255, -100), 155);
    EXPECT_EQ(LevelShiftEntry(0, -100), 0);
    EXPECT_EQ(LevelShiftEntry(77, 0), 77);

    CLead lead;
    Load(lead, 30, 30, [](int x, int y) { return qRgb(x * 8, y * 8, 100); });
    const QImage before = lead.ToImage().copy();
    ApplyManualAdjustments(&lead, ManualValues{}, 30.0); // noise 1: nothing
    EXPECT_TRUE(SamePixels(lead.ToImage(), before));

    ApplyManualAdjustments(&lead, ManualValues{.red = 100, .blue = -100}, 30.0);
    const QImage after = lead.ToImage();
    EXPECT_EQ(qRed(after.pixel(0, 0)), 100);
    EXPECT_EQ(qGreen(after.pixel(0, 5)), 40);
    EXPECT_EQ(qBlue(after.pixel(0, 0)), LevelShiftEntry(100, -100));
}

TEST(CorrectionManual, AllNineChangeThePicture)
{
    CLead lead;
    Load(lead, 60, 40, [](int x, int y) { return qRgb(x * 4, y * 6, (x + y) * 2); });
    const QImage before = lead.ToImage().copy();
    ApplyManualAdjustments(&lead,
        ManualValues{.contrast = 100,
            .brightness = 50,
            .saturation = 200,
            .sharpness = 300,
            .hue = 30,
            .red = 10,
            .green = -10,
            .blue = 20,
            .noise = 3},
        60.0);
    EXPECT_FALSE(SamePixels(lead.ToImage(), before));
    EXPECT_EQ(lead.PictureWidth(), 60);
}

TEST(CorrectionEngine, AControlWithoutAPictureIsLeftAlone)
{
    CLead empty;
    quint16 level = 7;
    EXPECT_FALSE(FindLowCutLevel(&empty, 10, 0, &level));
    EXPECT_FALSE(FindHighCutLevel(&empty, 10, 0, &level));
    EXPECT_FALSE(GetMeanLevel(&empty, 0, &level));
    EXPECT_EQ(level, 7);
    EXPECT_FALSE(StretchLevels(&empty, 10, 20, 0));
    EXPECT_FALSE(MapLevelsLinear(&empty, 10, 20, 0));
    EXPECT_EQ(ComputeLevelThresholds(&empty).pixels, 0);
    AutoCorrectLevels(&empty);
    for (int mode = 0; mode < 4; ++mode)
        ApplyColorTone(&empty, mode, 5);
    ApplyNightSceneEffect(&empty, 5);
    ApplySeaSkyEffect(&empty, 5);
    ApplyGreeneryEffect(&empty, 5);
    ApplyFlowerEffect(&empty, 5);
    ApplyPortraitEffect(&empty, false, 5, 0.0);
    ApplyBacklightEffect(&empty, 5);
    ApplyPaintEffect(&empty, false, 5, 0.0);
    ApplyManualAdjustments(&empty,
        ManualValues{.contrast = 1,
            .brightness = 1,
            .saturation = 1,
            .sharpness = 1,
            .hue = 1,
            .red = 1,
            .green = 1,
            .blue = 1,
            .noise = 5},
        0.0);
    EXPECT_EQ(empty.PictureHandle(), 0);
}

} // namespace
