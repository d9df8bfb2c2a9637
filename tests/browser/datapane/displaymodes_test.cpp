#include "browser/datapane/folderfixture.h"
#include "browser/listpane/datalistctrl.h"
#include "browser/listpane/datalistmodel.h"
#include "browser/mainview/mainviewpanes.h"
#include "browser/preview/previewpane.h"
#include "browser/thumbpane/dlgdeshakstrength.h"
#include "browser/thumbpane/dlgsimrelsimilarity.h"
#include "browser/thumbpane/thumbcell.h"
#include "browser/thumbpane/thumbviewlayout.h"
#include "platform/settings/profile.h"
#include "shell/mainframe/cmdui.h"
#include "shell/mainframe/commandids.h"
#include "shell/mainframe/framestatusbar.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <limits>

namespace {

class DisplayModeTest : public FolderDisplayTest
{
protected:
    CCmdUI Update(int id)
    {
        CCmdUI ui(id);
        m_frame->UpdateCmdUI(ui);
        return ui;
    }
    quint32 RootRowFlags()
    {
        FolderData row;
        row.FolderNo = m_root.FolderNo;
        EXPECT_TRUE(db().GetFolder(row));
        return row.ExtFlag;
    }
};

TEST_F(DisplayModeTest, ChosenModeIsKeptByTheFolderAcrossARestart)
{
    AddPictureRows(3);
    Show(m_root);
    ASSERT_EQ(pane().DisplayMode(), DM_MEDIUM);
    EXPECT_TRUE(Update(cmd::ModeMedium).Checked().value_or(false));
    EXPECT_TRUE(Update(cmd::ModeLarge).IsEnabled());
    EXPECT_TRUE(Update(cmd::ModeList).IsEnabled());
    m_frame->OnCommand(cmd::ModeList);
    EXPECT_EQ(pane().DisplayMode(), DM_LIST) << "the list is chosen from the menu";
    m_frame->OnCommand(cmd::ModeMedium);

    // The mode already shown does nothing: the entries are not reloaded.
    const ItemEntry* before = g_ItemArray.GetAt(0);
    m_frame->OnCommand(cmd::ModeMedium);
    EXPECT_EQ(g_ItemArray.GetAt(0), before);

    m_frame->OnCommand(cmd::ModeLarge);
    EXPECT_EQ(pane().DisplayMode(), DM_LARGE);
    EXPECT_NE(g_ItemArray.GetAt(0), before) << "reloaded";
    EXPECT_EQ(RootRowFlags() & 7, 4u);
    EXPECT_EQ(thumbs().Cell(0)->PictureSectionRect().height(), 88 + 10 + 3);

    // After a restart with another stored mode, the folder opens in mode 4.
    DropFrame();
    (void)WriteProfileInt(QStringLiteral("Browser"), QStringLiteral("RightMode"), DM_SMALL);
    MakeFrame();
    // The program opens the album again when it starts.
    ASSERT_TRUE(g_DesktopManager.OpenDesktop(NK_LOCAL_ALBUM, m_albumNo, false));
    ASSERT_FALSE(g_DesktopManager.LookupFolder(&db(), m_root, false));
    EXPECT_EQ(pane().DisplayMode(), DM_SMALL);
    Show(m_root);
    EXPECT_EQ(pane().DisplayMode(), DM_LARGE);
}

// Whatever mode was stored at the last exit, the folder shown after a restart
// fills the thumbnail view its mode selects, without a detour through the list.
TEST_F(DisplayModeTest, ThumbnailViewIsFilledAfterARestart)
{
    AddPictureRows(3);
    for (const int stored : {DM_MEDIUM, DM_LARGE, DM_LIST}) {
        SCOPED_TRACE(stored);
        DropFrame();
        (void)WriteProfileInt(QStringLiteral("Browser"), QStringLiteral("RightMode"), stored);
        MakeFrame();
        ASSERT_TRUE(g_DesktopManager.OpenDesktop(NK_LOCAL_ALBUM, m_albumNo, false));
        ASSERT_FALSE(g_DesktopManager.LookupFolder(&db(), m_root, false));
        Show(m_root);
        ASSERT_EQ(pane().DisplayMode(), DM_MEDIUM) << "a folder without a mode of its own";
        EXPECT_TRUE(thumbs().isVisible());
        EXPECT_FALSE(pane().ListCtrl()->isVisible());
        ASSERT_EQ(thumbs().CellCount(), 3);
        // The first cell's picture is drawn: its centre is not the background.
        (void)thumbs().viewport()->grab();
        Settle();
        const QImage shot = thumbs().viewport()->grab().toImage();
        const QPoint centre = thumbs().Cell(0)->GetPictureRect().center();
        EXPECT_NE(shot.pixelColor(centre), shot.pixelColor(shot.width() - 2, shot.height() - 2));
    }
}

// The frame's four sorts reach the list as they reach the thumbnails, checked by
// the sort in force.
TEST_F(DisplayModeTest, FrameSortsActOnTheList)
{
    AddPictureRows(3);
    Show(m_root);
    m_frame->OnCommand(cmd::ModeList);
    ASSERT_EQ(pane().DisplayMode(), DM_LIST);
    CDataListCtrl* list = pane().ListCtrl();
    ASSERT_NE(list, nullptr);
    auto titles = [list] {
        QStringList t;
        for (int r = 0; r < list->Model().rowCount(); ++r)
            t << list->Model().Text(r, 0);
        return t;
    };
    struct Step {
        int id, lastSort;
        QStringList order;
    };
    const Step steps[]{
        {cmd::SortTitleDown, 2, {"p02", "p01", "p00"}},
        {cmd::SortTitleUp, 1, {"p00", "p01", "p02"}},
    };
    for (const Step& step : steps) {
        EXPECT_TRUE(Update(step.id).IsEnabled()) << step.id;
        m_frame->OnCommand(step.id);
        EXPECT_TRUE(QTest::qWaitFor([&] { return titles() == step.order; }, 60000)) << step.id;
        EXPECT_EQ(m_frame->Settings().LastSort, step.lastSort) << step.id;
        EXPECT_TRUE(Update(step.id).Checked().value_or(false)) << step.id;
    }
}

TEST_F(DisplayModeTest, CaptionToggleKeepsTheSelectionAndTheMode)
{
    AddPictureRows(4);
    Show(m_root);
    thumbs().Cell(0)->SetSelected(true);
    thumbs().Cell(2)->SetSelected(true);
    ASSERT_TRUE(pane().ShowFlag(SF_TITLE));
    EXPECT_TRUE(Update(cmd::ShowTitle).Checked().value_or(false));
    m_frame->OnCommand(cmd::ShowTitle);
    EXPECT_FALSE(pane().ShowFlag(SF_TITLE));
    EXPECT_FALSE(Update(cmd::ShowTitle).Checked().value_or(true));
    EXPECT_EQ(thumbs().Input().SelectedIndices(), (std::vector<int>{0, 2}));
    EXPECT_TRUE(thumbs().Cell(0)->TitleRect().isEmpty());
    EXPECT_EQ(RootRowFlags() & 7, 3u) << "the mode is stored where the reload reads it";

    // Every caption off: the cell is the picture section alone.
    for (int id : {cmd::ShowComment, cmd::ShowDateTime, cmd::ShowImageSize})
        m_frame->OnCommand(id);
    const QSize box = ThumbPictureBox(DM_MEDIUM);
    EXPECT_EQ(thumbs().Cell(0)->GetCellSize(), QSize((box.width() + 12) & ~1, box.height() + 13));
    // Saved with the view.
    DropFrame();
    EXPECT_EQ(GetProfileInt(QStringLiteral("Browser"), QStringLiteral("ShowTitle"), 1), 0);
    EXPECT_EQ(GetProfileInt(QStringLiteral("Browser"), QStringLiteral("RightMode"), 0), DM_MEDIUM);
    MakeFrame();
    EXPECT_FALSE(pane().ShowFlag(SF_TITLE));
}

TEST_F(DisplayModeTest, RootsDisableTheCommandsAndSearchResultsShareOneMode)
{
    AddPictureRows(1);
    FolderData root;
    root.Kind = NK_LOCAL_ROOT;
    root.FolderNo = 0;
    Show(root);
    for (int id : {cmd::ModeSmall, cmd::ModeMedium, cmd::ModeLarge, cmd::ModeExtraLarge, cmd::ModeList}) {
        const CCmdUI ui = Update(id);
        EXPECT_FALSE(ui.IsEnabled()) << id;
        EXPECT_FALSE(ui.Checked().value_or(true)) << id;
    }
    for (int id : {cmd::ShowTitle, cmd::ShowComment, cmd::ShowTagIcon})
        EXPECT_FALSE(Update(id).IsEnabled()) << id;
    const int before = pane().DisplayMode();
    pane().Modes().ChangeDisplayMode(DM_SMALL);
    EXPECT_EQ(pane().DisplayMode(), before) << "nothing on a root";

    // The search results keep their mode in the frame's value, saved at once;
    // the folder row is left alone.
    ASSERT_TRUE(db().ClearSearchHits());
    ItemData any;
    ASSERT_TRUE(db().FirstFolderItem(m_root.FolderNo));
    bool end = false;
    ASSERT_TRUE(db().NextItem(any, end));
    (void)db().EndItem(); // a read cursor
    ASSERT_TRUE(db().AddSearchHit(any.ItemNo));
    FolderData search;
    search.Kind = NK_SEARCH_RESULT;
    search.FolderNo = 0;
    Show(search);
    ASSERT_EQ(thumbs().CellCount(), 1);
    const quint32 rowFlags = [&] {
        FolderData row;
        row.FolderNo = m_root.FolderNo;
        EXPECT_TRUE(db().GetFolder(row));
        return row.ExtFlag;
    }();
    m_frame->OnCommand(cmd::ModeSmall);
    EXPECT_EQ(pane().DisplayMode(), DM_SMALL);
    EXPECT_EQ(m_frame->Settings().SearchFolderExtFlag & 7, DM_SMALL);
    EXPECT_EQ(
        GetProfileInt(QStringLiteral("Browser"), QStringLiteral("SearchFolderExtFlag"), 0) & 7, DM_SMALL);
    FolderData row;
    row.FolderNo = m_root.FolderNo;
    ASSERT_TRUE(db().GetFolder(row));
    EXPECT_EQ(row.ExtFlag, rowFlags);
    // A caption toggle on the search result stores its mode there too.
    m_frame->OnCommand(cmd::ShowTagIcon);
    ASSERT_TRUE(db().GetFolder(row));
    EXPECT_EQ(row.ExtFlag, rowFlags) << "no folder row is written from a search result";
    Show(m_root);
    Show(search);
    EXPECT_EQ(pane().DisplayMode(), DM_SMALL);
}

// The list of the search results holds one selected row: a Ctrl-click, a
// Shift-click and select-all each leave one; an album folder's list takes
// several by the same gestures.
TEST_F(DisplayModeTest, SearchResultsInTheListAllowOneSelectedRow)
{
    const std::vector<ItemData> pics = AddPictureRows(4);
    ASSERT_TRUE(db().ClearSearchHits());
    for (const ItemData& p : pics)
        ASSERT_TRUE(db().AddSearchHit(p.ItemNo));
    FolderData search;
    search.Kind = NK_SEARCH_RESULT;
    search.FolderNo = 0;
    CDataListCtrl* list = pane().ListCtrl();
    auto click = [list](int row, Qt::KeyboardModifiers mods) {
        const QModelIndex at = list->Model().index(row, 0);
        list->scrollTo(at);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, mods, list->visualRect(at).center());
    };
    struct Case {
        const char* name;
        FolderData node;
        size_t afterCtrl, afterShift, afterAll; // rows selected
    };
    for (const Case& c : {Case{"search results", search, 1, 1, 1}, Case{"album folder", m_root, 2, 4, 4}}) {
        SCOPED_TRACE(c.name);
        Show(c.node);
        if (pane().DisplayMode() != DM_LIST)
            m_frame->OnCommand(cmd::ModeList);
        Settle();
        ASSERT_TRUE(pane().IsListViewActive());
        ASSERT_EQ(list->Model().rowCount(), 4);
        click(0, Qt::NoModifier);
        ASSERT_EQ(list->SelectedIndices().size(), 1u);
        click(1, Qt::ControlModifier);
        EXPECT_EQ(list->SelectedIndices().size(), c.afterCtrl);
        click(3, Qt::ShiftModifier);
        EXPECT_EQ(list->SelectedIndices().size(), c.afterShift);
        m_frame->OnCommand(cmd::SelectAll);
        EXPECT_EQ(list->SelectedIndices().size(), c.afterAll);
        EXPECT_EQ(pane().SelectedIndices().size(), c.afterAll);
        // A click without Shift, so that no later test finds Shift held down.
        click(0, Qt::NoModifier);
    }
}

