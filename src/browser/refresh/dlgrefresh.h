#pragma once
// The modeless dialog of a folder refresh: a status line and a Cancel button
// whose press is only noted. The folder walk asks for the note between steps;
// the dialog stays until the walk's owner takes it down.
#include "shell/progress/progressdialogbase.h"
#include "store/services/progress.h"

class CColorStatic;
class CCloseButton;

class CDlgRefresh : public CProgressDialogBase, public IRefreshProgress
{
    Q_OBJECT
public:
    enum { IDD = 3340, IDC_STATUS = 3341 };

    CDlgRefresh();

    // Dispatches waiting events, then returns the cancel note and clears it, so
    // that one press is reported once.
    int CheckCancel() override { return TakeCancel() ? 1 : 0; }
    // Writes the status line and draws it at once; the same text again changes
    // and draws nothing.
    void SetStatusText(const QString& text) override;

    // The walk of a newly added album cannot be cancelled: its button goes.
    void ShowCancelButton(bool show);

    // Cancel, Esc and the close box note a cancel, unless the button is hidden.
    void OnCancel() override;

    QString StatusText() const;
    CColorStatic* StatusLine() const { return m_status; }
    CCloseButton* CancelButton() const { return m_cancel; }

private:
    CColorStatic* m_status;
    CCloseButton* m_cancel;
};
