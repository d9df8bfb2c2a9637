#pragma once
// The requests of other processes as the frame serves them: the instance
// channel it listens on, the queues that what arrives goes into, and the
// dispatcher that serves the queues one request at a time whenever no
// operation runs, with the services that bring the files in (a companion
// program's import request file, a download from an address, a camera card, a
// list of files). The frame owns it; its commands and dialogs hand over to the
// dispatcher when they end.
#include <QString>
#include <QStringList>

class CDlgImportProgress;
class CMainFrame;
struct FolderData;
struct StartArguments;
namespace ipc {
class LocalChannelServer;
}

class CExternalRequests
{
public:
    explicit CExternalRequests(CMainFrame& frame);

    // Starts listening on the instance channel: from then on further starts hand
    // their requests to this frame. false when the channel cannot be opened.
    bool ListenForRequests();
    // One request of the channel: the message name and its two numbers.
    qint64 OnChannelRequest(const QString& message, qint64 wParam, qint64 lParam);
    // The process's own start request, queued as a further start's would be.
    void TakeOwnRequest(const StartArguments& start);

    // Serves every queued request, one at a time, until the queues are empty.
    void ProcessExternalRequests();
    void ServeKEZImportRequest();
    void ServeURLRequest();
    void ServeDCFRequest();
    void ServeFileListRequest();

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

private:
    int OnHotScanMessage();
    int OnPX2ConvertMessage(qint64 block);
    int OnKEZImportMessage(qint64 block);
    int OnDCFMessage(qint64 block);
    int OnURLImportMessage(qint64 block);
    int OnCommandLineImportMessage(qint64 block);
    // 0 done, 1 the object has no items, 5 no room, 6 import failed or cancelled.
    int ImportRequestObject(CDlgImportProgress* dlg, const FolderData& node, const QString& importDir,
        const QString& requestFile, int objectNo);
    // Reads the block while the sender waits and queues its text.
    int QueueFromBlock(QStringList& queue, qint64 block);
    // The folder tree in place of the calendar; false when it was shown already.
    bool ShowFolderTree();
    // A writable album selected; else the box and every queue but the
    // converter's given up.
    bool MakeSureOfWritableAlbum(int noRemovable, const QString& caption, bool importCase);
    // Every queue but the converter's given up.
    void DropImportQueues();

    CMainFrame& m_frame;
    ipc::LocalChannelServer* m_channel = nullptr;
};
