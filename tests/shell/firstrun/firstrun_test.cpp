// The first start: the tool list, the take-over of the earlier version's albums
// and preferences, and the shipped pictures album.
#include "platform/settings/profile.h"
#include "shell/firstrun/firstrun.h"
#include "store/db/albumdbfiles.h"
#include "store/system/userfolders.h"
#include "support/dao_testutil.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>

namespace {

using testsupport::MessageRecorder;

// The settings group used on both sides: for the current profile and as the key prefix in the
// earlier version's settings.
const QString kBrowser = QStringLiteral("Browser");

// The database templates are found relative to the test program, not to the working directory.
QString TemplateDir()
{
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../src/db")).absolutePath();
}

// Gives each test empty settings, old and new, and a temporary tree that stands in for the
// program, application data and documents folders. The code under test finds these through globals
// and a folder callback, so both are redirected in SetUp and put back in TearDown.
class FirstRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetProfileForTests();
        // Entries from a former test would count as already set up: the tool list is skipped once
        // it has a first entry, and the shipped album once an album is registered.
        Profile().clear();
        Profile().sync();
        Earlier().clear();
        Earlier().sync();
        m_root = testsupport::MakeTempDir(QStringLiteral("firstrun"));
        // Saved before they are replaced below, so that TearDown can restore them for other tests.
        m_savedProgramDir = g_ProgramDir;
        m_savedUserDataDir = g_UserDataDir;
        // The program folder "prog/bin" with its templates; the shipped album
        // lies beside it.
        QDir().mkpath(m_root + QStringLiteral("/prog/bin/db"));
        for (const char* t : {"QF_desktop.mdb", "QF_local.mdb"})
            QFile::copy(TemplateDir() + u'/' + QString::fromLatin1(t),
                m_root + QStringLiteral("/prog/bin/db/") + QString::fromLatin1(t));
        // The closing slash is needed, since file names are appended directly.
        g_ProgramDir = m_root + QStringLiteral("/prog/bin/");
        QDir().mkpath(m_root + QStringLiteral("/appdata"));
        QDir().mkpath(m_root + QStringLiteral("/docs"));
        // Only "appdata" exists at this point. The take-over has to make the folders below it for
        // the removable database it copies.
        g_UserDataDir = m_root + QStringLiteral("/appdata/Tavrenco/Orrinda2/");
        // The callback captures its own copy of the path and so does not depend on the fixture
        // object.
        const QString root = m_root;
        SetSpecialFolderSourceForTests([root](int csidl) {
            return csidl == CSIDL_APPDATA ? root + QStringLiteral("/appdata")
                : csidl == CSIDL_PERSONAL ? root + QStringLiteral("/docs")
                                          : QString();
        });
    }
    void TearDown() override
    {
        SetSpecialFolderSourceForTests({});
        g_ProgramDir = m_savedProgramDir;
        g_UserDataDir = m_savedUserDataDir;
        Earlier().clear();
        Earlier().sync();
    }
    // One settings object shared by all the tests in this program, which is why it is cleared both
    // before and after each of them.
    static QSettings& Earlier()
    {
        static QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tavrenco"),
            QStringLiteral("Velmora"));
        return s;
    }
    static void SetEarlier(const QString& name, const QVariant& value)
    {
        Earlier().setValue(kBrowser + u'/' + name, value);
        // Written out at once, so that code reading through a QSettings object of its own finds
        // the value.
        Earlier().sync();
    }
    // An album of the earlier version: schema version 2.
    QString OldAlbum(const QString& folder, const QString& fileName)
    {
        QDir().mkpath(folder);
        const QString path = folder + u'/' + fileName;
        // QFile::copy does not overwrite, so this also fails if a test makes the same album twice.
        EXPECT_TRUE(QFile::copy(TemplateDir() + QStringLiteral("/QF_desktop_v2.mdb"), path));
        // The copy takes over the template's permissions. The album has to be writable for its
        // upgrade to version 3.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }
    // The default tells an entry that is absent from one stored as an empty string; the tests
    // expect both cases.
    static QString Text(const QString& name)
    {
        return GetProfileString(kBrowser, name, QStringLiteral("<missing>"));
    }
    // The default differs from every number the tests expect, such as -1, -5 and -100, so a
    // missing entry cannot pass for a stored one.
    static int Int(const QString& name) { return GetProfileInt(kBrowser, name, -12345); }

    QString m_root;
    QString m_savedProgramDir, m_savedUserDataDir;
    // Records message boxes, so a test can check that the setup ran without showing one.
    MessageRecorder m_boxes;
};

