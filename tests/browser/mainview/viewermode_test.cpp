// Viewer mode of the main view with a recording viewer: what entering and leaving
// do to the bars, the menu, the keys, the folder, the selection and the request
// queue, and how the viewer's commands are routed.
#include "browser/context/browsercontext.h"
#include "browser/datapane/folderfixture.h"
#include "browser/mainview/recordingviewer.h"
#include "browser/mainview/viewermodeswitch.h"
#include "browser/preview/previewpane.h"
#include "pipeline/crypto/encryptfile.h"
#include "shell/commands/commandregistry.h"
#include "shell/mainframe/accelerators.h"
#include "shell/mainframe/appbar.h"
#include "shell/mainframe/cmdui.h"
#include "shell/mainframe/commandids.h"
#include "shell/mainframe/externalrequests.h"
#include "shell/mainframe/framemenu.h"
#include "shell/mainframe/modeaccelerators.h"
#include "shell/mainframe/skintoolbar.h"
#include "shell/mainframe/toolbartable.h"
#include "shell/requests/requestbusy.h"

#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTest>

namespace {

// Runs a real main frame whose viewer is a recording double, and compares the entries that double
// writes with the state of the bars, menus, key tables and item list. A visit goes one way: Open()
// sets the kind on the frame and has the thumbnail pane open an item, and a command such as
// BackToBrowser, or closing the frame, ends it. The log grows across visits, so the tests clear it
// just before the step whose entries they compare. The viewer is kept from one visit to the next,
// so tool, focus, lock and slideshow values set on it carry over until changed.
const QString kDeleted = QStringLiteral("データが存在していません。他のユーザーに消された可能性があります。");

class ViewerModeTest : public FolderDisplayTest
{
protected:
    void BeforeFrame() override
    {
        // The seam gets the address of m_viewers and not a copy, so what the tests read from
        // m_viewers.last and m_viewers.log is what the view caused. It is set in this hook so that
        // the frame and its view are built with it in place.
        m_viewerSeam = std::make_unique<ScopedSeams>(SeamSet().set<IViewerFactory>(&m_viewers));
    }
    void TearDown() override
    {
        // The busy flag is a global that entering sets to 1 and leaving sets back to 0. Several
        // tests end while still in the viewer, and without this reset the flag would stay 1 for
        // the tests that run after them.
        g_bRequestBusy = 0;
        FolderDisplayTest::TearDown();
    }
    // Valid only once a viewer has been made, which the first opening does; before that, last is
    // null and this would dereference it.
    RecordingViewer& viewer() { return *m_viewers.last; }
    // The factory holds the log, so it can be read and cleared before there is a viewer.
    QStringList& log() { return m_viewers.log; }
    bool Visible(int bar) const { return m_frame->ToolBar(bar)->isVisible(); }
    QStringList MenuTitles() const
    {
        QStringList titles;
        for (QAction* a : m_frame->menuBar()->actions())
            titles << a->text();
        return titles;
    }
    // Three pictures shown, the second one selected.
    void ShowThree()
    {
        // The fixture names the rows p00, p01 and p02, so m_items[1] is the p01 that appears in
        // the log's "open" entries.
        m_items = AddPictureRows(3);
        Show(m_root);
        ASSERT_EQ(g_ItemArray.GetSize(), 3);
        thumbs().Cell(1)->SetSelected(true);
    }
    // Opens the item at this position of the shown list and tells whether the view really entered
    // the viewer, so a refused opening gives false. The kind travels through the frame's
    // m_nViewerMode, as the pane's call has no parameter for it, and must be set first. Kind 0
    // views, 1 edits, 2 and 3 are the makers, 3 being the icon maker. Leaving puts the field back
    // to 0, hence it is set anew for every opening.
    bool Open(int index, int kind)
    {
        m_frame->m_nViewerMode = kind;
        pane().OpenItemWithPassword(index);
        return m_view->IsViewerMode();
    }
    // Asks the frame for a command's present state with a fresh CCmdUI, so nothing is left over
    // from an earlier query. Checked() is an optional: it stays without a value when no check
    // state was given, which differs from being unchecked.
    CCmdUI Update(int id)
    {
        CCmdUI ui(id);
        m_frame->UpdateCmdUI(ui);
        return ui;
    }

