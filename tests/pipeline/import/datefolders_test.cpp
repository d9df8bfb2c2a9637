// Date-sorted import folders: the date of a file, the folder name, and the folder
// made and registered in the album (or the refusal that leaves the album alone).
#include "pipeline/import/datefolders.h"
#include "store/desktop/desktopmanager.h"
#include "store/exif/itemdates.h"
#include "store/services/mainframe.h"
#include "support/dbrows_fixture.h"
#include "support/testenv.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>

namespace {

// A camera-like JPEG: SOI, the EXIF segment (exiv2's encoding, with the shooting
// date when one is given), then the picture without its JFIF segment.
QByteArray cameraJpeg(const char* date)
{
    QImage image(16, 12, QImage::Format_RGB32);
    image.fill(qRgb(40, 90, 160));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    // Drops the two SOI bytes, which are written again in front of the EXIF segment.
    QByteArray body = jpeg.mid(2);
    // A segment's length is big-endian and counts its own two bytes but not the marker, hence the
    // extra 2. A length of 00 10 is 16, so 18 bytes go.
    if (body.startsWith("\xFF\xE0"))
        body = body.mid(2 + ((uchar(body[2]) << 8) | uchar(body[3])));

    Exiv2::ExifData ed;
    // Written even without a date, so that the "no EXIF date" case still has an EXIF segment to
    // read.
    ed["Exif.Image.Make"] = "Orrinda test";
    if (date)
        ed["Exif.Photo.DateTimeOriginal"] = date;
    Exiv2::Blob blob;
    // Yields the bare TIFF structure; the segment marker, length and "Exif" header are added by
    // hand below.
    Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, ed);
    const QByteArray tiff(reinterpret_cast<const char*>(blob.data()), qsizetype(blob.size()));
    QByteArray app1("\xFF\xE1", 2);
    // The length covers itself (2), the header (6) and the data, not the marker. 100 bytes of data
    // give 108, stored as 00 6C.
    const int len = int(2 + 6 + tiff.size());
    // The explicit size 6 keeps the two zero bytes of the header, where a plain C string would end
    // after "Exif".
    app1.append(char((len >> 8) & 0xFF)).append(char(len & 0xFF)).append("Exif\0\0", 6).append(tiff);
    return QByteArray("\xFF\xD8", 2) + app1 + body;
}

QString fileWithDate(
    const QString& dir, const QString& name, const QByteArray& bytes, const QDateTime& modified)
{
    const QString path = dir + u'/' + name;
    EXPECT_TRUE(testsupport::WriteBytes(path, bytes));
    QFile f(path);
    // ReadWrite keeps the contents, and the time is set after the bytes are written because
    // writing would renew it. The checks are EXPECT since ASSERT cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(f.open(QIODevice::ReadWrite));
    EXPECT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
    return path;
}

// Half past eleven at night in local time: west of Greenwich a conversion to UTC would turn the
// 5th into the 6th, so a date taken in the wrong zone shows there.
const QDateTime kFileTime(QDate(2011, 11, 5), QTime(23, 30, 0));

