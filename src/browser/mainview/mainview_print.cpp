// The print command: the selected printable items, in selection order, become the
// frame's work list for the print dialog.
#include "browser/context/browsercontext.h"
#include "browser/datapane/datashowpane.h"
#include "browser/launch/printservice.h"
#include "browser/mainview/mainview.h"
#include "browser/operations/itemchanges.h"
#include "shell/mainframe/browserframe.h"
#include "store/desktop/desktopmanager.h"

void CMainView::OnPrint()
{
    std::vector<quint32>& work = m_frame.WorkItemsA();
    work.clear();
    for (const int index : m_dataPane->Context().SelectedIndices()) {
        const ItemEntry* e = g_ItemArray.GetAt(index);
        if (e && m_dataPane->IsPrintableItem(index))
            work.push_back(quint32(e->Item.ItemNo));
    }
    bool reload = false;
    ItemChanges changes;
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    m_dataPane->Saved().SaveSelection();
    Seam<IPrintDialog>().Run(this, work, reload, changes);
    work.clear();
    // Comments written back reach the shown list entry by entry; only another
    // album opened by the dialog needs the folder read again.
    if (reload)
        m_dataPane->RedisplayItems(node, 1, 0, false, -1, nullptr);
    else if (!changes.IsEmpty())
        m_dataPane->Context().Apply(changes);
    m_dataPane->Saved().RestoreSelection();
}