    // Declared before the seam that points to it: members are destroyed in reverse order, so the
    // seam is gone before the factory is.
    RecordingViewerFactory m_viewers;
    std::unique_ptr<ScopedSeams> m_viewerSeam;
    std::vector<ItemData> m_items;
};

TEST_F(ViewerModeTest, TheViewerIsMadeOnceWhenAnItemIsFirstOpenedInIt)
{
    ShowThree();
    m_frame->show();
    // Lets the events queued by showing the window run, so that a viewer made on show or on first
    // paint would be caught by the checks below.
    QCoreApplication::processEvents();
    (void)Update(cmd::ViewerCopy);
    EXPECT_EQ(m_viewers.last, nullptr) << "a browser that opened nothing has made no viewer";
    EXPECT_EQ(m_view->findChild<QWidget*>(QStringLiteral("ViewerWnd")), nullptr);

    ASSERT_TRUE(Open(1, 0));
    ASSERT_NE(m_viewers.last, nullptr);
    // The pointer is kept to compare after the second visit; an equal address there means the
    // factory was not asked for another viewer.
    RecordingViewer* made = m_viewers.last;
    EXPECT_EQ(viewer().m_folder, m_albumDir + u'/');
    QWidget* window = m_view->findChild<QWidget*>(QStringLiteral("ViewerWnd"));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    // Viewing fills the whole view; editing, tested further down, leaves a margin around the
    // viewer.
    EXPECT_EQ(window->geometry(), m_view->rect());
    EXPECT_FALSE(pane().isVisible());

    m_frame->OnCommand(cmd::BackToBrowser);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(pane().isVisible());
    ASSERT_TRUE(Open(2, 0));
    EXPECT_EQ(m_viewers.last, made) << "the viewer is made once and kept";
    EXPECT_TRUE(window->isVisible());
}

TEST_F(ViewerModeTest, AnItemDeletedMeanwhileChangesNothing)
{
    ShowThree();
    // The row goes from the database only. The pane still lists the item, so the opening has to
    // notice by itself that it is gone.
    ASSERT_TRUE(db().DeleteItem(m_items[1].ItemNo));
    EXPECT_FALSE(Open(1, 0));
    EXPECT_EQ(m_boxes.lastText(), kDeleted);
    EXPECT_EQ(m_frame->m_nViewerMode, 0);
    // "settings" is logged on entering before the item is opened; its absence shows that entering
    // had not begun.
    EXPECT_FALSE(log().contains(QStringLiteral("settings")));
    EXPECT_TRUE(Visible(kNavigationBarId));
    EXPECT_TRUE(m_frame->GetAppBar()->isVisible());
    // 128 is the number of both the browser's menu and its key table; the tests of leaving expect
    // the same two.
    EXPECT_EQ(m_frame->Menus().CurrentMenu(), 128);
    EXPECT_EQ(m_frame->Accelerators().ActiveTable(), 128);
    EXPECT_TRUE(pane().isVisible());
    // The viewer exists even after the refusal, so its widget can be asked, but it stays hidden.
    EXPECT_FALSE(m_view->Viewer()->Widget()->isVisible());
}

TEST_F(ViewerModeTest, EditingShowsItsBarsByTheirFlagsAndLeavingPutsTheBrowserBack)
{
    // The user hid the edit bar last time and the favourites bar in the browser.
    (void)WriteProfileInt(QStringLiteral("Browser"), QStringLiteral("EditToolBarShow"), 0);
    ShowThree();
    // Hidden before the visit, so that returning has to restore the earlier state of the bars
    // instead of simply showing them all.
    m_frame->GetFavoritesToolBar()->hide();
    g_bRequestBusy = 0;

    ASSERT_TRUE(Open(1, 1));
    // Compares just the first five entries, in order: the kind and the settings reach the viewer
    // before the item is opened, then come the folder's strip and the drawing settings bar. What
    // is logged later in the entry is left open.
    EXPECT_EQ(log().mid(0, 5),
        (QStringList{"mode 1", "settings", "open p01 5",
            QStringLiteral("strip 0 %1 %2").arg(m_root.FolderNo).arg(m_items[1].ItemNo), "bar:create"}));
    EXPECT_EQ(viewer().m_folder, m_albumDir + u'/');
    EXPECT_EQ(g_bRequestBusy, 1) << "requests wait during the visit";
    // The flag written as 0 above keeps the edit bar hidden, while the annotation bar, for which
    // this test wrote no flag, is shown.
    EXPECT_FALSE(Visible(kImageEditBarId));
    EXPECT_TRUE(Visible(kAnnotationBarId));
    EXPECT_TRUE(Visible(kViewerImageBarId));
    EXPECT_FALSE(Visible(kStandbyBarId));
    for (int bar : {kNavigationBarId, kPreviewImageBarId, kFavoritesBarId, kOperationBarId, kAppBarId})
        EXPECT_FALSE(Visible(bar)) << bar;
    EXPECT_EQ(m_frame->Menus().CurrentMenu(), 263);
    EXPECT_EQ(m_frame->Accelerators().ActiveTable(), 263);
    EXPECT_EQ(MenuTitles().size(), 5);
    EXPECT_FALSE(pane().isVisible());
    EXPECT_FALSE(m_view->TabPane()->isVisible());
    EXPECT_TRUE(m_view->Viewer()->Widget()->isVisible());
    // Editing keeps a margin of 8 on each side, so both sizes shrink by 16: a view 800 wide gives
    // a viewer from x = 8 with a width of 784.
    EXPECT_EQ(
        m_view->Viewer()->Widget()->geometry(), QRect(8, 8, m_view->width() - 16, m_view->height() - 16));
    EXPECT_FALSE(Update(cmd::SelectAll).IsEnabled()) << "browser commands are not the viewer's";

    // During the visit the user hides the annotation bar; the folder gains an
    // item, which the browser shows on return.
    m_frame->OnCommand(cmd::ViewAnnotationBar);
    EXPECT_FALSE(Visible(kAnnotationBarId));
    ItemData added;
    added.Title = QStringLiteral("added");
    added.Ext = QStringLiteral("jpg");
    added.ItemType = IT_PICTURE;
    added.FolderNo = m_root.FolderNo;
    // Goes into the database and not into g_ItemArray, so the count of 4 after the return can only
    // come from listing the folder again.
    ASSERT_TRUE(db().AddItem(added));
    log().clear();

    m_frame->OnCommand(cmd::BackToBrowser);
    EXPECT_FALSE(m_view->IsViewerMode());
    // The edits are saved before the viewer is told to leave, and nothing else is logged on the
    // way out.
    EXPECT_EQ(log(), (QStringList{"save", "leave"}));
    // Each default passed here is the opposite of the expected value: a flag that was never
    // written would read as 1 here and fail. The same holds for the two reads that follow.
    EXPECT_EQ(GetProfileInt(QStringLiteral("Browser"), QStringLiteral("AnnToolBarShow"), 1), 0);
    EXPECT_EQ(GetProfileInt(QStringLiteral("Browser"), QStringLiteral("EditToolBarShow"), 1), 0);
    EXPECT_EQ(GetProfileInt(QStringLiteral("Browser"), QStringLiteral("ViewerImageToolBarShow"), 0), 1);
    for (int bar : {kViewerImageBarId, kImageEditBarId, kAnnotationBarId})
        EXPECT_FALSE(Visible(bar)) << bar;
    for (int bar : {kNavigationBarId, kPreviewImageBarId, kOperationBarId, kAppBarId})
        EXPECT_TRUE(Visible(bar)) << bar;
    EXPECT_FALSE(Visible(kFavoritesBarId)) << "hidden before the visit";
    EXPECT_EQ(m_frame->Menus().CurrentMenu(), 128);
    EXPECT_EQ(m_frame->Accelerators().ActiveTable(), 128);
    EXPECT_EQ(MenuTitles().size(), 6);
    EXPECT_EQ(g_ItemArray.GetSize(), 4) << "the folder was shown again";
    // The position is looked up by item number, because the new listing has one more item and the
    // selected one need not be at index 1 any more.
    EXPECT_EQ(pane().SelectedIndices(), (std::vector<int>{IndexOf(m_items[1].ItemNo)}))
        << "the selection came back";
    EXPECT_TRUE(pane().isVisible());
    EXPECT_TRUE(m_view->TabPane()->isVisible());
    EXPECT_FALSE(m_view->Viewer()->Widget()->isVisible());
    EXPECT_EQ(g_bRequestBusy, 0);
    EXPECT_EQ(m_frame->m_nViewerMode, 0);

    // A request that arrives during a visit waits for its end.
    ASSERT_TRUE(Open(1, 0));
    // The request is queued by hand while the busy flag is 1; the queue being empty after the
    // return shows that leaving both clears the flag and gets the waiting work served.
    m_frame->Requests().m_saPX2ConvertQueue << QStringLiteral("request");
    m_frame->OnCommand(cmd::BackToBrowser);
    EXPECT_TRUE(m_frame->Requests().m_saPX2ConvertQueue.isEmpty()) << "the dispatcher served the request";
    EXPECT_EQ(g_bRequestBusy, 0);
}

TEST_F(ViewerModeTest, TheMakersAndViewingTakeTheirOwnMenusBarsAndTools)
{
    ShowThree();
    // What each kind is expected to bring: its menu and key table, the bars shown, the entry of
    // the tool chosen on entering, and the entry written on leaving, empty when nothing is to be
    // saved. The numbers differ for menu and keys in one row: kind 3 has menu 266 but shares key
    // table 265 with kind 2.
    struct Case {
        int kind;
        int menu, accelerators;
        std::vector<int> shown;
        QString first;
        QString leaving;
    } cases[]{
        {0, 137, 137, {}, QStringLiteral("tool 3010"), QString()},
        {2, 265, 265, {kStandbyBarId, kViewerImageBarId}, QStringLiteral("tool 3064"),
            QStringLiteral("save")},
        {3, 266, 265, {kIconMakerBarId, kViewerImageBarId}, QStringLiteral("tool 3071"),
            QStringLiteral("export icon")},
    };
    for (const Case& c : cases) {
        log().clear();
        ASSERT_TRUE(Open(0, c.kind)) << c.kind;
        EXPECT_EQ(m_frame->Menus().CurrentMenu(), c.menu);
        EXPECT_EQ(m_frame->Accelerators().ActiveTable(), c.accelerators);
        // Goes over all five bars and not just the listed ones, so a bar left over from the
        // previous kind fails too; a count of 1 means the row lists the bar.
        for (int bar : {kImageEditBarId, kAnnotationBarId, kStandbyBarId, kIconMakerBarId, kViewerImageBarId})
            EXPECT_EQ(Visible(bar), std::count(c.shown.begin(), c.shown.end(), bar) == 1)
                << c.kind << " " << bar;
        EXPECT_TRUE(log().contains(c.first)) << c.kind << qPrintable(log().join(u','));
        // Of these three kinds, viewing alone is given the folder's strip to step through.
        EXPECT_EQ(log().contains(QStringLiteral("strip 0 %1 %2").arg(m_root.FolderNo).arg(m_items[0].ItemNo)),
            c.kind == 0);
        EXPECT_FALSE(log().contains(QStringLiteral("bar:create")));
        if (c.kind == 0) {
            EXPECT_EQ(m_view->Viewer()->Widget()->geometry(), m_view->rect());
        }
        m_frame->OnCommand(cmd::BackToBrowser);
        EXPECT_FALSE(m_view->IsViewerMode());
        if (!c.leaving.isEmpty()) {
            EXPECT_TRUE(log().contains(c.leaving)) << c.kind;
        }
        // Adds up both ways of storing, so a kind uses one of them once and not both: for kind 3
        // it is 0 saves plus 1 icon export, for viewing 0 plus 0.
        EXPECT_EQ(log().count(QStringLiteral("save")) + log().count(QStringLiteral("export icon")),
            c.leaving.isEmpty() ? 0 : 1);
    }
    // Kind 0 in the zoom tool keeps it.
    viewer().m_tool = 3;
    log().clear();
    ASSERT_TRUE(Open(0, 0));
    EXPECT_FALSE(log().contains(QStringLiteral("tool 3010")));
}

TEST_F(ViewerModeTest, TheCalendarStaysShownAndItsDayIsShownAgain)
{
    ShowThree();
    m_frame->Settings().m_bCalendarView = true;
    // The fixture's three pictures fall on this day, as the count after the return shows.
    m_view->SetCalendarSelectedDay(QDate(2007, 1, 1));
    ASSERT_TRUE(Open(0, 0));
    m_frame->OnCommand(cmd::BackToBrowser);
    auto* tabs = qobject_cast<QTabWidget*>(m_view->TabPane());
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->currentIndex(), 1);
    ItemFilterData filter;
    FolderData node;
    // The selection is read back after the return to see that the day's filter is in force, and
    // not just the calendar tab in front.
    g_DesktopManager.GetSelection(&node, &filter);
    EXPECT_EQ(filter.mode, 4) << "the day's filter";
    EXPECT_EQ(g_ItemArray.GetSize(), 3);