TEST_F(DisplayModeTest, HigherSimilarityThresholdLeavesOnlyItsHits)
{
    const double similarity[]{0.86, 0.99, 0.90, 0.96};
    std::vector<qint32> numbers;
    ASSERT_TRUE(db().ClearSearchHits());
    for (const ItemData& item : AddPictureRows(4)) {
        numbers.push_back(item.ItemNo);
        ASSERT_TRUE(db().AddSimilarityHit(item.ItemNo, similarity[numbers.size() - 1]));
    }
    m_frame->Settings().SearchProcType = 2;
    FolderData search;
    search.Kind = NK_SEARCH_RESULT;
    search.FolderNo = 0;
    Show(search);
    EXPECT_TRUE(m_view->Panes().IsSimilarityBarShown());
    EXPECT_FALSE(m_view->Panes().IsStrengthBarShown());
    auto listed = [] {
        std::vector<qint32> out;
        for (qsizetype i = 0; i < g_ItemArray.GetSize(); ++i)
            out.push_back(g_ItemArray.GetAt(i)->Item.ItemNo);
        return out;
    };
    EXPECT_EQ(listed(), (std::vector<qint32>{numbers[1], numbers[3], numbers[2], numbers[0]}))
        << "highest similarity first";
    CDlgSimrelSimilarity& bar = thumbs().SimilarityBar();
    EXPECT_TRUE(bar.isVisible()) << "the bar of a similar-image result";
    EXPECT_FALSE(thumbs().StrengthBar().isVisible());
    EXPECT_EQ(bar.parentWidget(), m_view) << "a child of the view";
    thumbs().verticalScrollBar()->setValue(10);
    bar.Slider()->setValue(95); // as a drag of the slider ends
    Settle();
    EXPECT_EQ(listed(), (std::vector<qint32>{numbers[1], numbers[3]}));
    EXPECT_EQ(thumbs().CellCount(), 2);
    EXPECT_EQ(thumbs().Layout().ScrollOffset(), QPoint(0, 0));
    EXPECT_EQ(thumbs().Cell(0)->GetAnchor().y(), 2) << "from the top left";
    // Out-of-range values given to the bar change nothing.
    bar.SetSimilarity(120);
    Settle();
    EXPECT_EQ(thumbs().SimilarityValue(), 95);
    // 84 typed leaves the slider and filters with 84: every hit again.
    bar.Edit()->selectAll();
    QTest::keyClicks(bar.Edit(), QStringLiteral("84"));
    Settle();
    EXPECT_EQ(bar.Slider()->value(), 95);
    EXPECT_EQ(thumbs().SimilarityValue(), 84);
    EXPECT_EQ(listed(), (std::vector<qint32>{numbers[1], numbers[3], numbers[2], numbers[0]}));
    // Other nodes hide both bars.
    Show(m_root);
    EXPECT_FALSE(m_view->Panes().IsSimilarityBarShown());
    EXPECT_FALSE(bar.isVisible());
}

