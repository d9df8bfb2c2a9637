/*
 * Builds the controls shared by the password dialogs and moves their contents to and from the
 * public members. OnInitDialog fills the controls from the members; OnOK calls the virtual
 * ValidatePassword, and a result of 0 is needed before the members are written and the dialog
 * closes. Validation therefore reads the edits, since the members still hold the old values.
 */
#include "pipeline/dialogs/dlgpasswordbase.h"

#include "platform/text/cp932.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QValidator>

namespace {

// Turns every letter into its upper-case form as it is typed or pasted; one
// character stays one character, so the cursor does not move.
class UpperCaseValidator : public QValidator
{
public:
    using QValidator::QValidator;
    // Changes the text through the reference and accepts it whatever it holds, so length and
    // emptiness are left to ValidatePassword.
    State validate(QString& input, int& /*pos*/) const override
    {
        for (QChar& c : input)
            c = c.toUpper();
        return Acceptable;
    }
};

// Hidden characters, letters upper-cased as typed, at most 24 characters,
// scrolling horizontally.
QLineEdit* MakePasswordEdit(CDialogBase* dialog, int id)
{
    auto* edit = new QLineEdit(dialog);
    CDialogBase::SetDlgCtrlID(edit, id);
    edit->setEchoMode(QLineEdit::Password);
    // This limit counts UTF-16 units, not CP932 bytes, so it cannot replace the byte test in
    // ValidatePassword.
    edit->setMaxLength(kMaxPasswordBytes);
    // The edit is the validator's parent and deletes it; setValidator alone takes no ownership.
    edit->setValidator(new UpperCaseValidator(edit));
    return edit;
}

} // namespace

CDlgPasswordBase::CDlgPasswordBase(const Texts& texts, QWidget* owner)
    : CDialogBase(owner)
    , m_editPassword(MakePasswordEdit(this, IDC_EDIT_PASSWORD))
    , m_checkSubFolder(new QCheckBox(texts.subfolder, this))
{
    setWindowTitle(texts.caption);
    // Hidden and disabled until the caller asks for it.
    SetDlgCtrlID(m_checkSubFolder, IDC_CHECK_SUBFOLDER);
    m_checkSubFolder->setVisible(false);
    m_checkSubFolder->setEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(texts.prompt, this));
    layout->addWidget(m_editPassword);
    // Without this text m_editConfirm stays null, so its users must test it.
    if (!texts.confirmPrompt.isEmpty()) {
        m_editConfirm = MakePasswordEdit(this, IDC_EDIT_PASSWORD_CONFIRM);
        layout->addWidget(new QLabel(texts.confirmPrompt, this));
        layout->addWidget(m_editConfirm);
    }
    layout->addWidget(m_checkSubFolder);
    layout->addWidget(MakeOkCancelButtons(QStringLiteral("OK"), QStringLiteral("ｷｬﾝｾﾙ")));
}

void CDlgPasswordBase::DoDataExchange(bool saveAndValidate)
{
    if (saveAndValidate) {
        m_strPassword = m_editPassword->text();
        // Read even while the box is hidden: a non-zero m_bSubFolder set by the caller then comes
        // back as 1.
        m_bSubFolder = m_checkSubFolder->isChecked() ? 1 : 0;
    } else {
        m_editPassword->setText(m_strPassword);
        m_checkSubFolder->setChecked(m_bSubFolder != 0);
    }
}

bool CDlgPasswordBase::OnInitDialog()
{
    DoDataExchange(false);
    if (m_bShowSubFolder) {
        m_checkSubFolder->setVisible(true);
        m_checkSubFolder->setEnabled(true);
    }
    m_editPassword->setFocus();
    return true;
}

int CDlgPasswordBase::ValidatePassword()
{
    const qsizetype bytes = cp932::byteLength(m_editPassword->text());
    if (bytes == 0) {
        ShowMessage(QStringLiteral("パスワードが未入力です。"), windowTitle(), MB_OK);
        return 1;
    }
    // Twelve double-byte characters make 24 bytes and pass; thirteen fit the edit but make 26 and
    // are refused here.
    if (bytes > kMaxPasswordBytes) {
        ShowMessage(QStringLiteral("パスワードが長すぎます。\nパスワードの長さは最大で%1桁までです。")
                        .arg(kMaxPasswordBytes),
            windowTitle(), MB_OK);
        return 1;
    }
    return 0;
}

void CDlgPasswordBase::OnOK()
{
    const int field = ValidatePassword();
    if (field != 0) {
        // A result of 2 falls back to the password edit when there is no confirmation edit.
        QLineEdit* edit = field == 2 && m_editConfirm ? m_editConfirm : m_editPassword;
        edit->setFocus();
        edit->selectAll();
        return;
    }
    // The members must be filled before the base class ends the dialog, as the caller reads them
    // after DoModal.
    DoDataExchange(true);
    CDialogBase::OnOK();
}
