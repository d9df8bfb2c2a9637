#pragma once
// The about box: the product's name and its build, set when the program is built.
#include "platform/ui/dialogbase.h"

class CAboutDlg : public CDialogBase
{
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* owner = nullptr);
    // "<product name> (<build>)"; empty when the build carries no product name.
    static QString VersionText();
    bool OnInitDialog() override;
};
