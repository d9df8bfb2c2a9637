/*
 * Asks whether a changed picture is to be overwritten, dropped or saved as a new item, and returns
 * the answer as the dialog's result. Nothing is saved here: for a new item OnSaveAs runs the
 * save-as dialog and passes its request and row changes on to the caller.
 */
#include "correction/dialogs/dlgsaveconfirm.h"

#include "correction/dialogs/dlgsaveas.h"
#include "store/desktop/desktopmanager.h"
#include "store/services/mainframe.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

CDlgSaveConfirm::CDlgSaveConfirm(QWidget* owner)
    : CDialogBase(owner)
{
    setWindowTitle(QStringLiteral("保存"));
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    auto* text = new QLabel(QStringLiteral("画像が変更されています。保存しますか？"), this);
    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addWidget(text, 1);
    QPushButton* overwrite = MakeButton(QStringLiteral("上書き保存"), IDOK);
    QPushButton* no = MakeButton(QStringLiteral("いいえ"), IDCANCEL);
    QPushButton* saveAs = MakeButton(QStringLiteral("名前を付けて保存"), IDC_SAVE_AS);
    // Keeps the Enter key from choosing save as merely because this button has the focus.
    saveAs->setAutoDefault(false);
    connect(saveAs, &QPushButton::clicked, this, [this] { OnSaveAs(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(overwrite);
    buttons->addWidget(no);
    buttons->addWidget(saveAs);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(8);
    layout->addLayout(buttons);
}

bool CDlgSaveConfirm::OnInitDialog()
{
    m_request.Clear();
    m_changes = ItemChanges();
    // A new item needs a folder of a writable album on the screen.
    int kind = 0, number = 0;
    (void)g_DesktopManager.GetCurrentDesktop(&kind, &number);
    const DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(kind, number);
    // A desktop without an entry does not count as read-only, so a null entry alone does not
    // disable the button.
    const bool allowed
        = kind != 32768 && !(entry && entry->ReadOnly) && MainFrame().Settings().m_bCalendarView == 0;
    GetDlgItem(IDC_SAVE_AS)->setEnabled(allowed);
    return true;
}

// Cancelling the save-as dialog matches neither branch, so this question stays open and the user
// can choose again.
void CDlgSaveConfirm::OnSaveAs()
{
    CDlgSaveAs dlg(this);
    dlg.m_nItemNo = m_nItemNo;
    dlg.m_context = m_context;
    const int result = dlg.DoModal();
    if (result == IDOK) {
        m_request = dlg.m_request;
        m_changes = dlg.m_changes;
        // A save-as under the item's own name comes back with a cleared request and so ends as
        // IDOK, a plain overwrite.
        EndDialog(m_request.m_bSaveAsNew ? int(IDSAVEASNEW) : int(IDOK));
    } else if (result == CDlgSaveAs::IDFAILED) {
        ShowMessage(QStringLiteral("不正な処理が行われました。保存処理が行えませんでした。"));
        // Reported like a "no", so the caller does not go on to save.
        EndDialog(IDCANCEL);
    }
}
