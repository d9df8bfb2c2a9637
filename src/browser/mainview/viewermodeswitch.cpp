/*
 * Swaps the main window between browsing and a viewer of kind 0 to 3. EnterViewerMode checks the
 * item, remembers selection and visible bars, hides the panes and opens the item; ExitViewerMode
 * saves the work, restores what was remembered and sets the frame's kind to 0. The kind must be
 * set in the frame before entry, since it picks bars, menu and starting tool. m_bViewerMode marks
 * the time between the two and gates the commands that Register hands to the registry. These run
 * through OnViewerCommand and get their menu state from OnUpdateViewerCommand, so both must know
 * the same ids.
 */
#include "browser/mainview/viewermodeswitch.h"

#include "browser/datapane/datashowpane.h"
#include "browser/mainview/folderpane.h"
#include "browser/mainview/mainview.h"
#include "browser/preview/previewpane.h"
#include "browser/sourceimage/sourceimagepane.h"
#include "platform/settings/profile.h"
#include "platform/ui/messagebox.h"
#include "shell/commands/commandregistry.h"
#include "shell/mainframe/appbar.h"
#include "shell/mainframe/browserframe.h"
#include "shell/mainframe/cmdui.h"
#include "shell/mainframe/commandids.h"
#include "shell/mainframe/skintoolbar.h"
#include "shell/mainframe/toolbartable.h"
#include "shell/requests/requestbusy.h"
#include "store/desktop/desktopmanager.h"
#include "store/services/viewer.h"

#include <QTabWidget>

namespace {

const QString kBrowser = QStringLiteral("Browser");

// The browser's bars that give way to the viewer, in the order their visibility
// is remembered.
constexpr std::array<int, 5> kBrowserBars{
    kNavigationBarId, kPreviewImageBarId, kFavoritesBarId, kOperationBarId, kAppBarId};

// A viewer bar, the profile value of its visibility and the viewer kinds it
// belongs to (bit n: kind n).
struct ViewerBar {
    int id;
    const char* flag;
    unsigned kinds;
};
// Bit 1 is kind 1, so 0x2 means kind 1 alone and 0xE means kinds 1 to 3. Kind 0 has no bit in the
// table and gets none of these bars. Entry reads the flags and exit writes them, both with the
// same mask test.
constexpr ViewerBar kViewerBars[]{
    {kImageEditBarId, "EditToolBarShow", 0x2},
    {kAnnotationBarId, "AnnToolBarShow", 0x2},
    {kStandbyBarId, "EditToolBar2Show", 0x4},
    {kIconMakerBarId, "EditToolBar3Show", 0x8},
    {kViewerImageBarId, "ViewerImageToolBarShow", 0xE},
};

// The drawing tools of edit mode by the canvas's tool number.
bool IsDrawingTool(int tool)
{
    return tool >= 6 && tool <= 9;
}

// The ids 3036 to 3045 between the two ranges are not tool commands and have to be handled
// elsewhere.
bool IsToolCommand(int id)
{
    return (id >= 3010 && id <= 3035) || (id >= 3046 && id <= 3077);
}

// The bar a view toggle switches and the kind it acts in (-1: every kind).
struct BarToggle {
    int command;
    int bar;
    int kind;
};
// The slide show bar can be toggled in kind 0 but has no row in kViewerBars, so this class neither
// reads nor writes a profile value for it.
constexpr BarToggle kBarToggles[]{
    {cmd::ViewImageEditBar, kImageEditBarId, 1},
    {cmd::ViewAnnotationBar, kAnnotationBarId, 1},
    {cmd::ViewStandbyBar, kStandbyBarId, 2},
    {cmd::ViewIconMakerBar, kIconMakerBarId, 3},
    {cmd::ViewSlideShowBar, kSlideShowBarId, 0},
    {cmd::ViewViewerImageBar, kViewerImageBarId, -1},
};

// Null means that the id is no bar toggle, and the callers go on to their own switch.
const BarToggle* FindBarToggle(int id)
{
    for (const BarToggle& t : kBarToggles)
        if (t.command == id)
            return &t;
    return nullptr;
}

// Kind 0 takes the default menu. The browser's own menu is not among these; ExitViewerMode loads
// it itself.
int MenuOfKind(int kind)
{
    switch (kind) {
    case 1:
        return 263;
    case 2:
        return 265;
    case 3:
        return 266;
    default:
        return 137;
    }
}

} // namespace

