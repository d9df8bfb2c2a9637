/*
 * Opens and closes the progress dialogs of an item transfer, and hands the shown item list and
 * duplicate requests over to the browser view. A dialog leaves as an interface pointer and must
 * come back to its matching close method, which destroys the window and frees the object.
 */
#include "browser/transfer/itemtransferhost.h"

#include "browser/context/browsercontext.h"
#include "browser/datapane/datashowpane.h"
#include "browser/datapane/itemcommand.h"
#include "browser/mainview/mainview.h"
#include "browser/operations/itemchanges.h"
#include "platform/ui/messagebox.h"
#include "shell/progress/dlgcopyprogress.h"
#include "shell/progress/dlgimportprogress.h"

CItemTransferHost::CItemTransferHost() = default;
CItemTransferHost::~CItemTransferHost() = default;

void CItemTransferHost::SetBrowser(CMainView* view)
{
    m_view = view;
}

ICopyProgress* CItemTransferHost::ShowCopyProgress()
{
    auto* dlg = new CDlgCopyProgress;
    // The caller gets a dialog with a window or null, so a failed creation leaves it nothing to
    // close.
    if (!dlg->Create(MainWindow())) {
        delete dlg;
        return nullptr;
    }
    return dlg;
}

void CItemTransferHost::CloseCopyProgress(ICopyProgress* dlg)
{
    // Null, or a dialog of another class, fails the cast and is left alone.
    if (auto* shown = dynamic_cast<CDlgCopyProgress*>(dlg)) {
        shown->DestroyWindow();
        delete shown;
    }
}

IImportProgress* CItemTransferHost::ShowImportProgress()
{
    auto* dlg = new CDlgImportProgress;
    if (!dlg->Create(MainWindow())) {
        delete dlg;
        return nullptr;
    }
    return dlg;
}

void CItemTransferHost::CloseImportProgress(IImportProgress* dlg)
{
    if (auto* shown = dynamic_cast<CDlgImportProgress*>(dlg)) {
        shown->DestroyWindow();
        delete shown;
    }
}

const CItemPtrArray& CItemTransferHost::ShownItems()
{
    // The empty member array lets a reference be returned without a view.
    return m_view ? m_view->Context().Items() : m_none;
}

int CItemTransferHost::DuplicateEntry(ICopyProgress* dlg, int index)
{
    if (!m_view || !m_view->DataPane())
        return TR_SKIP;
    // The transfer shows the folder again when it ends.
    ItemChanges unshown;
    return itemcmd::DuplicateEntry(*m_view->DataPane(), dlg, index, false, &unshown) ? TR_STOP : TR_DONE;
}
