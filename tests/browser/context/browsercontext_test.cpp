// The browser context: the selection and the current item follow the item
// list by number, and every choice of a current item is told.
#include "browser/context/browsercontext.h"
#include "store/records/itemptrarray.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

void Fill(CItemPtrArray& a, std::initializer_list<qint32> numbers)
{
    a.BeginLoad();
    for (const qint32 no : numbers) {
        auto e = std::make_unique<ItemEntry>();
        e->Item.ItemNo = no;
        a.SetAtGrow(a.GetSize(), std::move(e));
    }
    a.EndLoad();
}

} // namespace

TEST(BrowserContext, SelectionAndCurrentItemFollowTheList)
{
    CItemPtrArray items;
    Fill(items, {10, 11, 12, 13, 14});
    CBrowserContext context(items);
    QSignalSpy selection(&context, &CBrowserContext::selectionChanged);
    QSignalSpy current(&context, &CBrowserContext::currentItemChanged);

    context.SetSelection({3, 1, 9});
    EXPECT_EQ(context.SelectedIndices(), (std::vector<int>{3, 1})) << "out of range left out";
    EXPECT_EQ(context.SelectedItemNos(), (QList<qint32>{13, 11}));
    context.SetSelection({3, 1});
    EXPECT_EQ(selection.count(), 1) << "the same selection tells nobody";
    context.SetCurrentItem(3);
    ASSERT_EQ(current.count(), 1);
    EXPECT_EQ(current.last().at(0).toInt(), 3);
    EXPECT_EQ(current.last().at(1).toInt(), 13);

    // Entry 0 goes: indices move down, numbers stay.
    items.RemoveAt(0);
    EXPECT_EQ(context.SelectedIndices(), (std::vector<int>{2, 0}));
    EXPECT_EQ(context.CurrentIndex(), 2);
    EXPECT_EQ(selection.count(), 2);
    EXPECT_EQ(current.count(), 1) << "the current item is still there";

    // The current item goes: it is current no more, and that is told.
    items.RemoveAt(2);
    EXPECT_EQ(context.SelectedIndices(), (std::vector<int>{0}));
    EXPECT_EQ(context.CurrentIndex(), -1);
    ASSERT_EQ(current.count(), 2);
    EXPECT_EQ(current.last().at(0).toInt(), -1);

    // A reorder and an insertion move the selection along.
    ASSERT_TRUE(items.Reorder({2, 1, 0})); // 14 12 11
    EXPECT_EQ(context.SelectedIndices(), (std::vector<int>{2}));
    auto e = std::make_unique<ItemEntry>();
    e->Item.ItemNo = 99;
    items.InsertAt(0, std::move(e));
    EXPECT_EQ(context.SelectedIndices(), (std::vector<int>{3}));

    // Choosing an item again is told again; past the end takes the first.
    context.SetCurrentItem(1, true);
    context.SetCurrentItem(1);
    context.SetCurrentItem(40);
    ASSERT_EQ(current.count(), 5);
    EXPECT_TRUE(current.at(2).at(2).toBool()) << "reload passed on";
    EXPECT_EQ(current.last().at(1).toInt(), 99);

    // A reload drops the selection and keeps the current item by number.
    Fill(items, {12, 99});
    EXPECT_TRUE(context.SelectedIndices().empty());
    EXPECT_EQ(context.CurrentIndex(), 1);
}

TEST(BrowserContext, NodeChangesAreTold)
{
    CItemPtrArray items;
    CBrowserContext context(items);
    QSignalSpy node(&context, &CBrowserContext::nodeChanged);
    FolderData folder;
    folder.FolderNo = 7;
    folder.Kind = NK_LOCAL_FOLDER;
    context.SetCurrentNode(folder);
    ASSERT_EQ(node.count(), 1);
    EXPECT_EQ(context.CurrentNode().FolderNo, 7);
}

