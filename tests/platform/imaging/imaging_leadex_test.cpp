// The class over the imaging control: guarded loads and their two repairs of
// 1-bit pictures, saves that reset the TIFF orientation, and the orientation
// reset itself.
#include "platform/imaging/leadex.h"
#include "support/imaging_fixtures.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QWidget>
#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>
#include <vector>

using namespace imagingtest;

namespace {

void put16(QByteArray& a, int at, int v)
{
    a[at] = char(v & 0xFF);
    a[at + 1] = char((v >> 8) & 0xFF);
}

void put32le(QByteArray& a, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        a[at + i] = char((v >> (8 * i)) & 0xFF);
}

void put32be(QByteArray& a, quint32 v)
{
    for (int i = 3; i >= 0; --i)
        a.append(char((v >> (8 * i)) & 0xFF));
}

// A 1-bit PCX of 16 x 2 pixels: the left 8 pixels of each row are bit 1. Its
// colour map begins with the six given bytes.
QByteArray onePcx(const QByteArray& firstColors)
{
    QByteArray pcx(128, '\0');
    pcx[0] = 0x0A;
    pcx[1] = 5;
    pcx[2] = 1;
    pcx[3] = 1;
    put16(pcx, 8, 15);
    put16(pcx, 10, 1);
    put16(pcx, 12, 72);
    put16(pcx, 14, 72);
    for (int i = 0; i < firstColors.size(); ++i)
        pcx[16 + i] = firstColors[i];
    pcx[65] = 1;
    put16(pcx, 66, 2);
    for (int row = 0; row < 2; ++row)
        pcx.append("\xC1\xFF\xC1\x00", 4); // runs of one byte: 0xFF then 0x00
    return pcx;
}

const QByteArray kZeroMap(6, '\0');
const QByteArray kWhiteBlack("\xFF\xFF\xFF\x00\x00\x00", 6);

// A container of the given pages; `offsets` overrides the page offsets.
QByteArray dcx(const QList<QByteArray>& pages, const QList<quint32>& offsets = {})
{
    QByteArray out(4 + 4 * (pages.size() + 1), '\0');
    put32le(out, 0, 0x3ADE68B1);
    for (int i = 0; i < pages.size(); ++i) {
        put32le(out, 4 + 4 * i, i < offsets.size() ? offsets[i] : quint32(out.size()));
        out += pages[i];
    }
    return out;
}

// A 1-bit Sun raster of 16 x 2 pixels, left half bit 1, with or without a map.
QByteArray oneRaster(bool withMap)
{
    QByteArray ras;
    put32be(ras, 0x59A66A95);
    put32be(ras, 16);
    put32be(ras, 2);
    put32be(ras, 1);
    put32be(ras, 4);
    put32be(ras, 1);
    put32be(ras, withMap ? 1 : 0);
    put32be(ras, withMap ? 6 : 0);
    if (withMap)
        ras.append("\x00\xFF\x00\xFF\x00\xFF", 6); // entry 0 black, entry 1 white
    ras.append("\xFF\x00\xFF\x00", 4);
    return ras;
}

QString writeTemp(const QByteArray& bytes, const QString& name)
{
    const QString path = testsupport::MakeTempDir() + QLatin1Char('/') + name;
    EXPECT_TRUE(testsupport::WriteBytes(path, bytes));
    return path;
}

TEST(ImagingLeadEx, OneBitPcxPaletteRepair)
{
    struct Row {
        const char* name;
        QByteArray map;
        QRgb bitOne; // the colour of the pixels whose bit is 1
    };
    const Row rows[] = {
        {"all-zero map shows black on white", kZeroMap, qRgb(255, 255, 255)},
        {"white then black is kept", kWhiteBlack, qRgb(0, 0, 0)},
        {"any other map becomes black then white", QByteArray("\x10\x20\x30\x40\x50\x60", 6),
            qRgb(255, 255, 255)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const QByteArray file = onePcx(r.map);
        const QString path = writeTemp(file, QStringLiteral("mono.pcx"));
        CLeadEx control;
        ASSERT_EQ(control.LoadImageGuarded(path, 0, 1, 1, 1), 0);
        EXPECT_EQ(control.PictureBits(), 1);
        const QImage pixels = Pixels(control);
        EXPECT_EQ(pixels.pixel(0, 0), r.bitOne);
        EXPECT_NE(pixels.pixel(12, 1), r.bitOne);
        // The file and the caller's block stay as they were.
        EXPECT_EQ(testsupport::ReadBytes(path), file);
        const QByteArray block = file;
        ASSERT_EQ(control.LoadImageFromMemoryGuarded(block, 0, 1, 1, block.size()), 0);
        EXPECT_EQ(block, file);
        EXPECT_EQ(Pixels(control).pixel(0, 0), r.bitOne);
    }
}

TEST(ImagingLeadEx, DcxRepairsThePageAsked)
{
    // Page 1 is white on black by its map; page 2 has an empty map.
    const QByteArray container = dcx({onePcx(kWhiteBlack), onePcx(kZeroMap)});
    CLeadEx control;
    ASSERT_EQ(control.Info().ReadMemoryInfo(container, 2000, container.size()), 0);
    EXPECT_EQ(control.Info().InfoPageCount(), 2);
    ASSERT_EQ(control.LoadImageFromMemoryGuarded(container, 0, 2, 1, container.size()), 0);
    EXPECT_EQ(Pixels(control).pixel(0, 0), qRgb(255, 255, 255));
    ASSERT_EQ(control.LoadImageFromMemoryGuarded(container, 0, 1, 1, container.size()), 0);
    EXPECT_EQ(Pixels(control).pixel(0, 0), qRgb(0, 0, 0));

    // A container with one page is repaired at its page, not at 16.
    const QByteArray single = dcx({onePcx(kZeroMap)});
    ASSERT_EQ(control.LoadImageFromMemoryGuarded(single, 0, 1, 1, single.size()), 0);
    EXPECT_EQ(Pixels(control).pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(single, dcx({onePcx(kZeroMap)}));

    // A page whose table entry lies beyond the data, and a page offset past the end.
    EXPECT_EQ(control.LoadImageFromMemoryGuarded(single.left(8 + 128 + 8), 0, 40, 1, 8 + 128 + 8), -1);
    const QByteArray broken = dcx({onePcx(kZeroMap), onePcx(kZeroMap)}, {16, 0x7FFFFFF0});
    EXPECT_NE(control.LoadImageFromMemoryGuarded(broken, 0, 2, 1, broken.size()), 0);
}

TEST(ImagingLeadEx, OneBitSunRasterWithoutMapIsInverted)
{
    CLeadEx control;
    // Without a map a set bit is black.
    const QString plain = writeTemp(oneRaster(false), QStringLiteral("plain.ras"));
    ASSERT_EQ(control.LoadImageGuarded(plain, 0, 1, 1, 1), 0);
    EXPECT_EQ(Pixels(control).pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(Pixels(control).pixel(15, 0), qRgb(255, 255, 255));
    // With a map the map decides.
    const QString mapped = writeTemp(oneRaster(true), QStringLiteral("mapped.ras"));
    ASSERT_EQ(control.LoadImageGuarded(mapped, 0, 1, 1, 1), 0);
    EXPECT_EQ(Pixels(control).pixel(0, 0), qRgb(255, 255, 255));
    // A plain load of the control shows the raster as stored; only the class turns it.
    CLead raw;
    ASSERT_EQ(raw.LoadFile(plain, 0, 1, 1), 0);
    EXPECT_EQ(Pixels(raw).pixel(0, 0), qRgb(255, 255, 255));
}

TEST(ImagingLeadEx, GuardedLoadFailures)
{
    CLeadEx control;
    const QString dir = testsupport::MakeTempDir();
    EXPECT_EQ(control.LoadImageGuarded(dir + QStringLiteral("/missing.jpg"), 0, 1, 1, 1), -1);
    EXPECT_EQ(control.LoadImageGuarded(dir, 0, 1, 1, 1), -1);
    EXPECT_NE(control.LoadImageGuarded(dir + QStringLiteral("/missing.jpg"), 0, 1, 1, 0), 0);
    EXPECT_EQ(control.LoadImageFromMemoryGuarded(QByteArray(), 0, 1, 1, 0), -1);

    // A BMP goes through memory: one the control cannot load gives its status.
    QByteArray bmp = QtBmp(MakePhoto(8, 8));
    ASSERT_EQ(control.LoadImageGuarded(writeTemp(bmp, QStringLiteral("ok.bmp")), 0, 1, 1, 1), 0);
    EXPECT_EQ(control.LoadedFormat(), 6);
    put32le(bmp, 30, 4); // a JPEG-compressed bitmap
    EXPECT_EQ(control.LoadImageGuarded(writeTemp(bmp, QStringLiteral("jpeg.bmp")), 0, 1, 1, 1),
        IMG_ERROR_COMPRESSION);
    EXPECT_EQ(control.LoadImageGuarded(writeTemp(bmp.left(40), QStringLiteral("cut.bmp")), 0, 1, 1, 1),
        IMG_ERROR_FILE_READ);
    // A block shorter than the size it is said to have is read no further than it goes.
    const QByteArray good = QtBmp(MakePhoto(8, 8));
    EXPECT_EQ(control.LoadImageFromMemoryGuarded(good, 0, 1, 1, good.size() * 4), 0);
    EXPECT_EQ(control.LoadImageFromMemoryGuarded(good.left(60), 0, 1, 1, good.size()), IMG_ERROR_FILE_READ);
}

uint16_t orientationOf(const QString& path)
{
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif)
        return 0;
    uint16_t o = 0;
    if (!TIFFGetField(tif, TIFFTAG_ORIENTATION, &o))
        o = 0;
    TIFFClose(tif);
    return o;
}

TEST(ImagingLeadEx, SavedTiffHasOrientationOne)
{
    // A TIFF of 8 x 4 pixels, stored turned (the top row is the right column).
    const QString source = testsupport::MakeTempDir() + QStringLiteral("/turned.tif");
    TIFF* tif = TIFFOpen(QFile::encodeName(source).constData(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 8u);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 4u);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_RIGHTTOP);
    for (uint32_t y = 0; y < 4; ++y) {
        uint8_t row[8] = {};
        row[0] = 255; // the first stored column
        TIFFWriteScanline(tif, row, y, 0);
    }
    TIFFClose(tif);
    ASSERT_EQ(orientationOf(source), ORIENTATION_RIGHTTOP);

    CLeadEx control;
    ASSERT_EQ(control.LoadImageGuarded(source, 0, 1, 1, 1), 0);
    // Loaded upright: 4 wide, 8 high, the stored first column is now the top row.
    EXPECT_EQ(control.PictureWidth(), 4);
    EXPECT_EQ(control.PictureHeight(), 8);
    EXPECT_EQ(Pixels(control).pixel(2, 0), qRgb(255, 255, 255));
    EXPECT_EQ(Pixels(control).pixel(2, 7), qRgb(0, 0, 0));

    const QString target = testsupport::MakeTempDir() + QStringLiteral("/saved.tif");
    ASSERT_EQ(control.SaveImageFixTiff(target, 3, 8, 0, 0), 0);
    EXPECT_EQ(orientationOf(target), ORIENTATION_TOPLEFT);
    QByteArray block;
    qint32 size = 0;
    ASSERT_EQ(control.SaveImageToMemoryFixTiff(&block, 17, 8, 0, &size), 0);
    EXPECT_EQ(size, block.size());
    const QString fromMemory = writeTemp(block, QStringLiteral("memory.tif"));
    EXPECT_EQ(orientationOf(fromMemory), ORIENTATION_TOPLEFT);
}

TEST(ImagingLeadEx, JpegSavesAreLeftAsEncoded)
{
    CLeadEx control;
    ASSERT_EQ(control.LoadMemory(QtBmp(MakePhoto(40, 30)), 0, 1, 1, 0), 0);
    for (short format : {10, 98, 101}) {
        SCOPED_TRACE(format);
        QByteArray plain;
        ASSERT_EQ(control.SaveMemory(&plain, format, 24, 2, nullptr), 0);
        QByteArray fixed;
        ASSERT_EQ(control.SaveImageToMemoryFixTiff(&fixed, format, 24, 2, nullptr), 0);
        EXPECT_EQ(fixed, plain);
        const QString path = testsupport::MakeTempDir() + QStringLiteral("/photo.jpg");
        ASSERT_EQ(control.SaveImageFixTiff(path, format, 24, 2, 0), 0);
        EXPECT_EQ(testsupport::ReadBytes(path), plain);
    }
}

TEST(ImagingLeadEx, GifSaveReducesTheControlsPicture)
{
    CLeadEx control;
    ASSERT_EQ(control.LoadMemory(QtBmp(MakePhoto(40, 30)), 0, 1, 1, 0), 0);
    const QString path = testsupport::MakeTempDir() + QStringLiteral("/few.gif");
    ASSERT_EQ(control.SaveImageFixTiff(path, 2, 4, 0, 0), 0);
    EXPECT_EQ(control.PictureBits(), 4);
    const QImage held = Pixels(control);
    QSet<QRgb> colours;
    for (int y = 0; y < held.height(); ++y)
        for (int x = 0; x < held.width(); ++x)
            colours.insert(held.pixel(x, y));
    EXPECT_LE(colours.size(), 16);
    CLead again;
    ASSERT_EQ(again.LoadFile(path, 0, 1, 1), 0);
    EXPECT_EQ(again.PictureBits(), 4);
    EXPECT_TRUE(SamePixels(Pixels(again), held));
}

TEST(ImagingLeadEx, SaveFailuresKeepTheOldFile)
{
    CLeadEx control;
    ASSERT_EQ(control.LoadMemory(QtBmp(MakePhoto(16, 16)), 0, 1, 1, 0), 0);
    const QString dir = testsupport::MakeTempDir();
    const QString path = dir + QStringLiteral("/kept.png");
    ASSERT_TRUE(testsupport::WriteBytes(path, "old"));
    // A format that cannot be written, and a depth that the format cannot take.
    EXPECT_EQ(control.SaveImageFixTiff(path, 5, 24, 0, 0), IMG_ERROR_FORMAT_NOT_WRITABLE);
    EXPECT_EQ(control.SaveImageFixTiff(path, 29, 24, 0, 0), IMG_ERROR_BITS_NOT_SUPPORTED);
    EXPECT_EQ(testsupport::ReadBytes(path), QByteArray("old"));
    // A folder that cannot be written to.
    const QString locked = dir + QStringLiteral("/locked");
    ASSERT_TRUE(QDir().mkpath(locked));
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    if (::geteuid() != 0) { // root writes anywhere
        EXPECT_EQ(control.SaveImageFixTiff(locked + QStringLiteral("/x.png"), 75, 24, 0, 0),
            IMG_ERROR_WRITE_PROTECTED);
    }
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(control.SaveImageFixTiff(dir + QStringLiteral("/no/such/folder.png"), 75, 24, 0, 0),
        IMG_ERROR_FILE_OPEN);
    // Nothing but the saved files is left behind.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// ---- the orientation reset

// A little-endian TIFF header followed by directories of (tag, type, count, value)
// entries at the given offsets.
struct Entry {
    quint16 tag, type;
    quint32 count, value;
};
struct Directory {
    quint32 offset;
    std::vector<Entry> entries;
    quint32 next;
};

QByteArray tiffStream(
    const std::vector<Directory>& dirs, int length, const char* order = "II", int magic = 42)
{
    QByteArray b(length, '\0');
    b[0] = order[0];
    b[1] = order[1];
    put16(b, 2, magic);
    put32le(b, 4, dirs.empty() ? 8 : dirs[0].offset);
    for (const Directory& d : dirs) {
        if (int(d.offset) + 2 > length)
            continue;
        put16(b, int(d.offset), int(d.entries.size()));
        int at = int(d.offset) + 2;
        for (const Entry& e : d.entries) {
            if (at + 12 <= length) {
                put16(b, at, e.tag);
                put16(b, at + 2, e.type);
                put32le(b, at + 4, e.count);
                put32le(b, at + 8, e.value);
            }
            at += 12;
        }
        if (at + 4 <= length)
            put32le(b, at, d.next);
    }
    return b;
}

TEST(ImagingLeadEx, ResetTiffOrientationCases)
{
    const Entry width{256, 3, 1, 10};
    const Entry turned{274, 3, 1, 6};
    struct Row {
        const char* name;
        QByteArray stream;
        int result;
        int valueAt; // where the Orientation value lies (-1: not checked)
    };
    const Row rows[] = {
        {"shorter than a header", QByteArray("II*\0\x08\0\0", 7), 1, -1},
        {"big-endian is not touched", tiffStream({{8, {width, turned}, 0}}, 64, "MM"), 2, -1},
        {"not 42", tiffStream({{8, {width, turned}, 0}}, 64, "II", 43), 2, -1},
        {"directory beyond the data", tiffStream({{80, {turned}, 0}}, 64), 1, -1},
        {"empty directory", tiffStream({{8, {}, 0}}, 64), 2, -1},
        {"found in the first directory", tiffStream({{8, {width, turned}, 0}}, 64), 0, 8 + 2 + 12 + 8},
        {"found in the second directory", tiffStream({{8, {width}, 30}, {30, {width, turned}, 0}}, 64), 0,
            30 + 2 + 12 + 8},
        {"a LONG orientation", tiffStream({{8, {{274, 4, 1, 6}}, 0}}, 64), 2, -1},
        {"two values", tiffStream({{8, {{274, 3, 2, 6}}, 0}}, 64), 2, -1},
        {"no orientation", tiffStream({{8, {width}, 0}}, 64), 3, -1},
        {"an entry cut off", tiffStream({{8, {width, width, turned}, 0}}, 40), 1, -1},
        {"next offset cut off", tiffStream({{8, {width}, 0}}, 23), 1, -1},
        {"tag beyond the first 1024 bytes", tiffStream({{2000, {turned}, 0}}, 1024), 1, -1},
        {"directories in a circle", tiffStream({{8, {width}, 30}, {30, {width}, 8}}, 64), 1, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        QByteArray b = r.stream;
        const QByteArray before = b;
        EXPECT_EQ(
            CLeadEx::ResetTiffOrientation(reinterpret_cast<unsigned char*>(b.data()), b.size()), r.result);
        if (r.result == 0) {
            EXPECT_EQ(b.mid(r.valueAt, 4), QByteArray("\x01\0\0\0", 4));
            b.replace(r.valueAt, 4, before.mid(r.valueAt, 4));
        }
        EXPECT_EQ(b, before); // nothing else changes
    }
}

TEST(ImagingLeadEx, CreateImagingControlMakesAHiddenChild)
{
    QWidget parent;
    CLeadEx control;
    ASSERT_EQ(control.CreateImagingControl(&parent, 2000), 0);
    ASSERT_NE(control.View().GetWindow(), nullptr);
    EXPECT_EQ(control.View().GetWindow()->parentWidget(), &parent);
    EXPECT_FALSE(control.View().GetWindow()->isVisibleTo(&parent));
    EXPECT_EQ(control.View().GetWindow()->geometry(), QRect(0, 0, 32, 32));
    EXPECT_EQ(control.View().GetDlgCtrlID(), 2000);
    // The progress relay starts clear and the class leaves it alone.
    EXPECT_EQ(control.m_pProgressWnd, nullptr);
    EXPECT_EQ(control.m_bProgressCancelled, 0);
    control.View().DestroyWindow();
    EXPECT_EQ(control.View().GetWindow(), nullptr);
}

} // namespace
