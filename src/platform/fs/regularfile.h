#pragma once
// Opening outside files for reading without ever waiting on one that is not a
// file. A pipe, a device or a socket can lie in a folder under any name (a pipe
// named "trap.jpg"); opening a pipe for reading waits for a writer that may never
// come, and a device may never end. The check and the open are one step: the
// name is opened without waiting and the opened object is examined, so nothing
// can be swapped in between.
#include <QString>

class QFile;

// A descriptor for reading of the regular file at path (links followed), opened
// close-on-exec and blocking for the reads that follow; -1 when the path cannot
// be opened or names anything but a regular file.
int OpenRegularFileDescriptor(const QString& path);

// Opens `file` read-only on the regular file at path (the descriptor is owned and
// closed by `file`). false, with `file` left closed, as for the descriptor above.
bool OpenRegularFile(QFile& file, const QString& path);

// Whether path names a regular file (links followed) without opening it.
bool IsRegularFile(const QString& path);
