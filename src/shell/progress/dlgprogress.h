#pragma once
// The plain progress dialog: a bar, its percent and Cancel. Used by the encryption
// of item files and the data pane's thumbnail refresh.
#include "shell/progress/progressbarpart.h"
#include "shell/progress/progressdialogbase.h"
#include "store/services/progress.h"

class QLabel;

class CDlgProgress : public CProgressDialogBase, public IProgress
{
    Q_OBJECT
public:
    // An empty caption is "作業中です。".
    explicit CDlgProgress(const QString& caption = QString());

    void SetRange(int low, int high) override { m_part.SetRange(low, high); }
    void SetPos(int pos) override;
    // The plain dialog has no text line.
    void SetText(const QString&) override { }
    int CheckCancel() override { return TakeCancel() ? 1 : 0; }
    void SetWindowText(const QString& caption) override { setWindowTitle(caption); }

    const CProgressBarPart& Part() const { return m_part; }
    QString PercentText() const { return m_part.PercentText(); }

private:
    QLabel* m_percent;
    CProgressBarPart m_part;
};
