// Save and load at every depth that the format tables offer, checked against the
// picture before the save and against a decoder that is not ours (Qt's readers,
// or ImageMagick's for the formats Qt lacks).
#include "platform/imaging/formattables.h"
#include "platform/imaging/lead.h"
#include "support/imaging_fixtures.h"
#include "support/testenv.h"

#include <Magick++.h>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>
#include <string>
#include <tiffio.h>
#include <vector>

using namespace imagingtest;

namespace {

QImage magickDecode(const QByteArray& bytes, const char* coder)
{
    static bool once = (Magick::InitializeMagick(nullptr), true);
    (void)once;
    try {
        Magick::Image image;
        image.magick(coder);
        image.read(Magick::Blob(bytes.constData(), size_t(bytes.size())));
        QImage out(int(image.columns()), int(image.rows()), QImage::Format_RGB32);
        std::vector<uint8_t> buf(image.columns() * image.rows() * 4);
        image.write(0, 0, image.columns(), image.rows(), "BGRA", Magick::CharPixel, buf.data());
        for (int y = 0; y < out.height(); ++y)
            std::memcpy(out.scanLine(y), buf.data() + size_t(y) * image.columns() * 4, image.columns() * 4);
        return out.convertToFormat(QImage::Format_RGB32);
    } catch (const std::exception& e) {
        ADD_FAILURE() << "ImageMagick cannot read " << coder << ": " << e.what();
        return QImage();
    }
}

// Decodes the saved bytes with a reader that is not ours.
QImage independentDecode(short format, const QByteArray& bytes)
{
    switch (format) {
    case 10:
    case 21:
    case 23:
    case 98:
    case 101:
        return QImage::fromData(bytes, "JPEG").convertToFormat(QImage::Format_RGB32);
    case 75:
        return QImage::fromData(bytes, "PNG").convertToFormat(QImage::Format_RGB32);
    case 2:
        return QImage::fromData(bytes, "GIF").convertToFormat(QImage::Format_RGB32);
    case 6:
    case 84:
        return QImage::fromData(bytes, "BMP").convertToFormat(QImage::Format_RGB32);
    case 14:
    case 74:
        return magickDecode(bytes, "BMP");
    case 1:
        return magickDecode(bytes, "PCX");
    case 55:
        return magickDecode(bytes, "SUN");
    default:
        return magickDecode(bytes, "TIFF");
    }
}

struct Case {
    short format;
    int bits; // 0: 8-bit grey
};

std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    return "format" + std::to_string(info.param.format) + "_bits" + std::to_string(info.param.bits);
}

// Every depth that the table offers for the formats under test.
std::vector<Case> offeredDepths()
{
    static const short formats[]
        = {10, 21, 23, 98, 101, 75, 6, 84, 14, 74, 2, 3, 17, 87, 25, 27, 28, 29, 11, 1, 55};
    static const int bitOf[] = {1, 2, 3, 4, 5, 6, 7, 8, 16, 24, 32};
    std::vector<Case> cases;
    for (short f : formats) {
        quint32 mask = 0;
        EXPECT_FALSE(GetFormatColorDepths(f, &mask)) << f;
        for (int i = 0; i < 11; ++i)
            if (mask & (1u << i))
                cases.push_back({f, bitOf[i]});
        if (mask & 0x8000)
            cases.push_back({f, 0});
    }
    return cases;
}

// The depth a picture saved at `bits` comes back with.
int reloadedBits(short format, int bits)
{
    if (bits == 0)
        return 8;
    if (format == 17 || format == 87) // TIFF stores 2, 4 or 8 bits per index, and colour as RGB
        return bits == 3 ? 4 : bits >= 5 && bits <= 8 ? 8 : bits == 16 ? 24 : bits;
    if (format == 55 && bits == 4) // a 16-colour raster is written with 8-bit indices
        return 8;
    return bits;
}

bool lossy(short format)
{
    return format == 10 || format == 21 || format == 23 || format == 98 || format == 101 || format == 11
        || format == 22 || format == 24;
}

class RoundTrip : public ::testing::TestWithParam<Case>
{
};

