#include "shell/mainframe/externalrequests.h"

#include "platform/ipc/localchannel.h"
#include "platform/ui/messagebox.h"
#include "shell/mainframe/commandids.h"
#include "shell/mainframe/mainframe.h"
#include "shell/mainframe/scansession.h"
#include "shell/requests/handoversender.h"
#include "shell/requests/requestbusy.h"
#include "shell/requests/requestmessages.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/filefunctions.h"
#include "store/system/handover.h"
#include "store/system/userfolders.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

namespace {

const QString kImportCaption = QStringLiteral("インポート");
const QString kAutoImportCaption = QStringLiteral("自動取り込み");

} // namespace

CExternalRequests::CExternalRequests(CMainFrame& frame)
    : m_frame(frame)
{
}

bool CExternalRequests::ListenForRequests()
{
    if (m_channel)
        return m_channel->IsListening();
    m_channel = new ipc::LocalChannelServer(
        [this](const QString& message, qint64 wParam, qint64 lParam) {
            return OnChannelRequest(message, wParam, lParam);
        },
        &m_frame);
    return m_channel->Listen(requests::Name(requests::kChannelName));
}

qint64 CExternalRequests::OnChannelRequest(const QString& message, qint64 wParam, qint64)
{
    using namespace requests;
    if (message == Name(kActivate)) {
        if (m_frame.isMinimized())
            m_frame.showNormal();
        m_frame.raise();
        m_frame.activateWindow();
        // The dialog the user was working in comes before the frame.
        if (QWidget* popup = QApplication::activeModalWidget()) {
            popup->raise();
            popup->activateWindow();
        }
        return 1;
    }
    if (message == Name(kCommand)) {
        // Only the scanner choice may be asked for from outside.
        if (wParam != cmd::SelectScanner)
            return 0;
        m_frame.OnCommand(int(wParam));
        return 1;
    }
    if (message == Name(kHotScan)) {
        // A posted signal: the sender does not wait for the scan.
        QMetaObject::invokeMethod(
            &m_frame, [this] { OnHotScanMessage(); }, Qt::QueuedConnection);
        return 1;
    }
    if (message == Name(kPX2Convert))
        return OnPX2ConvertMessage(wParam);
    if (message == Name(kKEZImport))
        return OnKEZImportMessage(wParam);
    if (message == Name(kDCFImport))
        return OnDCFMessage(wParam);
    if (message == Name(kURLImport))
        return OnURLImportMessage(wParam);
    if (message == Name(kCommandLineImport))
        return OnCommandLineImportMessage(wParam);
    return 0;
}

void CExternalRequests::TakeOwnRequest(const StartArguments& start)
{
    if (start.request == StartRequest::None)
        return;
    if (start.request == StartRequest::Scanning) {
        m_frame.OnCommand(cmd::SelectScanner);
        QMetaObject::invokeMethod(
            &m_frame, [this] { OnHotScanMessage(); }, Qt::QueuedConnection);
        return;
    }
    // The own command line goes into its queue as it is: it needs no block.
    const QString text = HandOverCommandLine(start, QDir::currentPath());
    QStringList* queue = nullptr;
    switch (start.request) {
    case StartRequest::PX2Import:
        queue = &m_saPX2ConvertQueue;
        break;
    case StartRequest::Import:
        queue = &m_saKEZImportQueue;
        break;
    case StartRequest::CardImport:
        queue = &m_saDCFImportQueue;
        break;
    case StartRequest::UrlImport:
        queue = &m_saURLImportQueue;
        break;
    default:
        queue = &m_saCommandLineQueue;
        break;
    }
    queue->append(text);
    if (!g_bRequestBusy)
        QMetaObject::invokeMethod(
            &m_frame, [this] { ProcessExternalRequests(); }, Qt::QueuedConnection);
}

// The dispatcher runs once the sender has its answer: a sender must not wait
// for the whole import (it would give up and report a failure).
int CExternalRequests::QueueFromBlock(QStringList& queue, qint64 block)
{
    queue.append(ReadSharedFileString(block));
    if (!g_bRequestBusy)
        QMetaObject::invokeMethod(
            &m_frame, [this] { ProcessExternalRequests(); }, Qt::QueuedConnection);
    return 1;
}

int CExternalRequests::OnHotScanMessage()
{
    m_bHotScanRequest = true;
    if (!g_bRequestBusy)
        ProcessExternalRequests();
    return 1;
}

int CExternalRequests::OnPX2ConvertMessage(qint64 block)
{
    return QueueFromBlock(m_saPX2ConvertQueue, block);
}

int CExternalRequests::OnKEZImportMessage(qint64 block)
{
    return QueueFromBlock(m_saKEZImportQueue, block);
}

int CExternalRequests::OnDCFMessage(qint64 block)
{
    return QueueFromBlock(m_saDCFImportQueue, block);
}

