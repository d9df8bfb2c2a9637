// Folder information of an album and its folders, from the album's rows: what
// is counted, what is left out, the whole-album figures, sizes past 4 GiB and a
// cancel in either pass.
#include "pipeline/sync/folderinfo.h"
#include "platform/ui/messagebox.h"
#include "store/db/albumdbfiles.h"
#include "store/db/dbdatabase.h"
#include "store/desktop/desktopmanager.h"
#include "store/records/records.h"
#include "store/services/progress.h"
#include "store/sidefiles/sidefiles.h"
#include "store/system/userfolders.h"
#include "support/pipelinefakes.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

using testsupport::FakeFolderInfoHost;
using testsupport::FakeProgress;

// An album open as the current one, with folders "a", "a/deep", "a1" (a
// sibling whose name begins with "a") and items whose files are of known sizes.
class FolderInfoTest : public ::testing::Test
{
protected:
    // The order matters: the album must be created, entered in g_DesktopManager, made current and
    // opened before folder() and item() can add rows. A failed assertion here skips the test body,
    // but TearDown still runs, so the globals are saved before anything else.
    void SetUp() override
    {
        m_savedProgramDir = g_ProgramDir;
        m_savedUserDataDir = g_UserDataDir;
        g_ProgramDir
            = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../src")).absolutePath() + u'/';
        g_UserDataDir = testsupport::MakeTempDir(QStringLiteral("user")) + u'/';
        m_dir = testsupport::MakeTempDir(QStringLiteral("album"));
        m_entry.Path = m_dir + QStringLiteral("/QF_desktop.mdb");
        m_entry.LocalDBName = QStringLiteral("Local001.mdb");
        // CreateDesktopDB and LookupFolder return false on success, while OpenDatabase, GetFolder
        // and AddItem return true, hence the mix of ASSERT_FALSE and ASSERT_TRUE.
        ASSERT_FALSE(CreateDesktopDB(m_entry.Path, m_entry.LocalDBName));
        // The album number is one more than what AddDesktopEntry returns. The same number goes
        // into the folder rows and into Collect.
        m_no = g_DesktopManager.AddDesktopEntry(NK_LOCAL_ALBUM, m_entry) + 1;
        g_DesktopManager.SetCurrentDesktop(NK_LOCAL_ALBUM, m_no, false);
        ASSERT_TRUE(db().OpenDatabase(
            QStringLiteral("host:tester"), LocalDBPath(m_entry.LocalDBName), m_entry.Path, false));
        m_seams.emplace(SeamSet().set<IFolderInfoHost>(&m_host));

        // The empty path makes the album's top folder.
        const qint32 root = folder(QString());
        item(root, QStringLiteral("top"), 100);
        const qint32 a = folder(QStringLiteral("a"));
        item(a, QStringLiteral("one"), 1000);
        item(a, QStringLiteral("two"), 2000);
        // The row is added but no file is written, so "a" has three items of its own and two that
        // count.
        item(a, QStringLiteral("gone"), -1); // its file was deleted outside the program
        const qint32 deep = folder(QStringLiteral("a/deep"));
        item(deep, QStringLiteral("three"), 300);
        const qint32 a1 = folder(QStringLiteral("a1"));
        item(a1, QStringLiteral("sibling"), 50);
        // A file that is no item is not counted.
        testsupport::WriteBytes(m_dir + QStringLiteral("/a/stray.jpg"), QByteArray(5000, 'x'));
        // Two kept first versions and a folder beside them.
        QDir().mkpath(OriginalFolderOf(m_entry.Path) + QStringLiteral("/nested"));
        // The figure for the originals is 70 + 30 = 100. The 9 bytes in "nested" must stay out of
        // it, since only files directly in the folder count.
        testsupport::WriteBytes(
            OriginalFolderOf(m_entry.Path) + QStringLiteral("/1.jpg"), QByteArray(70, 'o'));
        testsupport::WriteBytes(
            OriginalFolderOf(m_entry.Path) + QStringLiteral("/2.jpg"), QByteArray(30, 'o'));
        testsupport::WriteBytes(
            OriginalFolderOf(m_entry.Path) + QStringLiteral("/nested/3.jpg"), QByteArray(9, 'o'));
    }
    void TearDown() override
    {
        m_seams.reset();
        (void)db().CloseDatabase(); // tearing down
        g_DesktopManager.FreeDesktopEntries();
        g_ProgramDir = m_savedProgramDir;
        g_UserDataDir = m_savedUserDataDir;
    }
    static CdbDatabase& db() { return g_DesktopManager.m_db; }

