// Stacks in the thumbnail view: made, taken apart and reordered in place.
#include "browser/datapane/folderfixture.h"
#include "browser/datapane/itemcommand.h"
#include "browser/dialogs/dlgpagesort.h"
#include "shell/controls/sortlistctrl.h"

#include <QPushButton>
#include <algorithm>

namespace {

// Starts each test with six pictures, p00 to p05, at stored places in medium thumbnails. The
// helpers address cells by title, because indices shift whenever a stack is made or taken apart.
class StacksTest : public FolderDisplayTest
{
protected:
    void SetUp() override
    {
        FolderDisplayTest::SetUp();
        m_items = AddPictureRows(6);
        pane().Modes().SetDisplayMode(DM_MEDIUM, false);
        // The cells stand at stored places, as in a folder whose items were
        // placed before.
        Show(m_root);
        // The first display lays the cells out, this loop stores their anchors, and the second
        // display reads them back. The mode is set before both, so the stored places fit the cell
        // size in use.
        for (int i = 0; i < thumbs().CellCount(); ++i) {
            const QPoint a = thumbs().Cell(i)->GetAnchor();
            ASSERT_TRUE(db().SetThumbPos({g_ItemArray.GetAt(i)->Item.ItemNo, a.x(), a.y()}));
        }
        Show(m_root);
    }
    // Cells with the titles, in view order.
    QStringList Titles() const
    {
        QStringList titles;
        for (qsizetype i = 0; i < g_ItemArray.GetSize(); ++i)
            titles.append(g_ItemArray.GetAt(i)->Item.Title);
        return titles;
    }
    // The titles as the user sees the cells: by rows from the top, then left
    // to right, read from where the cells stand.
    QStringList SeenTitles()
    {
        // Titles gives the order of the entries, while this goes by position only. Tests compare
        // the two to show that a command kept the array and the layout in step.
        std::vector<std::pair<QPoint, QString>> cells;
        // A cell without an entry adds an empty title, so it shows up as a difference in the
        // compared lists.
        for (const CThumbCell* cell : thumbs().Cells())
            cells.emplace_back(cell->GetAnchor(), cell->Entry() ? cell->Entry()->Item.Title : QString());
        // Cells belong to one row only if their anchors have exactly the same y: (180, 2) comes
        // before (62, 120).
        std::sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) {
            return a.first.y() != b.first.y() ? a.first.y() < b.first.y() : a.first.x() < b.first.x();
        });
        QStringList titles;
        for (const auto& c : cells)
            titles.append(c.second);
        return titles;
    }
    // Gives the first match, or -1 if no entry has the title.
    int IndexOfTitle(const QString& title) const
    {
        for (qsizetype i = 0; i < g_ItemArray.GetSize(); ++i)
            if (g_ItemArray.GetAt(i)->Item.Title == title)
                return int(i);
        return -1;
    }
    // Replaces the selection. Each title must be listed, since the index found is passed to Cell
    // without a check.
    void SelectTitles(const QStringList& titles)
    {
        thumbs().Input().SelectNone();
        for (const QString& t : titles)
            thumbs().Cell(IndexOfTitle(t))->SetSelected(true);
    }
    // Looks the stack up in the album rather than in the view. An ItemNo of 0 means there is none;
    // a plain picture with that title does not count, as the test with a single selected item
    // shows.
    ItemData StackRow(const QString& title)
    {
        bool found = false;
        int no = 0;
        EXPECT_TRUE(db().FindItemByTitle(m_root.FolderNo, title, found, no));
        ItemData stack;
        stack.ItemNo = found ? no : 0;
        if (found) {
            EXPECT_TRUE(db().GetItem(stack));
        }
        return stack;
    }
    // Makes a stack of the titles through the command; the stack's row.
    ItemData Stack(const QStringList& titles)
    {
        SelectTitles(titles);
        pane().MakeStack();
        Settle();
        // The command leaves the new stack as the selection, so the first selected index leads to
        // its entry.
        const int index = thumbs().Input().GetFirstSelected();
        EXPECT_GE(index, 0);
        return g_ItemArray.GetAt(index) ? g_ItemArray.GetAt(index)->Item : ItemData();
    }
    std::vector<ItemData> m_items;
};