TEST(BrowserContext, ACommandsChangesChooseTheCurrentItem)
{
    // What the followers are told after the changes of a command, over the
    // entries 10..14 with the current item 12 (none for -1).
    struct Case {
        const char* what;
        qint32 currentBefore;
        QList<qint32> removed;
        QList<qint32> changed;
        CurrentAfter after;
        qint32 toldNo; // the last told current item; -1 when nothing is told
        bool toldReload;
        qint32 currentAfter;
    };
    const Case cases[]{
        {"the current item removed gives way to the first", 12, {11, 12}, {}, CurrentAfter::Follow, 10, false,
            10},
        {"the first removed too: the first left", 12, {10, 12}, {}, CurrentAfter::ShownAgain, 11, false, 11},
        {"everything removed: none", 12, {10, 11, 12, 13, 14}, {}, CurrentAfter::Follow, 0, false, 0},
        {"another item removed: the current item stays, untold", 12, {14}, {}, CurrentAfter::Follow, -1,
            false, 12},
        {"an edit of the current item read again", 12, {}, {12}, CurrentAfter::ShownAgain, 12, true, 12},
        {"read again although another was edited", 12, {}, {13}, CurrentAfter::ShownAgain, 12, true, 12},
        {"no current item: nothing read again", -1, {}, {12}, CurrentAfter::ShownAgain, -1, false, 0},
        {"no current item: the first shown", -1, {}, {12}, CurrentAfter::ShownAgainOrFirst, 10, true, 10},
        {"a current item kept is read again", 12, {10}, {}, CurrentAfter::ShownAgainOrFirst, 12, true, 12},
        {"the last edited becomes current", 12, {}, {11, 14, 13}, CurrentAfter::LastChanged, 13, true, 13},
        {"the last edited that is still shown", 12, {13}, {11, 13}, CurrentAfter::LastChanged, 11, true, 11},
    };
    for (const Case& c : cases) {
        CItemPtrArray items;
        Fill(items, {10, 11, 12, 13, 14});
        CBrowserContext context(items);
        if (c.currentBefore > 0)
            context.SetCurrentItem(items.IndexOfItemNo(c.currentBefore));
        QSignalSpy current(&context, &CBrowserContext::currentItemChanged);
        ItemChanges changes;
        changes.removed = c.removed;
        for (const qint32 no : c.changed) {
            ItemData row = items.GetAt(items.IndexOfItemNo(no))->Item;
            row.Title = QStringLiteral("edited");
            changes.changed.push_back(row);
        }
        context.Apply(changes, c.after);

        EXPECT_EQ(context.CurrentItemNo(), c.currentAfter) << c.what;
        EXPECT_EQ(context.CurrentIndex(), c.currentAfter ? items.IndexOfItemNo(c.currentAfter) : -1)
            << c.what;
        if (c.toldNo < 0) {
            EXPECT_EQ(current.count(), 0) << c.what;
            continue;
        }
        // Told once: a current item that went is not told as gone before its
        // successor is.
        ASSERT_EQ(current.count(), 1) << c.what;
        EXPECT_EQ(current.last().at(1).value<qint32>(), c.toldNo) << c.what;
        EXPECT_EQ(current.last().at(0).toInt(), c.toldNo ? items.IndexOfItemNo(c.toldNo) : -1) << c.what;
        EXPECT_EQ(current.last().at(2).toBool(), c.toldReload) << c.what;
        for (const qint32 no : c.changed)
            if (const ItemEntry* e = items.GetAt(items.IndexOfItemNo(no))) {
                EXPECT_EQ(e->Item.Title, QStringLiteral("edited")) << c.what;
            }
    }
}

TEST(BrowserContext, AnItemShownByNumberIsReadFromItsFile)
{
    // A new item, or one whose file a command let go of, is shown by its
    // number wherever the list has it; a number the list lacks changes nothing.
    CItemPtrArray items;
    Fill(items, {10, 11, 12});
    CBrowserContext context(items);
    context.SetCurrentItem(0);
    QSignalSpy current(&context, &CBrowserContext::currentItemChanged);
    context.ShowItem(12);
    ASSERT_EQ(current.count(), 1);
    EXPECT_EQ(current.last().at(0).toInt(), 2);
    EXPECT_EQ(current.last().at(1).value<qint32>(), 12);
    EXPECT_TRUE(current.last().at(2).toBool());
    EXPECT_EQ(context.CurrentItemNo(), 12);
    // The same item again is read again.
    context.ShowItem(12);
    EXPECT_EQ(current.count(), 2);
    for (const qint32 none : {0, -1, 99})
        context.ShowItem(none);
    EXPECT_EQ(current.count(), 2);
    EXPECT_EQ(context.CurrentItemNo(), 12);
}