    // Registers a folder and creates it on disk. An empty path gives the top folder, with the
    // album's kind and the Desktop flag; another path gives an ordinary folder. LookupFolder,
    // called with false last, adds the missing row and fills in FolderNo. The check is an EXPECT
    // because ASSERT macros cannot be used in a function that returns a value.
    qint32 folder(const QString& path)
    {
        FolderData f;
        f.Path = path;
        f.Desktop = path.isEmpty();
        f.Kind = path.isEmpty() ? NK_LOCAL_ALBUM : NK_LOCAL_FOLDER;
        f.DesktopNo = m_no;
        QDir().mkpath(m_dir + u'/' + path);
        EXPECT_FALSE(g_DesktopManager.LookupFolder(&db(), f, false));
        return f.FolderNo;
    }
    // Adds an item row and, unless bytes is negative, a file of that size. The folder's path is
    // read back from its row, so folder() must have run first. A failed ASSERT leaves only this
    // helper, not the SetUp that called it.
    void item(qint32 folderNo, const QString& title, int bytes)
    {
        FolderData f;
        f.FolderNo = folderNo;
        ASSERT_TRUE(db().GetFolder(f));
        if (bytes >= 0) {
            // The top folder's path is empty and would otherwise give a double slash.
            const QString dir = f.Path.isEmpty() ? m_dir : m_dir + u'/' + f.Path;
            ASSERT_TRUE(
                testsupport::WriteBytes(dir + u'/' + title + QStringLiteral(".jpg"), QByteArray(bytes, 'd')));
        }
        ItemData i;
        i.Title = title;
        i.Ext = QStringLiteral("jpg");
        i.FolderNo = folderNo;
        ASSERT_TRUE(db().AddItem(i));
    }

    QString m_dir;
    DesktopEntry m_entry;
    int m_no = 0;
    FakeFolderInfoHost m_host;
    // Declared after m_host, so it is destroyed first and the installed pointer does not outlive
    // the fake host. It is optional because the seam is set only once the album is open and is
    // ended in TearDown.
    std::optional<ScopedSeams> m_seams;

private:
    QString m_savedProgramDir;
    QString m_savedUserDataDir;
};

