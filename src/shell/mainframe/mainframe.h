#pragma once
// The program's one top-level window: the main view in its client area, eleven
// skinned tool bars, the application bar, the status bar and the gradient-painted
// menu bar. Its menus, bars and keys take their items from the command registry;
// the frame registers its own commands there, the view and the features theirs.
#include "pipeline/scanner/newscanner.h"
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
class CDlgImportProgress;
class CHelpWindow;
namespace ipc {
class LocalChannelServer;
}
class CSkinStyle;
class CSkinToolBar;
class QAction;
class QLabel;
class QMenu;
class QShortcut;

// Where the frame opens: the stored normal-position size and origin, clipped to
// the screen; nothing when either stored size is 0 (the default placement).
// An origin that puts the window on no screen falls back to the centre.
std::optional<QRect> FramePlacement(int width, int height, std::optional<int> left, std::optional<int> top,
    const QRect& screen, const QList<QRect>& allScreens);

// The status-bar text of a file size: the first of GB, MB, KB whose quotient is
// above 1.0, else bytes ("%.2f " + unit).
QString FileSizeText(qint64 bytes);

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
    void ForgetStatusItem() override { m_nStatusItem = -1; }
    QList<QAction*> MenuBarActions() const override;
    QWidget* ToolBarWidget(int id) const override;
    int ViewerMode() const override { return m_nViewerMode; }
    void SetViewerMode(int mode) override { m_nViewerMode = mode; }
    std::vector<quint32>& WorkItemsA() override { return m_auWorkItemsA; }
    bool IsStartupSelection() const override { return m_bStartupSelection; }
    void HandInCorrection(int handIn, int index) override
    {
        m_nCorrectHandIn = handIn;
        m_nCorrectHandInIndex = index;
    }
    int CorrectHandIn(int* index) const override
    {
        *index = m_nCorrectHandInIndex;
        return m_nCorrectHandIn;
    }
    QString ExportPath() const override { return m_strExportPath; }
    void SetExportPath(const QString& path) override { m_strExportPath = path; }
    int LauncherCount() const override { return int(m_launcherKinds.size()); }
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
    QAction* MenuAction(int id) const;
    QList<QAction*> ActionsFor(int id) const;

    CSkinToolBar* ToolBar(int id) const;
    CSkinToolBar* GetNavigationBar() const;
    CSkinToolBar* GetImageToolBar() const;
    CSkinToolBar* GetFavoritesToolBar() const;
    CSkinToolBar* GetOperationToolBar() const;
    CAppBar* GetAppBar() const { return m_appBar; }
    QList<CSkinToolBar*> AllBars() const;

    // Makes the menu of that id (128 browser, 137, 263, 265, 266 viewer) the
    // menu bar.
    void LoadMenu(int id) override;
    int CurrentMenu() const { return m_nMenuId; }

    // Accelerators by mode: editing state 0 normal, 1 a text is edited.
    void LoadModeAccelerators(int editingState) override;
    int ActiveAcceleratorTable() const { return m_activeAccelerators; }

    void SetStatusPaneText(int indicator, const QString& text) override;
    QString StatusPaneText(int indicator) const;
    void ShowItemStatus(int index) override;
    void ShowItemCount(int count) override;

    bool IsFullScreen() const override { return m_bFullScreen; }
    bool IsFullScreenToolBarVisible() const override;
    bool IsPointOnFullScreenToolBar(const QPoint& globalPoint) const;
    void ShowFullScreenBarAgain() override;
    bool HideFullScreenBarUnlessUnder(const QPoint& global) override;
    void RepaintSkin();

    // The preferences sheet; true when it was closed with OK.
    bool OnPreferences(bool hiddenPages);
    static bool HiddenPreferencePagesKeyDown();

    // Launcher entries (the launcher list fills them).
    std::array<QString, 14> m_launcherNames;
    std::array<QString, 14> m_launcherPaths;
    std::array<int, 14> m_launcherKinds{};
    int m_nAppCount = 0;
    void RebuildLauncherMenu(QMenu* tools);
    // The viewer's Edit menu opens with undo or redo at its top, as the viewer
    // offers it.
    void RebuildUndoItem(QMenu* edit);
    // Fills the launcher table from the settings; gives every row its icon on the
    // application bar; the settings dialog of the list (true after OK).
    void LoadLaunchers();
    void LoadLauncherIcons();
    bool OnLaunchSettings();
    // The update check of the menu command or of the first start (true when the
    // updater was started); whether the menu command may run.
    bool OnAutoUpdate(int id);
    static bool MayUpdate();

    QString m_strRestartCommand;
    int m_nViewerMode = 0;
    int m_nStatusItem = -1;
    bool m_bStartupDone = false;
    // While the start-up selects the album and folder shown last.
    bool m_bStartupSelection = false;
    // A: the print command's list. B stays empty: the correction runs keep
    // what they saved in their own dialogs and hand it to the context.
    std::vector<quint32> m_auWorkItemsA, m_auWorkItemsB;
    // One item handed to the correction instead of the selection (0 none; 2
    // with items selected, with its index; 1 with none selected, with its
    // index plus one).
    int m_nCorrectHandIn = 0;
    int m_nCorrectHandInIndex = 0;
    // The target of the last export: the next one starts in its folder.
    QString m_strExportPath;
    // Starts the camera-watch restart timer (0) or the close-after-start-up timer (1).
    void StartFrameTimer(int timer);
    bool IsFrameTimerActive(int timer) const;

    // The addresses of the maker's pages and the help, settings with our defaults.
    static QString HomePageUrl();
    static QString SupportPageUrl();

    // ---- Requests of other processes: the instance channel and its queues ----

    // Starts listening on the instance channel: from then on further starts hand
    // their requests to this frame. false when the channel cannot be opened.
    bool ListenForRequests();
    // One request of the channel: the message name and its two numbers.
    qint64 OnChannelRequest(const QString& message, qint64 wParam, qint64 lParam);
    // The process's own start request, queued as a further start's would be.
    void TakeOwnRequest(const StartArguments& start);

    int OnHotScanMessage();
    int OnPX2ConvertMessage(qint64 block);
    int OnKEZImportMessage(qint64 block);
    int OnDCFMessage(qint64 block);
    int OnURLImportMessage(qint64 block);
    int OnCommandLineImportMessage(qint64 block);

    // Serves every queued request, one at a time, until the queues are empty.
    void ProcessExternalRequests() override;
    void ServeKEZImportRequest();
    void ServeURLRequest();
    void ServeDCFRequest();
    void ServeFileListRequest();
    // 0 done, 1 the object has no items, 5 no room, 6 import failed or cancelled.
    int ImportRequestObject(CDlgImportProgress* dlg, const FolderData& node, const QString& importDir,
        const QString& requestFile, int objectNo);

    bool m_bHotScanRequest = false;
    QStringList m_saPX2ConvertQueue;
    QStringList m_saKEZImportQueue;
    QStringList m_saDCFImportQueue;
    QStringList m_saURLImportQueue;
    QStringList m_saCommandLineQueue;
    int m_bURLDownloadRequest = 0;
    // Longest wait for a download and largest download taken (bytes).
    int m_nDownloadTimeoutMs = 60000;
    qint64 m_nDownloadMaxBytes = qint64(256) << 20;

    // ---- Scanning ----

    void OnScan();
    void OnSelectScanner();
    void SelectScanner();
    void ServeHotScan();
    // One event of the scanning library: code 1 brings a page (a packed DIB).
    int OnScannerPage(int code, const QByteArray& dib);
    int PrepareScanOutput();
    void ImportScannedPages();
    QString MakeScanTitle() const;
    // Writes the page as a bitmap file through a temporary name; false (nothing
    // left at path) when the page is not a usable picture or cannot be written.
    static bool SaveDIBAsBitmapFile(const QString& path, const QByteArray& dib);
    bool OnUpdateScan() const;
    // The clock of the scan titles (the local time unless a test sets one).
    std::function<QDateTime()> m_scanClock;
    QString m_strScanOutDir;
    int m_nScanPageNo = 1;
    CNewScanner m_scanner;

    // ---- Import command ----

    void OnFileImport();
    int SelectImportFiles(QStringList& paths, int room);

    // ---- Start-up album and shut-down ----

    int SelectStartupDesktop();
    void SaveFrameState();

