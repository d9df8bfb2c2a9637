// The manual and effect sub-dialog of the correction dialog, driven through
// its widgets: the effect that opens, the strength controls of the tones, a
// slider that counts only when released, Cancel that gives the correction
// dialog its values back, and the slider values handed to the engine.
#include "correction/dialogs/beforeafterpair.h"
#include "correction/dialogs/dlgretouchmanual.h"
#include "correction/engine/correctionengine.h"
#include "correction/panels/effectpanel.h"
#include "correction/panels/manualpanel.h"
#include "platform/imaging/leadex.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A photo-like 24-bit picture with a colour cast, so that every effect and
// adjustment changes it.
QImage Photo(int w = 240, int h = 160)
{
    // No channel touches 0 or 255, which leaves room to move both ways: at the default size red
    // runs from 60 to 179, green from 50 to 149 and blue from 40 to 71.
    QImage img(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixelColor(x, y, QColor(60 + x * 120 / w, 50 + y * 100 / h, 40 + ((x ^ y) & 31)));
    return img;
}

QImage Shown(const CLeadEx& control)
{
    // One pixel format on both sides lets QImage's == compare the pixels alone.
    return control.ToImage().convertToFormat(QImage::Format_RGB888);
}

QImage Expected(const QImage& source, const std::function<void(CLeadEx&)>& apply)
{
    // Calls the engine directly on a fresh control, so a preview is checked against the engine's
    // own result for the same source and not against a stored picture.
    CLeadEx c;
    EXPECT_EQ(c.SetImage24(source, 0, 0), 0);
    apply(c);
    return Shown(c);
}

// Plays the correction dialog: it owns the two pictures and the settings that the sub-dialog works
// on. Tests declare it before the sub-dialog so that it outlives it.
struct Parent {
    CLeadEx before;
    CLeadEx after;
    RetouchSettings settings;
    QImage photo = Photo();
    Parent()
    {
        EXPECT_EQ(before.SetImage24(photo, 0, 0), 0);
        after.SetPictureHandle(before.PictureHandle());
    }
};

bool IsRedBold(const QLabel* label)
{
    // The weight comes from the font and the colour from the style sheet, so both have to be set
    // for a label to count as marked. Black is heavier than Qt's Bold.
    return label->font().weight() >= QFont::Black && label->styleSheet().contains(QStringLiteral("#ff0000"));
}

TEST(RetouchManualTest, EffectsOpenOnMorningGlowAndTheTonesTakeNoStrength)
{
    Parent parent;
    // Mode 1 opens the effects and mode 0 the manual sliders; the window title and the visible
    // panel follow from it.
    parent.settings.mode = 1;
    CDlgRetouchManual dlg(parent.settings, parent.before, parent.after, nullptr);
    // The dialog is initialised and shown by hand instead of through DoModal, so the test keeps
    // control between steps. Without show() the isVisible checks would fail.
    ASSERT_TRUE(dlg.OnInitDialog());
    dlg.show();
    CEffectPanel& fx = dlg.Effects();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("特殊効果"));
    EXPECT_TRUE(fx.isVisible());
    EXPECT_FALSE(dlg.Manual().isVisible());
    EXPECT_TRUE(fx.EffectButton(0)->isChecked());
    EXPECT_TRUE(fx.ShowsChosen(0));
    EXPECT_TRUE(IsRedBold(fx.EffectLabel(0)));
    EXPECT_EQ(fx.EffectLabel(0)->text(), QStringLiteral("朝焼け"));
    EXPECT_EQ(fx.StrengthSlider()->value(), 5);
    EXPECT_EQ(Shown(dlg.Pair().After()), Expected(parent.photo, [](CLeadEx& c) {
        ApplyEffect(&c, 0, {5, 240});
    }));

    // Sepia and monotone take no strength; night scene takes it again, at the
    // strength remembered.
    struct Step {
        int effect;
        bool strength;
    };
    // The order matters: two effects without strength come first, so the third has to enable the
    // slider again. Effect 0, chosen at the start, is not in the list and must lose its mark at
    // once.
    for (const Step s : {Step{9, false}, Step{10, false}, Step{2, true}}) {
        QTest::mouseClick(fx.EffectButton(s.effect), Qt::LeftButton);
        EXPECT_EQ(parent.settings.effect, s.effect);
        EXPECT_EQ(fx.StrengthSlider()->isEnabled(), s.strength) << s.effect;
        EXPECT_EQ(fx.DefaultButton()->isEnabled(), s.strength) << s.effect;
        EXPECT_TRUE(IsRedBold(fx.EffectLabel(s.effect)));
        EXPECT_FALSE(IsRedBold(fx.EffectLabel(0)));
        EXPECT_TRUE(fx.ShowsChosen(s.effect));
    }
    EXPECT_FALSE(fx.ShowsChosen(9));
    // Strength 5 has survived two effects that do not use it.
    EXPECT_EQ(
        Shown(dlg.Pair().After()), Expected(parent.photo, [](CLeadEx& c) { ApplyNightSceneEffect(&c, 5); }));

    // A dragged thumb changes nothing until it is let go.
    QSlider* slider = fx.StrengthSlider();
    // Imitates a drag: the thumb moves to 8 while held. On release Qt applies a position that
    // still differs from the value, and only then may the setting go from 5 to 8.
    slider->setSliderDown(true);
    slider->setSliderPosition(8);
    EXPECT_EQ(parent.settings.strength, 5);
    slider->setSliderDown(false);
    EXPECT_EQ(parent.settings.strength, 8);
    EXPECT_EQ(
        Shown(dlg.Pair().After()), Expected(parent.photo, [](CLeadEx& c) { ApplyNightSceneEffect(&c, 8); }));
    // "デフォルト" brings it back to 5.
    QTest::mouseClick(fx.DefaultButton(), Qt::LeftButton);
    EXPECT_EQ(slider->value(), 5);
    EXPECT_EQ(parent.settings.strength, 5);

    // "修整完了" hands the after picture to the correction dialog.
    QTest::mouseClick(dlg.findChild<QPushButton*>(QString::number(IDOK)), Qt::LeftButton);
    EXPECT_EQ(Shown(parent.after), Shown(dlg.Pair().After()));
}

