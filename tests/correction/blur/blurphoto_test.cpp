// The shake and defocus analysis and correction on photograph-like pictures as
// a user has them (generated here: a scene, its Gaussian-defocused and
// motion-blurred copies, as camera JPEGs in colour and grey, at two sizes),
// judged by what they give: the class each picture falls in by the measures, and
// the corrected picture's PSNR against the sharp scene and its channel means.
#include "correction/blur/analyzeblur.h"
#include "correction/blur/correctblur.h"
#include "platform/deshak/photofixture.h"
#include "platform/imaging/lead.h"
#include "support/testenv.h"

#include <QImage>
#include <array>
#include <cmath>
#include <gtest/gtest.h>

using namespace deshaktest;

namespace {

enum class Kind { Sharp, Defocused, Shaken };

const char* Name(Kind k)
{
    return k == Kind::Sharp ? "sharp" : k == Kind::Defocused ? "defocused" : "shaken";
}

struct Fixture {
    QImage scene; // the sharp original, without grain
    QByteArray jpeg[3][2]; // by kind, colour / grey
    QByteArray centred[2]; // the motion centred on the scene, colour / grey
};

constexpr double kMotionAngle = 30.0;

// Defocus of a 320th of the longer side (2 pixels at 640, 7.5 at 2400, a
// "0x8" blur), a motion of a 40th of it.
const Fixture& Pictures(int w, int h)
{
    static std::map<int, Fixture> made;
    Fixture& f = made[w];
    if (f.scene.isNull()) {
        f.scene = PhotoScene(w, h);
        const double longer = std::max(w, h);
        const QImage copies[3] = {
            f.scene, GaussianBlur(f.scene, longer / 320.0), MotionBlur(f.scene, longer / 40.0, kMotionAngle)};
        const QImage centred = MotionBlur(f.scene, longer / 40.0, kMotionAngle, true);
        for (int g = 0; g < 2; ++g) {
            for (int k = 0; k < 3; ++k)
                f.jpeg[k][g] = CameraJpeg(copies[k], g == 1);
            f.centred[g] = CameraJpeg(centred, g == 1);
        }
    }
    return f;
}

struct Measured {
    int status = -1;
    double length = -1, angle = -1, radius = -1;
};

Measured Analyse(CLead& lead)
{
    Measured m;
    m.status = AnalyzeBlur(lead, nullptr, &m.length, &m.angle, &m.radius, false);
    return m;
}

// The class by the measures: the blur relative to the picture's longer side, in
// the units of the search's strength bar (12 at the limit a correction can
// help), below 2 sharp; else shaken when the path outweighs the disc's width.
Kind Classify(const Measured& m, int w, int h)
{
    const double value = (2 * m.radius + m.length) * 1600.0 / std::max(w, h);
    if (value < 2.0)
        return Kind::Sharp;
    return m.length > 2 * m.radius ? Kind::Shaken : Kind::Defocused;
}

double AngleError(double a, double b)
{
    const double d = std::fmod(std::fabs(a - b), 180.0);
    return std::min(d, 180.0 - d);
}

// PSNR of one channel (0 red, 1 green, 2 blue; the levels of a grey picture)
// against the scene over the interior (what lay beyond the border is unknown to
// any correction).
double Psnr(const QImage& picture, const QImage& scene, bool grey, int channel)
{
    const QImage a = picture.convertToFormat(grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    const QImage b = scene.convertToFormat(grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    const int border = std::max(a.width(), a.height()) / 20, bpp = grey ? 1 : 3;
    double se = 0;
    size_t n = 0;
    for (int y = border; y < a.height() - border; ++y) {
        const uchar* p = a.constScanLine(y);
        const uchar* q = b.constScanLine(y);
        for (int x = border; x < a.width() - border; ++x) {
            const int i = x * bpp + (grey ? 0 : channel);
            const double d = double(p[i]) - q[i];
            se += d * d;
            ++n;
        }
    }
    return 10 * std::log10(255.0 * 255.0 / (se / double(n)));
}

std::array<double, 3> ChannelMeans(const QImage& picture)
{
    const QImage img = picture.convertToFormat(QImage::Format_RGB888);
    std::array<double, 3> sum{};
    for (int y = 0; y < img.height(); ++y) {
        const uchar* p = img.constScanLine(y);
        for (int x = 0; x < img.width(); ++x)
            for (int c = 0; c < 3; ++c)
                sum[size_t(c)] += p[3 * x + c];
    }
    for (double& s : sum)
        s /= double(img.width()) * img.height();
    return sum;
}

} // namespace

TEST(BlurOnPhotographs, EachPictureFallsInItsClassAtAnySizeInColourAndGrey)
{
    struct Size {
        int w, h;
    };
    int right = 0, total = 0;
    for (const Size s : {Size{640, 480}, Size{2400, 1800}}) {
        const Fixture& f = Pictures(s.w, s.h);
        for (const Kind kind : {Kind::Sharp, Kind::Defocused, Kind::Shaken})
            for (const bool grey : {false, true}) {
                SCOPED_TRACE(testing::Message()
                    << s.w << "x" << s.h << " " << Name(kind) << (grey ? " grey" : " colour"));
                CLead lead;
                const QByteArray& jpeg = f.jpeg[int(kind)][grey ? 1 : 0];
                ASSERT_EQ(lead.LoadMemory(jpeg, 0, 1, 1, int(jpeg.size())), 0);
                ASSERT_EQ(lead.PictureBits(), grey ? 8 : 24);
                const Measured m = Analyse(lead);
                ASSERT_EQ(m.status, 0);
                const Kind got = Classify(m, s.w, s.h);
                ++total;
                right += got == kind;
                EXPECT_EQ(Name(got), std::string(Name(kind)))
                    << "L " << m.length << " A " << m.angle << " D " << m.radius;
                if (kind == Kind::Shaken) {
                    EXPECT_LE(AngleError(m.angle, kMotionAngle), 15.0) << m.angle;
                }
                RecordProperty(std::to_string(s.w) + " " + Name(kind) + (grey ? " grey" : " colour"),
                    std::to_string(m.length) + " " + std::to_string(m.angle) + " "
                        + std::to_string(m.radius));
            }
    }
    EXPECT_EQ(right, total);
}

TEST(BlurOnPhotographs, CorrectionBringsTheSharpPictureCloserInEveryChannel)
{
    const Fixture& f = Pictures(640, 480);
    for (const Kind kind : {Kind::Defocused, Kind::Shaken})
        for (const bool grey : {false, true})
            for (const double strength : {3.0, 6.0}) {
                SCOPED_TRACE(testing::Message()
                    << Name(kind) << (grey ? " grey" : " colour") << " strength " << strength);
                CLead source, target;
                // A shake as a path centred on the sharp picture: one starting
                // at it moves the whole picture, which no correction of the
                // blur's own shape puts back.
                const QByteArray& jpeg
                    = kind == Kind::Shaken ? f.centred[grey ? 1 : 0] : f.jpeg[int(kind)][grey ? 1 : 0];
                ASSERT_EQ(source.LoadMemory(jpeg, 0, 1, 1, int(jpeg.size())), 0);
                const Measured m = Analyse(source);
                ASSERT_EQ(m.status, 0);
                ASSERT_EQ(
                    CorrectBlur(source, target, nullptr, m.length, m.angle, m.radius, strength, false), 0);
                EXPECT_EQ(target.PictureBits(), grey ? 8 : 24) << "a grey picture stays grey";
                const QImage before = source.ToImage(), after = target.ToImage();
                ASSERT_EQ(after.size(), before.size());
                // Every channel comes closer to the sharp scene, at the strength
                // the automatic correction uses (3, a third of the restored
                // picture mixed in) and at the middle of the dialog's slider.
                for (int c = 0; c < (grey ? 1 : 3); ++c) {
                    const double psnrBefore = Psnr(before, f.scene, grey, c);
                    const double psnrAfter = Psnr(after, f.scene, grey, c);
                    EXPECT_GT(psnrAfter, psnrBefore + 0.1)
                        << "channel " << c << ": " << psnrBefore << " -> " << psnrAfter;
                    RecordProperty(std::string(Name(kind)) + (grey ? " grey" : " colour") + " strength "
                            + std::to_string(int(strength)) + " channel " + std::to_string(c),
                        std::to_string(psnrBefore) + " -> " + std::to_string(psnrAfter));
                }
                const auto meanBefore = ChannelMeans(before), meanAfter = ChannelMeans(after);
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(meanAfter[size_t(c)], meanBefore[size_t(c)], 3.0) << "channel " << c;
            }
}
