// The title change, the shooting dates and the stack edits as operations over
// the album database and item numbers, without a window: rows and files as
// expected, the changes they return, and a refused row write reported with the
// album and the disk as they were.
#include "browser/operations/renameitem.h"
#include "browser/operations/shotdates.h"
#include "browser/operations/stackops.h"
#include "browser/operations/stacktitles.h"
#include "store/db/dbdatabase.h"
#include "store/files/itempath.h"
#include "store/records/itemptrarray.h"
#include "support/currentalbumtest.h"

#include <QDir>
#include <QFile>

namespace {

QList<qint32> NumbersOf(const std::vector<ItemData>& rows)
{
    QList<qint32> numbers;
    for (const ItemData& row : rows)
        numbers.append(row.ItemNo);
    return numbers;
}

class ItemEditsTest : public CurrentAlbumTest
{
protected:
    ItemData AddItem(const QString& title, bool withFile = true)
    {
        ItemData item;
        item.Title = title;
        item.Ext = QStringLiteral("jpg");
        item.ItemType = IT_PICTURE;
        item.FolderNo = m_root.FolderNo;
        item.ItemDateTime = COleDateTime(2020, 1, 2, 3, 4, 5);
        EXPECT_TRUE(db().AddItem(item));
        if (withFile) {
            QFile f(m_albumDir + u'/' + ItemFileName(item));
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(title.toUtf8());
        }
        return item;
    }
    ItemData Row(qint32 itemNo)
    {
        ItemData row;
        row.ItemNo = itemNo;
        EXPECT_TRUE(db().GetItem(row));
        return row;
    }
    bool OnDisk(const QString& name) const { return QDir(m_albumDir).entryList(QDir::Files).contains(name); }
    void Refuse(const QString& when, const char* how = "ABORT")
    {
        db().Execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON ItemMST WHEN ") + when
            + QStringLiteral(" BEGIN SELECT RAISE(") + QLatin1String(how)
            + QStringLiteral(", 'refused'); END"));
    }
    void Allow() { db().Execute(QStringLiteral("DROP TRIGGER refuse")); }
    // The folder's top-level items in the order of their numbers.
    QList<qint32> TopLevel()
    {
        QList<qint32> numbers;
        EXPECT_TRUE(db().FirstFolderTopItem(m_root.FolderNo));
        for (;;) {
            ItemData row;
            bool end = false;
            EXPECT_TRUE(db().NextItem(row, end));
            if (end)
                break;
            numbers.append(row.ItemNo);
        }
        (void)db().EndItem();
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    }
    std::vector<ItemData> Pages(qint32 stackNo)
    {
        std::vector<ItemData> pages;
        EXPECT_TRUE(itemops::ReadStackPages(db(), stackNo, 100, &pages));
        return pages;
    }
    testsupport::MessageRecorder m_boxes;
};

} // namespace

TEST_F(ItemEditsTest, ARenameReturnsTheStoredRowAndARefusedRowPutsTheFileBack)
{
    const ItemData item = AddItem(QStringLiteral("T"));
    int code = -100;
    ItemChanges changes = itemops::RenameItem(
        CurrentAlbumAccess(false), item, QStringLiteral("夏"), QStringLiteral("T"), false, &code);
    EXPECT_EQ(code, RN_OK);
    ASSERT_EQ(changes.changed.size(), 1u);
    EXPECT_EQ(changes.changed[0].Title, QStringLiteral("夏"));
    EXPECT_EQ(Row(item.ItemNo).Title, QStringLiteral("夏"));
    EXPECT_TRUE(OnDisk(QStringLiteral("夏.jpg")));
    EXPECT_TRUE(changes.failed.isEmpty());

    // The row is refused: the file has its old name back, nothing is changed.
    Refuse(QStringLiteral("1"));
    const ItemData now = Row(item.ItemNo);
    changes = itemops::RenameItem(
        CurrentAlbumAccess(false), now, QStringLiteral("秋"), QStringLiteral("夏"), false, &code);
    EXPECT_EQ(code, RN_FAILED);
    EXPECT_TRUE(changes.changed.empty());
    EXPECT_EQ(changes.failed, QList<qint32>{item.ItemNo});
    EXPECT_TRUE(OnDisk(QStringLiteral("夏.jpg")));
    EXPECT_FALSE(OnDisk(QStringLiteral("秋.jpg")));
    Allow();

    // A folder that cannot be reached: nothing to say, nothing done.
    AlbumAccess away{db(), [](qint32, QString*) { return false; }};
    changes = itemops::RenameItem(away, now, QStringLiteral("冬"), QStringLiteral("夏"), false, &code);
    EXPECT_EQ(code, RN_FOLDER_UNRESOLVED);
    EXPECT_TRUE(changes.IsEmpty());
    EXPECT_TRUE(OnDisk(QStringLiteral("夏.jpg")));
}

