// The frame's own commands: navigators, print, help and web pages, the read-me,
// full screen, bar toggles, preview tools and launchers, with their enabling.
#include "platform/imaging/formattables.h"
#include "platform/imaging/lead.h"
#include "platform/settings/profile.h"
#include "platform/ui/messagebox.h"
#include "shell/mainframe/appbar.h"
#include "shell/mainframe/cmdui.h"
#include "shell/mainframe/commandids.h"
#include "shell/mainframe/mainframe.h"
#include "shell/mainframe/menutable.h"
#include "shell/mainframe/skintoolbar.h"
#include "shell/mainframe/toolbartable.h"
#include "store/desktop/desktopmanager.h"
#include "store/system/userfolders.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QUrl>

namespace {

// Kind masks of the data pane's selection test.
constexpr unsigned kPictureSelected = 0x81;
constexpr unsigned kVideoSelected = 0x101;

const QString kNotYet = QStringLiteral("この機能はまだ使用できません。");

} // namespace

QString CMainFrame::HomePageUrl()
{
    return GetProfileString(
        QStringLiteral("Browser"), QStringLiteral("HomePageUrl"), QStringLiteral("https://orrinda.example/"));
}

QString CMainFrame::SupportPageUrl()
{
    return GetProfileString(QStringLiteral("Browser"), QStringLiteral("SupportPageUrl"),
        QStringLiteral("https://support.orrinda.example/support/ornd/front.html"));
}

void CMainFrame::NotYetAvailable(int id)
{
    ShowMessage(kNotYet, CommandCaption(id), MB_OK | MB_ICONINFORMATION);
}

bool CMainFrame::IsReadOnlyRemovableAlbum() const
{
    int kind = 0, number = 0;
    // Its answer is the search-target flag, not whether an album is current.
    g_DesktopManager.GetCurrentDesktop(&kind, &number);
    if ((kind & 0x70) != 0x40)
        return false;
    const DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(kind, number);
    return entry && entry->ReadOnly;
}

void CMainFrame::OpenUrl(const QString& url)
{
    if (!QDesktopServices::openUrl(QUrl(url)))
        ShowMessage(
            QStringLiteral(
                "Webページが開けませんでした。\nWebブラウザがインストールされているか確認してください。"),
            QString(), MB_OK | MB_ICONSTOP);
}

void CMainFrame::OnHelp()
{
    const QString index = g_ProgramDir + QStringLiteral("help/index.html");
    if (!QFileInfo(index).isFile() || !QDesktopServices::openUrl(QUrl::fromLocalFile(index)))
        ShowMessage(QStringLiteral("ヘルプを起動できません。"), QString(), MB_OK | MB_ICONSTOP);
}

void CMainFrame::OnReadMe()
{
    const QString txt = g_ProgramDir + QStringLiteral("readme.txt");
    const QString htm = g_ProgramDir + QStringLiteral("readme.htm");
    const QFileInfo txtInfo(txt);
    auto open = [](const QString& path, const QString& name) {
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
            ShowMessage(name + QStringLiteral(" が開けませんでした。"), QString(), MB_OK | MB_ICONSTOP);
    };
    // A read-me from before 2004 is an old one: the HTML page wins over it.
    const QDateTime cut(QDate(2004, 1, 1), QTime(0, 0));
    if (txtInfo.isFile() && txtInfo.lastModified() > cut)
        open(txt, QStringLiteral("readme.txt"));
    else if (QFileInfo(htm).isFile())
        open(htm, QStringLiteral("readme.htm"));
    else if (txtInfo.isFile())
        open(txt, QStringLiteral("readme.txt"));
    else
        ShowMessage(QStringLiteral("readme が見つかりません。"), QString(), MB_OK | MB_ICONSTOP);
}

