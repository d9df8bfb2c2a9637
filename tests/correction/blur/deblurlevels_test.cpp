// The automatic shake and defocus correction as the correction dialog and the
// automatic run chain it: the blur taken out, then the automatic levels. On
// real photographs, defocused or shaken (and white-balanced for the wrong
// light), the levels must not undo what the deblur gained: in every channel
// the result lies closer to the sharp photograph put through the same levels
// than the blurred photograph put through them does; and the levels obey the
// rules they obey elsewhere (no channel crossing the sharp photograph's mean,
// an unfaulted photograph left within 15 levels).
#include "correction/blur/analyzeblur.h"
#include "correction/blur/correctblur.h"
#include "correction/engine/correctionengine.h"
#include "platform/imaging/lead.h"
#include "support/camerafaults.h"

#include <QBuffer>
#include <gtest/gtest.h>
#include <string>

using namespace camerafaults;

namespace {

// The remap each channel went through, read from the pictures before and
// after it (one output level per input level that occurs); levels that do not
// occur are interpolated between their neighbours.
std::array<std::array<int, 256>, 3> TablesBetween(const QImage& before, const QImage& after)
{
    std::array<std::array<int, 256>, 3> table;
    for (auto& t : table)
        t.fill(-1);
    const QImage a = before.convertToFormat(QImage::Format_RGB888);
    const QImage b = after.convertToFormat(QImage::Format_RGB888);
    int twoWays = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* p = a.constScanLine(y);
        const uchar* q = b.constScanLine(y);
        for (int x = 0; x < 3 * a.width(); ++x) {
            int& entry = table[size_t(x % 3)][p[x]];
            twoWays += entry != -1 && entry != q[x];
            entry = q[x];
        }
    }
    EXPECT_EQ(twoWays, 0) << "levels that went two ways: not a remap of each channel";
    for (auto& t : table) {
        int last = -1;
        for (int v = 0; v < 256; ++v) {
            if (t[size_t(v)] < 0)
                continue;
            if (last < 0)
                for (int u = 0; u < v; ++u)
                    t[size_t(u)] = t[size_t(v)];
            else
                for (int u = last + 1; u < v; ++u)
                    t[size_t(u)]
                        = t[size_t(last)] + (t[size_t(v)] - t[size_t(last)]) * (u - last) / (v - last);
            last = v;
        }
        for (int u = last + 1; u < 256; ++u)
            t[size_t(u)] = last < 0 ? u : t[size_t(last)];
    }
    return table;
}

QImage Remapped(const QImage& picture, const std::array<std::array<int, 256>, 3>& table)
{
    QImage out = picture.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < out.height(); ++y) {
        uchar* p = out.scanLine(y);
        for (int x = 0; x < 3 * out.width(); ++x)
            p[x] = uchar(table[size_t(x % 3)][p[x]]);
    }
    return out;
}

// PSNR of one channel over the interior: what lay beyond the border is
// unknown to any deblur.
double InteriorPsnr(const QImage& a, const QImage& b, int channel)
{
    const int bx = a.width() / 20, by = a.height() / 20;
    const QRect inside(bx, by, a.width() - 2 * bx, a.height() - 2 * by);
    return ChannelPsnr(a.copy(inside), b.copy(inside), channel);
}

std::string Figures(const Means& m)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.1f %.1f %.1f", m[0], m[1], m[2]);
    return text;
}

} // namespace

