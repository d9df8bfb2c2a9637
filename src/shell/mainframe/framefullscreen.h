#pragma once
// The frame's full screen: the window shown over the whole screen without its
// menu, status bar and viewer picture bar, which come back as they were when
// it ends, and the full-screen bar in a row of its own at the top. The frame
// owns it, runs its commands and hands it the window manager's state changes.
#include <Qt>

class CMainFrame;
class QPoint;

class CFrameFullScreen
{
public:
    explicit CFrameFullScreen(CMainFrame& frame);

    bool IsFullScreen() const { return m_bFullScreen; }
    // Into full screen, or back to the window as it was.
    void ToggleFullScreen();
    // The full-screen bar shown in its row at the top of the screen.
    void ShowFullScreenBar();
    bool IsFullScreenToolBarVisible() const;
    bool IsPointOnFullScreenToolBar(const QPoint& globalPoint) const;
    // In full screen, the bar shows again; and hides (once the events under way
    // are served) unless the point is on it, false when there was nothing to hide.
    void ShowFullScreenBarAgain();
    bool HideFullScreenBarUnlessUnder(const QPoint& global);
    // The window's state changed: a restore by the window manager while in full
    // screen leaves full screen the program's way, so that bars and menu come back.
    void OnWindowStateChange();

private:
    CMainFrame& m_frame;
    bool m_bFullScreen = false;
    bool m_changingFullScreen = false;
    Qt::WindowStates m_nSavedShowCmd;
    bool m_bSavedStatusBar = false;
    bool m_bSavedViewerImageBar = false;
    bool m_bSavedMenu = false;
};
