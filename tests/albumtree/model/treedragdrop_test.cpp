// Drag and drop on the album tree: a folder dragged onto another folder of its
// album moves there (refused onto itself, its parent, its own sub-folder and
// another album; put back when its rows cannot follow), and items and files
// dropped from outside get the effects the user expects by album kind and keys.
#include "albumtree/model/desktoptreedroptarget.h"
#include "albumtree/model/treefolderdrag.h"
#include "albumtree/treeviewtest.h"
#include "browser/datapane/itemdrageffects.h"
#include "pipeline/transfer/clipboardblock.h"
#include "store/desktop/desktopdbaccess.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QScrollBar>
#include <QUrl>

namespace {

class TreeDragTest : public TreeViewTest
{
protected:
    void SetUp() override
    {
        TreeViewTest::SetUp();
        m_root = testsupport::MakeTempDir(QStringLiteral("drag"));
        m_photos = m_root + QStringLiteral("/Photos");
        for (const char* sub : {"Trip/Day1", "Trip/Day2", "Home", "trip/Home"})
            QDir().mkpath(m_photos + u'/' + QLatin1String(sub));
        QDir().mkpath(m_root + QStringLiteral("/Other/X"));
        m_l1 = addLocalAlbum(m_photos);
        m_l2 = addLocalAlbum(m_root + QStringLiteral("/Other"));
    }

    // Rows of the album: path to number.
    QMap<QString, qint32> folderRows(int kind, int number)
    {
        CDesktopDBAccess access;
        EXPECT_EQ(access.Open(kind, number), 0);
        CdbDatabase* db = access.GetDatabase();
        QMap<QString, qint32> rows;
        EXPECT_TRUE(db->FirstFolder());
        FolderData row;
        bool end = false;
        while (db->NextFolder(row, end) && !end)
            rows.insert(row.Path, row.FolderNo);
        EXPECT_TRUE(db->EndFolder());
        return rows;
    }
    QTreeWidgetItem* albumNode(int group, int number)
    {
        QTreeWidgetItem* g = top(group);
        for (int i = 0; g && i < g->childCount(); ++i)
            if (int(m_tree->GetNodeData(g->child(i)) >> 16) == number)
                return g->child(i);
        return nullptr;
    }
    // The node of the sub-path below the album node, its ancestors expanded.
    QTreeWidgetItem* node(QTreeWidgetItem* album, const QString& subPath)
    {
        QTreeWidgetItem* at = album;
        m_tree->ExpandNode(top(0));
        m_tree->ExpandNode(top(1));
        for (const QString& part : subPath.split(u'/', Qt::SkipEmptyParts)) {
            m_tree->ExpandNode(at);
            at = child(at, part);
            if (!at)
                return nullptr;
        }
        return at;
    }
    QTreeWidgetItem* photos(const QString& subPath = QString()) { return node(albumNode(0, m_l1), subPath); }
    QPoint centre(QTreeWidgetItem* item)
    {
        m_tree->scrollToItem(item);
        return m_tree->visualItemRect(item).center();
    }
    void dragFolder(QTreeWidgetItem* from, QTreeWidgetItem* to)
    {
        const QPoint start = centre(from);
        const QPoint end = centre(to);
        m_tree->FolderDrag().OnBeginDrag(from, start);
        ASSERT_TRUE(m_tree->FolderDrag().IsDragging());
        m_tree->FolderDrag().OnMouseMove(end);
        m_tree->FolderDrag().OnLButtonUp(end);
        EXPECT_FALSE(m_tree->FolderDrag().IsDragging());
        EXPECT_EQ(m_tree->DropTarget(), nullptr);
    }
    bool onDisk(const QString& relative) const { return QFileInfo(m_photos + u'/' + relative).isDir(); }

    QString m_root;
    QString m_photos;
    int m_l1 = 0;
    int m_l2 = 0;
};

} // namespace