CViewerModeSwitch::CViewerModeSwitch(CMainView& view, IBrowserFrame& frame)
    : m_view(view)
    , m_frame(frame)
{
    // Made where it would have stood among the panes: under the source picture
    // pane, which the view makes after this part.
    m_viewer.SetMaker([&view] {
        // The lambda keeps a reference to the view, so the view must outlive every call of the
        // maker. The window starts hidden and is shown only at the end of the pane swap in
        // EnterViewerMode.
        std::unique_ptr<IViewerWindow> viewer = CreateViewerWindow(&view, view);
        QWidget* window = viewer->Widget();
        window->setObjectName(QStringLiteral("ViewerWnd"));
        window->hide();
        if (QWidget* pane = view.SourceImagePane())
            window->stackUnder(pane);
        return viewer;
    });
}

CViewerModeSwitch::~CViewerModeSwitch() = default;

// Kinds 1 to 3 keep a margin of 8 on each side, so a client of 1000 x 700 gives a viewer of 984 x
// 684; other kinds fill the client.
void CViewerModeSwitch::LayoutViewer(int cx, int cy)
{
    const int mode = m_frame.ViewerMode();
    if (mode >= 1 && mode <= 3)
        m_viewer->Widget()->setGeometry(8, 8, cx - 16, cy - 16);
    else
        m_viewer->Widget()->setGeometry(0, 0, cx, cy);
}

// Returns false while the browser is still fully in place: every check comes before m_bViewerMode
// is set and before a bar or pane is hidden. Only the saved selection and the opened item number
// may have changed by then.
bool CViewerModeSwitch::EnterViewerMode(int index, const QString& password)
{
    // A missing entry and a second entry without an exit are both refused; the second would
    // overwrite the remembered bars with their hidden state.
    const ItemEntry* entry = g_ItemArray.GetAt(index);
    if (!entry || m_bViewerMode)
        return false;
    // Saved here because the exit refills the data pane and can only then restore the selection.
    m_view.DataPane()->Saved().SaveSelection();
    m_view.DataPane()->Saved().SetOpenedItemNo(index);

    // The row is read again: another user may have deleted the item meanwhile.
    ItemData item;
    item.ItemNo = entry->Item.ItemNo;
    if (!g_DesktopManager.m_db.GetItem(item)) {
        ShowMessage(QStringLiteral("データが存在していません。他のユーザーに消された可能性があります。"));
        return false;
    }
    QString folder;
    if (!g_DesktopManager.GetItemFolder(item.ItemNo, nullptr, &folder, true))
        return false;

    // Requests of other processes wait until the viewer is left.
    g_bRequestBusy = 1;
    m_bViewerMode = true;
    const int kind = m_frame.ViewerMode();

    m_frame.ShowItemCount(-1);
    m_frame.ShowItemStatus(index);

    for (size_t i = 0; i < kBrowserBars.size(); ++i) {
        QWidget* bar = m_frame.ToolBarWidget(kBrowserBars[i]);
        // A bar that was already off is remembered as off, so leaving the viewer doesn't turn it
        // on. A bar without a widget counts as off too.
        m_browserBarsShown[i] = bar && bar->isVisible();
        if (m_browserBarsShown[i])
            bar->hide();
    }
    // No state is remembered for these; the exit works out from the last search type which bar
    // belongs there.
    m_view.ShowThresholdBars(false, false);

    for (const ViewerBar& b : kViewerBars) {
        if (!(b.kinds & (1u << kind)))
            continue;
        // A missing profile value counts as 1, so a mode's bars show on the first visit.
        if (GetProfileInt(kBrowser, QString::fromLatin1(b.flag), 1) != 0)
            if (QWidget* bar = m_frame.ToolBarWidget(b.id))
                bar->show();
    }

    m_frame.LoadMenu(MenuOfKind(kind));
    m_frame.LoadModeAccelerators(0);

    // A copy of the list entry with its item replaced by the row just read, so the viewer works
    // with the database's current values and not with those of the list.
    ItemEntry opened = *entry;
    opened.Item = item;
    // The preview hides behind the viewer: its picture goes before the viewer
    // reads its own (the same huge photograph would otherwise be held twice) and
    // is read again when the browser comes back.
    m_view.Preview()->ReleasePicture();
    m_viewer->SetViewerMode(kind);
    m_viewer->LoadSettings();
    m_viewer->OpenItem(opened, folder, password, item.ItemType);

    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    // The editor steps through the same list as viewing (its strip has no
    // width there).
    if (kind == 0 || kind == 1)
        m_viewer->LoadStripItems(node.Kind == NK_SEARCH_RESULT, node.FolderNo, item.ItemNo);

    m_view.TabPane()->hide();
    m_view.SourceImagePane()->hide();
    m_view.DataPane()->hide();
    m_view.Preview()->hide();
    QWidget* viewer = m_viewer->Widget();
    m_view.LayoutPanes(m_view.width(), m_view.height(), true);
    viewer->raise();
    viewer->show();
    if (kind == 0)
        viewer->setFocus();

    int albumKind = 0;
    g_DesktopManager.GetCurrentDesktop(&albumKind, nullptr);
    // Only a removable album is locked, while the exit calls Unlock whatever the album was.
    if (albumKind == NK_REMOVABLE_ALBUM)
        m_mediaLock.Lock(folder);

    if (kind == 1) {
        // The bar exists only during a visit of kind 1. Elsewhere m_drawSetting is empty, which
        // ArrangeDrawSetting tests before using it.
        m_drawSetting = m_viewer->CreateDrawSettingBar(&m_view);
        if (m_drawSetting) {
            QWidget* bar = m_drawSetting->Widget();
            m_drawSetting->ResetCombos();
            // Flush with the right edge: a bar 300 wide in a view 1000 wide starts at x = 700.
            bar->move(m_view.width() - bar->width(), 0);
            if (m_viewer->IsCanvasLocked()) {
                bar->hide();
            } else {
                const int tool = m_viewer->CanvasToolMode();
                if (IsDrawingTool(tool)) {
                    // The bar is arranged for the tool before that tool's settings are loaded into
                    // it.
                    m_drawSetting->ArrangeForTool(tool);
                    bar->show();
                    bar->raise();
                    m_drawSetting->LoadToolSettings(tool);
                } else {
                    bar->hide();
                }
            }
        }
    } else if (m_viewer->CanvasToolMode() != 3) {
        // This branch belongs to the kinds other than 1: they start with tool command 3010 unless
        // the canvas already reports tool 3. Kind 1 keeps whatever tool the canvas has.
        m_viewer->SetToolMode(3010);
    }

    // The range selection goes through the same dispatch as a user's command, after the viewer is
    // open and visible.
    if (kind == 2)
        OnViewerCommand(cmd::SelectStandbyRange);
    else if (kind == 3)
        OnViewerCommand(cmd::SelectIconRange);
    return true;
}

