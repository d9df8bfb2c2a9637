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
#include "store/records/itemptrarray.h"

bool CMainView::CanRunPreviewCommand(int id) const
{
    if (id == cmd::PreviewEdit)
        return true;
    // The correction is there when its feature registered its row; the
    // turns, the export, the comment and the properties are the browser's own.
    if (ItemCommandRowOfId(id))
        return true;
    return id == cmd::PreviewCorrection && Commands().IsRegistered(cmd::PreviewCorrection);
}

void CMainView::RunPreviewCommand(int id, int index)
{
    if (!CanRunPreviewCommand(id))
        return;
    if (id == cmd::PreviewEdit) {
        // Opened as the thumbnail pane opens a cell, after the menu has closed;
        // the item is held by its number until then.
        const ItemEntry* entry = m_context->Items().GetAt(index);
        if (!entry)
            return;
        CDataThumbWnd* thumbs = m_dataPane->ThumbWnd();
        QMetaObject::invokeMethod(
            thumbs,
            [thumbs, context = m_context.get(), itemNo = entry->Item.ItemNo] {
                if (const int at = context->Items().IndexOfItemNo(itemNo); at >= 0)
                    thumbs->OpenItem(at);
            },
            Qt::QueuedConnection);
        return;
    }
    // The menu's commands act on the item it was opened for, not on the
    // selection, each by the one row of its command.
    m_context->SetMenuItem(index);
    if (const ItemCommandRow* row = ItemCommandRowOfId(id)) {
        QueueItemCommand(*m_dataPane, row->run, index, row->focus);
        return;
    }
    // The correction's row reads the menu's item, once the menu has gone.
    IBrowserFrame* frame = &m_frame;
    QMetaObject::invokeMethod(
        frame->Window(), [frame, id] { frame->OnCommand(id); }, Qt::QueuedConnection);
}