TEST(DateFolders, TheDateIsAValidExifDateElseTheFileDateElseToday)
{
    const QString dir = testsupport::MakeTempDir();
    // A rejected EXIF date is dropped as a whole and never repaired: 30 February gives the file's
    // date, not 1 or 2 March. The control character row matters because a number reader that skips
    // white space would take it for 2005-03-07.
    struct Case {
        const char* what;
        QByteArray bytes;
        int y, m, d;
    } cases[] = {
        {"EXIF date", cameraJpeg("2005:03:07 10:11:12"), 2005, 3, 7},
        {"no EXIF date", cameraJpeg(nullptr), 2011, 11, 5},
        {"no EXIF at all", QByteArray("plain bytes"), 2011, 11, 5},
        {"zero date of a camera without a clock", cameraJpeg("0000:00:00 00:00:00"), 2011, 11, 5},
        {"impossible day", cameraJpeg("2005:02:30 10:11:12"), 2011, 11, 5},
        {"a path in the date", cameraJpeg("../../../etc/passwd"), 2011, 11, 5},
        {"separators in the digits", cameraJpeg("20/5:0/:07 10:11:12"), 2011, 11, 5},
        {"control characters", cameraJpeg("2005:\n3:\t7 10:11:12"), 2011, 11, 5},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString path = fileWithDate(dir, QStringLiteral("f%1.jpg").arg(++n), c.bytes, kFileTime);
        // Zeros make an invalid QDate, so a call that leaves the outputs alone fails the
        // comparison.
        int y = 0, m = 0, d = 0;
        GetImportSortDate(path, &y, &m, &d);
        EXPECT_EQ(QDate(y, m, d), QDate(c.y, c.m, c.d)) << c.what;
    }
    int y = 0, m = 0, d = 0;
    // A missing file has neither an EXIF date nor a file time, which leaves today.
    GetImportSortDate(dir + QStringLiteral("/missing.jpg"), &y, &m, &d);
    EXPECT_EQ(QDate(y, m, d), GetNowSeconds().ToQDateTime().date());
}

TEST(DateFolders, TheNameFollowsThePreferences)
{
    const MainFrameSettings defaults;
    EXPECT_EQ(
        MakeDateFolderName(2005, 3, 7, defaults.KankyoImportDateFormat), QStringLiteral("2005年03月07日"));
    // The format has four parts: a prefix and the texts after year, month and day. With all of
    // them empty the digits stand alone, and month and day keep two places, so 2005, 3, 7 gives
    // 20050307.
    EXPECT_EQ(MakeDateFolderName(2005, 3, 7, {}), QStringLiteral("20050307"));
    EXPECT_EQ(MakeDateFolderName(2012, 11, 25,
                  {QStringLiteral("撮影"), QStringLiteral("-"), QStringLiteral("-"), QString()}),
        QStringLiteral("撮影2012-11-25"));
}

// Gives each test an open album, default preferences, an empty root folder on disk and a photo
// dated 2005-03-07 kept outside that root. The album's folder record is built in memory by the
// test.
class DateFolderImport : public dbrowstest::AlbumTest
{
protected:
    void SetUp() override
    {
        AlbumTest::SetUp();
        // The settings are shared by the whole process, so they are reset here and again in
        // TearDown; otherwise one test's date format would name the next test's folders.
        MainFrame().Settings() = MainFrameSettings();
        root = testsupport::MakeTempDir(QStringLiteral("albumroot")) + u'/';
        photo = fileWithDate(testsupport::MakeTempDir(), QStringLiteral("p.jpg"),
            cameraJpeg("2005:03:07 10:11:12"), kFileTime);
    }
    void TearDown() override
    {
        MainFrame().Settings() = MainFrameSettings();
        AlbumTest::TearDown();
    }
    FolderData albumRoot(int kind = NK_LOCAL_ALBUM)
    {
        FolderData f;
        f.FolderNo = 1;
        f.MediaID = 77;
        f.Kind = kind;
        f.DesktopNo = 2;
        return f;
    }
    // The path is encoded as the database stores it, since a plain string might not match a
    // Japanese folder name.
    qint64 folderRows(const QString& path)
    {
        return a.number(
            QStringLiteral("SELECT count(*) FROM FolderMST WHERE Path = ?"), {EncodeDbText(path)});
    }

    QString root;
    QString photo;
};

