#pragma once
// The password dialogs of the encrypted picture files. The caller runs one with
// DoModal, reads the members when the answer is IDOK and does the work itself
// (CheckEncryptPassword, EncryptImageFile).
//
// Their password edits hide the characters and turn letters into upper case as
// they are typed, so every password that reaches the files is upper case.
#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;

// Control ids, shared by both dialogs.
enum : int {
    IDC_EDIT_PASSWORD = 1067,
    IDC_EDIT_PASSWORD_CONFIRM = 1068,
    IDC_CHECK_SUBFOLDER = 1069,
};

// The longest password, in CP932 bytes (a double-byte character counts twice).
inline constexpr int kMaxPasswordBytes = 24;

class QDialogButtonBox;

namespace passworddialog {
// A password edit: hidden characters, letters upper-cased as typed, at most 24
// characters, scrolling horizontally.
QLineEdit* MakePasswordEdit(QWidget* parent, int id);
// The subfolder check box: created hidden and disabled until the caller asks for it.
QCheckBox* MakeSubfolderCheck(QWidget* parent, const QString& text);
// Shows the box for an empty or too long password under the dialog's caption;
// false when the text is not acceptable.
bool CheckPasswordText(const QString& text, const QString& caption);
// The OK and "ｷｬﾝｾﾙ" buttons (object names IDOK and IDCANCEL), wired to the
// dialog's accept and reject.
QDialogButtonBox* MakeOkCancelButtons(QDialog* dialog);
} // namespace passworddialog

// Asks for the password of an encrypted picture to be opened or decrypted.
class CDlgDecryptPassword : public QDialog
{
    Q_OBJECT
public:
    enum { IDD = 190 };

    explicit CDlgDecryptPassword(QWidget* parent = nullptr);

    // IDOK (the members hold the answers) or IDCANCEL.
    int DoModal();
    QWidget* GetDlgItem(int id) const;

    virtual bool OnInitDialog();
    virtual void OnOK();
    // 0 when the texts are acceptable, otherwise the number of the edit to correct
    // (1 the password) after a message box.
    virtual int ValidatePassword();

    QString m_strPassword;
    // Include subfolders (the check box's state after OK).
    int m_bSubFolder = 0;
    // Set by the caller before DoModal to offer the subfolder check box.
    int m_bShowSubFolder = 0;

protected:
    // Moves the members into the controls (false) or the controls into the members.
    virtual void DoDataExchange(bool saveAndValidate);
    void accept() override;

private:
    QLineEdit* m_editPassword;
    QCheckBox* m_checkSubFolder;
};
