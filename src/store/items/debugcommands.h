#pragma once
// Extra commands for support and testing (an item's internal numbers, a format
// conversion) that some windows offer on a right click made with a particular
// combination of mouse buttons and keys. A switch in the user's settings also
// admits a second, simpler combination.
#include <Qt>

class QMouseEvent;

// Key-state flags of a mouse click, with the values the Windows mouse messages
// use (callers keep and compare them as data).
inline constexpr unsigned MK_LBUTTON = 0x0001;
inline constexpr unsigned MK_RBUTTON = 0x0002;
inline constexpr unsigned MK_SHIFT = 0x0004;
inline constexpr unsigned MK_CONTROL = 0x0008;
inline constexpr unsigned MK_MBUTTON = 0x0010;

// The switch; false at start, loaded from and saved to the profile.
extern bool g_bDebugCommands;

void SetDebugCommandsEnabled(bool enabled);
bool IsDebugCommandsEnabled();

// True when the flags hold the primary combination (both buttons with Shift and
// Ctrl), or when IsDebugClickAlt is true.
bool IsDebugClick(unsigned keyState);
// True only while the switch is on and the flags hold exactly the secondary
// combination (the right button with Shift and Ctrl). Only the four lowest bits
// count in both tests.
bool IsDebugClickAlt(unsigned keyState);

// The key-state flags of a click: the buttons held and the modifier keys down.
// The event's own button counts as held, so that a release reports the click it
// ends just as the press did.
unsigned MouseKeyState(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
unsigned MouseKeyState(const QMouseEvent& event);

// Reads the switch from the profile value "AFAACABCEC" of "Browser" (non-zero =
// on, missing = off) and writes it back as 1 or 0.
void LoadDebugCommandsSetting();
bool SaveDebugCommandsSetting();
