// The pictures of a PDF page: the strips of a TIFF, the one-strip Group 4 TIFF
// the writer embeds, and the preparation of bitmaps of each depth.
#include "output/pdf/pdfimage.h"
#include "platform/imaging/lead.h"
#include "support/testenv.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QtEndian>
#include <gtest/gtest.h>
#include <tiffio.h>

namespace {

// A TIFF written by libtiff: 8-bit grey, one row per strip, each strip given
// raw with the sizes asked for. The rows are wide enough that libtiff lists the
// strips as 32-bit numbers, as the reader takes them.
QString WriteStrips(const QString& path, const char* mode, const std::vector<int>& stripSizes)
{
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), mode);
    EXPECT_NE(tif, nullptr);
    if (!tif)
        return path;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(70000));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(stripSizes.size()));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(1));
    for (size_t i = 0; i < stripSizes.size(); ++i) {
        std::vector<unsigned char> data(size_t(stripSizes[i]), static_cast<unsigned char>(i + 1));
        EXPECT_EQ(TIFFWriteRawStrip(tif, uint32_t(i), data.data(), tmsize_t(data.size())), stripSizes[i]);
    }
    TIFFClose(tif);
    return path;
}

// What libtiff itself reads as the first strip's offset.
quint64 FirstStripOffset(const QString& path)
{
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif)
        return 0;
    const quint64 offset = TIFFGetStrileOffset(tif, 0);
    TIFFClose(tif);
    return offset;
}

// The file with the 32-bit value of one directory entry changed.
void PatchEntry(const QString& path, quint16 tag, quint32 value)
{
    QByteArray bytes = testsupport::ReadBytes(path);
    const quint32 ifd = qFromLittleEndian<quint32>(bytes.constData() + 4);
    const quint16 entries = qFromLittleEndian<quint16>(bytes.constData() + ifd);
    for (quint16 i = 0; i < entries; ++i) {
        char* entry = bytes.data() + ifd + 2 + i * 12;
        if (qFromLittleEndian<quint16>(entry) == tag)
            qToLittleEndian<quint32>(value, entry + 8);
    }
    ASSERT_TRUE(testsupport::WriteBytes(path, bytes));
}

class PdfImageTest : public ::testing::Test
{
protected:
    void SetUp() override { m_dir = testsupport::MakeTempDir(QStringLiteral("pdfimage")); }
    QString m_dir;
};

TEST_F(PdfImageTest, TheStripsOfALittleEndianTiffAreTakenAsOneRun)
{
    const QString one = WriteStrips(m_dir + QStringLiteral("/one.tif"), "wl", {300});
    const QString three = WriteStrips(m_dir + QStringLiteral("/three.tif"), "wl", {100, 200, 300});
    const QString big = WriteStrips(m_dir + QStringLiteral("/big.tif"), "wb", {300});
    const QString beyond = WriteStrips(m_dir + QStringLiteral("/beyond.tif"), "wl", {300});
    // One byte more than the file holds from the strip on.
    const quint32 beyondSize = quint32(QFileInfo(beyond).size());
    PatchEntry(beyond, 279, beyondSize - quint32(FirstStripOffset(beyond)) + 1);
    const QString jpeg = m_dir + QStringLiteral("/not.jpg");
    QImage(8, 8, QImage::Format_RGB32).save(jpeg, "JPEG");

    const struct {
        QString path;
        int result;
        quint64 offset;
        quint32 length;
    } cases[] = {
        {one, 1, FirstStripOffset(one), 300},
        {three, 1, FirstStripOffset(three), 600},
        {big, 0, 0, 0}, // big-endian
        {beyond, 0, 0, 0},
        {jpeg, 0, 0, 0},
        {m_dir + QStringLiteral("/missing.tif"), 0, 0, 0},
    };
    for (const auto& c : cases) {
        quint32 offset = 7, length = 7;
        EXPECT_EQ(ReadTiffStrips(c.path, &offset, &length), c.result) << c.path.toStdString();
        EXPECT_EQ(offset, c.offset) << c.path.toStdString();
        EXPECT_EQ(length, c.length) << c.path.toStdString();
        if (c.result) {
            EXPECT_GT(c.offset, 0u);
            // The run holds the strips' bytes, in order.
            const QByteArray run = testsupport::ReadBytes(c.path).mid(qsizetype(offset), length);
            EXPECT_EQ(run.front(), 1);
            EXPECT_EQ(run.back(), char(c.length == 600 ? 3 : 1));
        }
    }
}