TEST_F(StacksTest, AStackTakesTheTitleAndPlaceOfItsFirstItemInReadingOrder)
{
    // p01 sits right of p00 in the first row, p04 further on: the first in
    // reading order wins whatever the selection order.
    const QPoint placeOfFirst = thumbs().Cell(IndexOfTitle(QStringLiteral("p01")))->GetAnchor();
    // Selected in reverse, so that a stack named after the first title selected would be called
    // p04.
    SelectTitles({QStringLiteral("p04"), QStringLiteral("p02"), QStringLiteral("p01")});
    pane().MakeStack();
    Settle();
    const ItemData first = StackRow(QStringLiteral("p01"));
    ASSERT_GT(first.ItemNo, 0);
    EXPECT_EQ(first.ItemType, IT_STACK);
    EXPECT_EQ(first.PageCount, 3);
    // PageCount is a field of the stack's row, while this counts the pages stored for it; the two
    // must agree.
    EXPECT_EQ(db().CountStackPages(first.ItemNo), 3);
    // Six items less three pages plus one stack leave four entries.
    EXPECT_EQ(g_ItemArray.GetSize(), 4);
    const int index = IndexOfTitle(QStringLiteral("p01"));
    ASSERT_GE(index, 0);
    EXPECT_EQ(thumbs().Input().SelectedIndices(), std::vector<int>{index});
    // In the visual order it stands where p01 stood: after p00, before p03.
    EXPECT_EQ(Titles(), (QStringList{"p00", "p01", "p03", "p05"}));
    EXPECT_EQ(thumbs().Cell(index)->GetAnchor(), placeOfFirst);
    EXPECT_EQ(SeenTitles(), Titles());
}