TEST_P(RoundTrip, KeepsDepthAndPixels)
{
    const Case c = GetParam();
    CLead control;
    LoadTestPicture(control, c.bits);
    if ((c.format >= 25 && c.format <= 29) || (c.bits == 1 && (c.format == 1 || c.format == 55))) {
        // Fax pages are black and white, and so are 1-bit PCX and Sun rasters to
        // every reader.
        control.SetPaletteEntry(0, 0x000000);
        control.SetPaletteEntry(1, 0xFFFFFF);
        ASSERT_EQ(control.SetColorResolution(1, IMG_PALETTE_GIVEN, 0, 2), 0);
    }
    const QImage before = Pixels(control);
    ASSERT_FALSE(before.isNull());

    QByteArray bytes;
    qint32 size = 0;
    ASSERT_EQ(control.SaveMemory(&bytes, c.format, short(c.bits == 0 ? 8 : c.bits), 2, &size), 0);
    ASSERT_EQ(size, bytes.size());

    // Through a file as well: the same bytes land on disk.
    const QString path = testsupport::MakeTempDir() + QStringLiteral("/picture");
    ASSERT_EQ(control.SaveFile(path, c.format, short(c.bits == 0 ? 8 : c.bits), 2, 0), 0);
    EXPECT_EQ(testsupport::ReadBytes(path), bytes);

    CLead again;
    ASSERT_EQ(again.Info().ReadFileInfo(path, 1, 0), 0);
    // A grey JPEG stream has no subsampling to tell its variant by.
    const bool greyJpeg = c.bits == 0 && (c.format == 21 || c.format == 23);
    const short expectedFormat = greyJpeg ? 10 : c.format;
    EXPECT_EQ(again.Info().InfoFormat(), expectedFormat);
    EXPECT_EQ(again.Info().InfoBits(), reloadedBits(c.format, c.bits));
    EXPECT_EQ(again.Info().InfoWidth(), before.width());
    EXPECT_EQ(again.Info().InfoFileSize(), bytes.size());
    ASSERT_EQ(again.LoadFile(path, 0, 1, 1), 0);
    EXPECT_EQ(again.PictureBits(), reloadedBits(c.format, c.bits));
    EXPECT_EQ(again.LoadedFormat(), expectedFormat);
    if (c.bits == 0) {
        EXPECT_EQ(again.IsGrayscale(), 1);
    }
    const QImage after = Pixels(again);
    const QImage other = independentDecode(c.format, bytes);
    if (lossy(c.format)) {
        EXPECT_LT(MeanDifference(before, after), 3.0);
        EXPECT_LT(MeanDifference(before, other), 3.0);
    } else {
        EXPECT_TRUE(SamePixels(after, before));
        if (c.bits == 16) {
            // Readers widen 5-bit channels with different rounding.
            EXPECT_LE(MaxDifference(other, before), 7);
        } else if (c.bits == 1 && (c.format == 1 || c.format == 55)) {
            // ImageMagick ignores the colour map of 1-bit PCX files and reads 1-bit
            // rasters with a map inverted; nothing to compare with.
        } else if (c.format == 74 && c.bits <= 8) {
            // ImageMagick reads the palette of an OS/2 2.x header from the wrong place.
        } else {
            EXPECT_TRUE(SamePixels(other, before));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(OfferedDepths, RoundTrip, ::testing::ValuesIn(offeredDepths()), caseName);

// Formats that go through ImageMagick come back as saved, except where noted.
TEST(ImagingRoundTrip, RarerFormatsThroughMagick)
{
    struct Row {
        short format;
        int bits, reloaded;
        const char* coder;
    };
    const Row rows[] = {
        {4, 8, 8, "TGA"}, {4, 16, 24, "TGA"}, // 16-bit TARGA is written as 24 bits
        {4, 24, 24, "TGA"}, {4, 32, 32, "TGA"}, {76, 1, 24, "PSD"},
        {76, 8, 24, "PSD"}, // palette pictures go into Photoshop files as colour
        {76, 0, 8, "PSD"}, {76, 24, 24, "PSD"},
        {91, 24, 32, "ICO"}, // an icon comes back with its transparency mask as alpha
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.format) + "/" + std::to_string(r.bits));
        CLead control;
        LoadTestPicture(control, r.bits, 32, 24);
        const QImage before = Pixels(control);
        QByteArray bytes;
        ASSERT_EQ(control.SaveMemory(&bytes, r.format, short(r.bits == 0 ? 8 : r.bits), 0, nullptr), 0);
        CLead again;
        ASSERT_EQ(again.Info().ReadMemoryInfo(bytes, 1, bytes.size()), 0);
        EXPECT_EQ(again.Info().InfoFormat(), r.format);
        EXPECT_EQ(again.Info().InfoBits(), r.reloaded);
        ASSERT_EQ(again.LoadMemory(bytes, 0, 1, 1, bytes.size()), 0);
        EXPECT_EQ(again.PictureBits(), r.reloaded);
        EXPECT_LE(MaxDifference(Pixels(again), before), r.bits == 16 ? 8 : 0);
        EXPECT_LE(MaxDifference(magickDecode(bytes, r.coder), before), r.bits == 16 ? 8 : 0);
    }
}

// A TARGA has no signature; a few bytes whose header claims a huge picture are
// refused before any decoder sees them, from memory and from a file alike.
TEST(ImagingRoundTrip, AFewBytesClaimingAHugeTargaAreRefusedUnread)
{
    auto header = [](int type, int width, int height) {
        QByteArray h(18, '\0');
        h[2] = char(type);
        h[12] = char(width & 0xFF);
        h[13] = char(width >> 8);
        h[14] = char(height & 0xFF);
        h[15] = char(height >> 8);
        h[16] = char(24);
        return h;
    };
    const QByteArray cases[] = {
        header(10, 65000, 65000) + QByteArray(12, '\xFF'), // 30 bytes, run-length
        header(2, 4000, 4000) + QByteArray(1000, '\x10'), // raw, far too short
    };
    const QString dir = testsupport::MakeTempDir(QStringLiteral("tga"));
    for (const QByteArray& bytes : cases) {
        CLead control;
        EXPECT_NE(control.Info().ReadMemoryInfo(bytes, 1, bytes.size()), 0);
        EXPECT_NE(control.LoadMemory(bytes, 0, 1, 1, bytes.size()), 0);
        const QString path = dir + QStringLiteral("/huge.tga");
        ASSERT_TRUE(testsupport::WriteBytes(path, bytes));
        EXPECT_NE(control.Info().ReadFileInfo(path, 1, 0), 0);
        EXPECT_NE(control.LoadFile(path, 0, 1, 1), 0);
    }
    // A small one that holds its pixels still reads.
    QByteArray small = header(2, 2, 2);
    small.append(QByteArray(12, '\x40'));
    CLead control;
    EXPECT_EQ(control.LoadMemory(small, 0, 1, 1, small.size()), 0);
}

// A three-page TIFF written by libtiff: uncompressed colour, LZW palette, G4.
QByteArray threePageTiff(const QString& path)
{
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    EXPECT_NE(tif, nullptr);
    const QImage photo = MakePhoto(40, 30);
    auto header = [&](uint32_t w, uint32_t h, uint16_t bps, uint16_t spp, uint16_t photometric,
                      uint16_t compression) {
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bps);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spp);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, h);
    };
    header(40, 30, 8, 3, PHOTOMETRIC_RGB, COMPRESSION_NONE);
    for (int y = 0; y < 30; ++y) {
        std::vector<uint8_t> row;
        for (int x = 0; x < 40; ++x) {
            const QRgb c = photo.pixel(x, y);
            row.insert(row.end(), {uint8_t(qRed(c)), uint8_t(qGreen(c)), uint8_t(qBlue(c))});
        }
        TIFFWriteScanline(tif, row.data(), uint32_t(y), 0);
    }
    TIFFWriteDirectory(tif);
    header(20, 10, 8, 1, PHOTOMETRIC_PALETTE, COMPRESSION_LZW);
    std::vector<uint16_t> r(256), g(256), b(256);
    for (int i = 0; i < 256; ++i) {
        r[size_t(i)] = uint16_t(i * 257);
        g[size_t(i)] = uint16_t((255 - i) * 257);
        b[size_t(i)] = uint16_t((i * 3 % 256) * 257);
    }
    TIFFSetField(tif, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
    for (int y = 0; y < 10; ++y) {
        std::vector<uint8_t> row(20);
        for (int x = 0; x < 20; ++x)
            row[size_t(x)] = uint8_t(x * 12 + y);
        TIFFWriteScanline(tif, row.data(), uint32_t(y), 0);
    }
    TIFFWriteDirectory(tif);
    header(64, 16, 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4);
    for (int y = 0; y < 16; ++y) {
        std::vector<uint8_t> row(8, 0);
        for (int x = 0; x < 64; ++x)
            if ((x / 8 + y / 4) % 2)
                row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
        TIFFWriteScanline(tif, row.data(), uint32_t(y), 0);
    }
    TIFFWriteDirectory(tif);
    TIFFClose(tif);
    return testsupport::ReadBytes(path);
}