bool CMainFrame::OnFrameCommand(int id)
{
    const int pictures = m_view ? m_view->SelectedCountOfKind(kPictureSelected) : 0;
    const int videos = m_view ? m_view->SelectedCountOfKind(kVideoSelected) : 0;
    switch (id) {
    case cmd::PreviewDrag:
    case cmd::PreviewZoom:
    case cmd::PreviewFit:
    case cmd::PreviewFitWidth:
    case cmd::PreviewFitHeight:
        if (m_view)
            m_view->OnPreviewToolCommand(id);
        return true;
    case cmd::NaviRetouch:
        if (IsReadOnlyRemovableAlbum()) {
            ShowMessage(QStringLiteral("書き込み禁止のメディアです。"), QStringLiteral("修整ナビ"));
        } else if (pictures > 0) {
            NotYetAvailable(id);
        } else if (videos > 0) {
            ShowMessage(QStringLiteral("動画アイテムは修整ナビの対象となっていません。画像アイテムのサムネイ"
                                       "ルを選択してください。 "),
                QStringLiteral("修整ナビ"));
        } else {
            ShowMessage(QStringLiteral("修整可能なサムネイルが選択されていません。修整するアイテムのサムネイ"
                                       "ルを選択してください。"),
                QStringLiteral("修整ナビ"));
        }
        return true;
    case cmd::NaviOutput:
        if (pictures > 0 || videos > 0)
            NotYetAvailable(id);
        else
            ShowMessage(QStringLiteral("出力可能なサムネイルが選択されていません。出力するアイテムのサムネイ"
                                       "ルを選択してください。"),
                QStringLiteral("出力ナビ"));
        return true;
    case cmd::NaviUse:
    case cmd::Print:
    case cmd::CardMaker:
        NotYetAvailable(id);
        return true;
    case cmd::NaviCardMaker:
        QMetaObject::invokeMethod(
            this, [this] { OnCommand(cmd::CardMaker); }, Qt::QueuedConnection);
        return true;
    case cmd::HelpContents:
    case cmd::ViewerHelp:
        OnHelp();
        return true;
    case cmd::HomePage:
        OpenUrl(HomePageUrl());
        return true;
    case cmd::OnlineSupport:
        OpenUrl(SupportPageUrl());
        return true;
    case cmd::ReadMe:
        OnReadMe();
        return true;
    case cmd::FullScreen:
        ToggleFullScreen();
        return true;
    case cmd::FullScreenRestore:
        // Normally the view's: it leaves full screen through the frame.
        if (m_bFullScreen)
            ToggleFullScreen();
        return true;
    case cmd::FullScreenToolBar:
        if (m_bFullScreen)
            ShowFullScreenBar();
        return true;
    case cmd::ViewImageToolBar:
    case cmd::ViewFavoritesToolBar:
    case cmd::ViewOperationToolBar: {
        const int bar = id == cmd::ViewImageToolBar ? kPreviewImageBarId
            : id == cmd::ViewFavoritesToolBar       ? kFavoritesBarId
                                                    : kOperationBarId;
        ToolBar(bar)->setVisible(!ToolBar(bar)->isVisible());
        return true;
    }
    case cmd::ViewNavigationBar:
        GetNavigationBar()->setVisible(!GetNavigationBar()->isVisible());
        return true;
    case cmd::ViewStatusBar:
        statusBar()->setVisible(!statusBar()->isVisible());
        return true;
    case cmd::ViewAppBar:
        if (m_appBar->isVisible())
            m_appBar->hide();
        else if (m_nAppCount != 0)
            m_appBar->show();
        return true;
    case cmd::AppExit:
        close();
        return true;
    case cmd::Preferences:
        OnPreferences(HiddenPreferencePagesKeyDown());
        return true;
    case cmd::Import:
        OnFileImport();
        return true;
    case cmd::Scan:
        OnScan();
        return true;
    case cmd::SelectScanner:
        OnSelectScanner();
        return true;
    case cmd::LauncherSettings:
        OnLaunchSettings();
        return true;
    case cmd::AutoUpdate:
    case cmd::FirstUpdateCheck:
        OnAutoUpdate(id);
        return true;
    default:
        break;
    }
    if (id >= cmd::AppBarFirst && id <= cmd::AppBarLast) {
        if (m_view)
            m_view->SendItemsToApplication(id - cmd::AppBarFirst);
        return true;
    }
    if (id >= cmd::LauncherFirst && id <= cmd::LauncherLast) {
        if (m_view)
            m_view->SendItemsToApplication(id - cmd::LauncherFirst);
        return true;
    }
    return false;
}

bool CMainFrame::OnFrameUpdate(CCmdUI& ui)
{
    // The view answers these in viewer mode; the browser has no use for them.
    if (IsViewerCommand(ui.m_nID)) {
        ui.Enable(false);
        return true;
    }
    switch (ui.m_nID) {
    case cmd::RegisterAlbum:
    case cmd::Backup:
    case cmd::Restore:
    case cmd::WriteAlbumDisc:
        // Carried out by the album tree's pane; greyed where no pane takes it.
        ui.Enable(false);
        return true;
    case cmd::ViewImageToolBar:
        ui.SetCheck(GetImageToolBar()->isVisible());
        return true;
    case cmd::ViewFavoritesToolBar:
        ui.SetCheck(GetFavoritesToolBar()->isVisible());
        return true;
    case cmd::ViewOperationToolBar:
        ui.SetCheck(GetOperationToolBar()->isVisible());
        return true;
    case cmd::ViewNavigationBar:
        ui.SetCheck(GetNavigationBar()->isVisible());
        return true;
    case cmd::ViewStatusBar:
        ui.SetCheck(statusBar()->isVisible());
        return true;
    case cmd::ViewAppBar:
        ui.Enable(m_nAppCount != 0);
        ui.SetCheck(m_appBar->isVisible());
        return true;
    case cmd::FullScreen:
        ui.SetCheck(m_bFullScreen);
        return true;
    case cmd::AutoUpdate:
        ui.Enable(MayUpdate());
        return true;
    case cmd::SelectScanner:
        ui.Enable(!m_settings.m_bCalendarView);
        return true;
    case cmd::PreviewDrag:
    case cmd::PreviewZoom:
    case cmd::PreviewFit:
    case cmd::PreviewFitWidth:
    case cmd::PreviewFitHeight: {
        const bool usable = m_view && m_view->IsPreviewPaneShown() && m_view->PreviewHasImage();
        ui.Enable(usable);
        if (ui.m_nID == cmd::PreviewDrag || ui.m_nID == cmd::PreviewZoom) {
            const int mode = ui.m_nID == cmd::PreviewDrag ? 1 : 2;
            ui.SetCheck(m_view && m_view->PreviewToolMode() == mode);
        }
        return true;
    }
    case cmd::Scan:
    case cmd::Import:
        ui.Enable(OnUpdateScan());
        return true;
    default:
        return false;
    }
}

