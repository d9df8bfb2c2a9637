// Storage formats of pictures coming into an album, and the turn of scans.
#include "pipeline/import/storageformat.h"
#include "platform/imaging/lead.h"
#include "store/records/records.h"
#include "store/services/mainframe.h"
#include "support/testenv.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Every test starts from the default preferences and leaves them so.
class StorageFormat : public ::testing::Test
{
protected:
    // The settings sit in one object reached through MainFrame(), so a preference changed by one
    // test would otherwise carry over into the next.
    void SetUp() override { MainFrame().Settings() = MainFrameSettings(); }
    void TearDown() override { MainFrame().Settings() = MainFrameSettings(); }
    MainFrameSettings& settings() { return MainFrame().Settings(); }

    // A picture file saved by the control in a format and depth.
    QString pictureFile(short format, short bits, const QString& name)
    {
        QImage photo(40, 30, QImage::Format_RGB32);
        // The largest values are 39 * 6 = 234, 29 * 8 = 232 and 68 * 3 = 204, so no channel passes
        // 255.
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                photo.setPixel(x, y, qRgb(x * 6, y * 8, (x + y) * 3));
        // The control loads encoded bytes and not a QImage, so the picture goes through an
        // uncompressed BMP in memory.
        QByteArray bmp;
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        photo.save(&buffer, "BMP");
        CLead control;
        EXPECT_EQ(control.LoadMemory(bmp, 0, 1, 1, 0), 0);
        // Depths up to 8 are reduced with an optimized palette before saving; deeper ones are left
        // to SaveFile.
        if (bits <= 8) {
            EXPECT_EQ(control.SetColorResolution(bits, IMG_PALETTE_OPTIMIZED, 0, 0), 0);
        }
        const QString path = testsupport::MakeTempDir() + QLatin1Char('/') + name;
        EXPECT_EQ(control.SaveFile(path, format, bits, 2, 0), 0);
        return path;
    }
};

struct Stored {
    short format, bits, quality;
    QString ext;
    quint8 keep;
};

// The extension "orig" and keep 1 are starting values: a test that finds them afterwards knows
// that GetStorageFormat left them alone.
Stored storageOf(const QString& path)
{
    CLead control;
    Stored s{0, 0, 0, QStringLiteral("orig"), 1};
    GetStorageFormat(&control, path, &s.format, &s.bits, &s.quality, &s.ext, &s.keep, 1);
    return s;
}

// Passes each format and depth through NormalizeStorageFormat, which changes its arguments in
// place. For example, format 15 at 8 bits comes out as format 3 at 24 bits with the extension
// "tif" and keep cleared.
TEST_F(StorageFormat, NormalisationTable)
{
    struct Row {
        short format, bits;
        short outFormat, outBits, quality;
        const char* ext; // null: unchanged
        quint8 keep;
    };
    // Keep cannot be derived from a change of depth: format 1 goes from 2 to 24 bits and keeps its
    // 1, while format 6 does the same and loses it. The format alone does not settle it either, as
    // 84 stays 84 at 8 bits but becomes 6 at 32.
    const Row rows[] = {
        {1, 4, 1, 4, 0, nullptr, 1},
        {1, 2, 1, 24, 0, nullptr, 1},
        {56, 16, 56, 24, 0, nullptr, 1},
        {75, 8, 75, 8, 0, nullptr, 1},
        {2, 7, 2, 7, 0, nullptr, 1},
        {2, 24, 2, 8, 0, nullptr, 0},
        {3, 32, 3, 24, 0, nullptr, 0},
        {17, 24, 17, 24, 0, nullptr, 1},
        {87, 32, 87, 24, 0, nullptr, 0},
        {4, 16, 4, 16, 0, nullptr, 1},
        {4, 4, 4, 24, 0, nullptr, 1},
        {5, 24, 20, 24, -1, nullptr, 1},
        {6, 16, 6, 16, 0, nullptr, 1},
        {6, 2, 6, 24, 0, nullptr, 0},
        {14, 8, 6, 8, 0, nullptr, 0},
        {74, 2, 6, 24, 0, nullptr, 0},
        {84, 8, 84, 8, 0, nullptr, 1},
        {84, 32, 6, 32, 0, nullptr, 0},
        {84, 1, 84, 8, 0, nullptr, 0},
        {10, 8, 10, 8, 2, nullptr, 1},
        {11, 32, 11, 24, 2, nullptr, 0},
        {15, 8, 3, 24, 0, "tif", 0},
        {16, 24, 16, 24, 0, nullptr, 1}, // a colour PostScript picture stays in colour
        {16, 8, 16, 8, 0, nullptr, 1},
        {16, 1, 16, 8, 0, nullptr, 1},
        {23, 8, 23, 24, 2, nullptr, 1},
        {101, 24, 101, 24, 2, nullptr, 1},
        {29, 8, 29, 1, 0, nullptr, 1},
        {70, 4, 70, 1, 0, nullptr, 1},
        {54, 16, 54, 8, 0, nullptr, 0},
        {55, 32, 55, 32, 0, nullptr, 1},
        {55, 16, 55, 24, 0, nullptr, 0},
        {76, 4, 76, 24, 0, nullptr, 0},
        {82, 8, 82, 8, 0, nullptr, 1},
        {80, 32, 80, 24, 0, nullptr, 0},
        {94, 8, 94, 24, 0, nullptr, 1},
        {90, 16, 90, 16, 0, nullptr, 1},
        {57, 32, 3, 24, 0, "tif", 0},
        {66, 1, 3, 1, 0, "tif", 0},
        {0, 8, 3, 8, 0, "tif", 0},
        {120, 32, 3, 24, 0, "tif", 0},
    };
    for (const Row& r : rows) {
        // No row expects a quality of 77, so a call that leaves the quality unwritten fails.
        short f = r.format, b = r.bits, q = 77;
        QString ext = QStringLiteral("orig");
        quint8 keep = 1;
        NormalizeStorageFormat(&f, &b, &q, &ext, &keep);
        EXPECT_EQ(f, r.outFormat) << r.format << "/" << r.bits;
        EXPECT_EQ(b, r.outBits) << r.format << "/" << r.bits;
        EXPECT_EQ(q, r.quality) << r.format << "/" << r.bits;
        EXPECT_EQ(ext, r.ext ? QString::fromLatin1(r.ext) : QStringLiteral("orig"))
            << r.format << "/" << r.bits;
        EXPECT_EQ(keep, r.keep) << r.format << "/" << r.bits;
    }
    // keepOriginal is only ever cleared, and the extension may be absent.
    short f = 6, b = 24, q = 0;
    quint8 keep = 0;
    NormalizeStorageFormat(&f, &b, &q, nullptr, &keep);
    EXPECT_EQ(keep, 0);
}