TEST(DeblurThenLevels, EveryChannelKeepsTheDeblursGainOnColourAndGreyPhotographs)
{
    struct Blur {
        const char* name;
        double sigma; // a Gaussian defocus, or
        double length, angle; // a straight shake
    };
    const Blur blurs[] = {{"defocus sigma 2", 2.0, 0, 0}, {"shake 9 px at 30 degrees", 0, 9.0, 30.0}};
    struct Photo {
        const char* name;
        bool grey;
        bool orange; // white-balanced for the wrong light as well
    };
    const Photo photos[] = {{"astronaut.png", false, false}, {"coffee.png", false, false},
        {"chelsea.png", false, true}, {"camera.png", true, false}};
    for (const Photo& ph : photos)
        for (const Blur& blur : blurs) {
            SCOPED_TRACE(testing::Message() << ph.name << (ph.orange ? " orange" : "") << " " << blur.name);
            QImage sharp = camerafaults::Photo(ph.name);
            ASSERT_FALSE(sharp.isNull());
            if (ph.grey)
                sharp = sharp.convertToFormat(QImage::Format_Grayscale8);
            const Means untouched = MeansOf(sharp);
            if (ph.orange)
                sharp = LightGain(sharp, 1.35, 1.0, 0.65);
            const QImage blurred = blur.sigma > 0 ? Defocus(sharp, blur.sigma, Light::Linear)
                                                  : Shake(sharp, blur.length, blur.angle, Light::Linear);

            CLead source, target;
            // Through a PNG file, as a camera's picture is opened: 24 bits,
            // or 8 over a grey palette.
            QByteArray png;
            {
                QBuffer buffer(&png);
                buffer.open(QIODevice::WriteOnly);
                ASSERT_TRUE(blurred.save(&buffer, "PNG"));
            }
            ASSERT_EQ(source.LoadMemory(png, 0, 1, 1, qint32(png.size())), 0);
            ASSERT_EQ(source.PictureBits(), ph.grey ? 8 : 24);
            // The measures as the correction dialog and the automatic run
            // take them: from the analysis of the blurred photograph.
            double length = -1, angle = -1, radius = -1;
            ASSERT_EQ(AnalyzeBlur(source, nullptr, &length, &angle, &radius, false), 0);
            ASSERT_EQ(CorrectBlur(source, target, nullptr, length, angle, radius, 3.0, false), 0);
            const QImage deblurred = target.ToImage().convertToFormat(QImage::Format_RGB888);
            AutoCorrectLevels(&target);
            const QImage result = target.ToImage().convertToFormat(QImage::Format_RGB888);

            const auto levels = TablesBetween(deblurred, result);
            const QImage sharpLevelled = Remapped(sharp, levels), blurredLevelled = Remapped(blurred, levels);
            for (int c = 0; c < (ph.grey ? 1 : 3); ++c) {
                const double blurredPsnr = InteriorPsnr(blurredLevelled, sharpLevelled, c);
                const double resultPsnr = InteriorPsnr(result, sharpLevelled, c);
                EXPECT_GT(resultPsnr, blurredPsnr) << "channel " << c;
                RecordProperty(std::string(ph.name) + (ph.orange ? " orange " : " ") + blur.name + " channel "
                        + std::to_string(c),
                    "blurred " + std::to_string(InteriorPsnr(blurred, sharp, c)) + " dB, deblurred "
                        + std::to_string(InteriorPsnr(deblurred, sharp, c))
                        + " dB; through the levels: blurred " + std::to_string(blurredPsnr) + " dB, result "
                        + std::to_string(resultPsnr) + " dB");
            }

            const Means before = MeansOf(blurred), after = MeansOf(result);
            const std::string figures
                = Figures(untouched) + " blurred " + Figures(before) + " -> " + Figures(after);
            if (ph.orange) {
                // The cast shrinks and no channel crosses.
                EXPECT_LE(MeanError(after, untouched), MeanError(before, untouched) + 3.0) << figures;
                for (int c = 0; c < 3; ++c) {
                    if (before[c] > untouched[c] + 0.5) {
                        EXPECT_GE(after[c], untouched[c] - 5) << figures;
                    }
                    if (before[c] < untouched[c] - 0.5) {
                        EXPECT_LE(after[c], untouched[c] + 5) << figures;
                    }
                }
            } else {
                EXPECT_LE(MeanError(after, untouched), 15.0) << figures;
            }
            RecordProperty(
                std::string(ph.name) + (ph.orange ? " orange " : " ") + blur.name + " means", figures);
        }
}
