#include "shell/mainframe/mainframe.h"

#include "platform/archive/archivecommands.h"
#include "platform/imaging/colorref.h"
#include "platform/scan/scanlibrary.h"
#include "platform/settings/profile.h"
#include "platform/ui/filedialogcolumns.h"
#include "platform/ui/messagebox.h"
#include "shell/app/commandevent.h"
#include "shell/app/desktopentry.h"
#include "shell/commands/commandregistry.h"
#include "shell/dialogs/dlgmediaswap.h"
#include "shell/mainframe/appbar.h"
#include "shell/mainframe/cmdui.h"
#include "shell/mainframe/commandids.h"
#include "shell/mainframe/externalrequests.h"
#include "shell/mainframe/framefullscreen.h"
#include "shell/mainframe/framehelp.h"
#include "shell/mainframe/framemenu.h"
#include "shell/mainframe/framestatusbar.h"
#include "shell/mainframe/importcommand.h"
#include "shell/mainframe/launchertable.h"
#include "shell/mainframe/menustyle.h"
#include "shell/mainframe/menutable.h"
#include "shell/mainframe/modeaccelerators.h"
#include "shell/mainframe/paintgradient.h"
#include "shell/mainframe/preferencescommand.h"
#include "shell/mainframe/scansession.h"
#include "shell/mainframe/skinstyle.h"
#include "shell/mainframe/skintoolbar.h"
#include "shell/mainframe/toolbarimages.h"
#include "shell/mainframe/toolbartable.h"
#include "shell/mainframe/updatecheck.h"
#include "shell/settings/framesettings.h"
#include "shell/splash/splashwnd.h"
#include "store/desktop/desktopmanager.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>

namespace {

const QString kToolBarState = QStringLiteral("Browser\\ToolBarState");

Qt::ToolBarAreas AllowedAreas(BarDock dock)
{
    switch (dock) {
    case BarDock::Any:
        return Qt::AllToolBarAreas;
    case BarDock::TopOrBottom:
        return Qt::TopToolBarArea | Qt::BottomToolBarArea;
    case BarDock::None:
        return Qt::NoToolBarArea;
    }
    return Qt::AllToolBarAreas;
}

} // namespace

std::optional<QRect> FramePlacement(int width, int height, std::optional<int> left, std::optional<int> top,
    const QRect& screen, const QList<QRect>& allScreens)
{
    if (width == 0 || height == 0)
        return std::nullopt;
    const int w = qMin(width, screen.width());
    const int h = qMin(height, screen.height());
    const QPoint centred(screen.left() + (screen.width() - w) / 2, screen.top() + (screen.height() - h) / 2);
    QRect r(QPoint(left.value_or(centred.x()), top.value_or(centred.y())), QSize(w, h));
    // A window whose stored origin lies on no screen (a display that was removed)
    // could never be reached; it opens centred instead.
    bool onScreen = false;
    for (const QRect& s : allScreens)
        onScreen = onScreen || s.intersects(r);
    if (!onScreen)
        r.moveTopLeft(centred);
    return r;
}

CMainFrame::CMainFrame(FrameViewFactory makeView, QWidget* parent)
    : QMainWindow(parent)
    , m_makeView(std::move(makeView))
    , m_scan(std::make_unique<CScanSession>(*this))
    , m_requests(std::make_unique<CExternalRequests>(*this))
    , m_launchers(std::make_unique<CLauncherTable>(*this))
    , m_import(std::make_unique<CImportCommand>(*this))
    , m_preferences(std::make_unique<CPreferencesCommand>(*this))
    , m_update(std::make_unique<CUpdateCheck>(*this))
    , m_help(std::make_unique<CFrameHelp>(*this))
    , m_status(std::make_unique<CFrameStatusBar>(*this))
    , m_fullScreen(std::make_unique<CFrameFullScreen>(*this))
    , m_accelerators(std::make_unique<CModeAccelerators>(*this))
    , m_menu(std::make_unique<CFrameMenu>(*this))
{
    setObjectName(QStringLiteral("MainFrame"));
    setWindowTitle(AppTitle());
    setMinimumSize(600, 450);
    setContextMenuPolicy(Qt::NoContextMenu);
    setDockOptions(QMainWindow::AnimatedDocks);
    m_auWorkItemsA.reserve(50);
    m_auWorkItemsB.reserve(50);
}

