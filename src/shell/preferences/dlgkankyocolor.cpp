/*
 * Lets the user pick four pane colours and a toolbar gradient, and applies each choice at once.
 * Every colour is held twice, in a page field and in the frame's settings, and the handlers write
 * both before calling the repaint function. OnInitDialog shows the page fields, so they must be
 * filled before it runs. Control ids tie the buttons to their fields through FieldOf and
 * FrameFieldOf.
 */
#include "shell/preferences/dlgkankyocolor.h"

#include "platform/imaging/colorref.h"
#include "shell/controls/colorbutton.h"
#include "shell/controls/colordialogcustomize.h"
#include "shell/mainframe/paintgradient.h"
#include "store/services/mainframesettings.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The order matches the captions in the constructor and the slots of m_buttons. 1203 is absent
// because the reset button has it.
constexpr int kButtonIds[4]{1201, 1202, 1204, 1205};

int ButtonFaceRef()
{
    return RefOfColor(QApplication::palette().color(QPalette::Button));
}

int WindowTextRef()
{
    return RefOfColor(QApplication::palette().color(QPalette::WindowText));
}

} // namespace

// Built anew on each call, so the first entry follows a palette change. The order is also the
// order of the combo box rows, which ChoosePreset relies on. Colours have blue in the high byte:
// 0xD2875A is blue D2, green 87, red 5A.
std::array<GradientPreset, 11> GradientPresets()
{
    const int face = ButtonFaceRef();
    return {{{QStringLiteral("標準"), face, face}, {QStringLiteral("ブルー"), 0xFFF0F0, 0xD2875A},
        {QStringLiteral("ワインレッド"), 0xF0F0FF, 0x875AD2},
        {QStringLiteral("グリーン"), 0xF0FFF0, 0x78D278}, {QStringLiteral("イエロー"), 0xF0FFFF, 0x78E6E6},
        {QStringLiteral("シルバーパープル"), 0xFFF7F7, 0xBDA2A5},
        {QStringLiteral("オリーブグリーン"), 0xEFFFFF, 0xA5D3C6},
        {QStringLiteral("ブルーXP"), 0xFFF0F0, 0xDC8764}, {QStringLiteral("シルバーXP"), 0xFFF0F0, 0xC1B6AD},
        {QStringLiteral("ピンク"), 0xF0F0FF, 0xF080F0}, {QStringLiteral("オレンジ"), 0xF0F0FF, 0x1C6AE2}}};
}

