#pragma once
// What the two password dialogs of the encrypted picture files share. The caller
// runs one with DoModal, reads the members when the answer is IDOK and does the
// work itself (CheckEncryptPassword, EncryptImageFile).
//
// Their password edits hide the characters and turn letters into upper case as
// they are typed, so every password that reaches the files is upper case.
#include "platform/ui/dialogbase.h"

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

class CDlgPasswordBase : public CDialogBase
{
    Q_OBJECT
public:
    bool OnInitDialog() override;
    // Checks the texts; on a refusal the edit to correct gets the focus with its
    // text selected and nothing reaches the members.
    void OnOK() override;
    // 0 when the texts are acceptable, otherwise the number of the edit to correct
    // (1 the password, 2 the confirmation) after a message box.
    virtual int ValidatePassword();

    QString m_strPassword;
    // Include subfolders (the check box's state after OK).
    int m_bSubFolder = 0;
    // Set by the caller before DoModal to offer the subfolder check box.
    int m_bShowSubFolder = 0;

protected:
    struct Texts {
        QString caption;
        QString prompt;
        QString confirmPrompt; // empty: no confirmation edit
        QString subfolder;
    };
    CDlgPasswordBase(const Texts& texts, QWidget* owner);

    // Moves the members into the controls (false) or the controls into the members.
    virtual void DoDataExchange(bool saveAndValidate);

    QLineEdit* m_editPassword;
    QLineEdit* m_editConfirm = nullptr;
    QCheckBox* m_checkSubFolder;
};
