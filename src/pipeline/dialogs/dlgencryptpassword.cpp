#include "pipeline/dialogs/dlgencryptpassword.h"

#include "platform/ui/messagebox.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CDlgEncryptPassword::CDlgEncryptPassword(QWidget* parent)
    : QDialog(parent)
    , m_editPassword(passworddialog::MakePasswordEdit(this, IDC_EDIT_PASSWORD))
    , m_editConfirm(passworddialog::MakePasswordEdit(this, IDC_EDIT_PASSWORD_CONFIRM))
    , m_checkSubFolder(passworddialog::MakeSubfolderCheck(this, QStringLiteral("サブフォルダ内も暗号化する")))
{
    setWindowTitle(QStringLiteral("暗号化"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    QDialogButtonBox* buttons = passworddialog::MakeOkCancelButtons(this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("パスワードを入力してください　（最大24桁）"), this));
    layout->addWidget(m_editPassword);
    layout->addWidget(new QLabel(QStringLiteral("確認のためパスワードを再入力してください"), this));
    layout->addWidget(m_editConfirm);
    layout->addWidget(m_checkSubFolder);
    layout->addWidget(buttons);
}

int CDlgEncryptPassword::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

QWidget* CDlgEncryptPassword::GetDlgItem(int id) const
{
    return findChild<QWidget*>(QString::number(id));
}

void CDlgEncryptPassword::DoDataExchange(bool saveAndValidate)
{
    if (saveAndValidate) {
        m_strPassword = m_editPassword->text();
        m_strPasswordConfirm = m_editConfirm->text();
        m_bSubFolder = m_checkSubFolder->isChecked() ? 1 : 0;
    } else {
        m_editPassword->setText(m_strPassword);
        m_editConfirm->setText(m_strPasswordConfirm);
        m_checkSubFolder->setChecked(m_bSubFolder != 0);
    }
}

bool CDlgEncryptPassword::OnInitDialog()
{
    DoDataExchange(false);
    if (m_bShowSubFolder) {
        m_checkSubFolder->setVisible(true);
        m_checkSubFolder->setEnabled(true);
    }
    m_editPassword->setFocus();
    return true;
}

int CDlgEncryptPassword::ValidatePassword()
{
    const QString password = m_editPassword->text();
    if (!passworddialog::CheckPasswordText(password, windowTitle()))
        return 1;
    if (m_editConfirm->text() != password) {
        ShowMessage(QStringLiteral("パスワードが一致しません。\nもう一度パスワードを入力してください。"),
            windowTitle(), MB_OK);
        return 2;
    }
    return 0;
}

void CDlgEncryptPassword::OnOK()
{
    const int field = ValidatePassword();
    if (field != 0) {
        QLineEdit* edit = field == 2 ? m_editConfirm : m_editPassword;
        edit->setFocus();
        edit->selectAll();
        return;
    }
    DoDataExchange(true);
    QDialog::accept();
}

void CDlgEncryptPassword::accept()
{
    OnOK();
}
