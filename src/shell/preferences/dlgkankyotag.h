/*
 * Declares the favourites page, which edits a working copy of the names and hands it over on OK.
 */
#pragma once
// "お気に入り": the names of the six favourite marks.
#include "shell/preferences/kankyopage.h"

#include <array>

class QButtonGroup;
class QLineEdit;
class QPushButton;

class CDlgKankyoTag : public CKankyoPage
{
    Q_OBJECT
public:
    explicit CDlgKankyoTag(QWidget* parent = nullptr);

    std::array<QString, 6> m_strNames;

    void OnInitDialog() override;
    void OnOK() override;

private:
    void OnChoose(int index);
    void OnUpdate();

    // Filled from m_strNames on initialization.
    std::array<QString, 6> m_work;
    // Index into m_work, 0 to 5, that OnUpdate writes to.
    int m_nEditing = 0;
    QButtonGroup* m_radios = nullptr;
    QLineEdit* m_edit = nullptr;
    QPushButton* m_update = nullptr;
};