CDlgKankyoColor::CDlgKankyoColor(MainFrameSettings& frame, std::function<void()> repaintSkin, QWidget* parent)
    : CKankyoPage(10541, QStringLiteral("配色"), parent)
    , m_frame(frame)
    , m_repaintSkin(std::move(repaintSkin))
{
    const char* texts[4]{"ｻﾑﾈｲﾙ背景色", "余白", "表示ｴﾘｱ背景色", "ﾃｷｽﾄ背景色"};
    auto* box = new QGroupBox(QStringLiteral("サムネイル"), this);
    auto* grid = new QGridLayout(box);
    for (int i = 0; i < 4; ++i) {
        auto* b = new CColorButton(box);
        b->setObjectName(QString::number(kButtonIds[i]));
        b->m_nIndex = i;
        b->setFixedSize(48, 22);
        m_buttons[size_t(i)] = b;
        grid->addWidget(new QLabel(QString::fromUtf8(texts[i]), box), i, 0);
        grid->addWidget(b, i, 1);
        // The id is captured by value, so each button's handler keeps its own id after the loop
        // has moved on.
        const int id = kButtonIds[i];
        connect(b, &QPushButton::clicked, this, [this, id] { OnColorButton(id); });
    }
    auto* reset = new QPushButton(QStringLiteral("初期状態に戻す"), this);
    SetDlgCtrlID(reset, 1203);
    connect(reset, &QPushButton::clicked, this, &CDlgKankyoColor::OnResetColors);

    m_presets = new QComboBox(this);
    SetDlgCtrlID(m_presets, 1076);
    m_sample = new QLabel(this);
    SetDlgCtrlID(m_sample, 1075);
    m_sample->setMinimumSize(160, 40);
    auto* gradient = new QGroupBox(QStringLiteral("ツールバーの配色"), this);
    auto* gradientLayout = new QHBoxLayout(gradient);
    // Adding the combo box and the label to this layout makes the group box their parent, in place
    // of the page; paintEvent has to allow for that.
    gradientLayout->addWidget(m_presets);
    gradientLayout->addWidget(m_sample, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addWidget(reset, 0, Qt::AlignLeft);
    layout->addWidget(gradient);
    layout->addStretch();

    // Greys in two runs, each entry a step lighter than the one before; entries
    // 0, 4, 8 and 12 carry the current colours.
    m_customColors.resize(16);
    // Entries 1 to 7 run from 0x86 to 0xB6 and entries 9 to 15 from 0xC6 to 0xF6, in steps of 8.
    // OnColorButton overwrites entries 4 and 12, and the white ones at 0 and 8, before the dialog
    // opens.
    for (int i = 1; i < 8; ++i) {
        const int grey = 0x86 + 8 * (i - 1);
        m_customColors[i] = QColor(grey, grey, grey);
        const int light = 0xC6 + 8 * (i - 1);
        m_customColors[i + 8] = QColor(light, light, light);
    }
    m_customColors[0] = m_customColors[8] = Qt::white;
}

// Meant to run once per page: a second call would add the preset names again and connect the combo
// box twice.
void CDlgKankyoColor::OnInitDialog()
{
    RefreshButtons();
    const std::array<GradientPreset, 11> presets = GradientPresets();
    // Row 4 is selected when the current pair of colours matches no preset. That only sets the
    // display; the gradient fields keep their values.
    int selected = 4;
    for (int i = 0; i < int(presets.size()); ++i) {
        m_presets->addItem(presets[size_t(i)].name);
        if (presets[size_t(i)].first == m_crGradient1 && presets[size_t(i)].second == m_crGradient2)
            selected = i;
    }
    m_presets->setCurrentIndex(selected);
    // activated fires only on a choice by the user, so selecting a row in code does not change the
    // frame's colours.
    connect(m_presets, &QComboBox::activated, this, &CDlgKankyoColor::ChoosePreset);
}

// Maps a button id to the page's own copy of its colour, or null for an unknown id. RefreshButtons
// and OnColorButton use the result without a test, so every id in kButtonIds needs a case here.
int* CDlgKankyoColor::FieldOf(int buttonId)
{
    switch (buttonId) {
    case 1201:
        return &m_crBack;
    case 1202:
        return &m_crItem;
    case 1204:
        return &m_crPreBack;
    case 1205:
        return &m_crTitle;
    default:
        return nullptr;
    }
}

// The same mapping into the frame's settings. It must know every id FieldOf knows, because
// TakeColor tests only the result of FieldOf before writing through both.
int* CDlgKankyoColor::FrameFieldOf(int buttonId)
{
    switch (buttonId) {
    case 1201:
        return &m_frame.KankyoColorBackColor;
    case 1202:
        return &m_frame.KankyoColorItemColor;
    case 1204:
        return &m_frame.KankyoColorPreBackColor;
    case 1205:
        return &m_frame.KankyoColorTitleColor;
    default:
        return nullptr;
    }
}

void CDlgKankyoColor::RefreshButtons()
{
    for (int i = 0; i < 4; ++i) {
        m_buttons[size_t(i)]->m_color = ColorOfRef(unsigned(*FieldOf(kButtonIds[i])));
        m_buttons[size_t(i)]->update();
    }
}

void CDlgKankyoColor::OnColorButton(int buttonId)
{
    m_customColors[0] = ColorOfRef(unsigned(m_crBack));
    m_customColors[4] = ColorOfRef(unsigned(m_crItem));
    m_customColors[8] = ColorOfRef(unsigned(m_crPreBack));
    m_customColors[12] = ColorOfRef(unsigned(m_crTitle));
    CColorDialogCustomize::SetCustomColors(m_customColors);
    CColorDialogCustomize dlg(ColorOfRef(unsigned(*FieldOf(buttonId))), this);
    dlg.SetColorToSelect(ColorOfRef(unsigned(*FieldOf(buttonId))));
    // On Cancel neither the page nor the frame has changed; only the custom colour entries were
    // refreshed.
    if (dlg.exec() != QDialog::Accepted)
        return;
    TakeColor(buttonId, dlg.selectedColor());
}

void CDlgKankyoColor::TakeColor(int buttonId, const QColor& colour)
{
    int* field = FieldOf(buttonId);
    if (!field)
        return;
    *field = RefOfColor(colour);
    *FrameFieldOf(buttonId) = *field;
    // The buttons keep their own copy of the colour, so they are refreshed here as well as the
    // frame.
    RefreshButtons();
    if (m_repaintSkin)
        m_repaintSkin();
    if (QWidget* b = GetDlgItem(buttonId))
        b->setFocus();
}

void CDlgKankyoColor::ChoosePreset(int index)
{
    // Fetched again so that row 0 uses the button face colour of this moment. An index outside the
    // list, such as -1, changes nothing.
    const std::array<GradientPreset, 11> presets = GradientPresets();
    if (index < 0 || index >= int(presets.size()))
        return;
    m_crGradient1 = m_frame.KankyoColorGradient1 = presets[size_t(index)].first;
    m_crGradient2 = m_frame.KankyoColorGradient2 = presets[size_t(index)].second;
    if (m_repaintSkin)
        m_repaintSkin();
    // The sample is drawn by the page's paintEvent, so the page itself must be repainted to show
    // the new gradient.
    update();
    m_presets->setFocus();
}

// Resets only the four pane colours; the gradient stays as chosen. The text entry takes the
// palette's window text colour at the time of the click.
void CDlgKankyoColor::OnResetColors()
{
    m_crItem = m_frame.KankyoColorItemColor = 0xD6D6D6;
    m_crBack = m_frame.KankyoColorBackColor = 0xFFFFFF;
    m_crTitle = m_frame.KankyoColorTitleColor = WindowTextRef();
    m_crPreBack = m_frame.KankyoColorPreBackColor = 0x808080;
    RefreshButtons();
    if (m_repaintSkin)
        m_repaintSkin();
    if (QWidget* b = GetDlgItem(1203))
        b->setFocus();
}

void CDlgKankyoColor::paintEvent(QPaintEvent* event)
{
    CKankyoPage::paintEvent(event);
    QPainter p(this);
    // geometry() is relative to the group box, while the painter works in page coordinates. With
    // the label at (100, 20) in a box at (10, 200), the sample is painted at (110, 220). The label
    // itself has no text and only reserves the space.
    const QRect r = m_sample->geometry().translated(m_sample->parentWidget()->mapTo(this, QPoint(0, 0)));
    ::PaintGradient(p, r, ColorOfRef(unsigned(m_crGradient1)), ColorOfRef(unsigned(m_crGradient2)), false);
    // Sunken frame: black top-left, grey bottom-right.
    p.setPen(Qt::black);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(QColor(0x80, 0x80, 0x80));
    // Drawn after the black lines, so the two corners they share, bottom left and top right, end
    // up grey.
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}
