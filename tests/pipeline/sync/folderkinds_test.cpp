// Node kinds, folder colours, and collecting and registering a disk folder tree.
#include "pipeline/sync/folderkinds.h"
#include "store/db/albumdbfiles.h"
#include "store/db/dbdatabase.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/filekind.h"
#include "store/records/records.h"
#include "store/services/progress.h"
#include "store/system/userfolders.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Keeps the status texts in the order they come and never asks for a cancel, so a test can tell
// which folders were reported.
class TextRefresh : public IRefreshProgress
{
public:
    QStringList texts;
    int CheckCancel() override { return 0; }
    void SetStatusText(const QString& text) override { texts.append(text); }
};

// Opens an empty album as the current one. m_root describes its top folder but is not registered:
// each test decides which folder rows exist before the call under test.
class FolderKindsAlbumTest : public ::testing::Test
{
protected:
    // The globals are saved first, because TearDown puts them back even when an assertion here
    // fails. The album must be current and open before folders can be looked up or registered.
    void SetUp() override
    {
        m_savedProgramDir = g_ProgramDir;
        m_savedUserDataDir = g_UserDataDir;
        g_ProgramDir
            = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../src")).absolutePath() + u'/';
        g_UserDataDir = testsupport::MakeTempDir(QStringLiteral("user")) + u'/';
        m_albumDir = testsupport::MakeTempDir(QStringLiteral("album"));
        const QString dbPath = m_albumDir + QStringLiteral("/QF_desktop.mdb");
        ASSERT_FALSE(CreateDesktopDB(dbPath, QStringLiteral("Local001.mdb")));
        DesktopEntry e;
        e.Path = dbPath;
        e.LocalDBName = QStringLiteral("Local001.mdb");
        m_albumNo = g_DesktopManager.AddDesktopEntry(NK_LOCAL_ALBUM, e) + 1;
        g_DesktopManager.SetCurrentDesktop(NK_LOCAL_ALBUM, m_albumNo, false);
        ASSERT_TRUE(g_DesktopManager.m_db.OpenDatabase(
            QStringLiteral("host:tester"), LocalDBPath(QStringLiteral("Local001.mdb")), dbPath, false));
        m_root.Desktop = true;
        m_root.Kind = NK_LOCAL_ALBUM;
        m_root.DesktopNo = m_albumNo;
        // Zero because the top folder has no row yet. Tests that look it up do so on a copy, which
        // leaves this node unchanged.
        m_root.FolderNo = 0;
        // Colour 3 in flag form, 3 * 0x10. The test of the top folder's row expects to find it
        // there.
        m_root.ExtFlag = 0x30;
    }
    void TearDown() override
    {
        (void)g_DesktopManager.m_db.CloseDatabase(); // tearing down
        g_DesktopManager.FreeDesktopEntries();
        g_ProgramDir = m_savedProgramDir;
        g_UserDataDir = m_savedUserDataDir;
    }
    // Reads the paths of the registered folders through the database's folder cursor. EndFolder
    // has to close the walk however the loop ends. A failed read ends it just as the last row
    // does, and would show up as missing paths.
    QStringList registeredPaths()
    {
        QStringList paths;
        CdbDatabase& db = g_DesktopManager.m_db;
        EXPECT_TRUE(db.FirstFolder());
        for (;;) {
            FolderData row;
            bool end = false;
            if (!db.NextFolder(row, end) || end)
                break;
            paths.append(row.Path);
        }
        EXPECT_TRUE(db.EndFolder());
        // Plain string order puts capitals before small letters, so "C" comes before "a" in the
        // expected lists.
        paths.sort();
        return paths;
    }

    QString m_albumDir;
    int m_albumNo = 0;
    FolderData m_root;

private:
    QString m_savedProgramDir, m_savedUserDataDir;
};

} // namespace

TEST(FolderKinds, KindsAndColours)
{
    // The kinds go in pairs, an album and its subfolder: 274 and 276 both give 274 as the album
    // and 276 as the subfolder. A kind outside the pairs gives 0 from both functions.
    const struct {
        int kind, album, sub;
    } kinds[] = {{274, 274, 276}, {276, 274, 276}, {290, 290, 292}, {292, 290, 292}, {322, 322, 324},
        {324, 322, 324}, {273, 0, 0}, {289, 0, 0}, {321, 0, 0}, {32768, 0, 0}, {0, 0, 0}};
    for (const auto& c : kinds) {
        EXPECT_EQ(NormalizeFolderKind(c.kind), c.album) << c.kind;
        EXPECT_EQ(SubfolderKind(c.kind), c.sub) << c.kind;
    }
    // Only bits 4 to 7 hold the colour, and only 1 to 8 are colours. So 0x35 gives 3 with its low
    // bits ignored, 0x181 gives 8 with bit 8 dropped as well, and 0x90 would be 9 and gives 0.
    const std::pair<quint32, int> fromFlags[]
        = {{0x35, 3}, {0x90, 0}, {0x0F, 0}, {0x10, 1}, {0x80, 8}, {0xF0, 0}, {0x181, 8}, {0, 0}};
    for (const auto& [flags, colour] : fromFlags)
        EXPECT_EQ(FolderColorFromFlags(flags), colour) << flags;
    // Runs one step past the range at the top and below zero at the bottom. Colour 8 becomes 0x80
    // and comes back as 8; -1, 0 and 9 become 0 and come back as no colour.
    for (int colour = -1; colour <= 9; ++colour) {
        const quint32 flags = FolderColorToFlags(colour);
        EXPECT_EQ(flags, colour >= 1 && colour <= 8 ? quint32(colour) * 0x10 : 0u) << colour;
        EXPECT_EQ(FolderColorFromFlags(flags), colour >= 1 && colour <= 8 ? colour : 0) << colour;
    }
}

