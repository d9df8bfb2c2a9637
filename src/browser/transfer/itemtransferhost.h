#pragma once
// The windows the item transfers of the pipeline need: the copy and import
// progress dialogs over the main window, and the data pane's duplicate for an
// item copied into the folder that holds it. The browser is handed in when the
// frame makes it; before that (and after it went) nothing is duplicated.
#include "pipeline/transfer/itemtransfer.h"
#include "store/records/itemptrarray.h"

#include <QPointer>

class CMainView;

class CItemTransferHost final : public IItemTransferHost
{
public:
    CItemTransferHost();
    ~CItemTransferHost() override;
    void SetBrowser(CMainView* view);

    ICopyProgress* ShowCopyProgress() override;
    void CloseCopyProgress(ICopyProgress* dlg) override;
    IImportProgress* ShowImportProgress() override;
    void CloseImportProgress(IImportProgress* dlg) override;
    const CItemPtrArray& ShownItems() override;
    int DuplicateEntry(ICopyProgress* dlg, int index) override;

private:
    QPointer<CMainView> m_view;
    CItemPtrArray m_none;
};
