/*
 * Lays out the sliders from a table and keeps a ManualValues in step with their positions. Sliders
 * count from 0, so ValueOf and PositionOf translate between a position and the engine's value, and
 * Field picks the matching member. A user's move runs through OnSlider, which stores the value and
 * emits valuesChanged; SetValues goes the other way and emits nothing.
 */
#include "correction/panels/manualpanel.h"

#include "correction/engine/correctionengine.h"
#include "platform/ui/dialogbase.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

namespace {

// Positions run from 0 to max, and a null mark gets no label.
struct SliderRow {
    const char16_t* caption;
    const char16_t* marks[3];
    int max;
    int tick;
};

// Indexed by Adjustment, so the rows must keep the enum's order. Each max has to fit ValueOf: 200
// ends at 1000, 360 at 180, 510 at 255 and 10 at 11.
const SliderRow kSliders[CManualPanel::kCount] = {
    {u"コントラスト", {u"弱い", u"0", u"強い"}, 200, 10},
    {u"輝度", {u"暗い", u"0", u"明るい"}, 200, 10},
    {u"彩度", {u"薄い", u"0", u"暗い"}, 200, 10},
    {u"ぼかし", {u"ぼかす", u"0", u"はっきり"}, 200, 10},
    {u"色相", {u"-180", u"0", u"180"}, 360, 18},
    {u"赤", {u"弱い", u"0", u"強い"}, 510, 25},
    {u"緑", {u"弱い", u"0", u"強い"}, 510, 25},
    {u"青", {u"弱い", u"0", u"強い"}, 510, 25},
    {u"ノイズ除去", {u"なし", nullptr, u"あり"}, 10, 1},
};

constexpr int kCellWidth = 196;
constexpr int kCellHeight = 64;

// Returns a reference so that the same switch serves reading and writing. Noise is reached through
// the default branch.
int& Field(ManualValues& v, CManualPanel::Adjustment a)
{
    switch (a) {
    case CManualPanel::Contrast:
        return v.contrast;
    case CManualPanel::Brightness:
        return v.brightness;
    case CManualPanel::Saturation:
        return v.saturation;
    case CManualPanel::Sharpness:
        return v.sharpness;
    case CManualPanel::Hue:
        return v.hue;
    case CManualPanel::Red:
        return v.red;
    case CManualPanel::Green:
        return v.green;
    case CManualPanel::Blue:
        return v.blue;
    default:
        return v.noise;
    }
}

} // namespace

int CManualPanel::ValueOf(Adjustment a, int position)
{
    // The middle position gives 0 for all but Noise: 100 for contrast, 180 for hue, 255 for red.
    // Contrast moves by 10 a step, so 105 gives 50; Noise runs from 1 to 11.
    switch (a) {
    case Hue:
        return position - 180;
    case Red:
    case Green:
    case Blue:
        return position - 255;
    case Noise:
        return position + 1;
    default:
        return 10 * position - 1000;
    }
}

int CManualPanel::PositionOf(Adjustment a, int value)
{
    switch (a) {
    case Hue:
        return value + 180;
    case Red:
    case Green:
    case Blue:
        return value + 255;
    case Noise:
        return value - 1;
    default:
        // The division drops the remainder: 55 becomes position 105, which ValueOf turns back into
        // 50.
        return (value + 1000) / 10;
    }
}

