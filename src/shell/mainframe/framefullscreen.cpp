#include "shell/mainframe/framefullscreen.h"

#include "shell/mainframe/commandids.h"
#include "shell/mainframe/mainframe.h"
#include "shell/mainframe/modeaccelerators.h"
#include "shell/mainframe/skintoolbar.h"
#include "shell/mainframe/toolbartable.h"

#include <QLayout>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>

CFrameFullScreen::CFrameFullScreen(CMainFrame& frame)
    : m_frame(frame)
{
}

void CFrameFullScreen::ShowFullScreenBar()
{
    // The bar takes a row of its own at the top of the full screen: floating
    // over the window it would cover the navigation bar's buttons.
    CSkinToolBar* bar = m_frame.ToolBar(kFullScreenBarId);
    if (!bar)
        return;
    if (bar->isWindow()) {
        bar->setWindowFlags(Qt::Widget);
        m_frame.addToolBarBreak(Qt::TopToolBarArea);
        m_frame.addToolBar(Qt::TopToolBarArea, bar);
    }
    bar->show();
    bar->raise();
}

void CFrameFullScreen::ToggleFullScreen()
{
    m_changingFullScreen = true;
    CSkinToolBar* viewerBar = m_frame.ToolBar(kViewerImageBarId);
    QStatusBar* statusBar = m_frame.statusBar();
    QMenuBar* menuBar = m_frame.menuBar();
    // The bars, the menu and the window's state change together and the frame
    // is laid out and painted once, at its new size, with everything in place:
    // a bar shown lays its window out at once, and each of those passes would
    // give the view a size of its own.
    m_frame.setUpdatesEnabled(false);
    QLayout* layout = m_frame.layout();
    layout->setEnabled(false);
    if (!m_bFullScreen) {
        m_bFullScreen = true;
        m_nSavedShowCmd = m_frame.windowState();
        m_bSavedStatusBar = statusBar->isVisible();
        m_bSavedViewerImageBar = viewerBar->isVisible();
        statusBar->hide();
        viewerBar->hide();
        m_bSavedMenu = menuBar->isVisible();
        menuBar->hide();
        // A maximized window stays maximized under full screen: leaving it then
        // only drops full screen, and the window manager brings the window
        // straight back to its maximized size instead of passing through its
        // normal size first.
        m_frame.setWindowState((m_nSavedShowCmd & ~Qt::WindowMinimized) | Qt::WindowFullScreen);
        m_frame.show();
        ShowFullScreenBar();
        m_frame.Accelerators().Reload();
    } else {
        m_bFullScreen = false;
        m_frame.ToolBar(kFullScreenBarId)->hide();
        m_frame.setWindowState(m_nSavedShowCmd & ~Qt::WindowFullScreen);
        if (m_bSavedStatusBar)
            statusBar->show();
        if (m_bSavedViewerImageBar)
            viewerBar->show();
        if (m_bSavedMenu)
            menuBar->show();
        m_frame.show();
        m_nSavedShowCmd = Qt::WindowNoState;
        m_frame.Accelerators().Reload();
    }
    layout->setEnabled(true);
    layout->activate();
    m_frame.setUpdatesEnabled(true);
    m_changingFullScreen = false;
}

bool CFrameFullScreen::IsFullScreenToolBarVisible() const
{
    CSkinToolBar* bar = m_frame.ToolBar(kFullScreenBarId);
    return bar && bar->isVisible();
}

bool CFrameFullScreen::IsPointOnFullScreenToolBar(const QPoint& globalPoint) const
{
    CSkinToolBar* bar = m_frame.ToolBar(kFullScreenBarId);
    return bar && bar->isVisible()
        && QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size()).contains(globalPoint);
}

void CFrameFullScreen::ShowFullScreenBarAgain()
{
    if (!m_bFullScreen || IsFullScreenToolBarVisible())
        return;
    // Back in its own row at the top of the screen, as full screen shows it.
    ShowFullScreenBar();
}

bool CFrameFullScreen::HideFullScreenBarUnlessUnder(const QPoint& global)
{
    if (!IsFullScreenToolBarVisible() || IsPointOnFullScreenToolBar(global))
        return false;
    // Hidden once the events under way are served, as a delayed hide.
    if (CSkinToolBar* bar = m_frame.ToolBar(kFullScreenBarId))
        QTimer::singleShot(0, bar, [bar] { bar->hide(); });
    return true;
}

void CFrameFullScreen::OnWindowStateChange()
{
    if (!m_bFullScreen || m_changingFullScreen)
        return;
    if (!(m_frame.windowState() & Qt::WindowFullScreen)) {
        CMainFrame* frame = &m_frame;
        QMetaObject::invokeMethod(
            frame, [frame] { frame->OnCommand(cmd::FullScreenRestore); }, Qt::QueuedConnection);
    }
}