    // Outside the day nothing is listed.
    m_view->SetCalendarSelectedDay(QDate(2007, 1, 2));
    ASSERT_TRUE(Open(0, 0));
    m_frame->OnCommand(cmd::BackToBrowser);
    EXPECT_EQ(g_ItemArray.GetSize(), 0);
    EXPECT_EQ(tabs->currentIndex(), 1);
}

TEST_F(ViewerModeTest, ASimilarSearchResultGetsItsBarBack)
{
    ShowThree();
    // With a search result selected, the search type decides the bar that comes back: 2 gives the
    // similarity bar, 3 the strength bar, and never both.
    for (int proc : {2, 3}) {
        m_frame->Settings().SearchProcType = proc;
        Show(m_root);
        ASSERT_TRUE(Open(0, 0));
        EXPECT_FALSE(m_view->Panes().IsSimilarityBarShown());
        FolderData results;
        results.Kind = NK_SEARCH_RESULT;
        // Swapped in during the visit, so the bar shown on return must follow the selection at
        // that moment and not the folder the item was opened from.
        g_DesktopManager.SetSelection(results, nullptr);
        m_frame->OnCommand(cmd::BackToBrowser);
        EXPECT_EQ(m_view->Panes().IsSimilarityBarShown(), proc == 2) << proc;
        EXPECT_EQ(m_view->Panes().IsStrengthBarShown(), proc == 3) << proc;
    }
}

