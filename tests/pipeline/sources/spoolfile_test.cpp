// The spool-file reader: spool files written here in the virtual printer's format,
// the page files read back with libtiff. And the half-width conversion.
#include "pipeline/sources/spoolfile.h"
#include "platform/text/cp932.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <optional>
#include <tiffio.h>
#include <vector>

namespace {

using testsupport::MakeTempDir;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

// Builds a spool file record by record.
class Spool
{
public:
    // The 12 bytes written here are the file head that comes once, before the records. Tests that
    // join two spools cut it off the second with mid(12).
    Spool()
        : m_bytes("$$TVC Uni1.0")
    {
    }
    // A record with a value: underscore, code, value, then a NUL that ends the value. text("WL",
    // "60") appends _WL60 and a zero byte.
    Spool& text(const char* code, const QByteArray& value)
    {
        m_bytes += '_' + QByteArray(code) + value + '\0';
        return *this;
    }
    // A record without a value has no closing NUL, so the next record's underscore follows the
    // code directly.
    Spool& code(const char* code)
    {
        m_bytes += '_' + QByteArray(code);
        return *this;
    }
    Spool& raw(const QByteArray& bytes)
    {
        m_bytes += bytes;
        return *this;
    }
    // A page head: colour mode, units, resolutions, size; orientation when given.
    Spool& head(int colour, int units, int hres, int vres, int w, int h, int orientation = -1)
    {
        // Colour 1 gives a black and white page of one bit a pixel, 2 a colour page of three bytes
        // a pixel.
        text("Co", QByteArray::number(colour));
        text("MU", QByteArray::number(units));
        text("Rs", QByteArray::number(hres) + ',' + QByteArray::number(vres));
        // The default of -1 leaves the record out altogether, which is not the same input as an
        // orientation of 0.
        if (orientation >= 0)
            text("Ro", QByteArray::number(orientation));
        text("Sz", QByteArray::number(w) + ',' + QByteArray::number(h));
        return code("DS");
    }
    // The row's byte count goes first as text, then exactly that many raw bytes without a
    // terminator, so the data may itself hold underscores or NULs.
    Spool& row(const QByteArray& bytes)
    {
        text("DL", QByteArray::number(bytes.size()));
        return raw(bytes);
    }
    // Returns by value, so a chain built on a temporary Spool() can end in bytes() and the result
    // outlives the temporary.
    QByteArray bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

struct Conversion {
    QString dir;
    QString prefix;
    int result = 0;
    // Page numbers start at 1, as in NTFORMAT1.tif.
    QString page(int n) const { return prefix + QString::number(n) + QStringLiteral(".tif"); }
    // Hidden files are listed too, so a leftover temporary file with a dot name would show up in
    // the comparison.
    QStringList files() const { return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
};

// Writes the spool to a fresh directory, converts it and returns the result code with the place of
// the pages. The pages go to a subdirectory of their own, so files() lists what the converter left
// and not the input.
Conversion convert(const QByteArray& spool)
{
    Conversion r;
    r.dir = MakeTempDir(QStringLiteral("spool"));
    const QString in = r.dir + QStringLiteral("/job.spl");
    // EXPECT and not ASSERT: the ASSERT macros return without a value and so do not compile in a
    // function that returns one.
    EXPECT_TRUE(WriteBytes(in, spool));
    QDir(r.dir).mkdir(QStringLiteral("out"));
    // The input path must be built before this, since dir now moves on to the output directory.
    r.dir += QStringLiteral("/out");
    r.prefix = r.dir + QStringLiteral("/NTFORMAT");
    r.result = ConvertUniToTiff(in, r.prefix);
    return r;
}

// A page file as libtiff reads it.
struct TiffPage {
    // The zeros matter: TIFFGetField leaves its target untouched when a tag is absent, so a
    // missing tag reads as 0 and fails the comparison.
    uint32_t width = 0, height = 0;
    uint16_t bits = 0, samples = 0, photometric = 0, compression = 0;
    float xres = 0, yres = 0;
    uint64_t stripOffset = 0, stripBytes = 0;
    std::vector<QByteArray> rows;
};

std::optional<TiffPage> readTiff(const QString& path)
{
    // "c": the one strip as written, not cut into smaller ones by the library.
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "rc");
    if (!tif)
        return std::nullopt;
    TiffPage p;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &p.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &p.height);
    // The Defaulted form fills in the standard's value of 1 when the tag is absent.
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &p.bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &p.samples);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &p.photometric);
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &p.compression);
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &p.xres);
    TIFFGetField(tif, TIFFTAG_YRESOLUTION, &p.yres);
    p.stripOffset = TIFFGetStrileOffset(tif, 0);
    p.stripBytes = TIFFGetStrileByteCount(tif, 0);
    QByteArray line(TIFFScanlineSize(tif), '\0');
    // Reading stops at the first bad row, which leaves fewer rows than height. Tests therefore
    // check rows.size() before they index.
    for (uint32_t y = 0; y < p.height; ++y) {
        if (TIFFReadScanline(tif, line.data(), y, 0) < 0)
            break;
        // The stored copy shares its buffer with line until the next line.data() detaches it, so
        // each row keeps its own bytes.
        p.rows.push_back(line);
    }
    TIFFClose(tif);
    return p;
}