TEST_F(TreeDragTest, AFolderDraggedOntoItselfItsParentItsSubFolderOrAnotherAlbumStaysWhereItIs)
{
    buildFromProfile();
    for (const char* sub : {"Trip/Day1", "Trip/Day2", "trip/Home"})
        ASSERT_NE(photos(QLatin1String(sub)), nullptr);
    ASSERT_NE(node(albumNode(0, m_l2), QStringLiteral("X")), nullptr);
    struct Case {
        const char* from;
        int toAlbum; // 0 Photos, 1 Other, -1 the group node
        const char* to;
        const char* message; // empty: nothing is said
    };
    const Case cases[] = {
        {"Trip", 0, "Trip", ""},
        {"Trip/Day1", 0, "Trip", ""},
        {"Trip", -1, "", ""},
        {"Trip", 0, "Trip/Day1",
            "Trip を移動できません。受け側のフォルダは送り側フォルダのサブフォルダです。"},
        {"Trip", 1, "X", "別アルバムへのフォルダの移動はできません。\n処理を中止します。"},
        {"Home", 0, "trip", "このフォルダにはすでに 'Home' フォルダが存在します。"},
    };
    const QMap<QString, qint32> rowsBefore = folderRows(NK_LOCAL_ALBUM, m_l1);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        QTreeWidgetItem* from = photos(QString::fromUtf8(c.from));
        QTreeWidgetItem* to = c.toAlbum < 0 ? top(0)
            : c.toAlbum == 0                ? photos(QString::fromUtf8(c.to))
                                            : node(albumNode(0, m_l2), QString::fromUtf8(c.to));
        ASSERT_NE(from, nullptr);
        ASSERT_NE(to, nullptr);
        m_messages.clear();
        dragFolder(from, to);
        EXPECT_EQ(m_tree->CommandNode(), photos(QString::fromUtf8(c.from)));
        if (*c.message) {
            ASSERT_EQ(m_messages.count(), 1u);
            EXPECT_EQ(m_messages.lastText(), QString::fromUtf8(c.message));
            EXPECT_EQ(m_messages.lastCaption(), QStringLiteral("フォルダの移動"));
        } else {
            EXPECT_EQ(m_messages.count(), 0u);
        }
        for (const char* sub : {"Trip/Day1", "Trip/Day2", "Home", "trip/Home"})
            EXPECT_TRUE(onDisk(QLatin1String(sub))) << sub;
        EXPECT_FALSE(onDisk(QStringLiteral("trip/Trip")));
        EXPECT_EQ(folderRows(NK_LOCAL_ALBUM, m_l1), rowsBefore);
    }
}

