// The 8-bit PNG that thumbnails are stored as: the palette picture made by the
// small-picture quantiser against the one the general quantiser of the
// rare-format library makes from the same picture. Dithered pictures differ pixel
// by pixel, so colours are compared as the eye sees them, averaged over 4 x 4
// blocks: tolerance 6 levels per channel on average, 32 at worst, and no more
// error against the source than the general quantiser's plus 2 levels.
#include "platform/imaging/codecs_p.h"
#include "platform/imaging/lead.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <cmath>
#include <gtest/gtest.h>
#include <thread>

using namespace orrinda::imaging;

namespace {

QImage photoLike(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    QRandomGenerator rng(17);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y,
                qRgb((x * 255) / w, (y * 255) / h,
                    std::clamp(128 + int(rng.bounded(40)) - 20 + (x - y) / 3, 0, 255)));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(220, 40, 60));
    p.drawEllipse(QRectF(w * 0.2, h * 0.2, w * 0.4, h * 0.5));
    p.setBrush(QColor(30, 160, 90));
    p.drawRect(QRectF(w * 0.6, h * 0.1, w * 0.3, h * 0.3));
    return img;
}

QImage manyFlatColours(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb((x / 7) * 23 % 256, (y / 5) * 41 % 256, ((x / 7) * (y / 5)) * 13 % 256));
    return img;
}

// The picture saved through the imaging control as the thumbnails are: PNG,
// format code 75, 8 bits.
QByteArray saveAsThumbnail(const QImage& source)
{
    QByteArray png24;
    QBuffer buffer(&png24);
    buffer.open(QIODevice::WriteOnly);
    source.convertToFormat(QImage::Format_RGB888).save(&buffer, "PNG");
    CLead control;
    EXPECT_EQ(control.LoadMemory(png24, 0, 1, 1, qint32(png24.size())), 0);
    QByteArray out;
    qint32 size = 0;
    EXPECT_EQ(control.SaveMemory(&out, 75, 8, 0, &size), 0);
    return out;
}

// The mean over 4 x 4 blocks, per channel.
std::vector<double> blockMeans(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    std::vector<double> means;
    for (int by = 0; by + 4 <= rgb.height(); by += 4)
        for (int bx = 0; bx + 4 <= rgb.width(); bx += 4) {
            double sum[3] = {0, 0, 0};
            for (int y = by; y < by + 4; ++y)
                for (int x = bx; x < bx + 4; ++x) {
                    const QRgb c = rgb.pixel(x, y);
                    sum[0] += qRed(c);
                    sum[1] += qGreen(c);
                    sum[2] += qBlue(c);
                }
            for (double s : sum)
                means.push_back(s / 16.0);
        }
    return means;
}

struct Difference {
    double mean = 0, worst = 0;
};

Difference compare(const QImage& a, const QImage& b)
{
    const std::vector<double> ma = blockMeans(a), mb = blockMeans(b);
    Difference d;
    for (size_t i = 0; i < ma.size(); ++i) {
        const double e = std::abs(ma[i] - mb[i]);
        d.mean += e;
        d.worst = std::max(d.worst, e);
    }
    d.mean /= double(ma.size());
    return d;
}

struct Case {
    const char* name;
    QImage source;
};

