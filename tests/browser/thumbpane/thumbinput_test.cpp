/*
 * Sends mouse, key and wheel input to the thumbnail pane and checks what it does to the selection,
 * preview, scroll bar, sort order and menus. A test fills the folder, shows it, then aims events
 * at points worked out from the cells' own rectangles. Those rectangles are in content coordinates
 * and events are in viewport coordinates, so the scroll offset has to be taken off once the pane
 * may have scrolled. Menus are caught before they open, and only the state of their actions is
 * recorded.
 */
#include "browser/context/browsercontext.h"
#include "browser/datapane/folderfixture.h"
#include "browser/launch/featurefakes.h"
#include "browser/preview/previewpane.h"
#include "shell/mainframe/commandids.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QScrollBar>
#include <QWheelEvent>
#include <map>

namespace {

// Fixture that turns cell indices into points to click and records the menus. Tests call
// ImportPictures before Show, since the cells are built for the folder being shown, and CatchMenus
// before the first right click.
class ThumbInputTest : public FolderDisplayTest
{
protected:
    // Item rows with thumbnails: the test is about the cells, not the files.
    void ImportPictures(int count) { m_items = AddPictureRows(count); }
    QWidget* viewport() { return thumbs().viewport(); }
    // ContentRect stays the same while the pane scrolls. Taking off the offset gives the viewport
    // point: a centre at y 500 with the pane scrolled by 300 is clicked at y 200.
    QPoint CentreOf(int index)
    {
        const CThumbCell* cell = thumbs().Cell(index);
        return cell->ContentRect().center() - thumbs().Layout().ScrollOffset();
    }
    std::vector<int> Selected() { return thumbs().Input().SelectedIndices(); }
    void Key(Qt::Key key)
    {
        // Both halves are sent because some keys act on the press and others, such as Delete, on
        // the release.
        QTest::keyPress(&thumbs(), key);
        QTest::keyRelease(&thumbs(), key);
    }
    // A client point on no cell.
    QPoint Background()
    {
        // Searches each line from the right edge inwards, so the free strip beside a row is found
        // before the narrow gaps between cells. Callers can therefore expect a point to the right
        // of the cells when there is such a strip.
        for (int y = 3; y < viewport()->height(); y += 7)
            for (int x = viewport()->width() - 2; x > 0; x -= 3)
                if (thumbs().Layout().HitCell(QPoint(x, y)) < 0)
                    return QPoint(x, y);
        // This marks the test as failed but does not stop it; the caller goes on with the point
        // (0, 0).
        ADD_FAILURE() << "no background";
        return {};
    }
    // The menus the view opens, with the enabled and checked state of each id.
    struct MenuSeen {
        // Both maps are keyed by the command id in the action's data. Looking up an id the menu
        // did not have gives false, so a true value shows that the command is there as well as
        // enabled or checked.
        std::map<int, bool> enabled;
        std::map<int, bool> checked;
        int count = 0;
    };
    void CatchMenus()
    {
        // Stands in for running the menu, which would otherwise wait for the user and hold up the
        // test.
        thumbs().Menus().m_runMenu = [this](QMenu& menu, const QPoint&) {
            ++m_menu.count;
            // The maps describe the latest menu alone, while count goes on adding up so that a
            // test can tell a new menu was opened.
            m_menu.enabled.clear();
            m_menu.checked.clear();
            for (QAction* a : menu.actions()) {
                if (a->isSeparator())
                    continue;
                m_menu.enabled[a->data().toInt()] = a->isEnabled();
                m_menu.checked[a->data().toInt()] = a->isChecked();
            }
        };
    }
    std::vector<ItemData> m_items;
    MenuSeen m_menu;
};

// Follows the selection from nothing to {2}, then {0, 2}, then {0}: a plain click flips one cell
// and needs no modifier key to keep the others.
TEST_F(ThumbInputTest, ClickTogglesOnlyTheClickedCell)
{
    ImportPictures(4);
    Show(m_root);
    ASSERT_EQ(thumbs().CellCount(), 4);
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, CentreOf(2));
    EXPECT_EQ(Selected(), (std::vector<int>{2}));
    EXPECT_EQ(m_view->Preview()->GetCurrentItemIndex(), 2) << "the press shows the item";
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, CentreOf(0));
    EXPECT_EQ(Selected(), (std::vector<int>{0, 2})) << "other cells keep their state";
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, CentreOf(2));
    EXPECT_EQ(Selected(), (std::vector<int>{0}));
    // A press on the background starts a band, not a change of the cells.
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, Background());
    // Press and release fall on the same background point, so the band covers no cell, and
    // starting it does not clear what was selected.
    EXPECT_EQ(Selected(), (std::vector<int>{0}));
}

