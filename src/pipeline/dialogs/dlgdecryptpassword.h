#pragma once
// Asks for the password of an encrypted picture to be opened or decrypted.
#include "pipeline/dialogs/dlgpasswordbase.h"

class CDlgDecryptPassword : public CDlgPasswordBase
{
    Q_OBJECT
public:
    enum { IDD = 190 };

    explicit CDlgDecryptPassword(QWidget* owner = nullptr);
};
