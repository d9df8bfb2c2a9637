// The number edit as a user types into it.
#include "shell/controls/numedit.h"

#include <QTest>
#include <gtest/gtest.h>

TEST(NumEdit, RangeAppliesOnlyWithBothLimitsSet)
{
    const struct {
        int max, min;
        const char* typed;
        const char* shown;
        int value;
    } cases[] = {
        {100, 0, "250", "250", 250}, // a zero limit switches the range off
        {100, 1, "250", "25", 25}, // the third digit would pass 100: refused
        {100, 1, "99", "99", 99}, {0, 0, "123456", "123456", 123456}, {100, 1, "4x", "4", 4}, // only digits
        {100, 1, "-3", "73", 73}, // the refused sign brings the last valid text back
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        QWidget window;
        CNumEdit edit(&window);
        edit.SetValue(7, c.max, c.min);
        EXPECT_EQ(edit.text(), QStringLiteral("7"));
        window.show();
        edit.setFocus();
        edit.selectAll();
        QTest::keyClick(&edit, Qt::Key_Backspace); // an empty text is allowed while editing
        EXPECT_EQ(edit.text(), QString());
        QTest::keyClicks(&edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit.text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(edit.GetValue(), c.value);
    }
}

TEST(NumEdit, RefusedChangeRestoresTheLastValidTextAndEmptyIsRefilledOnLeaving)
{
    QWidget window;
    CNumEdit edit(&window);
    QLineEdit other(&window);
    edit.SetValue(50, 100, 1);
    window.show();
    window.activateWindow();
    edit.setFocus();
    edit.setCursorPosition(2);
    QTest::keyClick(&edit, Qt::Key_0); // 500
    EXPECT_EQ(edit.text(), QStringLiteral("50"));
    EXPECT_EQ(edit.GetValue(), 50);

    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_Delete);
    EXPECT_EQ(edit.text(), QString());
    EXPECT_EQ(edit.GetValue(), 50);
    other.setFocus();
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&edit, &out);
    EXPECT_EQ(edit.text(), QStringLiteral("50"));
}
