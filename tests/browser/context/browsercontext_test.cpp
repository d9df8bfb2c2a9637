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
