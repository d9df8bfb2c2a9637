/*
 * Shows a bar with its percent for work that runs to its end: there is no Cancel button and no
 * cancel query, only a range and a position.
 */
#include "shell/progress/dlgprogressnocancel.h"

#include "shell/progress/progresscaption.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

CDlgProgressNoCancel::CDlgProgressNoCancel(const QString& caption)
    : CProgressDialogBase(false)
    , m_percent(new QLabel(QStringLiteral(" 0 %"), this))
    , m_part(this, 1019, 10, m_percent)
{
    setWindowTitle(ProgressCaption(caption));
    // Leaves out the close button by naming only the title hint. Set before the dialog is shown,
    // since changing the flags hides a visible window.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    SetDlgCtrlID(m_percent, 1018);
    m_percent->setMinimumWidth(m_percent->fontMetrics().horizontalAdvance(QStringLiteral("100%")) + 4);
    m_percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* row = new QHBoxLayout(this);
    row->addWidget(m_part.Bar(), 1);
    row->addWidget(m_percent);
}

void CDlgProgressNoCancel::SetPos(int pos)
{
    Pump();
    m_part.SetPos(pos);
}