TEST_F(DateFolderImport, TheFirstFileMakesAndRegistersTheFolderAndTheSecondFindsIt)
{
    const QString name = QStringLiteral("2005年03月07日");
    testsupport::MessageRecorder recorder;
    FolderData folder = albumRoot();
    QString path = root;
    bool created = false;
    // False means success. The folder record and the path are both input and output: they go in as
    // the album root and come back as the date folder.
    ASSERT_FALSE(ImportDateFolder(&a.db, photo, &folder, path, &created));
    EXPECT_TRUE(created);
    EXPECT_EQ(path, root + name + u'/');
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_EQ(folder.Path, name);
    // The kind changes from album to folder, while desktop and media numbers are taken over from
    // the parent.
    EXPECT_EQ(folder.Kind, NK_LOCAL_FOLDER);
    EXPECT_EQ(folder.DesktopNo, 2);
    EXPECT_EQ(folder.MediaID, 77u);
    EXPECT_FALSE(folder.Desktop);
    EXPECT_GT(folder.FolderNo, 0);
    EXPECT_EQ(folderRows(name), 1);

    // A fresh root record and path are needed, because the first call turned the others into the
    // date folder's and a second call with them would start below it.
    FolderData again = albumRoot();
    QString path2 = root;
    bool created2 = false;
    ASSERT_FALSE(ImportDateFolder(&a.db, photo, &again, path2, &created2));
    EXPECT_FALSE(created2);
    EXPECT_EQ(path2, path);
    EXPECT_EQ(again.FolderNo, folder.FolderNo);
    EXPECT_EQ(folderRows(name), 1);
    EXPECT_EQ(recorder.count(), 0u);
}

TEST_F(DateFolderImport, BelowAFolderOfANetworkAlbumThePathIsJoined)
{
    ASSERT_TRUE(QDir().mkdir(root + QStringLiteral("Trip")));
    FolderData folder = albumRoot(NK_NETWORK_FOLDER);
    folder.Path = QStringLiteral("Trip");
    QString path = root + QStringLiteral("Trip/");
    MainFrame().Settings().KankyoImportDateFormat = {};
    ASSERT_FALSE(ImportDateFolder(&a.db, photo, &folder, path, nullptr));
    // The stored path is relative to the album root and has no trailing slash, unlike the disk
    // path passed in.
    EXPECT_EQ(folder.Path, QStringLiteral("Trip/20050307"));
    EXPECT_EQ(folder.Kind, NK_NETWORK_FOLDER);
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("Trip/20050307")).isDir());
}

