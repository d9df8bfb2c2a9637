// The drawing-settings bar: what each tool shows, the width rule of dashed
// styles, each tool's own values kept in the frame's settings, and the colour
// buttons opening the colour dialog with the bar's custom colours.
#include "shell/controls/colorbutton.h"
#include "shell/controls/colordialogcustomize.h"
#include "support/platformfakes.h"
#include "support/storefakes.h"
#include "support/testenv.h"
#include "viewer/drawsetting/dlgdrawsetting.h"

#include <QComboBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct Bar {
    testsupport::Installed<IMainFrame, testsupport::FakeMainFrame> frame;
    QWidget owner;
    CDlgDrawSetting* bar = new CDlgDrawSetting(&owner);
    Bar()
    {
        owner.resize(600, 400);
        owner.show();
        bar->show();
    }
    QComboBox* combo(int id) { return qobject_cast<QComboBox*>(bar->Control(id)); }
    bool shown(int id) { return bar->Control(id)->isVisibleTo(bar); }
};

} // namespace

TEST(DrawSettingBar, ControlsByTool)
{
    Bar b;
    struct Case {
        int tool;
        bool style, inner;
    };
    for (const Case& c :
        {Case{6, false, false}, Case{7, true, false}, Case{8, true, true}, Case{9, true, true}}) {
        b.bar->ArrangeForTool(c.tool);
        b.bar->LoadToolSettings(c.tool);
        EXPECT_TRUE(b.shown(CDlgDrawSetting::IDC_OUT_COLOR)) << c.tool;
        EXPECT_TRUE(b.shown(CDlgDrawSetting::IDC_WIDTH)) << c.tool;
        EXPECT_EQ(b.shown(CDlgDrawSetting::IDC_STYLE), c.style) << c.tool;
        EXPECT_EQ(b.shown(CDlgDrawSetting::IDC_STYLE_LABEL), c.style) << c.tool;
        EXPECT_EQ(b.shown(CDlgDrawSetting::IDC_IN_GROUP), c.inner) << c.tool;
        EXPECT_EQ(b.shown(CDlgDrawSetting::IDC_FILL), c.inner) << c.tool;
    }
    EXPECT_EQ(b.combo(CDlgDrawSetting::IDC_WIDTH)->count(), 10);
    EXPECT_EQ(b.combo(CDlgDrawSetting::IDC_STYLE)->itemText(2), QStringLiteral("点線"));
    EXPECT_EQ(b.combo(CDlgDrawSetting::IDC_FILL)->itemText(7), QStringLiteral("網掛け"));
}

// A fresh installation draws black, 1 pixel, solid, without fill; a dotted
// style hides the width and sets it to 1; solid shows it again at 1.
TEST(DrawSettingBar, FreshDefaultsAndWidthRule)
{
    Bar b;
    for (int tool : {6, 7, 8, 9}) {
        b.bar->ArrangeForTool(tool);
        b.bar->LoadToolSettings(tool);
        const PenChoice c = b.bar->Choice();
        EXPECT_EQ(c.outColor, 0u) << tool;
        EXPECT_EQ(c.widthIndex, 0) << tool;
        EXPECT_EQ(c.styleIndex, 0) << tool;
        EXPECT_EQ(c.fillIndex, 0) << tool;
    }
    b.bar->ArrangeForTool(7);
    b.bar->LoadToolSettings(7);
    QComboBox* width = b.combo(CDlgDrawSetting::IDC_WIDTH);
    QComboBox* style = b.combo(CDlgDrawSetting::IDC_STYLE);
    width->setCurrentIndex(6);
    style->setCurrentIndex(2);
    style->activated(2);
    EXPECT_FALSE(b.shown(CDlgDrawSetting::IDC_WIDTH));
    EXPECT_FALSE(b.shown(CDlgDrawSetting::IDC_WIDTH_LABEL));
    EXPECT_EQ(width->currentIndex(), 0);
    style->setCurrentIndex(0);
    style->activated(0);
    EXPECT_TRUE(b.shown(CDlgDrawSetting::IDC_WIDTH));
    EXPECT_EQ(width->currentIndex(), 0);
    // A stored dashed style loads with the width hidden.
    b.frame.settings.IELineOutStyle = 3;
    b.frame.settings.IELineOutThick = 4;
    b.bar->LoadToolSettings(7);
    EXPECT_FALSE(b.shown(CDlgDrawSetting::IDC_WIDTH));
    EXPECT_EQ(b.bar->Choice().widthIndex, 0);
}