TEST_F(TreeDragTest, AMovedFolderTakesItsRowsAlongAndTheShownFolderFollows)
{
    buildFromProfile();
    QTreeWidgetItem* day1 = photos(QStringLiteral("Trip/Day1"));
    (void)photos(QStringLiteral("Trip/Day2"));
    (void)photos(QStringLiteral("trip/Home"));
    m_tree->setCurrentItem(day1);
    const QMap<QString, qint32> before = folderRows(NK_LOCAL_ALBUM, m_l1);
    ASSERT_TRUE(before.contains(QStringLiteral("Trip/Day1")));
    m_messages.clear();

    // Onto "trip": another folder here, not the dragged one's own.
    dragFolder(photos(QStringLiteral("Trip")), photos(QStringLiteral("trip")));

    ASSERT_EQ(m_messages.count(), 1u);
    EXPECT_EQ(m_messages.lastText(),
        QStringLiteral("「 Trip 」を「 %1/trip/ 」に移動します。\nよろしいですか？").arg(m_photos));
    EXPECT_FALSE(onDisk(QStringLiteral("Trip")));
    EXPECT_TRUE(onDisk(QStringLiteral("trip/Trip/Day1")));
    const QMap<QString, qint32> after = folderRows(NK_LOCAL_ALBUM, m_l1);
    EXPECT_EQ(after.value(QStringLiteral("trip/Trip")), before.value(QStringLiteral("Trip")));
    EXPECT_EQ(after.value(QStringLiteral("trip/Trip/Day1")), before.value(QStringLiteral("Trip/Day1")));
    EXPECT_EQ(after.value(QStringLiteral("trip/Trip/Day2")), before.value(QStringLiteral("Trip/Day2")));
    EXPECT_EQ(after.value(QStringLiteral("trip/Home")), before.value(QStringLiteral("trip/Home")));
    EXPECT_FALSE(after.contains(QStringLiteral("Trip")));
    EXPECT_EQ(after.size(), before.size());

    QTreeWidgetItem* album = albumNode(0, m_l1);
    EXPECT_EQ(texts(album), QStringList({QStringLiteral("Home"), QStringLiteral("trip")}));
    EXPECT_EQ(texts(child(album, QStringLiteral("trip"))),
        QStringList({QStringLiteral("Home"), QStringLiteral("Trip")}));
    // The shown folder went with it, under its new path.
    ASSERT_NE(m_tree->currentItem(), nullptr);
    EXPECT_EQ(m_tree->currentItem()->text(0), QStringLiteral("Day1"));
    EXPECT_EQ(m_tree->currentItem()->parent()->text(0), QStringLiteral("Trip"));
    EXPECT_EQ(selection().Path, QStringLiteral("trip/Trip/Day1"));
    EXPECT_EQ(selection().FolderNo, before.value(QStringLiteral("Trip/Day1")));
}

TEST_F(TreeDragTest, AFolderWhoseRowsCannotFollowIsPutBackAndCancelDoesNothing)
{
    buildFromProfile();
    (void)photos(QStringLiteral("Trip/Day1"));
    m_tree->setCurrentItem(photos(QStringLiteral("Home")));
    const QMap<QString, qint32> before = folderRows(NK_LOCAL_ALBUM, m_l1);

    m_messages.queueAnswer(IDCANCEL);
    m_messages.clear();
    dragFolder(photos(QStringLiteral("Trip")), photos(QStringLiteral("Home")));
    EXPECT_EQ(m_messages.count(), 1u);
    EXPECT_TRUE(onDisk(QStringLiteral("Trip/Day1")));
    EXPECT_FALSE(onDisk(QStringLiteral("Home/Trip")));

    // The album is the current one: its rows refuse every change.
    g_DesktopManager.m_db.Execute(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE UPDATE ON FolderMST BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    m_messages.clear();
    dragFolder(photos(QStringLiteral("Trip")), photos(QStringLiteral("Home")));
    ASSERT_EQ(m_messages.count(), 2u);
    EXPECT_EQ(m_messages.lastText(), QStringLiteral("フォルダの移動に失敗しました。\n処理を中止します。"));
    EXPECT_TRUE(onDisk(QStringLiteral("Trip/Day1")));
    EXPECT_FALSE(onDisk(QStringLiteral("Home/Trip")));
    EXPECT_EQ(folderRows(NK_LOCAL_ALBUM, m_l1), before);
    EXPECT_NE(child(albumNode(0, m_l1), QStringLiteral("Trip")), nullptr);
    EXPECT_EQ(child(photos(QStringLiteral("Home")), QStringLiteral("Trip")), nullptr);
}

TEST_F(TreeDragTest, TheMouseDragsAFolderWithoutSelectingIt)
{
    buildFromProfile();
    QTreeWidgetItem* home = photos(QStringLiteral("Home"));
    m_tree->setCurrentItem(home);
    (void)photos(QStringLiteral("trip"));
    QWidget* viewport = m_tree->viewport();

    m_messages.clear();
    const QPoint from = centre(photos(QStringLiteral("Trip")));
    const QPoint to = centre(photos(QStringLiteral("Home")));
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    QTest::mouseMove(viewport, from + QPoint(0, 3));
    QTest::mouseMove(viewport, from + QPoint(0, 12));
    ASSERT_TRUE(m_tree->FolderDrag().IsDragging());
    QTest::mouseMove(viewport, to);
    EXPECT_EQ(m_tree->DropTarget(), photos(QStringLiteral("Home")));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);

    ASSERT_EQ(m_messages.count(), 1u) << qPrintable(m_messages.lastText());
    EXPECT_TRUE(onDisk(QStringLiteral("Home/Trip/Day1")));
    EXPECT_EQ(m_tree->currentItem(), photos(QStringLiteral("Home")));
    EXPECT_EQ(selection().Path, QStringLiteral("Home"));
}

