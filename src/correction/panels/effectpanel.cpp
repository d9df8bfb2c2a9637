#include "correction/panels/effectpanel.h"

#include "correction/engine/correctionengine.h"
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

struct EffectRow {
    const char16_t* name;
    const char16_t* tip;
    // The two colours of the button's picture, top and bottom.
    QRgb top, bottom;
};

const EffectRow kRows[CEffectPanel::kEffects] = {
    {u"朝焼け", u"朝焼け風な写真にします。", 0xF6B27A, 0x6C7FB8},
    {u"夕焼け", u"夕焼け風な写真にします。", 0xF08030, 0x702848},
    {u"夜景", u"暗さを際立たせます。", 0x20244A, 0x05060C},
    {u"海・空", u"青色をより鮮やかにします。", 0x5AB4F0, 0x1450A0},
    {u"森・草原", u"緑色をより鮮やかにします。", 0x9CD46A, 0x2E7A2A},
    {u"花", u"原色をより鮮やかにします。", 0xF04878, 0xF0D040},
    {u"美人", u"肌を綺麗にします。", 0xFAD8C4, 0xE0A890},
    {u"逆光", u"暗い部分を明るくします。", 0xFFF4C0, 0x60584C},
    {u"塗料効果", u"写真に塗料効果を加えます。", 0xD04040, 0x3050C0},
    {u"セピア", u"セピア色にします。", 0xE8D0A8, 0x705030},
    {u"モノトーン", u"モノトーン色にします。", 0xF0F0F0, 0x303030},
};

constexpr QSize kButtonSize(119, 51);

