/*
 * Shows a bar with its percent and a Cancel button. The caller sets the range, advances with
 * SetPos and polls CheckCancel.
 */
#include "shell/progress/dlgprogress.h"

#include "shell/progress/progresscaption.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

CDlgProgress::CDlgProgress(const QString& caption)
    : CProgressDialogBase(true)
    , m_percent(new QLabel(QStringLiteral(" 0 %"), this))
    , m_part(this, 1019, 10, m_percent)
{
    // ProgressCaption is applied only here; a later SetWindowText sets its text as given, even an
    // empty one.
    setWindowTitle(ProgressCaption(caption));
    SetDlgCtrlID(m_percent, 1018);
    // Reserves the widest text so the bar keeps its width as digits are added.
    m_percent->setMinimumWidth(m_percent->fontMetrics().horizontalAdvance(QStringLiteral("100%")) + 4);
    m_percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(m_part.Bar(), 1);
    row->addWidget(m_percent);
    layout->addLayout(row);
    layout->addWidget(MakeCancelButton(), 0, Qt::AlignHCenter);
}

void CDlgProgress::SetPos(int pos)
{
    Pump();
    m_part.SetPos(pos);
}
