#pragma once
// What the modeless progress dialogs share: while one is open its owner's window is
// disabled, so no second operation can start from it, and every report of progress
// dispatches the events waiting on the one user-interface thread, so windows
// repaint and the Cancel button is seen while the work goes on.
//
// The dialog base keeps the dialog out of the owner's children (Qt disables the
// child windows of a disabled window, which would take Cancel with it): the owner
// is only its transient parent.
#include "platform/ui/dialogbase.h"

class QPushButton;

// Takes the events waiting for any window of the thread, one pass until none is
// left; never waits for one.
void PumpDialogMessages(QDialog* dialog);

class CProgressDialogBase : public CDialogBase
{
    Q_OBJECT
public:
    explicit CProgressDialogBase(bool hasCancelFlag);
    ~CProgressDialogBase() override;

    // Disables the owner (the given window's top-level window, or the main window
    // when none is given) when it is enabled, then shows the dialog. False when the
    // dialog cannot be shown; the owner is then as it was.
    bool Create(QWidget* parent = nullptr);
    // Enables the owner again when this dialog disabled it, and closes the dialog.
    void DestroyWindow();
    bool IsCreated() const { return m_created; }

    // Enter does nothing; Cancel, Esc and the close box set the cancel flag where
    // the dialog has one. Neither closes the dialog: only the caller does.
    void OnOK() override { }
    void OnCancel() override;

protected:
    // Dispatches waiting events, then returns the cancel flag and clears it.
    bool TakeCancel();
    void Pump() { PumpDialogMessages(this); }

    void keyPressEvent(QKeyEvent* event) override;

    // The Cancel button (id IDCANCEL) of the dialogs that have one. It is never a
    // default button, so Enter does not press it.
    QPushButton* MakeCancelButton();

private:
    bool m_hasCancelFlag;
    bool m_bCancel = false;
    bool m_created = false;
};
