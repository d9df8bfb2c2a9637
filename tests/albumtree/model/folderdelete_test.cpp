// Deleting a folder from the album tree: the folder into the test home's bin,
// the items of it and below it out of the album with their kept first versions,
// folders of other names (other case, a longer name) untouched, links refused,
// and a "no" that changes nothing.
#include "albumtree/model/treefolderdelete.h"
#include "albumtree/treeviewtest.h"
#include "store/desktop/desktopdbaccess.h"
#include "store/sidefiles/sidefiles.h"

#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>

namespace {

// Lays out a local album in a temporary directory, deletes one of its folders through the tree,
// and compares what is left on the disk, in the album's database, in the bin and in the tree. The
// helpers write folders, items and files through a database access opened for each call, so a test
// fills the album first, then calls buildFromProfile() so that the tree reads it, and only then
// looks for nodes. The boxes shown are recorded in m_messages, which also gives the queued
// answers.
class FolderDeleteTest : public TreeViewTest
{
protected:
    void SetUp() override
    {
        TreeViewTest::SetUp();
        m_album = testsupport::MakeTempDir(QStringLiteral("delalbum"));
        // The bin may hold folders of other tests, so the temporary directory's own name serves as
        // a file name to search it for.
        m_tag = QFileInfo(m_album).fileName();
        m_number = addLocalAlbum(m_album);
        m_dbPath = m_album + QStringLiteral("/QF_desktop.mdb");
    }

    // A folder on disk with its row; its number.
    qint32 addFolder(const QString& path)
    {
        // The directory must be there before addItem() writes a file into it. The empty path names
        // the album itself, which exists already.
        QDir().mkpath(m_album + u'/' + path);
        CDesktopDBAccess access;
        EXPECT_EQ(access.Open(NK_LOCAL_ALBUM, m_number), 0);
        FolderData row;
        row.Path = path;
        // The album has a folder row of its own: path "" gets NK_LOCAL_ALBUM, "Trip/Day1" gets
        // NK_LOCAL_FOLDER.
        row.Kind = path.isEmpty() ? NK_LOCAL_ALBUM : NK_LOCAL_FOLDER;
        row.DesktopNo = m_number;
        // False is the expected answer for a path that has no row yet; the number returned is read
        // from the same row after the call.
        EXPECT_FALSE(g_DesktopManager.LookupFolder(access.GetDatabase(), row, false));
        return row.FolderNo;
    }
    // A picture item in the folder, its file and a kept first version; its number.
    qint32 addItem(qint32 folderNo, const QString& folder, const QString& title)
    {
        CDesktopDBAccess access;
        EXPECT_EQ(access.Open(NK_LOCAL_ALBUM, m_number), 0);
        ItemData item;
        item.Title = title;
        item.Ext = QStringLiteral("jpg");
        item.ItemType = IT_PICTURE;
        item.FolderNo = folderNo;
        // The row comes before the kept version, whose path is built from the number AddItem()
        // puts into the item.
        EXPECT_TRUE(access.GetDatabase()->AddItem(item));
        const QString dir = folder.isEmpty() ? m_album : m_album + u'/' + folder;
        EXPECT_TRUE(testsupport::WriteBytes(dir + u'/' + title + QStringLiteral(".jpg"), "picture"));
        const QString kept = OriginalFilePath(m_dbPath, item.ItemNo, QStringLiteral(".jpg"));
        QDir().mkpath(QFileInfo(kept).absolutePath());
        EXPECT_TRUE(testsupport::WriteBytes(kept, "first version"));
        return item.ItemNo;
    }
    // Joins items into a stack in the folder; MakeStack() leaves the new row's number in
    // stack.ItemNo. The stack gets neither a file nor a kept version, so tests ask only whether
    // its row exists.
    qint32 makeStack(qint32 folderNo, const QList<qint32>& pages)
    {
        CDesktopDBAccess access;
        EXPECT_EQ(access.Open(NK_LOCAL_ALBUM, m_number), 0);
        ItemData stack;
        stack.Title = QStringLiteral("stack");
        stack.FolderNo = folderNo;
        EXPECT_TRUE(access.GetDatabase()->MakeStack(pages.data(), int(pages.size()), stack));
        return stack.ItemNo;
    }
    bool itemExists(qint32 itemNo)
    {
        CDesktopDBAccess access;
        EXPECT_EQ(access.Open(NK_LOCAL_ALBUM, m_number), 0);
        return access.GetDatabase()->ItemExists(itemNo);
    }
    bool keptExists(qint32 itemNo) const
    {
        return QFile::exists(OriginalFilePath(m_dbPath, itemNo, QStringLiteral(".jpg")));
    }
    // The paths are sorted by character code, capitals first, so "Trip2" comes before "trip" and
    // the album's own empty path before both.
    QStringList folderRows()
    {
        CDesktopDBAccess access;
        EXPECT_EQ(access.Open(NK_LOCAL_ALBUM, m_number), 0);
        CdbDatabase* db = access.GetDatabase();
        QStringList paths;
        EXPECT_TRUE(db->FirstFolder());
        FolderData row;
        bool end = false;
        // The end is told through the second argument, not by the result; a failed read ends the
        // loop too.
        while (db->NextFolder(row, end) && !end)
            paths << row.Path;
        EXPECT_TRUE(db->EndFolder());
        paths.sort();
        return paths;
    }
    // The folders in the test home's bin that hold a file of this name.
    static QStringList trashedHolding(const QString& relativeFile)
    {
        QStringList found;
        // Only the bin's direct entries are visited, while relativeFile may lead deeper:
        // "Day1/x.jpg" finds a trashed "Trip" by what it holds, whatever the entry is called
        // there.
        QDirIterator it(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QStringLiteral("/Trash/files"));
        while (it.hasNext()) {
            it.next();
            if (QFile::exists(it.filePath() + u'/' + relativeFile))
                found << it.fileName();
        }
        return found;
    }
    QTreeWidgetItem* albumNode() { return top(0)->child(0); }
    // The node of the sub-path, its ancestors expanded on the way.
    QTreeWidgetItem* node(const QString& subPath)
    {
        QTreeWidgetItem* at = albumNode();
        for (const QString& part : subPath.split(u'/')) {
            // A parent is expanded before its child is looked up, as its children may not have
            // been read yet. An empty sub-path still splits into one empty part, so the album is
            // reached with albumNode() instead.
            m_tree->ExpandNode(at);
            at = child(at, part);
            if (!at)
                return nullptr;
        }
        return at;
    }

