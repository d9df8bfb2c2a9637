#pragma once
#include <QIcon>
// The program's entry among the desktop's applications
// ($XDG_DATA_HOME/applications/orrinda.desktop): what registering the program as
// a server writes, and unregistering removes.
#include <QString>

// Where the entry lies.
QString ApplicationEntryPath();
// Writes the entry for the program file (through a temporary file); true when
// written.
bool RegisterApplicationEntry(const QString& programPath);
// Removes the entry; true when it is gone (also when there was none).
bool UnregisterApplicationEntry();

// The program's icon, drawn at build time beside the program ("orrinda.png");
// the path is empty and the icon null when the file is not there.
QString ApplicationIconPath();
QIcon ApplicationIcon();