TEST_F(ThumbInputTest, KeysMoveTheSelection)
{
    ImportPictures(12);
    Show(m_root);
    const int n = thumbs().CellCount();
    ASSERT_EQ(n, 12);
    // The pane's width decides how many cells fit in a row, so the number is counted from the
    // cells that share the first one's anchor height.
    int perRow = 0;
    while (perRow < n && thumbs().Cell(perRow)->GetAnchor().y() == thumbs().Cell(0)->GetAnchor().y())
        ++perRow;
    // With a single row, perRow would equal n and Down would have no cell to go to.
    ASSERT_LT(perRow, n) << "the cells need two rows";

    thumbs().setFocus();
    Key(Qt::Key_Right);
    EXPECT_EQ(Selected(), (std::vector<int>{0})) << "with nothing selected any key takes the first cell";
    Key(Qt::Key_Right);
    EXPECT_EQ(Selected(), (std::vector<int>{1}));
    Key(Qt::Key_Down);
    EXPECT_EQ(Selected(), (std::vector<int>{1 + perRow})) << "the cell straight below";
    Key(Qt::Key_Up);
    EXPECT_EQ(Selected(), (std::vector<int>{1}));
    Key(Qt::Key_Left);
    // The first Left goes from 1 to 0; the second finds no cell on that side and leaves 0
    // selected.
    Key(Qt::Key_Left);
    EXPECT_EQ(Selected(), (std::vector<int>{0})) << "nothing left of the first cell";
    Key(Qt::Key_End);
    EXPECT_EQ(Selected(), (std::vector<int>{n - 1}));

    // Down's cone: from a cell whose lower neighbours all lie further to the
    // side than below, Down finds nothing and the selection stays.
    int lonely = -1;
    // With five cells in a row, cells 10 and 11 would form the last row, and cell 9 would have
    // them four and three columns to its left. Whether such a cell exists depends on the pane's
    // width and the cell size, so it is searched for.
    for (int c = 0; c < n && lonely < 0; ++c) {
        const QPoint ac = thumbs().Cell(c)->GetAnchor();
        bool below = false, inCone = false;
        for (int j = 0; j < n; ++j) {
            const QPoint aj = thumbs().Cell(j)->GetAnchor();
            const int dy = aj.y() - ac.y(), dx = std::abs(aj.x() - ac.x());
            below = below || dy > 0;
            // A cell is in reach when it is further down than it is to the side: 100 below and 80
            // across counts, 100 below and 120 across does not.
            inCone = inCone || (dy > 0 && dy > dx);
        }
        // Cells of the bottom row have nothing below them at all and would not test the cone.
        if (below && !inCone)
            lonely = c;
    }
    // Some layouts have no such cell, and then there is nothing to check here.
    if (lonely >= 0) {
        thumbs().Input().SelectOnly(lonely);
        Key(Qt::Key_Down);
        EXPECT_EQ(Selected(), (std::vector<int>{lonely}));
    }

    // Home with the first cell already selected alone selects it again and
    // restarts the focus timer, whose tick shows it in the preview.
    thumbs().Input().SelectOnly(0);
    // Stopped first, so that a timer running after the key can only have been started by Home.
    thumbs().Input().StopFocusTimer();
    Key(Qt::Key_Home);
    EXPECT_EQ(Selected(), (std::vector<int>{0}));
    EXPECT_TRUE(thumbs().Input().IsFocusTimerActive());
    // Moves the current item away from 0, so that finding 0 in the preview afterwards is the work
    // of the timer's tick.
    m_view->Context().SetCurrentItem(5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !thumbs().Input().IsFocusTimerActive(); }, 60000));
    EXPECT_EQ(m_view->Preview()->GetCurrentItemIndex(), 0);

    // Delete acts on the release: the deletion asks its question (declined
    // here, so the item stays).
    const size_t boxes = m_boxes.count();
    // The answer is queued before the key is pressed, so it is ready whenever the question comes
    // up.
    m_boxes.queueAnswer(IDNO);
    QTest::keyPress(&thumbs(), Qt::Key_Delete);
    Settle();
    // The press alone, even with its events worked off, has asked nothing yet.
    EXPECT_EQ(m_boxes.count(), boxes);
    QTest::keyRelease(&thumbs(), Qt::Key_Delete);
    Settle();
    ASSERT_EQ(m_boxes.count(), boxes + 1);
    EXPECT_TRUE(m_boxes.lastText().contains(QStringLiteral("ごみ箱"))) << qPrintable(m_boxes.lastText());
    EXPECT_EQ(thumbs().CellCount(), n);
}

