#pragma once
// "色の変更": nine swatch buttons, one per folder colour (the first for no
// colour), and Cancel. A click on a swatch ends the dialog with its colour index
// 0 to 8 as the result; Cancel or closing gives -1.
#include "platform/ui/dialogbase.h"

#include <QColor>
#include <array>

class QPushButton;

class CDlgFolderColor : public CDialogBase
{
    Q_OBJECT
public:
    explicit CDlgFolderColor(QWidget* owner = nullptr);

    // The swatch of each colour index.
    static QColor SwatchColor(int index);
    // The button of a colour index (control ids 1060 to 1068).
    QPushButton* ColorButton(int index) const { return m_buttons.at(size_t(index)); }

    bool OnInitDialog() override;
    void OnCancel() override { EndDialog(-1); }

private:
    std::array<QPushButton*, 9> m_buttons{};
};
