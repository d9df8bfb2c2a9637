#pragma once
// "編集・修整": the confirmation before an edited picture is overwritten, and
// whether the first version is kept.
#include "shell/preferences/kankyopage.h"

class QButtonGroup;
class QCheckBox;

class CDlgKankyoViewer : public CKankyoPage
{
    Q_OBJECT
public:
    explicit CDlgKankyoViewer(QWidget* parent = nullptr);

    int m_nConfirm = 0;
    int m_bEditOriginal = 0;

    void OnInitDialog() override;
    void OnOK() override;

private:
    QButtonGroup* m_confirm = nullptr;
    QCheckBox* m_original = nullptr;
};