CMainFrame::~CMainFrame()
{
    // The view is a child widget; it must go while the frame is still whole.
    if (m_view) {
        takeCentralWidget();
        m_view.reset();
    }
}

bool CMainFrame::Create()
{
    // Every setting is read once, before anything is built from it.
    LoadFrameSettings(m_settings);
    RegisterFrameCommands();
    m_skinStyle = std::make_unique<CSkinStyle>(*this);
    m_menuStyle = std::make_unique<CMenuStyle>();
    if (m_makeView) {
        m_view = m_makeView(*this);
        if (!m_view)
            return false;
        m_view->Widget()->setObjectName(QStringLiteral("MainView"));
        setCentralWidget(m_view->Widget());
    }
    CreateBars();
    m_status->Create();
    // The prompts of context menus' items reach the status bar (see eventFilter).
    qApp->installEventFilter(this);
    InitialDocking();
    LoadPlacement();
    // The splash shows while the rest is made (when start-up allowed it).
    CSplashWnd::ShowSplash(this);
    m_menu->CreateMenu();
    m_launchers->LoadLaunchers();
    m_launchers->LoadLauncherIcons();
    m_nViewerMode = 0;
    m_status->ForgetStatusItem();
    m_auWorkItemsA.clear();
    m_auWorkItemsB.clear();
    g_DesktopManager.ClearWorkDirs();
    LoadModeAccelerators(0);
    // Every item shows its command's state from the start; from then on the
    // events that change a rule's answer ask for the next evaluation.
    Commands().Refresh();
    return true;
}

IMainView* CMainFrame::GetMainView()
{
    return m_view ? m_view->AsMainView() : nullptr;
}

void CMainFrame::BeginModalState()
{
    if (m_modalDepth++ == 0) {
        setEnabled(false);
        Commands().SetBusy(true);
    }
}

void CMainFrame::EndModalState()
{
    if (m_modalDepth > 0 && --m_modalDepth == 0) {
        setEnabled(true);
        Commands().SetBusy(false);
    }
}

int CMainFrame::PromptMediaSwap(const QString& serialText, const QString& volumeLabel)
{
    CDlgMediaSwap dlg(this);
    dlg.m_strSerial = serialText;
    dlg.m_strLabel = volumeLabel;
    return dlg.DoModal() == IDOK ? IDOK : IDCANCEL;
}

void CMainFrame::PaintGradient(QPainter& painter, const QRect& rect, const QColor& top, const QColor& bottom)
{
    const bool own = !top.isValid() && !bottom.isValid();
    const QColor t = own ? ColorOfRef(GradientTop()) : top;
    const QColor b = own ? ColorOfRef(GradientBottom()) : bottom;
    ::PaintGradient(painter, rect, t, b, m_bandedGradient);
}

// ---- Bars

void CMainFrame::CreateBars()
{
    // The bars' pictures are drawn when a bar is first shown, but the theme
    // must be chosen now: the bars' own buttons take their pictures as made.
    UseIconTheme();
    // Only the bars the first frame shows are made before it: the viewer's,
    // the slideshow's and the full-screen bar follow right after the first
    // paint (or when first asked for), each whole as it would be made now.
    for (const ToolBarDef& def : SkinToolBars())
        if (def.shownAtStart)
            MakeBar(def);
    m_appBar = new CAppBar(*this, this);
    m_appBar->setStyle(m_skinStyle.get());
    m_appBar->setAllowedAreas(Qt::AllToolBarAreas);
    connect(m_appBar, &CAppBar::commandPosted, this, [this](int id) {
        QMetaObject::invokeMethod(
            this, [this, id] { OnCommand(id); }, Qt::QueuedConnection);
    });
    connect(m_appBar, &QToolBar::actionTriggered, this, [this](QAction* a) {
        if (a->data().isValid())
            OnCommand(a->data().toInt());
    });
    m_bars[kAppBarId] = m_appBar;
}