// Undoes EnterViewerMode in an order that matters: edits are saved first, then the item locks are
// released, then the viewer drops its picture, and only then are the browser's panes filled. Kind
// 0 has nothing to save. Calling it outside viewer mode does nothing.
void CViewerModeSwitch::ExitViewerMode()
{
    if (!m_bViewerMode)
        return;
    // Kept in a local for the saving and bar steps below; the frame's own value is reset only in
    // the last line.
    const int kind = m_frame.ViewerMode();
    m_mediaLock.Unlock();
    if (kind == 1 || kind == 2)
        m_viewer->SaveEdits();
    else if (kind == 3)
        m_viewer->ExportIcon();
    // Locks of rows that are gone or never were taken change nothing.
    (void)g_DesktopManager.m_db.ReleaseItemLocks();
    // The viewer lets go of its picture before the browser's panes read theirs.
    m_viewer->LeaveViewerMode();

    // Painting stays off until the bars, panes and list are all back, so the steps between don't
    // flicker. A return added before updates are enabled again would leave the window frozen.
    m_frame.Window()->setUpdatesEnabled(false);
    m_frame.ShowItemCount(-1);

    // What the user made of the mode's bars is what the next visit shows.
    for (const ViewerBar& b : kViewerBars) {
        if (!(b.kinds & (1u << kind)))
            continue;
        // Must be read before the loop below hides the bars, or each visit would store 0. A bar
        // without a widget is stored as 0.
        QWidget* bar = m_frame.ToolBarWidget(b.id);
        (void)WriteProfileInt(kBrowser, QString::fromLatin1(b.flag), bar && bar->isVisible() ? 1 : 0);
    }
    if (kind == 1 && m_drawSetting) {
        // The bar holds the current tool's settings until they are stored, so this has to happen
        // before the reset destroys it.
        const int tool = m_viewer->CanvasToolMode();
        if (IsDrawingTool(tool))
            m_drawSetting->StoreToolSettings(tool);
    }
    m_drawSetting.reset();
    // Takes all the viewer's bars whatever the kind, including the slide show and full screen bars
    // that kViewerBars doesn't list.
    for (int id : {kViewerImageBarId, kImageEditBarId, kAnnotationBarId, kStandbyBarId, kIconMakerBarId,
             kSlideShowBarId, kFullScreenBarId})
        if (QWidget* bar = m_frame.ToolBarWidget(id))
            bar->hide();

    for (size_t i = 0; i < kBrowserBars.size(); ++i)
        if (m_browserBarsShown[i])
            if (QWidget* bar = m_frame.ToolBarWidget(kBrowserBars[i]))
                bar->show();

    // From here the registered commands are greyed and do nothing, though the frame still reports
    // the old kind until the end.
    m_bViewerMode = false;
    m_frame.LoadMenu(128);
    m_frame.LoadModeAccelerators(0);
    m_viewer->Widget()->hide();
    m_view.TabPane()->show();
    m_view.DataPane()->show();
    m_view.LayoutPanes(m_view.width(), m_view.height(), false);

    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    const bool calendar = m_frame.Settings().m_bCalendarView;
    if (calendar) {
        // The filter is a local copy, so the pointer passed on is valid for the length of the call
        // only.
        const ItemFilterData filter = m_view.DataPane()->CalendarDayFilter();
        m_view.DataPane()->RedisplayItems(node, 0, 0, true, -1, &filter);
    } else {
        m_view.DataPane()->RedisplayItems(node, 0, 0, true, -1, nullptr);
    }
    // Has to follow RedisplayItems, since the selection is applied to the refilled list.
    m_view.DataPane()->Saved().RestoreSelection();
    m_view.LayoutPanes(m_view.width(), m_view.height(), true);
    m_view.DataPane()->raise();
    m_view.DataPane()->setFocus();

    if (node.Kind == NK_SEARCH_RESULT) {
        const int proc = m_frame.Settings().SearchProcType;
        // Type 2 brings the similarity bar and type 3 the strength bar. A text search stores 1 and
        // gets neither.
        if (proc == 2 || proc == 3)
            m_view.ShowThresholdBars(proc == 2, proc == 3);
    }
    m_view.FolderPane()->ShowTab(calendar);

    m_frame.Window()->setUpdatesEnabled(true);
    m_frame.Window()->update();

    // Serves the requests that were held back by the busy flag set on entry.
    m_frame.ProcessExternalRequests();
    m_frame.SetViewerMode(0);
}

