// An item's date: the shooting date of its EXIF side file, else the date of its
// file, else the present moment, all in local time with whole seconds.
#include "store/desktop/desktopmanager.h"
#include "store/exif/exifxml.h"
#include "store/exif/itemdates.h"
#include "store/sidefiles/sidefiles.h"
#include "store/system/userfolders.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Seconds between two dates.
double secondsApart(const COleDateTime& a, const COleDateTime& b)
{
    // COleDateTime counts in days, so the difference is scaled by the 86400 seconds of a day; abs
    // makes the order of the arguments irrelevant.
    return std::abs(a.m_dt - b.m_dt) * 86400.0;
}

// Rebuilds the date from its six calendar fields, which carry no fraction, so the comparison holds
// only if the date had none either.
bool hasWholeSeconds(const COleDateTime& d)
{
    return d
        == COleDateTime(d.GetYear(), d.GetMonth(), d.GetDay(), d.GetHour(), d.GetMinute(), d.GetSecond());
}

// A side file holding the given shooting date text (none: no tag 18 at all).
void writeSideFile(const QString& path, const std::optional<QString>& shootingDate)
{
    ExifXmlDocument doc;
    doc.CreateExifXML();
    doc.AddExifData(kExifTagFileName, QStringLiteral("x.jpg"));
    doc.AddExifData(kExifTagMake, QStringLiteral("Maker"));
    // No value and an empty string are different cases: the first leaves the tag out, the second
    // writes the tag with no text.
    if (shootingDate)
        doc.AddExifData(kExifTagDateTimeOriginal, *shootingDate);
    // WriteExifXML fails when the folder is missing, so the side folder has to be made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // A failed ASSERT leaves only this helper, not the test that called it; the test then goes on
    // without its side file.
    ASSERT_TRUE(doc.WriteExifXML(path));
}

void setFileTime(const QString& path, const QDateTime& when)
{
    // ReadWrite opens without truncating, so the contents stay; setFileTime needs the file to be
    // open.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}

// Two local albums, the first one open; items are added to the current one.
class ItemDatesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // TearDown restores these by position: index 0 is the program folder, index 1 the user
        // data folder.
        m_saved = {g_ProgramDir, g_UserDataDir};
        g_ProgramDir
            = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../src")).absolutePath() + u'/';
        g_UserDataDir = testsupport::MakeTempDir(QStringLiteral("user")) + u'/';
        // Albums are numbered from 1 in the order they are added, which dbPath relies on when it
        // looks up album - 1.
        for (int i = 1; i <= 2; ++i) {
            DesktopEntry e;
            m_dirs << testsupport::MakeTempDir(QStringLiteral("album"));
            e.Path = m_dirs.last() + QStringLiteral("/QF_desktop.mdb");
            e.LocalDBName = QStringLiteral("Local00%1.mdb").arg(i);
            g_DesktopManager.AddDesktopEntry(NK_LOCAL_ALBUM, e);
        }
        // Only album 1 is opened, so m_db works on it from here on; album 2 stays merely
        // registered.
        ASSERT_TRUE(g_DesktopManager.OpenDesktop(NK_LOCAL_ALBUM, 1, false));
        FolderData root;
        root.Desktop = true;
        ASSERT_TRUE(g_DesktopManager.m_db.AddFolder(root));
        m_root = root.FolderNo;
    }
    void TearDown() override
    {
        // Set only by the test that strips a file of its permissions; the owner gets access back
        // even if that test stopped early.
        if (!m_locked.isEmpty())
            QFile::setPermissions(m_locked, QFile::ReadOwner | QFile::WriteOwner);
        // The open album is closed before the entries are freed. With the entries gone, the next
        // SetUp can register its albums as 1 and 2 again.
        g_DesktopManager.CloseDesktop(NK_NONE);
        g_DesktopManager.FreeDesktopEntries();
        g_ProgramDir = m_saved[0];
        g_UserDataDir = m_saved[1];
    }

    QString dbPath(int album) const { return m_dirs[album - 1] + QStringLiteral("/QF_desktop.mdb"); }

    // An item of the current album, with its file when withFile.
    ItemData addItem(const QString& title, bool withFile)
    {
        ItemData item;
        item.Title = title;
        item.Ext = QStringLiteral("jpg");
        item.ItemType = IT_PICTURE;
        item.FolderNo = m_root;
        // No test expects this date, so a result taken from the item record instead of the side
        // file or the file would show up as a mismatch.
        item.ItemDateTime = COleDateTime(2000, 1, 1, 0, 0, 0);
        EXPECT_TRUE(g_DesktopManager.m_db.AddItem(item)) << qPrintable(g_DesktopManager.m_db.m_strError);
        if (withFile) {
            // The contents are no real JPEG; these tests need only the file's existence and its
            // modification time.
            EXPECT_TRUE(testsupport::WriteBytes(filePath(item), "picture"));
        }
        return item;
    }
    QString filePath(const ItemData& item) const
    {
        return m_dirs[0] + u'/' + item.Title + QStringLiteral(".jpg");
    }

    QStringList m_saved;
    QStringList m_dirs;
    qint32 m_root = 0;
    QString m_locked;
};