TEST_F(ViewerModeTest, LeavingARunningSlideshowStopsItAndEndsFullScreenOnlyWhenOn)
{
    ShowThree();
    // The third case tells the two effects apart: with no slideshow running, SlideEnd still leaves
    // the viewer but stops nothing and keeps full screen.
    struct Case {
        bool running, fullScreen;
    } cases[]{{true, true}, {true, false}, {false, true}};
    for (const Case& c : cases) {
        ASSERT_TRUE(Open(0, 0));
        if (c.fullScreen)
            m_frame->OnCommand(cmd::FullScreen);
        ASSERT_EQ(m_frame->IsFullScreen(), c.fullScreen);
        // Set directly on the viewer, so no play command adds entries or changes the bars.
        viewer().m_slideState = c.running ? 1 : 0;
        log().clear();
        m_frame->OnCommand(cmd::SlideEnd);
        EXPECT_FALSE(m_view->IsViewerMode());
        EXPECT_EQ(log().contains(QStringLiteral("stop")), c.running);
        // Full screen ends only together with a running slideshow: {true, true} gives true &&
        // !true, so off, while {false, true} gives true && !false, so still on.
        EXPECT_EQ(m_frame->IsFullScreen(), c.fullScreen && !c.running) << c.running << c.fullScreen;
        // FullScreen is a switch, so it is sent only while on; otherwise it would turn full screen
        // on for the next case.
        if (m_frame->IsFullScreen())
            m_frame->OnCommand(cmd::FullScreen);
        EXPECT_FALSE(Visible(kFullScreenBarId));
    }
}

