/*
 * Checks where the program finds its folders, how it reads file times and registry-style settings,
 * and how it writes and reads desktop-entry shortcuts. The folder tests follow a path from the
 * special-folder lookup through the maker's folder to the program's own one, and replace the
 * lookup or the fallback root to provoke failures. Settings are written first and then read back
 * as text or as 32-bit numbers. The shortcut tests compare both the stored lines and the target
 * read from them, and check that a failed read leaves the caller's variable as it was.
 */
#include "platform/datetime/oledatetime.h"
#include "store/system/userfolders.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <gtest/gtest.h>

using testsupport::MakeTempDir;
using testsupport::ReadBytes;
using testsupport::TestRoot;
using testsupport::WriteBytes;

namespace {

// The two overrides are set through free functions and outlive the test that set them, so they are
// cleared after each one. Otherwise a later test would look up folders through a lambda whose
// captured local variable is already gone.
class UserFolders : public ::testing::Test
{
protected:
    void TearDown() override
    {
        SetSpecialFolderSourceForTests({});
        SetFallbackRootForTests({});
    }
};

// The lines of a desktop entry as written, for checks of the stored form.
QStringList entryLines(const QString& path)
{
    // Empty parts are skipped, so blank lines and the final newline play no part in the
    // comparison.
    return QString::fromUtf8(ReadBytes(path)).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

TEST_F(UserFolders, InitAppPathsTakesTheFoldersFromTheUsersHome)
{
    const QString root = TestRoot();
    // Fills the global folder paths checked below. They end in a slash so that a file name can be
    // appended directly, whereas GetMakerDataFolder() returns its path without one.
    ASSERT_TRUE(InitAppPaths());
    EXPECT_EQ(g_ProgramDir, QCoreApplication::applicationDirPath() + u'/');
    EXPECT_EQ(g_UserDataDir, root + QStringLiteral("/data/Tavrenco/Orrinda2/"));
    EXPECT_TRUE(QFileInfo(g_UserDataDir).isDir());
    EXPECT_EQ(g_MyDocumentsDir, root + QStringLiteral("/home/Documents/"));
    EXPECT_EQ(g_DesktopDir, root + QStringLiteral("/home/Desktop/"));

    QString maker;
    ASSERT_TRUE(GetMakerDataFolder(&maker));
    EXPECT_EQ(maker, root + QStringLiteral("/data/Tavrenco"));

    // Called again with the folders present: the same path, nothing new made.
    QString again;
    ASSERT_TRUE(GetUserDataFolder(&again));
    EXPECT_EQ(again, g_UserDataDir);
    // Hidden entries are listed as well, so a leftover probe or temporary file in the maker's
    // folder would show up.
    EXPECT_EQ(QDir(maker).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList{QStringLiteral("Orrinda2")});
}

TEST_F(UserFolders, SpecialFolderNumbersMapOntoTheUsersFolders)
{
    const QString root = TestRoot();
    const struct {
        int csidl;
        QString expected; // empty: no such folder
    } cases[] = {
        {CSIDL_APPDATA, root + QStringLiteral("/data")},
        {CSIDL_PERSONAL, root + QStringLiteral("/home/Documents")},
        {CSIDL_DESKTOPDIRECTORY, root + QStringLiteral("/home/Desktop")},
        {CSIDL_STARTUP, root + QStringLiteral("/config/autostart")},
        {0x26, QString()}, // program files: not one we know
        {-1, QString()},
    };
    for (const auto& c : cases) {
        // A preset text makes an untouched output visible: an unknown number must return false and
        // leave the path alone.
        QString path = QStringLiteral("unchanged");
        EXPECT_EQ(GetSpecialFolderPath(c.csidl, &path), !c.expected.isEmpty()) << c.csidl;
        EXPECT_EQ(path, c.expected.isEmpty() ? QStringLiteral("unchanged") : c.expected) << c.csidl;
    }
}

TEST_F(UserFolders, WithoutSystemFoldersTheRootStandsIn)
{
    // An empty path for each number means that the system knows no such folder, which sends the
    // lookups to the fallback root.
    SetSpecialFolderSourceForTests([](int) { return QString(); });

    // The real root: documents and desktop become "/" (nothing is created for them).
    QString docs, desk;
    ASSERT_TRUE(GetMyDocumentsFolder(&docs));
    ASSERT_TRUE(GetDesktopFolder(&desk));
    EXPECT_EQ(docs, QStringLiteral("/"));
    EXPECT_EQ(desk, QStringLiteral("/"));

    // A stand-in root of our own, so that the data folders can be made.
    const QString root = MakeTempDir(QStringLiteral("fallback"));
    // The root is passed with its slash, and the results below must contain neither a doubled nor
    // a missing one.
    SetFallbackRootForTests(root + u'/');
    QString user;
    ASSERT_TRUE(GetUserDataFolder(&user));
    EXPECT_EQ(user, root + QStringLiteral("/Tavrenco/Orrinda2/"));
    EXPECT_TRUE(QFileInfo(user).isDir());
    ASSERT_TRUE(GetMyDocumentsFolder(&docs));
    EXPECT_EQ(docs, root + u'/');
}

TEST_F(UserFolders, DataFolderFailuresAreReportedAndLeaveTheResultAlone)
{
    const QString root = MakeTempDir(QStringLiteral("appdata"));
    QString appData;
    // appData is captured by reference, so assigning it below redirects the next lookup without
    // installing the source again. Folders other than the application data are reported as
    // unknown.
    SetSpecialFolderSourceForTests(
        [&appData](int csidl) { return csidl == CSIDL_APPDATA ? appData : QString(); });

    // A file where the maker's folder belongs.
    appData = root + QStringLiteral("/a");
    QDir().mkpath(appData);
    ASSERT_TRUE(WriteBytes(appData + QStringLiteral("/Tavrenco"), "x"));
    QString out = QStringLiteral("unchanged");
    EXPECT_FALSE(GetMakerDataFolder(&out));
    // The program's folder lies inside the maker's, so a failure there must carry through to this
    // call.
    EXPECT_FALSE(GetUserDataFolder(&out));
    EXPECT_EQ(out, QStringLiteral("unchanged"));

    // A file where the program's own folder belongs.
    appData = root + QStringLiteral("/b");
    QDir().mkpath(appData + QStringLiteral("/Tavrenco"));
    ASSERT_TRUE(WriteBytes(appData + QStringLiteral("/Tavrenco/Orrinda2"), "x"));
    // The maker's folder is still fine here. Only the step below it fails, so the two functions
    // must give different answers.
    EXPECT_TRUE(GetMakerDataFolder(&out));
    EXPECT_EQ(out, appData + QStringLiteral("/Tavrenco"));
    out = QStringLiteral("unchanged");
    EXPECT_FALSE(GetUserDataFolder(&out));
    EXPECT_EQ(out, QStringLiteral("unchanged"));

    // A new account whose application-data folder does not exist yet.
    appData = root + QStringLiteral("/c/.local/share");
    // Neither .local nor share exists, so the missing parents have to be made along with the two
    // data folders.
    ASSERT_TRUE(GetUserDataFolder(&out));
    EXPECT_EQ(out, appData + QStringLiteral("/Tavrenco/Orrinda2/"));
    EXPECT_TRUE(QFileInfo(out).isDir());
}

TEST_F(UserFolders, FileWriteTimeIsLocalTimeAndAMissingFileChangesNothing)
{
    const QString dir = MakeTempDir(QStringLiteral("mtime"));
    const QString file = dir + QStringLiteral("/写真.jpg");
    ASSERT_TRUE(WriteBytes(file, "data"));
    {
        // QFile can set a time only on an open file. The inner block closes it again before the
        // time is read back.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(
            QDateTime(QDate(2021, 3, 4), QTime(23, 2, 3), Qt::UTC), QFileDevice::FileModificationTime));
    }
    COleDateTime t;
    // The expected value depends on the test process running with a local time nine hours ahead of
    // UTC.
    ASSERT_TRUE(GetFileWriteTime(file, &t));
    // 23:02:03 UTC is 08:02:03 the next day in JST.
    EXPECT_EQ(t, COleDateTime(2021, 3, 5, 8, 2, 3));

