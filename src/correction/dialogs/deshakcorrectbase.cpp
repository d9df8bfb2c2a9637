/*
 * Obtains the blur measures of the before picture, turns them and four slider positions into
 * correction parameters, and shows the corrected picture in the after pane. A derived dialog calls
 * TakeMeasures first and then Prepare, which sets the sliders and queues the opening Recompute.
 * Later slider changes go through OnSliderChanged, which queues another one. m_pos holds the
 * positions in force and m_prev those before the last slider change, so a failed correction can go
 * back; m_bBusy turns slider changes away while a correction runs.
 */
#include "correction/dialogs/deshakcorrectbase.h"

#include "correction/blur/analyzeblur.h"
#include "correction/blur/correctblur.h"
#include "correction/dialogs/beforeafterpair.h"
#include "platform/imaging/leadex.h"
#include "shell/progress/dlgprogressstatus.h"
#include "store/db/dbdatabase.h"
#include "store/desktop/desktopmanager.h"
#include "store/records/records.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString kCaption = QStringLiteral("手ぶれ・ピンぼけ修整");

struct SliderSpec {
    int id;
    const char* caption;
    int maximum;
    int tick;
    const char* low;
    const char* middle;
    const char* high;
};

// The order is the index into m_sliders and m_pos: 0 shake width, 1 direction, 2 defocus width, 3
// strength. Recompute and SetSliders rely on these numbers.
const SliderSpec kSliders[4] = {
    {CDeshakCorrectBase::IDC_SHAKE_WIDTH, "手ぶれ幅", 20, 1, "なし", "標準", "最大"},
    {CDeshakCorrectBase::IDC_DIRECTION, "手ぶれ方向", 360, 36, "0", "180", "360"},
    {CDeshakCorrectBase::IDC_DEFOCUS_WIDTH, "ピンぼけ幅", 20, 1, "なし", "標準", "最大"},
    {CDeshakCorrectBase::IDC_STRENGTH, "全体の強弱", 10, 1, "0", "5", "10"},
};

} // namespace

int (*CDeshakCorrectBase::s_analyzeBlur)(CLead&, IProgress*, double*, double*, double*, bool) = AnalyzeBlur;
int (*CDeshakCorrectBase::s_correctBlur)(CLead&, CLead&, IProgress*, double, double, double, double, bool)
    = CorrectBlur;

CDeshakCorrectBase::CDeshakCorrectBase(QWidget* parent)
    : CDialogBase(parent)
    , m_pair(new CBeforeAfterPair(this))
    , m_verdict(new QLabel(this))
    , m_direction(new QLabel(this))
    , m_buttons(new QHBoxLayout)
{
    setWindowTitle(kCaption);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pair);

    auto* info = new QGroupBox(QStringLiteral("手ぶれ・ピンぼけ情報"), this);
    auto* infoLayout = new QVBoxLayout(info);
    SetDlgCtrlID(m_verdict, IDC_VERDICT);
    m_verdict->setWordWrap(true);
    infoLayout->addWidget(m_verdict);
    layout->addWidget(info);

    auto* grid = new QGridLayout;
    for (int i = 0; i < 4; ++i) {
        const SliderSpec& spec = kSliders[i];
        auto* slider = new QSlider(Qt::Horizontal, this);
        SetDlgCtrlID(slider, spec.id);
        slider->setRange(0, spec.maximum);
        slider->setTickPosition(QSlider::TicksBelow);
        slider->setTickInterval(spec.tick);
        slider->setSingleStep(1);
        slider->setPageStep(1);
        // The correction runs when the thumb is let go, not while it moves.
        slider->setTracking(false);
        m_sliders[size_t(i)] = slider;
        // A slider takes a block of three rows and three columns, two blocks side by side: i = 3
        // gives row 3, column 3.
        const int row = (i / 2) * 3;
        const int column = (i % 2) * 3;
        auto* caption = new QLabel(QString::fromUtf8(spec.caption), this);
        grid->addWidget(caption, row, column, 1, i == 1 ? 2 : 3);
        if (i == 1) {
            SetDlgCtrlID(m_direction, IDC_DIRECTION_TEXT);
            grid->addWidget(m_direction, row, column + 2, Qt::AlignRight);
        }
        grid->addWidget(slider, row + 1, column, 1, 3);
        grid->addWidget(new QLabel(QString::fromUtf8(spec.low), this), row + 2, column, Qt::AlignLeft);
        grid->addWidget(
            new QLabel(QString::fromUtf8(spec.middle), this), row + 2, column + 1, Qt::AlignHCenter);
        grid->addWidget(new QLabel(QString::fromUtf8(spec.high), this), row + 2, column + 2, Qt::AlignRight);
        connect(slider, &QSlider::valueChanged, this, [this] { OnSliderChanged(); });
    }
    layout->addLayout(grid);

    QPushButton* reset = MakeButton(QStringLiteral("初期値に戻す"), IDC_RESET);
    connect(reset, &QPushButton::clicked, this, [this] { OnReset(); });
    m_buttons->addWidget(reset);
    m_buttons->addStretch(1);
    layout->addLayout(m_buttons);
}