TEST_F(DisplayModeTest, StrengthBarFiltersABlurResultAndKeepsItsValue)
{
    const double strength[]{15.0, 3.0, 0.5};
    std::vector<qint32> numbers;
    ASSERT_TRUE(db().ClearSearchHits());
    for (const ItemData& item : AddPictureRows(3)) {
        numbers.push_back(item.ItemNo);
        ASSERT_TRUE(db().AddBlurHit(item.ItemNo, strength[numbers.size() - 1], -1.0));
    }
    m_frame->Settings().SearchProcType = 3;
    FolderData search;
    search.Kind = NK_SEARCH_RESULT;
    Show(search);
    CDlgDeshakStrength& bar = thumbs().StrengthBar();
    EXPECT_TRUE(bar.isVisible());
    EXPECT_FALSE(thumbs().SimilarityBar().isVisible());
    EXPECT_EQ(bar.GetStrength(), 1) << "the default";
    auto listed = [] {
        std::vector<qint32> out;
        for (qsizetype i = 0; i < g_ItemArray.GetSize(); ++i)
            out.push_back(g_ItemArray.GetAt(i)->Item.ItemNo);
        return out;
    };
    EXPECT_EQ(listed(), (std::vector<qint32>{numbers[0], numbers[1]})) << "above 1, strongest first";
    bar.Slider()->setValue(12);
    Settle();
    EXPECT_EQ(listed(), (std::vector<qint32>{numbers[0]}));
    bar.SetStrength(13);
    EXPECT_EQ(bar.GetStrength(), 12);

    // The value goes to the profile with the view and comes back with the next.
    DropFrame();
    EXPECT_EQ(GetProfileInt(QStringLiteral("Browser"), QStringLiteral("DeshakTebureVal"), 0), 12);
    MakeFrame();
    EXPECT_EQ(thumbs().StrengthBar().GetStrength(), 12);
    EXPECT_FALSE(thumbs().StrengthBar().isVisible());
}