CSkinToolBar* CMainFrame::MakeBar(const ToolBarDef& def)
{
    auto* bar = new CSkinToolBar(def.id, def.title, *this, this);
    bar->setStyle(m_skinStyle.get());
    bar->setIconSize(def.imageSize);
    bar->setAllowedAreas(AllowedAreas(def.dock));
    bar->setMovable(def.dock != BarDock::None);
    bar->setFloatable(true);
    std::vector<QAction*> buttons;
    for (int id : def.buttons) {
        if (id == 0) {
            bar->addSeparator();
            continue;
        }
        QAction* a = Commands().AddItem(bar, id, CommandCaption(id));
        buttons.push_back(a);
        bar->addAction(a);
    }
    bar->DrawPicturesWhenShown([def, buttons] {
        const std::vector<QIcon> icons = LoadToolBarImages(def);
        for (size_t i = 0; i < buttons.size() && i < icons.size(); ++i)
            buttons[i]->setIcon(icons[i]);
    });
    m_bars[def.id] = bar;
    return bar;
}

void CMainFrame::InitialDocking()
{
    // Docking order gives the top row: navigation, application, operation bar.
    auto bar = [this](int id) { return m_bars.at(id); };
    addToolBar(Qt::TopToolBarArea, bar(kNavigationBarId));
    addToolBar(Qt::TopToolBarArea, m_appBar);
    addToolBar(Qt::TopToolBarArea, bar(kOperationBarId));
    addToolBar(Qt::RightToolBarArea, bar(kFavoritesBarId));
    addToolBar(Qt::RightToolBarArea, bar(kPreviewImageBarId));
    for (const ToolBarDef& def : SkinToolBars())
        if (def.shownAtStart)
            bar(def.id)->setVisible(true);
    m_appBar->setVisible(true);
}

void CMainFrame::MakeHiddenBars()
{
    if (m_hiddenBarsMade)
        return;
    m_hiddenBarsMade = true;
    // The state the bars had when the first frame was laid out: unless a bar
    // was moved since, the stored places of these bars are taken as they would
    // have been at the start (a second restore puts the shown bars where they
    // are already).
    const bool untouched = BarPlaces() == m_barPlacesAtStart;
    for (const ToolBarDef& def : SkinToolBars())
        if (!def.shownAtStart)
            MakeBar(def)->setVisible(false);
    // Each goes after the shown bars of its side, where the docking of all
    // bars at once put it.
    auto bar = [this](int id) { return m_bars.at(id); };
    addToolBar(Qt::LeftToolBarArea, bar(kViewerImageBarId));
    for (int id : {kImageEditBarId, kStandbyBarId, kIconMakerBarId, kSlideShowBarId}) {
        addToolBarBreak(Qt::TopToolBarArea);
        addToolBar(Qt::TopToolBarArea, bar(id));
    }
    addToolBar(Qt::RightToolBarArea, bar(kAnnotationBarId));
    // The full-screen bar floats at the top-left corner of the screen.
    CSkinToolBar* fs = bar(kFullScreenBarId);
    addToolBar(Qt::TopToolBarArea, fs);
    fs->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    fs->move(0, 0);
    if (untouched && !m_storedBarState.isEmpty())
        restoreState(m_storedBarState);
    if (m_pagesBlocked)
        for (const ToolBarDef& def : SkinToolBars())
            if (!def.shownAtStart)
                bar(def.id)->setEnabled(false);
}