TEST_F(ItemEditsTest, ShootingDatesAreWrittenUnderOneBatchAndTheSideFilesFollowOnlyKeptRows)
{
    const ItemData a = AddItem(QStringLiteral("a"));
    const ItemData b = AddItem(QStringLiteral("b"));
    const ItemData c = AddItem(QStringLiteral("c"));
    // Items of another folder that takes no date now (an absent medium of a
    // local album, say).
    ItemData elsewhere = AddItem(QStringLiteral("elsewhere"));
    FolderData other;
    other.Path = QStringLiteral("other");
    ASSERT_TRUE(db().AddFolder(other));
    db().Execute(QStringLiteral("UPDATE ItemMST SET FolderNo = %1 WHERE ItemNo = %2")
                     .arg(other.FolderNo)
                     .arg(elsewhere.ItemNo));
    elsewhere = Row(elsewhere.ItemNo);

    QList<qint32> sideFiles;
    itemops::ShotDateAccess album{db(), [&](qint32 folderNo) { return folderNo == m_root.FolderNo; },
        [&](const ItemData& item) { sideFiles.append(item.ItemNo); }};
    const COleDateTime date(2011, 3, 11, 14, 46, 0);
    ItemChanges changes = itemops::SetShootingDates(album, {a, elsewhere, b}, date);
    EXPECT_EQ(NumbersOf(changes.changed), (QList<qint32>{a.ItemNo, b.ItemNo}));
    EXPECT_TRUE(changes.failed.isEmpty());
    EXPECT_TRUE(changes.messages.empty());
    EXPECT_EQ(sideFiles, (QList<qint32>{a.ItemNo, b.ItemNo}));
    for (const ItemData& row : changes.changed)
        EXPECT_EQ(Row(row.ItemNo).ItemDateTime, date);
    EXPECT_EQ(Row(elsewhere.ItemNo).ItemDateTime, elsewhere.ItemDateTime);
    EXPECT_EQ(Row(c.ItemNo).ItemDateTime, c.ItemDateTime);

    // One row refused: that item keeps its date, the others take theirs.
    const COleDateTime later(2012, 4, 1, 0, 0, 0);
    sideFiles.clear();
    Refuse(QStringLiteral("OLD.ItemNo = ") + QString::number(b.ItemNo));
    changes = itemops::SetShootingDates(album, {a, b, c}, later);
    EXPECT_EQ(NumbersOf(changes.changed), (QList<qint32>{a.ItemNo, c.ItemNo}));
    EXPECT_EQ(changes.failed, QList<qint32>{b.ItemNo});
    EXPECT_EQ(sideFiles, (QList<qint32>{a.ItemNo, c.ItemNo}));
    EXPECT_EQ(Row(b.ItemNo).ItemDateTime, date);
    EXPECT_EQ(Row(c.ItemNo).ItemDateTime, later);
    Allow();

    // The engine ends the batch: no item keeps the new date, no side file is
    // written, and the user is told; the list keeps what the album holds.
    sideFiles.clear();
    Refuse(QStringLiteral("OLD.ItemNo = ") + QString::number(c.ItemNo), "ROLLBACK");
    const COleDateTime lost(2013, 5, 5, 5, 5, 5);
    changes = itemops::SetShootingDates(album, {a, b, c}, lost);
    EXPECT_TRUE(changes.changed.empty());
    EXPECT_EQ(changes.failed.size(), 3);
    ASSERT_EQ(changes.messages.size(), 1u);
    EXPECT_TRUE(changes.messages[0].text.startsWith(QStringLiteral("アルバムへの書き込みに失敗したため")));
    EXPECT_TRUE(sideFiles.isEmpty());
    EXPECT_EQ(Row(a.ItemNo).ItemDateTime, later);
    EXPECT_EQ(Row(b.ItemNo).ItemDateTime, date);
}

