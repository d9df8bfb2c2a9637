// Registering files that another program put into the selected folder: refusals
// with their messages, a name sent twice, the folder limit, EXIF and plain JPEGs,
// a JPEG that cannot be decoded, an encrypted picture and names that try to leave
// the folder.
#include "pipeline/crypto/encryptfile.h"
#include "pipeline/import/registerfile.h"
#include "store/db/albumdbfiles.h"
#include "store/db/dbdatabase.h"
#include "store/desktop/desktopmanager.h"
#include "store/records/records.h"
#include "store/services/mainframe.h"
#include "store/sidefiles/sidefiles.h"
#include "store/system/userfolders.h"
#include "support/currentalbumtest.h"
#include "support/testenv.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>

using testsupport::MessageRecorder;

namespace {

// Runs ImportFileToSelectedFolder on files already lying in the album's folder and checks its
// return code, the messages shown and the rows and side files left behind. The fixture selects the
// album's root folder first, because names are given relative to the selected folder. The free
// helpers build the pictures, and the fixture's helpers read the database back. A MessageRecorder
// has to exist before the import call whose messages a test wants to check.
const QString kNotImportable = QStringLiteral("このファイルはインポートできません。\n");

// Encodes a colour gradient as a JPEG in memory. Red grows from left to right and green from top
// to bottom; for a width of 400 the last column gets 399 * 255 / 400 = 254, so the channels stay
// within a byte.
QByteArray JpegBytes(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, 60));
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    image.save(&out, "JPEG", 85);
    return bytes;
}

// Writes a JPEG first and then lets Exiv2 add the maker, the shooting date and a smaller JPEG as
// embedded thumbnail. The date must have the EXIF form with colons, as in "2008:09:10 11:12:13".
void WriteExifJpeg(const QString& path, const char* date)
{
    QByteArray jpeg = JpegBytes(400, 300);
    // Cuts out the JFIF segment (FF E0) that follows the two-byte start marker. Its big-endian
    // length in bytes 4 and 5 counts itself but not the marker before it, hence the extra 2: a
    // length of 16 removes 18 bytes.
    if (jpeg.size() > 6 && uchar(jpeg[2]) == 0xFF && uchar(jpeg[3]) == 0xE0)
        jpeg.remove(2, 2 + (uchar(jpeg[4]) << 8 | uchar(jpeg[5])));
    ASSERT_TRUE(testsupport::WriteBytes(path, jpeg));
    const QByteArray thumb = JpegBytes(160, 120);
    // Exiv2 opens the picture from disk, so the bytes must have been written by now.
    auto image = Exiv2::ImageFactory::open(path.toStdString());
    image->readMetadata();
    Exiv2::ExifData exif;
    exif["Exif.Image.Make"] = "Tavrenco";
    exif["Exif.Photo.DateTimeOriginal"] = date;
    Exiv2::ExifThumb(exif).setJpegThumbnail(
        reinterpret_cast<const Exiv2::byte*>(thumb.constData()), thumb.size());
    image->setExifData(exif);
    // setExifData changes only the object in memory; the file gets the new block here.
    image->writeMetadata();
}

// Opening with ReadWrite keeps the contents, where WriteOnly alone would truncate the file. A
// failed ASSERT leaves only this helper, and the calling test goes on.
void SetModified(const QString& path, const QDateTime& when)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}

class RegisterFileTest : public CurrentAlbumTest
{
protected:
    void SetUp() override
    {
        CurrentAlbumTest::SetUp();
        // A failed ASSERT in the base class returns only from the base SetUp, so this has to be
        // asked before the album's members are used.
        if (HasFatalFailure())
            return;
        g_DesktopManager.SetSelection(m_root, nullptr);
        ASSERT_EQ(g_DesktopManager.GetSelectedFolderDir(false), m_albumDir + u'/');
    }
    int count()
    {
        // If the query fails, -1 is returned, which no expected count equals.
        int n = -1;
        EXPECT_TRUE(db().CountFolderItems(m_root.FolderNo, n));
        return n;
    }
    // True only if the item has a position row and that row still holds 0, 0. ItemNo is the search
    // key and must be set before GetThumbPos.
    bool hasThumbPos(qint32 itemNo)
    {
        ThumbPosData pos;
        pos.ItemNo = itemNo;
        bool found = false;
        EXPECT_TRUE(db().GetThumbPos(pos, found));
        return found && pos.ThumbPosX == 0 && pos.ThumbPosY == 0;
    }
};

} // namespace