TEST_F(ViewerModeTest, CommandsGoToTheViewerAndItsStatesCheckThem)
{
    ShowThree();
    ASSERT_TRUE(Open(0, 0));
    log().clear();
    // The Edit commands go to the text pane while it has the focus.
    m_frame->OnCommand(cmd::ViewerCopy);
    viewer().m_infoFocus = true;
    m_frame->OnCommand(cmd::ViewerCopy);
    EXPECT_EQ(log(), (QStringList{"canvas 3042", "info 3042"}));
    // With the focus in the text pane, undo is offered; once the focus is back on the canvas, the
    // viewer's own undo state decides, and 2 means that the last change was undone.
    EXPECT_TRUE(m_view->OffersUndo());
    viewer().m_infoFocus = false;
    viewer().m_undoState = 2;
    EXPECT_FALSE(m_view->OffersUndo());

    struct Play {
        int command, state;
    } plays[]{{cmd::SlidePlay, 1}, {cmd::SlideReverse, 2}, {cmd::SlideFastForward, 3}, {cmd::SlideRewind, 4},
        {cmd::SlidePause, 5}};
    for (const Play& p : plays) {
        m_frame->OnCommand(p.command);
        EXPECT_EQ(viewer().m_slideState, p.state);
        // After each command all five are queried, so exactly the one whose state matches may be
        // checked. A command with no check state counts as unchecked here.
        for (const Play& q : plays)
            EXPECT_EQ(Update(q.command).Checked().value_or(false), q.state == p.state)
                << p.command << q.command;
    }
    m_frame->OnCommand(cmd::SlideStop);
    EXPECT_FALSE(Update(cmd::SlidePause).IsEnabled()) << "nothing to pause";
    EXPECT_TRUE(Update(cmd::SlideStop).IsEnabled());
    log().clear();
    m_frame->OnCommand(cmd::ViewerNext);
    m_frame->OnCommand(cmd::ViewerPrev);
    m_frame->OnCommand(cmd::ViewerPaneImageText);
    EXPECT_EQ(log(), (QStringList{"next", "previous", "tool 3048"}));
    EXPECT_TRUE(Update(cmd::ViewerPaneImageText).Checked().value_or(false));
    // The default is true on purpose: the command must be given an explicit unchecked state, as
    // having none would fail.
    EXPECT_FALSE(Update(cmd::ViewerPaneImage).Checked().value_or(true));

    // The bars of viewing: the slideshow bar here; the edit bar's switch acts
    // only in edit mode.
    m_frame->OnCommand(cmd::ViewSlideShowBar);
    EXPECT_TRUE(Visible(kSlideShowBarId));
    EXPECT_TRUE(Update(cmd::ViewSlideShowBar).Checked().value_or(false));
    m_frame->OnCommand(cmd::ViewImageEditBar);
    EXPECT_FALSE(Visible(kImageEditBarId));
    // Outside edit mode the item has no check state at all, which is why has_value() is tested and
    // not the value.
    EXPECT_FALSE(Update(cmd::ViewImageEditBar).Checked().has_value());
    m_frame->OnCommand(cmd::BackToBrowser);
    EXPECT_FALSE(Visible(kSlideShowBarId)) << "the viewer's bars stay with the viewer";
    EXPECT_FALSE(Update(cmd::BackToBrowser).IsEnabled());
    EXPECT_FALSE(Update(cmd::SlidePlay).IsEnabled());
}

TEST_F(ViewerModeTest, TheEditMenuOpensWithUndoOrRedoAsTheViewerOffers)
{
    ShowThree();
    ASSERT_TRUE(Open(1, 1));
    // The Edit menu is second in the bar, at index 1.
    QMenu* edit = m_frame->menuBar()->actions().at(1)->menu();
    ASSERT_NE(edit, nullptr);
    // What the menu shows when it opens: its first item, and how many undo or
    // redo items it holds.
    auto opened = [&](int* undoItems) {
        // Emitted by hand, since the menu is not really popped up; its first item is set for the
        // viewer's state at this signal. The count then shows that undo and redo replace each
        // other and do not pile up.
        emit edit->aboutToShow();
        *undoItems = 0;
        for (QAction* a : edit->actions())
            if (a->data().toInt() == cmd::ViewerUndo || a->data().toInt() == cmd::ViewerRedo)
                ++*undoItems;
        return edit->actions().first();
    };
    int count = 0;
    QAction* top = opened(&count);
    EXPECT_EQ(top->data().toInt(), cmd::ViewerUndo);
    EXPECT_EQ(top->text(), QStringLiteral("元に戻す(&U)\tCtrl+Z"));
    EXPECT_EQ(count, 1);

    // The last change was undone: redo takes the place, and goes to the canvas.
    viewer().m_undoState = 2;
    // The top item is taken again from every opening, as the one from the opening before may no
    // longer be the menu's first.
    top = opened(&count);
    EXPECT_EQ(top->data().toInt(), cmd::ViewerRedo);
    EXPECT_EQ(top->text(), QStringLiteral("やり直し(&U)\tCtrl+Z"));
    EXPECT_EQ(count, 1);
    log().clear();
    top->trigger();
    EXPECT_EQ(log(), QStringList{QStringLiteral("canvas 3039")});

    // A text field of the information pane offers undo again.
    viewer().m_infoFocus = true;
    // The undo state is still 2, so undo can only come from the focus, which takes precedence over
    // the canvas.
    top = opened(&count);
    EXPECT_EQ(top->data().toInt(), cmd::ViewerUndo);
    EXPECT_EQ(count, 1);
}

