#pragma once
// The progress dialog with a status line above the bar, which the caller writes
// into: export, video conversion and rotation, the corrections, the card maker's
// print preview.
#include "shell/progress/progressbarpart.h"
#include "shell/progress/progressdialogbase.h"
#include "store/services/progress.h"

class QLabel;

class CDlgProgressStatus : public CProgressDialogBase, public IProgress
{
    Q_OBJECT
public:
    explicit CDlgProgressStatus(const QString& caption = QString());

    void SetRange(int low, int high) override { m_part.SetRange(low, high); }
    void SetPos(int pos) override;
    // Writes the status line.
    void SetText(const QString& text) override;
    int CheckCancel() override { return TakeCancel() ? 1 : 0; }
    void SetWindowText(const QString& caption) override { setWindowTitle(caption); }

    QLabel* StatusLine() const { return m_status; }
    const CProgressBarPart& Part() const { return m_part; }
    QString PercentText() const { return m_part.PercentText(); }

private:
    QLabel* m_status;
    QLabel* m_percent;
    CProgressBarPart m_part;
};