    QString m_album;
    QString m_tag; // a name no other test's files carry
    QString m_dbPath;
    int m_number = 0;
};

} // namespace

// "trip" differs from "Trip" only in case and "Trip2" only begins with it, so a comparison that
// ignores case or stops at the prefix would take their items along. The item in the album's root
// shows that nothing above the folder goes.
TEST_F(FolderDeleteTest, FolderGoesToTheBinWithTheItemsBelowItAndOtherNamesStay)
{
    const qint32 root = addFolder(QString());
    const qint32 trip = addFolder(QStringLiteral("Trip"));
    const qint32 day1 = addFolder(QStringLiteral("Trip/Day1"));
    const qint32 day2 = addFolder(QStringLiteral("Trip/Day2"));
    const qint32 lower = addFolder(QStringLiteral("trip"));
    const qint32 longer = addFolder(QStringLiteral("Trip2"));
    const qint32 a = addItem(trip, QStringLiteral("Trip"), m_tag);
    const qint32 b = addItem(day1, QStringLiteral("Trip/Day1"), m_tag + QStringLiteral("b"));
    const qint32 p1 = addItem(day2, QStringLiteral("Trip/Day2"), QStringLiteral("p1"));
    const qint32 p2 = addItem(day2, QStringLiteral("Trip/Day2"), QStringLiteral("p2"));
    const qint32 stack = makeStack(day2, {p1, p2});
    const qint32 c = addItem(lower, QStringLiteral("trip"), QStringLiteral("c"));
    const qint32 d = addItem(longer, QStringLiteral("Trip2"), QStringLiteral("d"));
    const qint32 e = addItem(root, QString(), QStringLiteral("e"));
    buildFromProfile();

    // The shown folder lies in the deleted one: afterwards its parent is shown.
    QTreeWidgetItem* shown = node(QStringLiteral("Trip/Day1"));
    ASSERT_NE(shown, nullptr);
    m_tree->setCurrentItem(shown);
    ASSERT_EQ(selection().Path, QStringLiteral("Trip/Day1"));
    m_messages.clear();

    // No answer is queued, so the box's default reply lets the deletion go on.
    m_tree->FolderDelete().DeleteFolderNode(node(QStringLiteral("Trip")));

    // The shell's question only.
    ASSERT_EQ(m_messages.count(), 1u);
    EXPECT_FALSE(QFileInfo::exists(m_album + QStringLiteral("/Trip")));
    // Both files must be found through a single bin entry each, the second still under "Day1": the
    // folder went as a whole.
    EXPECT_EQ(trashedHolding(m_tag + QStringLiteral(".jpg")).size(), 1);
    EXPECT_EQ(trashedHolding(QStringLiteral("Day1/") + m_tag + QStringLiteral("b.jpg")).size(), 1);
    for (const qint32 gone : {a, b, p1, p2, stack})
        EXPECT_FALSE(itemExists(gone)) << gone;
    // The stack is left out because it never had a kept version.
    for (const qint32 gone : {a, b, p1, p2})
        EXPECT_FALSE(keptExists(gone)) << gone;
    for (const qint32 kept : {c, d, e}) {
        EXPECT_TRUE(itemExists(kept)) << kept;
        EXPECT_TRUE(keptExists(kept)) << kept;
    }
    EXPECT_EQ(folderRows(), QStringList({QString(), QStringLiteral("Trip2"), QStringLiteral("trip")}));

    // The tree orders names without regard to case, so "trip" comes before "Trip2", the reverse of
    // folderRows().
    EXPECT_EQ(texts(albumNode()), QStringList({QStringLiteral("trip"), QStringLiteral("Trip2")}));
    EXPECT_EQ(m_tree->currentItem(), albumNode());
    EXPECT_EQ(selection().Kind, NK_LOCAL_ALBUM);
    EXPECT_EQ(currentKind(), NK_LOCAL_ALBUM);
    // The item list must follow the selection: the album shows its own item only, not those of the
    // folders below it.
    ASSERT_EQ(g_ItemArray.GetSize(), 1);
    EXPECT_EQ(g_ItemArray.GetAt(0)->Item.ItemNo, e);
}

