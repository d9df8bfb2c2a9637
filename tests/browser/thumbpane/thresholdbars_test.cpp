/*
 * Drives the two slider bars through their real widgets and checks that slider, edit and stored
 * value agree. Values set by code are held to the bar's range and stay silent, while moves by the
 * user change the value and send a signal. Each bar also writes its value to the profile in its
 * destructor, so the tests that read the profile first let the bar go out of scope.
 */
#include "browser/thumbpane/dlgdeshakstrength.h"
#include "browser/thumbpane/dlgsimrelsimilarity.h"
#include "platform/settings/profile.h"

#include <QInputMethodEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Types into the edit as a user does (textEdited, not setText).
void Type(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    // With the old text selected, the committed string replaces it; otherwise 88 would be inserted
    // into the digits already there.
    edit->selectAll();
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(edit, &commit);
}

} // namespace

TEST(SimilarityBar, SliderAndEditFollowEachOther)
{
    QWidget view;
    CDlgSimrelSimilarity bar;
    bar.Create(&view);
    EXPECT_TRUE(bar.isHidden());
    EXPECT_EQ(bar.parentWidget(), &view);
    QSlider* slider = bar.GetDlgItem<QSlider>(CDlgSimrelSimilarity::IDC_SLIDER);
    QLineEdit* edit = bar.GetDlgItem<QLineEdit>(CDlgSimrelSimilarity::IDC_EDIT);
    ASSERT_TRUE(slider && edit);
    EXPECT_EQ(slider->minimum(), 85);
    EXPECT_EQ(slider->maximum(), 100);
    EXPECT_EQ(slider->tickInterval(), 5);
    EXPECT_EQ(slider->singleStep(), 1);
    EXPECT_EQ(slider->pageStep(), 5);

    QSignalSpy changed(&bar, &CDlgSimrelSimilarity::similarityChanged);
    bar.SetSimilarity(90);
    EXPECT_EQ(edit->text(), QStringLiteral("90"));
    EXPECT_EQ(slider->value(), 90);
    EXPECT_EQ(changed.count(), 0) << "setting the value is not a change by the user";
    // 84 and 101 lie one step outside 85 to 100. A value out of range is ignored, not clamped, so
    // 90 stays.
    for (const int outside : {84, 101, -1}) {
        bar.SetSimilarity(outside);
        EXPECT_EQ(bar.GetSimilarity(), 90);
    }

    // The slider by line and page steps: the edit follows, each move is told.
    slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(edit->text(), QStringLiteral("91"));
    slider->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(edit->text(), QStringLiteral("96"));
    slider->triggerAction(QAbstractSlider::SliderToMaximum);
    slider->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(slider->value(), 100);
    EXPECT_EQ(bar.GetSimilarity(), 100);
    // The moves are 90 to 91, 91 to 96 and 96 to 100. The last page step finds the slider at its
    // maximum, changes nothing and sends no signal.
    EXPECT_EQ(changed.count(), 3);

    // Typing a value in range moves the slider; 84 leaves it, is still told and
    // is what GetSimilarity returns.
    Type(edit, QStringLiteral("88"));
    EXPECT_EQ(slider->value(), 88);
    EXPECT_EQ(changed.count(), 4);
    Type(edit, QStringLiteral("84"));
    EXPECT_EQ(slider->value(), 88);
    EXPECT_EQ(changed.count(), 5);
    EXPECT_EQ(bar.GetSimilarity(), 84);
}

TEST(SimilarityBar, WritesItsValueWhenDestroyed)
{
    {
        // Create is not called here, so the value must be kept and written without it. The inner
        // block runs the destructor before the profile is read.
        CDlgSimrelSimilarity bar;
        bar.SetSimilarity(97);
    }
    EXPECT_EQ(GetProfileInt(QStringLiteral("Browser"), QStringLiteral("SimrelSimilarityVal"), 0), 97);
}

TEST(StrengthBar, StepsOfOneFromZeroToTwelve)
{
    QWidget view;
    {
        CDlgDeshakStrength bar;
        bar.Create(&view);
        QSlider* slider = bar.GetDlgItem<QSlider>(CDlgDeshakStrength::IDC_SLIDER);
        ASSERT_TRUE(slider);
        EXPECT_EQ(slider->minimum(), 0);
        EXPECT_EQ(slider->maximum(), 12);
        EXPECT_EQ(slider->tickInterval(), 1);
        EXPECT_EQ(slider->singleStep(), 1);
        EXPECT_EQ(slider->pageStep(), 1);
        QSignalSpy changed(&bar, &CDlgDeshakStrength::strengthChanged);
        bar.SetStrength(1);
        EXPECT_EQ(slider->value(), 1);
        // Both calls are just outside 0 to 12 and leave the strength at 1.
        bar.SetStrength(13);
        bar.SetStrength(-1);
        EXPECT_EQ(bar.GetStrength(), 1);
        EXPECT_EQ(changed.count(), 0);
        slider->triggerAction(QAbstractSlider::SliderPageStepAdd);
        EXPECT_EQ(bar.GetStrength(), 2);
        slider->triggerAction(QAbstractSlider::SliderToMaximum);
        EXPECT_EQ(bar.GetStrength(), 12);
        slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        EXPECT_EQ(bar.GetStrength(), 12);
        // Two signals: 1 to 2, then 2 to 12. The single step at 12 has nowhere to go.
        EXPECT_EQ(changed.count(), 2);
    }
    // The fallback of -5 is no possible strength, so a missing entry cannot pass for a stored one.
    EXPECT_EQ(GetProfileInt(QStringLiteral("Browser"), QStringLiteral("DeshakTebureVal"), -5), 12);
}
