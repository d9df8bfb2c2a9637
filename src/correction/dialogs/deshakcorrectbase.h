#pragma once
// The face the two shake and defocus correction dialogs share ("手ぶれ・ピンぼけ
// 修整"): the before/after pair, the verdict of the analysis, four sliders (shake
// width, shake direction, defocus width, overall strength) acting when let go,
// the preview recomputed after every change, and the reset. Where the measures
// and the positions are kept is the dialog's own.
#include "platform/ui/dialogbase.h"

#include <array>

class CBeforeAfterPair;
class CLead;
class IProgress;
class QLabel;
class QSlider;
struct ItemData;

// The blur measures of the picture shown.
struct DeshakMeasures {
    double length = -1.0; // shake length, pixels
    double angle = -1.0; // shake direction, degrees
    double radius = -1.0; // defocus radius, pixels
    bool analysed = false;
};

class CDeshakCorrectBase : public CDialogBase
{
    Q_OBJECT
public:
    enum {
        IDC_SHAKE_WIDTH = 1432,
        IDC_DIRECTION = 1433,
        IDC_DEFOCUS_WIDTH = 1434,
        IDC_STRENGTH = 1435,
        IDC_RESET = 1124,
        IDC_VERDICT = 1436,
        IDC_DIRECTION_TEXT = 1437,
    };
    // The analysis or the correction stopped through its progress dialog.
    static constexpr int kStopped = -16002;

    ~CDeshakCorrectBase() override;

    // The verdict text for a picture of w x h pixels with those measures.
    static QString Verdict(double width, double height, double length, double radius);

    // The analysis and the correction of the correction engine; tests put
    // counting stand-ins here.
    static int (*s_analyzeBlur)(
        CLead& image, IProgress* progress, double* length, double* angle, double* radius, bool showMessages);
    static int (*s_correctBlur)(CLead& source, CLead& target, IProgress* progress, double length,
        double angle, double radius, double strength, bool showMessages);

    CBeforeAfterPair& Pair() const { return *m_pair; }
    QSlider* Slider(int index) const { return m_sliders[size_t(index)]; }
    QLabel* VerdictText() const { return m_verdict; }
    QLabel* DirectionText() const { return m_direction; }
    bool IsBusy() const { return m_bBusy; }
    const std::array<int, 4>& Positions() const { return m_pos; }

protected:
    // buttons: the dialog's own buttons, placed after the reset.
    explicit CDeshakCorrectBase(QWidget* parent = nullptr);
    // Adds the dialog's buttons to the row under the sliders.
    void AddButton(QPushButton* button);

    virtual DeshakMeasures& Measures() = 0;
    // The positions changed (a slider, a failed recompute, the reset).
    virtual void PositionsChanged() { }
    // The recompute asked for at opening was stopped.
    virtual void OpeningStopped() = 0;

    // The item's stored measures, or an analysis of the before picture whose
    // measures are stored with the item. 0, kStopped, or -1 after the message
    // that the picture cannot be analysed.
    int TakeMeasures(ItemData* item);
    // The verdict, the sliders at these positions, and the recompute asked for.
    void Prepare(const std::array<int, 4>& positions);
    void SetSliders(const std::array<int, 4>& positions);

    std::array<int, 4> m_pos{10, 0, 10, 0};
    std::array<int, 4> m_prev{10, 0, 10, 0};

private:
    void OnSliderChanged();
    // The preview computed again for the current positions; opening: the
    // request made when the picture was shown.
    void Recompute(bool opening);
    void OnReset();
    void ShowBeforeAsPreview();

    CBeforeAfterPair* m_pair;
    std::array<QSlider*, 4> m_sliders{};
    QLabel* m_verdict;
    QLabel* m_direction;
    class QHBoxLayout* m_buttons;
    bool m_bBusy = false;
};