QList<QAction*> CMainFrame::ActionsFor(int id) const
{
    return Commands().Items(id);
}

CSkinToolBar* CMainFrame::ToolBar(int id) const
{
    // A bar not made yet is made with the others of its kind.
    if (!m_hiddenBarsMade && m_bars.find(id) == m_bars.end())
        const_cast<CMainFrame*>(this)->MakeHiddenBars();
    auto it = m_bars.find(id);
    return it == m_bars.end() ? nullptr : it->second;
}

QWidget* CMainFrame::ToolBarWidget(int id) const
{
    return ToolBar(id);
}

QList<QAction*> CMainFrame::MenuBarActions() const
{
    return menuBar()->actions();
}

int CMainFrame::LauncherCount() const
{
    return m_launchers->Capacity();
}

QString CMainFrame::LauncherPath(int row) const
{
    return m_launchers->Path(row);
}

int CMainFrame::LauncherKind(int row) const
{
    return m_launchers->Kind(row);
}

void CMainFrame::ClearLauncherHotButton()
{
    if (m_appBar)
        m_appBar->SetHotButton(-1);
}

CSkinToolBar* CMainFrame::GetNavigationBar() const
{
    return ToolBar(kNavigationBarId);
}
CSkinToolBar* CMainFrame::GetImageToolBar() const
{
    return ToolBar(kPreviewImageBarId);
}
CSkinToolBar* CMainFrame::GetFavoritesToolBar() const
{
    return ToolBar(kFavoritesBarId);
}
CSkinToolBar* CMainFrame::GetOperationToolBar() const
{
    return ToolBar(kOperationBarId);
}

QList<CSkinToolBar*> CMainFrame::AllBars() const
{
    const_cast<CMainFrame*>(this)->MakeHiddenBars();
    QList<CSkinToolBar*> list;
    for (const auto& [id, bar] : m_bars)
        list << bar;
    return list;
}

// ---- Menu

void CMainFrame::LoadMenu(int id)
{
    m_menu->LoadMenu(id);
}

void CMainFrame::UpdateAllCommands()
{
    Commands().Refresh();
}

// ---- Routing

void CMainFrame::OnCommand(int id)
{
    emit commandRouted(id);
    // One route for every way to a command: the registry's row. A command whose
    // feature is absent or whose rule greys it stops here.
    if (!Commands().IsRegistered(id)) {
        emit commandUnhandled(id);
        return;
    }
    (void)Commands().Trigger(id);
}

void CMainFrame::UpdateCmdUI(CCmdUI& ui)
{
    ui = Commands().Evaluate(ui.m_nID);
}

// ---- Keys, status bar and full screen, as the panes reach them

void CMainFrame::LoadModeAccelerators(int editingState)
{
    m_accelerators->Load(editingState);
}

void CMainFrame::SetStatusPaneText(int indicator, const QString& text)
{
    m_status->SetPaneText(indicator, text);
}

void CMainFrame::ShowItemStatus(int index)
{
    m_status->ShowItemStatus(index);
}

void CMainFrame::ShowItemCount(int count)
{
    m_status->ShowItemCount(count);
}

void CMainFrame::ForgetStatusItem()
{
    m_status->ForgetStatusItem();
}

bool CMainFrame::IsFullScreen() const
{
    return m_fullScreen->IsFullScreen();
}

bool CMainFrame::IsFullScreenToolBarVisible() const
{
    return m_fullScreen->IsFullScreenToolBarVisible();
}

void CMainFrame::ShowFullScreenBarAgain()
{
    m_fullScreen->ShowFullScreenBarAgain();
}

bool CMainFrame::HideFullScreenBarUnlessUnder(const QPoint& global)
{
    return m_fullScreen->HideFullScreenBarUnlessUnder(global);
}