    EXPECT_TRUE(GetFileWriteTime(dir, &t)); // a folder has one too

    for (const QString& bad : {dir + QStringLiteral("/missing.jpg"), QString()}) {
        // A value that differs from a default-constructed time shows that a failed call doesn't
        // reset its output.
        COleDateTime kept(12345.5);
        EXPECT_FALSE(GetFileWriteTime(bad, &kept)) << bad.toStdString();
        EXPECT_EQ(kept, COleDateTime(12345.5));
    }
}

TEST_F(UserFolders, RegReadStringGivesTextsExpandedAndNothingElse)
{
    const QString key = QStringLiteral("Software\\Tavrenco\\RegReadTest\\Values");
    const QString home = qEnvironmentVariable("HOME");
    qputenv("ORRINDA_TEST_LONG", QString(129, QChar(0x3042)).toUtf8()); // 258 bytes in CP932
    const QString longPlain(300, u'x');
    // Names between percent signs are replaced from the environment, while unset names, doubled
    // signs and a lone sign stay as written. The length limit concerns expanded texts only: 129
    // two-byte characters plus x make 259 bytes and fit, one more letter makes 260 and the result
    // is empty. The 300 plain letters pass, since nothing in them is expanded.
    const struct {
        const char* name;
        QString stored;
        QString expected;
    } cases[] = {
        {"Text", QStringLiteral("アルバム"), QStringLiteral("アルバム")},
        // Text settings keep numbers as text: there is no number type to refuse.
        {"Number", QStringLiteral("42"), QStringLiteral("42")},
        {"Home", QStringLiteral("%HOME%/pics"), home + QStringLiteral("/pics")},
        {"Unset", QStringLiteral("%ORRINDA_NOT_SET%/x"), QStringLiteral("%ORRINDA_NOT_SET%/x")},
        {"Percent", QStringLiteral("50%% and 5%"), QStringLiteral("50%% and 5%")},
        {"Fits", QStringLiteral("%ORRINDA_TEST_LONG%x"), QString(129, QChar(0x3042)) + u'x'}, // 259 + zero
        {"TooLong", QStringLiteral("%ORRINDA_TEST_LONG%xy"), QString()}, // 260 + zero
        {"LongPlain", longPlain, longPlain}, // nothing to expand: no limit
        {"Empty", QString(), QString()},
    };
    for (const auto& c : cases)
        ASSERT_TRUE(RegistryWrite(HKEY_CURRENT_USER, key, QString::fromLatin1(c.name), c.stored));
    for (const auto& c : cases)
        EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, key, QString::fromLatin1(c.name)), c.expected) << c.name;

    // A missing value, a missing key and an expansion that is too long give the same empty text as
    // a stored empty one, so a caller can't tell these cases apart.
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, key, QStringLiteral("Missing")), QString());
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, QStringLiteral("Software\\Tavrenco\\NoSuchKey\\X"),
                  QStringLiteral("Text")),
        QString());
    // The value was written for the current user, and reading under the machine's root must not
    // fall back to it.
    EXPECT_EQ(RegReadString(HKEY_LOCAL_MACHINE, key, QStringLiteral("Text")), QString());

    // Values of other kinds, as a settings file can hold them: a list and a byte block.
    const QString raw = QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tavrenco"),
        QStringLiteral("RegReadRaw"))
                            .fileName();
    // The file is written by hand because its raw form matters: QSettings reads an unquoted comma
    // as a list and @ByteArray(...) as a byte block. Neither counts as text, and as numbers both
    // give the default.
    QDir().mkpath(QFileInfo(raw).absolutePath());
    ASSERT_TRUE(WriteBytes(raw, "[Values]\nList=a, b\nBytes=@ByteArray(abc)\nPlain=ok\n"));
    // The last two parts of the key select the settings file and the group inside it.
    const QString rawKey = QStringLiteral("Software\\Tavrenco\\RegReadRaw\\Values");
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, rawKey, QStringLiteral("List")), QString());
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, rawKey, QStringLiteral("Bytes")), QString());
    EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, rawKey, QStringLiteral("Plain")), QStringLiteral("ok"));
    EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, rawKey, QStringLiteral("List"), 9u), 9u);
    EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, rawKey, QStringLiteral("Bytes"), 9u), 9u);
}