// The preference values 0 and 3 both give 200, so the result does not rise or fall with the
// preference. The tables that run with the default settings see quality 2.
TEST_F(StorageFormat, JpegQualityPreference)
{
    for (auto [pref, quality] : {std::pair{0, 200}, {1, 100}, {2, 2}, {3, 200}}) {
        settings().KankyoImageJpegComp = pref;
        short f = 10, b = 24, q = 0;
        quint8 keep = 1;
        NormalizeStorageFormat(&f, &b, &q, nullptr, &keep);
        EXPECT_EQ(q, quality) << pref;
    }
}

// Follows one file through both steps: GetStorageFormat reports the file's own format 23, then
// ApplyStoragePreference replaces it with the preferred one in place.
TEST_F(StorageFormat, JpegFileWithTheDefaults)
{
    const QString path = pictureFile(23, 24, QStringLiteral("photo.jpg"));
    Stored s = storageOf(path);
    EXPECT_EQ(s.format, 23);
    EXPECT_EQ(s.bits, 24);
    EXPECT_EQ(s.quality, 2);
    EXPECT_EQ(s.keep, 1);
    ApplyStoragePreference(&s.format, &s.bits, &s.quality, &s.ext);
    EXPECT_EQ(s.format, 10);
    EXPECT_EQ(s.bits, 24);
    EXPECT_EQ(s.quality, 2);
    EXPECT_EQ(s.ext, QStringLiteral("jpg"));
    // Formats 23 and 10 at equal depth count as the same kind, although the numbers differ.
    EXPECT_TRUE(IsCompatibleItemKind(23, 10, 24, 24));

    // With colour stored as TIFF with JPEG compression the picture is saved again.
    settings().KankyoImageAutoCmp[3] = 2;
    // The values are fetched again because ApplyStoragePreference has overwritten them with format
    // 10.
    s = storageOf(path);
    ApplyStoragePreference(&s.format, &s.bits, &s.quality, &s.ext);
    EXPECT_EQ(s.format, 11);
    EXPECT_EQ(s.ext, QStringLiteral("tif"));
    EXPECT_FALSE(IsCompatibleItemKind(23, 11, 24, 24));

    // The description goes by the file itself: it still says JPEG while the preference above asks
    // for TIFF.
    QString format, depth;
    CLead control;
    GetImageFileDescription(&control, path, &format, &depth);
    EXPECT_EQ(format, QStringLiteral("JPEG (4:2:2)"));
    EXPECT_EQ(depth, QStringLiteral("24bit カラー"));
}

