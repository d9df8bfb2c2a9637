/*
 * Builds a modeless dialog from a centred text line, a bar without a percent label and a Cancel
 * button, and passes position reports on to the bar.
 */
#include "shell/progress/dlgprogresstext.h"

#include "shell/progress/progresscaption.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

CDlgProgressText::CDlgProgressText(const QString& caption)
    : CProgressDialogBase(true)
    , m_text(new QLabel(this))
    , m_part(this, 1019, 10, nullptr)
{
    setWindowTitle(ProgressCaption(caption));
    SetDlgCtrlID(m_text, 1005);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setMinimumWidth(300);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(m_part.Bar());
    layout->addWidget(MakeCancelButton(), 0, Qt::AlignHCenter);
}

void CDlgProgressText::SetPos(int pos)
{
    // Pumping first lets a delayed dialog appear and queued Cancel clicks arrive before the bar
    // moves.
    Pump();
    m_part.SetPos(pos);
}

void CDlgProgressText::SetText(const QString& text)
{
    m_text->setText(text);
}

QString CDlgProgressText::Text() const
{
    return m_text->text();
}
