// Pictures in the rare formats read through the ImageMagick module: MacPaint
// (bare and in its MacBinary wrapper), raw group 3 fax pages and encapsulated
// PostScript without a preview. The fax page is coded by libtiff and the
// PostScript made into EPS by Ghostscript, both at test time; a MacPaint file
// is built by its published layout, as nothing here writes one. Each read is
// checked pixel by pixel against the picture that went in.
#include "platform/imaging/lead.h"
#include "support/imaging_fixtures.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <tiffio.h>
#include <vector>

using namespace imagingtest;

namespace {

// PackBits, one row at a time: runs of two or more equal bytes as a run,
// everything else as literals.
QByteArray PackBits(const QByteArray& row)
{
    QByteArray out;
    qsizetype i = 0;
    while (i < row.size()) {
        qsizetype run = 1;
        while (i + run < row.size() && run < 128 && row[i + run] == row[i])
            ++run;
        if (run >= 2) {
            out.append(char(257 - run)).append(row[i]);
            i += run;
            continue;
        }
        qsizetype literal = 1;
        while (i + literal < row.size() && literal < 128
            && !(i + literal + 1 < row.size() && row[i + literal] == row[i + literal + 1]))
            ++literal;
        out.append(char(literal - 1)).append(row.mid(i, literal));
        i += literal;
    }
    return out;
}

// Whether the MacPaint test picture is black at a point: a black band over the
// left third of rows 40 to 199, and a checker of 8-pixel squares in rows 400
// to 463.
bool PaintBlack(int x, int y)
{
    if (y >= 40 && y < 200 && x < 192)
        return true;
    return y >= 400 && y < 464 && ((x / 8 + y / 8) % 2) == 1;
}

// A MacPaint file: a 512-byte header (version 2, then the 38 fill patterns
// and padding), then 720 rows of 576 pixels, one bit each (1 is black), each
// row packed on its own.
QByteArray MacPaintFile()
{
    QByteArray file(512, '\0');
    file[3] = 2;
    for (int i = 4; i < 4 + 38 * 8; ++i)
        file[i] = char(i * 37);
    for (int y = 0; y < 720; ++y) {
        QByteArray row(72, '\0');
        for (int x = 0; x < 576; ++x)
            if (PaintBlack(x, y))
                row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        file += PackBits(row);
    }
    return file;
}

// The same file behind the 128-byte MacBinary header that carries it between
// systems: its name, type "PNTG" and creator "MPNT", the data fork's length.
QByteArray MacBinaryPaintFile()
{
    const QByteArray data = MacPaintFile();
    QByteArray header(128, '\0');
    const QByteArray name("picture");
    header[1] = char(name.size());
    header.replace(2, name.size(), name);
    header.replace(65, 8, "PNTGMPNT");
    for (int i = 0; i < 4; ++i)
        header[83 + i] = char((data.size() >> (24 - 8 * i)) & 0xFF);
    return header + data;
}

// The page coded by libtiff as one-dimensional group 3 data with an
// end-of-line code before each line, taken out of its TIFF strip: what a fax
// program writes as a raw page. A black bar over 100 pixels of rows 10 to 29
// and a narrow black column at 1000 to 1015 in every row.
bool FaxBlack(int x, int y)
{
    return (y >= 10 && y < 30 && x >= 200 && x < 300) || (x >= 1000 && x < 1016);
}

QByteArray RawFaxPage(const QString& dir, int width, int height)
{
    const QString path = dir + QStringLiteral("/page.tif");
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    EXPECT_NE(tif, nullptr);
    if (!tif)
        return QByteArray();
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(height));
    for (int y = 0; y < height; ++y) {
        std::vector<uint8_t> row(size_t(width / 8), 0);
        for (int x = 0; x < width; ++x)
            if (FaxBlack(x, y))
                row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
        TIFFWriteScanline(tif, row.data(), uint32_t(y), 0);
    }
    TIFFClose(tif);
    tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif)
        return QByteArray();
    QByteArray raw(qsizetype(TIFFRawStripSize(tif, 0)), '\0');
    const tmsize_t read = TIFFReadRawStrip(tif, 0, raw.data(), tmsize_t(raw.size()));
    TIFFClose(tif);
    return read > 0 ? raw.left(qsizetype(read)) : QByteArray();
}

