// Scoped access to an album's database: the current album is borrowed, any
// other album is opened for the access alone and closed with it.
#include "store/db/albumdbfiles.h"
#include "store/desktop/desktopdbaccess.h"
#include "store/desktop/desktopmanager.h"
#include "store/system/userfolders.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using testsupport::MessageRecorder;

namespace {

// Checks CDesktopDBAccess against the global g_DesktopManager. The fixture points the two global
// folders at the sources' folder and at a fresh per-user folder, then registers two local albums
// whose database files do not exist yet. Two tests make album 1 current and reach album 1 or 2
// through an access object; the other two check opens that must fail. The manager outlives a test,
// so TearDown closes and unregisters the albums before it puts the folders back.
class DesktopDBAccessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // TearDown reads these by position: 0 is the program folder, 1 the per-user folder.
        m_saved = {g_ProgramDir, g_UserDataDir};
        g_ProgramDir
            = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../src")).absolutePath() + u'/';
        g_UserDataDir = testsupport::MakeTempDir(QStringLiteral("user")) + u'/';
        for (int i = 1; i <= 2; ++i) {
            // Just the folder is made here. The i-th entry gets album number i, so m_dirs[0]
            // belongs to album 1 and m_dirs[1] to album 2.
            const QString dir = testsupport::MakeTempDir(QStringLiteral("album"));
            DesktopEntry e;
            e.Path = dir + QStringLiteral("/QF_desktop.mdb");
            e.LocalDBName = QStringLiteral("Local00%1.mdb").arg(i);
            g_DesktopManager.AddDesktopEntry(NK_LOCAL_ALBUM, e);
            m_dirs << dir;
        }
    }
    void TearDown() override
    {
        g_DesktopManager.CloseDesktop(NK_NONE);
        g_DesktopManager.FreeDesktopEntries();
        g_ProgramDir = m_saved[0];
        g_UserDataDir = m_saved[1];
    }

    QStringList m_saved;
    QStringList m_dirs;
};

TEST_F(DesktopDBAccessTest, TheCurrentAlbumIsBorrowed)
{
    ASSERT_TRUE(g_DesktopManager.OpenDesktop(NK_LOCAL_ALBUM, 1, false));
    {
        CDesktopDBAccess access;
        EXPECT_EQ(access.GetDatabase(), nullptr);
        EXPECT_FALSE(access.UsesCurrentDesktop());
        ASSERT_EQ(access.Open(NK_LOCAL_ALBUM, 1), 0);
        EXPECT_TRUE(access.UsesCurrentDesktop());
        EXPECT_EQ(access.GetDatabase(), &g_DesktopManager.m_db);
        // Close gives up the loan but leaves the object usable: the same album is borrowed again
        // below, and that second loan is ended by the destructor. Neither end may close the
        // manager's own database.
        access.Close();
        EXPECT_EQ(access.GetDatabase(), nullptr);
        EXPECT_FALSE(access.UsesCurrentDesktop());
        EXPECT_EQ(access.Open(NK_LOCAL_ALBUM, 1), 0);
    }
    EXPECT_TRUE(g_DesktopManager.m_db.IsOpen());
}

TEST_F(DesktopDBAccessTest, AnotherAlbumIsOpenedAndClosedWithTheAccess)
{
    ASSERT_TRUE(g_DesktopManager.OpenDesktop(NK_LOCAL_ALBUM, 1, false));
    const QString path = m_dirs[1] + QStringLiteral("/QF_desktop.mdb");
    // Without this the later check that the file exists would not show that Open made it.
    ASSERT_FALSE(QFileInfo::exists(path));
    {
        CDesktopDBAccess access;
        ASSERT_EQ(access.Open(NK_LOCAL_ALBUM, 2), 0);
        EXPECT_FALSE(access.UsesCurrentDesktop());
        ASSERT_NE(access.GetDatabase(), nullptr);
        EXPECT_NE(access.GetDatabase(), &g_DesktopManager.m_db);
        EXPECT_TRUE(access.GetDatabase()->IsOpen());
        EXPECT_EQ(access.GetDatabase()->GetItemDataFolder(), path);
        // Made from the template before the open.
        EXPECT_TRUE(QFileInfo(path).isFile());
        EXPECT_TRUE(QFileInfo::exists(LocalDBPath(QStringLiteral("Local002.mdb"))));
        // Both albums are open at once; the second is held exclusively.
        EXPECT_TRUE(g_DesktopManager.m_db.IsOpen());
        CdbDatabase other;
        MessageRecorder boxes;
        // The same arguments succeed once the access is gone, so the refusal comes from its hold
        // on the files and not from the names given.
        EXPECT_FALSE(other.OpenDatabase(
            QStringLiteral("x:y"), LocalDBPath(QStringLiteral("Local002.mdb")), path, true));
    }
    // Closed with the access: the file can be opened again.
    CdbDatabase again;
    EXPECT_TRUE(
        again.OpenDatabase(QStringLiteral("x:y"), LocalDBPath(QStringLiteral("Local002.mdb")), path, true));
    EXPECT_TRUE(g_DesktopManager.m_db.IsOpen());
}

TEST_F(DesktopDBAccessTest, AlbumsThatCannotBeOpenedGiveMinusOne)
{
    DesktopEntry escaping;
    escaping.Path = m_dirs[0] + QStringLiteral("/QF_desktop.mdb");
    escaping.LocalDBName = QStringLiteral("../escape.mdb");
    g_DesktopManager.AddDesktopEntry(NK_LOCAL_ALBUM, escaping); // number 3
    // Takes away album 2's folder, so there is no place where its database could be made.
    ASSERT_TRUE(QDir(m_dirs[1]).removeRecursively());

    MessageRecorder boxes;
    const struct {
        const char* name;
        int kind;
        int number;
    } cases[] = {
        {"album folder deleted", NK_LOCAL_ALBUM, 2},
        {"not registered", NK_LOCAL_ALBUM, 4},
        {"no album kind", NK_SEARCH_RESULT, 1},
        {"local database name leaves its folder", NK_LOCAL_ALBUM, 3},
    };
    for (const auto& c : cases) {
        CDesktopDBAccess access;
        EXPECT_EQ(access.Open(c.kind, c.number), -1) << c.name;
        EXPECT_EQ(access.GetDatabase(), nullptr) << c.name;
        EXPECT_FALSE(access.UsesCurrentDesktop()) << c.name;
    }
    // These failures are told by the return value alone; no message box appears.
    EXPECT_EQ(boxes.count(), 0u);
    EXPECT_FALSE(QFileInfo::exists(m_dirs[1]));
    EXPECT_FALSE(QFileInfo::exists(g_UserDataDir + QStringLiteral("escape.mdb")));
}

TEST_F(DesktopDBAccessTest, ADamagedDatabaseIsReportedByItsOpen)
{
    const QString path = m_dirs[1] + QStringLiteral("/QF_desktop.mdb");
    // The file exists, so no template is copied over it, and its bytes lack the header of an
    // SQLite database.
    ASSERT_TRUE(testsupport::WriteBytes(path, QByteArray(8192, 'x')));
    MessageRecorder boxes;
    CDesktopDBAccess access;
    EXPECT_EQ(access.Open(NK_LOCAL_ALBUM, 2), -1);
    EXPECT_EQ(access.GetDatabase(), nullptr);
    ASSERT_GE(boxes.count(), 1u);
    EXPECT_EQ(boxes.messages().front().caption, QStringLiteral("管理ファイル"));
}

} // namespace
