// The album tree over real albums: its groups and album nodes, folders made on
// expansion, nodes kept in step with the disk, removable albums with and without
// their medium, and the new-folder numbering.
#include "albumtree/model/nodeimages.h"
#include "albumtree/treeviewtest.h"
#include "pipeline/sync/folderkinds.h"
#include "platform/dao/daoworkspace.h"
#include "store/db/dbdatabase.h"
#include "store/desktop/desktopdbaccess.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class DesktopTreeTest : public TreeViewTest
{
protected:
    // The folder of a local album under the run's own root.
    QString albumDir(const QString& name) { return m_root + u'/' + name; }
    void SetUp() override
    {
        TreeViewTest::SetUp();
        m_root = testsupport::MakeTempDir(QStringLiteral("tree"));
    }
    QString m_root;
};

} // namespace

TEST_F(DesktopTreeTest, GroupsAlbumsAndSearchResultsAreBuiltFromTheRegistrations)
{
    // Registered out of order, one of them in the documents folder.
    addLocalAlbum(g_MyDocumentsDir + QStringLiteral("Zoo"));
    addLocalAlbum(albumDir(QStringLiteral("beta")));
    addLocalAlbum(albumDir(QStringLiteral("Alpha")));
    QDir().mkpath(albumDir(QStringLiteral("Alpha/Trip")));
    // A removable album whose medium is in, and a network album, which gets no
    // node.
    const QString medium = testsupport::MakeTempDir(QStringLiteral("card"));
    m_volumes.mount(medium, 0x1234ABCD, DRIVE_REMOVABLE);
    addRemovableAlbum(0x1234ABCD, QStringLiteral("CARD"));
    DesktopEntry net = makeAlbum(albumDir(QStringLiteral("net")));
    net.Path.prepend(u'/');
    registerAlbum(NK_NETWORK_ALBUM, net);
    buildFromProfile();

    ASSERT_EQ(m_tree->topLevelItemCount(), 3);
    EXPECT_EQ(top(0)->text(0), QStringLiteral("アルバム"));
    EXPECT_EQ(top(1)->text(0), QStringLiteral("リムーバブル"));
    EXPECT_EQ(top(2)->text(0), QStringLiteral("検索結果"));
    EXPECT_EQ(m_tree->GetNodeData(top(0)), quint32(NK_LOCAL_ROOT));
    EXPECT_EQ(m_tree->GetNodeData(top(2)), quint32(NK_SEARCH_RESULT));
    // Sorted by label, numbered by registration.
    EXPECT_EQ(texts(top(0)),
        QStringList({albumDir(QStringLiteral("Alpha")), albumDir(QStringLiteral("beta")),
            QStringLiteral("マイ ドキュメント/Zoo")}));
    EXPECT_EQ(m_tree->GetNodeData(top(0)->child(0)), quint32(3 << 16 | NK_LOCAL_ALBUM));
    EXPECT_EQ(m_tree->GetNodeData(top(0)->child(2)), quint32(1 << 16 | NK_LOCAL_ALBUM));
    EXPECT_EQ(texts(top(1)), QStringList{QStringLiteral("CARD")});
    EXPECT_EQ(m_tree->GetNodeData(top(1)->child(0)), quint32(1 << 16 | NK_REMOVABLE_ALBUM));
    // Pictures by kind: a local album, a writable removable album.
    EXPECT_EQ(m_tree->NodeImage(top(0)->child(0), false), 1);
    EXPECT_EQ(m_tree->NodeImage(top(1)->child(0), false), 111);
    EXPECT_EQ(m_tree->NodeImage(top(2), false), 183);
    // Only the album with a folder has an expand button; nothing below is read yet.
    EXPECT_TRUE(m_tree->GetNodeChildren(top(0)->child(0)));
    EXPECT_FALSE(m_tree->GetNodeChildren(top(0)->child(1)));
    EXPECT_EQ(top(0)->child(0)->childCount(), 0);
    EXPECT_TRUE(m_tree->GetNodeChildren(top(0)));

    // Resolving: an album node, a group node.
    ResolvedNode resolved;
    ASSERT_EQ(m_tree->ResolveNode(m_tree->HandleOf(top(0)->child(0)), &resolved), 0);
    EXPECT_EQ(resolved.Kind, NK_LOCAL_ALBUM);
    EXPECT_EQ(resolved.DesktopNo, 3);
    EXPECT_EQ(resolved.AlbumDir, albumDir(QStringLiteral("Alpha")));
    EXPECT_EQ(m_tree->ResolveNode(m_tree->HandleOf(top(0)), &resolved), 2);
}

