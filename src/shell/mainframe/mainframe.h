#pragma once
// The program's one top-level window: the main view in its client area, eleven
// skinned tool bars, the application bar, the status bar and the gradient-painted
// menu bar. Its menus, bars and keys take their items from the command registry;
// the frame registers its own commands there, the view and the features theirs.
#include "shell/app/startarguments.h"
#include "shell/mainframe/browserframe.h"
#include "shell/mainframe/frameview.h"
#include "shell/mainframe/skinpainter.h"
#include "store/records/records.h"

#include <QDateTime>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class CAppBar;
class CCmdUI;
class CExternalRequests;
class CFrameFullScreen;
class CFrameHelp;
class CFrameMenu;
class CFrameStatusBar;
class CImportCommand;
class CLauncherTable;
class CModeAccelerators;
class CPreferencesCommand;
class CScanSession;
class CMenuStyle;
class CSkinStyle;
class CSkinToolBar;
class CUpdateCheck;
struct ToolBarDef;
class QAction;
class QMenu;

// Where the frame opens: the stored normal-position size and origin, clipped to
// the screen; nothing when either stored size is 0 (the default placement).
// An origin that puts the window on no screen falls back to the centre.
std::optional<QRect> FramePlacement(int width, int height, std::optional<int> left, std::optional<int> top,
    const QRect& screen, const QList<QRect>& allScreens);

