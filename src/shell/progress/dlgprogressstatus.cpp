/*
 * Shows a caller-written status line above a bar with its percent, and a Cancel button. SetText
 * and SetPos are independent: a new position leaves the status line as it was.
 */
#include "shell/progress/dlgprogressstatus.h"

#include "shell/progress/progresscaption.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

CDlgProgressStatus::CDlgProgressStatus(const QString& caption)
    : CProgressDialogBase(true)
    , m_status(new QLabel(this))
    , m_percent(new QLabel(QStringLiteral(" 0 %"), this))
    , m_part(this, 1019, 10, m_percent)
{
    setWindowTitle(ProgressCaption(caption));
    SetDlgCtrlID(m_status, 1291);
    // The status line starts empty, so this width gives the dialog room before any text arrives.
    m_status->setMinimumWidth(300);
    SetDlgCtrlID(m_percent, 1018);
    m_percent->setMinimumWidth(m_percent->fontMetrics().horizontalAdvance(QStringLiteral("100%")) + 4);
    m_percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    auto* row = new QHBoxLayout;
    row->addWidget(m_part.Bar(), 1);
    row->addWidget(m_percent);
    layout->addLayout(row);
    layout->addWidget(MakeCancelButton(), 0, Qt::AlignHCenter);
}

void CDlgProgressStatus::SetPos(int pos)
{
    // Pump runs before the bar moves, and SetPos is the only method here that calls it directly.
    Pump();
    m_part.SetPos(pos);
}

void CDlgProgressStatus::SetText(const QString& text)
{
    // Only changes the label; the new text appears when paint events are next handled.
    m_status->setText(text);
}