TEST_F(DesktopTreeTest, ExpandingReadsThatFolderAloneAndCaseMakesTwoFolders)
{
    const int album = addLocalAlbum(albumDir(QStringLiteral("Photos")));
    for (const char* sub : {"Trip/Day1", "trip", "Home", ".hidden"})
        QDir().mkpath(albumDir(QStringLiteral("Photos/")) + QLatin1String(sub));
    buildFromProfile();
    QTreeWidgetItem* node = top(0)->child(0);
    m_tree->ExpandNode(node);
    EXPECT_EQ(
        texts(node), QStringList({QStringLiteral("Home"), QStringLiteral("Trip"), QStringLiteral("trip")}));
    QTreeWidgetItem* trip = child(node, QStringLiteral("Trip"));
    ASSERT_TRUE(trip);
    EXPECT_EQ(m_tree->GetNodeData(trip), quint32(NK_LOCAL_FOLDER));
    EXPECT_TRUE(m_tree->GetNodeChildren(trip));
    EXPECT_EQ(trip->childCount(), 0) << "the sub-folder's own folders are read when it is expanded";
    EXPECT_FALSE(m_tree->GetNodeChildren(child(node, QStringLiteral("trip"))));
    {
        // The folders shown are registered; the one below them not yet.
        CDesktopDBAccess access;
        ASSERT_EQ(access.Open(NK_LOCAL_ALBUM, album), 0);
        for (const auto& [path, registered] : {std::pair{"Trip", true}, {"trip", true}, {"Home", true},
                 {"Trip/Day1", false}, {".hidden", false}}) {
            FolderData row;
            row.Path = QLatin1String(path);
            EXPECT_EQ(access.GetDatabase()->GetFolderByPath(row), registered) << path;
        }
    }

    // "Trip" and "trip" select two folders.
    ASSERT_EQ(m_tree->SelectFolderByPath(albumDir(QStringLiteral("Photos/trip"))), 0);
    EXPECT_EQ(selection().Path, QStringLiteral("trip"));
    EXPECT_EQ(m_tree->currentItem(), child(node, QStringLiteral("trip")));
    ASSERT_EQ(m_tree->SelectFolderByPath(albumDir(QStringLiteral("Photos/Trip/Day1"))), 0);
    EXPECT_EQ(selection().Path, QStringLiteral("Trip/Day1"));
    EXPECT_EQ(selection().Kind, NK_LOCAL_FOLDER);
    EXPECT_EQ(currentKind(), NK_LOCAL_ALBUM);
    EXPECT_EQ(m_view->AlbumSelected(), 1);
    // A name with no folder: nothing more is selected.
    EXPECT_EQ(m_tree->SelectFolderByPath(albumDir(QStringLiteral("Photos/TRIP"))), 1);
    EXPECT_EQ(selection().Path, QStringLiteral("Trip/Day1"));
}