TEST_F(StacksTest, TheSortInForceDoesNotMoveTheCellsAStackCommandPlaces)
{
    // Newest title first is in force; the commands' cells still come where the
    // stack stood, and the others keep their reading order.
    m_frame->Settings().LastSort = 2;
    const QPoint placeOfFirst = thumbs().Cell(IndexOfTitle(QStringLiteral("p01")))->GetAnchor();
    const ItemData stack = Stack({QStringLiteral("p04"), QStringLiteral("p02"), QStringLiteral("p01")});
    ASSERT_EQ(stack.ItemType, IT_STACK);
    EXPECT_EQ(Titles(), (QStringList{"p00", "p01", "p03", "p05"}));
    EXPECT_EQ(SeenTitles(), Titles());
    EXPECT_EQ(thumbs().Cell(IndexOf(stack.ItemNo))->GetAnchor(), placeOfFirst);

    // The pages come out in page order where the stack stood, before p03.
    pane().ReleaseAllPages(IndexOf(stack.ItemNo));
    Settle();
    // The stack at index 1 gives way to three pages at 1 to 3, so p03 moves from index 2 to 4 and
    // p05 from 3 to 5.
    EXPECT_EQ(Titles(), (QStringList{"p00", "p01", "p02", "p04", "p03", "p05"}));
    EXPECT_EQ(SeenTitles(), Titles());
    EXPECT_EQ(thumbs().Input().SelectedIndices(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(g_ItemArray.GetSize(), 6);
    EXPECT_EQ(thumbs().CellCount(), 6);
}

TEST_F(StacksTest, ATakenStackTitleGetsANumber)
{
    // With one title for all six items the title helpers cannot tell them apart, so the lambda
    // below selects by item number.
    db().Execute(QStringLiteral("UPDATE ItemMST SET Title = 'q'"));
    Show(m_root);
    auto stackOf = [&](qint32 a, qint32 b) {
        thumbs().Input().SelectNone();
        thumbs().Cell(IndexOf(a))->SetSelected(true);
        thumbs().Cell(IndexOf(b))->SetSelected(true);
        pane().MakeStack();
        Settle();
    };
    stackOf(m_items[0].ItemNo, m_items[1].ItemNo);
    stackOf(m_items[2].ItemNo, m_items[3].ItemNo);
    stackOf(m_items[4].ItemNo, m_items[5].ItemNo);
    // Each stack would be named q after its first item. The first gets it, and the later ones
    // count on from 2.
    for (const char* title : {"q", "q(2)", "q(3)"})
        EXPECT_GT(StackRow(QString::fromUtf8(title)).ItemNo, 0) << title;
}

TEST_F(StacksTest, ASingleSelectedItemMakesNoStack)
{
    SelectTitles({QStringLiteral("p02")});
    pane().MakeStack();
    Settle();
    // The command does nothing with one item: the six entries stay and no stack row appears.
    EXPECT_EQ(g_ItemArray.GetSize(), 6);
    EXPECT_EQ(StackRow(QStringLiteral("p02")).ItemNo, 0);
}

TEST_F(StacksTest, TheLastOfFivePagesComesOutRightAfterTheStack)
{
    ItemData stack = Stack({QStringLiteral("p00"), QStringLiteral("p01"), QStringLiteral("p02"),
        QStringLiteral("p03"), QStringLiteral("p04")});
    ASSERT_EQ(stack.PageCount, 5);
    // Pages count from 1, so this makes the last of the five the current page, which is the one
    // ReleasePage takes out.
    stack.PageNo = 5;
    ASSERT_TRUE(db().UpdateItem(CdbDatabase::UPD_CURPAGE, stack));
    // Displayed again because the loaded entry still holds the page number from before the update.
    Show(m_root);
    const int index = IndexOfTitle(QStringLiteral("p00"));
    ASSERT_EQ(g_ItemArray.GetAt(index)->Item.PageNo, 5);

    pane().ReleasePage(index);
    Settle();
    const ItemData after = StackRow(QStringLiteral("p00"));
    EXPECT_EQ(after.PageCount, 4);
    // Page 5 no longer exists, so the current page has to fall back to the new last one, 4.
    EXPECT_EQ(after.PageNo, 4);
    const int stackAt = IndexOfTitle(QStringLiteral("p00"));
    const int released = IndexOfTitle(QStringLiteral("p04"));
    ASSERT_GE(released, 0);
    EXPECT_EQ(released, stackAt + 1) << qPrintable(Titles().join(u','));
    EXPECT_EQ(thumbs().Input().SelectedIndices(), std::vector<int>{released});
    // A mother number of 0 means that the item belongs to no stack.
    EXPECT_EQ(g_ItemArray.GetAt(released)->Item.MotherItemNo, 0);
}

TEST_F(StacksTest, TwoPagesDissolveAndReleasingAllSelectsAllPages)
{
    Stack({QStringLiteral("p00"), QStringLiteral("p01")});
    const int index = IndexOfTitle(QStringLiteral("p00"));
    ASSERT_EQ(g_ItemArray.GetAt(index)->Item.ItemType, IT_STACK);
    pane().ReleasePage(index);
    Settle();
    // Taking one page out of two would leave a stack of one, so the stack's row goes as well and
    // both pictures are listed again.
    EXPECT_EQ(StackRow(QStringLiteral("p00")).ItemNo, 0);
    EXPECT_EQ(g_ItemArray.GetSize(), 6);
    const int shown = IndexOfTitle(QStringLiteral("p00"));
    const int other = IndexOfTitle(QStringLiteral("p01"));
    EXPECT_EQ(thumbs().Input().SelectedIndices(), std::vector<int>{shown});
    // The page taken out comes after the one that remained, so p00 now follows p01, the reverse of
    // the order they started in.
    EXPECT_EQ(shown, other + 1) << "the shown page second";

    Stack({QStringLiteral("p02"), QStringLiteral("p03"), QStringLiteral("p04")});
    pane().ReleaseAllPages(IndexOfTitle(QStringLiteral("p02")));
    Settle();
    // The indices are looked up after the release, which shifts them, and sorted because
    // SelectedIndices is compared in ascending order.
    std::vector<int> expected{IndexOfTitle(QStringLiteral("p02")), IndexOfTitle(QStringLiteral("p03")),
        IndexOfTitle(QStringLiteral("p04"))};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(thumbs().Input().SelectedIndices(), expected);
    for (qsizetype i = 0; i < g_ItemArray.GetSize(); ++i)
        EXPECT_NE(g_ItemArray.GetAt(i)->Item.ItemType, IT_STACK);

    // Not in a search result.
    const ItemData kept = Stack({QStringLiteral("p00"), QStringLiteral("p01")});
    ASSERT_EQ(kept.ItemType, IT_STACK);
    FolderData search;
    search.Kind = NK_SEARCH_RESULT;
    // Only the selected folder changes; the listing stays as it is. The kind of the selection
    // alone must therefore stop the release.
    g_DesktopManager.SetSelection(search, nullptr);
    pane().ReleaseAllPages(IndexOf(kept.ItemNo));
    Settle();
    EXPECT_EQ(db().CountStackPages(kept.ItemNo), 2);
}

TEST_F(StacksTest, ReorderingThePagesWithTheDialog)
{
    ItemData stack = Stack({QStringLiteral("p00"), QStringLiteral("p01"), QStringLiteral("p02")});
    stack.PageNo = 1;
    const int index = IndexOfTitle(QStringLiteral("p00"));
    // Reads the pages from the album by number, so it shows the stored order and not what the view
    // holds.
    auto pageTitles = [&] {
        QStringList titles;
        for (int p = 1; p <= 3; ++p) {
            ItemData page;
            EXPECT_TRUE(db().GetStackPage(stack.ItemNo, p, page));
            titles.append(page.Title);
        }
        return titles;
    };
    // Cancelled: nothing changes.
    testsupport::WhenModal(
        "CDlgPageSort", [](QWidget* w) { static_cast<CDlgPageSort*>(w)->EndDialog(IDCANCEL); });
    // The handler for the dialog is set up before the command is queued, because the command waits
    // in the modal dialog until something closes it.
    QueueItemCommand(pane(), itemcmd::ReorderPages, index);
    Settle();
    EXPECT_EQ(pageTitles(), (QStringList{"p00", "p01", "p02"}));

    // The last page dragged to the top.
    testsupport::WhenModal("CDlgPageSort", [](QWidget* w) {
        auto* dlg = static_cast<CDlgPageSort*>(w);
        CSortListCtrl* list = dlg->List();
        EXPECT_EQ(list->RowCount(), 3);
        // Rows count from 0: moving row 2 to position 0 turns p00, p01, p02 into p02, p00, p01.
        list->SelectRows({2});
        list->MoveSelectedRows(0);
        dlg->GetDlgItem<QPushButton>(IDOK)->click();
    });
    QueueItemCommand(pane(), itemcmd::ReorderPages, index);
    // Goes on running the event loop until the new order is stored, for at most 50 rounds. If it
    // never arrives, the comparison below fails instead of the test hanging.
    for (int i = 0; i < 50 && pageTitles().front() != QStringLiteral("p02"); ++i)
        Settle();
    EXPECT_EQ(pageTitles(), (QStringList{"p02", "p00", "p01"}));
    // The title was taken from p00 when the stack was made and does not follow the new first page,
    // p02.
    const int after = IndexOfTitle(QStringLiteral("p00"));
    ASSERT_GE(after, 0) << "the stack keeps its title";
    // The stack is back on page 1, which is now the page that was dragged to the top.
    EXPECT_EQ(g_ItemArray.GetAt(after)->Item.PageNo, 1);
    EXPECT_EQ(thumbs().Input().SelectedIndices(), std::vector<int>{after});
}

} // namespace
