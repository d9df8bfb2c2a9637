#include "viewer/window/viewerstatus.h"

#include "platform/ui/messagebox.h"
#include "shell/mainframe/mainframe.h"
#include "shell/mainframe/skintoolbar.h"
#include "shell/mainframe/toolbartable.h"

#include <QPoint>
#include <QTimer>

void ShowViewerStatus(int pane, const QString& text)
{
    if (auto* frame = qobject_cast<CMainFrame*>(Seam<IMainWindow>().Widget()))
        frame->SetStatusPaneText(pane, text);
}

void ShowFullScreenBarAgain()
{
    auto* frame = qobject_cast<CMainFrame*>(Seam<IMainWindow>().Widget());
    if (frame && frame->IsFullScreen() && !frame->IsFullScreenToolBarVisible()) {
        // Back in its own row at the top of the screen, as full screen shows it.
        CSkinToolBar* bar = frame->ToolBar(kFullScreenBarId);
        if (!bar)
            return;
        if (bar->isWindow()) {
            bar->setWindowFlags(Qt::Widget);
            frame->addToolBarBreak(Qt::TopToolBarArea);
            frame->addToolBar(Qt::TopToolBarArea, bar);
        }
        bar->show();
        bar->raise();
    }
}

bool HideFullScreenBarUnlessUnder(const QPoint& global)
{
    auto* frame = qobject_cast<CMainFrame*>(Seam<IMainWindow>().Widget());
    if (!frame || !frame->IsFullScreenToolBarVisible() || frame->IsPointOnFullScreenToolBar(global))
        return false;
    // Hidden once the events under way are served, as a delayed hide.
    if (CSkinToolBar* bar = frame->ToolBar(kFullScreenBarId))
        QTimer::singleShot(0, bar, [bar] { bar->hide(); });
    return true;
}
