// The automatic shake and defocus correction as the automatic run does it (the
// picture analysed, then corrected at strength 3 with the measures read) on
// the free photographs and on drawn graphics, each blurred by a known kernel
// (a Gaussian defocus, a straight shake at two angles), given slight sensor
// noise and rounded to 8 bits. Judged channel by channel against the untouched
// picture: the correction must gain at least half of what a plain Wiener
// filter given the true kernel gains (the best of a range of constant
// noise-to-signal ratios), and must not ring at the picture's borders. A
// sharp photograph must come through almost as it was.
#include "correction/blur/analyzeblur.h"
#include "correction/blur/correctblur.h"
#include "correction/blur/wienerreference.h"
#include "platform/imaging/lead.h"
#include "support/camerafaults.h"

#include <QBuffer>
#include <QFont>
#include <QPainter>
#include <gtest/gtest.h>
#include <string>

using namespace wienerref;

namespace {

// Pixels of the border band: what lies beyond the border is unknown to any
// correction, so the gain is judged inside it and the ringing within it.
constexpr int kBand = 16;
constexpr double kNoise = 1.0; // levels

struct Fault {
    const char* name;
    double sigma; // Gaussian defocus, or 0
    double length, angle; // straight shake
};

const Fault kFaults[] = {
    {"defocus sigma 3", 3.0, 0, 0},
    {"shake 10 at 30", 0, 10.0, 30.0},
    {"shake 12 at 120", 0, 12.0, 120.0},
};

QImage Blurred(const QImage& sharp, const Fault& f)
{
    return f.sigma > 0 ? camerafaults::Defocus(sharp, f.sigma)
                       : camerafaults::Shake(sharp, f.length, f.angle);
}

Kernel TrueKernel(const Fault& f)
{
    return f.sigma > 0 ? GaussianKernel(f.sigma) : ShakeKernel(f.length, f.angle);
}

struct Automatic {
    int analysis = -1, correction = -1;
    double length = -1, angle = -1, radius = -1;
    QImage picture;
};

// The automatic run's steps on the picture: analysed, then corrected with the
// measures read unless they say it is sharp.
Automatic CorrectAutomatically(const QImage& picture)
{
    Automatic a;
    CLead source, target;
    // As the run loads an item's file: a PNG, grey or colour.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(picture.save(&buffer, "PNG"));
    EXPECT_EQ(source.LoadMemory(png, 0, 1, 1, int(png.size())), 0);
    a.analysis = AnalyzeBlur(source, nullptr, &a.length, &a.angle, &a.radius, false);
    if (a.analysis != 0)
        return a;
    if (a.length == 0.0 && a.angle == 0.0 && a.radius == 0.0) {
        a.correction = 0;
        a.picture = picture;
        return a;
    }
    a.correction = CorrectBlur(source, target, nullptr, a.length, a.angle, a.radius, 3.0, false);
    a.picture = target.ToImage().convertToFormat(picture.format());
    return a;
}

struct Judged {
    double blurred, ours, wiener; // PSNR inside the band
    double bandBlurred, bandOurs; // PSNR within it
};

// Blurs the sharp picture by the fault, adds the noise, corrects it as the
// automatic run does and judges each channel.
std::vector<Judged> Judge(const QImage& sharp, const Fault& fault, const std::string& what)
{
    const bool grey = sharp.format() == QImage::Format_Grayscale8;
    const QImage blurred = WithNoise(Blurred(sharp, fault), kNoise, 99);
    const Automatic a = CorrectAutomatically(blurred);
    EXPECT_EQ(a.analysis, 0);
    EXPECT_EQ(a.correction, 0);
    std::vector<Judged> out;
    if (a.correction != 0)
        return out;
    EXPECT_EQ(a.picture.size(), sharp.size());
    const int w = sharp.width(), h = sharp.height();
    const Kernel k = TrueKernel(fault);
    for (int c = 0; c < (grey ? 1 : 3); ++c) {
        const std::vector<double> s = Plane(sharp, c), b = Plane(blurred, c), o = Plane(a.picture, c);
        Judged j;
        j.blurred = Psnr(b, s, w, h, kBand, true);
        j.ours = Psnr(o, s, w, h, kBand, true);
        j.wiener = BestWienerPsnr(b, s, w, h, k, kBand);
        j.bandBlurred = Psnr(b, s, w, h, kBand, false);
        j.bandOurs = Psnr(o, s, w, h, kBand, false);
        out.push_back(j);
        const std::string key = what + " " + fault.name + " channel " + std::to_string(c);
        const std::string value = "measures " + std::to_string(a.length) + " " + std::to_string(a.angle) + " "
            + std::to_string(a.radius) + " gain ours " + std::to_string(j.ours - j.blurred) + " wiener "
            + std::to_string(j.wiener - j.blurred) + " band " + std::to_string(j.bandBlurred) + " -> "
            + std::to_string(j.bandOurs);
        testing::Test::RecordProperty(key, value);
    }
    return out;
}

// The share of the Wiener filter's gain every channel must reach: half. The
// correction holds back where the blur's size is uncertain and keeps a tenth
// of the source, which costs a little against a filter handed the exact
// kernel, and pays where the blur is not quite the model's.
constexpr double kShare = 0.5;

void ExpectMostOfTheWienerGainWithoutRinging(const std::vector<Judged>& channels)
{
    for (size_t c = 0; c < channels.size(); ++c) {
        const Judged& j = channels[c];
        SCOPED_TRACE(testing::Message() << "channel " << c);
        EXPECT_GT(j.wiener - j.blurred, 0.5) << "the fixture must be worth correcting";
        EXPECT_GE(j.ours - j.blurred, kShare * (j.wiener - j.blurred))
            << "blurred " << j.blurred << " ours " << j.ours << " Wiener " << j.wiener;
        EXPECT_GE(j.bandOurs, j.bandBlurred) << "the border band rings";
    }
}

// A chequerboard of 12-pixel squares, colour bars and lettering.
QImage DrawnGraphic()
{
    QImage img(480, 360, QImage::Format_RGB888);
    img.fill(QColor(235, 235, 225));
    QPainter p(&img);
    for (int y = 0; y < 168; y += 12)
        for (int x = 0; x < 480; x += 12)
            if (((x + y) / 12) % 2)
                p.fillRect(x, y, 12, 12, QColor(25, 25, 35));
    const QColor bars[] = {Qt::red, Qt::green, Qt::blue, Qt::cyan, Qt::magenta, Qt::yellow};
    for (int i = 0; i < 6; ++i)
        p.fillRect(20 + 74 * i, 180, 70, 60, bars[i]);
    QFont f;
    f.setPixelSize(30);
    p.setFont(f);
    p.setPen(QColor(10, 10, 10));
    p.drawText(QPoint(20, 300), QStringLiteral("Orrinda 2026 ABCDEFGH"));
    p.drawText(QPoint(20, 340), QStringLiteral("sharp lettering 0123456"));
    p.end();
    return img;
}

} // namespace

