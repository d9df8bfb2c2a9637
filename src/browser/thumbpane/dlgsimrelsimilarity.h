#pragma once
// The similarity bar "類似度調整": a modeless child of the main view, held by the
// thumbnail pane, shown for a similar-image search result. Its value (85 to 100
// per cent) is the similarity from which a hit is shown; every change asks the
// pane to filter the result again.
#include "platform/ui/dialogbase.h"

class QLineEdit;
class QSlider;
class QLabel;

class CDlgSimrelSimilarity : public CDialogBase
{
    Q_OBJECT
public:
    enum { IDD = 290, IDC_EDIT = 1289, IDC_SLIDER = 1290 };

    explicit CDlgSimrelSimilarity(QWidget* parent = nullptr);
    // Writes the value as "SimrelSimilarityVal" (section "Browser").
    ~CDlgSimrelSimilarity() override;

    // Makes the bar a child window of the parent, hidden.
    void Create(QWidget* parent);

    // Values outside 85 to 100 are ignored.
    void SetSimilarity(int percent);
    // The edit read as an integer (whatever was typed), stored and returned.
    int GetSimilarity();

    QLineEdit* Edit() const { return m_edit; }
    QSlider* Slider() const { return m_slider; }

signals:
    // The value changed (by the edit or the slider): the pane filters again.
    void similarityChanged();

private:
    void OnEditChanged();
    void OnSliderMoved(int position);

    int m_nSimilarity = -1;
    QLineEdit* m_edit;
    QSlider* m_slider;
    QLabel* m_range;
    bool m_bSetting = false;
};