// A plain prefix test would take "Trip2" as lying inside "Trip" and move the selection to the
// album.
TEST_F(FolderDeleteTest, AShownFolderWhoseNameOnlyBeginsLikeTheDeletedOneStaysShown)
{
    addFolder(QString());
    addFolder(QStringLiteral("Trip"));
    const qint32 longer = addFolder(QStringLiteral("Trip2"));
    const qint32 d = addItem(longer, QStringLiteral("Trip2"), QStringLiteral("d"));
    buildFromProfile();
    QTreeWidgetItem* shown = node(QStringLiteral("Trip2"));
    m_tree->setCurrentItem(shown);

    m_tree->FolderDelete().DeleteFolderNode(node(QStringLiteral("Trip")));

    EXPECT_FALSE(QFileInfo::exists(m_album + QStringLiteral("/Trip")));
    // The same node object, so the rest of the tree was not rebuilt.
    EXPECT_EQ(m_tree->currentItem(), shown);
    EXPECT_EQ(selection().Path, QStringLiteral("Trip2"));
    ASSERT_EQ(g_ItemArray.GetSize(), 1);
    EXPECT_EQ(g_ItemArray.GetAt(0)->Item.ItemNo, d);
    EXPECT_TRUE(itemExists(d));
}

TEST_F(FolderDeleteTest, NoChangesNothing)
{
    addFolder(QString());
    const qint32 trip = addFolder(QStringLiteral("Trip"));
    const qint32 a = addItem(trip, QStringLiteral("Trip"), QStringLiteral("a"));
    buildFromProfile();
    QTreeWidgetItem* shown = node(QStringLiteral("Trip"));
    m_tree->setCurrentItem(shown);
    m_messages.clear();
    m_messages.queueAnswer(IDNO);

    m_tree->FolderDelete().DeleteFolderNode(shown);

    EXPECT_EQ(m_messages.count(), 1u); // the question, and no message after it
    EXPECT_TRUE(QFileInfo::exists(m_album + QStringLiteral("/Trip/a.jpg")));
    EXPECT_TRUE(itemExists(a));
    EXPECT_TRUE(keptExists(a));
    EXPECT_EQ(folderRows(), QStringList({QString(), QStringLiteral("Trip")}));
    ASSERT_EQ(node(QStringLiteral("Trip")), shown);
    EXPECT_EQ(m_tree->currentItem(), shown);
    EXPECT_EQ(selection().Path, QStringLiteral("Trip"));
}