// A folder just shown has no cell selected: End still goes to the last cell
// at once, scrolled into sight, and Home to the first.
TEST_F(ThumbInputTest, EndWithNothingSelectedGoesToTheLastCell)
{
    ImportPictures(40);
    Show(m_root);
    const int n = thumbs().CellCount();
    ASSERT_EQ(n, 40);
    ASSERT_TRUE(Selected().empty());
    thumbs().setFocus();
    Key(Qt::Key_End);
    EXPECT_EQ(Selected(), (std::vector<int>{n - 1}));
    // The offset is read after the key, so the rectangle is where the last cell stands once End
    // has scrolled the pane.
    const QRect last = thumbs().Cell(n - 1)->ContentRect().translated(-thumbs().Layout().ScrollOffset());
    EXPECT_TRUE(viewport()->rect().intersects(last)) << "the last cell is in sight";
    // Empties the selection while the pane is still at its end, so Home too starts with no
    // selected cell to move from.
    m_view->Context().ClearSelection();
    ASSERT_TRUE(Selected().empty());
    Key(Qt::Key_Home);
    EXPECT_EQ(Selected(), (std::vector<int>{0}));
}

TEST_F(ThumbInputTest, HomeOnASingleSelectedCellDoesNothing)
{
    ImportPictures(1);
    Show(m_root);
    thumbs().setFocus();
    Key(Qt::Key_Home);
    EXPECT_EQ(Selected(), (std::vector<int>{0}));
    // The first Home did select the cell, since nothing was selected. The timer is stopped so that
    // the next two keys are judged alone. With more cells, Home on a selected first cell does
    // restart it.
    thumbs().Input().StopFocusTimer();
    Key(Qt::Key_Home);
    Key(Qt::Key_End);
    EXPECT_FALSE(thumbs().Input().IsFocusTimerActive()) << "no other cell is looked at";
}