TEST_F(ItemDatesTest, NowHasWholeSeconds)
{
    // Two calls may fall on either side of a second's change, hence the tolerance of one second.
    // The wider one below also leaves room for a fraction in the current time.
    const COleDateTime a = GetNowSeconds();
    const COleDateTime b = GetNowSeconds();
    EXPECT_TRUE(a.IsValid());
    EXPECT_TRUE(hasWholeSeconds(a));
    EXPECT_LE(secondsApart(a, b), 1.0);
    EXPECT_LE(secondsApart(a, COleDateTime::GetCurrentTime()), 1.5);
}

TEST_F(ItemDatesTest, TheShootingDateIsCutByPositionAndMustFormARealDate)
{
    struct Case {
        std::optional<QString> text; // none: the side file has no shooting date
        bool ok;
        COleDateTime expected;
    };
    // Passed in before each read: a refused text must return false and also leave the caller's
    // date as it was.
    const COleDateTime untouched(1999, 9, 9, 9, 9, 9);
    // Digits are taken from fixed places: year at 0, month at 5, day at 8, hour at 11, minute at
    // 14, second at 17. Time parts missing at the end count as zero, so "2005:03:15 10" gives
    // 10:00:00. Blanks, zeros, letters, 30 February and hour 25 are refused.
    const Case cases[] = {
        {QStringLiteral("2005:03:15 10:20:30"), true, COleDateTime(2005, 3, 15, 10, 20, 30)},
        {QStringLiteral("2005-03-15T10:20:30"), true,
            COleDateTime(2005, 3, 15, 10, 20, 30)}, // separators unread
        {QStringLiteral("2005:03:15"), true, COleDateTime(2005, 3, 15, 0, 0, 0)},
        {QStringLiteral("2005:03:15 10"), true, COleDateTime(2005, 3, 15, 10, 0, 0)},
        {QStringLiteral("    :  :     :  :  "), false, untouched},
        {QStringLiteral("0000:00:00 00:00:00"), false, untouched},
        {QStringLiteral("2005:02:30 10:20:30"), false, untouched},
        {QStringLiteral("2005:03:15 25:00:00"), false, untouched},
        {QStringLiteral("2005:0a:15 10:20:30"), false, untouched},
        {QStringLiteral("20O5:03:15 10:20:30"), false, untouched},
        {QString(), false, untouched},
        {std::nullopt, false, untouched},
    };
    // The item has a picture file too, so the refused cases also show that ReadExifDateTime does
    // not fall back to the file's date by itself.
    const ItemData item = addItem(QStringLiteral("shot"), true);
    for (const Case& c : cases) {
        writeSideFile(ExifSideFilePath(dbPath(1), item.ItemNo), c.text);
        COleDateTime date = untouched;
        const QString label = c.text ? *c.text : QStringLiteral("(no tag)");
        EXPECT_EQ(ReadExifDateTime(item, date, nullptr), c.ok) << qPrintable(label);
        EXPECT_EQ(date, c.expected) << qPrintable(label);
    }
}

TEST_F(ItemDatesTest, TheDateComesFromTheSideFileElseTheFileElseNow)
{
    // Built as local time with the same clock reading as fromFile, so the two match whatever time
    // zone the test runs in.
    const QDateTime fileTime(QDate(2011, 7, 4), QTime(8, 9, 10));
    const COleDateTime fromFile(2011, 7, 4, 8, 9, 10);
    const COleDateTime fromExif(2005, 3, 15, 10, 20, 30);
    enum Expect { Exif, File, Now };
    struct Case {
        const char* title;
        bool sideFile;
        bool file;
        Expect expect;
    };
    // The three sources are tried in order; "exif-and-file" shows that the side file wins when
    // both exist, and "nothing" has only its database record.
    const Case cases[] = {
        {"exif-and-file", true, true, Exif},
        {"exif-no-file", true, false, Exif},
        {"file-only", false, true, File},
        {"nothing", false, false, Now},
    };
    for (const Case& c : cases) {
        const ItemData item = addItem(QString::fromLatin1(c.title), c.file);
        if (c.file)
            setFileTime(filePath(item), fileTime);
        if (c.sideFile)
            writeSideFile(ExifSideFilePath(dbPath(1), item.ItemNo), QStringLiteral("2005:03:15 10:20:30"));

        // The way the import and the folder synchronisation ask.
        COleDateTime date;
        // ReadExifDateTime returns false when there is no usable shooting date; only then is the
        // file asked, and GetItemFileDate itself turns to the present moment when there is no
        // file.
        if (!ReadExifDateTime(item, date, nullptr))
            date = GetItemFileDate(item.ItemNo);

        switch (c.expect) {
        case Exif:
            EXPECT_EQ(date, fromExif) << c.title;
            break;
        case File:
            EXPECT_EQ(date, fromFile) << c.title;
            break;
        case Now:
            // The moment of the call cannot be known exactly, so this case is checked by closeness
            // and for whole seconds.
            EXPECT_LE(secondsApart(date, GetNowSeconds()), 1.0) << c.title;
            EXPECT_TRUE(hasWholeSeconds(date)) << c.title;
            break;
        }
    }
    // An item number the album does not have.
    EXPECT_LE(secondsApart(GetItemFileDate(987654), GetNowSeconds()), 1.0);
}