TEST(ThumbnailPalette, MatchesTheGeneralQuantiserWithinTheStatedTolerance)
{
    const Case cases[] = {
        {"thumbnail-sized photo", photoLike(210, 157)},
        {"smallest thumbnail", photoLike(78, 58)},
        {"video-frame-sized photo", photoLike(640, 360)},
        {"more flat colours than a palette holds", manyFlatColours(210, 140)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray stored = saveAsThumbnail(c.source);
        ASSERT_GT(stored.size(), 33);
        // An 8-bit palette PNG of the picture's size: IHDR depth 8, colour type 3.
        ASSERT_TRUE(stored.startsWith("\x89PNG\r\n\x1a\n"));
        EXPECT_EQ(uchar(stored[24]), 8);
        EXPECT_EQ(uchar(stored[25]), 3);
        QImage ours;
        ASSERT_TRUE(ours.loadFromData(stored, "PNG"));
        ASSERT_EQ(ours.size(), c.source.size());
        EXPECT_LE(ours.colorCount(), 256);

        const QImage general = MagickQuantize(c.source, 256, true);
        ASSERT_FALSE(general.isNull());
        const Difference between = compare(ours, general);
        EXPECT_LE(between.mean, 6.0);
        EXPECT_LE(between.worst, 32.0);
        const Difference oursToSource = compare(ours, c.source);
        const Difference generalToSource = compare(general, c.source);
        EXPECT_LE(oursToSource.mean, generalToSource.mean + 2.0);
    }
}

TEST(ThumbnailPalette, PicturesOfFewColoursKeepEveryPixel)
{
    QImage source(120, 90, QImage::Format_RGB32);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            source.setPixel(x, y, qRgb((x / 8) * 17, (y / 10) * 25, 99));
    const QByteArray stored = saveAsThumbnail(source);
    QImage ours;
    ASSERT_TRUE(ours.loadFromData(stored, "PNG"));
    ASSERT_EQ(ours.size(), source.size());
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            ASSERT_EQ(ours.pixel(x, y) | 0xFF000000u, source.pixel(x, y) | 0xFF000000u) << x << "," << y;
}

// The quantiser reads 24-bit pictures as they are, and reuses its output
// buffer only once no one holds the previous result: a result kept while the
// next picture of the same size is reduced keeps its pixels.
TEST(ThumbnailPalette, TwentyFourBitInputAndKeptResults)
{
    const QImage first = photoLike(320, 180);
    const QImage second = manyFlatColours(320, 180);
    const QImage wide = QuantizeTo8(first, 256, true);
    const QImage narrow = QuantizeTo8(first.convertToFormat(QImage::Format_RGB888), 256, true);
    ASSERT_FALSE(wide.isNull());
    EXPECT_EQ(narrow, wide);
    const QImage kept = wide.copy();
    const QImage other = QuantizeTo8(second, 256, false);
    ASSERT_FALSE(other.isNull());
    EXPECT_EQ(wide, kept);
    EXPECT_NE(other, kept);
    // Held while the next one is made, whatever its source.
    const QImage again = QuantizeTo8(second.convertToFormat(QImage::Format_RGB888), 256, false);
    EXPECT_EQ(again, other);
    EXPECT_EQ(wide, kept);
}

// The error diffusion as one row after another, each pixel mapped to the palette
// entry nearest the middle of its 6-bit cell (the lower index on a tie): the
// quantiser works on several rows at once and must give these pixels.
QImage diffuseSerially(const QImage& source, const QVector<QRgb>& palette)
{
    const int w = source.width(), h = source.height();
    QImage out(w, h, QImage::Format_Indexed8);
    out.setColorTable(palette);
    std::vector<int> above(size_t(w + 2) * 3, 0), below(size_t(w + 2) * 3, 0);
    for (int y = 0; y < h; ++y) {
        std::fill(below.begin(), below.end(), 0);
        int right[3] = {0, 0, 0};
        for (int x = 0; x < w; ++x) {
            const QRgb c = source.pixel(x, y);
            int v[3] = {qRed(c), qGreen(c), qBlue(c)};
            for (int k = 0; k < 3; ++k)
                v[k] = std::clamp(v[k] + (above[size_t(x + 1) * 3 + k] + right[k] + 8) / 16, 0, 255);
            int best = 0, bestDistance = INT32_MAX;
            for (int i = 0; i < palette.size(); ++i) {
                const int dr = qRed(palette[i]) - ((v[0] & ~3) + 2),
                          dg = qGreen(palette[i]) - ((v[1] & ~3) + 2),
                          db = qBlue(palette[i]) - ((v[2] & ~3) + 2);
                const int d = dr * dr + dg * dg + db * db;
                if (d < bestDistance) {
                    bestDistance = d;
                    best = i;
                }
            }
            out.scanLine(y)[x] = uchar(best);
            const int e[3]
                = {v[0] - qRed(palette[best]), v[1] - qGreen(palette[best]), v[2] - qBlue(palette[best])};
            for (int k = 0; k < 3; ++k) {
                right[k] = e[k] * 7;
                below[size_t(x) * 3 + k] += e[k] * 3;
                below[size_t(x + 1) * 3 + k] += e[k] * 5;
                below[size_t(x + 2) * 3 + k] += e[k];
            }
        }
        std::swap(above, below);
    }
    return out;
}

TEST(ThumbnailPalette, DiffusionGivesThePixelsOfOneRowAfterAnother)
{
    // Heights around the number of rows diffused together, narrow and wide.
    const QSize sizes[] = {{1, 1}, {2, 3}, {7, 4}, {33, 5}, {64, 9}, {210, 157}};
    for (const QSize& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        const QImage source = photoLike(size.width(), size.height());
        const QImage ours = QuantizeTo8(source, 256, true).copy();
        ASSERT_FALSE(ours.isNull());
        const QImage serial = diffuseSerially(source, ours.colorTable());
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                ASSERT_EQ(ours.pixelIndex(x, y), serial.pixelIndex(x, y)) << x << "," << y;
    }
}

// A picture of more than a million pixels is diffused in bands of rows side by
// side, each starting afresh as the first row does: the first band is the plain
// diffusion itself, and the whole looks the same as it.
TEST(ThumbnailPalette, ALargePictureDiffusedInBandsLooksTheSame)
{
    const QImage source = photoLike(1280, 900);
    const QImage ours = QuantizeTo8(source.convertToFormat(QImage::Format_RGB888), 256, true).copy();
    ASSERT_EQ(ours.size(), source.size());
    const QImage serial = diffuseSerially(source, ours.colorTable());
    for (int y = 0; y < source.height() / 4; ++y)
        for (int x = 0; x < source.width(); ++x)
            ASSERT_EQ(ours.pixelIndex(x, y), serial.pixelIndex(x, y)) << x << "," << y;
    const Difference between = compare(ours, serial);
    EXPECT_LE(between.mean, 1.0);
    EXPECT_LE(between.worst, 16.0);
    const Difference toSource = compare(ours, source);
    EXPECT_LE(toSource.mean, compare(serial, source).mean + 0.5);
}

// A video frame's palette picture is the same, byte for byte, from one version
// of the quantiser to the next and on any machine: the stored thumbnails of a
// video do not change when it is made again. The frame has what frames have:
// black bars, flat areas with runs of equal pixels, gradients and noise.
QImage frameLike(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB888);
    img.fill(Qt::black);
    const int bar = h / 8;
    QRandomGenerator rng(29);
    for (int y = bar; y < h - bar; ++y) {
        uchar* line = img.scanLine(y);
        for (int x = 0; x < w; ++x) {
            uchar* p = line + 3 * x;
            if (x > w / 2 && y < h / 2) { // a flat wall
                p[0] = 200;
                p[1] = 190;
                p[2] = 170;
                continue;
            }
            const int noise = int(rng.bounded(9)) - 4;
            p[0] = uchar(std::clamp((x * 255) / w + noise, 0, 255));
            p[1] = uchar(std::clamp((y * 255) / h + noise, 0, 255));
            p[2] = uchar(std::clamp(96 + ((x / 40 + y / 40) % 2) * 64 + noise, 0, 255));
        }
    }
    return img;
}

