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

#include <QDeadlineTimer>
#include <QPointer>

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
    // Create, once the work has gone on for delayMs: work shorter than that
    // shows no window and leaves the owner as it is. Until then the reports of
    // progress dispatch the waiting events except the user's input (which waits
    // for the dialog or the end of the work), so that nothing new starts from
    // the owner meanwhile.
    void CreateAfter(QWidget* parent, int delayMs);
    // Enables the owner again when this dialog disabled it, and closes the dialog.
    void DestroyWindow();
    bool IsCreated() const { return m_created; }
    // CreateAfter was called and its delay has not run out yet.
    bool IsWaitingToShow() const { return m_waiting; }

    // Enter does nothing; Cancel, Esc and the close box set the cancel flag where
    // the dialog has one. Neither closes the dialog: only the caller does.
    void OnOK() override { }
    void OnCancel() override;

protected:
    // Dispatches waiting events, then returns the cancel flag and clears it.
    bool TakeCancel();
    void Pump();

    void keyPressEvent(QKeyEvent* event) override;

    // The Cancel button (id IDCANCEL) of the dialogs that have one. It is never a
    // default button, so Enter does not press it.
    QPushButton* MakeCancelButton();

private:
    bool m_hasCancelFlag;
    bool m_bCancel = false;
    bool m_created = false;
    // CreateAfter's owner and how long it still waits.
    bool m_waiting = false;
    QPointer<QWidget> m_waitingParent;
    QDeadlineTimer m_showAt;
};
