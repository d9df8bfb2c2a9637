#include "pipeline/dialogs/dlgdecryptpassword.h"

#include "platform/text/cp932.h"
#include "platform/ui/messagebox.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValidator>

namespace {

// Turns every letter into its upper-case form as it is typed or pasted; one
// character stays one character, so the cursor does not move.
class UpperCaseValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString& input, int& /*pos*/) const override
    {
        for (QChar& c : input)
            c = c.toUpper();
        return Acceptable;
    }
};

} // namespace

namespace passworddialog {

QLineEdit* MakePasswordEdit(QWidget* parent, int id)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::number(id));
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(kMaxPasswordBytes);
    edit->setValidator(new UpperCaseValidator(edit));
    return edit;
}

QCheckBox* MakeSubfolderCheck(QWidget* parent, const QString& text)
{
    auto* check = new QCheckBox(text, parent);
    check->setObjectName(QString::number(IDC_CHECK_SUBFOLDER));
    check->setVisible(false);
    check->setEnabled(false);
    return check;
}

bool CheckPasswordText(const QString& text, const QString& caption)
{
    const qsizetype bytes = cp932::byteLength(text);
    if (bytes == 0) {
        ShowMessage(QStringLiteral("パスワードが未入力です。"), caption, MB_OK);
        return false;
    }
    if (bytes > kMaxPasswordBytes) {
        ShowMessage(QStringLiteral("パスワードが長すぎます。\nパスワードの長さは最大で%1桁までです。")
                        .arg(kMaxPasswordBytes),
            caption, MB_OK);
        return false;
    }
    return true;
}

QDialogButtonBox* MakeOkCancelButtons(QDialog* dialog)
{
    auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
    ok->setObjectName(QString::number(IDOK));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), dialog);
    cancel->setObjectName(QString::number(IDCANCEL));
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);

    auto* buttons = new QDialogButtonBox(dialog);
    buttons->addButton(ok, QDialogButtonBox::AcceptRole);
    buttons->addButton(cancel, QDialogButtonBox::RejectRole);
    return buttons;
}

} // namespace passworddialog

CDlgDecryptPassword::CDlgDecryptPassword(QWidget* parent)
    : QDialog(parent)
    , m_editPassword(passworddialog::MakePasswordEdit(this, IDC_EDIT_PASSWORD))
    , m_checkSubFolder(passworddialog::MakeSubfolderCheck(this, QStringLiteral("サブフォルダ内も解除する")))
{
    setWindowTitle(QStringLiteral("暗号化の解除"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    QDialogButtonBox* buttons = passworddialog::MakeOkCancelButtons(this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("パスワードを入力してください"), this));
    layout->addWidget(m_editPassword);
    layout->addWidget(m_checkSubFolder);
    layout->addWidget(buttons);
}

int CDlgDecryptPassword::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

QWidget* CDlgDecryptPassword::GetDlgItem(int id) const
{
    return findChild<QWidget*>(QString::number(id));
}

void CDlgDecryptPassword::DoDataExchange(bool saveAndValidate)
{
    if (saveAndValidate) {
        m_strPassword = m_editPassword->text();
        m_bSubFolder = m_checkSubFolder->isChecked() ? 1 : 0;
    } else {
        m_editPassword->setText(m_strPassword);
        m_checkSubFolder->setChecked(m_bSubFolder != 0);
    }
}

bool CDlgDecryptPassword::OnInitDialog()
{
    DoDataExchange(false);
    if (m_bShowSubFolder) {
        m_checkSubFolder->setVisible(true);
        m_checkSubFolder->setEnabled(true);
    }
    m_editPassword->setFocus();
    return true;
}

int CDlgDecryptPassword::ValidatePassword()
{
    return passworddialog::CheckPasswordText(m_editPassword->text(), windowTitle()) ? 0 : 1;
}

void CDlgDecryptPassword::OnOK()
{
    if (ValidatePassword() != 0) {
        m_editPassword->setFocus();
        m_editPassword->selectAll();
        return;
    }
    DoDataExchange(true);
    QDialog::accept();
}

void CDlgDecryptPassword::accept()
{
    OnOK();
}