CManualPanel::CManualPanel(QWidget* parent)
    : QWidget(parent)
    , m_reset(new QPushButton(QStringLiteral("初期値に戻す"), this))
{
    const struct {
        int id;
        const char16_t* title;
        int count;
        Adjustment members[5];
    } groups[] = {{IDC_LIGHT_GROUP, u"明度", 2, {Contrast, Brightness}},
        {IDC_COLOUR_GROUP, u"カラー", 5, {Saturation, Hue, Red, Green, Blue}},
        {IDC_SHARP_GROUP, u"シャープネス", 2, {Sharpness, Noise}}};
    int y = 0;
    for (const auto& g : groups) {
        // Rounds up, so the five colour sliders take three rows and their box is 22 + 3 * 64 + 4 =
        // 218 high.
        const int rows = (g.count + 1) / 2;
        auto* box = new QGroupBox(QString::fromUtf16(g.title), this);
        CDialogBase::SetDlgCtrlID(box, g.id);
        box->setGeometry(0, y, 2 * kCellWidth + 20, 22 + rows * kCellHeight + 4);
        int n = 0;
        for (int k = 0; k < g.count; ++k) {
            const Adjustment a = g.members[k];
            // The fourth slider of a group (n = 3) lands in the right column of the second row, at
            // 208, 84.
            const int cx = 8 + (n % 2) * (kCellWidth + 4), cy = 20 + (n / 2) * kCellHeight;
            ++n;
            const SliderRow& row = kSliders[a];
            auto* caption = new QLabel(QString::fromUtf16(row.caption), box);
            caption->setGeometry(cx, cy, kCellWidth, 18);
            auto* slider = new QSlider(Qt::Horizontal, box);
            CDialogBase::SetDlgCtrlID(slider, int(IDC_FIRST_SLIDER) + int(a));
            slider->setRange(0, row.max);
            slider->setTickInterval(row.tick);
            slider->setTickPosition(QSlider::TicksBelow);
            // Steps of one by key and click; a dragged thumb counts when released.
            slider->setSingleStep(1);
            slider->setPageStep(1);
            slider->setTracking(false);
            slider->setGeometry(cx, cy + 16, kCellWidth - 8, 26);
            for (int m = 0; m < 3; ++m) {
                if (!row.marks[m])
                    continue;
                auto* mark = new QLabel(QString::fromUtf16(row.marks[m]), box);
                const int w = 60;
                // Left, centre and right along the slider's 188 pixels: with cx = 8 the marks
                // start at 8, 72 and 136.
                const int mx = m == 0 ? cx : m == 1 ? cx + (kCellWidth - 8 - w) / 2 : cx + kCellWidth - 8 - w;
                mark->setGeometry(mx, cy + 42, w, 16);
                mark->setAlignment(m == 0 ? Qt::AlignLeft : m == 1 ? Qt::AlignHCenter : Qt::AlignRight);
            }
            connect(slider, &QSlider::valueChanged, this, [this, a](int pos) { OnSlider(a, pos); });
            m_sliders[a] = slider;
        }
        y += box->height() + 6;
    }
    CDialogBase::SetDlgCtrlID(m_reset, IDC_RESET);
    m_reset->setAutoDefault(false);
    m_reset->setGeometry(2 * kCellWidth + 20 - 120, y, 120, 28);
    connect(m_reset, &QPushButton::clicked, this, &CManualPanel::resetClicked);
    setFixedSize(2 * kCellWidth + 20, y + 30);
    // Has to come after the loop, since SetValues uses every slider without a null check.
    SetValues(ManualValues());
}

void CManualPanel::SetValues(const ManualValues& values)
{
    // The values are kept exactly as given even where a slider can't show them: a contrast of 55
    // stands at position 105, yet Values() returns 55 until that slider is moved.
    m_values = values;
    for (int a = 0; a < kCount; ++a) {
        // Without the blocker setValue would reach OnSlider, which would replace that 55 with 50
        // and emit valuesChanged.
        const QSignalBlocker quiet(m_sliders[a]);
        m_sliders[a]->setValue(PositionOf(Adjustment(a), Field(m_values, Adjustment(a))));
    }
}

void CManualPanel::OnSlider(Adjustment a, int position)
{
    const int value = ValueOf(a, position);
    // A position that yields the value already held is not reported.
    if (Field(m_values, a) == value)
        return;
    Field(m_values, a) = value;
    emit valuesChanged(m_values);
}
