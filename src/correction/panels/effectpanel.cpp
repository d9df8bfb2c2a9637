/*
 * Builds a grid of checkable picture buttons from the effect table, paints their faces in code and
 * passes clicks and slider moves on as signals. The constructor fills m_slots, and the lookups by
 * effect id search it through Slot. A click checks its button and emits effectClicked, but leaves
 * the chosen look and m_highlighted alone; they change only in SetHighlighted, which the receiver
 * has to call. The event filter and m_tipTimer work as a pair to time the tooltips.
 */
#include "correction/panels/effectpanel.h"

#include "correction/engine/effecttable.h"
#include "platform/imaging/lead.h"
#include "platform/ui/dialogbase.h"

#include <QButtonGroup>
#include <QCursor>
#include <QEvent>
#include <QFont>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QToolTip>

namespace {

constexpr QSize kButtonSize(119, 51);

// Our picture of an effect: its colours as a landscape, and in the chosen
// look the same picture with a raised frame.
QPixmap EffectPicture(const CorrectionEffect& effect, bool chosen)
{
    QImage img(kButtonSize, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient sky(0, 0, 0, kButtonSize.height());
    sky.setColorAt(0, QColor::fromRgb(effect.top));
    sky.setColorAt(1, QColor::fromRgb(effect.bottom));
    p.fillRect(img.rect(), sky);
    // Hills and a sun, so that the tone reads as a photograph's.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgb(effect.bottom).darker(130));
    QPolygon hills;
    hills << QPoint(0, 51) << QPoint(0, 34) << QPoint(30, 24) << QPoint(62, 36) << QPoint(92, 22)
          << QPoint(119, 30) << QPoint(119, 51);
    p.drawPolygon(hills);
    p.setBrush(QColor::fromRgb(effect.top).lighter(120));
    p.drawEllipse(QPoint(88, 13), 7, 7);
    if (chosen) {
        const QRect r = img.rect();
        // White along the top and left against dark grey along the bottom and right makes the
        // picture look raised.
        p.setPen(QPen(Qt::white, 2));
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(QPen(QColor(64, 64, 64), 2));
        p.drawLine(r.bottomLeft() + QPoint(0, -1), r.bottomRight() + QPoint(0, -1));
        p.drawLine(r.topRight() + QPoint(-1, 0), r.bottomRight() + QPoint(-1, 0));
    }
    // Painting has to end before the image is turned into a pixmap, since the painter is still in
    // scope here.
    p.end();
    return QPixmap::fromImage(img);
}

QFont ChosenFont(const QFont& base)
{
    // The bold Gothic of the chosen effect's label; the IPA font stands in for
    // the Windows face where it is missing.
    QFont f = base;
    f.setFamilies({QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic")});
    // The pixel size replaces whatever size the base font had, so the chosen label is 16 pixels
    // high with any panel font.
    f.setPixelSize(16);
    f.setWeight(QFont::Black);
    return f;
}

} // namespace

CEffectPanel::CEffectPanel(QWidget* parent)
    : QWidget(parent)
    , m_slider(new QSlider(Qt::Horizontal, this))
    , m_default(new QPushButton(QStringLiteral("デフォルト"), this))
{
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    const auto effects = CorrectionEffects();
    for (int i = 0; i < int(effects.size()); ++i) {
        const CorrectionEffect& effect = effects[size_t(i)];
        // Effect 4 falls in column 1, row 1, at x = 129 and y = 75. Its label takes 20 pixels and
        // its button the 55 from 95 to 150, exactly where row 2 begins.
        const int col = i % 3, row = i / 3;
        const int x = col * (kButtonSize.width() + 10), y = row * (kButtonSize.height() + 24);
        auto* label = new QLabel(effect.Name(), this);
        CDialogBase::SetDlgCtrlID(label, IDC_FIRST_LABEL + i);
        label->setGeometry(x, y, kButtonSize.width(), 20);
        auto* button = new QPushButton(this);
        CDialogBase::SetDlgCtrlID(button, IDC_FIRST_BUTTON + i);
        button->setCheckable(true);
        // In a dialog a push button is auto-default unless told otherwise, and Enter would then
        // press the focused effect.
        button->setAutoDefault(false);
        button->setIcon(EffectPicture(effect, false));
        button->setIconSize(kButtonSize);
        button->setFlat(true);
        button->setGeometry(x, y + 20, kButtonSize.width() + 4, kButtonSize.height() + 4);
        button->setToolTip(effect.Tip());
        group->addButton(button, effect.id);
        button->installEventFilter(this);
        connect(button, &QPushButton::clicked, this, [this, id = effect.id] { emit effectClicked(id); });
        m_slots.push_back({&effect, button, label, false});
    }
    // Four rows are reserved whatever the length of the table: 4 * 75 + 4 = 304. A thirteenth
    // effect would start a fifth row on top of the strength controls.
    const int top = 4 * (kButtonSize.height() + 24) + 4;
    auto* caption = new QLabel(QStringLiteral("修整度合"), this);
    CDialogBase::SetDlgCtrlID(caption, IDC_STRENGTH_CAPTION);
    caption->setGeometry(0, top, 80, 20);
    const struct {
        int id;
        const char16_t* text;
        int x;
    } marks[] = {{IDC_WEAK, u"弱", 84}, {IDC_MIDDLE, u"中", 84 + 92}, {IDC_STRONG, u"強", 84 + 184}};
    for (int i = 0; i < 3; ++i) {
        auto* mark = new QLabel(QString::fromUtf16(marks[i].text), this);
        CDialogBase::SetDlgCtrlID(mark, marks[i].id);
        mark->setGeometry(marks[i].x, top, 24, 20);
        // Entries 1 to 3 are the marks; the caption, slider and default button take 0, 4 and 5
        // below. EnableStrengthControls uses all six without a null check, so each must be filled.
        m_strengthControls[1 + i] = mark;
    }
    CDialogBase::SetDlgCtrlID(m_slider, IDC_STRENGTH);
    m_slider->setRange(0, 10);
    m_slider->setTickPosition(QSlider::TicksBelow);
    m_slider->setTickInterval(1);
    // Steps of one by key and click; a dragged thumb counts when released.
    m_slider->setSingleStep(1);
    m_slider->setPageStep(1);
    m_slider->setTracking(false);
    // Set before valueChanged is connected, so the starting position is not reported as a choice.
    m_slider->setValue(5);
    m_slider->setGeometry(80, top + 20, 206, 28);
    CDialogBase::SetDlgCtrlID(m_default, IDC_DEFAULT);
    m_default->setAutoDefault(false);
    m_default->setGeometry(80 + 206 + 6, top + 18, 90, 28);
    m_strengthControls[0] = caption;
    m_strengthControls[4] = m_slider;
    m_strengthControls[5] = m_default;
    connect(m_slider, &QSlider::valueChanged, this, &CEffectPanel::strengthChanged);
    connect(m_default, &QPushButton::clicked, this, &CEffectPanel::defaultClicked);
    setFixedSize(3 * (kButtonSize.width() + 10), top + 52);
    m_tipTimer.setSingleShot(true);
    m_tipTimer.setInterval(200);
    connect(&m_tipTimer, &QTimer::timeout, this, [this] {
        // The pointer may have left within the 200 ms, and the guarded pointer turns null if the
        // button is destroyed meanwhile.
        if (m_tipButton && m_tipButton->underMouse())
            QToolTip::showText(QCursor::pos(), m_tipButton->toolTip(), m_tipButton, {}, 32767);
    });
}

bool CEffectPanel::eventFilter(QObject* watched, QEvent* event)
{
    // The descriptions come after 200 ms and stay up to 32767 ms, whatever
    // the style's own delays are.
    auto* button = qobject_cast<QAbstractButton*>(watched);
    if (!button)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Enter:
        m_tipButton = button;
        // Starting a running timer begins its wait anew, so moving on to the next button gives
        // that one its full 200 ms.
        m_tipTimer.start();
        break;
    case QEvent::Leave:
        m_tipTimer.stop();
        QToolTip::hideText();
        break;
    case QEvent::ToolTip:
        // Swallows Qt's own tooltip request, which would otherwise show the same text after the
        // style's delay.
        return true;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void CEffectPanel::SetHighlighted(int effect)
{
    // An unknown id falls back to the first slot, which needs a table with at least one effect.
    EffectSlot* chosen = Slot(effect);
    if (!chosen)
        chosen = &m_slots.front();
    // Done before the early return, because a click has already checked another button by itself.
    // If the dialog turns that click down by passing the old id again, the check still has to go
    // back. setChecked does not emit clicked, so no effectClicked follows.
    chosen->button->setChecked(true);
    if (chosen->effect->id == m_highlighted)
        return;
    if (EffectSlot* before = Slot(m_highlighted)) {
        before->label->setFont(font());
        before->label->setStyleSheet(QString());
        before->button->setIcon(EffectPicture(*before->effect, false));
        before->chosenLook = false;
    }
    chosen->label->setFont(ChosenFont(font()));
    chosen->label->setStyleSheet(QStringLiteral("color: #ff0000;"));
    chosen->button->setIcon(EffectPicture(*chosen->effect, true));
    chosen->chosenLook = true;
    // Takes the id from the slot, not the argument, so that after a fallback Highlighted() names
    // the effect really shown.
    m_highlighted = chosen->effect->id;
}

void CEffectPanel::EnableStrengthControls(bool on)
{
    for (QWidget* w : m_strengthControls)
        w->setEnabled(on);
}

void CEffectPanel::SetStrength(int strength)
{
    // Without the blocker the move would come back to the dialog as strengthChanged. The slider
    // clamps to its range, so 12 becomes 10.
    const QSignalBlocker quiet(m_slider);
    m_slider->setValue(strength);
}

CEffectPanel::EffectSlot* CEffectPanel::Slot(int effect)
{
    // The pointer handed out leads into m_slots, which grows only in the constructor and so keeps
    // its elements in place afterwards.
    for (EffectSlot& slot : m_slots)
        if (slot.effect->id == effect)
            return &slot;
    return nullptr;
}

const CEffectPanel::EffectSlot* CEffectPanel::Slot(int effect) const
{
    // The search itself modifies nothing, so dropping const here changes no state.
    return const_cast<CEffectPanel*>(this)->Slot(effect);
}

QAbstractButton* CEffectPanel::EffectButton(int effect) const
{
    // An unknown id gives null here, with no fallback to the first effect as in SetHighlighted.
    const EffectSlot* slot = Slot(effect);
    return slot ? slot->button : nullptr;
}

QLabel* CEffectPanel::EffectLabel(int effect) const
{
    const EffectSlot* slot = Slot(effect);
    return slot ? slot->label : nullptr;
}

bool CEffectPanel::ShowsChosen(int effect) const
{
    const EffectSlot* slot = Slot(effect);
    return slot && slot->chosenLook;
}