TEST_F(UserFolders, RegReadDwordTakesWholeNumbersIn32BitsElseTheDefault)
{
    const QString key = QStringLiteral("Software\\Tavrenco\\RegReadTest\\Numbers");
    // No row stores 77, so getting it back can only mean that the text was refused.
    constexpr quint32 def = 77;
    // Accepted are decimal numbers from -2147483648 to 4294967295 and hexadecimal ones up to
    // 0xFFFFFFFF. Negative numbers keep their 32-bit pattern, so -1 reads as 0xFFFFFFFF and
    // -2147483648 as 0x80000000. One step beyond either end gives the default instead of wrapping:
    // 4294967296 would otherwise read as 0.
    const struct {
        const char* stored;
        quint32 expected;
    } cases[] = {
        {"5", 5}, {"0", 0}, {"0x1F", 31}, {"0XfF", 255}, {"4294967295", 0xFFFFFFFFu},
        {"0xFFFFFFFF", 0xFFFFFFFFu}, {"-1", 0xFFFFFFFFu}, {"-2147483648", 0x80000000u}, {"-2147483649", def},
        {"4294967296", def}, {"0x100000000", def}, {"99999999999999999999999", def}, {"abc", def},
        {"12abc", def}, {"1.5", def}, {"+5", def}, {"0x", def}, {"-", def}, {"", def},
        {"１２", def}, // full-width digits are not a number here
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(RegistryWrite(HKEY_CURRENT_USER, key, QStringLiteral("V"), QString::fromUtf8(c.stored)));
        EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, key, QStringLiteral("V"), def), c.expected) << c.stored;
    }
    EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, key, QStringLiteral("Missing"), def), def);
    EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, QStringLiteral("Software\\Tavrenco\\NoSuchKey\\X"),
                  QStringLiteral("V"), def),
        def);

    // A number the program wrote into its own profile reads back as that number.
    ASSERT_TRUE(WriteProfileInt(QStringLiteral("Browser"), QStringLiteral("RegReadDwordProbe"), 1234));
    // The profile section Browser is the last part of this key, so both ways of access must reach
    // the same entry.
    EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, QStringLiteral("Software\\Tavrenco\\Orrindav.2.0\\Browser"),
                  QStringLiteral("RegReadDwordProbe"), def),
        1234u);
    // Removes the probe, so that it doesn't stay behind in the profile that other tests may read.
    DeleteProfileEntry(QStringLiteral("Browser"), QStringLiteral("RegReadDwordProbe"));
}