// ---- Full screen

void CMainFrame::ShowFullScreenBar()
{
    CSkinToolBar* bar = ToolBar(kFullScreenBarId);
    const QRect screen = this->screen() ? this->screen()->geometry() : QRect();
    bar->move(screen.topLeft());
    bar->show();
    bar->raise();
}

void CMainFrame::ToggleFullScreen()
{
    m_changingFullScreen = true;
    CSkinToolBar* viewerBar = ToolBar(kViewerImageBarId);
    if (!m_bFullScreen) {
        m_bFullScreen = true;
        m_nSavedShowCmd = windowState();
        m_bSavedStatusBar = statusBar()->isVisible();
        m_bSavedViewerImageBar = viewerBar->isVisible();
        statusBar()->hide();
        viewerBar->hide();
        m_bSavedMenu = menuBar()->isVisible();
        menuBar()->hide();
        showFullScreen();
        ShowFullScreenBar();
    } else {
        m_bFullScreen = false;
        if (m_bSavedStatusBar)
            statusBar()->show();
        if (m_bSavedViewerImageBar)
            viewerBar->show();
        if (m_bSavedMenu)
            menuBar()->show();
        ToolBar(kFullScreenBarId)->hide();
        setWindowState(m_nSavedShowCmd & ~Qt::WindowFullScreen);
        show();
        m_nSavedShowCmd = Qt::WindowNoState;
    }
    m_changingFullScreen = false;
}

// ---- Status of one item

void CMainFrame::ShowItemStatus(int index)
{
    const int panes[5]{2100, 2105, 2104, 2101, 2102};
    auto setAll = [&](const QString& text) {
        for (int pane : panes)
            SetStatusPaneText(pane, text);
    };
    if (index == -2) {
        m_nStatusItem = -2;
        return;
    }
    m_nStatusItem = index;
    if (index < 0 || index >= g_ItemArray.GetSize()) {
        setAll(QString());
        return;
    }
    const ItemData& item = g_ItemArray.GetAt(index)->Item;
    const bool previewShown = m_view && m_view->IsPreviewPaneShown();
    const bool oneSelected = m_view && m_view->SelectedIndices().size() == 1;
    if ((item.ItemType != 5 && item.ItemType != 6) || !(previewShown || oneSelected)) {
        setAll(QString());
        return;
    }
    FolderData folder;
    folder.FolderNo = item.FolderNo;
    g_DesktopManager.CompleteFolderData(folder);
    QString dir;
    if (g_DesktopManager.GetFolderPath(folder, &dir, false) != FP_OK) {
        setAll(QStringLiteral("不明"));
        return;
    }
    const QString path = dir + QLatin1Char('/') + item.Title + QLatin1Char('.') + item.Ext;
    QString size, format, depth, zoom;
    if (item.ItemType == 5) {
        CLead lead;
        if (lead.ReadFileInfo(path, 0, 0) != 0 || !QFileInfo(path).isFile()) {
            setAll(QStringLiteral("不明"));
            return;
        }
        size = QStringLiteral("%1 x %2").arg(int(lead.InfoWidth())).arg(int(lead.InfoHeight()));
        format = GetFileFormatName(lead.InfoFormat(), lead.InfoBits());
        depth = GetColorDepthName(lead.InfoFormat(), lead.InfoBits());
        if (previewShown)
            zoom = QStringLiteral("%1 %").arg(m_view->PreviewZoomPercent());
    }
    const QFileInfo info(path);
    SetStatusPaneText(2100, size);
    SetStatusPaneText(2105, info.isFile() ? FileSizeText(info.size()) : QStringLiteral("不明"));
    SetStatusPaneText(2104, zoom);
    SetStatusPaneText(2101, format);
    SetStatusPaneText(2102, depth);
}
