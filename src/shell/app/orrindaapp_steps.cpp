// The start-up steps that other parts of the shell fill: the single-instance
// hand-over, the first-run set-up, the main frame and the hand-over of the
// process's own request to it.
#include "platform/ipc/localchannel.h"
#include "platform/ui/messagebox.h"
#include "shell/app/orrindaapp.h"
#include "shell/firstrun/firstrun.h"
#include "shell/mainframe/externalrequests.h"
#include "shell/mainframe/frameviewfactory.h"
#include "shell/mainframe/mainframe.h"
#include "shell/requests/handoversender.h"
#include "shell/requests/instancelock.h"
#include "shell/requests/requestmessages.h"

#include <QDir>
#include <QMainWindow>
#include <QThread>

namespace {

// How long a further start waits for a running instance that holds the lock but
// is still making its window.
constexpr int kListenerWaitSteps = 12;
constexpr int kListenerWaitStepMs = 250;

} // namespace

bool COrrindaApp::HandOverToRunningInstance()
{
    m_instanceLock = std::make_unique<CInstanceLock>(QString::fromLatin1(requests::kInstanceLockName));
    if (m_instanceLock->FilePath().isEmpty()) {
        // Without a private runtime folder there is no lock to share: this start
        // runs on its own.
        return false;
    }
    if (m_instanceLock->TryLock())
        return false;

    ipc::LocalChannelClient channel(requests::Name(requests::kChannelName));
    bool found = false;
    for (int step = 0; step < kListenerWaitSteps && !found; ++step) {
        found = channel.Send(requests::Name(requests::kActivate), 0, 0);
        if (found)
            break;
        // The holder may have ended meanwhile: this start is then the first.
        if (m_instanceLock->TryLock())
            return false;
        QThread::msleep(kListenerWaitStepMs);
    }
    if (!found) {
        ShowMessage(AppTitle() + QStringLiteral(" は別のユーザーが使用しているため実行できません。"),
            AppTitle(), MB_OK | MB_ICONINFORMATION);
        return true;
    }
    ipc::LocalChannelClient untimed(requests::Name(requests::kChannelName), -1);
    HandOverRequest(m_start, QDir::currentPath(), channel, untimed);
    return true;
}

void COrrindaApp::RunFirstRunSetup()
{
    ::RunFirstRunSetup();
}

void COrrindaApp::CreateMainFrame()
{
    // The client window comes through the frame-view seam; with none registered
    // the frame runs without a view.
    FrameViewFactory makeView;
    if (IFrameViewFactory& views = Seam<IFrameViewFactory>(); views.IsAvailable())
        makeView = [&views](CMainFrame& made) { return views.Create(made); };
    auto frame = std::make_unique<CMainFrame>(std::move(makeView));
    if (!frame->Create()) {
        // Without its bars and view the frame cannot serve; a plain window keeps
        // the start going so that the user sees the program's messages.
        m_frame = std::make_unique<QMainWindow>();
        m_frame->resize(1024, 720);
    } else {
        // From now on further starts hand their requests to this frame.
        frame->Requests().ListenForRequests();
        // Once the event loop runs: the start-up album, then the requests.
        CMainFrame* made = frame.get();
        QMetaObject::invokeMethod(
            made, [made] { made->SelectStartupDesktop(); }, Qt::QueuedConnection);
        m_frame = std::move(frame);
    }
    m_pMainWnd = m_frame.get();
}

void COrrindaApp::HandOwnRequest()
{
    if (auto* frame = qobject_cast<CMainFrame*>(m_pMainWnd))
        frame->Requests().TakeOwnRequest(m_start);
}