QString Ghostscript()
{
    return QStandardPaths::findExecutable(QStringLiteral("gs"));
}

// An EPS file of a 120 x 80 point picture, red on the left half and blue on
// the right, written by Ghostscript's EPS writer from a PostScript program.
QByteArray EpsFile(const QString& dir)
{
    const QString program = dir + QStringLiteral("/picture.ps");
    EXPECT_TRUE(testsupport::WriteBytes(program,
        "%!PS-Adobe-3.0 EPSF-3.0\n"
        "%%BoundingBox: 0 0 120 80\n"
        "%%EndComments\n"
        "1 0 0 setrgbcolor 0 0 60 80 rectfill\n"
        "0 0 1 setrgbcolor 60 0 60 80 rectfill\n"
        "showpage\n"));
    const QString eps = dir + QStringLiteral("/picture.eps");
    QProcess gs;
    gs.start(Ghostscript(),
        {QStringLiteral("-q"), QStringLiteral("-dSAFER"), QStringLiteral("-dBATCH"),
            QStringLiteral("-dNOPAUSE"), QStringLiteral("-dEPSCrop"), QStringLiteral("-sDEVICE=eps2write"),
            QStringLiteral("-sOutputFile=") + eps, program});
    EXPECT_TRUE(gs.waitForFinished(-1));
    EXPECT_EQ(gs.exitCode(), 0) << gs.readAllStandardError().constData();
    return testsupport::ReadBytes(eps);
}

// The DOS EPS wrapper around a PostScript program, with no preview: the
// 30-byte header gives the program's place and zero for both previews.
QByteArray DosEps(const QByteArray& program)
{
    QByteArray header(30, '\0');
    const quint32 fields[] = {0xC6D3D0C5u, 30, quint32(program.size()), 0, 0, 0, 0};
    for (int f = 0; f < 7; ++f)
        for (int i = 0; i < 4; ++i)
            header[f * 4 + i] = char((fields[f] >> (8 * i)) & 0xFF);
    header[28] = char(0xFF);
    header[29] = char(0xFF);
    return header + program;
}

// Reads the bytes from memory and from a file, checks the format and size
// both ways, and hands back the picture read.
QImage ReadBothWays(const QByteArray& bytes, const QString& path, short format, int width, int height)
{
    CLead fromMemory;
    EXPECT_EQ(fromMemory.Info().ReadMemoryInfo(bytes, 1, qint32(bytes.size())), 0);
    EXPECT_EQ(fromMemory.Info().InfoFormat(), format);
    EXPECT_EQ(int(fromMemory.Info().InfoWidth()), width);
    EXPECT_EQ(int(fromMemory.Info().InfoHeight()), height);
    EXPECT_EQ(fromMemory.LoadMemory(bytes, 0, 1, 1, qint32(bytes.size())), 0);
    EXPECT_TRUE(testsupport::WriteBytes(path, bytes));
    CLead fromFile;
    EXPECT_EQ(fromFile.Info().ReadFileInfo(path, 1, 0), 0);
    EXPECT_EQ(fromFile.Info().InfoFormat(), format);
    EXPECT_EQ(fromFile.LoadFile(path, 0, 1, 1), 0);
    EXPECT_EQ(int(fromFile.PictureWidth()), width);
    EXPECT_EQ(int(fromFile.PictureHeight()), height);
    const QImage memoryPixels = Pixels(fromMemory), filePixels = Pixels(fromFile);
    EXPECT_TRUE(SamePixels(memoryPixels, filePixels));
    return filePixels;
}