TEST(ImagingRoundTrip, MultiPageTiffReadsEveryPage)
{
    const QString path = testsupport::MakeTempDir() + QStringLiteral("/pages.tif");
    threePageTiff(path);
    CLead control;
    // The page count comes with any page; a page beyond the last describes the last.
    ASSERT_EQ(control.Info().ReadFileInfo(path, 2000, 0), 0);
    EXPECT_EQ(control.Info().InfoPageCount(), 3);
    EXPECT_EQ(control.Info().InfoPage(), 3);
    ASSERT_EQ(control.Info().ReadFileInfo(path, 2, 0), 0);
    EXPECT_EQ(control.Info().InfoPage(), 2);

    struct Page {
        int page;
        short format, bits;
        int width;
    };
    const Page pages[] = {{1, 3, 24, 40}, {2, 17, 8, 20}, {3, 29, 1, 64}};
    for (const Page& p : pages) {
        SCOPED_TRACE(p.page);
        ASSERT_EQ(control.Info().ReadFileInfo(path, p.page, 0), 0);
        EXPECT_EQ(control.Info().InfoFormat(), p.format);
        EXPECT_EQ(control.Info().InfoBits(), p.bits);
        ASSERT_EQ(control.LoadFile(path, 0, p.page, 1), 0);
        EXPECT_EQ(control.PictureBits(), p.bits);
        EXPECT_EQ(control.PictureWidth(), p.width);
    }
    // Page 3 as stored: black where the fax has a set bit.
    const QImage fax = Pixels(control);
    EXPECT_EQ(fax.pixel(8, 0), qRgb(0, 0, 0));
    EXPECT_EQ(fax.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(control.LoadFile(path, 0, 4, 1), IMG_ERROR_PAGE_NOT_FOUND);

    // The palette page keeps its colours exactly.
    ASSERT_EQ(control.LoadFile(path, 0, 2, 1), 0);
    EXPECT_EQ(Pixels(control).pixel(3, 2), qRgb(38, 255 - 38, 38 * 3 % 256));
}

} // namespace