// The similar-image and blur results' boxes stand at the thumbnails' bottom
// right corner, out of the cells' viewport: at every height of the pane, from
// one row (the default) to many, no caption in sight is under them, and the
// first row as the result appears, the last row scrolled to the end, are in
// sight whole, their pictures and captions uncut.
TEST_F(DisplayModeTest, ThresholdBoxesCoverNoCaptionAndCutNoRowAtAnyPaneHeight)
{
    const std::vector<ItemData> rows = AddPictureRows(40);
    // Where the user drags the separator above the preview to: the pane takes
    // the whole rows that fit above it.
    for (const int separator : {227, 350, 480, 740}) {
        const auto mouse = [&](QEvent::Type type, int y) {
            const QPoint at(m_view->Panes().SeparatePos1() + 40, y);
            QMouseEvent event(type, at, m_view->mapToGlobal(at), Qt::LeftButton,
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(m_view, &event);
        };
        mouse(QEvent::MouseButtonPress, m_view->Panes().SeparatePos2());
        mouse(QEvent::MouseMove, separator);
        mouse(QEvent::MouseButtonRelease, separator);
        Settle();
        for (const int kind : {2, 3}) {
            for (const int count : {5, 12, 40}) {
                ASSERT_TRUE(db().ClearSearchHits());
                for (int n = 0; n < count; ++n) {
                    const ItemData& item = rows[size_t(n)];
                    if (kind == 2)
                        ASSERT_TRUE(db().AddSimilarityHit(item.ItemNo, 0.99));
                    else
                        ASSERT_TRUE(db().AddBlurHit(item.ItemNo, 8.0, -1.0));
                }
                // The result comes after the album's folder, as a search run
                // from the browser shows it; the view keeps its scroll from one
                // folder to the next, and a result seen first is at its top.
                Show(m_root);
                thumbs().verticalScrollBar()->setValue(0);
                Settle();
                m_frame->Settings().SearchProcType = kind;
                FolderData search;
                search.Kind = NK_SEARCH_RESULT;
                Show(search);
                SCOPED_TRACE(testing::Message()
                    << "separator " << separator << ", pane height " << pane().height() << ", search " << kind
                    << ", " << count << " hits");
                QWidget& box = kind == 2 ? static_cast<QWidget&>(thumbs().SimilarityBar())
                                         : static_cast<QWidget&>(thumbs().StrengthBar());
                ASSERT_TRUE(box.isVisible());
                ASSERT_GE(thumbs().CellCount(), count);
                QWidget* viewport = thumbs().viewport();
                const QRect viewportInView(viewport->mapTo(m_view, QPoint(0, 0)), viewport->size());
                EXPECT_FALSE(viewportInView.intersects(box.geometry()))
                    << "viewport " << viewportInView.y() << "+" << viewportInView.height() << " box "
                    << box.geometry().y();
                // The box stands in the data pane, in sight.
                EXPECT_TRUE(pane().geometry().contains(box.geometry()));
                // Every caption of every cell in sight, in the view's coordinates.
                const auto expectCaptionsClear = [&](const char* when) {
                    SCOPED_TRACE(when);
                    const QPoint offset = thumbs().Layout().ScrollOffset();
                    int captions = 0;
                    for (int i = 0; i < thumbs().CellCount(); ++i) {
                        const CThumbCell* cell = thumbs().Cell(i);
                        const QPoint at = cell->ContentRect().topLeft() - offset;
                        for (const QRect& part : {cell->TitleRect(), cell->CommentRect(), cell->DateRect(),
                                 cell->SizeRect(), cell->PictureSectionRect()}) {
                            if (part.isEmpty())
                                continue;
                            // The part of the caption the viewport shows.
                            const QRect inView = part.translated(at).intersected(viewport->rect());
                            if (inView.isEmpty())
                                continue;
                            const QRect r(viewport->mapTo(m_view, inView.topLeft()), inView.size());
                            ++captions;
                            EXPECT_FALSE(r.intersects(box.geometry()))
                                << "cell " << i << " part " << r.x() << "," << r.y() << " " << r.width()
                                << "x" << r.height() << " box " << box.geometry().x() << ","
                                << box.geometry().y();
                        }
                    }
                    EXPECT_GT(captions, 0);
                };
                // The cells of a row stand whole in the viewport: the first row
                // as the result appears, the last row scrolled to the end.
                const auto expectRowWhole = [&](const char* when, int rowTop) {
                    SCOPED_TRACE(when);
                    const QPoint offset = thumbs().Layout().ScrollOffset();
                    int whole = 0;
                    for (int i = 0; i < thumbs().CellCount(); ++i) {
                        const CThumbCell* cell = thumbs().Cell(i);
                        if (cell->ContentRect().top() != rowTop)
                            continue;
                        const QRect r = cell->ContentRect().translated(-offset);
                        EXPECT_TRUE(viewport->rect().contains(r))
                            << "cell " << i << " at " << r.x() << "," << r.y() << " " << r.width() << "x"
                            << r.height() << " in a viewport of " << viewport->width() << "x"
                            << viewport->height();
                        const QRect date
                            = cell->DateRect().translated(cell->ContentRect().topLeft() - offset);
                        EXPECT_TRUE(date.isEmpty() || viewport->rect().contains(date));
                        ++whole;
                    }
                    EXPECT_GT(whole, 0);
                };
                expectCaptionsClear("as the result appears");
                int firstRowTop = std::numeric_limits<int>::max();
                for (int i = 0; i < thumbs().CellCount(); ++i)
                    firstRowTop = std::min(firstRowTop, thumbs().Cell(i)->ContentRect().top());
                expectRowWhole("the first row as the result appears", firstRowTop);
                QScrollBar* vbar = thumbs().verticalScrollBar();
                vbar->setValue(vbar->maximum());
                Settle();
                int lastRowTop = 0;
                for (int i = 0; i < thumbs().CellCount(); ++i)
                    lastRowTop = std::max(lastRowTop, thumbs().Cell(i)->ContentRect().top());
                expectCaptionsClear("scrolled to the end");
                expectRowWhole("the last row scrolled to the end", lastRowTop);
            }
        }
    }
}

// A row clicked in the list is the item the preview shows and the status bar
// describes, as a thumbnail clicked in the thumbnail view is.
TEST_F(DisplayModeTest, AClickedListRowReachesThePreviewAndTheStatusBar)
{
    const ItemData wide = Import(Picture(QStringLiteral("wide.jpg"), 200, 100));
    const ItemData small = Import(Picture(QStringLiteral("small.jpg"), 120, 90));
    Show(m_root);
    pane().Modes().ChangeDisplayMode(DM_LIST);
    Settle();
    CDataListCtrl* list = pane().ListCtrl();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->isVisible());
    ASSERT_TRUE(m_view->IsPreviewPaneShown());
    for (const ItemData& item : {small, wide, small}) {
        SCOPED_TRACE(item.Title.toStdString());
        const int index = IndexOf(item.ItemNo);
        const QModelIndex cell = list->Model().index(list->FindRow(index), 0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(cell).center());
        Settle();
        EXPECT_EQ(pane().SelectedIndices(), std::vector<int>{index});
        EXPECT_EQ(m_view->Preview()->GetCurrentItemIndex(), index);
        EXPECT_EQ(m_frame->StatusPanes().PaneText(2100),
            item.ItemNo == small.ItemNo ? QStringLiteral("120 x 90") : QStringLiteral("200 x 100"));
    }
}

