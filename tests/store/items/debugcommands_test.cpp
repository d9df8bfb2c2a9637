#include "platform/settings/profile.h"
#include "store/items/debugcommands.h"
#include "support/testenv.h"

#include <QMouseEvent>
#include <gtest/gtest.h>

namespace {

class DebugCommands : public ::testing::Test
{
protected:
    void TearDown() override
    {
        SetDebugCommandsEnabled(false);
        DeleteProfileEntry(QStringLiteral("Browser"), QStringLiteral("AFAACABCEC"));
    }
};

} // namespace

TEST_F(DebugCommands, CombinationsWithTheSwitchOffAndOn)
{
    constexpr unsigned L = MK_LBUTTON, R = MK_RBUTTON, S = MK_SHIFT, C = MK_CONTROL, M = MK_MBUTTON;
    const struct {
        unsigned flags;
        bool clickOff, altOff; // switch off
        bool clickOn, altOn; // switch on
    } cases[] = {
        {L | R | S | C, true, false, true, false}, // primary
        {L | R | S | C | M | 0x20, true, false, true, false}, // other bits do not matter
        {R | S | C, false, false, true, true}, // secondary
        {R | S | C | M | 0x100, false, false, true, true}, // other bits do not matter
        {R, false, false, false, false}, // a plain right click
        {R | S, false, false, false, false},
        {R | C, false, false, false, false},
        {L | S | C, false, false, false, false},
        {L | R, false, false, false, false},
        {L | R | S, false, false, false, false},
        {0, false, false, false, false},
    };
    for (const auto& c : cases) {
        SetDebugCommandsEnabled(false);
        EXPECT_FALSE(IsDebugCommandsEnabled());
        EXPECT_EQ(IsDebugClick(c.flags), c.clickOff) << std::hex << c.flags;
        EXPECT_EQ(IsDebugClickAlt(c.flags), c.altOff) << std::hex << c.flags;
        SetDebugCommandsEnabled(true);
        EXPECT_TRUE(IsDebugCommandsEnabled());
        EXPECT_EQ(IsDebugClick(c.flags), c.clickOn) << std::hex << c.flags;
        EXPECT_EQ(IsDebugClickAlt(c.flags), c.altOn) << std::hex << c.flags;
    }
}

TEST_F(DebugCommands, KeyStateOfQtMouseEvents)
{
    const QPointF at(5, 5);
    const Qt::KeyboardModifiers sc = Qt::ShiftModifier | Qt::ControlModifier;
    // A right press with the left button held, Shift and Ctrl: the primary combination.
    const QMouseEvent press(
        QEvent::MouseButtonPress, at, at, Qt::RightButton, Qt::LeftButton | Qt::RightButton, sc);
    EXPECT_EQ(MouseKeyState(press), MK_LBUTTON | MK_RBUTTON | MK_SHIFT | MK_CONTROL);
    EXPECT_TRUE(IsDebugClick(MouseKeyState(press)));
    // The release no longer holds the right button, but the click it ends still counts.
    const QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::RightButton, Qt::NoButton, sc);
    EXPECT_EQ(MouseKeyState(release), MK_RBUTTON | MK_SHIFT | MK_CONTROL);
    // Alt and the middle button map to nothing the tests look at.
    const QMouseEvent other(QEvent::MouseButtonPress, at, at, Qt::MiddleButton,
        Qt::MiddleButton | Qt::RightButton, Qt::AltModifier | Qt::ControlModifier);
    EXPECT_EQ(MouseKeyState(other), MK_MBUTTON | MK_RBUTTON | MK_CONTROL);
}

TEST_F(DebugCommands, SwitchIsKeptInTheProfile)
{
    // The same switch the preferences write: one name for it everywhere.
    const QString section = QStringLiteral("Browser"), entry = QStringLiteral("DEBDEDEBDA");
    SetDebugCommandsEnabled(true);
    LoadDebugCommandsSetting(); // missing: off
    EXPECT_FALSE(g_bDebugCommands);

    WriteProfileInt(section, entry, 5); // any non-zero value: on
    LoadDebugCommandsSetting();
    EXPECT_TRUE(g_bDebugCommands);

    ASSERT_TRUE(SaveDebugCommandsSetting());
    EXPECT_EQ(GetProfileString(section, entry), QStringLiteral("1"));
    SetDebugCommandsEnabled(false);
    ASSERT_TRUE(SaveDebugCommandsSetting());
    EXPECT_EQ(GetProfileString(section, entry), QStringLiteral("0"));
    LoadDebugCommandsSetting();
    EXPECT_FALSE(g_bDebugCommands);
}
