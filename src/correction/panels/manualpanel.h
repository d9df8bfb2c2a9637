#pragma once
// The nine sliders of the manual correction in their three groups ("明度",
// "カラー", "シャープネス"), two to a row, each with its caption and marks, and
// "初期値に戻す" below. A slider steps by one on keys and clicks and counts a
// dragged thumb only when it is released; each move tells the values that
// follow from the positions.
#include "correction/engine/correctionengine.h"

#include <QWidget>

class QPushButton;
class QSlider;

class CManualPanel : public QWidget
{
    Q_OBJECT
public:
    // The adjustments in the order the engine takes them.
    enum Adjustment { Contrast, Brightness, Saturation, Sharpness, Hue, Red, Green, Blue, Noise, kCount };
    enum {
        IDC_FIRST_SLIDER = 1135, // contrast; the others follow in the order above
        IDC_RESET = 1124,
        IDC_LIGHT_GROUP = 1271,
        IDC_COLOUR_GROUP = 1282,
        IDC_SHARP_GROUP = 1287,
    };

    explicit CManualPanel(QWidget* parent = nullptr);

    // Puts the sliders at the values' positions without telling.
    void SetValues(const ManualValues& values);
    const ManualValues& Values() const { return m_values; }
    QSlider* Slider(Adjustment a) const { return m_sliders[a]; }
    QPushButton* ResetButton() const { return m_reset; }

    // The value a position stands for, and back.
    static int ValueOf(Adjustment a, int position);
    static int PositionOf(Adjustment a, int value);

signals:
    // A slider came to a new position; the values now.
    void valuesChanged(const ManualValues& values);
    void resetClicked();

private:
    void OnSlider(Adjustment a, int position);

    QSlider* m_sliders[kCount] = {};
    QPushButton* m_reset;
    ManualValues m_values;
};