// Viewing's Edit menu acts on the text fields and says so, with the keys of
// its items; the icon maker's 操作ツールバー item switches the icon maker's bar.
TEST_F(ViewerModeTest, TheTextMenuOfViewingAndTheIconMakersBarItem)
{
    ShowThree();
    ASSERT_TRUE(Open(0, 0));
    QAction* editTop = m_frame->menuBar()->actions().at(1);
    EXPECT_EQ(editTop->text(), QStringLiteral("ﾃｷｽﾄ編集(&E)"));
    emit editTop->menu()->aboutToShow();
    QStringList texts;
    for (QAction* a : editTop->menu()->actions())
        if (!a->isSeparator())
            texts << a->text();
    // Compared as a whole list, so the order of the items and the key names after the tabs count
    // as well; separators were left out above.
    EXPECT_EQ(texts,
        (QStringList{QStringLiteral("元に戻す(&U)\tCtrl+Z"), QStringLiteral("切り取り(&T)\tCtrl+X"),
            QStringLiteral("コピー(&C)\tCtrl+C"), QStringLiteral("貼り付け(&P)\tCtrl+V"),
            QStringLiteral("削除(&D)\tDel"), QStringLiteral("全てを選択(&A)\tCtrl+A")}));
    m_frame->OnCommand(cmd::BackToBrowser);

    ASSERT_TRUE(Open(0, 3));
    ASSERT_TRUE(Visible(kIconMakerBarId));
    QAction* barItem = nullptr;
    // Found by its text among the items of all top menus, so the test does not depend on the
    // item's place.
    for (QAction* top : m_frame->menuBar()->actions())
        if (top->menu())
            for (QAction* a : top->menu()->actions())
                if (a->text() == QStringLiteral("操作ツールバー(&O)"))
                    barItem = a;
    ASSERT_NE(barItem, nullptr);
    // Brings the enabled and checked states of the menu items up to date; it is needed after each
    // change too, before the check mark is read again.
    Commands().Refresh();
    EXPECT_TRUE(barItem->isEnabled());
    EXPECT_TRUE(barItem->isChecked());
    barItem->trigger();
    EXPECT_FALSE(Visible(kIconMakerBarId));
    Commands().Refresh();
    EXPECT_FALSE(barItem->isChecked());
    barItem->trigger();
    EXPECT_TRUE(Visible(kIconMakerBarId)) << "the hidden bar can be shown again";
    m_frame->OnCommand(cmd::BackToBrowser);
}

TEST_F(ViewerModeTest, ClosingTheFrameInTheViewerReturnsToTheBrowserAndTheNextCloseEnds)
{
    ShowThree();
    ASSERT_TRUE(Open(1, 1));
    log().clear();
    // The first close is refused and spent on leaving the viewer, the same way out as
    // BackToBrowser with its saving; the frame stays open in the browser.
    EXPECT_FALSE(m_frame->close());
    EXPECT_FALSE(m_view->IsViewerMode());
    EXPECT_EQ(m_frame->m_nViewerMode, 0);
    EXPECT_TRUE(log().contains(QStringLiteral("save"))) << "the edits are saved on the way out";
    EXPECT_TRUE(m_frame->isVisible());
    EXPECT_EQ(m_frame->Menus().CurrentMenu(), 128);
    EXPECT_TRUE(pane().isVisible());

    EXPECT_TRUE(m_frame->close());
    EXPECT_FALSE(m_frame->isVisible());
}

