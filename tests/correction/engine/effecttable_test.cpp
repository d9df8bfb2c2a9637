// Every scene effect and a set of manual adjustments on one generated picture,
// checked against the pictures these operations gave when the values below
// were recorded: the channel means and a digest of every pixel. A change of
// either means a correction now saves a different picture.
#include "correction/engine/correctionengine.h"
#include "correction/engine/effecttable.h"
#include "platform/imaging/lead.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

// Gradients in red and green, a blue checker, a skin-toned block and a dark
// corner, so that every effect's tone curves, masks and filters have work.
void LoadFixture(CLead& lead)
{
    // Any change to this picture, even of one pixel, makes the figures recorded in both tables
    // below useless. Only integer arithmetic goes into it.
    QImage img(96, 64, QImage::Format_RGB888);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            // The divisors are width - 1 and height - 1, so both ramps reach the full range: x =
            // 95 gives r = 255 and y = 63 gives g = 255. Blue changes every 8 pixels: 40 at (0,
            // 0), 200 at (8, 0), 40 again at (8, 8).
            int r = x * 255 / 95, g = y * 255 / 63, b = ((x / 8 + y / 8) % 2) ? 200 : 40;
            if (x >= 40 && x < 72 && y >= 16 && y < 48) {
                // Still a slight gradient, not a flat patch: over the 32 by 32 block red falls
                // from 224 to 193 and green from 172 to 141.
                r = 224 - (x - 40);
                g = 172 - (y - 16);
                b = 150;
            }
            // This corner ends at x = 19 and the block above starts at x = 40, so the two never
            // overlap and their order does not matter.
            if (x < 20 && y >= 44) {
                r = 10 + x;
                g = 12;
                b = 20 + y - 44;
            }
            img.setPixel(x, y, qRgb(r, g, b));
        }
    // A fatal assertion can stand only in a function returning void, which is why the lead is
    // filled through a reference instead of being returned.
    ASSERT_EQ(lead.SetImage24(img, 0, 0), 0);
}

// Used both for measured pictures and for the recorded rows, which fill it by position: red,
// green, blue mean, then digest.
struct Result {
    double r = 0, g = 0, b = 0;
    quint64 digest = 0;
};

// The means show how far and in which channel a picture moved; the digest catches changes that
// leave the means alone, such as two different pixels trading places.
Result Measure(const CLead& lead)
{
    // RGB32 stores each pixel as one QRgb, which the cast of the scan line below relies on.
    const QImage img = lead.ToImage().convertToFormat(QImage::Format_RGB32);
    Result out;
    quint64 h = 1469598103934665603ull;
    for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            out.r += qRed(line[x]);
            out.g += qGreen(line[x]);
            out.b += qBlue(line[x]);
            // Each step depends on the one before, so pixel order, channel order, start value and
            // multiplier are all part of the recorded digests. The product wraps at 64 bits, which
            // is well defined for an unsigned type.
            for (const int c : {qRed(line[x]), qGreen(line[x]), qBlue(line[x])}) {
                h ^= quint64(c);
                h *= 1099511628211ull;
            }
        }
    }
    const double n = double(img.width()) * img.height();
    out.r /= n;
    out.g /= n;
    out.b /= n;
    out.digest = h;
    return out;
}

// The recorded means have four decimals and so are off by up to 0.00005, which the tolerance
// covers; the digest must match exactly. None of the checks is fatal, so a failure reports all the
// figures that differ.
void ExpectSame(const Result& got, const Result& want, const QString& what)
{
    EXPECT_NEAR(got.r, want.r, 0.0001) << qPrintable(what);
    EXPECT_NEAR(got.g, want.g, 0.0001) << qPrintable(what);
    EXPECT_NEAR(got.b, want.b, 0.0001) << qPrintable(what);
    EXPECT_EQ(got.digest, want.digest) << qPrintable(what);
}

