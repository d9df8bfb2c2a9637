#pragma once
// The camera-watch tool "カムワーデン", a companion program of the same maker
// that notices a connected camera and starts the import. Its settings key
// ("SOFTWARE\Tavrenco\Camwarden\CamwardenInfo", the user's first, else the
// machine's) names where it is installed ("FullPath"). That path is read from
// outside the program, so it is run only when, with its links resolved, it is
// one of the maker's programs in the program folder, a plain executable file;
// it is started directly, never through a shell, with no arguments, in its own
// folder.
#include <QString>
#include <QStringList>

enum class CamwardenStart {
    Started,
    // No setting, a path outside the list, a file that cannot run, or a start
    // that failed.
    NotStartable,
};

// The programs the setting may name: the maker's camera-watch tool in the
// program folder.
QStringList CamwardenAllowedPaths();
// The installed tool the setting names, when it may run: its resolved path;
// empty otherwise.
QString CamwardenProgram();
// Whether a process of this user runs one of the allowed programs (what a
// window of the tool on the desktop tells on the system it came from).
bool IsCamwardenRunning();
// Starts the tool the setting names, detached.
CamwardenStart StartCamwarden();