TEST_F(UserFolders, ShortcutsKeepTargetsWithAnyCharactersAndRunNothing)
{
    const QString dir = MakeTempDir(QStringLiteral("links"));
    // The targets hold characters with a meaning in an Exec line or in the entry's own escaping:
    // quotes, backslash, dollar sign, backtick, percent sign, blanks at the ends, tab and newline.
    // Left unescaped, the newline would split the entry and %f would read as a field code.
    const QString targets[] = {
        QStringLiteral("/opt/orrinda/bin/orrinda"),
        QStringLiteral("/opt/My Apps/orrinda"),
        QStringLiteral("/tmp/we\"ird $HOME `id` \\back 100% #1 (a)|b;c&d*e?f<g>h~'i'"),
        QStringLiteral("/tmp/写真 アルバム/起動"),
        QStringLiteral("/tmp/tab\there/new\nline/"),
        QStringLiteral(" /lead and trail "),
        QStringLiteral("=/x=%f"),
    };
    int n = 0;
    for (const QString& target : targets) {
        const QString link = dir + QStringLiteral("/link%1.desktop").arg(++n);
        ASSERT_TRUE(CreateShortcut(link, target, QStringLiteral("/home/u/My Work"),
            QStringLiteral("/Import \"/home/u/a b.jpg\""), QStringLiteral("説明"), 1))
            << target.toStdString();
        QString read;
        // The shortcut was given arguments too, but only the program's path may come back, without
        // them and without its quoting.
        EXPECT_EQ(GetShortcutTarget(link, &read), kShortcutOk) << target.toStdString();
        EXPECT_EQ(read, target);
    }
    // Only the shortcut files are left: no temporary files, nothing made by a run.
    EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), n);
}

TEST_F(UserFolders, ShortcutFileIsAnApplicationEntryWithQuotedExecLine)
{
    const QString dir = MakeTempDir(QStringLiteral("entry"));
    const QString link = dir + QStringLiteral("/Orrinda 起動.desktop");
    ASSERT_TRUE(CreateShortcut(link, QStringLiteral("/opt/My Apps/orr\\inda"), QStringLiteral("/home/u/作業"),
        QStringLiteral("/Import \"/home/u/a b.jpg\" 100% plain"), QStringLiteral("写真を整理します"), 7));
    // The name is the file's name without its ending. The target's single backslash becomes two
    // through quoting and four in the file, and the percent sign is doubled because a single one
    // starts a field code. The target is quoted for its blank, while the arguments keep the quotes
    // they came with. The last argument, 7, leaves no trace.
    EXPECT_EQ(entryLines(link),
        (QStringList{
            QStringLiteral("[Desktop Entry]"),
            QStringLiteral("Type=Application"),
            QStringLiteral("Name=Orrinda 起動"),
            // Exec quoting doubles the backslash, the value's own escaping doubles it again.
            QStringLiteral("Exec=\"/opt/My Apps/orr\\\\\\\\inda\" /Import \"/home/u/a b.jpg\" 100%% plain"),
            QStringLiteral("Path=/home/u/作業"),
            QStringLiteral("Comment=写真を整理します"),
        }));

    // Writing again replaces the entry whole.
    ASSERT_TRUE(CreateShortcut(link, QStringLiteral("/usr/bin/orrinda"), QString(), QString(), QString(), 1));
    // Empty folder and comment arguments leave out their lines instead of writing empty values,
    // and a target without special characters stays unquoted.
    EXPECT_EQ(entryLines(link),
        (QStringList{QStringLiteral("[Desktop Entry]"), QStringLiteral("Type=Application"),
            QStringLiteral("Name=Orrinda 起動"), QStringLiteral("Exec=/usr/bin/orrinda")}));

    // Nowhere to write, or nothing to start: false, and no file appears.
    EXPECT_FALSE(CreateShortcut(dir + QStringLiteral("/missing/x.desktop"),
        QStringLiteral("/usr/bin/orrinda"), QString(), QString(), QString(), 1));
    // The folder for a shortcut has to exist beforehand; a failed call must not create it.
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/missing")));
    EXPECT_FALSE(CreateShortcut(
        dir + QStringLiteral("/empty.desktop"), QString(), QString(), QString(), QString(), 1));
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/empty.desktop")));
}

