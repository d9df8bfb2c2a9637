#pragma once
// The option page "オプション" of the similar-image search: which features weigh
// most in the comparison.
#include "shell/preferences/kankyopage.h"

class QButtonGroup;

class CDlgSimrelSearchOption : public CKankyoPage
{
    Q_OBJECT
public:
    enum { IDD = 10591 };
    explicit CDlgSimrelSearchOption(QWidget* parent = nullptr);

    // 0 standard, 1 shape first, 2 pattern first, 3 colour proportion first;
    // the caller sets it before the sheet is shown.
    int m_nMethod = -1;

    void OnInitDialog() override;
    bool OnKillActive() override;
    void OnOK() override;

    QButtonGroup* Methods() const { return m_methods; }

private:
    QButtonGroup* m_methods;
};
