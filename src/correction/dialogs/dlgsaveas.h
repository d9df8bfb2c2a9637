#pragma once
// "名前を付けて保存": names the new item a corrected picture is saved as. It
// proposes the first free copy name, checks the typed one, asks before an
// existing file is replaced, and registers the new item's row; the save that
// follows writes its file (SaveCorrectedPicture with m_request).
#include "browser/operations/itemchanges.h"
#include "correction/save/correctedsave.h"
#include "correction/save/saveasname.h"
#include "platform/ui/dialogbase.h"
#include "store/records/records.h"

class CBrowserContext;
class QLabel;
class QLineEdit;

class CDlgSaveAs : public CDialogBase
{
    Q_OBJECT
public:
    enum { IDD = 374, IDC_NAME = 4000 };
    // DoModal's third result: the item cannot be resolved.
    enum { IDFAILED = 3 };

    explicit CDlgSaveAs(QWidget* owner = nullptr);

    bool OnInitDialog() override;
    void OnOK() override;

    // In: the item to copy (0: none, the dialog ends with IDFAILED).
    qint32 m_nItemNo = 0;
    // In: the browser's context, handed in by whoever opens the dialog: the
    // item registered is shown there at once. None: no browser follows.
    CBrowserContext* m_context = nullptr;
    // The name without extension (at most 200 characters), the item's folder
    // with a trailing "/" and its extension.
    QString m_strName;
    QString m_strFolder;
    QString m_strExt;
    // Out, after IDOK: the request for the save (all 0 for a plain overwrite of
    // the item itself) and the rows the dialog added or removed.
    SaveAsRequest m_request;
    ItemChanges m_changes;

private:
    bool ResolveItem(ItemData* item, QString* folder) const;
    void Register(const ItemData& item, const QString& name, const SaveAsTargetCheck& target);

    QLineEdit* m_edit;
    QLabel* m_extLabel;
};
