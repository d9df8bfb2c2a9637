/*
 * Checks the blur measurement against kernels whose length, angle and radius are known. A texture
 * is blurred with MakePsf, in some tests passed through a JPEG round trip, turned into raw rows by
 * ToDib and measured by DeshakGetPSF. Other tests hold the call to equal results at different
 * thread counts, to its progress and stop protocol and to its refusals. The last one checks the
 * kernel model by its moments, since the expected values elsewhere rest on it.
 */
#include "platform/deshak/blurfixture.h"
#include "platform/deshak/deshak.h"
#include "platform/deshak/deshakpsf.h"

#include <QBuffer>
#include <cmath>
#include <gtest/gtest.h>

using namespace deshaktest;

namespace {

// Every field starts at -1, so a status or measure the call left unwritten fails wherever it is
// checked.
struct Measured {
    int status = -1;
    double length = -1, angle = -1, radius = -1;
};

Measured Analyse(const QImage& img)
{
    const Dib d = ToDib(img);
    Measured m;
    m.status
        = DeshakGetPSF(d.bits.data(), d.width, d.height, &m.length, &m.angle, &m.radius, nullptr, nullptr);
    return m;
}

QImage Jpeg90(const QImage& img)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPEG", 90);
    QImage out;
    out.loadFromData(bytes);
    return out;
}

const QImage& Texture()
{
    // Built on first use and then shared, so tests must copy it rather than change it.
    static const QImage texture = MakeTexture(1024, 768);
    return texture;
}

// A shake has no forward or backward, so angles 180 degrees apart are equal. For 179 and 1 the
// difference is 178 and the error min(178, 2) = 2.
double AngleError(double a, double b)
{
    const double d = std::fmod(std::fabs(a - b), 180.0);
    return std::min(d, 180.0 - d);
}

} // namespace

TEST(DeshakGetPSF, MeasuresStraightShakes)
{
    for (const double length : {6.0, 12.0, 24.0})
        for (const double angle : {0.0, 30.0, 90.0, 135.0}) {
            const QImage blurred = Blur(Texture(), deshak::MakePsf(length, angle, 0));
            for (const bool jpeg : {false, true}) {
                SCOPED_TRACE(
                    testing::Message() << "L " << length << " A " << angle << (jpeg ? " JPEG 90" : ""));
                const Measured m = Analyse(jpeg ? Jpeg90(blurred) : blurred);
                ASSERT_EQ(m.status, 0);
                // The 1.5 pixel floor decides for lengths 6 and 12, where a tenth is only 0.6 and
                // 1.2; at 24 the limit is 2.4.
                EXPECT_LE(std::fabs(m.length - length), std::max(0.1 * length, 1.5)) << m.length;
                EXPECT_LE(AngleError(m.angle, angle), 5.0) << m.angle;
                // AngleError would also accept 180 for 0, so the half-open range is checked
                // separately.
                EXPECT_GE(m.angle, 0.0);
                EXPECT_LT(m.angle, 180.0);
                // Exact on purpose: a pure shake must not be reported with even a slight defocus.
                EXPECT_EQ(m.radius, 0.0);
            }
        }
}

TEST(DeshakGetPSF, MeasuresDefocusAndBoth)
{
    for (const double radius : {2.0, 4.0, 8.0}) {
        const QImage blurred = Blur(Texture(), deshak::MakePsf(0, 0, radius));
        for (const bool jpeg : {false, true}) {
            SCOPED_TRACE(testing::Message() << "D " << radius << (jpeg ? " JPEG 90" : ""));
            const Measured m = Analyse(jpeg ? Jpeg90(blurred) : blurred);
            ASSERT_EQ(m.status, 0);
            // Radii 2 and 4 get the floor of 1.0, radius 8 gets 1.2.
            EXPECT_LE(std::fabs(m.radius - radius), std::max(0.15 * radius, 1.0)) << m.radius;
            EXPECT_EQ(m.length, 0.0);
        }
    }
    const QImage both = Blur(Texture(), deshak::MakePsf(8, 0, 3));
    for (const bool jpeg : {false, true}) {
        const Measured m = Analyse(jpeg ? Jpeg90(both) : both);
        ASSERT_EQ(m.status, 0);
        // Only the total extent along the shake is held, 2 * 3 + 8 = 14 with 2.8 either way; how
        // it is split between length and radius is left open.
        EXPECT_NEAR(2 * m.radius + m.length, 14.0, 14.0 * 0.2) << m.length << " " << m.radius;
    }
}

TEST(DeshakGetPSF, SharpAndFlatPicturesGiveExactlyZero)
{
    QImage flat(300, 200, QImage::Format_RGB888);
    flat.fill(QColor(90, 100, 110));
    for (const QImage& img : {Texture(), Jpeg90(Texture()), flat, Texture().copy(0, 0, 40, 25)}) {
        const Measured m = Analyse(img);
        ASSERT_EQ(m.status, 0);
        EXPECT_EQ(m.length, 0.0);
        EXPECT_EQ(m.angle, 0.0);
        EXPECT_EQ(m.radius, 0.0);
    }
}

TEST(DeshakGetPSF, ThreadsDoNotChangeTheMeasures)
{
    const Dib d = ToDib(Blur(Texture(), deshak::MakePsf(10, 60, 2)));
    double first[3] = {}, again[3] = {};
    DeshakSetThreadCount(1);
    ASSERT_EQ(
        DeshakGetPSF(d.bits.data(), d.width, d.height, &first[0], &first[1], &first[2], nullptr, nullptr), 0);
    DeshakSetThreadCount(8);
    ASSERT_EQ(
        DeshakGetPSF(d.bits.data(), d.width, d.height, &again[0], &again[1], &again[2], nullptr, nullptr), 0);
    // The count is not an argument of the analysis, so it is set back to 0 rather than left at 8
    // for later tests.
    DeshakSetThreadCount(0);
    // Compared without tolerance, so even a sum added up in another order by the threads would
    // show.
    EXPECT_EQ(first[0], again[0]);
    EXPECT_EQ(first[1], again[1]);
    EXPECT_EQ(first[2], again[2]);
    // Without this, two runs that both found no blur would pass as agreeing.
    EXPECT_GT(first[0], 0.0);
}

