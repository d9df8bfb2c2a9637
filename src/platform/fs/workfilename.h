#pragma once
// The names of the work files this program makes beside a user's files, and
// the files it makes with no name at all.
//
// A work file that must appear whole is best made with no name (O_TMPFILE) and
// linked in once complete: a kill then leaves nothing. Where a name is needed
// (a file system without unnamed files, a file the database engine writes by
// its name), the name ends in a mark only this program makes: twelve random
// hexadecimal digits and eight more that are a check of the name before them.
// A user's file that merely starts like one of ours (".orrinda-copy-notes",
// "5.xml.backup") has no valid check, so no sweep ever takes it.
#include <QByteArray>

// The digits of a mark.
constexpr int kMarkedWorkNameDigits = 20;

// prefix + the mark. The prefix is the name's start up to the mark (a folder
// may come before it: only the part after the last "/" is checked).
QByteArray MarkedWorkName(const QByteArray& prefix);
// Whether name (no folder) is prefix (no folder either) + a mark, followed by nothing or by
// something that starts with one of the characters in `after` ("." for an
// extension, "-" for the database engine's "-journal", "-wal", "-shm").
bool IsMarkedWorkName(const QByteArray& name, const QByteArray& prefix, const char* after = ".-");
// The prefix of a marked name: name without its mark and what follows; empty
// when name carries no valid mark. For sweeps that accept several prefixes.
QByteArray MarkedWorkPrefix(const QByteArray& name);

// Creates a new file under a marked name (prefix + mark + suffix), opened for
// reading and writing with the permissions mode under the umask; its path goes
// to *path. The descriptor, or -1 with errno set.
int CreateMarkedWorkFile(const QByteArray& prefix, const QByteArray& suffix, int mode, QByteArray* path);

// Opens a new file with no name in folder, for reading and writing; -1 with
// errno set where the file system cannot (the caller then makes a named one).
int OpenUnnamedFile(const QByteArray& folder, int mode);
// Gives the unnamed file open as fd the name target, which must be free. 0 or
// the errno value.
int LinkUnnamedFile(int fd, const QByteArray& target);
// Gives the unnamed file open as fd the name target in one step, replacing a
// file there: it is linked under a marked name beside target first (which only
// a kill in the next microseconds could leave, for the sweeps to remove) and
// renamed over target. 0 or the errno value; nothing is left on failure.
int LinkUnnamedFileOver(int fd, const QByteArray& target);
