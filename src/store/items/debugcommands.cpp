/*
 * Turns mouse events into Windows-style key-state flags and tests them for the click combinations
 * that admit the extra commands. MouseKeyState builds the flags and the two click tests read them.
 * The shared switch g_bDebugCommands, which the profile functions load and save, decides whether
 * the secondary combination counts.
 */
#include "store/items/debugcommands.h"

#include "platform/settings/profile.h"

#include <QMouseEvent>

bool g_bDebugCommands = false;

namespace {

constexpr unsigned kCountedBits = MK_LBUTTON | MK_RBUTTON | MK_SHIFT | MK_CONTROL;
constexpr unsigned kPrimary = MK_LBUTTON | MK_RBUTTON | MK_SHIFT | MK_CONTROL;
constexpr unsigned kSecondary = MK_RBUTTON | MK_SHIFT | MK_CONTROL;

const QString kSection = QStringLiteral("Browser");
// The one name of the switch, read and written by the frame's settings too.
const QString kEntry = QStringLiteral("DEBDEDEBDA");

} // namespace

void SetDebugCommandsEnabled(bool enabled)
{
    g_bDebugCommands = enabled;
}

bool IsDebugCommandsEnabled()
{
    return g_bDebugCommands;
}

bool IsDebugClick(unsigned keyState)
{
    // Masking with kPrimary ignores the middle button: 0x1F passes just as 0x0F does.
    return (keyState & kPrimary) == kPrimary || IsDebugClickAlt(keyState);
}

bool IsDebugClickAlt(unsigned keyState)
{
    // The mask keeps the left button in the comparison, so 0x0E passes and 0x0F does not.
    return g_bDebugCommands && (keyState & kCountedBits) == kSecondary;
}

unsigned MouseKeyState(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    unsigned state = 0;
    if (buttons & Qt::LeftButton)
        state |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        state |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        state |= MK_MBUTTON;
    if (modifiers & Qt::ShiftModifier)
        state |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        state |= MK_CONTROL;
    return state;
}

unsigned MouseKeyState(const QMouseEvent& event)
{
    // On a release, buttons() no longer contains the button that went up.
    return MouseKeyState(event.buttons() | event.button(), event.modifiers());
}

void LoadDebugCommandsSetting()
{
    g_bDebugCommands = GetProfileInt(kSection, kEntry, 0) != 0;
}

bool SaveDebugCommandsSetting()
{
    return WriteProfileInt(kSection, kEntry, g_bDebugCommands ? 1 : 0);
}