TEST_F(ThumbInputTest, RubberBandAddsToTheSelectionAndScrollsAtTheEdge)
{
    ImportPictures(30);
    Show(m_root);
    QScrollBar* bar = thumbs().verticalScrollBar();
    ASSERT_EQ(thumbs().verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn) << "30 cells need the bar";
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, CentreOf(0));
    ASSERT_EQ(Selected(), (std::vector<int>{0}));

    // A band from the background over the titles of cells 1 and 2.
    const QPoint start = Background();
    // TitleRect is relative to its cell, and adding the corner of ContentRect places it in the
    // contents. The offset is left out because the pane has not scrolled yet; the check of the bar
    // at 0 further down holds this.
    const QRect title2 = thumbs().Cell(2)->TitleRect().translated(thumbs().Cell(2)->ContentRect().topLeft());
    const QRect title1 = thumbs().Cell(1)->TitleRect().translated(thumbs().Cell(1)->ContentRect().topLeft());
    QTest::mousePress(viewport(), Qt::LeftButton, Qt::NoModifier, start);
    ASSERT_TRUE(thumbs().Input().IsBandActive());
    const QPoint end(title1.center().x(), title1.center().y());
    QTest::mouseMove(viewport(), end);
    QTest::mouseRelease(viewport(), Qt::LeftButton, Qt::NoModifier, end);
    EXPECT_FALSE(thumbs().Input().IsBandActive());
    // Cell 0 is expected whether or not the band touches it, because a band adds to the earlier
    // selection.
    std::vector<int> expected{0};
    for (int i = 1; i < thumbs().CellCount(); ++i) {
        const CThumbCell* c = thumbs().Cell(i);
        // The band may be drawn to the left or upwards, which gives a rectangle of negative size;
        // normalized puts its corners in order before the intersection tests.
        const QRect band = QRect(start, end).normalized();
        if (c->TitleRect().translated(c->ContentRect().topLeft()).intersects(band)
            || c->PictureSectionRect().translated(c->ContentRect().topLeft()).intersects(band))
            expected.push_back(i);
    }
    EXPECT_EQ(Selected(), expected);
    EXPECT_GE(expected.size(), 3u) << "the band met cells 1 and 2" << title2.x();

    // Dragged below the pane, the band scrolls 30 pixels per move, and its
    // anchor moves with the contents.
    ASSERT_EQ(bar->value(), 0);
    QTest::mousePress(viewport(), Qt::LeftButton, Qt::NoModifier, start);
    // 20 pixels under the pane's lower edge, where each move scrolls the contents.
    const QPoint below(start.x() - 40, viewport()->height() + 20);
    QTest::mouseMove(viewport(), below);
    EXPECT_EQ(bar->value(), 30);
    QTest::mouseMove(viewport(), below + QPoint(1, 0));
    EXPECT_EQ(bar->value(), 60);
    // Two moves scrolled by 60, so the anchor, fixed to the contents, now lies 60 pixels higher in
    // the viewport and may be above its top.
    EXPECT_EQ(thumbs().Input().BandRect().top(), start.y() - 60);
    // Not past the bar's end.
    for (int i = 0; i < 200; ++i)
        QTest::mouseMove(viewport(), below + QPoint(i % 2, 0));
    // The 200 moves ask for 6000 more pixels, and the bar stops at its maximum.
    EXPECT_EQ(bar->value(), bar->maximum());
    QTest::mouseRelease(viewport(), Qt::LeftButton, Qt::NoModifier, below);

    // No band over a root.
    FolderData root;
    root.Kind = NK_LOCAL_ROOT;
    root.FolderNo = 0;
    Show(root);
    QTest::mousePress(viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_FALSE(thumbs().Input().IsBandActive());
    QTest::mouseRelease(viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
}

// A band drawn across the pictures of titled cells, below their title strips'
// reach, selects them: a cell counts through its title or its picture.
TEST_F(ThumbInputTest, ARubberBandOverThePicturesOfTitledCellsSelectsThem)
{
    ImportPictures(6);
    Show(m_root);
    // Goes from cell to contents by adding the cell's corner, then from contents to viewport by
    // taking off the scroll offset.
    const auto onPane = [this](int i, const QRect& r) {
        return r.translated(thumbs().Cell(i)->ContentRect().topLeft() - thumbs().Layout().ScrollOffset());
    };
    const CThumbCell* first = thumbs().Cell(0);
    ASSERT_FALSE(first->TitleRect().isEmpty()) << "the cells show their titles";
    const QRect picture0 = onPane(0, first->PictureSectionRect());
    ASSERT_FALSE(picture0.intersects(onPane(0, first->TitleRect()))) << "the title has a strip of its own";
    // From the background beside the first row, at the pictures' middle, to the
    // middle of the first picture.
    const int y = picture0.center().y();
    // A negative x marks that no free point was found, which the check after the loop turns into a
    // failure.
    QPoint start(-1, -1);
    for (int x = viewport()->width() - 2; x > picture0.right(); --x)
        if (thumbs().Layout().HitCell(QPoint(x, y)) < 0) {
            start = QPoint(x, y);
            break;
        }
    ASSERT_GE(start.x(), 0) << "no background beside the first row";
    const QPoint end = picture0.center();
    // Start and end share the height y, so the band is a line one pixel high through the middle of
    // the first row's pictures.
    const QRect band = QRect(end, start).normalized();
    std::vector<int> expected;
    for (int i = 0; i < thumbs().CellCount(); ++i) {
        const CThumbCell* c = thumbs().Cell(i);
        // If the band met a title, a cell could be selected through that and the test would say
        // nothing about pictures.
        ASSERT_FALSE(onPane(i, c->TitleRect()).intersects(band)) << "the band keeps off title " << i;
        if (onPane(i, c->PictureSectionRect()).intersects(band))
            expected.push_back(i);
    }
    ASSERT_GE(expected.size(), 1u);
    // The band ends in the middle of picture 0, so that cell has to be the first one hit.
    EXPECT_EQ(expected.front(), 0);

    QTest::mousePress(viewport(), Qt::LeftButton, Qt::NoModifier, start);
    ASSERT_TRUE(thumbs().Input().IsBandActive());
    QTest::mouseMove(viewport(), end);
    QTest::mouseRelease(viewport(), Qt::LeftButton, Qt::NoModifier, end);
    EXPECT_EQ(Selected(), expected);
}

TEST_F(ThumbInputTest, WheelAndScrollCodes)
{
    ImportPictures(30);
    Show(m_root);
    QScrollBar* bar = thumbs().verticalScrollBar();
    // The height of a cell plus the 2 pixels between rows.
    const int row = thumbs().Cell(0)->GetCellSize().height() + 2;
    EXPECT_EQ(thumbs().Layout().WheelStep(-120), -row);
    EXPECT_EQ(thumbs().Layout().WheelStep(-1200), -row) << "one row whatever the delta";
    const QPoint at = CentreOf(0);
    // A delta of -120 is one notch of an ordinary wheel, turned towards the user.
    QWheelEvent down(at, viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport(), &down);
    EXPECT_EQ(bar->value(), row);
    // Codes 7 and 6: the end and the start, never outside the bar's range.
    thumbs().Layout().OnScroll(Qt::Vertical, 7, 0);
    // BarMaximum counts the last page as part of the range, while the bar's own maximum is the
    // last position it can take. With 999 and a page of 400 the end is at 600.
    EXPECT_EQ(bar->value(), thumbs().Layout().BarMaximum(Qt::Vertical) - bar->pageStep() + 1);
    EXPECT_EQ(bar->value(), bar->maximum());
    thumbs().Layout().OnScroll(Qt::Vertical, 6, 0);
    EXPECT_EQ(bar->value(), 0);
    // Code 1 goes one line down, which is 30 pixels and not a row of cells.
    thumbs().Layout().OnScroll(Qt::Vertical, 1, 0);
    EXPECT_EQ(bar->value(), 30);
    // Without a horizontal bar the position is 0.
    thumbs().Layout().OnScroll(Qt::Horizontal, 7, 0);
    EXPECT_EQ(thumbs().Layout().ScrollOffset().x(), 0);

    FolderData root;
    root.Kind = NK_LOCAL_ROOT;
    root.FolderNo = 0;
    Show(root);
    // There is no cell to take a row height from.
    EXPECT_EQ(thumbs().Layout().WheelStep(-120), -120) << "an empty folder takes the raw delta";
}

TEST_F(ThumbInputTest, SortKindsOrderTheCellsAndTheArray)
{
    // Imported as b, c, a, which matches none of the expected orders, so no case can pass on the
    // import order alone.
    for (const char* name : {"b.jpg", "c.jpg", "a.jpg"})
        m_items.push_back(Import(Picture(QString::fromLatin1(name), 64, 48)));
    auto titles = [] {
        QStringList t;
        for (qsizetype i = 0; i < g_ItemArray.GetSize(); ++i)
            t << g_ItemArray.GetAt(i)->Item.Title;
        return t;
    };
    struct Case {
        int lastSort;
        QStringList order;
    };
    const Case cases[]{{1, {"a", "b", "c"}}, {2, {"c", "b", "a"}}, {3, {"a", "b", "c"}}, {4, {"c", "b", "a"}},
        {6, {"a", "b", "c"}}};
    for (const Case& c : cases) {
        // Set before Show, which reads the folder again and sorts it by this setting.
        m_frame->Settings().LastSort = c.lastSort;
        Show(m_root);
        EXPECT_EQ(titles(), c.order) << "LastSort " << c.lastSort;
        // Cells and array entries are matched by index throughout, so both have to be in the same
        // order after a sort.
        for (int i = 0; i < thumbs().CellCount(); ++i)
            EXPECT_EQ(thumbs().Cell(i)->ItemNo(), g_ItemArray.GetAt(i)->Item.ItemNo);
    }
    // The visual order keeps the rows as they stand, read left to right.
    m_frame->Settings().LastSort = 4;
    Show(m_root);
    thumbs().Layout().Relayout(TS_VISUAL, false);
    EXPECT_EQ(titles(), (QStringList{"c", "b", "a"}));
    // The background menu's sort sets LastSort and reloads in that order.
    thumbs().Menus().OnCommand(cmd::SortTitleUp);
    Settle();
    EXPECT_EQ(m_frame->Settings().LastSort, 1);
    EXPECT_EQ(titles(), (QStringList{"a", "b", "c"}));
}

TEST_F(ThumbInputTest, MenusGreyWhatCannotAct)
{
    ImportPictures(3);
    Show(m_root);
    CatchMenus();
    // Nothing to paste.
    QGuiApplication::clipboard()->clear();
    // The background menu; a right click on a cell opens a different one.
    QTest::mouseClick(viewport(), Qt::RightButton, Qt::NoModifier, Background());
    ASSERT_EQ(m_menu.count, 1);
    for (int id : {cmd::SortTitleUp, cmd::SortTitleDown, cmd::SortDateOld, cmd::SortDateNew, cmd::SelectAll,
             cmd::SelectNone, cmd::ModeSmall, cmd::ModeMedium, cmd::ModeLarge, cmd::ModeExtraLarge,
             cmd::ModeList})
        EXPECT_TRUE(m_menu.enabled[id]) << id;
    for (int id : {cmd::SortSimilarity, cmd::SortBlur, cmd::Paste, 32845, 32848, 32994, 32999})
        EXPECT_FALSE(m_menu.enabled[id]) << id;
    EXPECT_TRUE(m_menu.checked[cmd::ModeMedium]);
    EXPECT_TRUE(m_menu.checked[cmd::SortDateOld]) << "LastSort 7 is in force";

    // The cell menu: one picture selected offers the opening; two greys the
    // one-item commands.
    QTest::mouseClick(viewport(), Qt::RightButton, Qt::NoModifier, CentreOf(1));
    // The right click also selected cell 1, so the menu is about the cell under the pointer.
    ASSERT_EQ(m_menu.count, 2);
    EXPECT_EQ(Selected(), (std::vector<int>{1}));
    EXPECT_TRUE(m_menu.enabled[32993]);
    EXPECT_TRUE(m_menu.enabled[32821]) << "properties have a handler";
    EXPECT_TRUE(m_menu.enabled[32814]) << "deleting has a handler";
    EXPECT_FALSE(m_menu.enabled[32887]) << "nothing encrypted is selected";
    // A right click on a further cell adds it to the selection, which makes two items and greys
    // the commands meant for one.
    QTest::mouseClick(viewport(), Qt::RightButton, Qt::NoModifier, CentreOf(2));
    EXPECT_EQ(Selected(), (std::vector<int>{1, 2}));
    EXPECT_FALSE(m_menu.enabled[32821]);
    EXPECT_FALSE(m_menu.enabled[32993]) << "two pictures";

    // Over a root: no display mode and no selection commands.
    FolderData root;
    root.Kind = NK_LOCAL_ROOT;
    root.FolderNo = 0;
    Show(root);
    QTest::mouseClick(viewport(), Qt::RightButton, Qt::NoModifier, QPoint(30, 30));
    ASSERT_EQ(m_menu.count, 4);
    // Holds for a command that is greyed as well as for one left out of the menu, since an unknown
    // id reads as false.
    for (int id : {cmd::ModeSmall, cmd::ModeMedium, cmd::SelectAll, cmd::SelectNone, cmd::SortTitleUp})
        EXPECT_FALSE(m_menu.enabled[id]) << id;
}

// The cell menu's similar-image search: greyed while no search is registered,
// offered for one picture once it is.
TEST_F(ThumbInputTest, CellSimilarSearchFollowsItsSeam)
{
    ImportPictures(2);
    Show(m_root);
    CatchMenus();
    QTest::mouseClick(viewport(), Qt::RightButton, Qt::NoModifier, CentreOf(0));
    ASSERT_EQ(m_menu.count, 1);
    EXPECT_FALSE(m_menu.enabled[cmd::CellSimilarSearch]) << "no search registered";
    // Declared before withSearch, which is given its address: locals are destroyed in reverse
    // order, so the fake outlives the registration.
    FakeSimilarSearch search;
    ScopedSeams withSearch(SeamSet().set<ISimilarSearch>(&search));
    // Cell 0 is already selected and stays so. A right click does not toggle as a left click does,
    // which is why the next one ends with {0, 1}.
    QTest::mouseClick(viewport(), Qt::RightButton, Qt::NoModifier, CentreOf(0));
    EXPECT_TRUE(m_menu.enabled[cmd::CellSimilarSearch]);
    QTest::mouseClick(viewport(), Qt::RightButton, Qt::NoModifier, CentreOf(1));
    EXPECT_EQ(Selected(), (std::vector<int>{0, 1}));
    EXPECT_FALSE(m_menu.enabled[cmd::CellSimilarSearch]) << "two pictures";
}

} // namespace