TEST_F(StorageFormat, FilesOfOtherKinds)
{
    // A 1-bit G4 TIFF stays as it is.
    Stored s = storageOf(pictureFile(29, 1, QStringLiteral("fax.tif")));
    EXPECT_EQ(s.format, 29);
    EXPECT_EQ(s.bits, 1);
    ApplyStoragePreference(&s.format, &s.bits, &s.quality, &s.ext);
    EXPECT_EQ(s.format, 29);
    EXPECT_EQ(s.ext, QStringLiteral("tif"));
    // The arguments are source format, stored format, source depth and stored depth, in that
    // order.
    EXPECT_TRUE(IsCompatibleItemKind(29, s.format, 1, s.bits));

    // A 32-bit TIFF loses its fourth channel, and becomes JPEG with the colour
    // preference 1.
    s = storageOf(pictureFile(3, 32, QStringLiteral("rgba.tif")));
    EXPECT_EQ(s.keep, 0);
    EXPECT_EQ(s.bits, 24);
    ApplyStoragePreference(&s.format, &s.bits, &s.quality, &s.ext);
    EXPECT_EQ(s.format, 10);
    EXPECT_EQ(s.ext, QStringLiteral("jpg"));

    // An 8-bit GIF becomes a TIFF with LZW compression, saved again.
    s = storageOf(pictureFile(2, 8, QStringLiteral("anim.gif")));
    EXPECT_EQ(s.format, 2);
    EXPECT_EQ(s.bits, 8);
    // The source format is saved here because the next call overwrites it, and the comparison
    // below needs both.
    const short before = s.format;
    ApplyStoragePreference(&s.format, &s.bits, &s.quality, &s.ext);
    EXPECT_EQ(s.format, 17);
    EXPECT_EQ(s.bits, 8);
    EXPECT_FALSE(IsCompatibleItemKind(before, s.format, 8, s.bits));

    // A file the control cannot read is stored as TIFF.
    const QString junk = testsupport::MakeTempDir() + QStringLiteral("/junk.xyz");
    ASSERT_TRUE(testsupport::WriteBytes(junk, "not a picture"));
    // This is the result NormalisationTable expects for format 0: format 3, extension "tif" and
    // keep cleared.
    s = storageOf(junk);
    EXPECT_EQ(s.format, 3);
    EXPECT_EQ(s.ext, QStringLiteral("tif"));
    EXPECT_EQ(s.keep, 0);
}