TEST_F(RegisterFileTest, RefusedNamesShowTheirMessageAndRegisterNothing)
{
    // The outside file exists and is a real JPEG, so the message for it comes from the path in its
    // name; a file that is merely missing is skipped silently, as the last case shows.
    const QString outside = testsupport::MakeTempDir(QStringLiteral("outside"));
    ASSERT_TRUE(testsupport::WriteBytes(outside + QStringLiteral("/x.jpg"), JpegBytes(40, 30)));
    ASSERT_TRUE(testsupport::WriteBytes(m_albumDir + QStringLiteral("/README"), "r"));
    ASSERT_TRUE(testsupport::WriteBytes(m_albumDir + QStringLiteral("/memo.txt"), "m"));
    const QString escape = QStringLiteral("../") + QFileInfo(outside).fileName() + QStringLiteral("/x.jpg");
    const struct {
        QString name;
        QString message; // empty: none
    } cases[] = {
        {QStringLiteral("README"),
            QStringLiteral("拡張子のないファイルをインポートしようとしました。\nこのファイルはインポートでき"
                           "ません。\nREADME")},
        {QStringLiteral("memo.txt"), kNotImportable + QStringLiteral("memo.txt")},
        {escape, kNotImportable + escape},
        {QStringLiteral("missing.jpg"), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.name));
        // A new recorder for each case starts with no messages, so the count of 1 belongs to this
        // name alone.
        MessageRecorder recorder;
        ItemData item;
        EXPECT_EQ(ImportFileToSelectedFolder(c.name, &item, nullptr), REGISTER_SKIPPED);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(recorder.messages().empty());
        } else {
            ASSERT_EQ(recorder.messages().size(), 1u);
            EXPECT_EQ(recorder.lastText(), c.message);
        }
    }
    EXPECT_EQ(count(), 0);
}

TEST_F(RegisterFileTest, ExifJpegGetsThumbnailSideFileAndShootingDateOnce)
{
    MessageRecorder recorder;
    WriteExifJpeg(m_albumDir + QStringLiteral("/DSC_0001.JPG"), "2008:09:10 11:12:13");
    ItemData item;
    ThumbData thumb;
    ASSERT_EQ(ImportFileToSelectedFolder(QStringLiteral("DSC_0001.JPG"), &item, &thumb), REGISTER_DONE);
    EXPECT_EQ(item.Title, QStringLiteral("DSC_0001"));
    // The extension keeps the capitals of the file name.
    EXPECT_EQ(item.Ext, QStringLiteral("JPG"));
    EXPECT_EQ(item.ItemType, IT_PICTURE);
    EXPECT_EQ(item.ExtFlag, 0u);
    EXPECT_GT(item.ItemNo, 0);
    EXPECT_EQ(thumb.ItemNo, item.ItemNo);
    EXPECT_TRUE(hasThumbnail(item.ItemNo));
    EXPECT_TRUE(hasThumbPos(item.ItemNo));
    EXPECT_TRUE(QFile::exists(ExifSideFilePath(m_dbPath, item.ItemNo)));
    // The row is read back by its number, so the date checked is the one in the database and not
    // the one in the struct the import filled.
    ItemData stored;
    stored.ItemNo = item.ItemNo;
    ASSERT_TRUE(db().GetItem(stored));
    EXPECT_EQ(stored.ItemDateTime.ToQDateTime().toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")),
        QStringLiteral("2008:09:10 11:12:13"));
    EXPECT_TRUE(recorder.messages().empty());

    // Sent a second time, the name is already registered: nothing, silently.
    EXPECT_EQ(ImportFileToSelectedFolder(QStringLiteral("DSC_0001.JPG"), nullptr, nullptr), REGISTER_SKIPPED);
    EXPECT_TRUE(recorder.messages().empty());
    EXPECT_EQ(count(), 1);
}

