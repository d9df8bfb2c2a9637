// The slideshow's timer 10 hides the full-screen bar unless the mouse is on
// it; a later movement of the mouse over the picture shows it again.
#include "browser/context/itembrowser.h"
#include "platform/settings/profile.h"
#include "shell/mainframe/commandids.h"
#include "shell/mainframe/fakeframeview.h"
#include "shell/mainframe/mainframe.h"
#include "shell/mainframe/skintoolbar.h"
#include "shell/mainframe/toolbartable.h"
#include "store/desktop/desktopmanager.h"
#include "support/testenv.h"
#include "viewer/window/viewerwnd.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct FrameWindow : IMainWindow {
    QWidget* frame = nullptr;
    QWidget* Widget() override { return frame; }
};

} // namespace

TEST(ViewerFullScreenBar, HiddenWhenTheMouseRestsShownWhenItMoves)
{
    testsupport::MessageRecorder boxes;
    ResetProfileForTests();
    Profile().clear();
    // The update command reaches only a closed port of this machine.
    WriteProfileString(
        QStringLiteral("Browser"), QStringLiteral("UpdateServer"), QStringLiteral("https://127.0.0.1:9"));
    CMainFrame frame([](CMainFrame&) { return std::make_unique<FakeFrameView>(); });
    ASSERT_TRUE(frame.Create());
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    FrameWindow window;
    window.frame = &frame;
    ScopedSeams seams(SeamSet().set<IMainWindow>(&window));
    frame.OnCommand(cmd::FullScreen);
    ASSERT_TRUE(frame.IsFullScreen());
    ASSERT_TRUE(frame.IsFullScreenToolBarVisible());
    CSkinToolBar* bar = frame.ToolBar(kFullScreenBarId);

    CListItemBrowser browser(g_ItemArray);
    CViewerWnd viewer(browser);
    viewer.resize(400, 300);
    viewer.show();
    viewer.StartSlideshow();
    EXPECT_TRUE(viewer.BarTimer().isActive());
    EXPECT_EQ(viewer.BarTimer().interval(), 3000);
    QCoreApplication::processEvents();
    viewer.LeaveViewerMode();
    EXPECT_FALSE(viewer.BarTimer().isActive());

    // The cursor on the bar: it stays.
    const QPoint onBar = bar->mapToGlobal(bar->rect().center());
    QCursor::setPos(onBar);
    viewer.OnBarTimer();
    QCoreApplication::processEvents();
    EXPECT_TRUE(frame.IsFullScreenToolBarVisible());

    // Off the bar: hidden, and the place remembered.
    const QPoint off = frame.mapToGlobal(QPoint(200, 300));
    QCursor::setPos(off);
    viewer.OnBarTimer();
    QTest::qWait(10);
    EXPECT_FALSE(frame.IsFullScreenToolBarVisible());
    EXPECT_EQ(viewer.Canvas()->m_lastMouse, QCursor::pos());

    // The same place again shows nothing; a move of the mouse does.
    viewer.Canvas()->CheckFullScreenBar(viewer.Canvas()->m_lastMouse);
    EXPECT_FALSE(frame.IsFullScreenToolBarVisible());
    QWidget* control = viewer.Canvas()->Picture().View().GetWindow();
    QMouseEvent move(QEvent::MouseMove, QPointF(30, 30), QPointF(control->mapToGlobal(QPoint(30, 30))),
        Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(control, &move);
    EXPECT_TRUE(frame.IsFullScreenToolBarVisible());

    // Hidden again; a movement over the canvas around the picture shows it too.
    QCursor::setPos(off + QPoint(5, 5));
    viewer.OnBarTimer();
    QTest::qWait(10);
    ASSERT_FALSE(frame.IsFullScreenToolBarVisible());
    CImageCanvas* canvas = viewer.Canvas();
    QMouseEvent around(QEvent::MouseMove, QPointF(2, 2), QPointF(canvas->mapToGlobal(QPoint(2, 2))),
        Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &around);
    EXPECT_TRUE(frame.IsFullScreenToolBarVisible());
}