signals:
    // Every command that reached the routing, and one that no handler took.
    void commandRouted(int id);
    void commandUnhandled(int id);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void CreateBars();
    void CreateMenu();
    void CreateStatusBar();
    void PopulateMenu(QMenu* menu, const std::vector<struct MenuItemDef>& items);
    // The frame's own rows of the command registry.
    void RegisterFrameCommands();
    void ToggleFullScreen();
    void ShowFullScreenBar();
    void LoadPlacement();
    void OpenUrl(const QString& url);
    void OnReadMe();
    void OnHelp();
    void InitialDocking();
    bool ShowFolderTree();
    bool MakeSureOfWritableAlbum(int noRemovable, const QString& caption, bool importCase);
    void SetPagesBlocked(bool blocked);

    FrameViewFactory m_makeView;
    std::unique_ptr<IFrameView> m_view;
    MainFrameSettings m_settings;
    std::unique_ptr<CSkinStyle> m_skinStyle;
    std::map<int, CSkinToolBar*> m_bars;
    CAppBar* m_appBar = nullptr;
    std::map<int, QLabel*> m_statusPanes;
    QLabel* m_messagePane = nullptr;
    std::map<int, QAction*> m_menuActions;
    QMenu* m_toolsMenu = nullptr;
    QMenu* m_editMenu = nullptr; // a viewer menu's second pop-up
    int m_nMenuId = 0;
    QList<QShortcut*> m_shortcuts;
    int m_activeAccelerators = 0;
    int m_nEditingState = 0;
    int m_modalDepth = 0;

    QColor m_crBarLight{255, 255, 255};
    QColor m_crBarShadow{128, 128, 128};
    bool m_bandedGradient = false;

    bool m_bFullScreen = false;
    bool m_changingFullScreen = false;
    Qt::WindowStates m_nSavedShowCmd;
    bool m_bSavedStatusBar = false;
    bool m_bSavedViewerImageBar = false;
    bool m_bSavedMenu = false;
    int m_timer0 = 0;
    int m_timer1 = 0;
    ipc::LocalChannelServer* m_channel = nullptr;
    bool m_pagesBlocked = false;
    QPointer<CHelpWindow> m_helpWindow;
};

// The folder, with its trailing "/", of the first file chosen the last time the
// file-import dialog was confirmed; empty until then.
extern QString g_strLastImportDir;
// The file-import dialog's filter: all, pictures, videos.
QString ImportDialogFilter();
// The file-import dialog as the import command sets it up, for room more files.
class CDlgImport;
std::unique_ptr<CDlgImport> MakeImportDialog(QWidget* owner, int room);
