/*
 * Checks the correction by blurring a sharp picture with a known kernel, taking the blur out
 * through Restore and comparing both pictures with the sharp one by Psnr. One test feeds the
 * measures of DeshakGetPSF into the correction, so both halves are tried in sequence. Others ask
 * for the exact source bytes when there is nothing to correct, an untouched target after a stop,
 * equal bytes at one and eight threads, and the refusal of bad arguments.
 */
#include "platform/deshak/blurfixture.h"
#include "platform/deshak/deshak.h"
#include "platform/deshak/deshakpsf.h"
#include "platform/deshak/deshakrestore.h"

#include <QFont>
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>

using namespace deshaktest;

namespace {

// A sharp picture: a checkerboard, drawn text and a few colour patches.
QImage SharpPicture()
{
    QImage img(480, 360, QImage::Format_RGB888);
    img.fill(Qt::white);
    QPainter p(&img);
    for (int y = 0; y < 180; y += 20)
        for (int x = 0; x < 480; x += 20)
            if (((x + y) / 20) % 2)
                p.fillRect(x, y, 20, 20, QColor(30, 30, 30));
    p.fillRect(20, 200, 120, 60, QColor(200, 40, 40));
    p.fillRect(160, 200, 120, 60, QColor(40, 160, 60));
    QFont f;
    f.setPixelSize(28);
    p.setFont(f);
    p.setPen(Qt::black);
    // The font family is left to the system, which does no harm as results are compared only with
    // pictures drawn in the same run.
    p.drawText(QPoint(20, 320), QStringLiteral("Sharp text 0123 ABCDEF"));
    // The painter has to let go of the image before it is returned.
    p.end();
    return img;
}

// Peak signal-to-noise ratio in dB over all three channels; higher is closer. Both pictures must
// have the same size, since only the first one's sides are used, and more than 20 pixels each way,
// or no sample is left to average.
double Psnr(const Dib& a, const Dib& b)
{
    double se = 0;
    size_t n = 0;
    // Rows are padded to a multiple of 4 bytes: 480 pixels take 1440 as they are, 641 would take
    // 1923 and be padded to 1924.
    const int stride = (a.width * 3 + 3) & ~3;
    // The outer 10 pixels are left out: what lay beyond the border is unknown.
    for (int y = 10; y < a.height - 10; ++y)
        for (int x = 30; x < 3 * a.width - 30; ++x) {
            // x counts bytes, three to a pixel, so the 30 skipped at each end are 10 pixels and
            // the padding is never read.
            const double d = double(a.bits[size_t(y) * size_t(stride) + size_t(x)])
                - b.bits[size_t(y) * size_t(stride) + size_t(x)];
            se += d * d;
            ++n;
        }
    return 10 * std::log10(255.0 * 255.0 / (se / double(n)));
}

struct Restored {
    int status = -1;
    Dib picture;
};

Restored Restore(const Dib& blurred, double l, double a, double d, double strength)
{
    Restored r;
    r.picture = blurred;
    // The copy only supplies the size. Overwriting its bytes keeps a call that writes nothing from
    // passing as one that returned the source.
    std::fill(r.picture.bits.begin(), r.picture.bits.end(), 0x5A);
    r.status = DeshakGetImage(blurred.bits.data(), r.picture.bits.data(), blurred.width, blurred.height, l, a,
        d, strength, strength * 0.1, nullptr, nullptr);
    return r;
}

} // namespace

