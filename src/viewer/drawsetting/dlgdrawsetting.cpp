/*
 * Builds the drawing bar and moves values between its controls and the frame's settings. A tool
 * number picks a set of pointers into those settings; loading copies through them into the lists
 * and the two colour members, and storing copies back. The lists hold indexes, not pixel widths,
 * so the order of their entries is part of the stored data. One rule ties the width to the style
 * and depends on whether the style list is hidden, so the layout for a tool has to be set before
 * the rule runs. A colour picked in the dialog stays in the members until the tool's values are
 * stored.
 */
#include "viewer/drawsetting/dlgdrawsetting.h"

#include "platform/imaging/colorref.h"
#include "shell/controls/colorbutton.h"
#include "shell/controls/colordialogcustomize.h"
#include "store/services/mainframe.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The number in decimal becomes the object name, which is the key that Control() searches for.
void SetId(QWidget* w, int id)
{
    w->setObjectName(QString::number(id));
}

// The frame's values of one drawing tool; null members for what it lacks.
struct ToolValues {
    int* outColor = nullptr;
    int* thick = nullptr;
    int* style = nullptr;
    int* inColor = nullptr;
    int* inStyle = nullptr;
};

// The pointers lead straight into the live settings, so writing through them changes the settings
// at once. Another tool number gives all null members, and callers test outColor for that before
// they touch thick.
ToolValues ValuesOf(int tool)
{
    MainFrameSettings& s = MainFrame().Settings();
    switch (tool) {
    case 6:
        return {&s.IEFreehandOutColor, &s.IEFreehandOutThick};
    case 7:
        return {&s.IELineOutColor, &s.IELineOutThick, &s.IELineOutStyle};
    case 8:
        return {&s.IEEllipseOutColor, &s.IEEllipseOutThick, &s.IEEllipseOutStyle, &s.IEEllipseInColor,
            &s.IEEllipseInStyle};
    case 9:
        return {&s.IERectangleOutColor, &s.IERectangleOutThick, &s.IERectangleOutStyle, &s.IERectangleInColor,
            &s.IERectangleInStyle};
    default:
        return {};
    }
}

// An index outside the list falls back to the first entry: with ten widths, a stored 10 or -1
// selects index 0.
void SelectIndex(QComboBox* box, int index)
{
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : 0);
}

} // namespace