TEST(DeblurAgainstWiener, PhotographsGainMostOfWhatTheTrueKernelsWienerFilterGains)
{
    for (const char* name : {"astronaut.png", "chelsea.png", "coffee.png", "rocket.jpg"}) {
        const QImage sharp = camerafaults::Photo(QString::fromLatin1(name));
        ASSERT_FALSE(sharp.isNull()) << name;
        for (const Fault& f : kFaults) {
            SCOPED_TRACE(testing::Message() << name << " " << f.name);
            ExpectMostOfTheWienerGainWithoutRinging(Judge(sharp, f, name));
        }
    }
}

TEST(DeblurAgainstWiener, AGreyPhotographGainsMostOfWhatTheWienerFilterGains)
{
    const QImage sharp = QImage(camerafaults::PhotoDir() + QStringLiteral("/camera.png"))
                             .convertToFormat(QImage::Format_Grayscale8);
    ASSERT_FALSE(sharp.isNull());
    for (const Fault& f : kFaults) {
        SCOPED_TRACE(f.name);
        ExpectMostOfTheWienerGainWithoutRinging(Judge(sharp, f, "camera.png"));
    }
}

TEST(DeblurAgainstWiener, DrawnGraphicsGainMostOfWhatTheWienerFilterGains)
{
    const QImage sharp = DrawnGraphic();
    for (const Fault& f : kFaults) {
        SCOPED_TRACE(f.name);
        ExpectMostOfTheWienerGainWithoutRinging(Judge(sharp, f, "graphic"));
    }
}

// An untouched photograph (with the same noise) goes through the automatic
// correction almost unchanged: whatever the analysis reads in it, no channel
// ends further than 40 dB PSNR from what it was.
TEST(DeblurAgainstWiener, SharpPhotographsComeThroughAlmostUnchanged)
{
    for (const char* name : {"astronaut.png", "chelsea.png", "coffee.png", "rocket.jpg"}) {
        SCOPED_TRACE(name);
        const QImage sharp = WithNoise(camerafaults::Photo(QString::fromLatin1(name)), kNoise, 7);
        const Automatic a = CorrectAutomatically(sharp);
        ASSERT_EQ(a.analysis, 0);
        ASSERT_EQ(a.correction, 0);
        for (int c = 0; c < 3; ++c) {
            const double psnr = camerafaults::ChannelPsnr(a.picture, sharp, c);
            EXPECT_GE(psnr, 40.0) << "channel " << c << " measures " << a.length << " " << a.angle << " "
                                  << a.radius;
        }
    }
}