// Escape gives a folder drag up: the release after it moves nothing.
TEST_F(TreeDragTest, EscapeEndsAFolderDrag)
{
    buildFromProfile();
    (void)photos(QStringLiteral("Home"));
    QWidget* viewport = m_tree->viewport();
    const QPoint from = centre(photos(QStringLiteral("Trip")));
    const QPoint to = centre(photos(QStringLiteral("Home")));
    m_messages.clear();
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    QTest::mouseMove(viewport, from + QPoint(0, 12));
    ASSERT_TRUE(m_tree->FolderDrag().IsDragging());
    QTest::mouseMove(viewport, to);
    ASSERT_EQ(m_tree->DropTarget(), photos(QStringLiteral("Home")));
    QTest::keyClick(m_tree, Qt::Key_Escape);
    EXPECT_FALSE(m_tree->FolderDrag().IsDragging());
    EXPECT_EQ(m_tree->DropTarget(), nullptr);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
    EXPECT_EQ(m_messages.count(), 0u) << qPrintable(m_messages.lastText());
    EXPECT_TRUE(onDisk(QStringLiteral("Trip/Day1")));
    EXPECT_FALSE(onDisk(QStringLiteral("Home/Trip")));
}

namespace {

class TreeDropTest : public TreeDragTest
{
protected:
    void SetUp() override
    {
        TreeDragTest::SetUp();
        m_card = testsupport::MakeTempDir(QStringLiteral("card"));
        QDir().mkpath(m_card + QStringLiteral("/DCIM"));
        m_locked = testsupport::MakeTempDir(QStringLiteral("locked"));
        QDir().mkpath(m_locked + QStringLiteral("/DCIM"));
        m_volumes.mount(m_card, 0x1111, DRIVE_REMOVABLE);
        m_volumes.mount(m_locked, 0x2222, DRIVE_CDROM);
        m_r1 = addRemovableAlbum(0x1111, QStringLiteral("CARD"));
        m_r2 = addRemovableAlbum(0x2222, QStringLiteral("DISC"), true);
        m_volumes.free = quint64(1) << 40;
        buildFromProfile();
    }
    CDesktopTreeDropTarget& target() { return *m_tree->FolderDrag().DropTargetObject(); }
    static std::unique_ptr<QMimeData> items()
    {
        auto data = std::make_unique<QMimeData>();
        data->setData(PrivateClipboardMimeType(), QByteArray(4, '\0'));
        return data;
    }
    std::unique_ptr<QMimeData> files(const QStringList& paths = {})
    {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString& p : paths.isEmpty() ? QStringList{m_root + QStringLiteral("/x.jpg")} : paths)
            urls << QUrl::fromLocalFile(p);
        data->setUrls(urls);
        return data;
    }
    QString picture(const QString& name)
    {
        const QString path = testsupport::MakeTempDir(QStringLiteral("src")) + u'/' + name;
        QImage img(64, 48, QImage::Format_RGB32);
        img.fill(qRgb(30, 140, 200));
        EXPECT_TRUE(img.save(path, "JPEG", 90));
        return path;
    }
    // The item row of that title in the folder of the album; 0 when none.
    qint32 itemIn(int kind, int number, const QString& folder, const QString& title)
    {
        CDesktopDBAccess access;
        EXPECT_EQ(access.Open(kind, number), 0);
        FolderData row;
        row.Path = folder;
        if (!access.GetDatabase()->GetFolderByPath(row))
            return 0;
        bool found = false;
        int no = 0;
        EXPECT_TRUE(
            access.GetDatabase()->FindItemByName(row.FolderNo, title, QStringLiteral("jpg"), found, no));
        return found ? no : 0;
    }
    void makeCurrent(int kind, int number) { ASSERT_TRUE(g_DesktopManager.OpenDesktop(kind, number, false)); }