// True while the info pane has edit focus, whatever the canvas says; otherwise only canvas undo
// state 2 means that there is nothing to offer.
bool CViewerModeSwitch::OffersUndo() const
{
    return m_viewer->InfoHasEditFocus() || m_viewer->CanvasUndoState() != 2;
}

// The slideshow is stopped before the exit begins. FullScreen is a toggle, so it is sent only
// while the frame really is in full screen; otherwise it would switch full screen on.
void CViewerModeSwitch::StopSlideshowAndLeave()
{
    if (m_viewer->GetSlideshowState() != 0) {
        m_viewer->StopSlideshow();
        // The slideshow ran in full screen; the browser returns without it. A
        // full screen the user already left stays left.
        if (m_frame.ViewerMode() == 0 && m_frame.IsFullScreen())
            m_frame.OnCommand(cmd::FullScreen);
    }
    ExitViewerMode();
}

// Called after the canvas has taken the command, with the tool it had before. Going from 3067 to
// 3069 shows the bar arranged for tool 8, stores the settings of tool 6 and loads those of tool 8.
// On a locked canvas the bar is hidden and no settings move.
void CViewerModeSwitch::ArrangeDrawSetting(int command, int previousTool)
{
    if (!m_drawSetting)
        return;
    QWidget* bar = m_drawSetting->Widget();
    if (m_viewer->IsCanvasLocked()) {
        bar->hide();
        return;
    }
    const int tool = command == 3067 ? 6
        : command == 3068            ? 7
        : command == 3069            ? 8
        : command == 3070            ? 9
                                     : 0;
    // Commands outside 3067 to 3070 give 0, for which the bar has no arrangement and is hidden.
    if (tool) {
        m_drawSetting->ArrangeForTool(tool);
        bar->show();
        bar->raise();
    } else {
        bar->hide();
    }
    const int current = m_viewer->CanvasToolMode();
    // Choosing the same tool again, or a command that left the canvas's tool unchanged, must not
    // reload stored settings over what the user has just set in the bar.
    if (current == previousTool)
        return;
    // Store comes before load because both work on the one bar; the reverse order would save the
    // new tool's values under the old tool. Going from a drawing tool to another kind of tool only
    // stores.
    if (IsDrawingTool(previousTool))
        m_drawSetting->StoreToolSettings(previousTool);
    if (IsDrawingTool(current))
        m_drawSetting->LoadToolSettings(current);
}

