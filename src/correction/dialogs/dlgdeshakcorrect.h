#pragma once
// The shake and defocus correction "手ぶれ・ピンぼけ修整" opened from the
// correction dialog: its before picture beside the corrected preview, the verdict
// of the analysis, and four sliders (shake width, shake direction, defocus
// width, overall strength) that steer a correction recomputed after every
// change. "修整完了" hands the preview back; the dialog saves nothing.
#include "platform/ui/dialogbase.h"

#include <array>
#include <memory>

class CBeforeAfterPair;
class CLead;
class IProgress;
class QLabel;
class QSlider;

// The blur measures a correction dialog keeps for its picture while it is open.
struct DeshakMeasures {
    double length = -1.0; // shake length, pixels
    double angle = -1.0; // shake direction, degrees
    double radius = -1.0; // defocus radius, pixels
    bool analysed = false;
};

// What the dialog needs of the correction dialog that opens it.
class IDeshakCorrectHost
{
public:
    virtual ~IDeshakCorrectHost() = default;
    // The 24-bit picture being corrected.
    virtual const CLead& BeforePicture() = 0;
    // The item whose stored measures are read and written.
    virtual qint32 CorrectItemNo() const = 0;
    virtual DeshakMeasures& Measures() = 0;
    // Shake width, direction, defocus width, strength; kept from one opening to
    // the next (a direction of -1 until a picture was analysed).
    virtual std::array<int, 4>& Positions() = 0;
    // Takes the corrected picture as its after view.
    virtual void TakeAfterPicture(const CLead& picture) = 0;
    // Brings the host's window to the top.
    virtual void BringToTop() = 0;
};

class CDlgDeshakCorrect : public CDialogBase
{
    Q_OBJECT
public:
    enum {
        IDD = 10603,
        IDC_SHAKE_WIDTH = 1432,
        IDC_DIRECTION = 1433,
        IDC_DEFOCUS_WIDTH = 1434,
        IDC_STRENGTH = 1435,
        IDC_RESET = 1124,
        IDC_VERDICT = 1436,
        IDC_DIRECTION_TEXT = 1437,
    };

    explicit CDlgDeshakCorrect(IDeshakCorrectHost& host, QWidget* parent = nullptr);
    ~CDlgDeshakCorrect() override;

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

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

private:
    bool Analyse();
    void SetSliders(const std::array<int, 4>& positions);
    void OnSliderChanged();
    // The preview computed again for the current positions; opening: the
    // request made when the dialog opened.
    void Recompute(bool opening);
    void OnReset();
    void ShowBeforeAsPreview();

    IDeshakCorrectHost& m_host;
    CBeforeAfterPair* m_pair;
    std::array<QSlider*, 4> m_sliders{};
    QLabel* m_verdict;
    QLabel* m_direction;
    std::array<int, 4> m_pos{10, 0, 10, 0};
    std::array<int, 4> m_prev{10, 0, 10, 0};
    std::array<int, 4> m_opening{10, 0, 10, 0};
    bool m_bBusy = false;
};
