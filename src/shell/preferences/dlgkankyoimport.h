#pragma once
// "取り込み": sorting imported pictures into folders by date, the four texts of
// those folders' names, and the mode the camera-watch tool starts in.
#include "shell/preferences/kankyopage.h"

#include <array>

class QButtonGroup;
class QCheckBox;
class QLineEdit;

class CDlgKankyoImport : public CKankyoPage
{
    Q_OBJECT
public:
    explicit CDlgKankyoImport(QWidget* parent = nullptr);

    int m_bDate = 0;
    std::array<QString, 4> m_strFormat;
    int m_nCamwardenMode = 0;

    void OnInitDialog() override;
    bool OnKillActive() override;
    void OnOK() override;

private:
    std::array<QString, 4> TrimmedTexts() const;

    QCheckBox* m_date = nullptr;
    std::array<QLineEdit*, 4> m_edits{};
    QButtonGroup* m_mode = nullptr;
};
