#pragma once
// The file-operation dialog without a bar: an operation line, the file's name and a
// count line, for copy, move, duplicate, export and rotation of items.
#include "shell/progress/progressdialogbase.h"
#include "store/services/progress.h"

class QLabel;

class CDlgCopyProgress : public CProgressDialogBase, public ICopyProgress
{
    Q_OBJECT
public:
    CDlgCopyProgress();

    // 1 duplicate, 2 rotate, 3 copy, 4 move, 5 export, 6 add to the search
    // history: caption and operation line; any other kind changes nothing.
    void SetOperation(int kind) override;
    void SetTexts(const QString& fileName, const QString& countLine) override;
    int CheckCancel() override { return TakeCancel() ? 1 : 0; }

    QString OperationText() const;
    QString NameText() const;
    QString CountText() const;

private:
    QLabel* m_operation;
    QLabel* m_name;
    QLabel* m_count;
};
