#pragma once
// The windows the item transfers of the pipeline need: the copy and import
// progress dialogs over the main window, and the data pane's duplicate for an
// item copied into the folder that holds it.
#include "pipeline/transfer/itemtransfer.h"

class CItemTransferHost final : public IItemTransferHost
{
public:
    ICopyProgress* ShowCopyProgress() override;
    void CloseCopyProgress(ICopyProgress* dlg) override;
    IImportProgress* ShowImportProgress() override;
    void CloseImportProgress(IImportProgress* dlg) override;
    int DuplicateEntry(ICopyProgress* dlg, int index) override;
};
