// The median and oil-paint filters of the rare-format library, worked in strips
// of rows so that a camera picture stays within the system's ImageMagick
// limits: the strips give the pixels of one pass over the whole picture.
#include "platform/imaging/codecs_p.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace orrinda::imaging;

namespace {

QImage Speckled(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int n = (x * 131 + y * 71 + (x * y) % 17) % 97;
            line[x] = qRgb((x * 3 + n) % 256, (y * 5 + 2 * n) % 256, (x + y + 3 * n) % 256);
        }
    }
    return img;
}

struct StripPixels {
    int saved = g_magickStripPixels;
    explicit StripPixels(int pixels) { g_magickStripPixels = pixels; }
    ~StripPixels() { g_magickStripPixels = saved; }
};

} // namespace

TEST(MagickFilters, StripsGiveThePixelsOfTheWholePicture)
{
    const QImage img = Speckled(60, 40);
    for (const int size : {8}) {
        SCOPED_TRACE(size);
        QImage wholeMedian, wholePaint;
        {
            const StripPixels whole(1 << 30);
            wholeMedian = MagickMedian(img, size);
            wholePaint = MagickOilPaint(img, size);
        }
        ASSERT_FALSE(wholeMedian.isNull());
        ASSERT_FALSE(wholePaint.isNull());
        EXPECT_NE(wholeMedian, img);
        // Strips of 14 rows.
        const StripPixels strips(60 * 14);
        EXPECT_EQ(MagickMedian(img, size), wholeMedian);
        EXPECT_EQ(MagickOilPaint(img, size), wholePaint);
    }
}