TEST_F(FolderInfoTest, FiguresOfAlbumAndFolder)
{
    // Taken before the first Collect, so the comparison below also needs Collect to leave the
    // album file at this size.
    const qint64 dbSize = QFileInfo(m_entry.Path).size();
    ASSERT_GT(dbSize, 0);
    struct Case {
        const char* name;
        int nodeKind;
        QString target;
        int folders;
        quint64 data;
        int files;
        QStringList fileList;
        QString caption;
    };
    // The target itself is not among the folders counted: the album has "a", "a/deep" and "a1",
    // and "a" has only "a/deep". The album's data is 100 + 1000 + 2000 + 300 + 50 = 3450, that of
    // "a" 1000 + 2000 + 300 = 3300.
    const Case cases[] = {
        {"album", NK_LOCAL_ALBUM, m_dir, 3, 3450, 5,
            {"top.jpg", "a/one.jpg", "a/two.jpg", "a/deep/three.jpg", "a1/sibling.jpg"},
            QStringLiteral("アルバムのプロパティ")},
        // The sibling "a1" is not part of "a"; a trailing "/" changes nothing.
        {"folder", NK_LOCAL_FOLDER, m_dir + QStringLiteral("/a/"), 1, 3300, 3,
            {"a/one.jpg", "a/two.jpg", "a/deep/three.jpg"}, QStringLiteral("フォルダのプロパティ")},
        {"leaf", NK_LOCAL_FOLDER, m_dir + QStringLiteral("/a/deep"), 0, 300, 1, {"a/deep/three.jpg"},
            QStringLiteral("フォルダのプロパティ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFolderInfoTask task;
        ASSERT_TRUE(task.Collect(m_dir, NK_LOCAL_ALBUM, m_entry, m_no, c.nodeKind, c.target));
        EXPECT_EQ(m_host.caption, c.caption);
        EXPECT_EQ(task.m_nFolderCount, c.folders);
        EXPECT_EQ(task.m_nDataSize, c.data);
        EXPECT_EQ(task.m_nFileCount, c.files);
        // Both lists are sorted because the order of the files is not part of what is checked.
        QStringList files = task.m_fileList;
        files.sort();
        QStringList expected = c.fileList;
        expected.sort();
        EXPECT_EQ(files, expected);
        // Unlike the count, the list holds the target too: 4 entries for the album, 1 for the
        // leaf.
        EXPECT_EQ(task.m_folderList.size(), c.folders + 1);
        // Whole-album figures, whatever the target.
        EXPECT_EQ(task.m_nDatabaseSize, dbSize);
        EXPECT_EQ(task.m_nOriginalsSize, 100u);
        // The fake host records what the dialog was given, so the figures are checked as shown and
        // not just as collected. Mode is the argument passed here.
        EXPECT_EQ(task.ShowDialog(1), IDOK);
        EXPECT_EQ(m_host.shown.Mode, 1);
        EXPECT_EQ(m_host.shown.DataSize, c.data);
        EXPECT_EQ(m_host.shown.FolderCount, c.folders);
        task.Clear();
        EXPECT_TRUE(task.m_fileList.isEmpty());
    }
}

// Sizes add up in 64 bits: a sparse file of 5 GiB counts as such.
TEST_F(FolderInfoTest, SizesPastFourGigabytes)
{
    // The file is there already with 1000 bytes; it is enlarged in place, so its item row stays as
    // it was.
    QFile big(m_dir + QStringLiteral("/a/one.jpg"));
    ASSERT_TRUE(big.open(QIODevice::ReadWrite));
    // The LL suffix is needed, as 5 << 30 does not fit in an int.
    if (!big.resize(5LL << 30))
        GTEST_SKIP() << "no sparse files here";
    big.close();
    CFolderInfoTask task;
    ASSERT_TRUE(
        task.Collect(m_dir, NK_LOCAL_ALBUM, m_entry, m_no, NK_LOCAL_FOLDER, m_dir + QStringLiteral("/a")));
    // A 32-bit sum would wrap at 4294967296 and give 1073744124 instead of 5368711420. The other
    // terms are "two" and "three"; "gone" adds nothing.
    EXPECT_EQ(task.m_nDataSize, (5ULL << 30) + 2000 + 300);
}

// The item without a file is asked about too, which makes 6 items and not 5. That gives 10
// questions a pass: 0 to 9 fall in the first, 10 to 19 in the second, and the values tried include
// both ends of each.
TEST_F(FolderInfoTest, CancelInEitherPassReturnsFalse)
{
    // The first pass asks after each of 6 items and each of 4 folders, the
    // second pass as often again.
    for (int at : {0, 3, 9, 10, 15, 19}) {
        SCOPED_TRACE(at);
        // The host is shared by the rounds, so the progress and the destroyed count start afresh
        // in each one.
        m_host.progress = FakeProgress();
        m_host.progress.cancelAfter = at;
        m_host.destroyed = 0;
        CFolderInfoTask task;
        EXPECT_FALSE(task.Collect(m_dir, NK_LOCAL_ALBUM, m_entry, m_no, NK_LOCAL_ALBUM, m_dir));
        // The progress must be destroyed exactly once, also when the work is cancelled.
        EXPECT_EQ(m_host.destroyed, 1);
        if (at >= 10) {
            EXPECT_EQ(m_host.progress.high, 6) << "the second pass had begun";
        }
    }
    // The album's database is usable afterwards: no cursor was left open.
    m_host.progress = FakeProgress();
    // With no cancel set, the same call has to run through both passes.
    CFolderInfoTask task;
    EXPECT_TRUE(task.Collect(m_dir, NK_LOCAL_ALBUM, m_entry, m_no, NK_LOCAL_ALBUM, m_dir));
}

TEST_F(FolderInfoTest, AlbumThatCannotBeOpenedGivesFalse)
{
    CFolderInfoTask task;
    // No album was entered under m_no + 5. The progress must still be destroyed on this path, and
    // nothing may have been counted.
    EXPECT_FALSE(task.Collect(m_dir, NK_LOCAL_ALBUM, m_entry, m_no + 5, NK_LOCAL_ALBUM, m_dir));
    EXPECT_EQ(m_host.destroyed, 1);
    EXPECT_EQ(task.m_nFileCount, 0);
}

} // namespace