// A row pattern that depends on the seed, so that a misplaced row is noticed. bwRow(25, 1) starts
// 37, 48, 59; seed 99 starts at 3663 & 0xFF = 79.
QByteArray bwRow(int bytes, int seed)
{
    QByteArray r;
    for (int i = 0; i < bytes; ++i)
        r.append(char((seed * 37 + i * 11) & 0xFF));
    return r;
}

TEST(SpoolFile, TwoBlackAndWhitePagesBecomeTwoTiffFiles)
{
    // 1 × 1 inch at 200 dpi in units of 1/1200 inch: 200 × 200 pixels, 25 bytes a row.
    Spool s;
    s.head(1, 1200, 200, 200, 1200, 1200);
    for (int y = 0; y < 3; ++y)
        s.row(bwRow(25, y));
    s.row(QByteArray("\xF0\x0F", 2)); // short row: the rest is white
    // At 1200 units an inch and 200 dpi a pixel is 6 units, and 60 / 6 = 10. Rows 0 to 3 are
    // already taken, so the white ones are 4 to 13 and the next data row is 14.
    s.text("WL", "60"); // 60 units = 10 white rows
    s.row(bwRow(25, 99));
    s.code("EP").code("BP");
    s.text("Co", "1").code("DS"); // page 2 keeps the units, resolutions and size
    s.row(bwRow(25, 7));
    s.code("EP").code("ED");

    const Conversion r = convert(s.bytes());
    ASSERT_EQ(r.result, 2);
    EXPECT_EQ(r.files(), (QStringList{QStringLiteral("NTFORMAT1.tif"), QStringLiteral("NTFORMAT2.tif")}));
    for (int n : {1, 2}) {
        SCOPED_TRACE(n);
        // 206 bytes come before the pixels, then 200 rows of 25 bytes. The size is full although
        // few rows were sent, because the rest of the page is filled with white.
        EXPECT_EQ(QFile(r.page(n)).size(), 206 + 5000);
        const auto page = readTiff(r.page(n));
        ASSERT_TRUE(page);
        EXPECT_EQ(page->width, 200u);
        EXPECT_EQ(page->height, 200u);
        EXPECT_EQ(page->bits, 1);
        EXPECT_EQ(page->samples, 1);
        EXPECT_EQ(page->photometric, PHOTOMETRIC_MINISWHITE);
        EXPECT_EQ(page->compression, COMPRESSION_NONE);
        EXPECT_FLOAT_EQ(page->xres, 200);
        EXPECT_FLOAT_EQ(page->yres, 200);
        EXPECT_EQ(page->stripOffset, 206u);
        EXPECT_EQ(page->stripBytes, 5000u);
        ASSERT_EQ(page->rows.size(), 200u);
    }
    // Dereferenced below without a check: the ASSERTs in the loop above have already ended the
    // test if a page could not be read or had too few rows.
    const auto p1 = readTiff(r.page(1));
    const auto p2 = readTiff(r.page(2));
    // With min-is-white a zero bit is white, so a white row is all zero bytes.
    const QByteArray white(25, '\0');
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(p1->rows[y], bwRow(25, y)) << y;
    EXPECT_EQ(p1->rows[3], QByteArray("\xF0\x0F", 2) + QByteArray(23, '\0'));
    for (int y = 4; y < 14; ++y)
        EXPECT_EQ(p1->rows[y], white) << y;
    EXPECT_EQ(p1->rows[14], bwRow(25, 99));
    for (int y = 15; y < 200; ++y)
        EXPECT_EQ(p1->rows[y], white) << y;
    EXPECT_EQ(p2->rows[0], bwRow(25, 7));
    EXPECT_EQ(p2->rows[1], white);
}

