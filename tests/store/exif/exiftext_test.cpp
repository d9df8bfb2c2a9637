// The EXIF text of an item: the fields the display positions choose, in both
// layouts, from side files written for pictures made here and from side files
// set up tag by tag.
#include "platform/imaging/leadex.h"
#include "store/exif/exiftext.h"
#include "store/exif/exifxml.h"
#include "store/services/mainframe.h"
#include "store/sidefiles/sidefiles.h"
#include "support/exif_fixture.h"

#include <QDir>

using exiftest::ExifFields;
using exiftest::MakeJpeg;
using exiftest::TwoAlbums;

namespace {

using Positions = std::array<int, kExifTextFieldCount>;

// Position -1 hides a field. Starting from all hidden, a test shows just the fields it gives a
// position, so its expected text does not depend on the default settings.
Positions hidden()
{
    Positions p;
    p.fill(-1);
    return p;
}

// Field indexes in the order of the position settings.
enum {
    // Each value is an index into Positions, so it must keep step with the order of the settings.
    // The gaps are fields these tests do not address.
    F_NAME = 0,
    F_SIZE = 1,
    F_IMAGE = 2,
    F_MAKE = 4,
    F_MODEL = 5,
    F_ORIGINAL = 7,
    F_CHANGED = 9,
    F_EXPOSURE = 11,
    F_SHUTTER_APEX = 12,
    F_FOCAL = 25,
    F_COMMENT = 26,
    F_COLOR = 28,
    F_PLANE = 30
};

// The positions live in the global settings, which FormatExifText reads without being handed them.
// They are saved before and restored after each test, so that a changed layout does not leak into
// the next one.
class ExifTextTest : public ::testing::Test
{
protected:
    void SetUp() override { m_saved = MainFrame().Settings().KankyoExifPositions; }
    void TearDown() override { MainFrame().Settings().KankyoExifPositions = m_saved; }

    // Writes the side file of item `no` in album 1 for a 640 x 480 picture.
    void writeItem(qint32 no, const ExifFields& fields = {})
    {
        // The file name and the item's Title and Ext are built from the same number. The text
        // takes the name from the item's data: item 21 appears as IMG_21.jpg.
        const QString picture = m_albums.dir1 + QStringLiteral("/IMG_%1.jpg").arg(no);
        ASSERT_TRUE(MakeJpeg(picture, 640, 480, fields));
        ExifPictureInfo info;
        ASSERT_TRUE(ReadExifPictureInfo(picture, &info));
        ItemData item;
        item.ItemNo = no;
        item.Title = QStringLiteral("IMG_%1").arg(no);
        item.Ext = QStringLiteral("jpg");
        // Kind 0 and number 0 stand for the current album, here album 1, and text() uses the same
        // pair by default to find the file again.
        ASSERT_TRUE(WriteItemExifXml(m_albums.manager, item, TwoAlbums::rootOf(1), 0, 0, false, info));
        // The size of the encoded JPEG is not known beforehand, so it is read from disk for the
        // expected size line.
        m_size = QString::number(QFileInfo(picture).size());
    }

    QString text(qint32 no, bool colon, int kind = 0, int number = 0)
    {
        ItemData item;
        item.ItemNo = no;
        // Starting with old content proves that the formatter replaces the string. With all fields
        // hidden the result must be empty, not "stale".
        QString out = QStringLiteral("stale");
        EXPECT_TRUE(FormatExifText(m_albums.manager, kind, number, item, out, colon));
        return out;
    }

