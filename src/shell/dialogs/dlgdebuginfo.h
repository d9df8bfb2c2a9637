#pragma once
// The hidden debug view of an item: its item number, kind and folder number.
#include "platform/ui/dialogbase.h"

class QLabel;

class CDlgDebugInfo : public CDialogBase
{
    Q_OBJECT
public:
    explicit CDlgDebugInfo(QWidget* owner = nullptr);

    QString m_strItemNo;
    QString m_strItemType;
    QString m_strFolderNo;

    bool OnInitDialog() override;

private:
    QLabel* m_itemNo;
    QLabel* m_itemType;
    QLabel* m_folderNo;
};
