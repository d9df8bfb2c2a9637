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
#include "platform/deshak/deshakrestore.h"
#include "platform/imaging/lead.h"
#include "support/camerafaults.h"

#include <QBuffer>
#include <QFont>
#include <QPainter>
#include <cstdio>
#include <cstdlib>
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

// The correction given the blur's true measures, on photographs at their own
// size and enlarged (an enlarged photograph is smooth: little above the noise
// to estimate from), each channel judged inside and in its border band
// against the untouched picture. It must never end further from it than the
// blurred input was, and where the true kernel's Wiener filter gains at least
// a decibel it must keep half of that when handed the true measures.
namespace {

struct Case {
    std::string photo;
    double scale; // the photograph enlarged by this much before the blur
    Fault fault;
    // The measures handed to the correction over the true ones.
    double misread = 1.0;
};

// A Gaussian of sigma reads as a defocus of this radius (deshakrestore.h).
double RadiusOf(const Fault& f)
{
    return f.sigma * deshak::kDefocusSpread;
}

struct Verdict {
    double inside[3][3]; // channel: blurred, ours, Wiener's best
    double band[3][2]; // channel: blurred, ours
    int channels = 0;
};

Verdict JudgeGiven(const Case& c, quint32 noiseSeed)
{
    QImage sharp = camerafaults::Photo(QString::fromStdString(c.photo));
    EXPECT_FALSE(sharp.isNull()) << c.photo;
    Verdict v;
    if (sharp.isNull())
        return v;
    if (c.scale != 1.0)
        sharp = camerafaults::Scaled(
            sharp, int(std::lround(sharp.width() * c.scale)), int(std::lround(sharp.height() * c.scale)));
    const QImage blurred = WithNoise(Blurred(sharp, c.fault), kNoise, noiseSeed);
    CLead source, target;
    EXPECT_EQ(source.SetImage24(blurred, 0, 0), 0);
    const int status = CorrectBlur(source, target, nullptr, c.fault.length * c.misread, c.fault.angle,
        RadiusOf(c.fault) * c.misread, 3.0, false);
    EXPECT_EQ(status, 0);
    if (status != 0)
        return v;
    const QImage out = target.ToImage().convertToFormat(QImage::Format_RGB888);
    EXPECT_EQ(out.size(), sharp.size());
    const int w = sharp.width(), h = sharp.height();
    const Kernel k = TrueKernel(c.fault);
    v.channels = 3;
    for (int ch = 0; ch < 3; ++ch) {
        const std::vector<double> s = Plane(sharp, ch), b = Plane(blurred, ch), o = Plane(out, ch);
        v.inside[ch][0] = Psnr(b, s, w, h, kBand, true);
        v.inside[ch][1] = Psnr(o, s, w, h, kBand, true);
        v.inside[ch][2] = BestWienerPsnr(b, s, w, h, k, kBand);
        v.band[ch][0] = Psnr(b, s, w, h, kBand, false);
        v.band[ch][1] = Psnr(o, s, w, h, kBand, false);
    }
    return v;
}

// The Wiener gain below which there is nothing worth keeping half of.
constexpr double kWorthGain = 1.0; // dB

void ExpectNeverHarms(const Case& c, quint32 noiseSeed)
{
    SCOPED_TRACE(testing::Message() << c.photo << " x" << c.scale << " " << c.fault.name << " sigma "
                                    << c.fault.sigma << " shake " << c.fault.length << " at " << c.fault.angle
                                    << " read x" << c.misread);
    const Verdict v = JudgeGiven(c, noiseSeed);
    for (int ch = 0; ch < v.channels; ++ch) {
        const double blurred = v.inside[ch][0], ours = v.inside[ch][1], wiener = v.inside[ch][2];
        std::printf("%s x%.2f %s s%.2f l%.1f a%.0f read x%.2f ch%d inside %.2f -> %.2f (Wiener %.2f) band "
                    "%.2f -> %.2f\n",
            c.photo.c_str(), c.scale, c.fault.name, c.fault.sigma, c.fault.length, c.fault.angle, c.misread,
            ch, blurred, ours, wiener, v.band[ch][0], v.band[ch][1]);
        std::fflush(stdout);
        SCOPED_TRACE(testing::Message() << "channel " << ch);
        EXPECT_GE(ours, blurred) << "the inside ends further from the picture (Wiener " << wiener << ")";
        EXPECT_GE(v.band[ch][1], v.band[ch][0]) << "the border band ends further from the picture";
        // Half the true kernel's gain is owed only to true measures; told a
        // smaller blur, the correction owes only no harm.
        if (c.misread == 1.0 && wiener - blurred >= kWorthGain)
            EXPECT_GE(ours - blurred, kShare * (wiener - blurred))
                << "blurred " << blurred << " ours " << ours << " Wiener " << wiener;
    }
}

const Fault kDefocus2 = {"defocus", 2.0, 0, 0};
const Fault kDefocus3 = {"defocus", 3.0, 0, 0};
const Fault kShake = {"shake", 0, 14.0, 60.0};

// The photographs of the table, each with its size.
const char* const kPhotos[] = {"coffee.png", "rocket.jpg", "astronaut.png", "chelsea.png"};

// A case from a seed: a photograph, an enlargement of 1 to 3 (kept within
// 1200 pixels across), a defocus of sigma 1.5..3.5 or a shake of 6..20 pixels
// at any angle, read up to a quarter too small.
Case CaseOf(quint32 seed)
{
    QRandomGenerator rng(seed);
    Case c;
    c.photo = kPhotos[rng.bounded(4)];
    const QImage photo = camerafaults::Photo(QString::fromStdString(c.photo));
    const double most = std::max(1.0, 1200.0 / std::max(1, photo.width()));
    c.scale = std::min(most, 1.0 + 2.0 * rng.generateDouble());
    if (rng.bounded(2) == 0) {
        c.fault = {"defocus", 1.5 + 2.0 * rng.generateDouble(), 0, 0};
    } else {
        c.fault = {"shake", 0, 6.0 + 14.0 * rng.generateDouble(), 180.0 * rng.generateDouble()};
    }
    c.misread = 0.75 + 0.25 * rng.generateDouble();
    return c;
}

// The seeds from ORRINDA_DEBLUR_SEEDS ("first-last"), else the ones given.
std::pair<quint32, quint32> SeedRange(quint32 first, quint32 last)
{
    if (const char* env = std::getenv("ORRINDA_DEBLUR_SEEDS")) {
        unsigned a = 0, b = 0;
        if (std::sscanf(env, "%u-%u", &a, &b) == 2 && a <= b)
            return {a, b};
    }
    return {first, last};
}

void RunSeeds(quint32 first, quint32 last)
{
    for (quint32 seed = first; seed <= last; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        ExpectNeverHarms(CaseOf(seed), seed);
    }
}

} // namespace

TEST(DeblurNeverHarms, PhotographsAtTheirSizeAndEnlargedEndNoFurtherFromThePicture)
{
    const Case cases[] = {
        {"coffee.png", 1.0, kDefocus2},
        {"rocket.jpg", 1.0, kDefocus3},
        {"astronaut.png", 2.0, kShake},
        {"coffee.png", 2.0, kDefocus3},
        {"chelsea.png", 3.0, kDefocus3},
        {"chelsea.png", 3.0, kShake},
        // Measures read a quarter too small.
        {"coffee.png", 1.0, kDefocus3, 0.75},
        {"chelsea.png", 3.0, kShake, 0.75},
    };
    for (const Case& c : cases)
        ExpectNeverHarms(c, 5);
}

TEST(DeblurNeverHarms, RandomBlursOfRandomPhotographs)
{
    const auto [first, last] = SeedRange(1, 6);
    RunSeeds(first, last);
}

// The kept-aside seeds: run with --gtest_also_run_disabled_tests once a
// change is finished, never to tune on.
TEST(DeblurNeverHarms, DISABLED_KeptAsideSeeds)
{
    RunSeeds(1001, 1016);
}
