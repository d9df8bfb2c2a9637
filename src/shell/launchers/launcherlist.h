#pragma once
// The launcher list as it is stored: up to 13 registered entries in the profile
// (section "Browser", slots 0 to 13 of "MenuString", "AppName" and "DropImage"),
// and the ready-made entries that "AppReg.dat" in the program folder offers.
#include <QString>
#include <vector>

struct LauncherEntry {
    QString text;
    QString path;
    // Launch flags: a multi-file mode (2, 4, 8) plus a conversion (0x100 ...),
    // or a negative number naming a built-in or known destination.
    int flags = 0;
    bool operator==(const LauncherEntry&) const = default;
};

inline constexpr int kMaxLaunchers = 13;

// The registered entries in list order: slots from 0 until the first empty text
// (a missing "DropImage" reads as 0).
std::vector<LauncherEntry> ReadRegisteredLaunchers();
// Writes the entries into slots 0 on, and every later slot of the 14 empty with
// "DropImage" -100.
bool WriteRegisteredLaunchers(const std::vector<LauncherEntry>& entries);

// The entries of an "AppReg.dat" text (code page 932, lines ending in CR or
// CR LF, "text,path,flags"), leaving out those whose text is registered
// (letter case ignored). Reading stops at the first line without two commas or
// without a CR at its end. A missing or unreadable file offers nothing.
std::vector<LauncherEntry> ParseAppRegDat(
    const QByteArray& bytes, const std::vector<LauncherEntry>& registered);
std::vector<LauncherEntry> ReadAppRegDat(const QString& path, const std::vector<LauncherEntry>& registered);

// The texts and flags of the launch choices.
enum : int {
    kLaunchOneFile = 2,
    kLaunchPerFile = 4,
    kLaunchAllFiles = 8,
    kConvertNone = 0x100,
    kConvertBmp = 0x200,
    kConvertMonoBmp = 0x400,
    kConvertOcr = 0x800,
};

// Where a launcher's program is: a path holding "/" must name an existing file;
// a bare name is looked up on PATH. false when it is not found; *path becomes
// the file found.
bool FindLauncherFile(QString* path);
// The program itself, links resolved, compared exactly.
bool IsSameProgram(const QString& path, const QString& ownProgram);