TEST_F(DesktopTreeTest, ExpandButtonsFollowWhatEachFolderHoldsAndARegisteredLevelIsOnlyRead)
{
    const int album = addLocalAlbum(albumDir(QStringLiteral("Photos")));
    const QString photos = albumDir(QStringLiteral("Photos/"));
    for (const char* sub : {"inner/deep", "hiddenOnly/.cache", "fileOnly", "linkOnly", "empty"})
        QDir().mkpath(photos + QLatin1String(sub));
    QFile file(photos + QStringLiteral("fileOnly/a.jpg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(QFile::link(photos + QStringLiteral("inner"), photos + QStringLiteral("linkOnly/to-inner")));
    // Neither a link to a folder nor a file is a folder node.
    ASSERT_TRUE(QFile::link(photos + QStringLiteral("inner"), photos + QStringLiteral("link")));
    ASSERT_TRUE(QFile::copy(photos + QStringLiteral("fileOnly/a.jpg"), photos + QStringLiteral("pic.jpg")));
    buildFromProfile();
    QTreeWidgetItem* node = top(0)->child(0);
    m_tree->ExpandNode(node);
    ASSERT_EQ(texts(node),
        QStringList({QStringLiteral("empty"), QStringLiteral("fileOnly"), QStringLiteral("hiddenOnly"),
            QStringLiteral("inner"), QStringLiteral("linkOnly")}));
    for (const auto& [name, button] : {std::pair{"inner", true}, {"hiddenOnly", false}, {"fileOnly", false},
             {"linkOnly", false}, {"empty", false}})
        EXPECT_EQ(m_tree->GetNodeChildren(child(node, QLatin1String(name))), button) << name;

    // The album is not the current one: a look that finds every folder
    // registered leaves its database file as it was.
    const QString dbPath = photos + QStringLiteral("QF_desktop.mdb");
    auto digest = [&] {
        QFile db(dbPath);
        return db.open(QIODevice::ReadOnly)
            ? QCryptographicHash::hash(db.readAll(), QCryptographicHash::Sha256)
            : QByteArray();
    };
    m_tree->BuildAlbumTree(false, false);
    node = top(0)->child(0);
    const QByteArray before = digest();
    m_tree->ExpandNode(node);
    EXPECT_EQ(texts(node).size(), 5);
    EXPECT_EQ(digest(), before);

    // A folder made meanwhile is registered at the next look.
    QDir().mkpath(photos + QStringLiteral("later"));
    m_tree->BuildAlbumTree(false, false);
    node = top(0)->child(0);
    m_tree->ExpandNode(node);
    ASSERT_TRUE(child(node, QStringLiteral("later")));
    CDesktopDBAccess access;
    ASSERT_EQ(access.Open(NK_LOCAL_ALBUM, album), 0);
    FolderData row;
    row.Path = QStringLiteral("later");
    EXPECT_TRUE(access.GetDatabase()->GetFolderByPath(row));
}

// Sets the colour of the album's top folder in the write-ahead log of a child
// process that is then killed, as a program ended by the system leaves its
// album: the newest colour is only in the log beside the file.
static void LeaveColourInTheLog(const QString& dbPath, qint32 folderNo, int colour)
{
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const QByteArray path = QFile::encodeName(dbPath);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        sqlite3* db = nullptr;
        sqlite3_stmt* st = nullptr;
        const bool ok = sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
            && sqlite3_exec(
                   db, "PRAGMA locking_mode=EXCLUSIVE; PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr)
                == SQLITE_OK
            && sqlite3_prepare_v2(db,
                   "UPDATE FolderMST SET ExtFlag = (ExtFlag & ~240) | ?1 WHERE FolderNo = ?2", -1, &st,
                   nullptr)
                == SQLITE_OK
            && sqlite3_bind_int64(st, 1, FolderColorToFlags(colour)) == SQLITE_OK
            && sqlite3_bind_int64(st, 2, folderNo) == SQLITE_OK && sqlite3_step(st) == SQLITE_DONE
            && sqlite3_changes(db) == 1;
        const char answer = ok ? 'y' : 'n';
        (void)!::write(ready[1], &answer, 1);
        for (;;)
            ::pause(); // killed here, the album open
    }
    ::close(ready[1]);
    char answer = 0;
    const bool read = ::read(ready[0], &answer, 1) == 1;
    ::close(ready[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(read);
    ASSERT_EQ(answer, 'y');
    ASSERT_TRUE(QFileInfo::exists(dbPath + QStringLiteral("-wal")));
}

// The tree reads each album's colour without writing to its database: neither
// a connection row nor a fold of a log left by a killed program changes the
// album's file or its log before the first paint, and the colour shown is the
// newest one, the log's.
TEST_F(DesktopTreeTest, AnAlbumsColourIsReadWithoutWritingItsDatabase)
{
    const struct {
        const char* name;
        bool leftInLog;
        int colour;
    } cases[]{{"closed whole", false, 5}, {"left in the log by a killed program", true, 7}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("Photos%1").arg(++n);
        const int album = addLocalAlbum(albumDir(name));
        const QString dbPath = albumDir(name + QStringLiteral("/QF_desktop.mdb"));
        qint32 folderNo = 0;
        {
            CDesktopDBAccess access;
            ASSERT_EQ(access.Open(NK_LOCAL_ALBUM, album), 0);
            FolderData root;
            root.Kind = NK_LOCAL_ALBUM;
            root.DesktopNo = album;
            root.Desktop = true;
            ASSERT_FALSE(g_DesktopManager.LookupFolder(access.GetDatabase(), root, false));
            root.ExtFlag = (root.ExtFlag & ~quint32(0xF0)) | FolderColorToFlags(5);
            ASSERT_TRUE(access.GetDatabase()->UpdateFolder(root));
            folderNo = root.FolderNo;
        }
        if (c.leftInLog) {
            ASSERT_NO_FATAL_FAILURE(LeaveColourInTheLog(dbPath, folderNo, c.colour));
        }
        auto digest = [&](const QString& path) {
            QFile file(path);
            return file.open(QIODevice::ReadOnly)
                ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                : QByteArray();
        };
        const QByteArray before = digest(dbPath);
        const QByteArray logBefore = digest(dbPath + QStringLiteral("-wal"));
        ASSERT_FALSE(before.isEmpty());
        ASSERT_EQ(logBefore.isEmpty(), !c.leftInLog);
        buildFromProfile();
        QTreeWidgetItem* node = child(top(0), CDesktopTreeCtrl::LocalAlbumLabel(albumDir(name)));
        ASSERT_TRUE(node);
        EXPECT_EQ(m_tree->NodeImage(node, false), CNodeImages::ImageIndex(2, c.colour, false));
        // Neither a connection row nor its removal, nor a fold of the log, reached
        // the file.
        EXPECT_EQ(digest(dbPath), before);
        EXPECT_EQ(digest(dbPath + QStringLiteral("-wal")), logBefore);
        EXPECT_FALSE(QFile::exists(dbPath + QStringLiteral("-journal")));
    }
}

TEST_F(DesktopTreeTest, ExpandButtonsOfALargeLevelAreRightOnceInSightOrAskedFor)
{
    // More folders than the tree shows at once: every seventh holds a folder,
    // every eleventh only a hidden one, the first a link to a folder.
    addLocalAlbum(albumDir(QStringLiteral("Photos")));
    const QString photos = albumDir(QStringLiteral("Photos/"));
    auto name = [](int i) { return QStringLiteral("f%1").arg(i, 3, 10, QLatin1Char('0')); };
    auto holds = [](int i) { return i % 7 == 3; };
    for (int i = 0; i < 300; ++i) {
        QDir().mkpath(photos + name(i));
        if (holds(i))
            QDir().mkpath(photos + name(i) + QStringLiteral("/sub"));
        else if (i % 11 == 5)
            QDir().mkpath(photos + name(i) + QStringLiteral("/.cache"));
    }
    ASSERT_TRUE(QFile::link(photos + name(3), photos + name(0) + QStringLiteral("/to-f003")));
    buildFromProfile();
    QTreeWidgetItem* node = top(0)->child(0);
    m_tree->ExpandNode(node);
    ASSERT_EQ(node->childCount(), 300);

    // The rows in sight, drawn, then the events after the paint: each shows
    // the button its folder calls for.
    m_tree->scrollToItem(node->child(40), QAbstractItemView::PositionAtTop);
    (void)m_tree->viewport()->grab();
    QApplication::processEvents();
    int inSight = 0;
    for (int i = 0; i < 300; ++i) {
        QTreeWidgetItem* c = node->child(i);
        ASSERT_EQ(c->text(0), name(i));
        if (!m_tree->visualItemRect(c).intersects(m_tree->viewport()->rect()))
            continue;
        ++inSight;
        EXPECT_EQ(c->childIndicatorPolicy(),
            holds(i) ? QTreeWidgetItem::ShowIndicator : QTreeWidgetItem::DontShowIndicatorWhenChildless)
            << qPrintable(name(i));
    }
    EXPECT_GT(inSight, 5);
    EXPECT_LT(inSight, 300) << "the tree is to show part of the level only";

    // Every node, in sight or not, answers from its folder when asked.
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(m_tree->GetNodeChildren(node->child(i)), holds(i)) << qPrintable(name(i));
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(node->child(i)->childIndicatorPolicy(),
            holds(i) ? QTreeWidgetItem::ShowIndicator : QTreeWidgetItem::DontShowIndicatorWhenChildless)
            << qPrintable(name(i));

    // A folder that went since it was listed has nothing to expand.
    m_tree->BuildAlbumTree(false, false);
    node = top(0)->child(0);
    m_tree->ExpandNode(node);
    ASSERT_TRUE(QDir(photos + name(3)).removeRecursively());
    EXPECT_FALSE(m_tree->GetNodeChildren(child(node, name(3))));
    EXPECT_TRUE(m_tree->GetNodeChildren(child(node, name(10))));
}

TEST_F(DesktopTreeTest, SiblingsStandWithoutRegardToCaseThenExactly)
{
    addLocalAlbum(albumDir(QStringLiteral("Photos")));
    const QStringList order{QStringLiteral("alpha"), QStringLiteral("Beta"), QStringLiteral("beta"),
        QStringLiteral("strasse"), QStringLiteral("Straße"), QStringLiteral("Zeta"), QStringLiteral("ÉTÉ"),
        QStringLiteral("été")};
    for (const QString& n : order)
        QDir().mkpath(albumDir(QStringLiteral("Photos/")) + n);
    buildFromProfile();
    QTreeWidgetItem* node = top(0)->child(0);
    m_tree->ExpandNode(node);
    EXPECT_EQ(texts(node), order);
}

TEST_F(DesktopTreeTest, TheProgramFolderInsideAnAlbumIsNeverANode)
{
    // The program's folder two levels down: the folder holding it keeps no
    // expand button for it, and it never becomes a node.
    addLocalAlbum(albumDir(QStringLiteral("Photos")));
    const QString photos = albumDir(QStringLiteral("Photos/"));
    for (const char* sub : {"A/Prog/inner", "B/Trip"})
        QDir().mkpath(photos + QLatin1String(sub));
    g_ProgramDir = photos + QStringLiteral("A/Prog/");
    buildFromProfile();
    QTreeWidgetItem* node = top(0)->child(0);
    m_tree->ExpandNode(node);
    ASSERT_EQ(texts(node), QStringList({QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_FALSE(m_tree->GetNodeChildren(child(node, QStringLiteral("A"))));
    EXPECT_TRUE(m_tree->GetNodeChildren(child(node, QStringLiteral("B"))));
    m_tree->ExpandNode(child(node, QStringLiteral("A")));
    EXPECT_EQ(child(node, QStringLiteral("A"))->childCount(), 0);
}

TEST_F(DesktopTreeTest, TheFirstLookAtALevelRegistersItsFoldersInOneCommit)
{
    const int album = addLocalAlbum(albumDir(QStringLiteral("Photos")));
    for (int i = 0; i < 30; ++i)
        QDir().mkpath(albumDir(QStringLiteral("Photos/d%1").arg(i, 2, 10, QLatin1Char('0'))));
    buildFromProfile();
    ASSERT_TRUE(g_DesktopManager.OpenDesktop(NK_LOCAL_ALBUM, album, false));
    sqlite3* engine = g_DesktopManager.m_db.EngineHandle();
    ASSERT_NE(engine, nullptr);
    int commits = 0;
    sqlite3_commit_hook(
        engine,
        [](void* count) {
            ++*static_cast<int*>(count);
            return 0;
        },
        &commits);
    QTreeWidgetItem* node = top(0)->child(0);
    m_tree->ExpandNode(node);
    sqlite3_commit_hook(engine, nullptr, nullptr);
    EXPECT_EQ(node->childCount(), 30);
    EXPECT_EQ(commits, 1);
    for (int i = 0; i < 30; ++i) {
        FolderData row;
        row.Path = QStringLiteral("d%1").arg(i, 2, 10, QLatin1Char('0'));
        EXPECT_TRUE(g_DesktopManager.m_db.GetFolderByPath(row)) << qPrintable(row.Path);
    }
}

TEST_F(DesktopTreeTest, SyncFolderNodesDropsVanishedFoldersAndAddsNewOnes)
{
    addLocalAlbum(albumDir(QStringLiteral("Photos")));
    for (const char* sub : {"Keep", "Gone/Deep"})
        QDir().mkpath(albumDir(QStringLiteral("Photos/")) + QLatin1String(sub));
    buildFromProfile();
    QTreeWidgetItem* node = top(0)->child(0);
    ASSERT_EQ(m_tree->SelectFolderByPath(albumDir(QStringLiteral("Photos/Gone/Deep"))), 0);
    const TreeNode gone = m_tree->HandleOf(child(node, QStringLiteral("Gone")));

    ASSERT_TRUE(QDir(albumDir(QStringLiteral("Photos/Gone"))).removeRecursively());
    QDir().mkpath(albumDir(QStringLiteral("Photos/New")));
    m_tree->SyncFolderNodes();
    EXPECT_EQ(texts(node), QStringList({QStringLiteral("Keep"), QStringLiteral("New")}));
    EXPECT_EQ(m_tree->ItemOf(gone), nullptr);
    int kind = 0, number = 0;
    m_tree->GetNodeData(gone, &kind, &number);
    EXPECT_EQ(kind, 0) << "a handle of a node that is gone reads nothing";
    // The selection moved off the node that went.
    EXPECT_EQ(m_tree->currentItem(), node);
    EXPECT_EQ(selection().Kind, NK_LOCAL_ALBUM);
}

TEST_F(DesktopTreeTest, RemovableAlbumsShowTheirRegisteredFoldersWithOrWithoutTheMedium)
{
    // The current album shows items that must stay while the tree reads the
    // removable album's rows.
    const int local = addLocalAlbum(albumDir(QStringLiteral("Photos")));
    const QString medium = testsupport::MakeTempDir(QStringLiteral("card"));
    for (const char* sub : {"DCIM/100CANON", "Old"})
        QDir().mkpath(medium + u'/' + QLatin1String(sub));
    m_volumes.mount(medium, 0x0BADF00D, DRIVE_REMOVABLE, QStringLiteral("/dev/sdz1"), QStringLiteral("CARD"));
    const int card = addRemovableAlbum(0x0BADF00D, QStringLiteral("CARD"));
    buildFromProfile();
    QTreeWidgetItem* removable = top(1)->child(0);
    EXPECT_FALSE(m_tree->GetNodeChildren(removable)) << "no folder is registered yet";

    // With the medium in, its folders are registered and shown.
    m_tree->ExpandNode(removable);
    EXPECT_EQ(texts(removable), QStringList({QStringLiteral("DCIM"), QStringLiteral("Old")}));
    EXPECT_EQ(m_tree->NodeImage(child(removable, QStringLiteral("DCIM")), false), 147);
    // Below a folder the rows tell, and none lies below "DCIM" yet.
    EXPECT_FALSE(m_tree->GetNodeChildren(child(removable, QStringLiteral("DCIM"))));
    m_tree->ExpandNode(child(removable, QStringLiteral("DCIM")));
    EXPECT_EQ(texts(child(removable, QStringLiteral("DCIM"))), QStringList{QStringLiteral("100CANON")});

    ASSERT_EQ(m_tree->SelectFolderByPath(albumDir(QStringLiteral("Photos"))), 0);
    ASSERT_EQ(currentKind(), NK_LOCAL_ALBUM);
    auto shown = std::make_unique<ItemEntry>();
    shown->Item.Title = QStringLiteral("shown");
    g_ItemArray.SetAtGrow(g_ItemArray.GetSize(), std::move(shown));
    const qsizetype items = g_ItemArray.GetSize();

    // A folder gone from the medium leaves the album's rows at the next
    // expansion; the rest stay.
    ASSERT_TRUE(QDir(medium + QStringLiteral("/Old")).removeRecursively());
    m_tree->BuildAlbumTree(false, false);
    removable = top(1)->child(0);
    m_tree->ExpandNode(removable);
    EXPECT_EQ(texts(removable), QStringList{QStringLiteral("DCIM")});

    // Without the medium the registered folders are shown from the rows.
    ASSERT_EQ(m_tree->SelectFolderByPath(albumDir(QStringLiteral("Photos"))), 0);
    g_ItemArray.SetAtGrow(g_ItemArray.GetSize(), std::make_unique<ItemEntry>());
    const qsizetype shownNow = g_ItemArray.GetSize();
    m_volumes.mounted.clear();
    m_tree->UpdateChildFlag(removable);
    EXPECT_TRUE(m_tree->GetNodeChildren(removable));
    // Reading the other album's rows left the current album as it was.
    int number = 0;
    EXPECT_EQ(currentKind(&number), NK_LOCAL_ALBUM);
    EXPECT_EQ(number, local);
    EXPECT_TRUE(g_DesktopManager.m_db.IsOpen());
    EXPECT_EQ(g_ItemArray.GetSize(), shownNow);
    EXPECT_GE(shownNow, items);

    m_tree->BuildAlbumTree(false, false);
    removable = top(1)->child(0);
    m_tree->ExpandNode(removable);
    EXPECT_EQ(texts(removable), QStringList{QStringLiteral("DCIM")});
    EXPECT_TRUE(m_tree->GetNodeChildren(child(removable, QStringLiteral("DCIM"))));
    // Opening the album wants its medium.
    m_volumes.mount(medium, 0x0BADF00D, DRIVE_REMOVABLE, QStringLiteral("/dev/sdz1"), QStringLiteral("CARD"));
    ASSERT_EQ(m_tree->SelectRemovableFolder(0x0BADF00D, QStringLiteral("DCIM/100CANON")), 0);
    EXPECT_EQ(selection().Path, QStringLiteral("DCIM/100CANON"));
    EXPECT_EQ(currentKind(&number), NK_REMOVABLE_ALBUM);
    EXPECT_EQ(number, card);
}

TEST_F(DesktopTreeTest, NewFoldersAreNumberedAndShown)
{
    addLocalAlbum(albumDir(QStringLiteral("Photos")));
    buildFromProfile();
    ASSERT_EQ(m_tree->SelectFolderByPath(albumDir(QStringLiteral("Photos"))), 0);
    QStringList made;
    for (int i = 0; i < 3; ++i) {
        QString name = QStringLiteral("新しいフォルダ");
        ASSERT_EQ(m_tree->CreateSubfolder(name, true), 1);
        made << name;
    }
    EXPECT_EQ(made,
        QStringList({QStringLiteral("新しいフォルダ"), QStringLiteral("新しいフォルダ (2)"),
            QStringLiteral("新しいフォルダ (3)")}));
    for (const QString& name : std::as_const(made))
        EXPECT_TRUE(QFileInfo(albumDir(QStringLiteral("Photos/")) + name).isDir()) << qPrintable(name);
    EXPECT_EQ(texts(top(0)->child(0)), made);

    // Without numbering the folder that is there is taken; a file in the way is
    // no folder.
    QString same = QStringLiteral("新しいフォルダ");
    EXPECT_EQ(m_tree->CreateSubfolder(same, false), 1);
    EXPECT_EQ(same, QStringLiteral("新しいフォルダ"));
    ASSERT_TRUE(testsupport::WriteBytes(albumDir(QStringLiteral("Photos/file")), "x"));
    QString file = QStringLiteral("file");
    EXPECT_EQ(m_tree->CreateSubfolder(file, false), 0);
    EXPECT_EQ(m_messages.lastText(), QStringLiteral("フォルダの作成に失敗しました。"));
    EXPECT_EQ(m_messages.lastCaption(), QStringLiteral("フォルダの新規作成"));
    QString path = QStringLiteral("../outside");
    EXPECT_EQ(m_tree->CreateSubfolder(path, true), 0);
    EXPECT_FALSE(QFileInfo::exists(m_root + QStringLiteral("/outside")));
}

// The children of a node as the navigators walk them: the folders on disk added
// first, in the tree's order; a child selected by its handle becomes the view's
// selected node and the current folder.
TEST_F(DesktopTreeTest, ChildNodesListTheFoldersOnDiskAndSelectNodeSelectsOne)
{
    addLocalAlbum(albumDir(QStringLiteral("Photos")));
    buildFromProfile();
    QTreeWidgetItem* node = top(0)->child(0);
    const TreeNode album = m_tree->HandleOf(node);
    // A folder made after the tree was built is among the children.
    for (const char* sub : {"Photos", "photos"})
        QDir().mkpath(albumDir(QStringLiteral("Photos/")) + QLatin1String(sub));
    const std::vector<TreeNode> children = m_tree->ChildNodes(album);
    QStringList paths;
    for (const TreeNode c : children) {
        ResolvedNode r;
        ASSERT_EQ(m_tree->ResolveNode(c, &r), 0);
        paths << r.SubPath;
    }
    EXPECT_EQ(paths, QStringList({QStringLiteral("Photos"), QStringLiteral("photos")}));
    ASSERT_EQ(children.size(), 2u);
    ASSERT_TRUE(m_tree->SelectNode(children[1]));
    EXPECT_EQ(m_view->SelectedNode(), children[1]);
    EXPECT_EQ(selection().Path, QStringLiteral("photos"));
    EXPECT_FALSE(m_tree->SelectNode(TreeNode(0x7fffffff)));
    EXPECT_TRUE(m_tree->ChildNodes(TreeNode(0x7fffffff)).empty());
}