TEST_F(UserFolders, ShortcutTargetsOfOtherEntriesAndBrokenFiles)
{
    const QString dir = MakeTempDir(QStringLiteral("read"));
    // The target is the first word of Exec in an application entry, or the decoded path of a file
    // URL in a link entry. Both need the [Desktop Entry] group and a Type line; a web address, an
    // unclosed quote or another group gives no target. Localized keys are ignored, so Exec[ja]
    // doesn't win over Exec although it comes first. The binary row passes its length because its
    // first byte is zero, which would end a plain string at once.
    const struct {
        const char* name;
        QByteArray content;
        int result;
        QString target;
    } cases[] = {
        {"fieldcodes", "[Desktop Entry]\r\nType=Application\r\nExec=  /usr/bin/viewer %U --new\r\n",
            kShortcutOk, QStringLiteral("/usr/bin/viewer")},
        {"link", "# made by hand\n[Desktop Entry]\nName=Pics\nType=Link\nURL=file:///home/u/My%20Pics\n",
            kShortcutOk, QStringLiteral("/home/u/My Pics")},
        {"localized", "[Desktop Entry]\nExec[ja]=/wrong\nType=Application\nExec=/right\n", kShortcutOk,
            QStringLiteral("/right")},
        {"weblink", "[Desktop Entry]\nType=Link\nURL=https://example.org/\n", kShortcutNoTarget, QString()},
        {"noexec", "[Desktop Entry]\nType=Application\nName=x\n", kShortcutNoTarget, QString()},
        {"emptyexec", "[Desktop Entry]\nType=Application\nExec=\n", kShortcutNoTarget, QString()},
        {"unterminated", "[Desktop Entry]\nType=Application\nExec=\"/opt/a b\n", kShortcutNoTarget,
            QString()},
        {"othergroup", "[Desktop Action x]\nType=Application\nExec=/usr/bin/x\n", kShortcutNoTarget,
            QString()},
        {"notype", "[Desktop Entry]\nExec=/usr/bin/x\n", kShortcutNoTarget, QString()},
        {"binary", QByteArray("\0\1\2\3\xff\xfe", 6), kShortcutNoTarget, QString()},
        {"empty", QByteArray(), kShortcutNoTarget, QString()},
    };
    for (const auto& c : cases) {
        const QString path = dir + u'/' + QString::fromLatin1(c.name) + QStringLiteral(".desktop");
        ASSERT_TRUE(WriteBytes(path, c.content));
        QString target = QStringLiteral("unchanged");
        EXPECT_EQ(GetShortcutTarget(path, &target), c.result) << c.name;
        // The output is written only on success, so a caller's earlier value survives a file
        // without a target.
        EXPECT_EQ(target, c.result == kShortcutOk ? c.target : QStringLiteral("unchanged")) << c.name;
    }

    QString target;
    EXPECT_EQ(GetShortcutTarget(dir + QStringLiteral("/missing.desktop"), &target), kShortcutNotFound);
    EXPECT_EQ(GetShortcutTarget(QString(), &target), kShortcutNotFound);
    // Only the sign is fixed here: a path that exists but is a folder must give a negative result,
    // whichever code that is.
    EXPECT_LT(GetShortcutTarget(dir, &target), 0); // a folder is no shortcut
}