// Strength 0 is not always neutral: effect 5 at 0 has a red mean of 145.0221, effect 2 at 0 one of
// 136.6699. Ids 9 and 10 repeat one result at all three strengths.
TEST(EffectTable, EveryRowGivesThePictureItAlwaysGave)
{
    const struct {
        int id, strength;
        Result want;
    } cases[] = {
        {0, 0, {136.6699, 115.8229, 118.8997, 0x4603759a26e67843ull}},
        {0, 5, {136.6699, 104.2474, 118.8997, 0x60c8deaab125c727ull}},
        {0, 10, {136.6699, 92.5918, 118.8997, 0x952b838657378a97ull}},
        {1, 0, {138.5000, 118.6582, 118.8997, 0x97ab826d895c5d2bull}},
        {1, 5, {150.1589, 118.6582, 118.8997, 0xf128f287b6b32073ull}},
        {1, 10, {161.7155, 118.6582, 118.8997, 0xad96b50dde3f442full}},
        {2, 0, {136.6699, 118.6582, 118.8997, 0x9fefefc4c630ad07ull}},
        {2, 5, {130.1758, 111.4544, 111.3060, 0x561b6326c849efe7ull}},
        {2, 10, {108.7604, 88.9531, 88.4557, 0xb133509638f57767ull}},
        {3, 0, {136.6699, 118.6582, 153.9167, 0x0fcb904b6149bed3ull}},
        {3, 5, {136.6699, 118.6582, 162.3776, 0xa7a8ad9ba2714ce3ull}},
        {3, 10, {136.6699, 118.6582, 171.3079, 0x2cc4903a260a9fffull}},
        {4, 0, {136.6699, 120.5260, 118.8997, 0xbf035662c5e940f3ull}},
        {4, 5, {136.6699, 139.7122, 118.8997, 0x2afa83010629f42bull}},
        {4, 10, {136.6699, 161.1016, 118.8997, 0xd05050abb114adb7ull}},
        {5, 0, {145.0221, 125.4714, 126.2435, 0xb579fc7178efd923ull}},
        {5, 5, {146.9458, 122.5280, 124.3481, 0x54899710d9ddac7bull}},
        {5, 10, {146.5216, 120.5436, 122.0798, 0xe225602cec995898ull}},
        {6, 0, {145.0221, 125.4714, 126.2435, 0xb579fc7178efd923ull}},
        {6, 5, {156.2424, 137.3187, 152.0187, 0xef0743dc7b265931ull}},
        {6, 10, {166.8275, 148.5412, 163.9990, 0x4f58e1e708e9ee9aull}},
        {7, 0, {134.8132, 116.5749, 116.8320, 0x7cd22ee179eed3c3ull}},
        {7, 5, {150.4714, 130.2708, 132.2637, 0xd72672888b6644d3ull}},
        {7, 10, {170.9082, 155.8333, 156.9427, 0x04fcec291a71cdf7ull}},
        {8, 0, {137.9271, 119.1541, 79.1042, 0x71925cdba11fc60eull}},
        {8, 5, {136.8086, 119.2694, 65.8927, 0x3dd2b43306ec43cdull}},
        {8, 10, {131.9578, 118.2591, 66.3039, 0x9ad77a4b39dab017ull}},
        {9, 0, {123.5934, 91.1139, 59.1266, 0x37fc5f9bc10c890bull}},
        {9, 5, {123.5934, 91.1139, 59.1266, 0x37fc5f9bc10c890bull}},
        {9, 10, {123.5934, 91.1139, 59.1266, 0x37fc5f9bc10c890bull}},
        {10, 0, {123.5934, 123.5934, 123.5934, 0xc05c50de7b36d779ull}},
        {10, 5, {123.5934, 123.5934, 123.5934, 0xc05c50de7b36d779ull}},
        {10, 10, {123.5934, 123.5934, 123.5934, 0xc05c50de7b36d779ull}},
    };
    for (const auto& c : cases) {
        const CorrectionEffect* effect = FindCorrectionEffect(c.id);
        // Fatal, because the pointer is dereferenced below.
        ASSERT_NE(effect, nullptr) << c.id;
        // The effect changes the lead in place, so each case needs a fresh one or the effects
        // would pile up.
        CLead lead;
        LoadFixture(lead);
        effect->apply(&lead, {c.strength, 64.0});
        ExpectSame(Measure(lead), c.want, QStringLiteral("effect %1 at %2").arg(c.id).arg(c.strength));
    }
}

