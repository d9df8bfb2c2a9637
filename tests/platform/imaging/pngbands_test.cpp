// Palette pictures of video-frame size are written as PNG with their image data
// deflated in bands side by side. The file must read back, through our reader
// and Qt's, with every index, the palette and the resolution, whatever the
// height left for the last band and however well the rows compress.
#include "platform/imaging/codecs_p.h"

#include <QImage>
#include <QRandomGenerator>
#include <cstring>
#include <gtest/gtest.h>

using namespace orrinda::imaging;

namespace {

// Runs of one index broken by noise, so that each band has matches to find
// and bytes that do not compress.
QImage indexedPicture(int w, int h, int colours)
{
    QImage img(w, h, QImage::Format_Indexed8);
    QVector<QRgb> table;
    for (int i = 0; i < colours; ++i)
        table << qRgb(i * 7 % 256, i * 53 % 256, 255 - i);
    img.setColorTable(table);
    QRandomGenerator rng(5);
    for (int y = 0; y < h; ++y) {
        uchar* line = img.scanLine(y);
        for (int x = 0; x < w; ++x)
            line[x] = uchar(y % 97 < 40 ? (x / 64 + y / 16) % colours : rng.bounded(colours));
    }
    return img;
}

TEST(PngBands, LargePalettePicturesReadBackWhole)
{
    const struct {
        int w, h, colours, dpi;
    } cases[] = {
        {1920, 1080, 256, 72}, // a video frame
        {1031, 1029, 200, 0}, // rows not shared evenly, no resolution
        {16384, 65, 16, 300}, // few rows, each one long
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        Picture picture;
        picture.image = indexedPicture(c.w, c.h, c.colours);
        picture.bits = 8;
        picture.xres = picture.yres = c.dpi;
        QByteArray file;
        ASSERT_EQ(PngEncode(picture, &file), 0);

        Picture ours;
        const Bytes bytes{reinterpret_cast<const uint8_t*>(file.constData()), size_t(file.size())};
        ASSERT_EQ(PngDecode(bytes, &ours), 0);
        EXPECT_EQ(ours.bits, 8);
        EXPECT_EQ(ours.xres, c.dpi);
        EXPECT_EQ(ours.yres, c.dpi);
        ASSERT_EQ(ours.image.format(), QImage::Format_Indexed8);
        // The reader fills the palette up to the depth's count of entries.
        EXPECT_EQ(ours.image.colorTable().mid(0, c.colours), picture.image.colorTable());

        QImage qt;
        ASSERT_TRUE(qt.loadFromData(file, "PNG"));
        ASSERT_EQ(qt.size(), picture.image.size());
        for (int y = 0; y < c.h; ++y) {
            ASSERT_EQ(
                0, std::memcmp(ours.image.constScanLine(y), picture.image.constScanLine(y), size_t(c.w)))
                << "row " << y;
            for (int x = 0; x < c.w; x += 61)
                ASSERT_EQ(qt.pixel(x, y), picture.image.pixel(x, y)) << x << "," << y;
        }
    }
}

} // namespace