TEST(RetouchManualTest, CancelGivesTheCorrectionDialogItsValuesBack)
{
    Parent parent;
    parent.settings.mode = 0;
    // Contrast, effect and strength are given values other than the ones a plain opening shows, so
    // that restoring them cannot be mistaken for a reset. The contrast slider maps position p to
    // 10 x p - 1000, so 200 sits at position 120.
    parent.settings.manual.contrast = 200;
    parent.settings.effect = 4;
    parent.settings.strength = 3;
    // Taken before the dialog exists, as the reference for the picture that Cancel must leave in
    // place.
    const QImage afterBefore = Shown(parent.after);
    {
        CDlgRetouchManual dlg(parent.settings, parent.before, parent.after, nullptr);
        ASSERT_TRUE(dlg.OnInitDialog());
        dlg.show();
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("手動修整"));
        CManualPanel& manual = dlg.Manual();
        EXPECT_EQ(manual.Slider(CManualPanel::Contrast)->value(), 120);
        // The preview opens with the remembered values.
        EXPECT_EQ(Shown(dlg.Pair().After()), Expected(parent.photo, [](CLeadEx& c) {
            ApplyManualAdjustments(&c, ManualValues{.contrast = 200}, 240);
        }));
        QSlider* hue = manual.Slider(CManualPanel::Hue);
        hue->setFocus();
        QTest::keyClick(hue, Qt::Key_Right);
        EXPECT_EQ(hue->value(), 181);
        // The parent's settings change while the dialog is still open, so Cancel has to undo this
        // and cannot merely skip a final copy.
        EXPECT_EQ(parent.settings.manual.hue, 1);
        // Hue is now 1 and must fall back to 0, while contrast keeps 200 because that was its
        // value on opening.
        dlg.reject();
    }
    EXPECT_EQ(parent.settings.manual.hue, 0);
    EXPECT_EQ(parent.settings.manual.contrast, 200);
    EXPECT_EQ(parent.settings.effect, 4);
    EXPECT_EQ(parent.settings.strength, 3);
    EXPECT_EQ(Shown(parent.after), afterBefore);
    // A new opening shows the old positions.
    CDlgRetouchManual again(parent.settings, parent.before, parent.after, nullptr);
    ASSERT_TRUE(again.OnInitDialog());
    // Position 180 is hue 0, one step below the 181 reached before the cancel.
    EXPECT_EQ(again.Manual().Slider(CManualPanel::Hue)->value(), 180);
    EXPECT_EQ(again.Manual().Slider(CManualPanel::Contrast)->value(), 120);
}

TEST(ManualPanelTest, PositionsGiveTheEngineItsValuesAndResetPutsEverySliderBack)
{
    CManualPanel panel;
    QSignalSpy told(&panel, &CManualPanel::valuesChanged);
    struct Case {
        CManualPanel::Adjustment a;
        int position;
        int value;
    };
    // Hue is position - 180, a colour position - 255, noise position + 1, and contrast and
    // sharpness 10 x position - 1000. Most cases sit at an end of the range, where a wrong offset
    // or factor shows.
    const Case cases[] = {{CManualPanel::Hue, 0, -180}, {CManualPanel::Red, 510, 255},
        {CManualPanel::Noise, 3, 4}, {CManualPanel::Contrast, 0, -1000}, {CManualPanel::Sharpness, 200, 1000},
        {CManualPanel::Blue, 0, -255}};
    for (const Case& c : cases) {
        // Each position differs from the slider's start, and a slider reports only real changes,
        // so six cases give exactly six signals.
        panel.Slider(c.a)->setValue(c.position);
        EXPECT_EQ(CManualPanel::ValueOf(c.a, c.position), c.value);
        EXPECT_EQ(CManualPanel::PositionOf(c.a, c.value), c.position);
    }
    const ManualValues& v = panel.Values();
    EXPECT_EQ(v.hue, -180);
    EXPECT_EQ(v.red, 255);
    EXPECT_EQ(v.noise, 4);
    EXPECT_EQ(v.contrast, -1000);
    EXPECT_EQ(v.sharpness, 1000);
    EXPECT_EQ(v.blue, -255);
    EXPECT_EQ(told.count(), 6);

    // The start: noise at its left end is value 1, which removes nothing.
    panel.SetValues(ManualValues());
    // These are the positions of the default values: contrast at 100 gives 10 x 100 - 1000 = 0,
    // hue at 180 and red at 255 give 0, and noise at 0 gives 1.
    const int starts[CManualPanel::kCount] = {100, 100, 100, 100, 180, 255, 255, 255, 0};
    for (int a = 0; a < CManualPanel::kCount; ++a)
        EXPECT_EQ(panel.Slider(CManualPanel::Adjustment(a))->value(), starts[a]) << a;
    EXPECT_EQ(panel.Values(), ManualValues());
    CLeadEx picture;
    ASSERT_EQ(picture.SetImage24(Photo(), 0, 0), 0);
    // Kept before the call, because the adjustments work on the picture in place.
    const QImage untouched = Shown(picture);
    ApplyManualAdjustments(&picture, panel.Values(), 240);
    EXPECT_EQ(Shown(picture), untouched);
}

} // namespace