    QString m_card;
    QString m_locked;
    int m_r1 = 0;
    int m_r2 = 0;
};

} // namespace

TEST_F(TreeDropTest, TheEffectFollowsTheAlbumsTheKeysAndTheKindOfData)
{
    struct Case {
        int currentKind; // the album the dragged items come from
        int currentNo;
        int targetGroup; // 0 local, 1 removable, 2 the search results
        int targetNo;
        Qt::KeyboardModifiers keys;
        bool items; // the program's items, else shell files
        int effect;
    };
    const int L = NK_LOCAL_ALBUM, R = NK_REMOVABLE_ALBUM;
    const Qt::KeyboardModifiers none = Qt::NoModifier, ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
    const Case cases[] = {
        // Within an album and between local albums the items move, Ctrl copies.
        {L, m_l1, 0, m_l1, none, true, 16},
        {L, m_l1, 0, m_l1, ctrl, true, 1},
        {L, m_l1, 0, m_l1, shift, true, 16},
        {L, m_l1, 0, m_l2, none, true, 16},
        {L, m_l1, 0, m_l2, ctrl | shift, true, 1},
        // Local onto removable and back copy; Shift moves.
        {L, m_l1, 1, m_r1, none, true, 1},
        {L, m_l1, 1, m_r1, shift, true, 16},
        {R, m_r1, 0, m_l1, none, true, 1},
        {R, m_r1, 1, m_r1, none, true, 16},
        // A read-only medium takes nothing.
        {L, m_l1, 1, m_r2, none, true, 0},
        {L, m_l1, 1, m_r2, ctrl, true, 0},
        {L, m_l1, 1, m_r2, none, false, 0},
        // Files are copies whatever the keys.
        {L, m_l1, 0, m_l1, none, false, 1},
        {L, m_l1, 0, m_l2, shift, false, 1},
        {R, m_r1, 1, m_r1, shift, false, 1},
        // The search results take nothing.
        {L, m_l1, 2, 0, none, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
            << c.currentKind << "/" << c.currentNo << " -> " << c.targetGroup << "/" << c.targetNo << " keys "
            << int(c.keys) << (c.items ? " items" : " files"));
        makeCurrent(c.currentKind, c.currentNo);
        QTreeWidgetItem* at = c.targetGroup == 2 ? top(2) : albumNode(c.targetGroup, c.targetNo);
        ASSERT_NE(at, nullptr);
        const auto data = c.items ? items() : files();
        EXPECT_EQ(target().OnDragEnter(data.get(), c.keys, centre(at)), c.effect);
        EXPECT_EQ(m_tree->DropTarget(), at);
        target().OnDragLeave();
        EXPECT_EQ(m_tree->DropTarget(), nullptr);
    }
    // Other data is nothing for the tree; a group node takes nothing either.
    QMimeData text;
    text.setText(QStringLiteral("words"));
    EXPECT_EQ(target().OnDragOver(&text, {}, centre(albumNode(0, m_l1))), 0);
    EXPECT_EQ(target().OnDragOver(files().get(), {}, centre(top(0))), 0);
}

