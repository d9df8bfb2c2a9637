#pragma once
// The icon of a launcher entry on the application bar, by its flags; entries
// found on this machine may learn their program's path on the way.
#include <QIcon>
#include <QString>

// flags 0: the settings command's own icon; positive: the program's icon;
// negative: the built-in destination's or the found application's. *path is
// the entry's program path, replaced where the application was found in a
// folder of its own.
QIcon LauncherIcon(int flags, QString* path);
