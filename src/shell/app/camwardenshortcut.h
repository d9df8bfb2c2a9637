#pragma once
// The camera-watch tool's start-up entry ("カムワーデン.desktop" in the user's
// autostart folder). The tool records where it is installed and its version in
// its settings key; an entry that points elsewhere or at an older copy is
// rewritten to start the installed one. A missing entry stays missing: the user
// removed it.
//
// A running copy of the tool would have to be closed and started again after the
// change. No portable way finds another program's window by its title, so no
// running copy is ever found here: the new entry takes effect at the next log-in,
// and the frame's restart timer is never started from here.
#include <QString>

// The entry's path (the autostart folder is created when missing).
QString CamwardenShortcutPath();
// true when the entry was rewritten.
bool CheckCamwardenShortcut();
