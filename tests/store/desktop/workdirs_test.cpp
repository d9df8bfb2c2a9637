/*
 * Checks where the desktop manager puts its work folders, that asking for one creates it, and what
 * emptying them removes. Each test first points the global user data folder at a temporary place
 * through a scope object and then calls the shared manager. The scope has to exist before the
 * first manager call, since the paths follow the global's current value. It puts the old value
 * back when the test ends.
 */
#include "store/desktop/desktopmanager.h"
#include "store/system/userfolders.h"
#include "support/testenv.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Points the per-user data folder somewhere else for one test.
class UserDataDirScope
{
public:
    // The initializer saves the old folder before the body overwrites it; in the other order the
    // destructor would restore the test's own folder.
    explicit UserDataDirScope(const QString& dir)
        : m_saved(g_UserDataDir)
    {
        g_UserDataDir = dir;
    }
    ~UserDataDirScope() { g_UserDataDir = m_saved; }

private:
    QString m_saved;
};

} // namespace

TEST(WorkFolders, AreMadeOnDemandBelowTheUserDataFolder)
{
    // The trailing slash is part of the value, because folder names are appended to it directly,
    // as in root + "tmp".
    const QString root = testsupport::MakeTempDir() + QStringLiteral("/");
    UserDataDirScope scope(root);
    struct Case {
        QString (CDesktopManager::*get)() const;
        const char* name;
    };
    const Case cases[] = {
        {&CDesktopManager::GetTmpDir, "tmp"},
        {&CDesktopManager::GetLongTmpDir, "LongTmpDir"},
        {&CDesktopManager::GetCdBurnDir, "cdburn"},
        {&CDesktopManager::GetSimrelDir, "simrel"},
        {&CDesktopManager::GetWallpaperDir, "wallpaper"},
    };
    for (const Case& c : cases) {
        const QString p = (g_DesktopManager.*c.get)();
        EXPECT_EQ(p, root + QLatin1String(c.name));
        EXPECT_TRUE(QFileInfo(p).isDir()) << c.name;
    }
    EXPECT_EQ(g_DesktopManager.GetSimrelQueryPath(), root + QStringLiteral("simrel/SIMRELQuery.jpg"));
}

TEST(WorkFolders, EmptyingKeepsTheFoldersAndTouchesNothingElse)
{
    const QString root = testsupport::MakeTempDir() + QStringLiteral("/");
    UserDataDirScope scope(root);
    for (const QString& name :
        {QStringLiteral("tmp"), QStringLiteral("LongTmpDir"), QStringLiteral("cdburn")}) {
        // The nested folder shows that emptying goes down the tree: sub/deeper/b.jpg has to go
        // along with a.jpg, while the top folder stays.
        QDir().mkpath(root + name + QStringLiteral("/sub/deeper"));
        testsupport::WriteBytes(root + name + QStringLiteral("/a.jpg"), "x");
        testsupport::WriteBytes(root + name + QStringLiteral("/sub/deeper/b.jpg"), "y");
    }
    g_DesktopManager.ClearWorkDirs();
    for (const QString& name : {QStringLiteral("tmp"), QStringLiteral("LongTmpDir")}) {
        EXPECT_TRUE(QFileInfo(root + name).isDir());
        EXPECT_TRUE(QDir(root + name).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            << name.toStdString();
    }
    // "cdburn" is emptied only on its own request.
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("cdburn/a.jpg")));
    g_DesktopManager.ClearCdBurnDir();
    EXPECT_TRUE(QDir(root + QStringLiteral("cdburn")).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));
}

TEST(WorkFolders, AFolderThatCannotBeMadeLeavesItsPathOrNothing)
{
    // The data "folder" is a file, so nothing can be made below it (even as root).
    const QString dir = testsupport::MakeTempDir();
    testsupport::WriteBytes(dir + QStringLiteral("/blocked"), "not a folder");
    UserDataDirScope scope(dir + QStringLiteral("/blocked/"));
    EXPECT_EQ(g_DesktopManager.GetTmpDir(), dir + QStringLiteral("/blocked/tmp"));
    // The two getters differ on failure: the tmp getter still returns its path, the long one an
    // empty string. Callers cannot use one rule for both.
    EXPECT_EQ(g_DesktopManager.GetLongTmpDir(), QString());
    g_DesktopManager.ClearWorkDirs(); // skips the missing folders without harm
    EXPECT_EQ(testsupport::ReadBytes(dir + QStringLiteral("/blocked")), QByteArray("not a folder"));
}