    TwoAlbums m_albums;
    QString m_size;
    Positions m_saved;
};

TEST_F(ExifTextTest, DefaultFieldsInBothLayouts)
{
    writeItem(21);
    // In the tab layout the picture size takes two lines, the height on a line of its own behind
    // three tabs. The shooting time 10:20:30 and its separate fraction 25 are joined to
    // 10:20:30.25.
    const QString tab = QStringLiteral("【ｵﾘｼﾞﾅﾙ名称】\t\tIMG_21.jpg\r\n"
                                       "【ﾌｧｲﾙｻｲｽﾞ】\t\t%1 bytes\r\n"
                                       "【画像ｻｲｽﾞ】\t\t(w)640\r\n"
                                       "\t\t\t(h)480\r\n"
                                       "【ﾒｰｶｰ名】\t\tTavrenco\r\n"
                                       "【機種名】\t\tTX-1\r\n"
                                       "【生成日時】\t\t2005:03:15 10:20:30.25\r\n")
                            .arg(m_size);
    EXPECT_EQ(text(21, false), tab);
    // In the colon layout width and height share one line, parted by two spaces.
    const QString colon = QStringLiteral("【ｵﾘｼﾞﾅﾙ名称】：IMG_21.jpg\r\n"
                                         "【ﾌｧｲﾙｻｲｽﾞ】：%1 bytes\r\n"
                                         "【画像ｻｲｽﾞ】：(w)640  (h)480\r\n"
                                         "【ﾒｰｶｰ名】：Tavrenco\r\n"
                                         "【機種名】：TX-1\r\n"
                                         "【生成日時】：2005:03:15 10:20:30.25\r\n")
                              .arg(m_size);
    EXPECT_EQ(text(21, true), colon);
}

TEST_F(ExifTextTest, PositionsChooseAndOrderTheFields)
{
    writeItem(22);
    Positions& p = MainFrame().Settings().KankyoExifPositions;

    p = hidden();
    EXPECT_EQ(text(22, true), QString());

    // Two fields on one position: the earlier in field order; out of range: never.
    p = hidden();
    // Make has index 4 and model index 5, so at position 0 the make wins and the model gets no
    // line at all. The name at position 35 is left out too, and positions 1 to 4 follow in order.
    p[F_MODEL] = 0;
    p[F_MAKE] = 0;
    p[F_EXPOSURE] = 1;
    p[F_FOCAL] = 2;
    p[F_COMMENT] = 3;
    p[F_NAME] = 35;
    p[F_COLOR] = 4;
    EXPECT_EQ(text(22, true),
        QStringLiteral("【ﾒｰｶｰ名】：Tavrenco\r\n"
                       "【ｼｬｯﾀｰｽﾋﾟｰﾄﾞ】：0.0040(1/250) 秒\r\n"
                       "【ﾚﾝｽﾞの焦点距離】：50.000000 mm\r\n"
                       "【ﾕｰｻﾞｰｺﾒﾝﾄ】：Hello album\r\n"
                       "【色空間】：sRGB\r\n"));
}

TEST_F(ExifTextTest, EmptyValuesMissingTagsAndExtras)
{
    // Set up tag by tag: exposure without its value, APEX shutter empty, date
    // without a fraction, a changed date with one, the focal-plane density with
    // only its width, and no model tag at all.
    ExifXmlDocument doc;
    // An empty tag and a missing tag are different cases. An empty exposure value shows "－" with
    // empty brackets for the fraction, and the unit is dropped although its tag is filled. The
    // APEX value drops its unit "TV" in the same way.
    doc.AddExifData(kExifTagExposureTime, QString());
    doc.AddExifData(kExifTagExposureFraction, QString());
    doc.AddExifData(kExifTagExposureTimeUnit, QStringLiteral("秒"));
    doc.AddExifData(kExifTagShutterSpeed, QString());
    doc.AddExifData(kExifTagShutterSpeedUnit, QStringLiteral("TV"));
    doc.AddExifData(kExifTagDateTimeOriginal, QStringLiteral("2005:03:15 10:20:30"));
    // An empty fraction adds nothing, not even the dot, whereas the "7" below turns 03:04:05 into
    // 03:04:05.7.
    doc.AddExifData(kExifTagSubSecTimeOriginal, QString());
    doc.AddExifData(kExifTagDateTime, QStringLiteral("2006:01:02 03:04:05"));
    doc.AddExifData(kExifTagSubSecTime, QStringLiteral("7"));
    doc.AddExifData(kExifTagFocalPlaneXResolution, QStringLiteral("100.5"));
    doc.AddExifData(kExifTagFocalLength, QStringLiteral("35.000000"));
    Positions p = hidden();
    p[F_EXPOSURE] = 0;
    p[F_SHUTTER_APEX] = 1;
    p[F_ORIGINAL] = 2;
    p[F_CHANGED] = 3;
    p[F_PLANE] = 4;
    // The document has no model tag and no picture size tags, so positions 5 and 7 give no line,
    // not even a "－". The lines around them close up without a gap.
    p[F_MODEL] = 5;
    p[F_FOCAL] = 6;
    p[F_IMAGE] = 7;
    EXPECT_EQ(FormatExifDocument(doc, p, false),
        QStringLiteral("【ｼｬｯﾀｰｽﾋﾟｰﾄﾞ】\t\t－()\r\n"
                       "【ｼｬｯﾀｰｽﾋﾟｰﾄﾞ(APEX)】\t－\r\n"
                       "【生成日時】\t\t2005:03:15 10:20:30\r\n"
                       "【変更日時】\t\t2006:01:02 03:04:05.7\r\n"
                       "【CCD位置の画像密度】\t(w)100.5\r\n"
                       "【ﾚﾝｽﾞの焦点距離】\t35.000000 mm\r\n"));
    EXPECT_EQ(FormatExifDocument(doc, p, true),
        QStringLiteral("【ｼｬｯﾀｰｽﾋﾟｰﾄﾞ】：－()\r\n"
                       "【ｼｬｯﾀｰｽﾋﾟｰﾄﾞ(APEX)】：－\r\n"
                       "【生成日時】：2005:03:15 10:20:30\r\n"
                       "【変更日時】：2006:01:02 03:04:05.7\r\n"
                       "【CCD位置の画像密度】：(w)100.5\r\n"
                       "【ﾚﾝｽﾞの焦点距離】：35.000000 mm\r\n"));
    // A height alone still makes its line; an empty one shows "－".
    doc.AddExifData(kExifTagHeight, QString());
    // The heading of the picture size belongs to the width. With a height tag alone the line
    // therefore starts with the bare separator, three tabs or two spaces, and has no heading.
    Positions h = hidden();
    h[F_IMAGE] = 0;
    EXPECT_EQ(FormatExifDocument(doc, h, false), QStringLiteral("\t\t\t(h)－\r\n"));
    EXPECT_EQ(FormatExifDocument(doc, h, true), QStringLiteral("  (h)－\r\n"));
}

TEST_F(ExifTextTest, PictureWithoutExif)
{
    ExifFields fields;
    fields.withExif = false;
    // The side file is written even for a picture without EXIF. Since a missing tag would give no
    // line, the "－" lines expected below mean that these tags are present in it but empty.
    writeItem(23, fields);
    Positions& p = MainFrame().Settings().KankyoExifPositions;
    p = hidden();
    p[F_EXPOSURE] = 0;
    p[F_SHUTTER_APEX] = 1;
    p[F_MAKE] = 2;
    EXPECT_EQ(text(23, true),
        QStringLiteral("【ｼｬｯﾀｰｽﾋﾟｰﾄﾞ】：－()\r\n"
                       "【ｼｬｯﾀｰｽﾋﾟｰﾄﾞ(APEX)】：－\r\n"
                       "【ﾒｰｶｰ名】：－\r\n"));
}

TEST_F(ExifTextTest, ItemsOfAnotherAlbumAndMissingFiles)
{
    // Item 24's side file lies in album 2 only; the current album is 1.
    const QString picture = m_albums.dir2 + QStringLiteral("/other.jpg");
    ASSERT_TRUE(MakeJpeg(picture, 32, 32, ExifFields{}));
    ExifPictureInfo info;
    ASSERT_TRUE(ReadExifPictureInfo(picture, &info));
    ItemData item;
    item.ItemNo = 24;
    item.Title = QStringLiteral("other");
    item.Ext = QStringLiteral("jpg");
    ASSERT_TRUE(
        WriteItemExifXml(m_albums.manager, item, TwoAlbums::rootOf(2), NK_LOCAL_ALBUM, 2, false, info));

    // Kind 0 and number 0 look in album 1, where item 24 has no side file. The call must return
    // false and also clear the old text, so that a caller cannot show the data of an earlier item.
    QString out = QStringLiteral("stale");
    EXPECT_FALSE(FormatExifText(m_albums.manager, 0, 0, item, out, true));
    EXPECT_EQ(out, QString());
    // The file was written under NK_LOCAL_ALBUM and is read here under NK_LOCAL_FOLDER; with
    // number 2 both kinds must lead to the same album.
    EXPECT_TRUE(FormatExifText(m_albums.manager, NK_LOCAL_FOLDER, 2, item, out, true));
    EXPECT_TRUE(out.startsWith(QStringLiteral("【ｵﾘｼﾞﾅﾙ名称】：other.jpg\r\n")));

    // An unreadable side file and an unregistered album give false too.
    QDir().mkpath(ExifFolderOf(m_albums.db1));
    // Item 24 now has a file in album 1, so the lookup succeeds and the failure comes from reading
    // its content. The result is the same as for a missing file: false and an empty text.
    ASSERT_TRUE(testsupport::WriteBytes(ExifSideFilePath(m_albums.db1, 24), "<not a side file"));
    out = QStringLiteral("stale");
    EXPECT_FALSE(FormatExifText(m_albums.manager, 0, 0, item, out, false));
    EXPECT_EQ(out, QString());
    EXPECT_FALSE(FormatExifText(m_albums.manager, NK_LOCAL_ALBUM, 7, item, out, false));
}

} // namespace
