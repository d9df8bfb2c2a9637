/*
 * Forwards the cipher's progress calls to a dialog that is created by the first call needing it.
 * After Close the next such call creates a new dialog, which needs its range and caption again.
 */
#include "browser/rewrite/ciphersupport.h"

#include "shell/progress/dlgprogress.h"

CCipherProgress::CCipherProgress(QWidget* owner)
    : m_owner(owner)
{
}

CCipherProgress::~CCipherProgress()
{
    Close();
}

void CCipherProgress::SetRange(int low, int high)
{
    Dialog().SetRange(low, high);
}

void CCipherProgress::SetPos(int pos)
{
    Dialog().SetPos(pos);
}

int CCipherProgress::CheckCancel()
{
    // Asking does not bring the dialog up; without one there is nothing to cancel.
    return m_dlg ? m_dlg->CheckCancel() : 0;
}

void CCipherProgress::SetWindowText(const QString& caption)
{
    Dialog().SetWindowText(caption);
}

void CCipherProgress::Close()
{
    if (m_dlg)
        m_dlg->DestroyWindow();
    m_dlg.reset();
}

CDlgProgress& CCipherProgress::Dialog()
{
    if (!m_dlg) {
        m_dlg = std::make_unique<CDlgProgress>();
        (void)m_dlg->Create(m_owner); // a bar that cannot show leaves the work to run without it
    }
    return *m_dlg;
}