int CExternalRequests::OnURLImportMessage(qint64 block)
{
    return QueueFromBlock(m_saURLImportQueue, block);
}

int CExternalRequests::OnCommandLineImportMessage(qint64 block)
{
    return QueueFromBlock(m_saCommandLineQueue, block);
}

bool CExternalRequests::ShowFolderTree()
{
    if (!m_frame.Settings().m_bCalendarView)
        return false;
    m_frame.Settings().m_bCalendarView = 0;
    if (IFrameView* view = m_frame.View())
        view->ShowFolderTree();
    return true;
}

bool CExternalRequests::MakeSureOfWritableAlbum(int noRemovable, const QString& caption, bool importCase)
{
    IMainView* view = m_frame.GetMainView();
    IDesktopTree* tree = view ? view->Tree() : nullptr;
    if (tree && tree->SelectWritableAlbum(noRemovable))
        return true;
    ShowMessage(QStringLiteral("書き込み可能なアルバムフォルダが存在しません。"), caption,
        MB_OK | MB_ICONEXCLAMATION);
    // The flag stays set, so later requests wait for the next operation that
    // ends.
    DropImportQueues();
    if (importCase)
        DeleteFolderContents(g_UserDataDir + QStringLiteral("import"));
    return false;
}

void CExternalRequests::DropImportQueues()
{
    // The converter's queue is kept: its requests start nothing here.
    m_bHotScanRequest = false;
    m_saKEZImportQueue.clear();
    m_saDCFImportQueue.clear();
    m_saURLImportQueue.clear();
    m_saCommandLineQueue.clear();
}

void CExternalRequests::ProcessExternalRequests()
{
    m_bURLDownloadRequest = 0;
    bool served = false;
    g_bRequestBusy = 1;
    for (;;) {
        if (m_bHotScanRequest) {
            m_bHotScanRequest = false;
            if (!MakeSureOfWritableAlbum(0, kImportCaption, false))
                return;
            ShowFolderTree();
            m_frame.Scanner().ServeHotScan();
            served = true;
        } else if (!m_saPX2ConvertQueue.isEmpty()) {
            if (!MakeSureOfWritableAlbum(0, kImportCaption, false))
                return;
            // The converter tool's requests start nothing here.
            m_saPX2ConvertQueue.removeFirst();
            served = true;
        } else if (!m_saKEZImportQueue.isEmpty()) {
            if (!MakeSureOfWritableAlbum(1, kImportCaption, true))
                return;
            if (g_DesktopManager.GetDesktopCount(NK_LOCAL_ALBUM) == 0) {
                ShowMessage(
                    QStringLiteral("アルバムフォルダが存在しないため、ファイルをインポートできません。"),
                    kImportCaption, MB_OK | MB_ICONEXCLAMATION);
                DropImportQueues();
                DeleteFolderContents(g_UserDataDir + QStringLiteral("import"));
                return;
            }
            ShowFolderTree();
            ServeKEZImportRequest();
            served = true;
        } else if (!m_saURLImportQueue.isEmpty()) {
            if (!MakeSureOfWritableAlbum(0, kImportCaption, false))
                return;
            ShowFolderTree();
            ServeURLRequest();
            served = true;
        } else if (!m_saDCFImportQueue.isEmpty()) {
            if (!MakeSureOfWritableAlbum(1, kAutoImportCaption, false))
                return;
            ShowFolderTree();
            ServeDCFRequest();
            served = true;
        } else if (!m_saCommandLineQueue.isEmpty()) {
            if (!MakeSureOfWritableAlbum(0, kImportCaption, false))
                return;
            ShowFolderTree();
            ServeFileListRequest();
            served = true;
        } else {
            break;
        }
    }
    g_bRequestBusy = 0;
    if (!served)
        return;

    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    IMainView* view = m_frame.GetMainView();
    if (!view)
        return;
    // The items are read again first: the folder the requests filled is most
    // often the one shown, and selecting the node that is selected already
    // shows nothing new. What the requests selected stays selected and in
    // sight (the last page of a scan asked for by another start).
    if (IFrameView* frameView = m_frame.View()) {
        frameView->RedisplayItemsKeepingSelection(node);
        frameView->RelayoutPanes();
    } else {
        view->RedisplayItems(node);
    }
    // Then the tree's node of the folder is selected, found by its exact path:
    // two folders may differ only in the case of their letters.
    QString path;
    IDesktopTree* tree = view->Tree();
    const bool local = (node.Kind & NK_GROUP_MASK) == NK_LOCAL;
    const bool network = (node.Kind & NK_GROUP_MASK) == NK_NETWORK;
    if (tree && (local || network) && g_DesktopManager.GetFolderPath(node, &path, false) == FP_OK)
        (void)(local ? tree->SelectFolderByPath(path) : tree->SelectPath(path));
}