TEST_F(ViewerModeTest, TheDrawingSettingsBarFollowsTheDrawingTools)
{
    ShowThree();
    // Entering in the line tool shows the bar at the top right for it.
    m_viewers.log.clear();
    m_frame->m_nViewerMode = 1;
    ASSERT_TRUE(m_view->IsViewerMode() == false);
    // This first visit serves to have a viewer at all, as viewer() may not be used before one
    // exists. The tool is then set on it, and the second entry starts with that tool.
    pane().OpenItemWithPassword(0);
    ASSERT_TRUE(m_view->IsViewerMode());
    viewer().m_tool = 7;
    m_frame->OnCommand(cmd::BackToBrowser);
    m_frame->m_nViewerMode = 1;
    pane().OpenItemWithPassword(0);
    // Fetched during the visit, because the switch has no bar outside it: after leaving it returns
    // null, so this pointer must not be used past that point.
    IDrawSettingBar* bar = m_view->ViewerSwitch().DrawSettingBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->Widget()->isVisible());
    // QRect's topRight() is the last column inside the rectangle, so a bar flush with the right
    // edge of a view 800 wide ends at 799.
    EXPECT_EQ(bar->Widget()->geometry().topRight(), QPoint(m_view->width() - 1, 0));
    EXPECT_TRUE(log().contains(QStringLiteral("bar:arrange 7")));
    EXPECT_TRUE(log().contains(QStringLiteral("bar:load 7")));

    // Each step starts from the tool the step before left, so the order of the rows matters.
    // Commands 3067 to 3070 choose tools 6 to 9. Changing between them stores the old tool's
    // settings before the new one's are loaded: 3069 after 3067 stores 6 and loads 8. Undo leaves
    // the bar alone. 3010 stores 9 and hides the bar, so the 3068 that follows has nothing to
    // store.
    struct Step {
        int command;
        bool shown;
        QStringList bar;
    } steps[]{
        {3067, true, {"bar:arrange 6", "bar:store 7", "bar:load 6"}},
        {3069, true, {"bar:arrange 8", "bar:store 6", "bar:load 8"}},
        {3070, true, {"bar:arrange 9", "bar:store 8", "bar:load 9"}},
        {cmd::ViewerUndo, true, {}},
        {3010, false, {"bar:store 9"}},
        {3068, true, {"bar:arrange 7", "bar:load 7"}},
    };
    for (const Step& s : steps) {
        log().clear();
        m_frame->OnCommand(s.command);
        // The commands write entries of the canvas as well; only those of the bar are compared.
        QStringList barLog;
        for (const QString& line : log())
            if (line.startsWith(QStringLiteral("bar:")))
                barLog << line;
        EXPECT_EQ(barLog, s.bar) << s.command;
        EXPECT_EQ(bar->Widget()->isVisible(), s.shown) << s.command;
    }
    // A locked canvas hides the bar and changes nothing else.
    viewer().m_locked = true;
    log().clear();
    m_frame->OnCommand(3067);
    EXPECT_FALSE(bar->Widget()->isVisible());
    EXPECT_FALSE(log().join(u',').contains(QStringLiteral("bar:")));
    viewer().m_locked = false;
    // With the lock off, the same command makes tool 6 current again. The log is cleared after it,
    // so the "bar:store 6" below must come from leaving.
    m_frame->OnCommand(3067);
    log().clear();
    m_frame->OnCommand(cmd::BackToBrowser);
    EXPECT_TRUE(log().contains(QStringLiteral("bar:store 6"))) << "the tool's settings are kept on leaving";
    EXPECT_EQ(m_view->ViewerSwitch().DrawSettingBar(), nullptr);
}

// The preview hides behind the viewer and lets go of its picture before the
// viewer reads its own, so that a huge photograph is never held twice; back in
// the browser it shows the same item again.
TEST_F(ViewerModeTest, ThePreviewLetsGoOfItsPictureDuringTheVisit)
{
    ShowThree();
    // Selection and current item are set through the view's shared context, which makes the
    // preview load p01 before the first visit.
    m_view->Context().SetSelection({1});
    m_view->Context().SetCurrentItem(1);
    CPreviewPane* preview = m_view->Preview();
    ASSERT_TRUE(preview->HasImage());
    const QString shown = preview->ShownPath();
    ASSERT_TRUE(shown.endsWith(QStringLiteral("/p01.jpg")));

    for (const int kind : {0, 1}) {
        SCOPED_TRACE(kind);
        ASSERT_TRUE(Open(1, kind));
        EXPECT_FALSE(preview->HasImage());
        // The size has to go too, so the preview does not merely hide its picture but no longer
        // knows of one.
        EXPECT_TRUE(preview->FullSize().isEmpty());
        m_frame->OnCommand(cmd::BackToBrowser);
        ASSERT_FALSE(m_view->IsViewerMode());
        EXPECT_TRUE(preview->isVisible());
        EXPECT_TRUE(preview->HasImage());
        EXPECT_EQ(preview->ShownPath(), shown);
        EXPECT_EQ(preview->CurrentItemNo(), m_items[1].ItemNo);
    }
}