TEST_F(DateFolderImport, RefusalsLeaveTheAlbumAsItWas)
{
    const QString refusal = QStringLiteral("このファイルは日付振り分けインポートができません。\n") + photo;
    const qint64 rowsBefore = a.number(QStringLiteral("SELECT count(*) FROM FolderMST"));

    // Not an album root or folder.
    {
        testsupport::MessageRecorder recorder;
        FolderData folder = albumRoot(NK_SEARCH_RESULT);
        QString path = root;
        EXPECT_TRUE(ImportDateFolder(&a.db, photo, &folder, path, nullptr));
        EXPECT_EQ(recorder.lastText(), refusal);
        EXPECT_EQ(recorder.messages().back().type, unsigned(MB_OK | MB_ICONEXCLAMATION));
        EXPECT_EQ(path, root);
    }
    // Preferences that would make a path of the name.
    {
        // With this prefix the name would be "../2005年03月07日", a folder beside the album root.
        MainFrame().Settings().KankyoImportDateFormat[0] = QStringLiteral("../");
        testsupport::MessageRecorder recorder;
        FolderData folder = albumRoot();
        QString path = root;
        EXPECT_TRUE(ImportDateFolder(&a.db, photo, &folder, path, nullptr));
        EXPECT_EQ(recorder.lastText(), refusal);
        EXPECT_EQ(folder.FolderNo, 1);
        MainFrame().Settings() = MainFrameSettings();
    }
    // The folder cannot be made: a file lies where its parent should be.
    {
        ASSERT_TRUE(testsupport::WriteBytes(root + QStringLiteral("file"), "x"));
        testsupport::MessageRecorder recorder;
        FolderData folder = albumRoot();
        QString path = root + QStringLiteral("file/");
        bool created = false;
        // Told as the tree tells it, then the file is refused; the next file
        // may go on.
        EXPECT_EQ(ImportDateFolder(&a.db, photo, &folder, path, &created), DATE_FOLDER_REFUSED);
        ASSERT_EQ(recorder.count(), 2u);
        EXPECT_EQ(recorder.messages()[0].text, QStringLiteral("フォルダの作成に失敗しました。"));
        EXPECT_EQ(recorder.messages()[0].caption, QStringLiteral("フォルダの新規作成"));
        EXPECT_EQ(recorder.messages()[1].text, refusal);
        EXPECT_EQ(recorder.messages()[1].type, unsigned(MB_OK | MB_ICONEXCLAMATION));
        EXPECT_FALSE(created);
        EXPECT_EQ(folder.FolderNo, 1);
    }
    // A plain file under the date folder's own name: refused the same way, and
    // the file is the user's, never emptied or removed.
    {
        const QString blocker = root + QStringLiteral("2005年03月07日");
        ASSERT_TRUE(testsupport::WriteBytes(blocker, "mine"));
        testsupport::MessageRecorder recorder;
        FolderData folder = albumRoot();
        QString path = root;
        // Starts as true, so the check below shows that a refusal writes false rather than leaving
        // the flag alone.
        bool created = true;
        EXPECT_EQ(ImportDateFolder(&a.db, photo, &folder, path, &created), DATE_FOLDER_REFUSED);
        ASSERT_EQ(recorder.count(), 2u);
        EXPECT_EQ(recorder.messages()[0].text, QStringLiteral("フォルダの作成に失敗しました。"));
        EXPECT_EQ(recorder.messages()[1].text, refusal);
        EXPECT_FALSE(created);
        EXPECT_EQ(folder.FolderNo, 1);
        EXPECT_EQ(testsupport::ReadBytes(blocker), QByteArray("mine"));
        // The name has to be free again, both for the listing below and for the blocks that make
        // the real folder.
        ASSERT_TRUE(QFile::remove(blocker));
    }
    EXPECT_EQ(
        QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("file")});
    EXPECT_EQ(a.number(QStringLiteral("SELECT count(*) FROM FolderMST")), rowsBefore);

    // The folder row cannot be added: the file is refused, never filed under a
    // folder the album does not have.
    {
        // The trigger fails only inserts, so looking the folder up still works and the failure
        // comes at the registration step.
        a.db.Execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON FolderMST "
                                    "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        testsupport::MessageRecorder recorder;
        FolderData folder = albumRoot();
        QString path = root;
        bool created = false;
        EXPECT_TRUE(ImportDateFolder(&a.db, photo, &folder, path, &created));
        EXPECT_EQ(recorder.lastText(), refusal);
        EXPECT_EQ(folder.FolderNo, 1);
        EXPECT_EQ(a.number(QStringLiteral("SELECT count(*) FROM FolderMST")), rowsBefore);
        a.db.Execute(QStringLiteral("DROP TRIGGER refuse"));
        // Clears whatever the call left on disk, because mkdir below fails on a folder that
        // already exists.
        QDir(root + QStringLiteral("2005年03月07日")).removeRecursively();
    }

    // A registration that fails leaves an existing date folder and its files alone.
    const QString existing = root + QStringLiteral("2005年03月07日");
    ASSERT_TRUE(QDir().mkdir(existing));
    ASSERT_TRUE(testsupport::WriteBytes(existing + QStringLiteral("/old.jpg"), "old"));
    // Closing the album makes the registration fail with the folder already present. This comes
    // last, as the album cannot be queried afterwards.
    EXPECT_TRUE(a.db.CloseDatabase());
    testsupport::MessageRecorder recorder;
    FolderData folder = albumRoot();
    QString path = root;
    bool created = false;
    EXPECT_TRUE(ImportDateFolder(&a.db, photo, &folder, path, &created));
    EXPECT_FALSE(created);
    EXPECT_EQ(recorder.lastText(), refusal);
    EXPECT_EQ(testsupport::ReadBytes(existing + QStringLiteral("/old.jpg")), QByteArray("old"));
}

} // namespace