TEST(EffectTable, TheRowsAreTheElevenEffectsInIdOrder)
{
    const auto effects = CorrectionEffects();
    // Fatal, since the fixed indices 0 and 10 are read further down.
    ASSERT_EQ(effects.size(), 11u);
    for (size_t i = 0; i < effects.size(); ++i) {
        EXPECT_EQ(effects[i].id, int(i));
        // Compares addresses: the lookup must return the table's own row, not an equal copy.
        EXPECT_EQ(FindCorrectionEffect(int(i)), &effects[i]);
        // Sepia and monotone have no strength.
        EXPECT_EQ(EffectTakesStrength(int(i)), i < 9) << i;
    }
    EXPECT_EQ(effects[0].Name(), QStringLiteral("朝焼け"));
    EXPECT_EQ(effects[10].Tip(), QStringLiteral("モノトーン色にします。"));
    // 11 is the first id past the end, and -1 tries the other side of the range.
    EXPECT_EQ(FindCorrectionEffect(11), nullptr);
    EXPECT_FALSE(EffectTakesStrength(-1));
    // An id without a row leaves the picture alone.
    CLead lead, plain;
    LoadFixture(lead);
    LoadFixture(plain);
    ApplyEffect(&lead, 11, {5, 64.0});
    EXPECT_EQ(Measure(lead).digest, Measure(plain).digest);
}

// The rows with a single field isolate one adjustment, since the fields they leave out keep their
// defaults; the last row sets all nine to cover their combination.
TEST(EffectTable, ManualAdjustmentsGiveThePicturesTheyAlwaysGave)
{
    const struct {
        ManualValues values;
        Result want;
    } cases[] = {
        {ManualValues{.contrast = 300}, {141.9368, 119.4740, 117.5892, 0xfe7ee24c22bb222full}},
        {ManualValues{.brightness = -400}, {55.9375, 42.5488, 45.5156, 0xc254a6949fc2403bull}},
        {ManualValues{.saturation = 500}, {140.5954, 116.5959, 119.2856, 0x9e386e7f0ffe5dc7ull}},
        {ManualValues{.sharpness = 600}, {136.1429, 119.0459, 121.6156, 0x605abe8bcfdcb1b9ull}},
        {ManualValues{.sharpness = -600}, {136.6698, 118.6584, 118.9001, 0x84f0057c6ed1dc8full}},
        {ManualValues{.hue = 90}, {124.8255, 134.8006, 114.8247, 0xed24a61bdca10621ull}},
        {ManualValues{.red = 100, .green = -50, .blue = 30},
            {182.5859, 94.9036, 134.5280, 0x3ccb11d4fabb287bull}},
        {ManualValues{.noise = 5}, {137.0090, 119.3586, 131.4958, 0x4c9f3216d9dbfe41ull}},
        {ManualValues{.contrast = 100,
             .brightness = 50,
             .saturation = 200,
             .sharpness = 300,
             .hue = 30,
             .red = 10,
             .green = -10,
             .blue = 20,
             .noise = 3},
            {155.9880, 133.7355, 151.4113, 0x001745fad7f0e2dbull}},
    };
    // Counts from 0 in table order, so "manual case 4" is the row with sharpness -600.
    int n = 0;
    for (const auto& c : cases) {
        CLead lead;
        LoadFixture(lead);
        ApplyManualAdjustments(&lead, c.values, 64.0);
        ExpectSame(Measure(lead), c.want, QStringLiteral("manual case %1").arg(n++));
    }
}

} // namespace
