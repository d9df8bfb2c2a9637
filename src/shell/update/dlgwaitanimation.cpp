/*
 * Shows a busy notice at once or after a delay, and holds the owner window from construction to
 * destruction, so the owner is already disabled while the delay still runs. Cancelling sets a flag
 * that the delayed show also reads.
 */
#include "shell/update/dlgwaitanimation.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

CDlgWaitAnimation::CDlgWaitAnimation(
    const QString& text1, const QString& text2, bool withCancel, int delayMs, QWidget* owner)
    : CDialogBase(owner)
{
    setObjectName(QStringLiteral("DlgWaitAnimation"));
    setWindowTitle(AppTitle());
    auto* busy = new QProgressBar(this);
    SetDlgCtrlID(busy, 10580);
    // An empty range (0 to 0) makes the bar run without a percentage.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    m_text1 = new QLabel(text1.left(64), this);
    SetDlgCtrlID(m_text1, 10581);
    m_text2
        = new QLabel((text2.isEmpty() ? QStringLiteral("しばらくお待ちください...") : text2).left(64), this);
    SetDlgCtrlID(m_text2, 10582);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(busy);
    layout->addWidget(m_text1);
    layout->addWidget(m_text2);
    if (withCancel)
        layout->addWidget(MakeButton(QStringLiteral("キャンセル"), IDCANCEL), 0, Qt::AlignCenter);
    setMinimumWidth(320);
    DisableOwnerWindow();
    if (delayMs <= 0) {
        show();
        CenterOver(owner);
    } else {
        // With this as the context object, the call is dropped if the notice is destroyed before
        // the delay ends.
        QTimer::singleShot(delayMs, this, [this, owner] {
            // A cancel during the delay must not bring the notice up afterwards.
            if (!m_bCancelled) {
                show();
                CenterOver(owner);
            }
        });
    }
}

CDlgWaitAnimation::~CDlgWaitAnimation()
{
    EnableOwnerWindow();
}

void CDlgWaitAnimation::OnCancel()
{
    if (m_bCancelled)
        return;
    m_bCancelled = true;
    m_text1->setText(QStringLiteral("キャンセル処理中です。"));
    m_text2->setText(QStringLiteral("しばらくお待ちください..."));
    if (QWidget* b = GetDlgItem(IDCANCEL))
        b->setEnabled(false);
    hide();
    emit cancelled();
}
