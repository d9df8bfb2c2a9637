#pragma once
// The base of every dialog of the program.
//
//   class CDlgSomething : public CDialogBase { Q_OBJECT ... };
//   CDlgSomething dlg(owner);          // owner: the window the dialog belongs to
//   dlg.m_value = ...;                 // members in
//   if (dlg.DoModal() == IDOK) ...     // members out
//
// The modal run (DoModal):
//  - the owner is the window given to the constructor (or SetOwner), else the
//    active modal dialog, else the main window. Its top-level window is disabled
//    for the run and enabled again afterwards, whatever way the run ends; a
//    window that was disabled before stays disabled.
//  - the dialog is never a child widget of its owner: Qt disables every child of
//    a disabled widget, which would disable the dialog's own buttons. The owner is
//    only the dialog's transient parent (it stays above the owner and is centred
//    on it). The owner therefore does not delete the dialog: create dialogs on the
//    stack or own them yourself.
//  - OnInitDialog runs before the dialog shows. It fills the controls from the
//    members; false (or a call of EndDialog in it) ends the run before the dialog
//    shows, with the code given to EndDialog, IDCANCEL when none was given.
//  - RunModalLoop shows the dialog and waits for EndDialog; a dialog that runs
//    without showing itself overrides it.
//  - the result is the code given to EndDialog: IDOK, IDCANCEL or any other.
//
// Keys and buttons: Enter presses the default button (MakeButton with IDOK makes
// one), Escape and the close box run OnCancel. The OK and cancel buttons run
// OnOK and OnCancel, whose defaults end the dialog with IDOK and IDCANCEL; a
// dialog that checks its fields overrides OnOK and ends only when they are right.
// accept() and reject() lead to OnOK and OnCancel too.
//
// Controls are found by their id (GetDlgItem): a control's id is its object name
// written as a decimal number (SetDlgCtrlID).
//
// A dialog that must derive from another kind of Qt dialog (a file dialog) takes
// CDialogT<thatKind> as its base: it gets the same run and lookup.
#include "platform/ui/messagebox.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPointer>
#include <QPushButton>

template <class Base> class CDialogT : public Base
{
public:
    explicit CDialogT(QWidget* owner = nullptr);
    ~CDialogT() override;

    // The modal run described above; the code given to EndDialog.
    int DoModal();
    // Ends the run (or a modeless dialog) with that code.
    void EndDialog(int code);

    // The control with that id below the dialog; null when there is none.
    QWidget* GetDlgItem(int id) const;
    template <class Control> Control* GetDlgItem(int id) const
    {
        return qobject_cast<Control*>(GetDlgItem(id));
    }
    // Gives the control its id.
    static void SetDlgCtrlID(QWidget* control, int id);

    // The window the dialog belongs to; see above for the default.
    void SetOwner(QWidget* owner) { m_owner = owner; }
    QWidget* GetOwner() const { return m_owner; }

    virtual bool OnInitDialog() { return true; }
    // End with IDOK and IDCANCEL, after what the Qt dialog itself does on OK and
    // cancel (a file dialog first checks the name, or opens a folder).
    virtual void OnOK() { Base::accept(); }
    virtual void OnCancel() { Base::reject(); }

    // A push button with that id. IDOK makes the default button and runs OnOK,
    // IDCANCEL runs OnCancel; other ids are the caller's to connect.
    QPushButton* MakeButton(const QString& text, int id);
    // The OK and cancel buttons (ids IDOK and IDCANCEL) in a button row, as its
    // standard Ok and Cancel buttons.
    QDialogButtonBox* MakeOkCancelButtons(const QString& okText, const QString& cancelText);

    // Moves the dialog to the middle of that window (the main window when null),
    // never past the screen's top or left edge; false when there is no such window.
    bool CenterOver(QWidget* window = nullptr);

    // OK and cancel, by whatever way they come, lead to OnOK and OnCancel.
    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }
    // Every end of the dialog, Qt's own included, passes here.
    void done(int result) override;

protected:
    // A dialog taller or wider than the screen's free area is fitted into it.
    void showEvent(QShowEvent* event) override;
    // Shows the dialog and returns once EndDialog was called.
    virtual void RunModalLoop();
    // Disables the owner's top-level window (when it is enabled and not this
    // dialog) and makes it the transient parent; EnableOwnerWindow undoes the
    // disabling. DoModal uses both; a modeless dialog that holds its owner off
    // while it shows may use them too.
    void DisableOwnerWindow();
    void EnableOwnerWindow();
    // The run has been ended by EndDialog.
    bool IsEnded() const { return m_ended; }
    // DoModal is running (OnInitDialog included).
    bool InModalRun() const { return m_inModal; }

private:
    QWidget* OwnerWindow() const;

    QPointer<QWidget> m_owner;
    QPointer<QWidget> m_disabledOwner;
    bool m_ended = false;
    bool m_inModal = false;
    int m_endCode = IDCANCEL;
};

// The base of the program's ordinary dialogs.
using CDialogBase = CDialogT<QDialog>;

// Made once, in dialogbase.cpp, with the file dialog's.
extern template class CDialogT<QDialog>;
