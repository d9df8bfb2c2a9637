/*
 * Runs a Qt dialog modally over an owner window that is not its Qt parent, and returns a dialog
 * code such as IDOK. DoModal() disables the owner, lets OnInitDialog() prepare, runs the event
 * loop and enables the owner again. EndDialog() and Qt's own done() both record the result in
 * m_endCode, and m_ended makes the first one count. Controls are found by number, which is stored
 * as their object name.
 */
#include "platform/ui/dialogbase.h"

#include "platform/ui/application.h"
#include "platform/ui/screenfit.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QShowEvent>
#include <QWindow>
#include <algorithm>

template <class Base>
CDialogT<Base>::CDialogT(QWidget* owner)
    : Base(nullptr)
    , m_owner(owner)
{
    this->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

template <class Base> CDialogT<Base>::~CDialogT()
{
    // A dialog destroyed in the middle of its run leaves its owner usable.
    EnableOwnerWindow();
}

template <class Base> int CDialogT<Base>::DoModal()
{
    // Reset at each run, so one dialog object can be run again; IDCANCEL stands when
    // OnInitDialog() returns false without ending.
    m_ended = false;
    m_endCode = IDCANCEL;
    m_inModal = true;
    DisableOwnerWindow();
    // OnInitDialog() may itself call EndDialog(); the loop must then not start, since nothing
    // would be left to end it.
    if (OnInitDialog() && !m_ended)
        RunModalLoop();
    EnableOwnerWindow();
    m_inModal = false;
    return m_endCode;
}

template <class Base> void CDialogT<Base>::RunModalLoop()
{
    const int result = this->exec();
    // Reached when exec() returns without done(), as after hide().
    if (!m_ended) {
        m_ended = true;
        m_endCode = result == QDialog::Accepted ? IDOK : IDCANCEL;
    }
}

template <class Base> void CDialogT<Base>::EndDialog(int code)
{
    // Set before done(), which would otherwise replace the code: 100 stays 100 for DoModal().
    m_ended = true;
    m_endCode = code;
    // Qt's own result keeps its meaning for those who read it (accepted() ...).
    this->done(code == IDOK ? QDialog::Accepted : code == IDCANCEL ? QDialog::Rejected : code);
}

template <class Base> void CDialogT<Base>::done(int result)
{
    // Qt's own ways to end (a file dialog's accept ...) end the run as well.
    if (!m_ended) {
        m_ended = true;
        m_endCode = result == QDialog::Accepted ? IDOK : result == QDialog::Rejected ? IDCANCEL : result;
    }
    Base::done(result);
}

template <class Base> QWidget* CDialogT<Base>::GetDlgItem(int id) const
{
    // Searches nested children too; null when no control has the id.
    return this->template findChild<QWidget*>(QString::number(id));
}

template <class Base> void CDialogT<Base>::SetDlgCtrlID(QWidget* control, int id)
{
    control->setObjectName(QString::number(id));
}

// Only IDOK and IDCANCEL are connected here; a button with another id does nothing until the
// caller connects it.
template <class Base> QPushButton* CDialogT<Base>::MakeButton(const QString& text, int id)
{
    auto* button = new QPushButton(text, this);
    SetDlgCtrlID(button, id);
    if (id == IDOK) {
        button->setDefault(true);
        QObject::connect(button, &QPushButton::clicked, this, [this] { OnOK(); });
    } else if (id == IDCANCEL) {
        QObject::connect(button, &QPushButton::clicked, this, [this] { OnCancel(); });
    }
    return button;
}

template <class Base>
QDialogButtonBox* CDialogT<Base>::MakeOkCancelButtons(const QString& okText, const QString& cancelText)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setText(okText);
    SetDlgCtrlID(ok, IDOK);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
    cancel->setText(cancelText);
    SetDlgCtrlID(cancel, IDCANCEL);
    QObject::connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    return buttons;
}

template <class Base> void CDialogT<Base>::showEvent(QShowEvent* event)
{
    Base::showEvent(event);
    // Spontaneous shows come from the window system, such as a restore, and leave the size alone.
    if (!event->spontaneous())
        FitWindowToScreen(this);
}

template <class Base> bool CDialogT<Base>::CenterOver(QWidget* window)
{
    QWidget* over = window ? window->window() : MainWindow();
    if (!over)
        return false;
    const QRect r = over->frameGeometry();
    // Over a window at x 100 and 800 wide, a dialog 400 wide goes to 300; one 1200 wide would get
    // -100 and is held at 0.
    this->move(std::max(0, r.x() + (r.width() - this->width()) / 2),
        std::max(0, r.y() + (r.height() - this->height()) / 2));
    return true;
}

template <class Base> QWidget* CDialogT<Base>::OwnerWindow() const
{
    QWidget* owner = m_owner;
    // A dialog opened from another modal dialog takes that one as its owner before falling back to
    // the main window.
    if (!owner && HasWidgetApplication())
        owner = QApplication::activeModalWidget();
    if (!owner)
        owner = MainWindow();
    return owner ? owner->window() : nullptr;
}

template <class Base> void CDialogT<Base>::DisableOwnerWindow()
{
    QWidget* top = OwnerWindow();
    if (!top || top == this->window())
        return;
    if (QWindow* ownerHandle = top->windowHandle()) {
        this->winId(); // the dialog's window must exist to name its transient parent
        if (QWindow* handle = this->windowHandle())
            handle->setTransientParent(ownerHandle);
    }
    // An owner already disabled by someone else is not recorded, so ending this dialog does not
    // enable it too early.
    if (top->isEnabled() && !m_disabledOwner) {
        top->setEnabled(false);
        m_disabledOwner = top;
    }
}

template <class Base> void CDialogT<Base>::EnableOwnerWindow()
{
    if (m_disabledOwner)
        m_disabledOwner->setEnabled(true);
    // Cleared so that the destructor's call after a finished run changes nothing.
    m_disabledOwner = nullptr;
}

// The member bodies are only in this file, so a further base class needs its own line here.
template class CDialogT<QDialog>;
template class CDialogT<QFileDialog>;