class CMainFrame : public QMainWindow, public IBrowserFrame, public ISkinPainter
{
    Q_OBJECT
public:
    explicit CMainFrame(FrameViewFactory makeView, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Builds the view, the bars, the menu and the status bar and reads the bar
    // state; false when a part cannot be made.
    bool Create();

    // IMainFrame
    MainFrameSettings& Settings() override { return m_settings; }
    IMainView* GetMainView() override;
    void BeginModalState() override;
    void EndModalState() override;
    bool IsQuickTimeReady() const override { return true; }
    int PromptMediaSwap(const QString& serialText, const QString& volumeLabel) override;

    // ISkinPainter
    void PaintGradient(QPainter& painter, const QRect& rect, const QColor& top = QColor(),
        const QColor& bottom = QColor()) override;
    QColor BarLight() const override { return m_crBarLight; }
    QColor BarShadow() const override { return m_crBarShadow; }
    // The skin's gradient colours as stored (0x00BBGGRR).
    unsigned GradientTop() const override { return unsigned(m_settings.KankyoColorGradient1); }
    unsigned GradientBottom() const { return unsigned(m_settings.KankyoColorGradient2); }
    // The banded fallback of the gradient instead of the smooth one.
    void SetBandedGradient(bool banded) { m_bandedGradient = banded; }

    IFrameView* View() { return m_view.get(); }

    // IBrowserFrame
    QWidget* Window() override { return this; }
    void ForgetStatusItem() override;
    QList<QAction*> MenuBarActions() const override;
    QWidget* ToolBarWidget(int id) const override;
    int ViewerMode() const override { return m_nViewerMode; }
    void SetViewerMode(int mode) override { m_nViewerMode = mode; }
    std::vector<quint32>& WorkItemsA() override { return m_auWorkItemsA; }
    bool IsStartupSelection() const override { return m_bStartupSelection; }
    QString ExportPath() const override { return m_strExportPath; }
    void SetExportPath(const QString& path) override { m_strExportPath = path; }
    int LauncherCount() const override;
    QString LauncherPath(int row) const override;
    int LauncherKind(int row) const override;
    void ClearLauncherHotButton() override;

    // Runs a command through the command registry (the one route of menus, bars,
    // keys and posted commands); a command whose feature is absent or whose rule
    // greys it does nothing.
    void OnCommand(int id) override;
    // The command's state as its rule gives it now.
    void UpdateCmdUI(CCmdUI& ui);
    // Applies the state of every command to its items now.
    void UpdateAllCommands();
    QList<QAction*> ActionsFor(int id) const;

    CSkinToolBar* ToolBar(int id) const;
    CSkinToolBar* GetNavigationBar() const;
    CSkinToolBar* GetImageToolBar() const;
    CSkinToolBar* GetFavoritesToolBar() const;
    CSkinToolBar* GetOperationToolBar() const;
    CAppBar* GetAppBar() const { return m_appBar; }
    QList<CSkinToolBar*> AllBars() const;
    // Makes the bars hidden at the start (the viewer's, the slideshow's and the
    // full-screen bar), once: the start asks for them after its first paint,
    // anything that needs one earlier gets them then.
    void MakeHiddenBars();

    // Makes the menu of that id (128 browser, 137, 263, 265, 266 viewer) the
    // menu bar.
    void LoadMenu(int id) override;

    // The keys, the status bar and full screen, as the browser's panes reach
    // them; each is its part's.
    void LoadModeAccelerators(int editingState) override;
    void SetStatusPaneText(int indicator, const QString& text) override;
    void ShowItemStatus(int index) override;
    void ShowItemCount(int count) override;
    bool IsFullScreen() const override;
    bool IsFullScreenToolBarVisible() const override;
    void ShowFullScreenBarAgain() override;
    bool HideFullScreenBarUnlessUnder(const QPoint& global) override;
    void RepaintSkin();

    // The frame's parts, each with the state of its concern: the scanning, the
    // requests of other processes, the launcher table, the commands of the
    // file import, the preferences and the update check, the status bar, full
    // screen, the keys of the mode in force, and the menu bar.
    CScanSession& Scanner() { return *m_scan; }
    CExternalRequests& Requests() { return *m_requests; }
    CLauncherTable& Launchers() { return *m_launchers; }
    CImportCommand& FileImport() { return *m_import; }
    CPreferencesCommand& Preferences() { return *m_preferences; }
    CUpdateCheck& Updater() { return *m_update; }
    CFrameStatusBar& StatusPanes() { return *m_status; }
    CFrameFullScreen& FullScreen() { return *m_fullScreen; }
    CModeAccelerators& Accelerators() { return *m_accelerators; }
    CFrameMenu& Menus() { return *m_menu; }

    // Holds the view, the menu bar and the bars while a scan hands its pages
    // in: the scanning library's window stays usable.
    void SetPagesBlocked(bool blocked);

    QString m_strRestartCommand;
    int m_nViewerMode = 0;
    bool m_bStartupDone = false;
    // While the start-up selects the album and folder shown last.
    bool m_bStartupSelection = false;
    // A: the print command's list. B stays empty: the correction runs keep
    // what they saved in their own dialogs and hand it to the context.
    std::vector<quint32> m_auWorkItemsA, m_auWorkItemsB;
    // One item handed to the correction instead of the selection (0 none; 2
    // with items selected, with its index; 1 with none selected, with its
    // index plus one).
    // The target of the last export: the next one starts in its folder.
    QString m_strExportPath;
    // Starts the camera-watch restart timer (0) or the close-after-start-up timer (1).
    void StartFrameTimer(int timer);
    bool IsFrameTimerActive(int timer) const;

    // Serves the requests other processes queued, one at a time.
    void ProcessExternalRequests() override;

    // ---- Start-up album and shut-down ----

    // The album shown last is selected and the queued requests served; the
    // window's icon follows the first paint of the pictures.
    int SelectStartupDesktop();
    void SaveFrameState();

signals:
    // Every command that reached the routing, and one that no handler took.
    void commandRouted(int id);
    void commandUnhandled(int id);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void CreateBars();
    CSkinToolBar* MakeBar(const ToolBarDef& def);
    // The frame's own rows of the command registry.
    void RegisterFrameCommands();
    void LoadPlacement();
    void InitialDocking();
    QStringList BarPlaces() const;

    FrameViewFactory m_makeView;
    std::unique_ptr<IFrameView> m_view;
    MainFrameSettings m_settings;
    std::unique_ptr<CSkinStyle> m_skinStyle;
    std::unique_ptr<CMenuStyle> m_menuStyle;
    std::map<int, CSkinToolBar*> m_bars;
    bool m_hiddenBarsMade = false;
    // The bar state stored at the last close, and where the bars made at the
    // start stood once they took it (side, line break, hidden, floating).
    QByteArray m_storedBarState;
    QStringList m_barPlacesAtStart;
    CAppBar* m_appBar = nullptr;
    int m_modalDepth = 0;

    QColor m_crBarLight{255, 255, 255};
    QColor m_crBarShadow{128, 128, 128};
    bool m_bandedGradient = false;

    int m_timer0 = 0;
    int m_timer1 = 0;
    bool m_pagesBlocked = false;

    std::unique_ptr<CScanSession> m_scan;
    std::unique_ptr<CExternalRequests> m_requests;
    std::unique_ptr<CLauncherTable> m_launchers;
    std::unique_ptr<CImportCommand> m_import;
    std::unique_ptr<CPreferencesCommand> m_preferences;
    std::unique_ptr<CUpdateCheck> m_update;
    std::unique_ptr<CFrameHelp> m_help;
    std::unique_ptr<CFrameStatusBar> m_status;
    std::unique_ptr<CFrameFullScreen> m_fullScreen;
    std::unique_ptr<CModeAccelerators> m_accelerators;
    std::unique_ptr<CFrameMenu> m_menu;
};
