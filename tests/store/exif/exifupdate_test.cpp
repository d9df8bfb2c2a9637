// Keeping EXIF data through an edit: the comments handed to the saving control,
// and the side file following the saved picture and a changed shooting date.
#include "platform/imaging/leadex.h"
#include "store/exif/exifupdate.h"
#include "store/exif/exifxml.h"
#include "store/sidefiles/sidefiles.h"
#include "support/exif_fixture.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

using exiftest::ExifFields;
using exiftest::MakeJpeg;
using exiftest::TwoAlbums;

namespace {

// Exif JPEG: the format the edits save JPEG items in, fields included.
constexpr short kJpegFormat = 98;

// Album `album` holds item `no`, a 64 x 48 picture with its side file.
QString addItem(TwoAlbums& albums, int album, qint32 no, const ExifFields& fields = {})
{
    // The checks in this helper are EXPECT, not ASSERT, because ASSERT can only be used in
    // functions that return void.
    const QString picture = (album == 1 ? albums.dir1 : albums.dir2) + QStringLiteral("/P%1.jpg").arg(no);
    EXPECT_TRUE(MakeJpeg(picture, 64, 48, fields));
    ExifPictureInfo info;
    EXPECT_TRUE(ReadExifPictureInfo(picture, &info));
    ItemData item;
    item.ItemNo = no;
    item.Title = QStringLiteral("P%1").arg(no);
    item.Ext = QStringLiteral("jpg");
    EXPECT_TRUE(
        WriteItemExifXml(albums.manager, item, TwoAlbums::rootOf(album), NK_LOCAL_ALBUM, album, false, info));
    return picture;
}

// Returns all tags of a side file as a map, so that a test can compare the whole file before and
// after an edit and notice tags it did not expect to change.
std::map<int, QString> tagsOf(const QString& dbPath, qint32 no)
{
    ExifXmlDocument doc;
    EXPECT_EQ(doc.ReadExifXML(ExifSideFilePath(dbPath, no)), 0);
    return doc.Tags();
}

// Seconds between an EXIF date text and now.
qint64 secondsFromNow(const QString& exifDate)
{
    const QDateTime t = QDateTime::fromString(exifDate, QStringLiteral("yyyy:MM:dd HH:mm:ss"));
    // This check is needed because secsTo() gives 0 for an invalid date, which would otherwise
    // pass as "just now".
    EXPECT_TRUE(t.isValid()) << qPrintable(exifDate);
    return qAbs(t.secsTo(QDateTime::currentDateTime()));
}

TEST(ExifUpdate, QuarterTurnKeepsTheFieldsAndTheSideFileFollows)
{
    TwoAlbums albums;
    const QString picture = addItem(albums, 1, 31);
    const std::map<int, QString> before = tagsOf(albums.db1, 31);
    ASSERT_EQ(before.at(47), QStringLiteral("64.000000"));

    // The rotation: load, hand the comments over, turn, save in place.
    CLeadEx control;
    ASSERT_EQ(control.LoadFile(picture, 0, 1, 1), 0);
    // The fields are read from the picture file itself, so this has to come before the save, which
    // overwrites that file.
    CopyImageComments(&control, picture);
    // The turn makes the 64 x 48 picture 48 x 64, which tags 47 (width) and 48 (height) must show
    // below.
    ASSERT_EQ(control.Rotate(9000, 0, 0), 0);
    ASSERT_EQ(control.SaveFile(picture, kJpegFormat, 24, 2, 0), 0);
    ASSERT_TRUE(UpdateItemExifXml(albums.manager, 0, 0, &control, picture, 31));

    CLead reader;
    // These are comment numbers of the picture, which differ from the tag numbers of the side
    // file: the date of change is comment 2 here but tag 8 there.
    EXPECT_EQ(reader.ReadComment(picture, 0, 5).toString(), QStringLiteral("Tavrenco"));
    EXPECT_EQ(reader.ReadComment(picture, 0, 6).toString(), QStringLiteral("TX-1"));
    EXPECT_EQ(reader.ReadComment(picture, 0, 22).toString(), QStringLiteral("2005:03:15 10:20:30"));
    // The exposure time is kept as numerator and denominator, 1 and 250, so the turn must not
    // round it to a decimal.
    EXPECT_EQ(reader.ReadComment(picture, 0, 34).value<QList<qint32>>(), (QList<qint32>{1, 250}));
    const QString changed = reader.ReadComment(picture, 0, 2).toString();
    EXPECT_LE(secondsFromNow(changed), 5);

    std::map<int, QString> after = tagsOf(albums.db1, 31);
    EXPECT_EQ(after.at(47), QStringLiteral("48.000000"));
    EXPECT_EQ(after.at(48), QStringLiteral("64.000000"));
    EXPECT_EQ(after.at(2), QString::number(QFileInfo(picture).size()));
    EXPECT_EQ(after.at(8), changed);
    // Nothing else moved.
    for (int no : {2, 8, 47, 48})
        after[no] = before.at(no);
    // The four tags that may change were set back to their old values, so comparing the whole maps
    // catches any other tag that was added, lost or altered.
    EXPECT_EQ(after, before);
}

TEST(ExifUpdate, SourceWithoutExifLeavesOnlyTheDateOfChange)
{
    TwoAlbums albums;
    const QString source = albums.dir1 + QStringLiteral("/plain.jpg");
    ExifFields fields;
    fields.withExif = false;
    ASSERT_TRUE(MakeJpeg(source, 16, 16, fields));
    CLeadEx control;
    // The control starts with comments from earlier use. Copying from a source without EXIF must
    // clear them, or the next saved picture would carry another picture's data.
    control.SetComment(5, QStringLiteral("left over"));
    control.SetComment(170, QVariant::fromValue(QList<qint32>{1, 2}));
    CopyImageComments(&control, source);
    for (short n = 0; n <= kLastImageComment; ++n) {
        if (n != 2) {
            EXPECT_FALSE(control.Comment(n).isValid()) << n;
        }
    }
    // Comment 2 is the exception: it is set to the current time even when the source offers
    // nothing to copy.
    EXPECT_LE(secondsFromNow(control.Comment(2).toString()), 5);
}

TEST(ExifUpdate, ShootingDateChangesOnlyTagEighteen)
{
    TwoAlbums albums;
    addItem(albums, 1, 32);
    const std::map<int, QString> before = tagsOf(albums.db1, 32);
    ItemData item;
    item.ItemNo = 32;
    // The single-digit parts check the padding: 9 January, 8:05:03 must become 2005:01:09
    // 08:05:03.
    item.ItemDateTime = COleDateTime(2005, 1, 9, 8, 5, 3);
    ASSERT_TRUE(SetItemExifDate(albums.manager, 0, 0, item));
    std::map<int, QString> after = tagsOf(albums.db1, 32);
    EXPECT_EQ(after.at(18), QStringLiteral("2005:01:09 08:05:03"));
    after[18] = before.at(18);
    EXPECT_EQ(after, before);

    // An invalid date writes nothing.
    item.ItemDateTime.SetStatus(COleDateTime::invalid);
    EXPECT_FALSE(SetItemExifDate(albums.manager, 0, 0, item));
    EXPECT_EQ(tagsOf(albums.db1, 32).at(18), QStringLiteral("2005:01:09 08:05:03"));
}

TEST(ExifUpdate, NoSideFolderOrFileChangesNothing)
{
    TwoAlbums albums;
    ItemData item;
    item.ItemNo = 33;
    item.ItemDateTime = COleDateTime(2005, 1, 9, 8, 5, 3);
    // Item 33 was never added, so album 1 does not even have a side file folder. Both calls must
    // return false without creating it.
    EXPECT_FALSE(SetItemExifDate(albums.manager, 0, 0, item));
    const QString picture = albums.dir1 + QStringLiteral("/P33.jpg");
    ASSERT_TRUE(MakeJpeg(picture, 16, 16));
    CLeadEx control;
    EXPECT_FALSE(UpdateItemExifXml(albums.manager, 0, 0, &control, picture, 33));
    EXPECT_FALSE(QFileInfo::exists(ExifFolderOf(albums.db1)));

    // With the folder but without the item's file: still nothing made.
    addItem(albums, 1, 34);
    EXPECT_FALSE(SetItemExifDate(albums.manager, 0, 0, item));
    EXPECT_FALSE(UpdateItemExifXml(albums.manager, 0, 0, &control, picture, 33));
    EXPECT_EQ(QDir(ExifFolderOf(albums.db1)).entryList(QDir::Files), QStringList{QStringLiteral("34.xml")});
}

TEST(ExifUpdate, ItemOfAnotherAlbumIsUpdatedInItsOwnAlbum)
{
    TwoAlbums albums;
    // The same item number in both albums: only album 2's file may change.
    addItem(albums, 1, 35);
    const QString picture2 = addItem(albums, 2, 35);
    const std::map<int, QString> album1 = tagsOf(albums.db1, 35);

    ItemData item;
    item.ItemNo = 35;
    item.ItemDateTime = COleDateTime(2010, 10, 10, 10, 10, 10);
    ASSERT_TRUE(SetItemExifDate(albums.manager, NK_LOCAL_ALBUM, 2, item));
    CLeadEx control;
    // picture2 still carries its own shooting date from 2005. The update must leave tag 18 at the
    // 2010 date set just before, not take it from the picture again.
    ASSERT_TRUE(UpdateItemExifXml(albums.manager, NK_LOCAL_ALBUM, 2, &control, picture2, 35));
    EXPECT_EQ(tagsOf(albums.db2, 35).at(18), QStringLiteral("2010:10:10 10:10:10"));
    // Album 1 is the current album and has an item 35 too, so a call that ignored the kind and
    // number would show up here.
    EXPECT_EQ(tagsOf(albums.db1, 35), album1);
}

} // namespace
