#pragma once
// Asks for the password with which pictures are to be encrypted: typed twice, so
// that a typing error cannot lock the user out of the pictures.
#include "pipeline/dialogs/dlgpasswordbase.h"

class CDlgEncryptPassword : public CDlgPasswordBase
{
    Q_OBJECT
public:
    enum { IDD = 191 };

    explicit CDlgEncryptPassword(QWidget* owner = nullptr);

    // Also 2 (the confirmation to correct) when the two texts differ.
    int ValidatePassword() override;

    QString m_strPasswordConfirm;

protected:
    void DoDataExchange(bool saveAndValidate) override;
};
