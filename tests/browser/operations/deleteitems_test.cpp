// The delete operation over the album database and item numbers, without a
// window: rows and files as expected, and what it says changed.
#include "browser/operations/deleteitems.h"
#include "store/db/dbdatabase.h"
#include "store/files/itempath.h"
#include "store/records/itemptrarray.h"
#include "support/currentalbumtest.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace {

// The fixture puts real rows in the album database and real files in the album folder, so that
// both halves of a delete can be checked apart: HasRow asks the database, OnDisk the album folder
// and Trashed the desktop bin. Message boxes go to m_boxes, which also supplies the answers, so an
// answer other than the default must be queued before the operation is called.
class DeleteOperationTest : public CurrentAlbumTest
{
protected:
    // The returned copy carries the ItemNo set by the insert, which HasRow and the expected lists
    // need. Failures use EXPECT because gtest's ASSERT macros cannot be used in a function that
    // returns a value.
    ItemData AddItem(const QString& title, bool withText = false)
    {
        ItemData item;
        item.Title = title;
        item.Ext = QStringLiteral("jpg");
        item.ItemType = IT_PICTURE;
        item.FolderNo = m_root.FolderNo;
        EXPECT_TRUE(db().AddItem(item));
        Write(ItemFileName(item));
        // The text companion keeps the whole file name and adds to it: 削除a.jpg goes with
        // 削除a.jpg.txt, not 削除a.txt.
        if (withText)
            Write(ItemFileName(item) + QStringLiteral(".txt"));
        return item;
    }
    // A failed ASSERT here leaves only this helper, not the calling test. The file is flushed and
    // closed when f goes out of scope, so it is complete on disk before the operation runs.
    void Write(const QString& name)
    {
        QFile f(m_albumDir + u'/' + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("bytes");
    }
    bool OnDisk(const QString& name) const { return QFile::exists(m_albumDir + u'/' + name); }
    bool HasRow(qint32 itemNo)
    {
        ItemData row;
        row.ItemNo = itemNo;
        return db().GetItem(row);
    }
    // Compares the bare name exactly. A file the bin had to rename because its name was already
    // taken would not be found, so names that are checked here must not repeat between deletions.
    static bool Trashed(const QString& name)
    {
        // This is the home bin of the freedesktop layout. A file from another mount may go to that
        // mount's own bin, which is not searched.
        QDirIterator it(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QStringLiteral("/Trash/files"));
        // The iterator stands before the first entry, so next() has to run before fileName() is
        // read; the comma operator does both in one condition. A bin folder that does not exist
        // yet simply has no entries and gives false.
        while (it.hasNext())
            if (it.next(), it.fileName() == name)
                return true;
        return false;
    }
    // With no answer queued the confirmation lets the delete go ahead, as the first test shows; a
    // queued IDNO turns it down.
    testsupport::MessageRecorder m_boxes;
};

} // namespace

TEST_F(DeleteOperationTest, FilesGoToTheBinRowsFollowAndTheRemovalsAreReturned)
{
    // Two items but three files, since only this one has a text companion.
    const ItemData a = AddItem(QStringLiteral("削除a"), true);
    const ItemData b = AddItem(QStringLiteral("削除b"));
    const ItemData kept = AddItem(QStringLiteral("残す"));

    const ItemChanges changes = itemops::DeleteItems(CurrentAlbumAccess(false), {a, b});
    EXPECT_FALSE(changes.stopped);
    EXPECT_FALSE(changes.reload);
    // The numbers come back in the order of the selection.
    EXPECT_EQ(changes.removed, (QList<qint32>{a.ItemNo, b.ItemNo}));
    EXPECT_TRUE(changes.failed.isEmpty());
    EXPECT_TRUE(changes.messages.empty());
    ASSERT_EQ(m_boxes.count(), 1u) << "the confirmation only";
    // Both checks are needed: a file erased outright would also be gone from the album, and only
    // the look into the bin tells the two apart.
    for (const QString& name : {ItemFileName(a), ItemFileName(a) + QStringLiteral(".txt"), ItemFileName(b)}) {
        EXPECT_FALSE(OnDisk(name)) << qPrintable(name);
        EXPECT_TRUE(Trashed(name)) << qPrintable(name);
    }
    EXPECT_FALSE(HasRow(a.ItemNo));
    EXPECT_FALSE(HasRow(b.ItemNo));
    EXPECT_TRUE(HasRow(kept.ItemNo));
    EXPECT_TRUE(OnDisk(ItemFileName(kept)));

    // Applied to a list that shows all three, only the kept one stays.
    CItemPtrArray list;
    // The kept entry stands between the two removed ones, so removing the first shifts the others:
    // kept moves from index 1 to 0 and b from 2 to 1. An index not adjusted for that would take
    // out the wrong entry or pass one over.
    for (const ItemData& item : {a, kept, b}) {
        auto e = std::make_unique<ItemEntry>();
        e->Item = item;
        // Setting at index GetSize() appends. The list takes over the entry, and e is empty
        // afterwards.
        list.SetAtGrow(list.GetSize(), std::move(e));
    }
    ApplyItemChanges(list, changes);
    ASSERT_EQ(list.GetSize(), 1);
    EXPECT_EQ(list.GetAt(0)->Item.ItemNo, kept.ItemNo);
}