TEST(DeshakGetPSF, ReportsProgressAndStopsWhenAsked)
{
    const Dib d = ToDib(Texture());
    struct Recorder {
        std::vector<int> percents;
        int stopAt = -1;
    } rec;
    // It captures nothing, so it converts to a plain function pointer; its state travels through
    // ctx.
    auto cb = [](void* ctx, int percent) {
        auto* r = static_cast<Recorder*>(ctx);
        r->percents.push_back(percent);
        // The size already counts this call. With stopAt 2 the first two calls return 0 and the
        // third, 3 > 2, asks for the stop; -1 never stops.
        return int(r->stopAt >= 0 && int(r->percents.size()) > r->stopAt);
    };
    double l = -1, a = -1, r = -1;
    ASSERT_EQ(DeshakGetPSF(d.bits.data(), d.width, d.height, &l, &a, &r, cb, &rec), 0);
    ASSERT_GE(rec.percents.size(), 3u);
    EXPECT_EQ(rec.percents.front(), 0);
    EXPECT_EQ(rec.percents.back(), 100);
    EXPECT_TRUE(std::is_sorted(rec.percents.begin(), rec.percents.end()));
    // A stop in the middle: -16002 and the measures untouched.
    rec = Recorder();
    rec.stopAt = 2;
    l = a = r = -1;
    EXPECT_EQ(DeshakGetPSF(d.bits.data(), d.width, d.height, &l, &a, &r, cb, &rec), DESHAK_E_STOPPED);
    // Exactly three means no further report comes after the one that asked for the stop.
    EXPECT_EQ(rec.percents.size(), 3u);
    EXPECT_EQ(l, -1);
    EXPECT_EQ(a, -1);
    EXPECT_EQ(r, -1);
}

TEST(DeshakGetPSF, RefusesWhatItCannotRead)
{
    std::vector<unsigned char> bits(64 * 64 * 3);
    double l = -1, a = -1, r = -1;
    EXPECT_EQ(DeshakGetPSF(nullptr, 64, 64, &l, &a, &r, nullptr, nullptr), DESHAK_E_ARGUMENT);
    EXPECT_EQ(DeshakGetPSF(bits.data(), 64, 64, nullptr, &a, &r, nullptr, nullptr), DESHAK_E_ARGUMENT);
    EXPECT_EQ(DeshakGetPSF(bits.data(), 19, 64, &l, &a, &r, nullptr, nullptr), DESHAK_E_SIZE);
    EXPECT_EQ(DeshakGetPSF(bits.data(), 64, 19, &l, &a, &r, nullptr, nullptr), DESHAK_E_SIZE);
    EXPECT_EQ(DeshakGetPSF(bits.data(), -5, 64, &l, &a, &r, nullptr, nullptr), DESHAK_E_SIZE);
    // Sides whose product overflows 32 bits are refused before any read.
    EXPECT_EQ(DeshakGetPSF(bits.data(), 70000, 70000, &l, &a, &r, nullptr, nullptr), DESHAK_E_SIZE);
    // No refusal above may have written the length.
    EXPECT_EQ(l, -1);
}

TEST(DeshakPsf, ModelIsNormalisedAndShaped)
{
    for (const auto& [l, a, d] :
        {std::tuple{0.0, 0.0, 0.0}, {9.0, 30.0, 0.0}, {0.0, 0.0, 3.0}, {9.0, 30.0, 3.0}}) {
        const deshak::Psf p = deshak::MakePsf(l, a, d);
        double sum = 0, mx = 0, my = 0, mxx = 0, myy = 0;
        // The offsets below are taken from this middle pixel, so the centring checks hold only if
        // the kernel is balanced around it.
        const int c = p.size / 2;
        for (int y = 0; y < p.size; ++y)
            for (int x = 0; x < p.size; ++x) {
                const double v = p.at(x, y);
                sum += v;
                mx += v * (x - c);
                my += v * (y - c);
                mxx += v * (x - c) * (x - c);
                myy += v * (y - c) * (y - c);
            }
        EXPECT_NEAR(sum, 1.0, 1e-5);
        // Centred.
        EXPECT_NEAR(mx, 0.0, 1e-4);
        EXPECT_NEAR(my, 0.0, 1e-4);
        if (l == 0 && d == 0) {
            EXPECT_EQ(p.size, 1);
        }
        if (l > 0 && d == 0) {
            // A segment of length L has the second moment L^2 / 12 along it.
            const double along
                = mxx * std::pow(std::cos(a * M_PI / 180), 2) + myy * std::pow(std::sin(a * M_PI / 180), 2);
            EXPECT_NEAR(mxx + myy, l * l / 12.0, 0.5);
            // For length 9 at 30 degrees mxx is about 5.06 and myy 1.69, so along is about 4.2
            // against a bound of 3.4. With the axes swapped it would be about 2.5 and fail.
            EXPECT_GT(along, 0.5 * (mxx + myy));
        }
        if (l == 0 && d > 0) {
            EXPECT_NEAR(mxx, d * d / 4.0, 0.2); // a uniform disc: R^2 / 4 per axis
        }
    }
}
