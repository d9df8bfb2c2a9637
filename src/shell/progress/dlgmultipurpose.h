#pragma once
// A message dialog for work that cannot be stopped (the weekly backup of the album
// databases): a main line and a sub line, no Cancel, no close box.
#include "shell/progress/progressdialogbase.h"

class CBufferedStatic;
class QPushButton;

class CDlgMultiPurpose : public CProgressDialogBase
{
    Q_OBJECT
public:
    CDlgMultiPurpose();

    // 0: the main line; 1: the sub line, repainted at once (it changes with every
    // album while the caller runs without dispatching events).
    void SetMessage(int which, const QString& text);
    QString MainText() const;
    QString SubText() const;

private:
    CBufferedStatic* m_main;
    CBufferedStatic* m_sub;
};
