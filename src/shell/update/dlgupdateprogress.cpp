/*
 * Shows a download's percentage and a line of text. The constructor disables the owner window and
 * the destructor enables it again, so the block lasts as long as the object does, even while the
 * dialog is hidden.
 */
#include "shell/update/dlgupdateprogress.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

CDlgUpdateProgress::CDlgUpdateProgress(QWidget* owner)
    : CDialogBase(owner)
{
    setObjectName(QStringLiteral("DlgUpdateProgress"));
    setWindowTitle(QStringLiteral("自動アップデート"));
    m_bar = new QProgressBar(this);
    SetDlgCtrlID(m_bar, 10576);
    m_bar->setRange(0, 100);
    m_text = new QLabel(this);
    SetDlgCtrlID(m_text, 10577);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(m_bar);
    layout->addWidget(MakeButton(QStringLiteral("キャンセル"), IDCANCEL), 0, Qt::AlignCenter);
    setMinimumWidth(360);
    DisableOwnerWindow();
}

CDlgUpdateProgress::~CDlgUpdateProgress()
{
    EnableOwnerWindow();
}

void CDlgUpdateProgress::SetText(const QString& text)
{
    m_text->setText(text);
}

QString CDlgUpdateProgress::Text() const
{
    return m_text->text();
}

void CDlgUpdateProgress::SetPos(int percent)
{
    m_bar->setValue(percent);
}

int CDlgUpdateProgress::Pos() const
{
    return m_bar->value();
}

// Acts once: the flag is set before the signal goes out, so a slot that asks IsCancelled() gets
// true, and a second call emits nothing.
void CDlgUpdateProgress::OnCancel()
{
    if (m_bCancelled)
        return;
    m_bCancelled = true;
    if (QWidget* b = GetDlgItem(IDCANCEL))
        b->setEnabled(false);
    hide();
    emit cancelled();
}