TEST(SpoolFile, LandscapeColourPage)
{
    // Landscape: resolutions and sides exchange, so 1200 × 600 units at 300 × 200
    // dpi become 100 pixels wide and 300 high.
    Spool s;
    // After the exchange the width is 600 units at 200 dpi, 600 / 6 = 100 pixels, and the height
    // 1200 units at 300 dpi, 1200 / 4 = 300 pixels.
    s.head(2, 1200, 300, 200, 1200, 600, 1);
    s.row(QByteArray("\x10\x20\x30\x40\x50", 5)); // a pixel and a half: the first repeats
    s.row(QByteArray("\x01\x02", 2)); // no complete pixel: a white row
    // The three bytes of a pixel differ and so do neighbouring pixels, so a swapped channel or a
    // shift by a byte would show.
    QByteArray full;
    for (int x = 0; x < 100; ++x)
        full.append(char(x)).append(char(x + 1)).append(char(x + 2));
    s.row(full + QByteArray(30, '\x77')); // longer than a row: the excess is dropped
    s.code("EP");

    const Conversion r = convert(s.bytes());
    ASSERT_EQ(r.result, 1);
    const auto page = readTiff(r.page(1));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->width, 100u);
    EXPECT_EQ(page->height, 300u);
    EXPECT_EQ(page->bits, 8);
    EXPECT_EQ(page->samples, 3);
    EXPECT_EQ(page->photometric, PHOTOMETRIC_RGB);
    EXPECT_FLOAT_EQ(page->xres, 200);
    EXPECT_FLOAT_EQ(page->yres, 300);
    EXPECT_EQ(page->stripBytes, 300u * 300u);
    EXPECT_EQ(QFile(r.page(1)).size(), 206 + 300 * 300);
    ASSERT_EQ(page->rows.size(), 300u);
    QByteArray repeated;
    for (int x = 0; x < 100; ++x)
        repeated += QByteArray("\x10\x20\x30", 3);
    EXPECT_EQ(page->rows[0], repeated);
    // In RGB white is all bits set, the opposite of the black and white page.
    EXPECT_EQ(page->rows[1], QByteArray(300, '\xFF'));
    EXPECT_EQ(page->rows[2], full);
    EXPECT_EQ(page->rows[299], QByteArray(300, '\xFF'));
}

TEST(SpoolFile, RowsBeyondThePageHeightAreDropped)
{
    // 3 × 2 pixels; the third row has no place in the strip.
    Spool s;
    // 300 units an inch at 100 dpi make 3 units a pixel: 9 / 3 = 3 wide, 6 / 3 = 2 high, and 9
    // bytes a row.
    s.head(2, 300, 100, 100, 9, 6);
    for (char c : {'a', 'b', 'c'})
        s.row(QByteArray(9, c));
    s.text("WL", "300"); // white rows past the end add nothing either
    s.code("EP").code("ED");
    const Conversion r = convert(s.bytes());
    ASSERT_EQ(r.result, 1);
    // Comparing everything after the header also shows that the file ends with the second row.
    EXPECT_EQ(ReadBytes(r.page(1)).mid(206), QByteArray(9, 'a') + QByteArray(9, 'b'));
    const auto page = readTiff(r.page(1));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->width, 3u);
    EXPECT_EQ(page->height, 2u);
}