TEST_F(ItemEditsTest, StacksAreMadeReleasedDissolvedAndReorderedAsEntriesRemovedInsertedAndChanged)
{
    std::vector<ItemData> items;
    for (const char* t : {"p1", "p2", "p3", "p4", "single"})
        items.push_back(AddItem(QString::fromLatin1(t)));
    // Made of four items in reading order: titled after the first.
    itemops::NewStack made{m_root.FolderNo, QStringLiteral("p1"), QPoint(30, 40), QStringLiteral("me"),
        COleDateTime(2020, 1, 1, 0, 0, 0)};
    const std::vector<qint32> four{items[2].ItemNo, items[0].ItemNo, items[1].ItemNo, items[3].ItemNo};
    ItemChanges changes = itemops::MakeStack(db(), four, made);
    ASSERT_FALSE(changes.stopped);
    EXPECT_EQ(changes.removed, QList<qint32>(four.begin(), four.end()));
    ASSERT_EQ(changes.inserted.size(), 1u);
    const ItemData stack = changes.inserted[0];
    EXPECT_EQ(stack.ItemType, IT_STACK);
    EXPECT_EQ(stack.Title, QStringLiteral("p1"));
    EXPECT_EQ(stack.PageCount, 4);
    EXPECT_EQ(TopLevel(), (QList<qint32>{items[4].ItemNo, stack.ItemNo}));
    ThumbPosData pos{stack.ItemNo, 0, 0};
    bool found = false;
    ASSERT_TRUE(db().GetThumbPos(pos, found));
    EXPECT_TRUE(found);
    EXPECT_EQ(QPoint(pos.ThumbPosX, pos.ThumbPosY), QPoint(30, 40));
    EXPECT_EQ(NumbersOf(Pages(stack.ItemNo)), QList<qint32>(four.begin(), four.end()));

    // A second stack of the same title is numbered.
    ItemData another = AddItem(QStringLiteral("x"));
    ItemData more = AddItem(QStringLiteral("y"));
    changes = itemops::MakeStack(db(), {another.ItemNo, more.ItemNo}, made);
    ASSERT_EQ(changes.inserted.size(), 1u);
    EXPECT_EQ(changes.inserted[0].Title, QStringLiteral("p1(2)"));
    const qint32 second = changes.inserted[0].ItemNo;

    // The page order: page 4 first, then 1, 2, 3. The stack shows its page 1,
    // now another: its row and its picture changed.
    changes = itemops::ReorderStackPages(db(), stack.ItemNo, {3, 0, 1, 2});
    EXPECT_EQ(NumbersOf(changes.changed), QList<qint32>{stack.ItemNo});
    EXPECT_EQ(changes.pictureChanged, QList<qint32>{stack.ItemNo});
    EXPECT_EQ(NumbersOf(Pages(stack.ItemNo)),
        (QList<qint32>{items[3].ItemNo, items[2].ItemNo, items[0].ItemNo, items[1].ItemNo}));
    // An order that is no permutation changes nothing.
    changes = itemops::ReorderStackPages(db(), stack.ItemNo, {0, 0, 1, 2});
    EXPECT_EQ(changes.failed, QList<qint32>{stack.ItemNo});
    EXPECT_TRUE(changes.IsEmpty());
    EXPECT_EQ(Pages(stack.ItemNo).front().ItemNo, items[3].ItemNo);

    // The shown page comes out as a single item; the stack keeps three pages.
    changes = itemops::ReleaseStackPage(db(), stack.ItemNo);
    EXPECT_TRUE(changes.removed.isEmpty());
    ASSERT_EQ(changes.inserted.size(), 1u);
    EXPECT_EQ(changes.inserted[0].ItemNo, items[3].ItemNo);
    EXPECT_EQ(changes.inserted[0].MotherItemNo, 0);
    ASSERT_EQ(changes.changed.size(), 1u);
    EXPECT_EQ(changes.changed[0].PageCount, 3);
    EXPECT_EQ(changes.pictureChanged, QList<qint32>{stack.ItemNo});

    // A stack of two pages is dissolved by the release: both pages come out.
    changes = itemops::ReleaseStackPage(db(), second);
    EXPECT_EQ(changes.removed, QList<qint32>{second});
    EXPECT_EQ(NumbersOf(changes.inserted), (QList<qint32>{another.ItemNo, more.ItemNo}));

    // A refused dissolution leaves the stack whole.
    db().Execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON ItemMST BEGIN SELECT RAISE(ABORT, "
                                "'refused'); END"));
    changes = itemops::DissolveStack(db(), stack.ItemNo);
    EXPECT_EQ(changes.failed, QList<qint32>{stack.ItemNo});
    EXPECT_TRUE(changes.IsEmpty());
    EXPECT_EQ(Pages(stack.ItemNo).size(), 3u);
    Allow();

    // Dissolved: the pages in page order, each a single item again.
    changes = itemops::DissolveStack(db(), stack.ItemNo);
    EXPECT_EQ(changes.removed, QList<qint32>{stack.ItemNo});
    EXPECT_EQ(
        NumbersOf(changes.inserted), (QList<qint32>{items[2].ItemNo, items[0].ItemNo, items[1].ItemNo}));
    for (const ItemData& row : changes.inserted)
        EXPECT_EQ(row.MotherItemNo, 0);
    EXPECT_EQ(TopLevel().size(), 7);

    // The shown list takes all of it entry by entry.
    CItemPtrArray list;
    auto add = [&](const ItemData& row) {
        auto e = std::make_unique<ItemEntry>();
        e->Item = row;
        list.SetAtGrow(list.GetSize(), std::move(e));
    };
    add(items[4]);
    add(Row(items[0].ItemNo));
    add(Row(items[1].ItemNo));
    changes = itemops::MakeStack(db(), {items[0].ItemNo, items[1].ItemNo}, made);
    ApplyItemChanges(list, changes);
    ASSERT_EQ(list.GetSize(), 2);
    EXPECT_EQ(list.GetAt(1)->Item.ItemNo, changes.inserted[0].ItemNo);
    EXPECT_EQ(list.IndexOfItemNo(items[0].ItemNo), -1);
}

