#pragma once
// The registered albums as the profile keeps them: section "Browser", one group
// of five numbered values per album and kind ("LocalDesktopPath0",
// "LocalDesktopLocalDBName0", "LocalDesktopMediaID0", "LocalDesktopVolume0",
// "LocalDesktopReadOnly0", and the same with "NetworkDesktop" and
// "RemovableDesktop"). A kind's list ends at the first empty path; the writer
// always leaves such an empty group after the last album.
#include <QString>

// The size above which an album database is reported as too large.
inline constexpr qint64 kAlbumDbSizeLimit = 1048576000;

// Replaces the desktop manager's registrations by those of the profile, then
// warns about every local and network album database above the size limit.
// A malformed group (a path ending in "/", no local database name, a network
// path that does not begin with "//", a database or local database name that is
// not a plain file name) is passed over: the albums after it are still read, so
// that the next write does not lose them. A removable album whose database file
// is gone is dropped, and its local database deleted. Returns 0.
int LoadDesktopEntries();

// Writes the registrations of the three kinds to the profile, each list followed
// by an empty group; a removable album's path is stored as its file name only.
void SaveDesktopEntries();