TEST(DeshakGetImage, TakesTheKnownBlurOut)
{
    const QImage sharpImage = SharpPicture();
    const Dib sharp = ToDib(sharpImage);
    struct Case {
        const char* name;
        double l, a, d;
    } cases[] = {
        {"shake 9 at 30", 9, 30, 0},
        {"defocus 3", 0, 0, 3},
        {"both", 9, 30, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Dib blurred = ToDib(Blur(sharpImage, deshak::MakePsf(c.l, c.a, c.d)));
        const Restored r = Restore(blurred, c.l, c.a, c.d, 10);
        ASSERT_EQ(r.status, 0);
        ASSERT_EQ(r.picture.bits.size(), blurred.bits.size());
        const double before = Psnr(blurred, sharp);
        const double after = Psnr(r.picture, sharp);
        RecordProperty(std::string(c.name) + " PSNR before", std::to_string(before));
        RecordProperty(std::string(c.name) + " PSNR after", std::to_string(after));
        // At least 3 dB better than the blurred picture.
        EXPECT_GT(after, before + 3.0) << before << " -> " << after;
    }
}

TEST(DeshakGetImage, SameResultWithAnyNumberOfThreads)
{
    const Dib blurred = ToDib(Blur(SharpPicture(), deshak::MakePsf(9, 30, 2)));
    DeshakSetThreadCount(1);
    const Restored one = Restore(blurred, 9, 30, 2, 5);
    DeshakSetThreadCount(8);
    const Restored eight = Restore(blurred, 9, 30, 2, 5);
    DeshakSetThreadCount(0);
    ASSERT_EQ(one.status, 0);
    EXPECT_EQ(one.picture.bits, eight.picture.bits);
}

TEST(DeshakGetImage, NoStrengthOrNoBlurGivesTheSource)
{
    const Dib blurred = ToDib(Blur(SharpPicture(), deshak::MakePsf(9, 30, 0)));
    // In turn: a real shake at strength 0, no blur at strength 5, and a blur of under a pixel,
    // which must count as none.
    for (const auto& [l, d, s] : {std::tuple{9.0, 0.0, 0.0}, {0.0, 0.0, 5.0}, {0.5, 0.3, 5.0}}) {
        const Restored r = Restore(blurred, l, 30, d, s);
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(r.picture.bits, blurred.bits) << l << " " << d << " " << s;
    }
}

TEST(DeshakGetImage, AStopLeavesTheTargetAsItWas)
{
    const Dib blurred = ToDib(Blur(SharpPicture(), deshak::MakePsf(9, 30, 0)));
    // Each of the first four reports asks for the stop in turn, so the correction has to make at
    // least four.
    for (int stopAt = 0; stopAt < 4; ++stopAt) {
        std::vector<unsigned char> target(blurred.bits.size(), 0x77);
        int calls = 0;
        struct Ctx {
            int* calls;
            int stopAt;
        } ctx{&calls, stopAt};
        auto cb = [](void* p, int) {
            auto* c = static_cast<Ctx*>(p);
            // Only the call numbered stopAt, counted from 0, returns 1; any later one would return
            // 0 again, so a single request must be enough.
            return int((*c->calls)++ == c->stopAt);
        };
        EXPECT_EQ(DeshakGetImage(blurred.bits.data(), target.data(), blurred.width, blurred.height, 9, 30, 0,
                      5, 0.5, cb, &ctx),
            DESHAK_E_STOPPED);
        EXPECT_TRUE(std::all_of(target.begin(), target.end(), [](unsigned char b) { return b == 0x77; }))
            << "stopped at call " << stopAt;
    }
}

TEST(DeshakGetImage, AnalysisThenCorrectionOfABlurredPicture)
{
    const QImage sharpImage = MakeTexture(640, 480);
    const Dib sharp = ToDib(sharpImage);
    const Dib blurred = ToDib(Blur(sharpImage, deshak::MakePsf(9, 30, 0)));
    double l = 0, a = 0, d = 0;
    ASSERT_EQ(
        DeshakGetPSF(blurred.bits.data(), blurred.width, blurred.height, &l, &a, &d, nullptr, nullptr), 0);
    EXPECT_NEAR(l, 9, 1.5);
    EXPECT_NEAR(a, 30, 5);
    EXPECT_LE(d, 1.0);
    const Restored r = Restore(blurred, l, a, d, 10);
    ASSERT_EQ(r.status, 0);
    // The bar is 2 dB here, against 3 with the exact kernel, because the measures may be off by
    // the tolerances above.
    EXPECT_GT(Psnr(r.picture, sharp), Psnr(blurred, sharp) + 2.0);
}

TEST(DeshakGetImage, RefusesBadArguments)
{
    std::vector<unsigned char> a(64 * 64 * 3), b(64 * 64 * 3);
    EXPECT_EQ(
        DeshakGetImage(nullptr, b.data(), 64, 64, 5, 0, 0, 5, 0.5, nullptr, nullptr), DESHAK_E_ARGUMENT);
    EXPECT_EQ(
        DeshakGetImage(a.data(), nullptr, 64, 64, 5, 0, 0, 5, 0.5, nullptr, nullptr), DESHAK_E_ARGUMENT);
    EXPECT_EQ(DeshakGetImage(a.data(), b.data(), 19, 64, 5, 0, 0, 5, 0.5, nullptr, nullptr), DESHAK_E_SIZE);
    // 70000 * 70000 is 4.9 billion pixels, beyond 32 bits, while the buffers hold 12288 bytes.
    EXPECT_EQ(
        DeshakGetImage(a.data(), b.data(), 70000, 70000, 5, 0, 0, 5, 0.5, nullptr, nullptr), DESHAK_E_SIZE);
    // NaN makes every ordered comparison false, so a plain check for a negative length would let
    // it through.
    EXPECT_EQ(
        DeshakGetImage(a.data(), b.data(), 64, 64, NAN, 0, 0, 5, 0.5, nullptr, nullptr), DESHAK_E_ARGUMENT);
}

// Sizes go up to the next number with no prime factor above 7: 12 = 2 * 2 * 3, 98 = 2 * 7 * 7,
// 4116 = 4 * 3 * 343. A size that already qualifies, such as 1, stays.
TEST(DeshakGetImage, SmoothSizes)
{
    EXPECT_EQ(deshak::SmoothSize(1), 1);
    EXPECT_EQ(deshak::SmoothSize(11), 12);
    EXPECT_EQ(deshak::SmoothSize(97), 98);
    EXPECT_EQ(deshak::SmoothSize(4097), 4116);
}