// Line, then rectangle, then line again: each keeps its own values.
TEST(DrawSettingBar, EachToolKeepsItsValues)
{
    Bar b;
    b.bar->ArrangeForTool(7);
    b.bar->LoadToolSettings(7);
    b.bar->m_outColor = 0x0000FF;
    b.combo(CDlgDrawSetting::IDC_WIDTH)->setCurrentIndex(4);
    b.bar->StoreToolSettings(7);
    b.bar->ArrangeForTool(9);
    b.bar->LoadToolSettings(9);
    EXPECT_EQ(b.bar->m_outColor, 0u);
    EXPECT_EQ(b.bar->Choice().widthIndex, 0);
    b.bar->m_outColor = 0x00FF00;
    b.bar->m_inColor = 0xFF0000;
    b.combo(CDlgDrawSetting::IDC_FILL)->setCurrentIndex(3);
    b.bar->StoreToolSettings(9);
    b.bar->ArrangeForTool(7);
    b.bar->LoadToolSettings(7);
    EXPECT_EQ(b.bar->m_outColor, 0x0000FFu);
    EXPECT_EQ(b.bar->Choice().widthIndex, 4);
    EXPECT_EQ(b.frame.settings.IELineOutColor, 0x0000FF);
    EXPECT_EQ(b.frame.settings.IELineOutThick, 4);
    EXPECT_EQ(b.frame.settings.IERectangleOutColor, 0x00FF00);
    EXPECT_EQ(b.frame.settings.IERectangleInColor, 0xFF0000);
    EXPECT_EQ(b.frame.settings.IERectangleInStyle, 3);
}

// The outline button opens the colour dialog on the outline colour, with the
// outline and fill colours as custom colours 1 and 9 and a grey ramp.
TEST(DrawSettingBar, ColourButtons)
{
    Bar b;
    b.bar->ArrangeForTool(8);
    b.bar->LoadToolSettings(8);
    b.bar->m_outColor = 0x102030;
    b.bar->m_inColor = 0x405060;
    QColor opened;
    testsupport::WhenModal("CColorDialogCustomize", [&](QWidget* w) {
        auto* dlg = static_cast<QColorDialog*>(w);
        opened = dlg->currentColor();
        dlg->setCurrentColor(QColor(1, 2, 3));
        dlg->accept();
    });
    QTest::mouseClick(b.bar->Control(CDlgDrawSetting::IDC_OUT_COLOR), Qt::LeftButton);
    EXPECT_EQ(opened, QColor(0x30, 0x20, 0x10));
    EXPECT_EQ(QColorDialog::customColor(0), QColor(0x30, 0x20, 0x10));
    EXPECT_EQ(QColorDialog::customColor(8), QColor(0x60, 0x50, 0x40));
    EXPECT_EQ(QColorDialog::customColor(1), QColor(0x8E, 0x8E, 0x8E));
    EXPECT_EQ(QColorDialog::customColor(14), QColor(0xF6, 0xF6, 0xF6));
    EXPECT_EQ(b.bar->m_outColor, 0x030201u);
    EXPECT_EQ(
        static_cast<CColorButton*>(b.bar->Control(CDlgDrawSetting::IDC_OUT_COLOR))->m_color, QColor(1, 2, 3));
    EXPECT_EQ(b.bar->m_inColor, 0x405060u);
}