// Each row sets a single preference and leaves the others at their defaults. Index 0 is for 1-bit
// pictures, 1 for grey, 2 for palette and 3 for colour.
TEST_F(StorageFormat, PreferencesByKind)
{
    struct Row {
        const char* name;
        int pref; // index into KankyoImageAutoCmp
        int value;
        short format, bits;
        short outFormat, outBits, quality;
        const char* ext;
    };
    // The depth alone does not pick the index: 8 bits in format 10 or 21 go by the grey
    // preference, but in format 75 by the palette one. Palette pictures saved as PNG are raised to
    // the next of 4 or 8 bits, so 2 becomes 4 and 6 becomes 8. Colour becomes 24 bits even where
    // the format is kept, as with 12 bits and value 0.
    const Row rows[] = {
        {"1-bit as G3", 0, 1, 6, 1, 27, 1, 0, "tif"},
        {"1-bit as G4", 0, 2, 6, 1, 29, 1, 0, "tif"},
        {"1-bit as PNG", 0, 3, 6, 1, 75, 1, 0, "png"},
        {"1-bit kept", 0, 0, 6, 1, 6, 1, 5, "orig"},
        {"grey 0 as JPEG stays 0", 1, 1, 75, 0, 10, 0, 2, "jpg"},
        {"8-bit JPEG is grey", 1, 2, 10, 8, 11, 8, 2, "tif"},
        {"grey as PNG", 1, 3, 21, 8, 75, 8, 0, "png"},
        {"8-bit PNG is palette", 2, 1, 75, 8, 17, 8, 0, "tif"},
        {"4-bit palette as PNG", 2, 2, 17, 4, 75, 4, 0, "png"},
        {"6-bit palette as PNG", 2, 2, 2, 6, 75, 8, 0, "png"},
        {"2-bit palette as PNG", 2, 2, 2, 2, 75, 4, 0, "png"},
        {"palette 3 changes nothing", 2, 3, 2, 6, 2, 6, 5, "orig"},
        {"colour as JPEG", 3, 1, 6, 16, 10, 24, 2, "jpg"},
        {"colour as PNG", 3, 3, 3, 32, 75, 24, 0, "png"},
        {"12 bits count as colour", 3, 0, 6, 12, 6, 24, 5, "orig"},
        {"12 bits as TIFF JPEG", 3, 2, 6, 12, 11, 24, 2, "tif"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The fixture resets the settings only between tests, so without this line the preference
        // of one row would still hold in the next.
        settings() = MainFrameSettings();
        settings().KankyoImageAutoCmp[size_t(r.pref)] = r.value;
        // Quality 5 and the extension "orig" are marks: rows in which the format is kept expect
        // both back unchanged.
        short f = r.format, b = r.bits, q = 5;
        QString ext = QStringLiteral("orig");
        ApplyStoragePreference(&f, &b, &q, &ext);
        EXPECT_EQ(f, r.outFormat);
        EXPECT_EQ(b, r.outBits);
        EXPECT_EQ(q, r.quality);
        EXPECT_EQ(ext, QString::fromLatin1(r.ext));
    }
}

// An equal format is not enough, since 17 with 17 fails when 8 bits become 4. Different numbers
// can still match, as 98 with 21 or 22 with 24 do, but 10 with 11 and 3 with 17 do not.
TEST_F(StorageFormat, CompatibleKinds)
{
    EXPECT_TRUE(IsCompatibleItemKind(17, 17, 8, 8));
    EXPECT_FALSE(IsCompatibleItemKind(17, 17, 8, 4));
    EXPECT_TRUE(IsCompatibleItemKind(98, 21, 24, 24));
    EXPECT_TRUE(IsCompatibleItemKind(101, 10, 24, 24));
    EXPECT_TRUE(IsCompatibleItemKind(22, 24, 24, 24));
    EXPECT_FALSE(IsCompatibleItemKind(10, 11, 24, 24));
    EXPECT_FALSE(IsCompatibleItemKind(3, 17, 24, 24));
    EXPECT_FALSE(IsCompatibleItemKind(10, 23, 8, 24));
}

// Finds out which way a page was turned from its new width and from where a black corner mark ends
// up. A 40 x 30 page turned by a quarter is 30 wide and 40 high, so the top-left mark lands at 0,
// 39 after a left turn and at 29, 0 after a right turn.
TEST_F(StorageFormat, ScanRotation)
{
    QImage page(40, 30, QImage::Format_RGB32);
    page.fill(Qt::white);
    // The painter is a temporary that ends with this statement, so the drawing is finished before
    // the page is saved.
    QPainter(&page).fillRect(0, 0, 4, 4, Qt::black); // a mark in the top-left corner
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    page.save(&buffer, "BMP");

    struct Row {
        int spin, direction;
        int width;
        QPoint mark; // where the top-left corner goes
    };
    const Row rows[] = {
        {0, 0, 40, {0, 0}}, // off
        {1, 0, 30, {0, 39}}, // a quarter turn to the left
        {1, 1, 30, {29, 0}}, // to the right
        {1, 2, 40, {39, 29}}, // upside down
        {1, 3, 40, {0, 0}}, // another value does nothing
    };
    for (const Row& r : rows) {
        settings().KankyoScanSpin = r.spin;
        settings().KankyoScanSpinR = r.direction;
        // Each row loads the page into a new control, so turns do not add up from row to row.
        CLead control;
        ASSERT_EQ(control.LoadMemory(bmp, 0, 1, 1, 0), 0);
        // False is expected in every row, turned or not, so the return value does not tell whether
        // the page was rotated.
        EXPECT_FALSE(ApplyScanRotation(&control));
        EXPECT_EQ(control.PictureWidth(), r.width) << r.spin << "/" << r.direction;
        QByteArray png;
        // Format 75 is PNG, which is lossless, so the mark can be compared with exact black.
        ASSERT_EQ(control.SaveMemory(&png, 75, 24, 0, nullptr), 0);
        EXPECT_EQ(QImage::fromData(png).pixel(r.mark), qRgb(0, 0, 0)) << r.spin << "/" << r.direction;
    }
}

// Fills the struct with leftovers first, then expects the sizes and bytes to be cleared, the time
// set to the present and the item number kept.
TEST_F(StorageFormat, InitThumbData)
{
    ThumbData thumb;
    thumb.ItemNo = 42;
    thumb.ThumbSizeX = 7;
    thumb.ThumbSizeY = 9;
    thumb.ThumbData = "png bytes";
    const COleDateTime before = COleDateTime::GetCurrentTime();
    InitThumbData(&thumb);
    EXPECT_EQ(thumb.ItemNo, 42);
    EXPECT_EQ(thumb.ThumbSizeX, 0);
    EXPECT_EQ(thumb.ThumbSizeY, 0);
    EXPECT_TRUE(thumb.ThumbData.isEmpty());
    // m_dt counts in days, so 1.0 / 86400 is one second of slack on either side for rounding of
    // the clock.
    EXPECT_GE(thumb.ThumbDateTime.m_dt, before.m_dt - 1.0 / 86400);
    EXPECT_LE(thumb.ThumbDateTime.m_dt, COleDateTime::GetCurrentTime().m_dt + 1.0 / 86400);
}

} // namespace
