/*
 * Runs a modeless progress dialog on the same thread as the work it reports. Create disables the
 * owner and shows the window at once, while CreateAfter only sets a deadline that later calls of
 * Pump check. Events dispatched by Pump can set the cancel flag, which TakeCancel reads and
 * clears. DestroyWindow ends either state.
 */
#include "shell/progress/progressdialogbase.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <algorithm>

void PumpDialogMessages(QDialog*)
{
    // Key presses reach the focused dialog through its own event handling (Esc,
    // Tab, the Cancel button), so dispatching every waiting event is all it takes.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

CProgressDialogBase::CProgressDialogBase(bool hasCancelFlag)
    : CDialogBase(nullptr)
    , m_hasCancelFlag(hasCancelFlag)
{
    setModal(false);
}

CProgressDialogBase::~CProgressDialogBase()
{
    if (m_created)
        DestroyWindow();
}

QPushButton* CProgressDialogBase::MakeCancelButton()
{
    QPushButton* button = MakeButton(QStringLiteral("キャンセル"), IDCANCEL);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

bool CProgressDialogBase::Create(QWidget* parent)
{
    SetOwner(parent);
    DisableOwnerWindow();
    show();
    if (!isVisible()) {
        EnableOwnerWindow();
        return false;
    }
    m_created = true;
    return true;
}

void CProgressDialogBase::CreateAfter(QWidget* parent, int delayMs)
{
    m_waiting = true;
    // This pointer turns null if the parent is destroyed during the wait, and Create then takes
    // its no-parent case.
    m_waitingParent = parent;
    // A QDeadlineTimer of -1 never expires, so negative delays become 0.
    m_showAt = QDeadlineTimer(std::max(delayMs, 0));
}

void CProgressDialogBase::Pump()
{
    if (m_waiting) {
        if (!m_showAt.hasExpired()) {
            if (QCoreApplication::instance())
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            return;
        }
        // Cleared before Create, so a failed show is not tried again at the next report.
        m_waiting = false;
        (void)Create(m_waitingParent); // the work goes on without a visible dialog
    }
    PumpDialogMessages(this);
}

void CProgressDialogBase::DestroyWindow()
{
    m_waiting = false;
    EnableOwnerWindow();
    m_created = false;
    hide();
}

bool CProgressDialogBase::TakeCancel()
{
    // Pumping first lets a click that is still queued count in this call.
    Pump();
    const bool cancel = m_bCancel;
    m_bCancel = false;
    return cancel;
}

void CProgressDialogBase::OnCancel()
{
    if (m_hasCancelFlag)
        m_bCancel = true;
}

void CProgressDialogBase::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    CDialogBase::keyPressEvent(event);
}
