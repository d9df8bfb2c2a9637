#pragma once
// The about box: the program's icon, the product's name and its build, set when
// the program is built, and the credits of the libraries the program is made on.
#include "platform/ui/dialogbase.h"

class CAboutDlg : public CDialogBase
{
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* owner = nullptr);
    // "<product name> (<build>)"; empty when the build carries no product name.
    static QString VersionText();
    // The fixed lines under the version.
    static QString CreditsText();
    bool OnInitDialog() override;
};