// True means that the id is known, not that something changed. The edit range is tested first,
// then tools, then bar toggles, and the switch takes the rest; an id in two groups goes to the
// earlier one.
bool CViewerModeSwitch::OnViewerCommand(int id)
{
    const int kind = m_frame.ViewerMode();
    if (id >= cmd::ViewerEditFirst && id <= cmd::ViewerEditLast) {
        // Edit commands follow the focus: text being edited in the info pane gets them, otherwise
        // the canvas does.
        if (m_viewer->InfoHasEditFocus())
            m_viewer->OnInfoEditCommand(id);
        else
            m_viewer->OnCanvasEditCommand(id);
        return true;
    }
    if (IsToolCommand(id)) {
        // Read before SetToolMode, since afterwards the canvas no longer knows whose settings the
        // bar still holds.
        const int previous = m_viewer->CanvasToolMode();
        m_viewer->SetToolMode(id);
        if (kind == 1)
            ArrangeDrawSetting(id, previous);
        return true;
    }
    if (const BarToggle* t = FindBarToggle(id)) {
        // A toggle of another kind is swallowed: the annotation bar's command in kind 2 changes
        // nothing and still returns true.
        if (t->kind < 0 || t->kind == kind)
            if (QWidget* bar = m_frame.ToolBarWidget(t->bar))
                bar->setVisible(!bar->isVisible());
        return true;
    }
    switch (id) {
    case cmd::BackToBrowser:
    case cmd::SlideEnd:
        StopSlideshowAndLeave();
        return true;
    case cmd::ViewerPaneImage:
        m_viewer->SetPaneModeImage();
        // Both pane switches send the fit command afterwards, so the picture is fitted under the
        // new pane mode.
        m_viewer->SetToolMode(cmd::ViewerFit);
        return true;
    case cmd::ViewerPaneImageText:
        m_viewer->SetPaneModeImageText();
        m_viewer->SetToolMode(cmd::ViewerFit);
        return true;
    case cmd::SlideStop:
        m_viewer->StopSlideshow();
        return true;
    case cmd::SlidePlay:
        m_viewer->PlaySlideshow();
        return true;
    case cmd::SlideReverse:
        m_viewer->PlaySlideshowReverse();
        return true;
    case cmd::SlideFastForward:
        m_viewer->FastForwardSlideshow();
        return true;
    case cmd::SlideRewind:
        m_viewer->RewindSlideshow();
        return true;
    case cmd::ViewerNext:
        m_viewer->SlideshowNext();
        return true;
    case cmd::ViewerPrev:
        m_viewer->SlideshowPrevious();
        return true;
    case cmd::SlidePause:
        m_viewer->PauseSlideshow();
        return true;
    default:
        return false;
    }
}

