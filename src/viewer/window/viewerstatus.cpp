#include "viewer/window/viewerstatus.h"

#include "platform/ui/messagebox.h"
#include "shell/mainframe/mainframe.h"

void ShowViewerStatus(int pane, const QString& text)
{
    if (auto* frame = qobject_cast<CMainFrame*>(Seam<IMainWindow>().Widget()))
        frame->SetStatusPaneText(pane, text);
}
