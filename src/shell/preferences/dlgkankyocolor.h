#pragma once
// "配色": the four colours of the panes and the gradient of the bars. Unlike the
// other pages it changes the frame's colours at once, so the user sees them while
// the sheet is open; the command puts them back on Cancel.
#include "shell/preferences/kankyopage.h"

#include <QColor>
#include <QVector>
#include <array>
#include <functional>

class CColorButton;
class QComboBox;
class QLabel;
struct MainFrameSettings;

// One preset of the gradient: its name and its two colours (0x00BBGGRR; the
// first preset takes the system's button-face colour for both).
struct GradientPreset {
    QString name;
    int first;
    int second;
};
// The eleven presets, with the button-face colour of the moment.
std::array<GradientPreset, 11> GradientPresets();

class CDlgKankyoColor : public CKankyoPage
{
    Q_OBJECT
public:
    // The frame's live settings and how to repaint its skin after a change.
    CDlgKankyoColor(MainFrameSettings& frame, std::function<void()> repaintSkin, QWidget* parent = nullptr);

    int m_crBack = 0;
    int m_crItem = 0;
    int m_crPreBack = 0;
    int m_crTitle = 0;
    int m_crGradient1 = 0;
    int m_crGradient2 = 0;

    void OnInitDialog() override;

    // The sixteen custom colours offered to the colour dialog.
    QVector<QColor> m_customColors;
    // A chosen colour for one of the four buttons (1201, 1202, 1204, 1205), as
    // the colour dialog's OK gives it.
    void TakeColor(int buttonId, const QColor& colour);
    void ChoosePreset(int index);
    void OnResetColors();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void OnColorButton(int buttonId);
    int* FieldOf(int buttonId);
    int* FrameFieldOf(int buttonId);
    void RefreshButtons();

    MainFrameSettings& m_frame;
    std::function<void()> m_repaintSkin;
    std::array<CColorButton*, 4> m_buttons{};
    QComboBox* m_presets = nullptr;
    QLabel* m_sample = nullptr;
};