CDeshakCorrectBase::~CDeshakCorrectBase() = default;

void CDeshakCorrectBase::AddButton(QPushButton* button)
{
    m_buttons->addWidget(button);
}

QString CDeshakCorrectBase::Verdict(double width, double height, double length, double radius)
{
    // The allowed blur grows with the longer side: 800 x 600 gives 800 * 0.0075 = 6.0 pixels,
    // while 533 or less stays at 4.0. With length 3 and radius 1 the blur is 2 * 1 + 3 = 5, which
    // gets the last text.
    const double longer = std::max(width, height);
    const double threshold = longer > 533 ? longer * 0.0075 : 4.0;
    const double blur = 2 * radius + length;
    if (blur > threshold)
        return QStringLiteral("この画像は手ぶれ幅、ピンぼけの量が大きすぎる為、修整の効果は期待できません。");
    if (blur == 0)
        return QStringLiteral("この画像はほとんど手ぶれ幅、ピンぼけの量がありません。");
    return QStringLiteral("この画像はある程度の修整の効果が得られると予想します。");
}

int CDeshakCorrectBase::TakeMeasures(ItemData* item)
{
    DeshakMeasures& m = Measures();
    const bool found = g_DesktopManager.m_db.GetItem(*item);
    // Three values of -1 together mark an item without stored measures; a single other value is
    // enough to skip the analysis.
    if (found && !(item->TebureLen == -1.0f && item->TebureAngle == -1.0f && item->PinbokeRadius == -1.0f)) {
        m.length = item->TebureLen;
        m.angle = item->TebureAngle;
        m.radius = item->PinbokeRadius;
        m.analysed = true;
        return 0;
    }
    CDlgProgressStatus progress(kCaption);
    progress.SetRange(0, 100);
    progress.SetPos(0);
    progress.Create(this);
    double length = 0, angle = 0, radius = 0;
    // The results go into locals, so a stopped or failed analysis leaves Measures() as it was.
    const int status = s_analyzeBlur(m_pair->Before(), &progress, &length, &angle, &radius, true);
    if (status == kStopped)
        return kStopped;
    if (status != 0) {
        ShowMessage(QStringLiteral("手ぶれ・ピンぼけの解析を行うことができませんでした。"), kCaption);
        return -1;
    }
    m.length = length;
    m.angle = angle;
    m.radius = radius;
    m.analysed = true;
    if (found) {
        item->TebureLen = float(length);
        item->TebureAngle = float(angle);
        item->PinbokeRadius = float(radius);
        // The measures only spare a later analysis; the correction goes on
        // without them.
        (void)g_DesktopManager.m_db.UpdateItem(CdbDatabase::UPD_BLUR, *item);
    }
    return 0;
}

void CDeshakCorrectBase::Prepare(const std::array<int, 4>& positions)
{
    const DeshakMeasures& m = Measures();
    m_verdict->setText(Verdict(m_pair->m_fPictureWidth, m_pair->m_fPictureHeight, m.length, m.radius));
    // Both sets start equal, so a failure of the opening correction goes back to these same
    // positions.
    m_pos = m_prev = positions;
    SetSliders(m_pos);
    m_pair->RenderZoom(m_pair->m_fFitZoom);
    // Queued, so the correction and its progress dialog start from the event loop after this
    // method has returned.
    QMetaObject::invokeMethod(
        this, [this] { Recompute(true); }, Qt::QueuedConnection);
}

