#pragma once
// The hidden page with the switch of the simple debug commands.
#include "shell/preferences/kankyopage.h"

class QCheckBox;

class CDlgKankyoDebug : public CKankyoPage
{
    Q_OBJECT
public:
    explicit CDlgKankyoDebug(QWidget* parent = nullptr);

    bool m_bDebugCommands = false;

    void OnInitDialog() override;
    void OnOK() override;

private:
    QCheckBox* m_check = nullptr;
};