TEST_F(FolderKindsAlbumTest, CollectsTheTreeParentFirstAndSkipsHiddenSideAndLinkedFolders)
{
    // "D" is not hidden itself, so its absence shows that a hidden folder is not entered. "A" and
    // "a" are two folders only where the file system tells case apart.
    for (const char* d : {"/A/B", "/C", "/.hidden/D", "/QF_desktop.mdb.xml", "/a"})
        ASSERT_TRUE(QDir().mkpath(m_albumDir + QLatin1String(d)));
    // Points back at the album itself; a walk that followed it would go round through A/loop/A and
    // on.
    ASSERT_TRUE(QFile::link(m_albumDir, m_albumDir + QStringLiteral("/A/loop")));
    const QString outside = testsupport::MakeTempDir(QStringLiteral("outside"));
    ASSERT_TRUE(QFile::link(outside, m_albumDir + QStringLiteral("/out")));

    QStringList paths;
    EXPECT_FALSE(CollectSubfolders(m_root, paths));
    ASSERT_FALSE(paths.isEmpty());
    // The starting folder is part of the result, as the empty path.
    EXPECT_EQ(paths.first(), QString());
    // Were "A" missing, indexOf would give -1 and this would still hold; the comparison of the
    // whole list below covers that case.
    EXPECT_LT(paths.indexOf(QStringLiteral("A")), paths.indexOf(QStringLiteral("A/B")));
    QStringList sorted = paths;
    sorted.sort();
    EXPECT_EQ(sorted,
        (QStringList{QString(), QStringLiteral("A"), QStringLiteral("A/B"), QStringLiteral("C"),
            QStringLiteral("a")}));

    // A folder inside the system folder is neither collected nor entered.
    SetSystemFolderForTests(m_albumDir + QStringLiteral("/C"));
    // "C" is now the system folder itself, so even the starting folder is left out of the list.
    FolderData c;
    c.Path = QStringLiteral("C");
    c.Kind = NK_LOCAL_FOLDER;
    c.DesktopNo = m_albumNo;
    QStringList none;
    EXPECT_FALSE(CollectSubfolders(c, none));
    EXPECT_TRUE(none.isEmpty());
    // The setting outlives this test, so it must not keep pointing into the temporary album.
    SetSystemFolderForTests(QStringLiteral("/usr"));
}

TEST_F(FolderKindsAlbumTest, RegistersOnlyTheMissingFolders)
{
    // The top folder and A are registered already; "a" is another folder on a
    // file system that tells case apart.
    FolderData a;
    a.Path = QStringLiteral("A");
    a.Kind = NK_LOCAL_FOLDER;
    a.DesktopNo = m_albumNo;
    // A copy, since the lookup fills in the folder it is given and m_root must stay as SetUp left
    // it.
    FolderData top = m_root;
    ASSERT_FALSE(g_DesktopManager.LookupFolder(nullptr, top, false));
    ASSERT_FALSE(g_DesktopManager.LookupFolder(nullptr, a, false));

    // The list goes both ways: afterwards it holds just the folders that were newly registered, in
    // their old order.
    QStringList paths{
        QString(), QStringLiteral("A"), QStringLiteral("A/B"), QStringLiteral("a"), QStringLiteral("C")};
    TextRefresh progress;
    EXPECT_FALSE(RegisterSubfolders(&progress, m_root, paths));
    EXPECT_EQ(paths, (QStringList{QStringLiteral("A/B"), QStringLiteral("a"), QStringLiteral("C")}));
    // One text for each folder added; the two that had rows already are passed over without one.
    EXPECT_EQ(progress.texts,
        (QStringList{QStringLiteral("登録中...\nA/B"), QStringLiteral("登録中...\na"),
            QStringLiteral("登録中...\nC")}));
    EXPECT_EQ(registeredPaths(),
        (QStringList{QString(), QStringLiteral("A"), QStringLiteral("A/B"), QStringLiteral("C"),
            QStringLiteral("a")}));

    // A second run registers nothing twice.
    QStringList again{
        QString(), QStringLiteral("A"), QStringLiteral("A/B"), QStringLiteral("a"), QStringLiteral("C")};
    EXPECT_FALSE(RegisterSubfolders(&progress, m_root, again));
    EXPECT_TRUE(again.isEmpty());
    // Counted in the database too, as an empty list alone would not rule out duplicate rows.
    EXPECT_EQ(registeredPaths().size(), 5);

    FolderData bad = m_root;
    // A node of this kind is refused, and true is the failure result.
    bad.Kind = NK_SEARCH_RESULT;
    QStringList some{QStringLiteral("Z")};
    EXPECT_TRUE(RegisterSubfolders(&progress, bad, some));
}

TEST_F(FolderKindsAlbumTest, TopFolderRowTakesTheNodesOwnValues)
{
    // One empty string, meaning the top folder, and not an empty list.
    QStringList paths{QString()};
    TextRefresh progress;
    EXPECT_FALSE(RegisterSubfolders(&progress, m_root, paths));
    FolderData row;
    // The row is looked up by its path alone; the values checked below come from the database.
    row.Path = QString();
    ASSERT_TRUE(g_DesktopManager.m_db.GetFolderByPath(row));
    EXPECT_TRUE(row.Desktop);
    EXPECT_EQ(row.ExtFlag, 0x30u);
    // 0x30 reads back as colour 3, so the node's colour has survived the registration.
    EXPECT_EQ(FolderColorFromFlags(row.ExtFlag), 3);
}
