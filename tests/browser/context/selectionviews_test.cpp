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
        return thumbs().Cell(index)->ContentRect().center() - thumbs().ScrollOffset();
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
                                .translated(-thumbs().ScrollOffset())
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
    const QRect first = thumbs().Cell(0)->ContentRect().translated(-thumbs().ScrollOffset());
    const QRect second = thumbs().Cell(1)->ContentRect().translated(-thumbs().ScrollOffset());
    const QPoint from(std::min(first.left(), second.left()) - 3, std::min(first.top(), second.top()) - 3);
    ASSERT_LT(thumbs().HitCell(from), 0);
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
    EXPECT_EQ(thumbs().SelectedIndices(), (std::vector<int>{2, 5}));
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

TEST_F(SelectionViewsTest, ListClicksWithCtrlAndShiftWriteTheContextAndShowItsSelection)
{
    AddPictureRows(5);
    Show(m_root);
    pane().ChangeDisplayMode(DM_LIST);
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_view->IsViewerMode(); }, 2000));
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_boxes.count() > 0; }, 2000));
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("これらの 2 個の項目をごみ箱に移動しますか?"));
    EXPECT_EQ(g_ItemArray.GetSize(), 5) << "answered no: nothing deleted";

    // A picture opened with a double click is not left selected whatever it
    // was before; the rest of the selection comes back as it was.
    context().Select(1, true);
    EXPECT_EQ(ContextSet(), (std::vector<int>{1, 2, 3}));
    QTest::mouseDClick(viewport(), Qt::LeftButton, Qt::NoModifier, CentreOf(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_view->IsViewerMode(); }, 2000));
    m_frame->OnCommand(cmd::BackToBrowser);
    Settle();
    EXPECT_EQ(ContextSet(), (std::vector<int>{2, 3}));
    EXPECT_EQ(DrawnSelected(), (std::vector<int>{2, 3}));
}

} // namespace