// Our picture of an effect: its colours as a landscape, and in the chosen
// look the same picture with a raised frame.
QPixmap EffectPicture(int effect, bool chosen)
{
    QImage img(kButtonSize, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient sky(0, 0, 0, kButtonSize.height());
    sky.setColorAt(0, QColor::fromRgb(kRows[effect].top));
    sky.setColorAt(1, QColor::fromRgb(kRows[effect].bottom));
    p.fillRect(img.rect(), sky);
    // Hills and a sun, so that the tone reads as a photograph's.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgb(kRows[effect].bottom).darker(130));
    QPolygon hills;
    hills << QPoint(0, 51) << QPoint(0, 34) << QPoint(30, 24) << QPoint(62, 36) << QPoint(92, 22)
          << QPoint(119, 30) << QPoint(119, 51);
    p.drawPolygon(hills);
    p.setBrush(QColor::fromRgb(kRows[effect].top).lighter(120));
    p.drawEllipse(QPoint(88, 13), 7, 7);
    if (chosen) {
        const QRect r = img.rect();
        p.setPen(QPen(Qt::white, 2));
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(QPen(QColor(64, 64, 64), 2));
        p.drawLine(r.bottomLeft() + QPoint(0, -1), r.bottomRight() + QPoint(0, -1));
        p.drawLine(r.topRight() + QPoint(-1, 0), r.bottomRight() + QPoint(-1, 0));
    }
    p.end();
    return QPixmap::fromImage(img);
}

QFont ChosenFont(const QFont& base)
{
    // The bold Gothic of the chosen effect's label; the IPA font stands in for
    // the Windows face where it is missing.
    QFont f = base;
    f.setFamilies({QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic")});
    f.setPixelSize(16);
    f.setWeight(QFont::Black);
    return f;
}

} // namespace

void ApplyEffect(CLead* image, int effect, int strength, double referenceWidth)
{
    switch (effect) {
    case 0:
        ApplyColorTone(image, 0, strength);
        break;
    case 1:
        ApplyColorTone(image, 1, strength);
        break;
    case 2:
        ApplyNightSceneEffect(image, strength);
        break;
    case 3:
        ApplySeaSkyEffect(image, strength);
        break;
    case 4:
        ApplyGreeneryEffect(image, strength);
        break;
    case 5:
        ApplyFlowerEffect(image, strength);
        break;
    case 6:
        ApplyPortraitEffect(image, false, strength, referenceWidth);
        break;
    case 7:
        ApplyBacklightEffect(image, strength);
        break;
    case 8:
        ApplyPaintEffect(image, false, strength, referenceWidth);
        break;
    case 9:
        ApplyColorTone(image, 2, strength);
        break;
    case 10:
        ApplyColorTone(image, 3, strength);
        break;
    default:
        break;
    }
}

bool EffectTakesStrength(int effect)
{
    return effect >= 0 && effect <= 8;
}

QString CEffectPanel::EffectName(int effect)
{
    return effect >= 0 && effect < kEffects ? QString::fromUtf16(kRows[effect].name) : QString();
}

QString CEffectPanel::EffectTip(int effect)
{
    return effect >= 0 && effect < kEffects ? QString::fromUtf16(kRows[effect].tip) : QString();
}

CEffectPanel::CEffectPanel(QWidget* parent)
    : QWidget(parent)
    , m_slider(new QSlider(Qt::Horizontal, this))
    , m_default(new QPushButton(QStringLiteral("デフォルト"), this))
{
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    for (int i = 0; i < kEffects; ++i) {
        const int col = i % 3, row = i / 3;
        const int x = col * (kButtonSize.width() + 10), y = row * (kButtonSize.height() + 24);
        auto* label = new QLabel(EffectName(i), this);
        CDialogBase::SetDlgCtrlID(label, IDC_FIRST_LABEL + i);
        label->setGeometry(x, y, kButtonSize.width(), 20);
        auto* button = new QPushButton(this);
        CDialogBase::SetDlgCtrlID(button, IDC_FIRST_BUTTON + i);
        button->setCheckable(true);
        button->setAutoDefault(false);
        button->setIcon(EffectPicture(i, false));
        button->setIconSize(kButtonSize);
        button->setFlat(true);
        button->setGeometry(x, y + 20, kButtonSize.width() + 4, kButtonSize.height() + 4);
        button->setToolTip(EffectTip(i));
        group->addButton(button, i);
        button->installEventFilter(this);
        connect(button, &QPushButton::clicked, this, [this, i] { emit effectClicked(i); });
        m_buttons[i] = button;
        m_labels[i] = label;
    }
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
        m_tipTimer.start();
        break;
    case QEvent::Leave:
        m_tipTimer.stop();
        QToolTip::hideText();
        break;
    case QEvent::ToolTip:
        return true;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void CEffectPanel::SetHighlighted(int effect)
{
    if (effect < 0 || effect >= kEffects)
        effect = 0;
    m_buttons[effect]->setChecked(true);
    if (effect == m_highlighted)
        return;
    if (m_highlighted >= 0) {
        m_labels[m_highlighted]->setFont(font());
        m_labels[m_highlighted]->setStyleSheet(QString());
        m_buttons[m_highlighted]->setIcon(EffectPicture(m_highlighted, false));
        m_chosenLook[m_highlighted] = false;
    }
    m_labels[effect]->setFont(ChosenFont(font()));
    m_labels[effect]->setStyleSheet(QStringLiteral("color: #ff0000;"));
    m_buttons[effect]->setIcon(EffectPicture(effect, true));
    m_chosenLook[effect] = true;
    m_highlighted = effect;
}

void CEffectPanel::EnableStrengthControls(bool on)
{
    for (QWidget* w : m_strengthControls)
        w->setEnabled(on);
}

void CEffectPanel::SetStrength(int strength)
{
    const QSignalBlocker quiet(m_slider);
    m_slider->setValue(strength);
}

QAbstractButton* CEffectPanel::EffectButton(int effect) const
{
    return effect >= 0 && effect < kEffects ? m_buttons[effect] : nullptr;
}

QLabel* CEffectPanel::EffectLabel(int effect) const
{
    return effect >= 0 && effect < kEffects ? m_labels[effect] : nullptr;
}

bool CEffectPanel::ShowsChosen(int effect) const
{
    return effect >= 0 && effect < kEffects && m_chosenLook[effect];
}