TEST_F(DeleteOperationTest, DeclinedOrUnreachableChangesNothing)
{
    const ItemData a = AddItem(QStringLiteral("a"));
    m_boxes.queueAnswer(IDNO);
    ItemChanges changes = itemops::DeleteItems(CurrentAlbumAccess(false), {a});
    EXPECT_TRUE(changes.stopped);
    // A stop is not counted as a change: IsEmpty holds although stopped is set.
    EXPECT_TRUE(changes.IsEmpty());
    EXPECT_TRUE(OnDisk(ItemFileName(a)));
    EXPECT_TRUE(HasRow(a.ItemNo));

    // A folder that cannot be reached stops before any file is touched.
    AlbumAccess unreachable{db(), [](qint32, QString*) { return false; }};
    // Drops the declined confirmation from the count, so that the 0 below proves the folder is
    // checked before the user is asked anything.
    m_boxes.clear();
    // The declined delete left the row and file of a in place, so the same item serves again.
    changes = itemops::DeleteItems(unreachable, {a});
    EXPECT_TRUE(changes.stopped);
    EXPECT_EQ(m_boxes.count(), 0u);
    EXPECT_TRUE(OnDisk(ItemFileName(a)));
}

// A file the bin cannot take (its name leaves the bin's note no room) is named
// in the message; the items whose files went are deleted all the same.
TEST_F(DeleteOperationTest, FilesTheBinRefusedAreNamedAndKeepTheirItems)
{
    // With ".jpg" the name has 250 bytes, which fits the usual limit of 255, so the album can hold
    // the file. The bin's note adds ".trashinfo", 10 bytes more, and 260 is too long.
    const QString longTitle(246, u'x');
    struct Case {
        const char* name;
        bool withGoodOne;
    };
    for (const Case c : {Case{"refused only", false}, Case{"one of two refused", true}}) {
        SCOPED_TRACE(c.name);
        m_boxes.clear();
        std::vector<ItemData> items;
        // The good item goes in first, so items[0] is the good one whenever withGoodOne is set;
        // the checks at the end of the loop rely on that.
        if (c.withGoodOne)
            items.push_back(AddItem(QStringLiteral("good")));
        const ItemData refused = AddItem(longTitle);
        items.push_back(refused);
        const QString refusedPath = m_albumDir + u'/' + ItemFileName(refused);
        ASSERT_TRUE(QFile::exists(refusedPath));

        const ItemChanges changes = itemops::DeleteItems(CurrentAlbumAccess(false), items);
        ASSERT_EQ(changes.messages.size(), 1u);
        const ItemMessage& m = changes.messages[0];
        EXPECT_EQ(m.caption, QStringLiteral("データの削除"));
        EXPECT_EQ(m.text,
            QStringLiteral("データの削除に失敗しました。\n次のファイルは削除されていません。\n")
                + refusedPath);
        EXPECT_TRUE(QFile::exists(refusedPath));
        EXPECT_TRUE(HasRow(refused.ItemNo));
        EXPECT_FALSE(changes.removed.contains(refused.ItemNo));
        // The operation counts as stopped only when no file could go: true for the refused file
        // alone, false when the good one went.
        EXPECT_EQ(changes.stopped, !c.withGoodOne);
        if (c.withGoodOne) {
            EXPECT_EQ(changes.removed, QList<qint32>{items[0].ItemNo});
            EXPECT_FALSE(HasRow(items[0].ItemNo));
            EXPECT_TRUE(Trashed(ItemFileName(items[0])));
        }
        // Both cases use the same long title, so the file and its row are taken away by hand to
        // let the next pass start with the name free.
        EXPECT_TRUE(QFile::remove(refusedPath));
        EXPECT_TRUE(db().DeleteItem(refused.ItemNo));
    }
}

