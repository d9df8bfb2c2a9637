// One selection for every view: the thumbnail and list views draw the browser
// context's selection and write to it, and the commands count exactly what is
// drawn. Driven through the real views with the mouse and the keys.
#include "browser/context/browsercontext.h"
#include "browser/datapane/folderfixture.h"
#include "browser/listpane/datalistctrl.h"
#include "browser/listpane/datalistmodel.h"
#include "browser/mainview/recordingviewer.h"
#include "shell/mainframe/cmdui.h"
#include "shell/mainframe/commandids.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>

namespace {

class SelectionViewsTest : public FolderDisplayTest
{
protected:
    void BeforeFrame() override
    {
        m_viewerSeam = std::make_unique<ScopedSeams>(SeamSet().set<IViewerFactory>(&m_viewers));
    }
    CBrowserContext& context() { return m_view->Context(); }
    QWidget* viewport() { return thumbs().viewport(); }
    QPoint CentreOf(int index)
    {
        return thumbs().Cell(index)->ContentRect().center() - thumbs().Layout().ScrollOffset();
    }
    void Click(int index, Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        QTest::mouseClick(viewport(), Qt::LeftButton, keys, CentreOf(index));
    }
    // The context's selection as a set.
    std::vector<int> ContextSet()
    {
        std::vector<int> s = context().SelectedIndices();
        std::sort(s.begin(), s.end());
        return s;
    }
    // The cells drawn in the selected colour (dark blue), found in a grab of
    // the view: no cell shows it unless it is drawn selected.
    std::vector<int> DrawnSelected()
    {
        const QImage shot = viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRgb selected = qRgb(0, 0, 100);
        std::vector<int> drawn;
        for (int i = 0; i < thumbs().CellCount(); ++i) {
            const QRect r = thumbs()
                                .Cell(i)
                                ->ContentRect()
                                .translated(-thumbs().Layout().ScrollOffset())
                                .intersected(shot.rect());
            int count = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    count += shot.pixel(x, y) == selected ? 1 : 0;
            if (count > 100)
                drawn.push_back(i);
        }
        return drawn;
    }
    std::vector<int> ListRowsSelected()
    {
        std::vector<int> rows;
        for (const QModelIndex& i : pane().ListCtrl()->selectionModel()->selectedRows())
            rows.push_back(i.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    RecordingViewerFactory m_viewers;
    std::unique_ptr<ScopedSeams> m_viewerSeam;
};

TEST_F(SelectionViewsTest, ThumbnailClicksBandAndKeysWriteTheContextAndDrawIt)
{
    AddPictureRows(6);
    Show(m_root);
    ASSERT_EQ(thumbs().CellCount(), 6);
    QSignalSpy told(&context(), &CBrowserContext::selectionChanged);

    // Each click is in the context at once, with no event loop turn between.
    Click(1);
    EXPECT_EQ(ContextSet(), (std::vector<int>{1}));
    EXPECT_GE(told.count(), 1) << "told without waiting";
    Click(4);
    EXPECT_EQ(ContextSet(), (std::vector<int>{1, 4}));
    EXPECT_EQ(DrawnSelected(), (std::vector<int>{1, 4}));
    Click(1);
    EXPECT_EQ(ContextSet(), (std::vector<int>{4}));
    EXPECT_EQ(DrawnSelected(), (std::vector<int>{4}));

    // A band over the first two cells adds them.
    const QRect first = thumbs().Cell(0)->ContentRect().translated(-thumbs().Layout().ScrollOffset());
    const QRect second = thumbs().Cell(1)->ContentRect().translated(-thumbs().Layout().ScrollOffset());
    const QPoint from(std::min(first.left(), second.left()) - 3, std::min(first.top(), second.top()) - 3);
    ASSERT_LT(thumbs().Layout().HitCell(from), 0);
    QTest::mousePress(viewport(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(viewport(), QPoint(std::max(first.right(), second.right()) - 4, first.center().y()));
    QTest::mouseRelease(viewport(), Qt::LeftButton, Qt::NoModifier,
        QPoint(std::max(first.right(), second.right()) - 4, first.center().y()));
    EXPECT_EQ(ContextSet(), (std::vector<int>{0, 1, 4}));
    EXPECT_EQ(DrawnSelected(), (std::vector<int>{0, 1, 4}));

    // A key selects one cell alone, drawn at once; the preview follows later.
    thumbs().setFocus();
    QTest::keyPress(&thumbs(), Qt::Key_Right);
    QTest::keyRelease(&thumbs(), Qt::Key_Right);
    EXPECT_EQ(ContextSet(), (std::vector<int>{1}));
    EXPECT_EQ(DrawnSelected(), (std::vector<int>{1}));

    // What another view or a command writes into the context is drawn too.
    context().SetSelection({2, 5});
    EXPECT_EQ(thumbs().Input().SelectedIndices(), (std::vector<int>{2, 5}));
    EXPECT_EQ(DrawnSelected(), (std::vector<int>{2, 5}));
    EXPECT_TRUE(Commands().Trigger(cmd::SelectAll));
    Settle();
    EXPECT_EQ(ContextSet(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(DrawnSelected(), (std::vector<int>{0, 1, 2, 3, 4, 5}));

    // An entry that goes takes its selection along; the others move up.
    context().SetSelection({2, 5});
    g_ItemArray.RemoveAt(0);
    EXPECT_EQ(ContextSet(), (std::vector<int>{1, 4}));
    EXPECT_EQ(pane().SelectedIndices(), (std::vector<int>{1, 4}));
    EXPECT_EQ(DrawnSelected(), (std::vector<int>{1, 4}));
}

// A click on a cell toggles that cell alone, whatever key is held with it:
// the view has no ranges or exclusive clicks of its own, so Shift and Ctrl
// must neither extend nor clear what is selected.
TEST_F(SelectionViewsTest, ThumbnailClicksWithShiftOrCtrlToggleOnlyTheClickedCell)
{
    AddPictureRows(6);
    Show(m_root);
    ASSERT_EQ(thumbs().CellCount(), 6);
    struct Step {
        int cell;
        std::vector<int> selected;
    };
    const Step steps[]{{1, {1}}, {4, {1, 4}}, {2, {1, 2, 4}}, {1, {2, 4}}, {4, {2}}};
    for (const Qt::KeyboardModifiers keys : {Qt::KeyboardModifiers(Qt::ShiftModifier),
             Qt::KeyboardModifiers(Qt::ControlModifier), Qt::KeyboardModifiers(Qt::NoModifier)}) {
        context().ClearSelection();
        for (const Step& step : steps) {
            Click(step.cell, keys);
            EXPECT_EQ(ContextSet(), step.selected) << "keys " << int(keys) << " cell " << step.cell;
            EXPECT_EQ(DrawnSelected(), step.selected) << "keys " << int(keys) << " cell " << step.cell;
        }
    }
}

// The arrow keys walk a view taller than its window: each key selects exactly
// the cell the geometry names, scrolls it wholly into sight and draws it
// selected there, and no other cell.
TEST_F(SelectionViewsTest, ArrowKeysSelectTheNamedCellAndScrollItIntoSight)
{
    AddPictureRows(40);
    Show(m_root);
    const int n = thumbs().CellCount();
    ASSERT_EQ(n, 40);
    ASSERT_EQ(thumbs().verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn) << "40 cells need the bar";
    // The cell straight below or above in the next row, from the anchors alone.
    auto straight = [&](int from, int rowStep) {
        const QPoint a = thumbs().Cell(from)->GetAnchor();
        int found = -1, foundY = 0;
        for (int j = 0; j < n; ++j) {
            const QPoint b = thumbs().Cell(j)->GetAnchor();
            const bool beyond = rowStep > 0 ? b.y() > a.y() : b.y() < a.y();
            if (b.x() == a.x() && beyond
                && (found < 0 || std::abs(b.y() - a.y()) < std::abs(foundY - a.y()))) {
                found = j;
                foundY = b.y();
            }
        }
        return found;
    };
    auto inSight = [&](int index) {
        const QRect cell = thumbs().Cell(index)->ContentRect().translated(-thumbs().Layout().ScrollOffset());
        return viewport()->rect().contains(cell);
    };
    thumbs().setFocus();
    auto key = [&](Qt::Key k) {
        QTest::keyPress(&thumbs(), k);
        QTest::keyRelease(&thumbs(), k);
    };
    key(Qt::Key_Home);
    ASSERT_EQ(ContextSet(), (std::vector<int>{0}));
    struct Case {
        Qt::Key key;
        int expected;
    };
    const int below = straight(0, 1);
    ASSERT_GT(below, 0);
    const Case cases[]{{Qt::Key_Down, below}, {Qt::Key_Right, below + 1},
        {Qt::Key_Up, straight(below + 1, -1)}, {Qt::Key_End, n - 1}, {Qt::Key_Up, straight(n - 1, -1)},
        {Qt::Key_Left, straight(n - 1, -1) - 1}, {Qt::Key_Home, 0}};
    for (const Case& c : cases) {
        ASSERT_GE(c.expected, 0);
        key(c.key);
        EXPECT_EQ(ContextSet(), (std::vector<int>{c.expected})) << "key " << c.key;
        EXPECT_TRUE(inSight(c.expected)) << "key " << c.key;
        EXPECT_EQ(DrawnSelected(), (std::vector<int>{c.expected})) << "key " << c.key;
    }
    EXPECT_EQ(thumbs().verticalScrollBar()->value(), 0) << "Home scrolls back to the top";
    key(Qt::Key_End);
    EXPECT_GT(thumbs().verticalScrollBar()->value(), 0) << "the last cell lies below the first window";

    // Scrolling to any cell, from wherever the view stands, shows it whole.
    for (const int index : {n - 1, 0, n / 2, n - 2, 3}) {
        thumbs().Layout().ScrollIntoView(index);
        EXPECT_TRUE(inSight(index)) << index;
    }
}

TEST_F(SelectionViewsTest, ListClicksWithCtrlAndShiftWriteTheContextAndShowItsSelection)
{
    AddPictureRows(5);
    Show(m_root);
    pane().Modes().ChangeDisplayMode(DM_LIST);
    Settle();
    ASSERT_TRUE(pane().IsListViewActive());
    CDataListCtrl* list = pane().ListCtrl();
    ASSERT_EQ(list->Model().rowCount(), 5);
    auto rowPoint = [&](int row) { return list->visualRect(list->Model().index(row, 0)).center(); };
    auto itemOfRow = [&](int row) { return list->Model().ItemIndexOfRow(row); };

    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rowPoint(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, rowPoint(3));
    std::vector<int> expected{itemOfRow(1), itemOfRow(3)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ContextSet(), expected);
    // Shift extends from the anchor (row 3) to row 4; the context holds
    // exactly the rows the list draws selected.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier, rowPoint(4));
    expected.clear();
    for (const int row : ListRowsSelected())
        expected.push_back(itemOfRow(row));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ContextSet(), expected);
    EXPECT_TRUE(std::find(expected.begin(), expected.end(), itemOfRow(4)) != expected.end());
    EXPECT_TRUE(std::find(expected.begin(), expected.end(), itemOfRow(3)) != expected.end());
    EXPECT_EQ(pane().SelectedIndices().size(), expected.size());

    // The context written from elsewhere: the list shows exactly that.
    context().SetSelection({itemOfRow(0)});
    EXPECT_EQ(ListRowsSelected(), (std::vector<int>{0}));
    EXPECT_EQ(pane().SelectedIndices(), (std::vector<int>{itemOfRow(0)}));
    EXPECT_TRUE(Commands().Trigger(cmd::ListSelectAll));
    Settle();
    EXPECT_EQ(ListRowsSelected(), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(ContextSet(), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(SelectionViewsTest, AfterTheViewerTheCommandsCountWhatIsDrawn)
{
    AddPictureRows(5);
    Show(m_root);
    ASSERT_EQ(thumbs().CellCount(), 5);

    // Open the first picture with a double click, then come back.
    QTest::mouseDClick(viewport(), Qt::LeftButton, Qt::NoModifier, CentreOf(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_view->IsViewerMode(); }, 60000));
    m_frame->OnCommand(cmd::BackToBrowser);
    ASSERT_FALSE(m_view->IsViewerMode());
    Settle();
    EXPECT_EQ(ContextSet(), DrawnSelected()) << "nothing selected unseen";
    EXPECT_TRUE(DrawnSelected().empty()) << "opening a picture does not leave it selected";

    // Two other pictures chosen: Delete asks about those two, Properties (one
    // item only) is greyed.
    Click(2);
    Click(3);
    EXPECT_EQ(DrawnSelected(), (std::vector<int>{2, 3}));
    EXPECT_EQ(ContextSet(), (std::vector<int>{2, 3}));
    CCmdUI properties(cmd::CellProperties);
    properties = Commands().Evaluate(cmd::CellProperties);
    EXPECT_FALSE(properties.IsEnabled());
    m_boxes.clear();
    m_boxes.queueAnswer(IDNO);
    thumbs().setFocus();
    QTest::keyPress(&thumbs(), Qt::Key_Delete);
    QTest::keyRelease(&thumbs(), Qt::Key_Delete);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_boxes.count() > 0; }, 60000));
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("これらの 2 個の項目をごみ箱に移動しますか?"));
    EXPECT_EQ(g_ItemArray.GetSize(), 5) << "answered no: nothing deleted";

    // A picture opened with a double click is not left selected whatever it
    // was before; the rest of the selection comes back as it was.
    context().Select(1, true);
    EXPECT_EQ(ContextSet(), (std::vector<int>{1, 2, 3}));
    QTest::mouseDClick(viewport(), Qt::LeftButton, Qt::NoModifier, CentreOf(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_view->IsViewerMode(); }, 60000));
    m_frame->OnCommand(cmd::BackToBrowser);
    Settle();
    EXPECT_EQ(ContextSet(), (std::vector<int>{2, 3}));
    EXPECT_EQ(DrawnSelected(), (std::vector<int>{2, 3}));
}

} // namespace
