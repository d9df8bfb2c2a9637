// The start-up steps that other parts of the shell fill: the single-instance
// hand-over, the first-run set-up, the main frame and the hand-over of the
// process's own request to it.
#include "shell/app/orrindaapp.h"
#include "shell/mainframe/mainframe.h"

#include <QMainWindow>

bool COrrindaApp::HandOverToRunningInstance()
{
    // Every start runs as the first instance until the instance lock exists.
    return false;
}

void COrrindaApp::RunFirstRunSetup() { }

void COrrindaApp::CreateMainFrame()
{
    auto frame = std::make_unique<CMainFrame>(m_makeView);
    if (!frame->Create()) {
        // Without its bars and view the frame cannot serve; a plain window keeps
        // the start going so that the user sees the program's messages.
        m_frame = std::make_unique<QMainWindow>();
        m_frame->resize(1024, 720);
    } else {
        m_frame = std::move(frame);
    }
    m_pMainWnd = m_frame.get();
}

void COrrindaApp::HandOwnRequest() { }
