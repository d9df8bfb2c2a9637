#pragma once
// The mode the user's new files get. A file written under a name of its own
// and renamed into place (QTemporaryFile, a part file) starts readable by its
// owner alone; an output the user keeps is given what the umask leaves of
// read and write for everyone, as a file the program creates directly is.
#include <QString>
#include <sys/types.h>

// The process's umask, read without changing it.
mode_t CurrentUmask();

// 0666 less the umask.
mode_t NewFileMode();

// Gives the file at path the mode of a new file; false when it cannot.
bool GiveNewFileMode(const QString& path);