// The points where a black-and-white picture differs from the rule.
template <typename Rule> int WrongPixels(const QImage& image, Rule black)
{
    int wrong = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            wrong += (qGray(image.pixel(x, y)) < 128) != black(x, y);
    return wrong;
}

} // namespace

TEST(RareFormats, AMacPaintPictureReadsBareAndInItsWrapper)
{
    const QString dir = testsupport::MakeTempDir(QStringLiteral("macpaint"));
    const QByteArray files[] = {MacPaintFile(), MacBinaryPaintFile()};
    for (const QByteArray& bytes : files) {
        SCOPED_TRACE(bytes.size());
        const QImage image = ReadBothWays(bytes, dir + QStringLiteral("/picture.mac"), 51, 576, 720);
        ASSERT_EQ(image.size(), QSize(576, 720));
        EXPECT_EQ(WrongPixels(image, PaintBlack), 0);
        CLead control;
        ASSERT_EQ(control.LoadMemory(bytes, 0, 1, 1, qint32(bytes.size())), 0);
        EXPECT_EQ(control.PictureBits(), 1);
    }
}

TEST(RareFormats, ARawFaxPageReads)
{
    const QString dir = testsupport::MakeTempDir(QStringLiteral("fax"));
    const QByteArray page = RawFaxPage(dir, 1728, 40);
    ASSERT_FALSE(page.isEmpty());
    const QImage image = ReadBothWays(page, dir + QStringLiteral("/page.fax"), 66, 1728, 40);
    ASSERT_EQ(image.size(), QSize(1728, 40));
    EXPECT_EQ(WrongPixels(image, FaxBlack), 0);
}

TEST(RareFormats, AnEpsWithoutPreviewIsDrawn)
{
    if (Ghostscript().isEmpty())
        GTEST_SKIP() << "Ghostscript missing (scripts/install-deps installs it)";
    const QString dir = testsupport::MakeTempDir(QStringLiteral("eps"));
    const QByteArray eps = EpsFile(dir);
    ASSERT_TRUE(eps.startsWith("%!PS-Adobe")) << eps.left(40).constData();
    const QByteArray files[] = {eps, DosEps(eps)};
    for (const QByteArray& bytes : files) {
        SCOPED_TRACE(bytes.left(4).toHex().constData());
        const QImage image = ReadBothWays(bytes, dir + QStringLiteral("/read.eps"), 16, 120, 80);
        ASSERT_EQ(image.size(), QSize(120, 80));
        // Red left of the middle, blue right of it, away from the edge.
        for (int y = 2; y < 78; y += 5) {
            EXPECT_EQ(image.pixelColor(20, y), QColor(255, 0, 0)) << y;
            EXPECT_EQ(image.pixelColor(100, y), QColor(0, 0, 255)) << y;
        }
    }
}

TEST(RareFormats, BytesThatOnlyLookLikeThemAreNotPictures)
{
    const QString dir = testsupport::MakeTempDir(QStringLiteral("notpictures"));
    // A PostScript document with no bounding box, a MacPaint header whose rows
    // do not pack to 72 bytes, zeros, and a fax-like start with lines too short.
    QByteArray badPaint = MacPaintFile();
    badPaint[512] = char(80); // a first literal of 81 bytes crosses its row
    const QByteArray cases[] = {
        QByteArray(
            "%!PS-Adobe-3.0\n/Times-Roman findfont 12 scalefont setfont\n72 72 moveto (x) show showpage\n"),
        badPaint,
        QByteArray(60000, '\0'),
        QByteArray::fromHex("0010010010010010010010010010") + QByteArray(4000, '\x55'),
    };
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.left(8).toHex().constData());
        CLead control;
        EXPECT_NE(control.Info().ReadMemoryInfo(bytes, 1, qint32(bytes.size())), 0);
        EXPECT_NE(control.LoadMemory(bytes, 0, 1, 1, qint32(bytes.size())), 0);
    }
}
