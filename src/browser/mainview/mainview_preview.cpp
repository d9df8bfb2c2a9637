// The commands of the preview pane's context menu, carried out by the panes and
// the frame they belong to.
#include "browser/datapane/datashowpane.h"
#include "browser/mainview/mainview.h"
#include "browser/thumbpane/datathumbwnd.h"
#include "shell/mainframe/browserframe.h"
#include "shell/mainframe/commandids.h"
#include "shell/mainframe/menutable.h"

namespace {

// The data pane's operation behind a menu command; 0 for the others.
int OperationOf(int id)
{
    switch (id) {
    case 32943:
        return 30; // left, 270 degrees
    case 32944:
        return 32; // right, 90 degrees
    case 32945:
        return 31; // 180 degrees
    case 32942:
        return 7; // export
    case 33023:
        return 19; // comment
    case 32941:
        return 8; // properties
    default:
        return 0;
    }
}

} // namespace

bool CMainView::CanRunPreviewCommand(int id) const
{
    if (id == 32997)
        return true;
    if (id == 32998)
        return Commands().IsRegistered(cmd::Correction);
    const int code = OperationOf(id);
    return code != 0 && m_dataPane->HasCommand(code);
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
    if (id == 32998) {
        // The correction takes the previewed item, not the selection.
        IBrowserFrame* frame = &m_frame;
        const bool selected = !m_dataPane->SelectedIndices().empty();
        frame->HandInCorrection(selected ? 2 : 1, selected ? index : index + 1);
        QMetaObject::invokeMethod(
            frame->Window(), [frame] { frame->OnCommand(cmd::Correction); }, Qt::QueuedConnection);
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
            pane, [pane, angle, index] { pane->RotateSelection(angle, index); }, Qt::QueuedConnection);
        return;
    }
    case 32942:
        QMetaObject::invokeMethod(
            pane, [pane, index] { pane->ExportItems(index); }, Qt::QueuedConnection);
        return;
    default:
        m_dataPane->PostDataCommand(OperationOf(id), index);
    }
}
