#pragma once
// "保存": asked before an edited picture is written. Overwrite (IDOK), no
// (IDCANCEL), or a new item through the save-as dialog (IDSAVEASNEW, with
// m_request set up; a save-as under the item's own name is an overwrite).
#include "browser/operations/itemchanges.h"
#include "correction/save/correctedsave.h"
#include "platform/ui/dialogbase.h"

class CBrowserContext;

class CDlgSaveConfirm : public CDialogBase
{
    Q_OBJECT
public:
    enum { IDD = 373, IDC_SAVE_AS = 1313 };
    // DoModal's result after a new item was set up.
    enum { IDSAVEASNEW = 6 };

    explicit CDlgSaveConfirm(QWidget* owner = nullptr);

    bool OnInitDialog() override;
    void OnSaveAs();

    // In: the item a new one is copied from (0: none, a save as fails).
    qint32 m_nItemNo = 0;
    // In: the browser's context, handed in by whoever opens the dialog: the
    // items a save as adds are shown there at once. None: no browser follows.
    CBrowserContext* m_context = nullptr;
    // Out: what the save-as dialog set up and the rows it changed.
    SaveAsRequest m_request;
    ItemChanges m_changes;
};