TEST_F(PdfImageTest, TheGroup4TiffIsOneLittleEndianStripOfTheSameBits)
{
    const int width = 301, height = 157;
    QImage bits(width, height, QImage::Format_Mono);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bits.setPixel(x, y, ((x / 7 + y / 5) % 3 == 0 || x == y) ? 1 : 0);
    const QByteArray tiff = EncodePdfGroup4Tiff(bits, 200);
    ASSERT_TRUE(tiff.startsWith("II*\0")) << "little-endian";
    const QString path = m_dir + QStringLiteral("/g4.tif");
    ASSERT_TRUE(testsupport::WriteBytes(path, tiff));

    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    ASSERT_NE(tif, nullptr);
    uint16_t compression = 0, photometric = 0;
    uint32_t rowsPerStrip = 0;
    float xres = 0;
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xres);
    EXPECT_EQ(compression, COMPRESSION_CCITTFAX4);
    EXPECT_EQ(photometric, PHOTOMETRIC_MINISWHITE) << "1 bits are black";
    EXPECT_EQ(TIFFNumberOfStrips(tif), 1u);
    EXPECT_EQ(rowsPerStrip, uint32_t(height));
    EXPECT_EQ(xres, 200.0f);
    std::vector<unsigned char> row(size_t(TIFFScanlineSize(tif)));
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
        ASSERT_EQ(TIFFReadScanline(tif, row.data(), uint32_t(y)), 1);
        for (int x = 0; x < width; ++x)
            wrong += ((row[size_t(x / 8)] >> (7 - x % 8)) & 1) != bits.pixelIndex(x, y);
    }
    TIFFClose(tif);
    EXPECT_EQ(wrong, 0);

    quint32 offset = 0, length = 0;
    ASSERT_EQ(ReadTiffStrips(path, &offset, &length), 1);
    EXPECT_EQ(quint64(offset), FirstStripOffset(path));
}

TEST_F(PdfImageTest, BitmapsOfEachDepthBecomeTheirKindOfPicture)
{
    QImage colour(1000, 500, QImage::Format_RGB32);
    colour.fill(qRgb(30, 120, 220));
    QImage grey(1000, 500, QImage::Format_Indexed8);
    QList<QRgb> ramp;
    for (int i = 0; i < 256; ++i)
        ramp << qRgb(i, i, i);
    grey.setColorTable(ramp);
    grey.fill(90);
    QImage mono(1000, 500, QImage::Format_Mono);
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    mono.fill(1);
    for (int x = 0; x < 1000; ++x)
        mono.setPixel(x, x / 2, 0);

    const struct {
        const char* name;
        QImage image;
        int bits;
    } cases[] = {{"colour", colour, 24}, {"grey", grey, 8}, {"bilevel", mono, 1}};
    for (const auto& c : cases) {
        QByteArray bmp;
        QBuffer buffer(&bmp);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        ASSERT_TRUE(c.image.save(&buffer, "BMP"));
        CLead picture;
        ASSERT_EQ(picture.LoadMemory(bmp, 0, 1, 1, qint32(bmp.size())), IMG_SUCCESS) << c.name;
        ASSERT_EQ(picture.PictureBits(), c.bits) << c.name;
        CPdfPageSource source;
        source.SetPixelSize(1000, 500, 100);
        ASSERT_EQ(PreparePdfImage(source, picture, c.bits), 1) << c.name;
        ASSERT_EQ(source.GetImageCount(), 1);
        const PdfImageInfo& info = source.GetImage(0);
        EXPECT_EQ(info.bits, c.bits) << c.name;
        EXPECT_EQ(info.pixelWidth, 1000);
        EXPECT_EQ(info.pixelHeight, 500);
        EXPECT_EQ(info.width, 720) << "72 x 1001 / 100";
        EXPECT_EQ(info.height, 360);
        EXPECT_EQ(info.x, 0);
        EXPECT_EQ(info.length, info.data.size());
        if (c.bits == 1) {
            EXPECT_FALSE(info.data.startsWith("\xFF\xD8"));
            EXPECT_GT(info.length, 0);
        } else {
            QImage decoded;
            ASSERT_TRUE(decoded.loadFromData(info.data, "JPEG")) << c.name;
            EXPECT_EQ(decoded.size(), QSize(1000, 500));
            EXPECT_EQ(decoded.format() == QImage::Format_Grayscale8, c.bits == 8) << c.name;
            EXPECT_NEAR(qRed(decoded.pixel(500, 250)), qRed(c.image.pixel(500, 250)), 3) << c.name;
            EXPECT_NEAR(qBlue(decoded.pixel(500, 250)), qBlue(c.image.pixel(500, 250)), 3) << c.name;
        }
    }

    // No picture gives no image; no resolution counts as 72.
    CPdfPageSource source;
    source.SetPixelSize(10, 10, 0);
    CLead empty;
    EXPECT_EQ(PreparePdfImage(source, empty, 24), 0);
    EXPECT_EQ(source.GetImageCount(), 0);
    CLead small;
    ASSERT_EQ(small.SetImage(colour.copy(0, 0, 143, 71)), IMG_SUCCESS);
    ASSERT_EQ(PreparePdfImage(source, small, 24), 1);
    EXPECT_EQ(source.GetImage(0).width, 144);
    EXPECT_EQ(source.GetImage(0).height, 72);
}

} // namespace
