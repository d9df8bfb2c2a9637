/*
 * Shows the status of a folder refresh and passes a cancel on to the base class only while its
 * button is there. The refresh drives it through the status text and the cancel check.
 */
#include "browser/refresh/dlgrefresh.h"

#include "shell/controls/closebutton.h"
#include "shell/controls/colorstatic.h"

#include <QVBoxLayout>

CDlgRefresh::CDlgRefresh()
    : CProgressDialogBase(true)
    , m_status(new CColorStatic(this))
    , m_cancel(new CCloseButton(this))
{
    setWindowTitle(QStringLiteral("最新の情報に更新"));
    SetDlgCtrlID(m_status, IDC_STATUS);
    SetDlgCtrlID(m_cancel, IDCANCEL);
    m_status->setText(QStringLiteral("最新の情報に更新..."));
    m_status->setMinimumSize(280, 2 * m_status->fontMetrics().height());
    m_cancel->setText(QStringLiteral("キャンセル"));
    // Return must not press Cancel by accident, so the button is kept from being the default.
    m_cancel->setAutoDefault(false);
    m_cancel->setDefault(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    layout->addWidget(m_cancel, 0, Qt::AlignHCenter);
}

void CDlgRefresh::SetStatusText(const QString& text)
{
    if (m_status->text() == text)
        return;
    m_status->setText(text);
    // Draws now, without waiting for the event loop to come round.
    m_status->repaint();
}

void CDlgRefresh::ShowCancelButton(bool show)
{
    m_cancel->setVisible(show);
}

void CDlgRefresh::OnCancel()
{
    // isHidden reads the button's own state; isVisible would also depend on the dialog being
    // shown.
    if (!m_cancel->isHidden())
        CProgressDialogBase::OnCancel();
}

QString CDlgRefresh::StatusText() const
{
    return m_status->text();
}