void CDeshakCorrectBase::SetSliders(const std::array<int, 4>& positions)
{
    for (size_t i = 0; i < 4; ++i) {
        // Without the blocker, setting a slider in code would enter OnSliderChanged and ask for
        // another recompute.
        const QSignalBlocker quiet(m_sliders[i]);
        m_sliders[i]->setValue(positions[i]);
    }
    m_direction->setText(QStringLiteral("%1°").arg(positions[1]));
}

void CDeshakCorrectBase::OnSliderChanged()
{
    if (auto* slider = qobject_cast<QSlider*>(sender()))
        slider->setFocus();
    // A change made while the preview is computed does not count.
    if (m_bBusy) {
        SetSliders(m_pos);
        return;
    }
    std::array<int, 4> read{};
    for (size_t i = 0; i < 4; ++i)
        read[i] = m_sliders[i]->value();
    if (read == m_pos)
        return;
    // The queued call runs after this method has returned, so it reads the m_pos stored below.
    QMetaObject::invokeMethod(
        this, [this] { Recompute(false); }, Qt::QueuedConnection);
    m_prev = m_pos;
    m_pos = read;
    PositionsChanged();
    m_direction->setText(QStringLiteral("%1°").arg(m_pos[1]));
}

void CDeshakCorrectBase::ShowBeforeAsPreview()
{
    m_pair->After().SetPictureHandle(m_pair->Before().PictureHandle());
}

void CDeshakCorrectBase::Recompute(bool opening)
{
    m_bBusy = true;
    CLeadEx& after = m_pair->After();
    after.View().SetAutoRepaint(false);
    const DeshakMeasures& m = Measures();
    // One step on a width slider is worth k pixels, and position 10 is neutral. For a longer side
    // of 1600, k is 0.5: a measured length of 3 becomes 5 at position 14, and at position 0 the
    // sum of -2 is raised to 0.
    const float k = float(std::max(m_pair->m_fPictureWidth, m_pair->m_fPictureHeight)) * 0.0003125f;
    const double length = std::max(0.0, double((m_pos[0] - 10) * k) + m.length);
    const double radius = std::max(0.0, double((m_pos[2] - 10) * k) + m.radius);
    // A shake direction repeats after half a turn, so 270 is corrected as 90; the label still
    // shows 270.
    const double direction = m_pos[1] > 180 ? m_pos[1] - 180 : m_pos[1];
    const double strength = m_pos[3];
    bool stopped = false;
    if (strength == 0 || (length == 0 && direction == 0 && radius == 0)) {
        ShowBeforeAsPreview();
    } else {
        CDlgProgressStatus progress(kCaption);
        progress.SetRange(0, 100);
        progress.SetPos(0);
        progress.Create(this);
        // The engine writes its result into after, so the former preview is put aside here and
        // given back on a nonzero status.
        CLeadEx kept;
        kept.SetPictureHandle(after.PictureHandle());
        const int status
            = s_correctBlur(m_pair->Before(), after, &progress, length, direction, radius, strength, true);
        if (status != 0) {
            if (opening && status == kStopped) {
                stopped = true;
            } else {
                // The sliders return to the positions before the last slider change, to match the
                // former preview restored below.
                m_pos = m_prev;
                PositionsChanged();
                SetSliders(m_pos);
            }
            after.SetPictureHandle(kept.PictureHandle());
        }
    }
    m_pair->RenderZoom(m_pair->m_fZoom);
    after.View().SetAutoRepaint(true);
    m_bBusy = false;
    // Comes last because the hook may load another picture or end the dialog; by now the busy flag
    // is cleared and repainting is on again.
    if (stopped)
        OpeningStopped();
}

void CDeshakCorrectBase::OnReset()
{
    // The angle loses its fraction, 37.8 becoming 37. At strength 0 the preview is the before
    // picture itself, so it is shown at once without Recompute.
    m_pos = {10, int(Measures().angle), 10, 0};
    PositionsChanged();
    SetSliders(m_pos);
    CLeadEx& after = m_pair->After();
    after.View().SetAutoRepaint(false);
    ShowBeforeAsPreview();
    m_pair->RenderZoom(m_pair->m_fZoom);
    after.View().SetAutoRepaint(true);
}
