#pragma once
// The progress dialog with one centred text line and no percent: the searches,
// album and folder information, the album tree's folder commands, the main view's
// thumbnail refresh.
#include "shell/progress/progressbarpart.h"
#include "shell/progress/progressdialogbase.h"
#include "store/services/progress.h"

class QLabel;

class CDlgProgressText : public CProgressDialogBase, public IProgress
{
    Q_OBJECT
public:
    explicit CDlgProgressText(const QString& caption = QString());

    void SetRange(int low, int high) override { m_part.SetRange(low, high); }
    void SetPos(int pos) override;
    void SetText(const QString& text) override;
    int CheckCancel() override { return TakeCancel() ? 1 : 0; }
    void SetWindowText(const QString& caption) override { setWindowTitle(caption); }

    QString Text() const;
    const CProgressBarPart& Part() const { return m_part; }

private:
    QLabel* m_text;
    CProgressBarPart m_part;
};
