/*
 * Passes status bar texts and full-screen bar requests on to the main frame, and does nothing when
 * there is none.
 */
#include "viewer/window/viewerstatus.h"

#include "platform/ui/messagebox.h"
#include "shell/mainframe/browserframe.h"

#include <QPoint>
#include <QWidget>

namespace {

// Looked up at each call, so no pointer is kept; null unless the main window implements
// IBrowserFrame.
IBrowserFrame* Frame()
{
    return dynamic_cast<IBrowserFrame*>(Seam<IMainWindow>().Widget());
}

} // namespace

void ShowViewerStatus(int pane, const QString& text)
{
    if (IBrowserFrame* frame = Frame())
        frame->SetStatusPaneText(pane, text);
}

void ShowFullScreenBarAgain()
{
    if (IBrowserFrame* frame = Frame())
        frame->ShowFullScreenBarAgain();
}

bool HideFullScreenBarUnlessUnder(const QPoint& global)
{
    IBrowserFrame* frame = Frame();
    return frame && frame->HideFullScreenBarUnlessUnder(global);
}