TEST_F(ItemDatesTest, AFileWeCannotReadStillGivesItsDateAndNoCopyIsLeft)
{
    const ItemData item = addItem(QStringLiteral("locked"), true);
    // Stored before the permissions go, so TearDown can restore them however the test ends.
    m_locked = filePath(item);
    // The time must be set while the file can still be opened. The 700 milliseconds show that the
    // fraction is cut, not rounded: 58.7 gives 58, not 59.
    setFileTime(m_locked, QDateTime(QDate(2012, 2, 29), QTime(23, 59, 58, 700)));
    ASSERT_TRUE(QFile::setPermissions(m_locked, QFileDevice::Permissions()));
    EXPECT_EQ(GetItemFileDate(item.ItemNo), COleDateTime(2012, 2, 29, 23, 59, 58));
    // Getting the date must not leave a working copy of the picture in the temporary folder.
    EXPECT_TRUE(QDir(g_UserDataDir + QStringLiteral("tmp")).isEmpty());
}

TEST_F(ItemDatesTest, ANodeNamesTheAlbumWhoseSideFileIsRead)
{
    const ItemData item = addItem(QStringLiteral("other"), false);
    // Both albums get a side file for the same item number but with different dates, so the date
    // returned tells which album was read.
    writeSideFile(ExifSideFilePath(dbPath(1), item.ItemNo), QStringLiteral("2001:01:01 01:01:01"));
    writeSideFile(ExifSideFilePath(dbPath(2), item.ItemNo), QStringLiteral("2002:02:02 02:02:02"));

    struct Case {
        int kind;
        int number;
        bool ok;
        COleDateTime expected;
    };
    const COleDateTime untouched(1999, 1, 1, 0, 0, 0);
    // Kind and number must together name a registered album. The last rows use number 1, which has
    // a side file, yet are refused for their kind; there is no fallback to the open album.
    const Case cases[] = {
        {NK_LOCAL_FOLDER, 2, true, COleDateTime(2002, 2, 2, 2, 2, 2)},
        {NK_LOCAL_ALBUM, 2, true, COleDateTime(2002, 2, 2, 2, 2, 2)},
        {NK_LOCAL_FOLDER, 1, true, COleDateTime(2001, 1, 1, 1, 1, 1)},
        {NK_LOCAL_FOLDER, 3, false, untouched}, // not registered
        {NK_NETWORK_FOLDER, 1, false, untouched}, // no network album
        {NK_LOCAL_ROOT, 1, false, untouched},
        {NK_SEARCH_RESULT, 1, false, untouched},
    };
    for (const Case& c : cases) {
        FolderData node;
        node.Kind = c.kind;
        // DesktopNo picks the album. Album 2 is read here without ever being opened, while the
        // other tests pass a null node and get the open album.
        node.DesktopNo = c.number;
        COleDateTime date = untouched;
        EXPECT_EQ(ReadExifDateTime(item, date, &node), c.ok) << c.kind << '/' << c.number;
        EXPECT_EQ(date, c.expected) << c.kind << '/' << c.number;
    }
}

TEST_F(ItemDatesTest, ASideFileThatIsNotOneGivesNoDate)
{
    const ItemData item = addItem(QStringLiteral("garbage"), false);
    const QString side = ExifSideFilePath(dbPath(1), item.ItemNo);
    // The bytes are written directly, not through writeSideFile, so the folder has to be made
    // here.
    QDir().mkpath(QFileInfo(side).absolutePath());
    // Shared by all rounds and never reset, so the single check after the loop proves that none of
    // the refused files changed it.
    COleDateTime date(1999, 1, 1, 0, 0, 0);
    // An empty file, a well-formed date that is not XML, elements left unclosed, and bytes that
    // are no text: each must be refused as a whole, without searching it for a date.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("2005:03:15 10:20:30"), QByteArray("<a><b>"),
             QByteArray("\xff\xfe\x00<")}) {
        ASSERT_TRUE(testsupport::WriteBytes(side, bytes));
        EXPECT_FALSE(ReadExifDateTime(item, date, nullptr)) << bytes.toHex().constData();
    }
    EXPECT_EQ(date, COleDateTime(1999, 1, 1, 0, 0, 0));
}

} // namespace