void CMainFrame::SetPagesBlocked(bool blocked)
{
    // The scanning library's cancel window belongs to the frame: disabling the
    // frame itself would disable that window with it. The frame's own parts
    // are held instead.
    if (m_pagesBlocked == blocked)
        return;
    m_pagesBlocked = blocked;
    if (QWidget* central = centralWidget())
        central->setEnabled(!blocked);
    if (menuBar())
        menuBar()->setEnabled(!blocked);
    // A bar made later takes the state then.
    for (const auto& [id, bar] : m_bars)
        bar->setEnabled(!blocked);
}

void CMainFrame::ProcessExternalRequests()
{
    m_requests->ProcessExternalRequests();
}

void CMainFrame::RepaintSkin()
{
    // A bar made later paints the new skin from the start.
    for (const auto& [id, bar] : m_bars)
        bar->MarkBackgroundStale();
    if (menuBar())
        menuBar()->update();
    update();
    if (m_view)
        m_view->RepaintSkin();
}

// ---- Window

void CMainFrame::paintEvent(QPaintEvent* event)
{
    QMainWindow::paintEvent(event);
    // The dock areas around the bars carry the gradient as the bars do.
    QPainter p(this);
    const QRect central = centralWidget() ? centralWidget()->geometry() : QRect();
    const int menuBottom = menuBar() && menuBar()->isVisible() ? menuBar()->geometry().bottom() + 1 : 0;
    const int statusTop = statusBar() && statusBar()->isVisible() ? statusBar()->geometry().top() : height();
    if (!central.isValid())
        return;
    PaintGradient(p, QRect(0, menuBottom, width(), central.top() - menuBottom));
    PaintGradient(p, QRect(0, central.bottom() + 1, width(), statusTop - central.bottom() - 1));
    PaintGradient(p, QRect(0, central.top(), central.left(), central.height()));
    PaintGradient(
        p, QRect(central.right() + 1, central.top(), width() - central.right() - 1, central.height()));
}

