// The commands of the preview pane's context menu, carried out by the panes and
// the frame they belong to.
#include "browser/context/browsercontext.h"
#include "browser/datapane/datashowpane.h"
#include "browser/datapane/itemcommand.h"
#include "browser/mainview/mainview.h"
#include "browser/thumbpane/datathumbwnd.h"
#include "shell/mainframe/browserframe.h"
#include "shell/mainframe/commandids.h"
#include "shell/mainframe/menutable.h"

bool CMainView::CanRunPreviewCommand(int id) const
{
    if (id == 32997)
        return true;
    if (id == cmd::PreviewCorrection)
        return Commands().IsRegistered(cmd::PreviewCorrection);
    // The turns, the export, the comment and the properties.
    return id == cmd::PreviewProperties || id == 32942 || id == 32943 || id == 32944 || id == 32945
        || id == cmd::PreviewComment;
}

void CMainView::RunPreviewCommand(int id, int index)
{
    if (!CanRunPreviewCommand(id))
        return;
    if (id == 32997) {
        // Opened as the thumbnail pane opens a cell, after the menu has closed.
        CDataThumbWnd* thumbs = m_dataPane->ThumbWnd();
        QMetaObject::invokeMethod(
            thumbs, [thumbs, index] { thumbs->OpenItem(index); }, Qt::QueuedConnection);
        return;
    }
    if (id == cmd::PreviewCorrection) {
        // The correction takes the previewed item, not the selection: the
        // item the menu was opened for, run by the correction's row once the
        // menu has gone.
        m_context->SetMenuItem(index);
        IBrowserFrame* frame = &m_frame;
        QMetaObject::invokeMethod(
            frame->Window(), [frame] { frame->OnCommand(cmd::PreviewCorrection); }, Qt::QueuedConnection);
        return;
    }
    // The turns and the export act on the item shown, not on the selection.
    CDataShowPane* pane = m_dataPane;
    switch (id) {
    case 32943:
    case 32944:
    case 32945: {
        const int angle = id == 32943 ? 270 : id == 32944 ? 90 : 180;
        QMetaObject::invokeMethod(
            pane, [pane, angle, index] { itemcmd::RotateItems(*pane, angle, index); }, Qt::QueuedConnection);
        return;
    }
    case 32942:
        QMetaObject::invokeMethod(
            pane, [pane, index] { itemcmd::ExportItems(*pane, index); }, Qt::QueuedConnection);
        return;
    case cmd::PreviewComment:
        QueueItemCommand(*pane, itemcmd::EditComment, index);
        return;
    default:
        QueueItemCommand(*pane, itemcmd::Properties, index);
    }
}
