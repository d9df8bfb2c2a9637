#pragma once
// A question with four answers: yes, yes to all, no, no to all. The caller sets the
// message (up to four lines) and the caption, then runs it modally.
#include "platform/ui/dialogbase.h"

class QLabel;

class CDlgYesNoAll : public CDialogBase
{
    Q_OBJECT
public:
    // The answers, as DoModal returns them.
    enum : int { IDYESTOALL = 10, IDNOTOALL = 11 };

    explicit CDlgYesNoAll(QWidget* owner = nullptr);

    QString m_strMessage;
    QString m_strCaption;

    bool OnInitDialog() override;

private:
    QLabel* m_message;
};
