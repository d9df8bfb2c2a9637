#pragma once
// The strength bar "手ぶれ・ピンぼけ強度調整": a modeless child of the main view,
// held by the thumbnail pane, shown for a shake and defocus search result. Its
// value (0 to 12) is the strength from which a hit is shown; every change asks
// the pane to filter the result again.
#include "platform/ui/dialogbase.h"

class QSlider;

class CDlgDeshakStrength : public CDialogBase
{
    Q_OBJECT
public:
    enum { IDD = 10604, IDC_SLIDER = 1438 };

    explicit CDlgDeshakStrength(QWidget* parent = nullptr);
    // Writes the strength as "DeshakTebureVal" (section "Browser").
    ~CDlgDeshakStrength() override;

    // Makes the bar a child window of the parent, hidden.
    void Create(QWidget* parent);

    // Values outside 0 to 12 are ignored.
    void SetStrength(int strength);
    int GetStrength() const { return m_nStrength; }

    QSlider* Slider() const { return m_slider; }

signals:
    void strengthChanged();

private:
    void OnSliderMoved(int position);

    int m_nStrength = -1;
    QSlider* m_slider;
    bool m_bSetting = false;
};