bool CMainFrame::event(QEvent* event)
{
    // A page of the scanning library.
    if (event->type() == ScannerMessageEventType()) {
        const auto* page = static_cast<ScannerMessageEvent*>(event);
        m_scan->OnScannerPage(page->code(), page->dib());
        return true;
    }
    // Commands posted to the window (the first update check at start-up ...).
    if (event->type() == CCommandEvent::EventType()) {
        OnCommand(static_cast<CCommandEvent*>(event)->CommandId());
        return true;
    }
    return QMainWindow::event(event);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    // Every file dialog of the program, the ones Qt's own functions make
    // included, shows its kind and date columns whole.
    if (event->type() == QEvent::Show)
        if (auto* files = qobject_cast<QFileDialog*>(watched))
            FitFileDialogColumns(*files);
    if (event->type() != QEvent::Polish && event->type() != QEvent::StatusTip)
        return QMainWindow::eventFilter(watched, event);
    // A context menu (or its sub-menu) is a window of its own, so the prompt
    // of the item under the pointer stops at it: the menus opened over this
    // window show their prompts on its status bar, as the menu bar's do.
    auto* menu = qobject_cast<QMenu*>(watched);
    QWidget* owner = menu;
    while (qobject_cast<QMenu*>(owner) && owner->isWindow())
        owner = owner->parentWidget();
    if (!owner || owner == watched || owner->window() != this)
        return QMainWindow::eventFilter(watched, event);
    // A greyed item too is highlighted under the pointer, and so shows its
    // prompt; the menu takes that look before it is first laid out.
    if (event->type() == QEvent::Polish) {
        menu->setStyle(m_menuStyle.get());
    } else if (statusBar()) {
        const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
        if (tip.isEmpty())
            statusBar()->clearMessage();
        else
            statusBar()->showMessage(tip);
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        m_fullScreen->OnWindowStateChange();
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // Staged CD/DVD data stays after its command for the user's disc-writing
    // program; the close is the moment to let it go.
    if (!IsEmptyBurnData()
        && ShowMessage(QStringLiteral("CD/DVD書き込み用データが残っています。\n削除してもよろしいですか？\n\n"
                                      "CD/DVDライティング処理を行っている場合は「いいえ」を押してください。"),
               QStringLiteral("CD/DVD書き込み用データ削除の確認"), MB_YESNO | MB_ICONQUESTION)
            == IDYES
        && !DeleteCDBurnData())
        ShowMessage(QStringLiteral("CD/DVD書き込み用データの削除処理に失敗しました。\n"
                                   "CD/DVDライティング処理で使用していた可能性があります。"),
            QStringLiteral("CD/DVD書き込み用データ削除"), MB_OK);
    // A close in viewer mode only returns to the browser; the next one closes.
    if (m_view && m_view->IsViewerMode()) {
        m_view->ExitViewerMode();
        event->ignore();
        return;
    }
    // The album on display is remembered before it is closed, so that the next
    // start opens it again.
    CaptureCurrentAlbum(g_DesktopManager, m_settings);
    g_DesktopManager.CloseDesktop(0);
    g_DesktopManager.RefreshDataPane();
    SaveFrameState();
    g_DesktopManager.ClearWorkDirs();
    g_DesktopManager.ClearCdBurnDir();
    QMainWindow::closeEvent(event);
}

void CMainFrame::LoadPlacement()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    QList<QRect> all;
    for (QScreen* s : QGuiApplication::screens())
        all << s->geometry();
    auto stored
        = [](int value) { return value == kPlacementCentred ? std::nullopt : std::optional<int>(value); };
    if (auto r = FramePlacement(m_settings.MainFrameWidth, m_settings.MainFrameHeight,
            stored(m_settings.MainFrameLeft), stored(m_settings.MainFrameTop), avail, all))
        setGeometry(*r);
    else
        resize(qMin(1024, avail.width()), qMin(720, avail.height()));
    m_storedBarState
        = QByteArray::fromBase64(GetProfileString(kToolBarState, QStringLiteral("State")).toLatin1());
    if (!m_storedBarState.isEmpty())
        restoreState(m_storedBarState);
    m_barPlacesAtStart = BarPlaces();
}

QStringList CMainFrame::BarPlaces() const
{
    QStringList places;
    for (const auto& [id, bar] : m_bars)
        places << QStringLiteral("%1 %2 %3 %4 %5")
                      .arg(id)
                      .arg(int(toolBarArea(bar)))
                      .arg(toolBarBreak(bar))
                      .arg(bar->isHidden())
                      .arg(bar->isFloating());
    return places;
}

void CMainFrame::StartFrameTimer(int timer)
{
    if (timer == 0 && !m_timer0)
        m_timer0 = startTimer(5000);
    else if (timer == 1 && !m_timer1)
        m_timer1 = startTimer(1000);
}

bool CMainFrame::IsFrameTimerActive(int timer) const
{
    return timer == 0 ? m_timer0 != 0 : m_timer1 != 0;
}

void CMainFrame::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timer0) {
        killTimer(m_timer0);
        m_timer0 = 0;
        // The camera-watch tool is started again with its own folder as the
        // working folder; a command without a folder starts nothing.
        QStringList args = QProcess::splitCommand(m_strRestartCommand);
        if (!args.isEmpty() && args.first().contains(QLatin1Char('/'))) {
            const QString program = args.takeFirst();
            QProcess::startDetached(program, args, program.left(program.lastIndexOf(QLatin1Char('/'))));
        }
        return;
    }
    if (event->timerId() == m_timer1) {
        if (m_bStartupDone) {
            killTimer(m_timer1);
            m_timer1 = 0;
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        }
        return;
    }
    QMainWindow::timerEvent(event);
}

void IFrameView::RedisplayItemsKeepingSelection(const FolderData& node)
{
    if (IMainView* view = AsMainView())
        view->RedisplayItems(node);
}