TEST(SpoolFile, FailuresGiveTheirCodesAndLeaveOnlyFinishedPages)
{
    // A complete one-page spool, head included. More records can be appended to it as long as
    // their own 12-byte head is cut off.
    const QByteArray page1 = Spool().head(1, 1200, 200, 200, 1200, 1200).row(bwRow(25, 1)).code("EP").bytes();
    const QByteArray page2 = page1.mid(12);
    struct Case {
        const char* what;
        QByteArray spool;
        // Zero or more is the page count or a refusal. Negative means stopped midway: minus one,
        // minus the number of pages whose head was complete. An abort in the second head gives -2,
        // as does one inside page 1; inside page 2 it is -3.
        int result;
        // Kept apart from result because pages finished earlier stay on disk: a faulty second head
        // returns 0 and still leaves one page.
        int pagesLeft;
    } cases[] = {
        {"wrong head", QByteArray("$$TVC Unx1.0") + page2, 0, 0},
        {"head too short", QByteArray("$$TVC Un"), 0, 0},
        {"aborted in the second page's head", page1 + Spool().code("BP").code("A").bytes().mid(12), -2, 1},
        {"aborted inside the first page",
            Spool().head(1, 1200, 200, 200, 1200, 1200).row(bwRow(25, 1)).code("AB").bytes(), -2, 0},
        {"aborted inside the second page", page1 + Spool().code("BP").code("DS").code("AB").bytes().mid(12),
            -3, 1},
        {"file ends inside a page", Spool().head(1, 1200, 200, 200, 1200, 1200).row(bwRow(25, 1)).bytes(), -2,
            0},
        {"file ends inside a row",
            Spool().head(1, 1200, 200, 200, 1200, 1200).text("DL", "25").raw("abc").bytes(), -2, 0},
        {"file ends in a head", Spool().text("MU", "1200").bytes(), 0, 0},
        {"file ends after a _", Spool().text("MU", "1200").code("").bytes(), 0, 0},
        {"unknown _B record", Spool().code("BX").head(1, 1200, 200, 200, 1200, 1200).code("EP").bytes(), 0,
            0},
        {"_E in a head", Spool().code("E").head(1, 1200, 200, 200, 1200, 1200).code("EP").bytes(), 0, 0},
        {"_W in a head", Spool().code("WL").head(1, 1200, 200, 200, 1200, 1200).code("EP").bytes(), 0, 0},
        {"zero units", Spool().head(1, 0, 200, 200, 1200, 1200).code("EP").bytes(), 0, 0},
        {"zero resolution", Spool().head(1, 1200, 0, 200, 1200, 1200).code("EP").bytes(), 0, 0},
        {"negative size", Spool().head(1, 1200, 200, 200, -1200, 1200).code("EP").bytes(), 0, 0},
        {"units below the resolution", Spool().head(1, 100, 200, 200, 1200, 1200).code("EP").bytes(), 0, 0},
        {"size under one pixel", Spool().head(1, 1200, 200, 200, 5, 1200).code("EP").bytes(), 0, 0},
        {"page too large", Spool().head(2, 1, 1, 1, 60000, 60000).code("EP").bytes(), 0, 0},
        {"second page head faulty", page1 + Spool().code("BP").text("MU", "0").code("DS").bytes().mid(12), 0,
            1},
        {"end of file after a page", page1, 1, 1},
        {"junk between records",
            Spool()
                .raw("xyz")
                .head(1, 1200, 200, 200, 1200, 1200)
                .raw("junk")
                .code("Cq")
                .code("Q")
                .code("EP")
                .raw("more")
                .code("ED")
                .bytes(),
            1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Conversion r = convert(c.spool);
        EXPECT_EQ(r.result, c.result);
        QStringList expected;
        // Built in ascending order to match the name order in which files() lists them.
        for (int n = 1; n <= c.pagesLeft; ++n)
            expected << QStringLiteral("NTFORMAT%1.tif").arg(n);
        // Nothing half-written, not even a temporary file.
        EXPECT_EQ(r.files(), expected);
        for (int n = 1; n <= c.pagesLeft; ++n)
            EXPECT_EQ(QFile(r.page(n)).size(), 206 + 5000);
    }
}

// A page head asks for no more than the picture loader takes (65500 pixels a
// side, 2^28 pixels): a larger page is refused before anything is written, so a
// few bytes of spool file cannot fill the disk with pages nobody can open.
TEST(SpoolFile, PagesBeyondWhatTheLoaderTakesAreRefused)
{
    // The pixel limit is 2^28 = 268435456, exactly 16384 × 16384. One more pixel a side gives
    // 268468225 and is refused although each side is far below 65500.
    const struct {
        int w, h; // pixels, at one unit per pixel
        int result;
    } cases[] = {
        {65500, 8, 1},
        {65501, 8, 0},
        {8, 65501, 0},
        {16385, 16385, 0}, // within the sides, beyond the pixels
        {65535, 65535, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        Spool s;
        s.head(1, 100, 100, 100, c.w, c.h);
        s.code("EP").code("ED");
        const Conversion r = convert(s.bytes());
        EXPECT_EQ(r.result, c.result);
        // With one page at most, the result is also the number of files, so a refused page must
        // leave none.
        EXPECT_EQ(r.files().size(), qsizetype(c.result));
    }
}

TEST(SpoolFile, MissingFileAndUnwritablePage)
{
    const QString dir = MakeTempDir(QStringLiteral("spool"));
    // A spool file that cannot be opened gives 0, the same code as a faulty head.
    EXPECT_EQ(ConvertUniToTiff(dir + QStringLiteral("/none.spl"), dir + QStringLiteral("/P")), 0);
    const QString in = dir + QStringLiteral("/job.spl");
    ASSERT_TRUE(WriteBytes(in, Spool().head(1, 1200, 200, 200, 1200, 1200).code("EP").bytes()));
    // The directory of the prefix does not exist, so the page cannot be created there.
    EXPECT_EQ(ConvertUniToTiff(in, dir + QStringLiteral("/missing/P")), 0);
    // An existing page file is replaced.
    ASSERT_TRUE(WriteBytes(dir + QStringLiteral("/P1.tif"), QByteArray(9999, 'x')));
    EXPECT_EQ(ConvertUniToTiff(in, dir + QStringLiteral("/P")), 1);
    // The old file was longer, 9999 bytes against 5206, so the size shows that no old tail
    // remains.
    EXPECT_EQ(QFile(dir + QStringLiteral("/P1.tif")).size(), 206 + 5000);
}

TEST(SpoolFile, TiffHeaderBytes)
{
    // Different resolutions keep the two sides apart: 600 / (600 / 300) = 300 wide, 300 / (600 /
    // 200) = 100 high.
    const Conversion r = convert(Spool().head(2, 600, 300, 200, 600, 300).code("EP").bytes());
    ASSERT_EQ(r.result, 1);
    // The first ten bytes are the little-endian mark, 42, the directory offset 8 and an entry
    // count of 14. Fourteen entries of 12 bytes from offset 10 end at 178.
    const QByteArray f = ReadBytes(r.page(1));
    // 300 × 100 colour pixels: bits per sample at 182, resolutions at 190 and 198.
    EXPECT_EQ(f.left(10), QByteArray("II\x2A\0\x08\0\0\0\x0E\0", 10));
    // From 178: four zero bytes for no further directory, three 16-bit eights, two bytes of
    // padding, then the fractions 300/1 (0x012C) and 200/1 (0xC8). They end at 206, where the
    // pixels begin.
    EXPECT_EQ(f.mid(178, 28),
        QByteArray("\0\0\0\0\x08\0\x08\0\x08\0\0\0\x2C\x01\0\0\x01\0\0\0\xC8\0\0\0\x01\0\0\0", 28));
    EXPECT_EQ(f.size(), 206 + 3 * 300 * 100);
}

// --- half-width conversion ----------------------------------------------------------

QByteArray sjis(const QString& s)
{
    return cp932::encode(s);
}

// Hands on the return value of the byte version; the out parameter is compared separately in the
// QString case below.
QByteArray hankaku(const QByteArray& in)
{
    QByteArray out;
    return ToHankaku(out, in);
}

TEST(ToHankaku, LettersDigitsAndKatakana)
{
    EXPECT_EQ(hankaku(sjis(QStringLiteral("ＡＢＣｘｙｚ０１９"))), QByteArray("ABCxyz019"));
    // A voiced kana becomes two characters, the plain kana and the mark, yet the bytes shrink:
    // four pairs of 8 bytes become 5 single ones.
    EXPECT_EQ(hankaku(sjis(QStringLiteral("ガッコウ"))), sjis(QStringLiteral("ｶﾞｯｺｳ")));
    EXPECT_EQ(hankaku(sjis(QStringLiteral("パン・ヴィ"))), sjis(QStringLiteral("ﾊﾟﾝ･ｳﾞｨ")));
    const QByteArray kept = sjis(QStringLiteral("ひらがな漢字abc"));
    EXPECT_EQ(hankaku(kept), kept);
    QString out;
    // The emoji has no CP932 code, so the QString version must carry through characters that the
    // byte version could not even hold.
    EXPECT_EQ(ToHankaku(out, QStringLiteral("ガッコウ　ＡＢ１、漢字😀")), QStringLiteral("ｶﾞｯｺｳ AB1､漢字😀"));
    EXPECT_EQ(out, QStringLiteral("ｶﾞｯｺｳ AB1､漢字😀"));
}

TEST(ToHankaku, EveryKatakanaHasItsHalfWidthForm)
{
    // These five have no half-width form that normalizes back to them, so they are checked against
    // a table. nearestHalf runs parallel to this string by index: ヮ gives ﾜ, ヰ gives ｲ.
    const QString nearest = QStringLiteral("ヮヰヱヵヶ");
    const QString nearestHalf[] = {QStringLiteral("ﾜ"), QStringLiteral("ｲ"), QStringLiteral("ｴ"),
        QStringLiteral("ｶ"), QStringLiteral("ｹ")};
    // Lead byte 0x83 with these trails covers the full-width katakana of CP932, ァ to ヶ.
    for (int trail = 0x40; trail <= 0x96; ++trail) {
        const QByteArray pair = QByteArray(1, char(0x83)) + char(trail);
        const QByteArray half = hankaku(pair);
        EXPECT_LE(half.size(), 2);
        // 0x7F is never a trail byte in Shift-JIS, so this pair is no character and must come back
        // unchanged.
        if (trail == 0x7F) {
            EXPECT_EQ(half, pair);
            continue;
        }
        const QString full = cp932::decode(pair);
        const QString text = cp932::decode(half);
        SCOPED_TRACE(full.toStdString());
        if (nearest.contains(full))
            EXPECT_EQ(text, nearestHalf[nearest.indexOf(full)]);
        else
            EXPECT_EQ(text.normalized(QString::NormalizationForm_KC), full); // ｶﾞ composes to ガ
    }
}

TEST(ToHankaku, FullWidthAsciiAndMarks)
{
    // Every ASCII character whose full-width form CP932 holds in rows 1 and 2.
    for (char16_t c = 0x21; c <= 0x7E; ++c) {
        // The full-width forms lie at a fixed distance from ASCII: A is 0x41, and 0x41 + 0xFEE0 =
        // 0xFF21 is Ａ.
        const QByteArray full = sjis(QString(QChar(char16_t(c + 0xFEE0))));
        // The size is tested first, so full[0] is not touched when the encoding came out empty.
        if (full.size() != 2 || (uchar(full[0]) != 0x81 && uchar(full[0]) != 0x82))
            continue;
        EXPECT_EQ(hankaku(full), QByteArray(1, char(c))) << char(c);
    }
    // Equal entries in both columns mean that the character must pass through unchanged.
    struct {
        const char* full;
        const char* half;
    } marks[] = {
        {"　", " "},
        {"。", "｡"},
        {"「", "｢"},
        {"」", "｣"},
        {"、", "､"},
        {"・", "･"},
        {"ー", "ｰ"},
        {"゛", "ﾞ"},
        {"゜", "ﾟ"},
        {"’", "'"},
        {"”", "\""},
        {"‘", "`"},
        // No single-byte partner here: kept as they are.
        {"￥", "￥"},
        {"￣", "￣"},
        {"“", "“"},
        {"〒", "〒"},
        {"★", "★"},
    };
    for (const auto& m : marks)
        EXPECT_EQ(hankaku(sjis(QString::fromUtf8(m.full))), sjis(QString::fromUtf8(m.half))) << m.full;
}

TEST(ToHankaku, BytesThatAreNoCharacter)
{
    // A lead byte at the end and an invalid trail stay; single bytes are copied.
    EXPECT_EQ(hankaku(QByteArray("A\x83", 2)), QByteArray("A\x83", 2));
    // The byte after the invalid pair, 0xB1, is a half-width kana of its own and must not be taken
    // as part of a pair.
    EXPECT_EQ(hankaku(QByteArray("\x83\x7F\xB1", 3)), QByteArray("\x83\x7F\xB1", 3));
    // 82 4E is unassigned and stays, while 82 4F right after it is ０ and still converts. The
    // expected literal is split because "\x4E0" would be read as one hex escape.
    EXPECT_EQ(hankaku(QByteArray("\x82\x4E\x82\x4F", 4)),
        QByteArray("\x82\x4E"
                   "0",
            3));
    EXPECT_EQ(hankaku(QByteArray()), QByteArray());
}

} // namespace