TEST_F(ItemEditsTest, AStacksTitlesMoveThePagesFilesFirstAndTheRowsAfter)
{
    std::vector<ItemData> items;
    for (const char* t : {"p1", "p2", "p3"})
        items.push_back(AddItem(QString::fromLatin1(t)));
    const ItemData outsider = AddItem(QStringLiteral("taken"));
    itemops::NewStack made{m_root.FolderNo, QStringLiteral("S"), QPoint(), QString(), COleDateTime()};
    ItemChanges changes = itemops::MakeStack(db(), {items[0].ItemNo, items[1].ItemNo, items[2].ItemNo}, made);
    ASSERT_EQ(changes.inserted.size(), 1u);
    ItemData stack = changes.inserted[0];
    std::vector<ItemData> pages = Pages(stack.ItemNo);
    ASSERT_EQ(pages.size(), 3u);

    // Page 1 wants the name page 2 still holds: numbered for a moment, then
    // plain once page 2 has moved on. Page 3 wants the name of an item outside
    // the stack: it stays numbered.
    stack.Title = QStringLiteral("アルバム");
    changes = itemops::ChangeStackTitles(CurrentAlbumAccess(false), stack,
        {{pages[0], QStringLiteral("p2")}, {pages[1], QStringLiteral("X")},
            {pages[2], QStringLiteral("taken")}});
    EXPECT_TRUE(changes.failed.isEmpty());
    EXPECT_EQ(NumbersOf(changes.changed),
        (QList<qint32>{stack.ItemNo, items[0].ItemNo, items[1].ItemNo, items[2].ItemNo}));
    EXPECT_EQ(Row(stack.ItemNo).Title, QStringLiteral("アルバム"));
    EXPECT_EQ(Row(items[0].ItemNo).Title, QStringLiteral("p2"));
    EXPECT_EQ(Row(items[1].ItemNo).Title, QStringLiteral("X"));
    EXPECT_EQ(Row(items[2].ItemNo).Title, QStringLiteral("takenその2"));
    for (const QString& name : {QStringLiteral("p2.jpg"), QStringLiteral("X.jpg"),
             QStringLiteral("takenその2.jpg"), QStringLiteral("taken.jpg")})
        EXPECT_TRUE(OnDisk(name)) << qPrintable(name);
    EXPECT_FALSE(OnDisk(QStringLiteral("p1.jpg")));
    EXPECT_EQ(Row(outsider.ItemNo).Title, QStringLiteral("taken"));

    // A refused row: that page's file keeps its name.
    pages = Pages(stack.ItemNo);
    Refuse(QStringLiteral("OLD.ItemNo = ") + QString::number(items[1].ItemNo));
    changes = itemops::ChangeStackTitles(CurrentAlbumAccess(false), Row(stack.ItemNo),
        {{pages[0], QStringLiteral("one")}, {pages[1], QStringLiteral("two")}});
    EXPECT_EQ(changes.failed, QList<qint32>{items[1].ItemNo});
    EXPECT_EQ(NumbersOf(changes.changed), QList<qint32>{items[0].ItemNo});
    EXPECT_TRUE(OnDisk(QStringLiteral("X.jpg")));
    EXPECT_FALSE(OnDisk(QStringLiteral("two.jpg")));
    EXPECT_TRUE(OnDisk(QStringLiteral("one.jpg")));
}