TEST_F(FolderDeleteTest, ALinkOrAFolderBehindOneIsRefusedAndNothingOutsideChanges)
{
    const QString outside = testsupport::MakeTempDir(QStringLiteral("outside"));
    QDir().mkpath(outside + QStringLiteral("/Sub"));
    ASSERT_TRUE(testsupport::WriteBytes(outside + QStringLiteral("/Sub/keep.jpg"), "keep"));
    addFolder(QString());
    ASSERT_TRUE(QFile::link(outside, m_album + QStringLiteral("/Link")));
    buildFromProfile();
    m_tree->ExpandNode(albumNode());

    struct Case {
        const char* subPath;
    };
    // The first case is the link itself, the second a real directory whose path passes through the
    // link; deleting either would reach files outside the album.
    for (const Case& c : {Case{"Link"}, Case{"Link/Sub"}}) {
        SCOPED_TRACE(c.subPath);
        // Nodes as the tree would hold them had the folders been real when read.
        QTreeWidgetItem* at = albumNode();
        for (const QString& part : QString::fromUtf8(c.subPath).split(u'/'))
            at = m_tree->InsertNode(at, part, 3, 0, NK_LOCAL_FOLDER, false);
        m_messages.clear();

        m_tree->FolderDelete().DeleteFolderNode(at);

        // The refusal is the only box, so the question was not asked before it.
        ASSERT_EQ(m_messages.count(), 1u);
        EXPECT_EQ(m_messages.lastText(), QStringLiteral("このフォルダは削除できません"));
        EXPECT_EQ(m_messages.lastCaption(), QStringLiteral("フォルダの削除"));
        EXPECT_TRUE(QFileInfo(m_album + QStringLiteral("/Link")).isSymLink());
        EXPECT_EQ(testsupport::ReadBytes(outside + QStringLiteral("/Sub/keep.jpg")), QByteArray("keep"));
        // Had it been binned, the file would lie under an entry for "Sub" as keep.jpg, or under
        // one for "Link" as Sub/keep.jpg, so both are searched for.
        EXPECT_TRUE(trashedHolding(QStringLiteral("keep.jpg")).isEmpty());
        EXPECT_TRUE(trashedHolding(QStringLiteral("Sub/keep.jpg")).isEmpty());
    }
}

TEST_F(FolderDeleteTest, AFolderAlreadyGoneLosesItsNodeAndRowAndTheLastOneTheParentsButton)
{
    addFolder(QString());
    addFolder(QStringLiteral("Trip"));
    buildFromProfile();
    QTreeWidgetItem* gone = node(QStringLiteral("Trip"));
    ASSERT_NE(gone, nullptr);
    // The button is there beforehand, which gives its absence after the deletion a meaning.
    ASSERT_TRUE(m_tree->GetNodeChildren(albumNode()));
    // Removed behind the tree's back, once the node is in hand.
    ASSERT_TRUE(QDir(m_album + QStringLiteral("/Trip")).removeRecursively());
    m_messages.clear();

    m_tree->FolderDelete().DeleteFolderNode(gone);

    // With nothing left to move to the bin there is no question either.
    EXPECT_EQ(m_messages.count(), 0u);
    EXPECT_EQ(albumNode()->childCount(), 0);
    EXPECT_FALSE(m_tree->GetNodeChildren(albumNode()));
    EXPECT_FALSE(albumNode()->isExpanded());
    EXPECT_EQ(folderRows(), QStringList{QString()});
}
