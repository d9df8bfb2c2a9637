// The tables over format ids and depths, the name checks, the thumbnail size and
// the stored colour values.
#include "platform/imaging/colorref.h"
#include "platform/imaging/formattables.h"
#include "platform/imaging/leadex.h"
#include "platform/text/cp932.h"

#include <QComboBox>
#include <gtest/gtest.h>

namespace {

// A stored colour is 0x00BBGGRR; the top byte carries nothing.
TEST(ImagingTables, StoredColoursAreRedInTheLowByte)
{
    struct Row {
        quint32 ref;
        int r, g, b;
    };
    // The fourth row gives each channel its own value, so a swapped pair shows: 0x00123456 is red
    // 0x56, green 0x34, blue 0x12. The fifth sets the top byte, which must not reach the colour as
    // transparency, because QColor compares alpha too.
    const Row rows[] = {{0x000000FF, 255, 0, 0}, {0x0000FF00, 0, 255, 0}, {0x00FF0000, 0, 0, 255},
        {0x00123456, 0x56, 0x34, 0x12}, {0xFF808080, 128, 128, 128}, {0x00FFFFFF, 255, 255, 255}};
    for (const Row& row : rows) {
        const QColor c = ColorOfRef(row.ref);
        EXPECT_EQ(c, QColor(row.r, row.g, row.b)) << std::hex << row.ref;
        EXPECT_EQ(RgbOfRef(row.ref), qRgb(row.r, row.g, row.b)) << std::hex << row.ref;
        // Built from the channels rather than taken from row.ref: 0xFF808080 comes back as
        // 0x00808080, since the way back leaves the top byte zero.
        EXPECT_EQ(RefOfColor(c), quint32(row.r + row.g * 256 + row.b * 65536)) << std::hex << row.ref;
    }
}

TEST(ImagingTables, ExtensionsAndNames)
{
    const QString def = QStringLiteral("default");
    struct Row {
        short format;
        const char* ext;
    };
    // Ids may share an extension, as 3 and 95 do, so an extension does not lead back to one id. A
    // null ext marks an id without one, for which the caller's fallback must be returned.
    const Row exts[] = {{1, "pcx"}, {2, "gif"}, {3, "tif"}, {95, "tif"}, {4, "tga"}, {26, "cmp"}, {84, "bmp"},
        {23, "jpg"}, {15, "wmf"}, {64, "eps"}, {50, "cal"}, {55, "ras"}, {57, "pcd"}, {68, "fax"},
        {70, "wfx"}, {79, "ica"}, {75, "png"}, {76, "psd"}, {83, "fpx"}, {90, "dic"}, {91, "ico"},
        {101, "exf"}, {7, nullptr}, {0, nullptr}, {102, nullptr}};
    for (const Row& r : exts)
        EXPECT_EQ(GetFileFormatExt(r.format, def), r.ext ? QString::fromLatin1(r.ext) : def) << r.format;

    struct Name {
        short format, bits;
        QString text;
    };
    // Depth matters for id 84: 16 and 32 bits give the BITFIELD name, 24 and 0 the RLE one. Id 91
    // has an extension in the table above but an empty name here, so being known to one table does
    // not imply being known to another.
    const Name names[] = {
        {10, 24, QStringLiteral("JPEG (4:4:4)")},
        {84, 24, QStringLiteral("BMP RLE圧縮")},
        {84, 32, QStringLiteral("BMP BITFIELD")},
        {84, 16, QStringLiteral("BMP BITFIELD")},
        {84, 0, QStringLiteral("BMP RLE圧縮")},
        {82, 0, QStringLiteral("FlashPix JPEG圧縮")},
        {83, 0, QStringLiteral("FlashPix JPEG圧縮")},
        {77, 0, QStringLiteral("IOCA G3 1次元圧縮 MO:DCAなし")},
        {30, 0, QStringLiteral("不明 (FILE_LEAD_NOLOSS)")},
        {153, 0, QStringLiteral("不明 (FILE_RAW)")},
        {91, 0, QString()},
        {7, 0, QString()},
        {154, 0, QString()},
    };
    // QString's comparison treats null and empty as equal, so the rows with QString() accept
    // either.
    for (const Name& n : names)
        EXPECT_EQ(GetFileFormatName(n.format, n.bits), n.text) << n.format << " " << n.bits;
}

TEST(ImagingTables, ColorDepthNames)
{
    struct Row {
        short format, bits;
        QString text;
    };
    // The same depth reads differently by format: 8 bits is greyscale for 10 and 89 but 256
    // colours for 75, which is greyscale at depth 0. Depths without a name, here 12 and -1, give
    // an empty text.
    const Row rows[] = {
        {10, 8, QStringLiteral("グレースケール")},
        {89, 8, QStringLiteral("グレースケール")},
        {75, 8, QStringLiteral("256色")},
        {75, 0, QStringLiteral("グレースケール")},
        {2, 1, QStringLiteral("白黒")},
        {2, 3, QStringLiteral("3bit カラー")},
        {2, 7, QStringLiteral("7bit カラー")},
        {6, 16, QStringLiteral("16bit カラー")},
        {6, 24, QStringLiteral("24bit カラー")},
        {6, 32, QStringLiteral("32bit カラー")},
        {6, 12, QString()},
        {6, -1, QString()},
    };
    for (const Row& r : rows)
        EXPECT_EQ(GetColorDepthName(r.format, r.bits), r.text) << r.format << " " << r.bits;
}

TEST(ImagingTables, QualityAndDepthTables)
{
    for (short f : {5, 10, 11, 20, 21, 22, 23, 24, 83, 98, 101})
        EXPECT_EQ(CLeadEx::FormatHasQuality(f), 1) << f;
    // Id 82 belongs here although it shares its displayed name with 83, which has a quality: the
    // id decides, not the name.
    for (short f : {0, 1, 2, 3, 6, 75, 82, 99})
        EXPECT_EQ(CLeadEx::FormatHasQuality(f), 0) << f;

    struct Row {
        short format;
        quint32 mask;
    };
    // A mask has one bit per depth, and the combo test below shows their texts: bit 0 is black and
    // white, bit 3 16 colours, bit 7 256 colours, bit 9 24 bit, bit 15 greyscale. So 0x289 = 0x200
    // + 0x080 + 0x008 + 0x001 offers 24 bit, 256 colours, 16 colours and black and white.
    const Row rows[] = {{1, 0x289}, {14, 0x289}, {2, 0x0FF}, {3, 0x209}, {4, 0x780}, {6, 0x789}, {15, 0x280},
        {16, 0x8000}, {87, 0x3FF}, {26, 0x001}, {79, 0x001}, {54, 0x089}, {55, 0x689}, {76, 0x281},
        {84, 0x088}, {83, 0x8200}, {10, 0x8200}, {101, 0x200}, {85, 0x200}};
    for (const Row& r : rows) {
        // Starts at a value that no row expects, so a call that leaves the mask unwritten is
        // noticed.
        quint32 mask = 0xDEAD;
        EXPECT_FALSE(CLeadEx::GetFormatColorDepths(r.format, &mask)) << r.format;
        EXPECT_EQ(mask, r.mask) << r.format;
    }
    // True reports failure, and the mask must then be cleared to 0 rather than left alone. Ids 57
    // and 91 end up here too, although they have extensions.
    for (short f : {7, 57, 91, 0, 102}) {
        quint32 mask = 0xDEAD;
        EXPECT_TRUE(CLeadEx::GetFormatColorDepths(f, &mask)) << f;
        EXPECT_EQ(mask, 0u) << f;
    }
}

TEST(ImagingTables, ThumbSize)
{
    struct Row {
        int w, h, xres, yres, tw, th;
    };
    // Rows that need no scaling come out at 12.5 dots per inch, cut down to whole pixels: 3307 /
    // 400 * 12.5 = 103.3 gives 103, and the fax width 1728 / 204 * 12.5 = 105.9 gives 105. Small
    // results grow to 78 on the long side. With 49 x 100 dpi both axes fall back to 400, not just
    // the bad one: 62.5 x 31.25 grows to 78 x 39; keeping 100 for the height would have made the
    // thumbnail upright.
    const Row rows[] = {
        {3000, 2000, 72, 72, 210, 140}, // reduced to 210 on the long side
        {640, 480, 0, 0, 78, 58}, // no resolution counts as 400 dpi, then enlarged
        {3307, 4677, 400, 400, 103, 146}, // an A4 page at 400 dpi
        {1654, 2339, 200, 200, 103, 146}, // and at 200 dpi
        {1000, 10, 72, 72, 300, 3}, // the minimum of 3 wins over the maximum
        {10, 1000, 72, 72, 3, 300},
        {1728, 2200, 204, 196, 105, 140}, // a fax page keeps its printed shape
        {400, 400, 1001, 1001, 78, 78}, // out of range: 400 dpi
        {2000, 1000, 49, 100, 78, 39},
        {0, 100, 72, 72, 0, 0},
    };
    for (const Row& r : rows) {
        // The -1 shows whether the outputs are written even for an empty picture, whose row
        // expects 0 x 0.
        int tw = -1, th = -1;
        ComputeThumbSize(r.w, r.h, r.xres, r.yres, &tw, &th);
        EXPECT_EQ(tw, r.tw) << r.w << "x" << r.h << "@" << r.xres << "," << r.yres;
        EXPECT_EQ(th, r.th) << r.w << "x" << r.h << "@" << r.xres << "," << r.yres;
    }
}

// Both checks return 0 for a good name, a negative code for an empty or overlong part, and
// otherwise the position of the first forbidden character, counted in bytes from 1.
TEST(ImagingTables, TitleAndFileNameChecks)
{
    EXPECT_EQ(CheckTitleChars(QString()), -1);
    EXPECT_EQ(CheckTitleChars(QStringLiteral("a:b")), 2);
    EXPECT_EQ(CheckTitleChars(QStringLiteral("写真")), 0);
    // 表 and ソ end in the byte of a backslash; it is part of the character.
    EXPECT_EQ(CheckTitleChars(QStringLiteral("表ソ")), 0);
    // The two bytes of the first character put the real backslash at byte 3, not 2.
    EXPECT_EQ(CheckTitleChars(QStringLiteral("表\\")), 3);
    for (QChar c : QStringLiteral("\"\\/:<>*?|"))
        EXPECT_EQ(CheckTitleChars(QStringLiteral("ab") + c), 3) << QString(c).toStdString();

    EXPECT_EQ(CheckFileNameChars(QString(), QStringLiteral("jpg")), -1);
    EXPECT_EQ(CheckFileNameChars(QStringLiteral("a"), QString()), -3);
    EXPECT_EQ(CheckFileNameChars(QStringLiteral("a*b"), QStringLiteral("jpg")), 2);
    // A position in the extension has 1000 added, which keeps it apart from one in the name: byte
    // 2 becomes 1002.
    EXPECT_EQ(CheckFileNameChars(QStringLiteral("ab"), QStringLiteral("j*g")), 1002);
    EXPECT_EQ(CheckFileNameChars(QString(248, QLatin1Char('a')), QStringLiteral("jpg")), -5);
    // With a three-letter extension, 247 bytes is the longest name accepted.
    EXPECT_EQ(CheckFileNameChars(QString(247, QLatin1Char('a')), QStringLiteral("jpg")), 0);
    // The limit counts bytes: 124 double-byte characters are 248 bytes.
    EXPECT_EQ(CheckFileNameChars(QString(124, QChar(0x5199)), QStringLiteral("jpg")), -5);
    // The length is tested before the characters.
    EXPECT_EQ(CheckFileNameChars(QString(250, QLatin1Char(':')), QStringLiteral("jpg")), -5);

    // Characters without a CP932 form are valid in names; the forbidden ones are
    // looked for in the text itself. Limits count such a character as two bytes.
    for (const QString& name : {QStringLiteral("café"), QStringLiteral("사진"), QStringLiteral("这张"),
             QStringLiteral("a\U0001F600")}) {
        EXPECT_EQ(CheckTitleChars(name), 0) << name.toStdString();
        EXPECT_EQ(CheckFileNameChars(name, QStringLiteral("jpg")), 0) << name.toStdString();
    }
    // Two characters of two bytes each come before the question mark, so it stands at byte 5.
    EXPECT_EQ(CheckTitleChars(QStringLiteral("사진?")), 5);
    EXPECT_EQ(CheckFileNameChars(QStringLiteral("café"), QStringLiteral("j?g")), 1002);
    // 123 * 2 + 1 = 247 bytes, just within the limit; the next line's 124 * 2 = 248 is over it.
    EXPECT_EQ(CheckFileNameChars(QStringLiteral("사").repeated(123) + u'a', QStringLiteral("jpg")), 0);
    EXPECT_EQ(CheckFileNameChars(QStringLiteral("사").repeated(124), QStringLiteral("jpg")), -5);
}

TEST(ImagingTables, FormatCombos)
{
    QComboBox common, all;
    FillCommonFormatCombo(&common);
    ASSERT_EQ(common.count(), 5);
    EXPECT_EQ(common.itemText(2), QStringLiteral("JPEG (4:4:4)"));
    // The item data carries the format id, so a selection is read back from there and not from its
    // text or index.
    EXPECT_EQ(common.itemData(4).toInt(), 29);
    FillAllFormatCombo(&all);
    ASSERT_EQ(all.count(), 61);
    EXPECT_EQ(all.itemData(42).toInt(), 80); // 80 stands before 77
    EXPECT_EQ(all.itemData(43).toInt(), 77);
    EXPECT_EQ(all.itemText(all.findData(84)), QStringLiteral("BMP RLE圧縮"));
    EXPECT_EQ(all.itemText(all.findData(83)), QStringLiteral("FlashPix JPEG圧縮"));
}

TEST(ImagingTables, DepthAndCompressionCombos)
{
    struct Row {
        quint32 mask;
        QStringList texts;
        QString selected;
    };
    // The text of bit 3 depends on its neighbours: 16 colours in 0x209, but 4 bit colour in 0x00F,
    // where bits 1 and 2 are set as well. The preselected entry is not simply the deepest: 0x280
    // starts on 256 colours, while 0x8200 and 0x209 start on 24 bit.
    const Row rows[] = {
        {0x280, {QStringLiteral("256色"), QStringLiteral("24bit カラー")}, QStringLiteral("256色")},
        {0x8200, {QStringLiteral("グレースケール"), QStringLiteral("24bit カラー")},
            QStringLiteral("24bit カラー")},
        {0x209, {QStringLiteral("白黒"), QStringLiteral("16色"), QStringLiteral("24bit カラー")},
            QStringLiteral("24bit カラー")},
        {0x00F,
            {QStringLiteral("白黒"), QStringLiteral("2bit カラー"), QStringLiteral("3bit カラー"),
                QStringLiteral("4bit カラー")},
            QStringLiteral("白黒")},
        {0x8000, {QStringLiteral("グレースケール")}, QStringLiteral("グレースケール")},
    };
    for (const Row& r : rows) {
        QComboBox depth, compression;
        // A leftover entry, which filling must remove before it adds the new ones.
        depth.addItem(QStringLiteral("old"));
        FillDepthAndCompressionCombos(&depth, &compression, r.mask, 1);
        QStringList texts;
        for (int i = 0; i < depth.count(); ++i)
            texts << depth.itemText(i);
        EXPECT_EQ(texts, r.texts) << r.mask;
        EXPECT_EQ(depth.currentText(), r.selected) << r.mask;
        EXPECT_TRUE(depth.isEnabled());
        ASSERT_EQ(compression.count(), 3);
        EXPECT_EQ(compression.currentText(), QStringLiteral("低圧縮"));
        EXPECT_EQ(compression.currentData().toInt(), 2);
        EXPECT_EQ(compression.itemData(0).toInt(), 255);
    }
    QComboBox depth, compression;
    // With no depths and no quality each combo gets a single entry with data -1 and is disabled,
    // so reading the current data still yields a value.
    FillDepthAndCompressionCombos(&depth, &compression, 0, 0);
    ASSERT_EQ(depth.count(), 1);
    EXPECT_EQ(depth.itemData(0).toInt(), -1);
    EXPECT_FALSE(depth.isEnabled());
    ASSERT_EQ(compression.count(), 1);
    EXPECT_EQ(compression.itemData(0).toInt(), -1);
    EXPECT_FALSE(compression.isEnabled());
    // The compression combo still holds its placeholder from the call above; a count of 3 shows
    // that it was replaced, not added to.
    FillDepthAndCompressionCombos(nullptr, &compression, 0x200, 1); // either combo may be missing
    EXPECT_EQ(compression.count(), 3);
}

} // namespace
