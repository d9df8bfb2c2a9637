// The frame's own commands: navigators, help and web pages, the read-me, full
// screen, bar toggles, preview tools and launchers, with their enabling, as rows
// of the command registry.
#include "platform/ui/messagebox.h"
#include "shell/app/aboutdlg.h"
#include "shell/commands/commandregistry.h"
#include "shell/mainframe/appbar.h"
#include "shell/mainframe/cmdui.h"
#include "shell/mainframe/commandids.h"
#include "shell/mainframe/framefullscreen.h"
#include "shell/mainframe/framehelp.h"
#include "shell/mainframe/importcommand.h"
#include "shell/mainframe/launchertable.h"
#include "shell/mainframe/mainframe.h"
#include "shell/mainframe/menutable.h"
#include "shell/mainframe/preferencescommand.h"
#include "shell/mainframe/scansession.h"
#include "shell/mainframe/skintoolbar.h"
#include "shell/mainframe/toolbartable.h"
#include "shell/mainframe/updatecheck.h"
#include "store/desktop/desktopmanager.h"

#include <QStatusBar>

// Builds one table of rows, pairing each command id with what it runs and, where needed, a rule
// for its enabled or checked state and an icon, and hands the table to the command registry in a
// single call. The lambdas capture the frame and reach its parts through the members when they are
// called, not when the table is built. A part may therefore be created after this runs, but it
// must exist before its rule or command is used; only the view is tested for null. Several rows do
// no work of their own and pass another id to OnCommand, so that command's own rule still applies.
void CMainFrame::RegisterFrameCommands()
{
    // Selection tests of the navigators.
    auto checkBar
        = [this](int bar) { return [this, bar](CCmdUI& ui) { ui.SetCheck(ToolBar(bar)->isVisible()); }; };
    // Takes the bar's id and looks the bar up on each call, so the bar need not exist while the
    // rows are built but must by the first call. isVisible is also false while a parent window is
    // hidden, in which case the toggle asks for the bar to be shown.
    auto toggleBar
        = [this](int bar) { return [this, bar] { ToolBar(bar)->setVisible(!ToolBar(bar)->isVisible()); }; };
    // The preview tools act while the preview is shown with a picture in it.
    auto previewTool = [this](int id, const char* icon) {
        // The id is captured by value because both lambdas outlive this call.
        return CommandDef{.id = id,
            .rule =
                [this, id](CCmdUI& ui) {
                    // The order of the tests matters: the view must exist before it is asked
                    // anything. Only drag and zoom carry a check mark, as they are lasting modes:
                    // with mode 2 the zoom row compares 2 with 2 and is checked, the drag row
                    // compares 2 with 1 and is not. The three fit commands get no check.
                    ui.Enable(m_view && m_view->IsPreviewPaneShown() && m_view->PreviewHasImage());
                    if (id == cmd::PreviewDrag || id == cmd::PreviewZoom)
                        ui.SetCheck(m_view && m_view->PreviewToolMode() == (id == cmd::PreviewDrag ? 1 : 2));
                },
            .run =
                [this, id] {
                    // The view receives the command id itself and tells the five tools apart by
                    // it.
                    if (m_view)
                        m_view->OnPreviewToolCommand(id);
                },
            .icon = icon};
    };
    // Designated initializers must follow the order in which CommandDef declares its fields: id,
    // rule, run, icon. A field left out keeps its default.
    std::vector<CommandDef> rows{
        previewTool(cmd::PreviewDrag, "transform-move"),
        previewTool(cmd::PreviewZoom, "zoom-in"),
        previewTool(cmd::PreviewFit, "zoom-fit-best"),
        previewTool(cmd::PreviewFitWidth, "zoom-fit-width"),
        previewTool(cmd::PreviewFitHeight, "zoom-fit-height"),
        // The navigation bar's card maker is the card maker's command, greyed
        // with it.
        {.id = cmd::NaviCardMaker,
            .rule = [](CCmdUI& ui) { ui.Enable(Commands().Evaluate(cmd::CardMaker).IsEnabled()); },
            .run =
                [this] {
                    // Queued, so this command returns to the event loop before the card maker
                    // starts. With the frame as context object, the call is dropped if the frame
                    // is destroyed first.
                    QMetaObject::invokeMethod(
                        this, [this] { OnCommand(cmd::CardMaker); }, Qt::QueuedConnection);
                }},
        // The navigation bar's slideshow is the main view's slideshow of the
        // selected folder.
        {.id = cmd::NaviSlideShow,
            .run =
                [this] {
                    // The selection is read at the moment of the click. The four kinds tested
                    // here, none and the three roots, get the message instead of a slideshow; any
                    // other kind goes on to the main view's command.
                    FolderData node;
                    g_DesktopManager.GetSelection(&node, nullptr);
                    if (node.Kind == NK_NONE || node.Kind == NK_LOCAL_ROOT || node.Kind == NK_NETWORK_ROOT
                        || node.Kind == NK_REMOVABLE_ROOT)
                        ShowMessage(QStringLiteral("フォルダが選択されていません。"),
                            QStringLiteral("スライドショー"));
                    else
                        OnCommand(cmd::SlideShow);
                }},
        {.id = cmd::About,
            .run =
                [this] {
                    // The dialog is a local and is destroyed once DoModal returns, so nothing may
                    // keep a pointer to it.
                    CAboutDlg about(this);
                    about.DoModal();
                },
            .icon = "help-about"},
        {.id = cmd::HelpContents, .run = [this] { m_help->OnHelp(); }, .icon = "help-contents"},
        {.id = cmd::ViewerHelp, .run = [this] { m_help->OnHelp(); }, .icon = "help-contents"},
        {.id = cmd::HomePage,
            .run = [this] { m_help->OpenUrl(CFrameHelp::HomePageUrl()); },
            .icon = "go-home"},
        {.id = cmd::OnlineSupport, .run = [this] { m_help->OpenUrl(CFrameHelp::SupportPageUrl()); }},
        {.id = cmd::ReadMe, .run = [this] { m_help->OnReadMe(); }},
        {.id = cmd::FullScreen,
            .rule = [this](CCmdUI& ui) { ui.SetCheck(m_fullScreen->IsFullScreen()); },
            .run = [this] { m_fullScreen->ToggleFullScreen(); },
            .icon = "view-fullscreen"},
        // The slideshow bar's and the window manager's restore leave full screen.
        {.id = cmd::FullScreenRestore,
            .run =
                [this] {
                    // The toggle works both ways, so without this test a restore outside full
                    // screen would enter it.
                    if (m_fullScreen->IsFullScreen())
                        m_fullScreen->ToggleFullScreen();
                },
            .icon = "view-restore"},
        {.id = cmd::FullScreenToolBar,
            .run =
                [this] {
                    if (m_fullScreen->IsFullScreen())
                        m_fullScreen->ShowFullScreenBar();
                }},
        {.id = cmd::ViewImageToolBar,
            .rule = checkBar(kPreviewImageBarId),
            .run = toggleBar(kPreviewImageBarId)},
        {.id = cmd::ViewFavoritesToolBar,
            .rule = checkBar(kFavoritesBarId),
            .run = toggleBar(kFavoritesBarId)},
        {.id = cmd::ViewOperationToolBar,
            .rule = checkBar(kOperationBarId),
            .run = toggleBar(kOperationBarId)},
        {.id = cmd::ViewNavigationBar,
            .rule = checkBar(kNavigationBarId),
            .run = toggleBar(kNavigationBarId)},
        {.id = cmd::ViewStatusBar,
            .rule = [this](CCmdUI& ui) { ui.SetCheck(statusBar()->isVisible()); },
            .run = [this] { statusBar()->setVisible(!statusBar()->isVisible()); }},
        {.id = cmd::ViewAppBar,
            .rule =
                [this](CCmdUI& ui) {
                    // The count is read at each update, so the item follows changes to the
                    // launcher table. The check mark depends on visibility alone.
                    ui.Enable(m_launchers->m_nAppCount != 0);
                    ui.SetCheck(m_appBar->isVisible());
                },
            .run =
                [this] {
                    // Showing the bar needs at least one launcher entry. Hiding does not look at
                    // the count here, though the rule above greys the command when it is 0.
                    if (m_appBar->isVisible())
                        m_appBar->hide();
                    else if (m_launchers->m_nAppCount != 0)
                        m_appBar->show();
                }},
        {.id = cmd::AppExit, .run = [this] { close(); }, .icon = "application-exit"},
        {.id = cmd::Preferences,
            .run
            = [this] { m_preferences->OnPreferences(CPreferencesCommand::HiddenPreferencePagesKeyDown()); },
            .icon = "preferences-system"},
        {.id = cmd::Import,
            .rule = [this](CCmdUI& ui) { ui.Enable(m_scan->OnUpdateScan()); },
            .run = [this] { m_import->OnFileImport(); },
            .icon = "document-import"},
        {.id = cmd::Scan,
            .rule = [this](CCmdUI& ui) { ui.Enable(m_scan->OnUpdateScan()); },
            .run = [this] { m_scan->OnScan(); },
            .icon = "scanner"},
        {.id = cmd::SelectScanner,
            .rule = [this](CCmdUI& ui) { ui.Enable(!m_settings.m_bCalendarView); },
            .run = [this] { m_scan->SelectScanner(); }},
        {.id = cmd::LauncherSettings, .run = [this] { m_launchers->OnLaunchSettings(); }},
        {.id = cmd::AutoUpdate,
            .rule = [](CCmdUI& ui) { ui.Enable(CUpdateCheck::MayUpdate()); },
            .run = [this] { m_update->OnAutoUpdate(cmd::AutoUpdate); },
            .icon = "system-software-update"},
        {.id = cmd::FirstUpdateCheck, .run = [this] { m_update->OnAutoUpdate(cmd::FirstUpdateCheck); }},
    };
    // The application-bar buttons and the Tools menu's launcher entries hand the
    // selection to their entry.
    for (int id = cmd::AppBarFirst; id <= cmd::AppBarLast; ++id)
        rows.push_back({.id = id, .run = [this, entry = id - cmd::AppBarFirst] {
                            // The entry is computed when the row is built and kept by value, so it
                            // does not change as the loop goes on: AppBarFirst gives 0,
                            // AppBarFirst + 3 gives 3.
                            if (m_view)
                                m_view->SendItemsToApplication(entry);
                        }});
    // A second inclusive id range over the same entries: LauncherFirst + 2 and AppBarFirst + 2
    // both send the selection to entry 2. The two ranges must not overlap, or one id would stand
    // in two rows.
    for (int id = cmd::LauncherFirst; id <= cmd::LauncherLast; ++id)
        rows.push_back({.id = id, .run = [this, entry = id - cmd::LauncherFirst] {
                            if (m_view)
                                m_view->SendItemsToApplication(entry);
                        }});
    // Has to come after both loops, since a row added later would miss the registration.
    Commands().Register(this, rows);
}