QByteArray digestOf(const QImage& indexed)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QRgb c : indexed.colorTable()) {
        const uchar rgb[3] = {uchar(qRed(c)), uchar(qGreen(c)), uchar(qBlue(c))};
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(rgb), 3));
    }
    for (int y = 0; y < indexed.height(); ++y)
        hash.addData(
            QByteArrayView(reinterpret_cast<const char*>(indexed.constScanLine(y)), indexed.width()));
    return hash.result().toHex();
}

TEST(ThumbnailPalette, AVideoFramesPalettePictureStaysTheSame)
{
    const struct {
        const char* name;
        QSize size;
        bool dither;
        const char* digest;
    } cases[] = {
        {"1080p frame, diffused", {1920, 1080}, true,
            "49ed32646dfa9c9ab7f67018a909d447ddc2a9d48325d8c3c88dfa2eb00d3e43"},
        {"1080p frame, nearest colours", {1920, 1080}, false,
            "b8dae1cd5020670faafbbf20c634ff90a60d34e544bcc600cc043ac6edb060eb"},
        {"thumbnail-sized frame, diffused", {210, 118}, true,
            "670a2f4a82e697599b8af4dd90a84c67f3f6a687eff4ff827fbf9b652b413d90"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage indexed = QuantizeTo8(frameLike(c.size.width(), c.size.height()), 256, c.dither);
        ASSERT_EQ(indexed.size(), c.size);
        EXPECT_EQ(digestOf(indexed).toStdString(), std::string(c.digest));
    }
}

// The quantiser keeps its tables from one picture to the next on the thread that
// runs it: a thumbnail made on a thread that has reduced other pictures before
// is, palette and pixels, the one a fresh thread makes, and both are the ones
// the quantiser has always made of these pictures.
QImage gradient(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb((x * 255) / w, (y * 255) / h, ((x + y) * 255) / (w + h)));
    return img;
}

