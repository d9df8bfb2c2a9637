#pragma once
// "画像登録": the format each kind of picture is converted to at registration,
// and the JPEG compression.
#include "shell/preferences/kankyopage.h"

#include <array>

class QComboBox;

class CDlgKankyoImage : public CKankyoPage
{
    Q_OBJECT
public:
    explicit CDlgKankyoImage(QWidget* parent = nullptr);

    std::array<int, 4> m_nAutoCmp{};
    int m_nJpegComp = 0;

    void OnInitDialog() override;
    void OnOK() override;

private:
    std::array<QComboBox*, 4> m_cmp{};
    QComboBox* m_jpeg = nullptr;
};