TEST_F(FirstRunTest, ToolListFillsTheLauncherSlots)
{
    QFile ini(g_ProgramDir + QStringLiteral("Orrinda.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    QByteArray text = "[Orrinda]\r\n";
    // Entries 0 to 4 are complete, 5 is left out and 6 is there again, which puts a gap in front
    // of a valid entry. The negative value at 2 shows that a number below zero does not end the
    // list.
    for (int n = 0; n <= 4; ++n)
        text += QStringLiteral("MenuString%1=ツール%1\r\nAppName%1=/usr/bin/t%1\r\nDropImage%1=%2\r\n")
                    .arg(n)
                    .arg(n == 2 ? -5 : 260)
                    .toUtf8();
    // Entries after the first without flags are never read.
    text += "MenuString6=late\r\nAppName6=/x\r\nDropImage6=4\r\n";
    ini.write(text);
    ini.close();

    LoadToolMenuEntries();
    for (int n = 0; n <= 4; ++n) {
        EXPECT_EQ(Text(QStringLiteral("MenuString%1").arg(n)), QStringLiteral("ツール%1").arg(n));
        EXPECT_EQ(Text(QStringLiteral("AppName%1").arg(n)), QStringLiteral("/usr/bin/t%1").arg(n));
        EXPECT_EQ(Int(QStringLiteral("DropImage%1").arg(n)), n == 2 ? -5 : 260);
    }
    // The slots after the list are filled in, with empty texts and -100, and not left missing.
    // Slot 6 is among them, although the file has an entry of that number.
    for (int n = 5; n <= 13; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(Text(QStringLiteral("MenuString%1").arg(n)), QString());
        EXPECT_EQ(Text(QStringLiteral("AppName%1").arg(n)), QString());
        EXPECT_EQ(Int(QStringLiteral("DropImage%1").arg(n)), -100);
    }
    // Once there is a first entry, the list is not read again.
    WriteProfileString(kBrowser, QStringLiteral("MenuString0"), QStringLiteral("mine"));
    // A second reading would put "ツール1" back here.
    WriteProfileString(kBrowser, QStringLiteral("MenuString1"), QStringLiteral("mine too"));
    LoadToolMenuEntries();
    EXPECT_EQ(Text(QStringLiteral("MenuString1")), QStringLiteral("mine too"));
}

// Each "key=value" line of the tool list is taken as it stands: a comma is no
// list, a semicolon no comment, a quote or a backslash no escape.
TEST_F(FirstRunTest, ToolListEntriesAreTakenAsTheyStand)
{
    const struct {
        QString menu, app;
    } entries[] = {
        {QStringLiteral("Edit, then send"), QStringLiteral("/opt/tools,v2/edit")},
        {QStringLiteral("Viewer; fast"), QStringLiteral("/usr/bin/view #1")},
        {QStringLiteral("\"引用\" a\\b"), QStringLiteral("/usr/bin/env LANG=C tool")},
        {QStringLiteral("%USERPROFILE% [x]"), QStringLiteral("'/usr/bin/q'")},
    };
    // The file starts with a UTF-8 byte order mark, and another section has the same key, which
    // must not be taken for the one in [Orrinda].
    QByteArray text = "\xEF\xBB\xBF[Other]\r\nMenuString0=not this one\r\n[Orrinda]\r\n";
    int n = 0;
    for (const auto& e : entries) {
        // The spaces around "=" and the small letters of "dropimage" are deliberate: the values
        // must come back without the spaces, and the key must be found in any case. Menu and
        // program text are filled in by one call, so neither is searched for the other's place
        // marker.
        text += QStringLiteral("MenuString%1 = %2\r\nAppName%1=%3\r\ndropimage%1=%4\r\n")
                    .arg(n)
                    .arg(e.menu, e.app)
                    .arg(-1 - n)
                    .toUtf8();
        ++n;
    }
    QFile ini(g_ProgramDir + QStringLiteral("Orrinda.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(text);
    ini.close();

    LoadToolMenuEntries();
    n = 0;
    for (const auto& e : entries) {
        SCOPED_TRACE(n);
        EXPECT_EQ(Text(QStringLiteral("MenuString%1").arg(n)), e.menu);
        EXPECT_EQ(Text(QStringLiteral("AppName%1").arg(n)), e.app);
        // The flags run from -1 for the first entry to -4 for the last, so a value read from the
        // wrong entry shows.
        EXPECT_EQ(Int(QStringLiteral("DropImage%1").arg(n)), -1 - n);
        ++n;
    }
    // With four entries in the file, slot 4 is the first one filled with the empty values.
    EXPECT_EQ(Text(QStringLiteral("MenuString4")), QString());
    EXPECT_EQ(Int(QStringLiteral("DropImage4")), -100);
}

TEST_F(FirstRunTest, EarlierAlbumsAndPreferencesAreTakenOver)
{
    const QString local0 = OldAlbum(m_root + QStringLiteral("/albums/a"), QStringLiteral("QF_desktop.mdb"));
    // Found in another letter case, the file itself is registered.
    const QString local1 = OldAlbum(m_root + QStringLiteral("/albums/b"), QStringLiteral("qf_DESKTOP.mdb"));
    const QString network0 = OldAlbum(m_root + QStringLiteral("/net/c"), QStringLiteral("QF_desktop.mdb"));
    SetEarlier(QStringLiteral("LocalDesktopPath0"), local0);
    SetEarlier(QStringLiteral("LocalDesktopLocalDBName0"), QStringLiteral("Local001.mdb"));
    SetEarlier(QStringLiteral("LocalDesktopVolume0"), QStringLiteral("アルバム"));
    SetEarlier(QStringLiteral("LocalDesktopReadOnly0"), 1);
    // Only the path is given for this album, so its other entries have to come from the defaults.
    SetEarlier(QStringLiteral("LocalDesktopPath1"), local1);
    // A path of another name ends the local list.
    SetEarlier(QStringLiteral("LocalDesktopPath2"), m_root + QStringLiteral("/albums/d/other.mdb"));
    SetEarlier(QStringLiteral("LocalDesktopPath3"), local0);
    SetEarlier(QStringLiteral("NetworkDesktopPath0"), network0);
    // This path is taken over although its file name is a different one and no such file was made:
    // the name rule that ends the local list does not apply to removable albums.
    SetEarlier(QStringLiteral("RemovableDesktopPath0"), QStringLiteral("/media/x/anything.db"));
    // In hexadecimal this is 12345678, the same digits as in the file name 1234-5678.mdb below.
    SetEarlier(QStringLiteral("RemovableDesktopMediaID0"), 305419896);
    SetEarlier(QStringLiteral("KankyoShowFontSize"), 90);
    SetEarlier(QStringLiteral("KankyoTagName2"), QStringLiteral("旅行"));
    SetEarlier(QStringLiteral("KankyoExifFlash"), 3);
    // The earlier data folder with a removable medium's database.
    OldAlbum(
        m_root + QStringLiteral("/appdata/Tavrenco/Orrinda/RemovableDB"), QStringLiteral("1234-5678.mdb"));
    // The shipped album is present, so its absence from the documents folder at the end shows that
    // it was held back, not that there was nothing to copy.
    OldAlbum(m_root + QStringLiteral("/prog/oqf_pictures"), QStringLiteral("QF_desktop.mdb"));

    RunFirstRunSetup();

    EXPECT_EQ(Text(QStringLiteral("LocalDesktopPath0")), local0);
    EXPECT_EQ(Text(QStringLiteral("LocalDesktopLocalDBName0")), QStringLiteral("Local001.mdb"));
    EXPECT_EQ(Text(QStringLiteral("LocalDesktopVolume0")), QStringLiteral("アルバム"));
    EXPECT_EQ(Int(QStringLiteral("LocalDesktopReadOnly0")), 1);
    // The earlier settings had no media id for this album, so the entry is written as 0 and not
    // left out.
    EXPECT_EQ(Int(QStringLiteral("LocalDesktopMediaID0")), 0);
    EXPECT_EQ(Text(QStringLiteral("LocalDesktopPath1")), local1);
    EXPECT_EQ(Text(QStringLiteral("LocalDesktopVolume1")), QString());
    // The entry that ended the list is not written at all, unlike the empty volume name above.
    EXPECT_EQ(Text(QStringLiteral("LocalDesktopPath2")), QStringLiteral("<missing>"));
    EXPECT_EQ(Text(QStringLiteral("NetworkDesktopPath0")), network0);
    EXPECT_EQ(Text(QStringLiteral("RemovableDesktopPath0")), QStringLiteral("/media/x/anything.db"));
    EXPECT_EQ(Int(QStringLiteral("RemovableDesktopMediaID0")), 305419896);
    // Each taken-over album, and the copied removable one, is at version 3.
    const QString removable = g_UserDataDir + QStringLiteral("RemovableDB/1234-5678.mdb");
    // The database was put in the earlier data folder, "Orrinda", and has to arrive in the new
    // one, "Orrinda2".
    ASSERT_TRUE(QFile::exists(removable));
    for (const QString& path : {local0, local1, network0, removable}) {
        SCOPED_TRACE(path.toStdString());
        // The albums started at version 2. The local and network ones are upgraded where they lie,
        // the removable one as the copy in the new folder.
        EXPECT_EQ(daotest::QueryNumber(path, "SELECT DatabaseVersion FROM SysEnv"), 3);
    }
    // No second database beside an album found in another case.
    EXPECT_FALSE(QFile::exists(m_root + QStringLiteral("/albums/b/QF_desktop.mdb")));

    // Preferences: what the earlier version had, and the fallbacks for the rest.
    EXPECT_EQ(Int(QStringLiteral("KankyoShowFontSize")), 90);
    EXPECT_EQ(Text(QStringLiteral("KankyoTagName2")), QStringLiteral("旅行"));
    EXPECT_EQ(Int(QStringLiteral("KankyoExifFlash")), 3);
    // None of these names was set in the earlier settings, so each value is the setup's own
    // default. The defaults differ from name to name, and -1 is a stored value here, not a sign of
    // a missing entry.
    const struct {
        const char* name;
        int value;
    } fallbacks[]
        = {{"KankyoShowFolderMax2000", 2000}, {"KankyoExifCameraModel", 4}, {"KankyoExifDateTimeOriginal", 5},
            {"KankyoColorItemColor", -1}, {"KankyoColorGradient2", 0xBDA2A5}, {"KankyoImageJpegComp", 2},
            {"KankyoScanSpin", 0}, {"KankyoEditOriginal", 1}, {"KankyoExifSceneType", -1}};
    for (const auto& f : fallbacks)
        EXPECT_EQ(Int(QString::fromLatin1(f.name)), f.value) << f.name;
    // Each tag name is decided by itself: the second was taken over, while the first becomes
    // empty.
    EXPECT_EQ(Text(QStringLiteral("KankyoTagName1")), QString());
    // Albums were registered, so the shipped album is not.
    EXPECT_FALSE(QFile::exists(m_root + QStringLiteral("/docs/oqf_pictures")));
}

TEST_F(FirstRunTest, ShippedAlbumGoesToDocumentsOnlyWithoutAlbums)
{
    const QString shipped = m_root + QStringLiteral("/prog/oqf_pictures");
    OldAlbum(shipped, QStringLiteral("QF_desktop.mdb"));
    QDir().mkpath(shipped + QStringLiteral("/sub"));
    ASSERT_TRUE(testsupport::WriteBytes(shipped + QStringLiteral("/sub/photo.jpg"), "jpeg bytes"));

    // Nothing without the shipped folder.
    QDir(shipped).rename(shipped, shipped + QStringLiteral("-away"));
    // Without a folder to copy, no album entry may be written, since it would point to a file that
    // does not exist.
    SetupDefaultDesktop();
    EXPECT_EQ(Text(QStringLiteral("LocalDesktopPath0")), QStringLiteral("<missing>"));
    QDir(shipped + QStringLiteral("-away")).rename(shipped + QStringLiteral("-away"), shipped);

    // The shipped folder is back in place and there are no earlier albums, so the full setup now
    // copies the album and registers it.
    RunFirstRunSetup();
    const QString album = m_root + QStringLiteral("/docs/oqf_pictures");
    EXPECT_EQ(Text(QStringLiteral("LocalDesktopPath0")), album + QStringLiteral("/QF_desktop.mdb"));
    EXPECT_EQ(Text(QStringLiteral("LocalDesktopLocalDBName0")), QStringLiteral("Local001.mdb"));
    // The volume name is the album's folder, while the path entry names the database file inside
    // it.
    EXPECT_EQ(Text(QStringLiteral("LocalDesktopVolume0")), album);
    EXPECT_EQ(Int(QStringLiteral("LocalDesktopMediaID0")), 0);
    EXPECT_EQ(Int(QStringLiteral("LocalDesktopReadOnly0")), 0);
    // The entry after the only album is written as an empty text, not left missing.
    EXPECT_EQ(Text(QStringLiteral("LocalDesktopPath1")), QString());
    // The copy includes subfolders, not just the database at the top.
    EXPECT_EQ(testsupport::ReadBytes(album + QStringLiteral("/sub/photo.jpg")), QByteArray("jpeg bytes"));
    EXPECT_TRUE(QFile::exists(album + QStringLiteral("/QF_desktop.mdb")));
    EXPECT_EQ(m_boxes.count(), 0u);

    // With an album registered, nothing is copied again.
    QDir(album).removeRecursively();
    // The folder is gone but its entry in the settings remains, so the decision rests on the
    // registration and not on the files.
    SetupDefaultDesktop();
    EXPECT_FALSE(QFile::exists(album));
}

} // namespace

// An earlier version's album with pages of 512 bytes whose page size field was
// hit: the take-over reads the size from the pages and keeps every item; the
// file as it was lies aside, and nothing is named lost.
TEST_F(FirstRunTest, ADamagedEarlierAlbumKeepsEveryItemAndTheFileAsItWas)
{
    const QString path = OldAlbum(m_root + QStringLiteral("/albums/a"), QStringLiteral("QF_desktop.mdb"));
    // SQLite changes the page size of an existing database only when VACUUM rebuilds it, and
    // VACUUM cannot run inside a transaction, so both come before BEGIN. The recursion counts from
    // 1 to 300 and gives the titles p1 to p300.
    daotest::RunScript(path,
        "PRAGMA page_size=512; VACUUM; BEGIN;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
        "INSERT INTO ItemMST (FolderNo, Title, Ext, ItemType) SELECT 1, 'p' || i, 'jpg', 5 FROM n; COMMIT;");
    // The damage below only makes sense if the pages really have 512 bytes.
    ASSERT_EQ(daotest::QueryNumber(path, "PRAGMA page_size"), 512);
    QByteArray bytes = testsupport::ReadBytes(path);
    // Bytes 16 and 17 of a SQLite file hold the page size, high byte first. 512 is stored as 2, 0;
    // now they read 0, 3, a size of 3, which is no valid page size.
    bytes[16] = 0;
    bytes[17] = 3;
    ASSERT_TRUE(testsupport::WriteBytes(path, bytes));
    // Registered only after the damage, so the take-over is the first to open the album in this
    // state.
    SetEarlier(QStringLiteral("LocalDesktopPath0"), path);
    SetEarlier(QStringLiteral("LocalDesktopLocalDBName0"), QStringLiteral("Local001.mdb"));

    RunFirstRunSetup();

    EXPECT_EQ(daotest::QueryNumber(path, "SELECT count(*) FROM ItemMST"), 300);
    // The count alone would also be right if some items were read twice and others lost; 300
    // different titles rule that out.
    EXPECT_EQ(daotest::QueryNumber(path, "SELECT count(DISTINCT Title) FROM ItemMST"), 300);
    EXPECT_EQ(daotest::QueryNumber(path, "SELECT DatabaseVersion FROM SysEnv"), 3);
    // Compared with the bytes after the damage, so the file set aside is an exact copy of what the
    // take-over found.
    EXPECT_EQ(testsupport::ReadBytes(DamagedDBPath(path)), bytes);
    EXPECT_EQ(m_boxes.count(), 0u);
}
