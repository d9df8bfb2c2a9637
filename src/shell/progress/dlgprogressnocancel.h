#pragma once
// A bar and its percent without Cancel or close box, for work that must run to its
// end (scanning).
#include "shell/progress/progressbarpart.h"
#include "shell/progress/progressdialogbase.h"

class QLabel;

class CDlgProgressNoCancel : public CProgressDialogBase
{
    Q_OBJECT
public:
    explicit CDlgProgressNoCancel(const QString& caption = QString());

    void SetRange(int low, int high) { m_part.SetRange(low, high); }
    void SetPos(int pos);

    QString PercentText() const { return m_part.PercentText(); }
    const CProgressBarPart& Part() const { return m_part; }

private:
    QLabel* m_percent;
    CProgressBarPart m_part;
};