// Puts three pictures into the same folder one after another. All three are registered and get a
// position row, but only the plain one gets a thumbnail, so the final count is 3.
TEST_F(RegisterFileTest, PlainBrokenAndEncryptedPictures)
{
    MessageRecorder recorder;
    const QString plain = m_albumDir + QStringLiteral("/plain.jpg");
    ASSERT_TRUE(testsupport::WriteBytes(plain, JpegBytes(120, 90)));
    const QDateTime when(QDate(2004, 5, 6), QTime(7, 8, 9));
    // The time is set after writing, since writing would move it to the present. With no EXIF date
    // in the file, the item must take this time.
    SetModified(plain, when);
    ItemData item;
    ThumbData thumb;
    ASSERT_EQ(ImportFileToSelectedFolder(QStringLiteral("plain.jpg"), &item, &thumb), REGISTER_DONE);
    EXPECT_TRUE(hasThumbnail(item.ItemNo));
    EXPECT_EQ(item.ItemDateTime.ToQDateTime(), when);
    EXPECT_FALSE(QFile::exists(ExifSideFilePath(m_dbPath, item.ItemNo)));

    // A JPEG that cannot be decoded stays registered, without a thumbnail row.
    QByteArray broken = JpegBytes(120, 90).left(200);
    ASSERT_TRUE(testsupport::WriteBytes(m_albumDir + QStringLiteral("/broken.jpg"), broken));
    ItemData brokenItem;
    ThumbData brokenThumb;
    // A leftover size is planted so that the 0 expected below shows that the import cleared the
    // caller's struct.
    brokenThumb.ThumbSizeX = 5;
    ASSERT_EQ(
        ImportFileToSelectedFolder(QStringLiteral("broken.jpg"), &brokenItem, &brokenThumb), REGISTER_DONE);
    EXPECT_FALSE(hasThumbnail(brokenItem.ItemNo));
    EXPECT_TRUE(hasThumbPos(brokenItem.ItemNo));
    EXPECT_EQ(brokenThumb.ThumbSizeX, 0);
    EXPECT_TRUE(brokenThumb.ThumbData.isEmpty());

    // An encrypted picture: flagged, no thumbnail.
    const QString source = testsupport::MakeTempDir(QStringLiteral("src")) + QStringLiteral("/s.jpg");
    ASSERT_TRUE(testsupport::WriteBytes(source, JpegBytes(60, 40)));
    // The encrypted copy is made straight into the album's folder, while its source stays outside
    // and is not counted.
    ASSERT_EQ(EncryptImageFile(
                  source, m_albumDir + QStringLiteral("/secret.jpg"), QStringLiteral("PASS"), false, false),
        0);
    ItemData secret;
    ASSERT_EQ(ImportFileToSelectedFolder(QStringLiteral("secret.jpg"), &secret, nullptr), REGISTER_DONE);
    EXPECT_EQ(secret.ExtFlag, 1u);
    EXPECT_FALSE(hasThumbnail(secret.ItemNo));
    EXPECT_TRUE(hasThumbPos(secret.ItemNo));
    EXPECT_EQ(count(), 3);
}

// Lowers the limit to 10 and fills the folder with exactly ten items, so the next file is the
// first one too many. The message must name the limit from the settings.
TEST_F(RegisterFileTest, FullFolderShowsTheLimitAndStops)
{
    MessageRecorder recorder;
    MainFrame().Settings().KankyoShowFolderMax2000 = 10;
    for (int i = 0; i < 10; ++i) {
        ItemData item;
        item.Title = QStringLiteral("old%1").arg(i);
        item.Ext = QStringLiteral("jpg");
        item.ItemType = IT_PICTURE;
        item.FolderNo = m_root.FolderNo;
        // These items are rows without files on disk, so the limit goes by the database and not by
        // the directory.
        ASSERT_TRUE(db().AddItem(item));
    }
    ASSERT_TRUE(testsupport::WriteBytes(m_albumDir + QStringLiteral("/new.jpg"), JpegBytes(40, 30)));
    EXPECT_EQ(ImportFileToSelectedFolder(QStringLiteral("new.jpg"), nullptr, nullptr), REGISTER_FOLDER_FULL);
    ASSERT_EQ(recorder.messages().size(), 1u);
    EXPECT_EQ(recorder.lastText(), QStringLiteral("データの登録は、各フォルダ 10 件までです"));
    EXPECT_EQ(count(), 10);
}