CDlgDrawSetting::CDlgDrawSetting(QWidget* parent)
    : QFrame(parent)
{
    setWindowTitle(QStringLiteral("描画設定"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    for (int i = 0; i < 16; ++i)
        m_customColors.push_back(QColor(Qt::white));
    // A grey ramp for custom colours 1 to 15.
    for (int i = 0; i < 15; ++i) {
        // Runs from 134 for the first slot to 134 + 8 * 14 = 246 for the fifteenth; the sixteenth
        // stays white.
        const int level = 0x86 + 8 * i;
        m_customColors[i] = QColor(level, level, level);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    auto* title = new QLabel(QStringLiteral("描画設定"), this);
    layout->addWidget(title);

    m_outGroup = new QGroupBox(QStringLiteral("外側"), this);
    SetId(m_outGroup, IDC_OUT_GROUP);
    auto* og = new QGridLayout(m_outGroup);
    auto* outLabel = new QLabel(QStringLiteral("色"), m_outGroup);
    SetId(outLabel, IDC_OUT_COLOR_LABEL);
    m_outButton = new CColorButton(m_outGroup);
    m_outButton->setAccessibleName(QStringLiteral("ペンの色"));
    m_outButton->setToolTip(QStringLiteral("ペンの色"));
    m_outButton->setFixedSize(48, 22);
    SetId(m_outButton, IDC_OUT_COLOR);
    m_widthLabel = new QLabel(QStringLiteral("太さ"), m_outGroup);
    SetId(m_widthLabel, IDC_WIDTH_LABEL);
    m_width = new QComboBox(m_outGroup);
    SetId(m_width, IDC_WIDTH);
    for (int i = 1; i <= 10; ++i)
        m_width->addItem(QString::number(i));
    m_styleLabel = new QLabel(QStringLiteral("スタイル"), m_outGroup);
    SetId(m_styleLabel, IDC_STYLE_LABEL);
    m_style = new QComboBox(m_outGroup);
    SetId(m_style, IDC_STYLE);
    // The position in this list is the stored style value. The solid line must stay first, because
    // ApplyWidthRule takes index 0 as solid.
    for (const char* s : {"実線", "鎖線", "点線", "1点鎖線", "2点鎖線"})
        m_style->addItem(QString::fromUtf8(s));
    og->addWidget(outLabel, 0, 0);
    og->addWidget(m_outButton, 0, 1);
    og->addWidget(m_widthLabel, 1, 0);
    og->addWidget(m_width, 1, 1);
    og->addWidget(m_styleLabel, 2, 0);
    og->addWidget(m_style, 2, 1);
    layout->addWidget(m_outGroup);

    m_inGroup = new QGroupBox(QStringLiteral("内側"), this);
    SetId(m_inGroup, IDC_IN_GROUP);
    auto* ig = new QGridLayout(m_inGroup);
    auto* inLabel = new QLabel(QStringLiteral("色"), m_inGroup);
    SetId(inLabel, IDC_IN_COLOR_LABEL);
    m_inButton = new CColorButton(m_inGroup);
    m_inButton->setAccessibleName(QStringLiteral("内側の色"));
    m_inButton->setToolTip(QStringLiteral("内側の色"));
    m_inButton->setFixedSize(48, 22);
    SetId(m_inButton, IDC_IN_COLOR);
    auto* fillLabel = new QLabel(QStringLiteral("スタイル"), m_inGroup);
    SetId(fillLabel, IDC_FILL_LABEL);
    m_fill = new QComboBox(m_inGroup);
    SetId(m_fill, IDC_FILL);
    // The position is the stored fill value, so a new entry belongs at the end.
    for (const char* s : {"なし", "単一色", "横線", "縦線", "斜線1", "斜線2", "クロス", "網掛け"})
        m_fill->addItem(QString::fromUtf8(s));
    ig->addWidget(inLabel, 0, 0);
    ig->addWidget(m_inButton, 0, 1);
    ig->addWidget(fillLabel, 1, 0);
    ig->addWidget(m_fill, 1, 1);
    layout->addWidget(m_inGroup);
    layout->addStretch(1);

    // The activated signal comes from a user's choice and not from setCurrentIndex, so code that
    // sets the style has to call ApplyWidthRule itself.
    connect(m_style, &QComboBox::activated, this, [this] { OnStyleChanged(); });
    connect(m_outButton, &QPushButton::clicked, this, [this] { ChooseColor(true); });
    connect(m_inButton, &QPushButton::clicked, this, [this] { ChooseColor(false); });
    RepaintButtons();
    adjustSize();
}

QWidget* CDlgDrawSetting::Control(int id) const
{
    return findChild<QWidget*>(QString::number(id));
}

void CDlgDrawSetting::ResetCombos()
{
    m_width->setCurrentIndex(0);
    m_style->setCurrentIndex(0);
    m_fill->setCurrentIndex(0);
}

// Tool 6 has no style, and tools 8 and 9 alone show the inner group.
void CDlgDrawSetting::ArrangeForTool(int tool)
{
    const bool closed = tool == 8 || tool == 9;
    const bool styled = tool != 6;
    m_styleLabel->setVisible(styled);
    m_style->setVisible(styled);
    m_inGroup->setVisible(closed);
    // The style's visibility is set above, before this call, because the rule reads it.
    if (styled)
        ApplyWidthRule();
    else {
        m_widthLabel->show();
        m_width->show();
    }
    adjustSize();
    m_outButton->setFocus();
}

void CDlgDrawSetting::LoadToolSettings(int tool)
{
    const ToolValues v = ValuesOf(tool);
    if (v.outColor) {
        m_outColor = quint32(*v.outColor);
        // The width goes in before the style and the rule. With a stored width index of 4 and
        // style 2, the list first shows 4 and the rule then puts it back to 0, which the next
        // store writes to the settings.
        SelectIndex(m_width, *v.thick);
        if (v.style) {
            SelectIndex(m_style, *v.style);
        } else {
            // Freehand always draws solid: only the width counts.
            m_style->setCurrentIndex(0);
        }
        // Tools without an inside leave the inner colour and fill as the last closed shape set
        // them.
        if (v.inColor) {
            m_inColor = quint32(*v.inColor);
            SelectIndex(m_fill, *v.inStyle);
        }
        ApplyWidthRule();
    }
    RepaintButtons();
}

void CDlgDrawSetting::StoreToolSettings(int tool)
{
    const ToolValues v = ValuesOf(tool);
    if (!v.outColor)
        return;
    *v.outColor = int(m_outColor);
    *v.thick = m_width->currentIndex();
    // What the tool lacks is skipped, so the solid style forced for freehand is not written
    // anywhere.
    if (v.style)
        *v.style = m_style->currentIndex();
    if (v.inColor) {
        *v.inColor = int(m_inColor);
        *v.inStyle = m_fill->currentIndex();
    }
}

// Gives the inner colour and fill for every tool; whether they apply depends on the tool, which is
// not part of the result.
PenChoice CDlgDrawSetting::Choice() const
{
    PenChoice c;
    c.outColor = m_outColor;
    c.widthIndex = m_width->currentIndex();
    c.styleIndex = m_style->currentIndex();
    c.inColor = m_inColor;
    c.fillIndex = m_fill->currentIndex();
    return c;
}

void CDlgDrawSetting::OnStyleChanged()
{
    ApplyWidthRule();
}

void CDlgDrawSetting::ApplyWidthRule()
{
    // A dashed or dotted outline is drawn one pixel wide: its width is not
    // offered.
    const bool solid = m_style->currentIndex() <= 0;
    // Index 0 is a width of 1. The former width is not remembered, so going back to solid starts
    // from 1.
    if (!solid)
        m_width->setCurrentIndex(0);
    // The freehand tool hides the style: its width always shows.
    const bool show = solid || m_style->isHidden();
    // isHidden follows the setVisible call of ArrangeForTool even while the bar itself is not on
    // screen, when isVisible would be false.
    m_widthLabel->setVisible(show);
    m_width->setVisible(show);
}

void CDlgDrawSetting::ChooseColor(bool outline)
{
    // Slots 0 and 8 are overwritten with the present outline and inner colours at every opening,
    // in place of the ramp's greys there.
    m_customColors[0] = ColorOfRef(m_outColor);
    m_customColors[8] = ColorOfRef(m_inColor);
    CColorDialogCustomize::SetCustomColors(m_customColors);
    CColorDialogCustomize dlg(ColorOfRef(outline ? m_outColor : m_inColor), this);
    dlg.SetColorToSelect(ColorOfRef(outline ? m_outColor : m_inColor));
    // Cancelling leaves both colours as they were.
    if (dlg.exec() != QDialog::Accepted)
        return;
    (outline ? m_outColor : m_inColor) = RefOfColor(dlg.selectedColor());
    RepaintButtons();
}

// The buttons hold copies of the colours, so this must follow every change of m_outColor or
// m_inColor.
void CDlgDrawSetting::RepaintButtons()
{
    m_outButton->m_color = ColorOfRef(m_outColor);
    m_inButton->m_color = ColorOfRef(m_inColor);
    m_outButton->update();
    m_inButton->update();
}