TEST_F(TreeDropTest, DropsOnNodesThatTakeNothingAreRefusedWithTheirMessage)
{
    const QString source = picture(QStringLiteral("refused.jpg"));
    // Everything shown first, so that no node moves while the points are taken.
    m_tree->ExpandNode(top(0));
    m_tree->ExpandNode(top(1));
    const QPoint below(centre(top(2)).x(), m_tree->viewport()->height() - 2);
    ASSERT_EQ(m_tree->itemAt(below), nullptr);
    const struct {
        QPoint at;
        const char* message;
    } cases[] = {
        {below, "ここにはインポートできません。"},
        {centre(top(0)), "ローカルのルートにはインポートできません。"},
        {centre(top(1)), "リムーバブルのルートにはインポートできません。"},
        {centre(top(2)), "検索結果にはインポートできません。"},
        {centre(albumNode(1, m_r2)), "このメディアにはインポートできません。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        m_messages.clear();
        EXPECT_EQ(target().OnDropEx(files({source}).get(), 1, 7, c.at), 1);
        ASSERT_EQ(m_messages.count(), 1u);
        EXPECT_EQ(m_messages.lastText(), QString::fromUtf8(c.message));
        EXPECT_EQ(m_messages.lastCaption(), QStringLiteral("インポート"));
    }
    EXPECT_EQ(QDir(m_locked + QStringLiteral("/DCIM")).entryList(QDir::Files).size(), 0);
    EXPECT_EQ(QDir(m_locked).entryList(QDir::Files).size(), 0);
}

TEST_F(TreeDropTest, FilesAreImportedAsCopiesAndItemsMoveOrCopyByTheEffect)
{
    // Shell files onto a folder of another album than the current one.
    makeCurrent(NK_LOCAL_ALBUM, m_l1);
    const QString source = picture(QStringLiteral("shell.jpg"));
    QTreeWidgetItem* x = node(albumNode(0, m_l2), QStringLiteral("X"));
    m_messages.clear();
    EXPECT_EQ(target().OnDropEx(files({source}).get(), 1, 7, centre(x)), 1);
    EXPECT_EQ(m_messages.count(), 0u) << qPrintable(m_messages.lastText());
    EXPECT_TRUE(QFile::exists(source));
    EXPECT_TRUE(QFile::exists(m_root + QStringLiteral("/Other/X/shell.jpg")));
    EXPECT_NE(itemIn(NK_LOCAL_ALBUM, m_l2, QStringLiteral("X"), QStringLiteral("shell")), 0);

    // Items of the current album's "Home": one moved into "Trip", one copied
    // there because the source allowed no move.
    QTreeWidgetItem* home = photos(QStringLiteral("Home"));
    QTreeWidgetItem* trip = photos(QStringLiteral("Trip"));
    for (const char* name : {"moved.jpg", "copied.jpg"}) {
        m_messages.clear();
        EXPECT_EQ(target().OnDropEx(files({picture(QLatin1String(name))}).get(), 1, 7, centre(home)), 1);
        ASSERT_EQ(m_messages.count(), 0u) << qPrintable(m_messages.lastText());
    }
    m_tree->setCurrentItem(home);
    const auto block = [&](const QString& title) {
        ClipboardItemRecord r;
        r.AlbumKind = NK_LOCAL_ALBUM;
        r.AlbumDir = m_photos;
        r.FolderPath = QStringLiteral("Home");
        r.Title = title;
        r.Ext = QStringLiteral("jpg");
        QByteArray bytes;
        EXPECT_TRUE(WritePrivateClipboardBlock({r}, bytes));
        auto data = std::make_unique<QMimeData>();
        data->setData(PrivateClipboardMimeType(), bytes);
        return data;
    };
    const qint32 moved = itemIn(NK_LOCAL_ALBUM, m_l1, QStringLiteral("Home"), QStringLiteral("moved"));
    ASSERT_NE(moved, 0);
    EXPECT_EQ(target().OnDropEx(block(QStringLiteral("moved")).get(), 16, 1 | 16, centre(trip)), 1);
    EXPECT_FALSE(QFile::exists(m_photos + QStringLiteral("/Home/moved.jpg")));
    EXPECT_TRUE(QFile::exists(m_photos + QStringLiteral("/Trip/moved.jpg")));
    EXPECT_EQ(itemIn(NK_LOCAL_ALBUM, m_l1, QStringLiteral("Trip"), QStringLiteral("moved")), moved);

    EXPECT_EQ(target().OnDropEx(block(QStringLiteral("copied")).get(), 16, 1, centre(trip)), 1);
    EXPECT_TRUE(QFile::exists(m_photos + QStringLiteral("/Home/copied.jpg")));
    EXPECT_TRUE(QFile::exists(m_photos + QStringLiteral("/Trip/copied.jpg")));
    EXPECT_NE(itemIn(NK_LOCAL_ALBUM, m_l1, QStringLiteral("Home"), QStringLiteral("copied")), 0);
    EXPECT_NE(itemIn(NK_LOCAL_ALBUM, m_l1, QStringLiteral("Trip"), QStringLiteral("copied")), 0);
    // The shown folder was shown again without the moved item.
    EXPECT_EQ(selection().Path, QStringLiteral("Home"));
    for (qsizetype i = 0; i < g_ItemArray.GetSize(); ++i)
        EXPECT_NE(g_ItemArray.GetAt(i)->Item.ItemNo, moved);
}

TEST_F(TreeDropTest, QtDragsSeeTheProgramsMoveAsAMoveAndEveryDropReportsACopy)
{
    makeCurrent(NK_LOCAL_ALBUM, m_l1);
    QWidget* viewport = m_tree->viewport();
    const QPoint at = centre(albumNode(0, m_l2));
    const auto itemData = items();
    itemData->setData(kItemDropEffectsMimeType, QByteArray::number(1 | 16 | 32 | 64));
    struct Case {
        Qt::DropActions offered;
        Qt::KeyboardModifiers keys;
        bool accepted;
        Qt::DropAction action;
    };
    const Case cases[] = {
        {Qt::CopyAction | Qt::MoveAction, Qt::NoModifier, true, Qt::MoveAction},
        {Qt::CopyAction | Qt::MoveAction, Qt::ControlModifier, true, Qt::CopyAction},
        // From a source that cannot move (a search result), the move is a copy.
        {Qt::CopyAction, Qt::NoModifier, true, Qt::CopyAction},
    };
    for (const Case& c : cases) {
        QDragEnterEvent enter(at, c.offered, itemData.get(), Qt::LeftButton, c.keys);
        QApplication::sendEvent(viewport, &enter);
        EXPECT_EQ(enter.isAccepted(), c.accepted);
        EXPECT_EQ(enter.dropAction(), c.action);
        QDragLeaveEvent leave;
        QApplication::sendEvent(viewport, &leave);
    }
    // A read-only medium, a group node and the search results are entered but
    // granted nothing; the drop still comes, so that a real drag hears why.
    const QString refusedSource = picture(QStringLiteral("refused.jpg"));
    const auto refusedFiles = files({refusedSource});
    const struct {
        QTreeWidgetItem* node;
        const QMimeData* data;
        const char* message;
    } refusals[] = {
        {albumNode(1, m_r2), itemData.get(), "このメディアにはインポートできません。"},
        {albumNode(1, m_r2), refusedFiles.get(), "このメディアにはインポートできません。"},
        {top(0), refusedFiles.get(), "ローカルのルートにはインポートできません。"},
        {top(2), itemData.get(), "検索結果にはインポートできません。"},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.message);
        const QPoint point = centre(r.node);
        QDragEnterEvent enter(point, Qt::CopyAction | Qt::MoveAction, r.data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        EXPECT_EQ(enter.dropAction(), Qt::IgnoreAction);
        QDragMoveEvent move(
            centre(r.node), Qt::CopyAction | Qt::MoveAction, r.data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        EXPECT_TRUE(move.isAccepted());
        EXPECT_EQ(move.dropAction(), Qt::IgnoreAction);
        m_messages.clear();
        // Taken again: a point near an edge scrolls the tree while dragging.
        QDropEvent drop(
            QPointF(centre(r.node)), Qt::CopyAction | Qt::MoveAction, r.data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        ASSERT_EQ(m_messages.count(), 1u);
        EXPECT_EQ(m_messages.lastText(), QString::fromUtf8(r.message));
    }
    EXPECT_EQ(QDir(m_locked).entryList(QDir::Files).size(), 0);
    // Data the tree never takes is not entered at all.
    QMimeData text;
    text.setText(QStringLiteral("words"));
    QDragEnterEvent textEnter(
        centre(albumNode(0, m_l2)), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &textEnter);
    EXPECT_FALSE(textEnter.isAccepted());

    // A shell file dropped: imported, and the source is told it was a copy.
    const QString source = picture(QStringLiteral("qtdrop.jpg"));
    const auto fileData = files({source});
    // A drop goes where the drag entered last.
    QDragEnterEvent enterAgain(centre(albumNode(0, m_l2)), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction,
        fileData.get(), Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(viewport, &enterAgain);
    QDropEvent drop(QPointF(centre(albumNode(0, m_l2))), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction,
        fileData.get(), Qt::LeftButton, Qt::ShiftModifier);
    m_messages.clear();
    QApplication::sendEvent(viewport, &drop);
    EXPECT_TRUE(drop.isAccepted()) << qPrintable(m_messages.lastText());
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    EXPECT_TRUE(QFile::exists(source));
    EXPECT_TRUE(QFile::exists(m_root + QStringLiteral("/Other/qtdrop.jpg")));
    EXPECT_EQ(
        CDesktopTreeDropTarget::AllowedEffects(itemData.get(), Qt::CopyAction), quint32(1 | 16 | 32 | 64));
    EXPECT_EQ(CDesktopTreeDropTarget::AllowedEffects(fileData.get(), Qt::CopyAction | Qt::LinkAction), 5u);
}

TEST_F(TreeDragTest, DraggingAtAnEdgeScrollsOneLineAtMostEvery300Milliseconds)
{
    for (int i = 0; i < 60; ++i)
        QDir().mkpath(m_photos + QStringLiteral("/F%1").arg(i, 2, 10, QLatin1Char('0')));
    buildFromProfile();
    (void)photos(QStringLiteral("Home"));
    QScrollBar* bar = m_tree->verticalScrollBar();
    // The scroll bar follows the rows once the view has laid them out.
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->isVisible() && bar->maximum() > 2; }, 60000));
    bar->setValue(0);
    const int step = bar->singleStep();
    CDesktopTreeDropTarget& target = *m_tree->FolderDrag().DropTargetObject();
    const QPoint bottom(20, m_tree->viewport()->height() - 2);
    const QPoint middle(20, m_tree->viewport()->height() / 2);

    EXPECT_EQ(target.OnDragScroll(bottom), 0);
    EXPECT_EQ(bar->value(), step);
    EXPECT_FALSE(m_tree->FolderDrag().IsScrollPermitted());
    // Again at once: nothing until the 300 ms are over.
    EXPECT_EQ(target.OnDragScroll(bottom), 0);
    EXPECT_EQ(bar->value(), step);
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_tree->FolderDrag().IsScrollPermitted(); }, 60000));
    EXPECT_EQ(target.OnDragScroll(bottom), 0);
    EXPECT_EQ(bar->value(), 2 * step);
    // Leaving allows the next step at once; the top edge scrolls back, the
    // middle not at all.
    target.OnDragLeave();
    EXPECT_TRUE(m_tree->FolderDrag().IsScrollPermitted());
    EXPECT_EQ(target.OnDragScroll(QPoint(20, 2)), 0);
    EXPECT_EQ(bar->value(), step);
    target.OnDragLeave();
    EXPECT_EQ(target.OnDragScroll(middle), 0);
    EXPECT_EQ(bar->value(), step);
}