// A file that cannot go in the middle of the selection does not keep the items
// after it: every item that can go goes, and the message names only the file
// that stayed.
TEST_F(DeleteOperationTest, EveryItemThatCanGoGoesPastAFileThatCannot)
{
    enum Way { LongName, Immutable };
    struct Case {
        const char* name;
        Way way;
    };
    for (const Case c :
        {Case{"a name the bin cannot note", LongName}, Case{"an immutable file", Immutable}}) {
        SCOPED_TRACE(c.name);
        m_boxes.clear();
        // The bin is not emptied between the cases. The tag keeps their names apart, n前.jpg and
        // i前.jpg, so that Trashed cannot take a file of the first case for one of the second.
        const QString tag = c.way == LongName ? QStringLiteral("n") : QStringLiteral("i");
        const ItemData first = AddItem(tag + QStringLiteral("前"));
        const ItemData stuck = AddItem(c.way == LongName ? QString(246, u'x') : tag + QStringLiteral("固定"));
        const ItemData last = AddItem(tag + QStringLiteral("後"), true);
        const QString stuckPath = m_albumDir + u'/' + ItemFileName(stuck);
        // An immutable file can be neither renamed nor unlinked, even by its owner. Setting the
        // flag needs privileges and a file system that has it; a chattr that cannot be started
        // also gives a nonzero result, and the case is then skipped.
        if (c.way == Immutable
            && QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), stuckPath}) != 0) {
            (void)QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), stuckPath});
            continue; // this file system keeps no such flag
        }

        const ItemChanges changes = itemops::DeleteItems(CurrentAlbumAccess(false), {first, stuck, last});
        // The flag comes off before anything is checked, since a failed ASSERT below would leave
        // the test with a file that cannot be removed.
        if (c.way == Immutable)
            (void)QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), stuckPath});

        EXPECT_FALSE(changes.stopped);
        // The stuck item is second of three, so a loop that ended at the first failure would
        // return only the first number.
        EXPECT_EQ(changes.removed, (QList<qint32>{first.ItemNo, last.ItemNo}));
        // A file the bin refused is told in the message alone; failed is for rows the database
        // would not delete, as in the next test.
        EXPECT_TRUE(changes.failed.isEmpty());
        ASSERT_EQ(changes.messages.size(), 1u);
        EXPECT_EQ(changes.messages[0].text,
            QStringLiteral("データの削除に失敗しました。\n次のファイルは削除されていません。\n") + stuckPath);
        for (const QString& name :
            {ItemFileName(first), ItemFileName(last), ItemFileName(last) + QStringLiteral(".txt")}) {
            EXPECT_FALSE(OnDisk(name)) << qPrintable(name);
            EXPECT_TRUE(Trashed(name)) << qPrintable(name);
        }
        EXPECT_FALSE(HasRow(first.ItemNo));
        EXPECT_FALSE(HasRow(last.ItemNo));
        EXPECT_TRUE(HasRow(stuck.ItemNo));
        EXPECT_TRUE(QFile::exists(stuckPath));
        EXPECT_TRUE(QFile::remove(stuckPath));
        EXPECT_TRUE(db().DeleteItem(stuck.ItemNo));
    }
}

TEST_F(DeleteOperationTest, ARefusedRowDeletionIsReportedAndKeepsTheEntry)
{
    const ItemData a = AddItem(QStringLiteral("a"));
    const ItemData b = AddItem(QStringLiteral("b"));
    // ABORT undoes only the statement that fired the trigger and leaves the transaction open, so
    // the deletion of a stands while b keeps its row.
    db().Execute(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON ItemMST WHEN OLD.ItemNo = ")
        + QString::number(b.ItemNo) + QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'refused'); END"));

    const ItemChanges changes = itemops::DeleteItems(CurrentAlbumAccess(false), {a, b});
    EXPECT_EQ(changes.removed, QList<qint32>{a.ItemNo});
    EXPECT_EQ(changes.failed, QList<qint32>{b.ItemNo});
    ASSERT_EQ(changes.messages.size(), 1u);
    EXPECT_TRUE(changes.messages[0].text.startsWith(QStringLiteral("データの削除に失敗しました。\n")));
    EXPECT_EQ(changes.messages[0].caption, QStringLiteral("データの削除"));
    EXPECT_TRUE(HasRow(b.ItemNo)) << "the row stays";
    EXPECT_FALSE(HasRow(a.ItemNo));
}

TEST_F(DeleteOperationTest, ALostTransactionKeepsEveryRowAndReportsEveryItem)
{
    // The rows go in one transaction; when the engine ends it at the second
    // row, the first row's deletion is undone too and must not be reported.
    const ItemData a = AddItem(QStringLiteral("a"));
    const ItemData b = AddItem(QStringLiteral("b"));
    // Unlike ABORT, ROLLBACK ends the whole transaction, so the deletion of a, already made by
    // then, is lost together with that of b.
    db().Execute(QStringLiteral("CREATE TRIGGER lose BEFORE DELETE ON ItemMST WHEN OLD.ItemNo = ")
        + QString::number(b.ItemNo) + QStringLiteral(" BEGIN SELECT RAISE(ROLLBACK, 'lost'); END"));

    const ItemChanges changes = itemops::DeleteItems(CurrentAlbumAccess(false), {a, b});
    EXPECT_TRUE(changes.removed.isEmpty());
    // The order shows how the list comes about: b is refused at its own deletion, and a joins it
    // once its deletion turns out to be undone.
    EXPECT_EQ(changes.failed, (QList<qint32>{b.ItemNo, a.ItemNo}));
    // A plain delete leaves reload false; it is set here because the transaction was lost.
    EXPECT_TRUE(changes.reload);
    ASSERT_EQ(changes.messages.size(), 1u);
    EXPECT_TRUE(HasRow(a.ItemNo));
    EXPECT_TRUE(HasRow(b.ItemNo));
}