TEST_F(ViewerModeTest, AWrongPasswordOrAVideoInAMakerOpensNothing)
{
    m_items = AddPictureRows(1);
    const QString path = m_albumDir + QStringLiteral("/p00.jpg");
    const QString enc = path + QStringLiteral(".enc");
    // Encrypts to a second file and puts that in the place of the original, so the album's p00.jpg
    // keeps its name but holds encrypted data. A result of 0 means success.
    ASSERT_EQ(EncryptImageFile(path, enc, QStringLiteral("RIGHT"), false, false), 0);
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(enc, path));
    ItemData item = m_items[0];
    // The row has to match the file: flag and type both mark it as encrypted, and the update mask
    // names just these two columns.
    item.ExtFlag |= 0x1;
    item.ItemType = IT_ENCRYPTED_PICTURE;
    ASSERT_TRUE(db().UpdateItem(CdbDatabase::UPD_TYPE | CdbDatabase::UPD_EXTFLAG, item));
    Show(m_root);
    ASSERT_EQ(g_ItemArray.GetSize(), 1);

    // Must be called before Open(), which waits inside the modal dialog until this answer closes
    // it. The password and the choice are captured by value because the callback runs after this
    // function has returned. Accept and reject are queued, so the callback finishes before the
    // dialog goes away.
    auto answer = [](const QString& password, bool ok) {
        testsupport::WhenModal("CDlgDecryptPassword", [password, ok](QWidget* dlg) {
            dlg->findChild<QLineEdit*>()->setText(password);
            if (ok)
                QMetaObject::invokeMethod(dlg, "accept", Qt::QueuedConnection);
            else
                QMetaObject::invokeMethod(dlg, "reject", Qt::QueuedConnection);
        });
    };
    answer(QStringLiteral("WRONG"), true);
    EXPECT_FALSE(Open(0, 1));
    EXPECT_EQ(m_boxes.lastText(), QStringLiteral("パスワードが間違っています。"));
    EXPECT_EQ(m_frame->m_nViewerMode, 0);
    EXPECT_FALSE(log().contains(QStringLiteral("settings")));

    // The password is right but the dialog is cancelled, so what was typed must not count. The
    // boxes are cleared first, as a cancel is to show no message at all.
    answer(QStringLiteral("RIGHT"), false);
    m_boxes.clear();
    EXPECT_FALSE(Open(0, 1)) << "cancelled";
    EXPECT_EQ(m_boxes.count(), 0u);
    EXPECT_EQ(m_frame->m_nViewerMode, 0);

    answer(QStringLiteral("RIGHT"), true);
    EXPECT_TRUE(Open(0, 1)) << qPrintable(m_boxes.lastText()) << m_boxes.count();
    EXPECT_EQ(viewer().m_password, QStringLiteral("RIGHT")) << "the viewer has it for the visit";
    m_frame->OnCommand(cmd::BackToBrowser);
    EXPECT_TRUE(viewer().m_password.isEmpty());

    // A video asked for by a maker opens nothing; in view mode it opens.
    ItemData video;
    video.Title = QStringLiteral("clip");
    video.Ext = QStringLiteral("mp4");
    video.ItemType = IT_VIDEO;
    video.FolderNo = m_root.FolderNo;
    // Adding the item also fills in its number, by which it is found in the list below.
    ASSERT_TRUE(db().AddItem(video));
    QFile clip(m_albumDir + QStringLiteral("/clip.mp4"));
    // An empty file is enough, since the recording viewer logs the opening and needs no real
    // video.
    ASSERT_TRUE(clip.open(QIODevice::WriteOnly));
    clip.close();
    Show(m_root);
    const int index = IndexOf(video.ItemNo);
    ASSERT_GE(index, 0);
    for (int kind : {1, 2, 3}) {
        EXPECT_FALSE(Open(index, kind)) << kind;
        EXPECT_EQ(m_frame->m_nViewerMode, 0);
    }
    EXPECT_TRUE(Open(index, 0));
    EXPECT_TRUE(log().contains(QStringLiteral("open clip 6")));
}

} // namespace

// Viewing and the picture editor both step through the folder's items by the
// keys users of picture viewers know; the editor has the folder's list to step
// through.
TEST_F(ViewerModeTest, TheStepKeysGoToTheNextAndPreviousItemInViewingAndEditing)
{
    ShowThree();
    // Both kinds run the same keys, as their key tables differ, 137 for viewing and 263 for
    // editing, and each has to know the steps.
    for (int kind : {0, 1}) {
        SCOPED_TRACE(kind);
        log().clear();
        ASSERT_TRUE(Open(1, kind));
        EXPECT_TRUE(
            log().contains(QStringLiteral("strip 0 %1 %2").arg(m_root.FolderNo).arg(m_items[1].ItemNo)))
            << qPrintable(log().join(u','));
        // The window is activated and the viewer's widget focused so that the keys arrive where a
        // user's would during a visit.
        m_frame->activateWindow();
        QWidget* focus = m_view->Viewer()->Widget();
        ASSERT_NE(focus, nullptr);
        focus->setFocus();
        log().clear();
        // Three keys forward, then three back, in the order of the expected entries; a key that
        // did nothing or stepped twice would change the list.
        for (Qt::Key key :
            {Qt::Key_Right, Qt::Key_PageDown, Qt::Key_Space, Qt::Key_Left, Qt::Key_PageUp, Qt::Key_Backspace})
            QTest::keyClick(focus, key);
        EXPECT_EQ(log(), (QStringList{"next", "next", "next", "previous", "previous", "previous"}));
        m_frame->OnCommand(cmd::BackToBrowser);
    }
}