// Items a lower layer added to the shown folder (a scan) are appended to the
// shown list, the last one selected and shown, the others kept where they were.
TEST_F(DisplayModeTest, AddedItemsAreAppendedAndTheLastIsShown)
{
    const ItemData first = Import(Picture(QStringLiteral("first.jpg")));
    Show(m_root);
    ASSERT_EQ(g_ItemArray.GetSize(), 1);
    const ItemData a = Import(Picture(QStringLiteral("a.jpg"), 120, 90));
    const ItemData b = Import(Picture(QStringLiteral("b.jpg"), 90, 120));
    ASSERT_EQ(g_ItemArray.GetSize(), 1) << "the import alone shows nothing";
    m_view->entriesAdded({a.ItemNo, b.ItemNo});
    Settle();
    ASSERT_EQ(g_ItemArray.GetSize(), 3);
    EXPECT_GE(IndexOf(first.ItemNo), 0);
    EXPECT_GE(IndexOf(a.ItemNo), 0);
    EXPECT_EQ(thumbs().CellCount(), 3);
    const int last = IndexOf(b.ItemNo);
    ASSERT_GE(last, 0);
    EXPECT_EQ(pane().SelectedIndices(), std::vector<int>{last});
    EXPECT_EQ(m_view->Preview()->GetCurrentItemIndex(), last);
}

} // namespace
