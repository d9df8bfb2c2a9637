#pragma once
// Where the program keeps its per-user data, where its own files and the user's
// documents and desktop lie, and small readers of settings values and desktop
// shortcuts.
//
// The four folder strings are set once at start-up by InitAppPaths and end with
// "/". The user's folders come from QStandardPaths; where it names none, the root
// of the file system stands in, as the executable's drive does on Windows.
#include "platform/settings/profile.h"

#include <QString>
#include <functional>

class COleDateTime;

// The folder of the program's own executable.
extern QString g_ProgramDir;
// The per-user data folder: the application-data folder + "/Tavrenco/Orrinda2/".
extern QString g_UserDataDir;
// The user's documents folder.
extern QString g_MyDocumentsDir;
// The user's desktop folder.
extern QString g_DesktopDir;

// The special-folder numbers the program asks for (the Windows shell's values,
// kept because callers pass them as data).
enum : int {
    CSIDL_PERSONAL = 0x05,
    CSIDL_STARTUP = 0x07,
    CSIDL_DESKTOPDIRECTORY = 0x10,
    CSIDL_APPDATA = 0x1A,
};

// Sets the four folder strings; returns the result of GetDesktopFolder.
bool InitAppPaths();

// The application-data folder + "/Tavrenco" (no trailing "/"), created when
// missing. False when the executable's path cannot be read, or the folder cannot
// be made (also when something other than a folder is in its place).
bool GetMakerDataFolder(QString* folder);
// GetMakerDataFolder + "/Orrinda2/", created when missing; false when either
// folder cannot be made.
bool GetUserDataFolder(QString* folder);
// The documents folder + "/"; nothing is created. False only when the
// executable's path cannot be read.
bool GetMyDocumentsFolder(QString* folder);
// The desktop folder + "/"; nothing is created. False only when the executable's
// path cannot be read.
bool GetDesktopFolder(QString* folder);
// The path of a special folder (no trailing "/"); false, and the string left as
// it was, for a number we do not know or a folder the system names none for.
bool GetSpecialFolderPath(int csidl, QString* path);

// The file's (or folder's) last modification time in local time; false, and the
// value left as it was, when the file's attributes cannot be read.
bool GetFileWriteTime(const QString& path, COleDateTime* time);

// A text value of a settings key, or "" when the key or value is missing or is
// not a text. "%NAME%" references to environment variables are expanded; an
// expansion that needs more than 260 bytes (CP932, with the terminating zero)
// gives "".
QString RegReadString(RegRoot root, const QString& subKey, const QString& valueName);
// A number value of a settings key: the stored text when it is a whole decimal
// or 0x-hexadecimal number that fits in 32 bits (a negative number gives its
// 32-bit pattern), else the default.
quint32 RegReadDword(RegRoot root, const QString& subKey, const QString& valueName, quint32 defaultValue);

// Result codes of GetShortcutTarget, COM style: 0 success, negative failure.
inline constexpr int kShortcutOk = 0;
inline constexpr int kShortcutNotFound = static_cast<int>(0x80070002u); // no such file
inline constexpr int kShortcutAccessDenied = static_cast<int>(0x80070005u); // cannot be read
inline constexpr int kShortcutNoTarget = static_cast<int>(0x80004005u); // not a shortcut, or no target

// Reads the target path of a desktop shortcut (a freedesktop .desktop entry: an
// application's Exec program, or a link's file:// URL). Nothing is run.
int GetShortcutTarget(const QString& shortcutPath, QString* target);
// Writes a desktop shortcut that starts the target with the arguments (a command
// line; double quotes group words) in the working folder. The description is the
// entry's comment and its name is the shortcut file's base name. The show command
// has no counterpart in a desktop entry and is not stored. True when the file was
// written (through a temporary file renamed into place).
bool CreateShortcut(const QString& shortcutPath, const QString& target, const QString& workingFolder,
    const QString& arguments, const QString& description, int showCommand);

// One word of a desktop entry's Exec line, quoted where the entry format asks it
// ("%" doubled); and any value as the entry format stores it (backslash escapes).
QString DesktopExecWord(const QString& word);
QString DesktopEntryValue(const QString& value);

// Tests: replaces the system's answer for the special folders (an empty function
// restores QStandardPaths); the source returns an empty text for "none".
void SetSpecialFolderSourceForTests(std::function<QString(int csidl)> source);
// Tests: the folder that stands in for a special folder the system names none for
// ("/" normally), so that a test need not write to the real root.
void SetFallbackRootForTests(const QString& root);