QImage noise(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB888);
    QRandomGenerator rng(41);
    for (int y = 0; y < h; ++y) {
        uchar* line = img.scanLine(y);
        for (int x = 0; x < 3 * w; ++x)
            line[x] = uchar(rng.bounded(256));
    }
    return img;
}

QImage fewColours(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    const QRgb colours[] = {qRgb(250, 250, 250), qRgb(10, 20, 30), qRgb(200, 30, 40), qRgb(40, 180, 60)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, colours[(x / 9 + y / 7) % 4]);
    return img;
}

TEST(ThumbnailPalette, AFreshAndAReusedThreadMakeTheSamePictureAsAlways)
{
    const struct {
        const char* name;
        QImage source;
        bool dither;
        const char* digest;
    } cases[] = {
        {"gradient", gradient(160, 120), true,
            "dc2187e55318c05f3501e492d546c07a06048304e4d8c4991782bc65f7213641"},
        {"photo", photoLike(210, 157), true,
            "50cfb5fd85565903ecfe71a453b283a17f1ec4a3cf55bf8956068a037809417f"},
        {"noise of every colour", noise(160, 120), true,
            "12fc4ccc190cb6aae5ff762f415c4521717c7adadce491f621c4fdecada054dd"},
        {"many flat colours, nearest", manyFlatColours(210, 140), false,
            "41fdcbae8ed62730262d502707213d0c39ed4971de9d3326102b467a6841f0a3"},
        {"four colours", fewColours(120, 90), true,
            "52f7dac052f3aadd93734b47e4743caa53e5f88d84e68996575d0f43369e5b38"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray fresh;
        std::thread([&] { fresh = digestOf(QuantizeTo8(c.source, 256, c.dither)); }).join();
        EXPECT_EQ(fresh.toStdString(), std::string(c.digest));
    }
    // One thread, every picture twice over, each after others of other sizes
    // and palettes: the tables it keeps hold the previous picture's cells.
    std::vector<QByteArray> reused;
    std::thread([&] {
        for (int round = 0; round < 2; ++round)
            for (const auto& c : cases)
                reused.push_back(digestOf(QuantizeTo8(c.source, 256, c.dither)));
    }).join();
    const size_t n = std::size(cases);
    ASSERT_EQ(reused.size(), 2 * n);
    for (size_t i = 0; i < 2 * n; ++i) {
        SCOPED_TRACE(cases[i % n].name);
        EXPECT_EQ(reused[i].toStdString(), std::string(cases[i % n].digest));
    }
}

} // namespace
