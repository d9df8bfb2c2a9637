#pragma once
// The drawing-settings bar of the editor ("描画設定"): the outline colour, width
// and style of the freehand, line, ellipse and rectangle tools and, for the two
// closed shapes, the inner colour and fill style. The main view shows it beside
// the editor while a drawing tool is chosen; each tool keeps its own values in
// the frame's settings, and the canvas reads the bar's choices when it draws.
#include "store/services/viewer.h"

#include <QColor>
#include <QFrame>
#include <QVector>

class CColorButton;
class QComboBox;
class QGroupBox;
class QLabel;

// What the canvas draws with: the bar's current choices as list indexes.
struct PenChoice {
    quint32 outColor = 0;
    int widthIndex = 0; // width - 1
    int styleIndex = 0; // 実線, 鎖線, 点線, 1点鎖線, 2点鎖線
    quint32 inColor = 0;
    int fillIndex = 0; // なし, 単一色, 横線, 縦線, 斜線1, 斜線2, クロス, 網掛け
};

class CDlgDrawSetting : public QFrame, public IDrawSettingBar
{
    Q_OBJECT
public:
    enum : int {
        IDC_OUT_GROUP = 1234,
        IDC_OUT_COLOR_LABEL = 1239,
        IDC_OUT_COLOR = 1230,
        IDC_WIDTH_LABEL = 1240,
        IDC_WIDTH = 1229,
        IDC_STYLE_LABEL = 1238,
        IDC_STYLE = 1232,
        IDC_IN_GROUP = 1235,
        IDC_IN_COLOR_LABEL = 1236,
        IDC_IN_COLOR = 1231,
        IDC_FILL_LABEL = 1237,
        IDC_FILL = 1233,
    };

    explicit CDlgDrawSetting(QWidget* parent = nullptr);

    // ---- IDrawSettingBar
    QWidget* Widget() override { return this; }
    void ResetCombos() override;
    void ArrangeForTool(int tool) override;
    void LoadToolSettings(int tool) override;
    void StoreToolSettings(int tool) override;

    PenChoice Choice() const;
    QWidget* Control(int id) const;
    quint32 m_outColor = 0;
    quint32 m_inColor = 0;
    // The colour dialog's sixteen custom colours.
    QVector<QColor> m_customColors;

private:
    void OnStyleChanged();
    void ApplyWidthRule();
    void ChooseColor(bool outline);
    void RepaintButtons();

    QGroupBox* m_outGroup;
    QGroupBox* m_inGroup;
    CColorButton* m_outButton;
    CColorButton* m_inButton;
    QLabel* m_widthLabel;
    QLabel* m_styleLabel;
    QComboBox* m_width;
    QComboBox* m_style;
    QComboBox* m_fill;
};
