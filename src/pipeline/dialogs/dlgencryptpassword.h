#pragma once
// Asks for the password with which pictures are to be encrypted: typed twice, so
// that a typing error cannot lock the user out of the pictures.
#include "pipeline/dialogs/dlgdecryptpassword.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;

class CDlgEncryptPassword : public QDialog
{
    Q_OBJECT
public:
    enum { IDD = 191 };

    explicit CDlgEncryptPassword(QWidget* parent = nullptr);

    // IDOK (the members hold the answers) or IDCANCEL.
    int DoModal();
    QWidget* GetDlgItem(int id) const;

    virtual bool OnInitDialog();
    virtual void OnOK();
    // 0 when the texts are acceptable, otherwise the number of the edit to correct
    // (1 the password, 2 the confirmation) after a message box.
    virtual int ValidatePassword();

    QString m_strPassword;
    QString m_strPasswordConfirm;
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
    QLineEdit* m_editConfirm;
    QCheckBox* m_checkSubFolder;
};