// Collects the ids and gives each a rule, an action and an optional icon. A new command needs a
// place in this list, in OnViewerCommand and in OnUpdateViewerCommand; if the last doesn't know
// it, it stays greyed.
void CViewerModeSwitch::Register()
{
    // The viewer's commands act in viewer mode only; the browser greys them.
    std::vector<int> ids;
    for (int id = 3010; id <= 3077; ++id)
        if (IsToolCommand(id) || (id >= cmd::ViewerEditFirst && id <= cmd::ViewerEditLast))
            ids.push_back(id);
    for (const BarToggle& t : kBarToggles)
        ids.push_back(t.command);
    for (int id : {cmd::BackToBrowser, cmd::SlideEnd, cmd::ViewerPaneImage, cmd::ViewerPaneImageText,
             cmd::SlideStop, cmd::SlidePlay, cmd::SlideReverse, cmd::SlideFastForward, cmd::SlideRewind,
             cmd::ViewerNext, cmd::ViewerPrev, cmd::SlidePause})
        ids.push_back(id);
    // The names are the standard ones of freedesktop icon themes; null leaves the command without
    // an icon.
    auto icon = [](int id) -> const char* {
        switch (id) {
        case cmd::ViewerUndo:
            return "edit-undo";
        case cmd::ViewerRedo:
            return "edit-redo";
        case cmd::ViewerCut:
            return "edit-cut";
        case cmd::ViewerCopy:
            return "edit-copy";
        case cmd::ViewerPaste:
            return "edit-paste";
        case cmd::ViewerDelete:
            return "edit-delete";
        case cmd::ViewerSelectAll:
            return "edit-select-all";
        case cmd::ViewerPrev:
            return "go-previous";
        case cmd::ViewerNext:
            return "go-next";
        case cmd::SlidePlay:
            return "media-playback-start";
        case cmd::SlidePause:
            return "media-playback-pause";
        case cmd::SlideStop:
            return "media-playback-stop";
        case cmd::SlideFastForward:
            return "media-seek-forward";
        case cmd::SlideRewind:
            return "media-seek-backward";
        case cmd::ViewerFit:
            return "zoom-fit-best";
        default:
            return nullptr;
        }
    };
    std::vector<CommandDef> rows;
    for (int id : ids)
        rows.push_back({.id = id,
            .rule =
                [this](CCmdUI& ui) {
                    // The test of m_bViewerMode comes first, so the viewer isn't asked for its
                    // state while the browser is showing.
                    if (!m_bViewerMode || !OnUpdateViewerCommand(ui))
                        ui.Enable(false);
                },
            .run =
                [this, id] {
                    // Tested again here, so a command that arrives without its rule having been
                    // asked does nothing in the browser.
                    if (m_bViewerMode)
                        (void)OnViewerCommand(id);
                },
            .icon = icon(id)});
    // The rows' lambdas hold this object's pointer, so it must live as long as the registry can
    // call them.
    Commands().Register(&m_view, rows);
}

// Goes through the ids in the same order as OnViewerCommand. False means an unknown id, which the
// rule in Register turns into a disabled command; true leaves the enabled state as set here or by
// the caller.
bool CViewerModeSwitch::OnUpdateViewerCommand(CCmdUI& ui)
{
    const int id = ui.m_nID;
    const int kind = m_frame.ViewerMode();
    auto apply = [&ui](const ViewerCommandState& s) {
        // A state the viewer didn't handle leaves the command's enabled and checked marks
        // untouched.
        if (!s.handled)
            return;
        ui.Enable(s.enabled);
        ui.SetCheck(s.checked);
    };
    if (id >= cmd::ViewerEditFirst && id <= cmd::ViewerEditLast) {
        if (m_viewer->InfoHasEditFocus())
            apply(m_viewer->OnUpdateInfoEditCommand(id));
        else
            apply(m_viewer->OnUpdateCanvasEditCommand(id));
        return true;
    }
    if (IsToolCommand(id)) {
        apply(m_viewer->OnUpdateToolCommand(id));
        return true;
    }
    if (const BarToggle* t = FindBarToggle(id)) {
        // For another kind the check mark is left alone, matching the toggle that does nothing
        // there.
        if (t->kind < 0 || t->kind == kind) {
            const QWidget* bar = m_frame.ToolBarWidget(t->bar);
            ui.SetCheck(bar && bar->isVisible());
        }
        return true;
    }
    // 0 means no slideshow. In state 3, for example, SlideFastForward is checked and SlidePause is
    // enabled but unchecked; only state 5 checks SlidePause.
    const int state = m_viewer->GetSlideshowState();
    switch (id) {
    case cmd::BackToBrowser:
    case cmd::SlideEnd:
    case cmd::SlideStop:
    case cmd::ViewerNext:
    case cmd::ViewerPrev:
        return true;
    case cmd::ViewerPaneImage:
        ui.SetCheck(m_viewer->GetPaneMode() == 1);
        return true;
    case cmd::ViewerPaneImageText:
        ui.SetCheck(m_viewer->GetPaneMode() == 2);
        return true;
    case cmd::SlidePlay:
        ui.SetCheck(state == 1);
        return true;
    case cmd::SlideReverse:
        ui.SetCheck(state == 2);
        return true;
    case cmd::SlideFastForward:
        ui.SetCheck(state == 3);
        return true;
    case cmd::SlideRewind:
        ui.SetCheck(state == 4);
        return true;
    case cmd::SlidePause:
        ui.Enable(state != 0);
        ui.SetCheck(state == 5);
        return true;
    default:
        return false;
    }
}
