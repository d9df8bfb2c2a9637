#pragma once
// The hidden files that writes into an album work in until their results take
// their names: a copy or a staged import (".orrinda-copy-"), a picture saved for
// an item (".orrinda-store-"), a picture saved over its file (".orrinda-save-"),
// and in the side folder an EXIF side file not yet named ("<n>.xml."), each
// followed by this program's mark (see workfilename.h), which no user's file
// that merely looks alike carries.
//
// A process killed on the way leaves them, and nothing else would ever remove
// them: each kill of an import left up to seventeen. A writer holds a lock on
// its work file (flock, exclusive) for as long as the file is its own; a work
// file that can be locked has no writer left and is removed. A lock that cannot
// be asked for at all (a file system without them) leaves the file alone.
//
// Beside this, a sweep that may run while an import of this process is under
// way (ImportWorkScope) — the folder check on a worker, the recovery — stands
// aside: the import's files may be between their writer and the next step
// that locks them. The import itself sweeps before it writes.
#include <QString>

// true for the names of the hidden work files above (not the side folder's).
bool IsWorkFileName(const QString& name);
// true for a side file's work name in the side folder: digits, ".xml.", and
// the mark.
bool IsSideWorkFileName(const QString& name);

// Takes the writer's lock on a work file just made (fd open on it): while this
// descriptor, or one duplicated from it, is open, no sweep removes the file.
void HoldWorkFile(int fd);

// Removes the file at path when it is a regular file (not a link) that no
// writer holds; true when it was removed.
bool RemoveAbandonedWorkFile(const QString& path);

// The work files of folder (no trailing "/") that no writer holds, removed; the
// number removed.
int RemoveAbandonedWorkFiles(const QString& folder);
// The same for the side-file work names in the side folder of the album
// database at dbPath.
int RemoveAbandonedSideWorkFiles(const QString& dbPath);

// While one lives, an import of this process is under way.
class ImportWorkScope
{
public:
    ImportWorkScope();
    ~ImportWorkScope();
    ImportWorkScope(const ImportWorkScope&) = delete;
    ImportWorkScope& operator=(const ImportWorkScope&) = delete;
};
bool ImportWorkUnderWay();
