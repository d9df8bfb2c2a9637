#pragma once
// Internal file helpers of repair and compaction: a new file is written beside
// its target and renamed into place only when complete and on disk.
#include <QString>

struct sqlite3;

namespace dao_detail {

// Creates an empty file in the folder of target under a marked name ("." +
// target's name + "." + the mark of workfilename.h) and returns its path; the
// file is held as a work file in use until ReplaceAtomically or RemoveQuietly
// take it, or ReleaseTempBeside after a rename of the caller's own. Throws
// CFileException.
QString MakeTempBeside(const QString& target);
void ReleaseTempBeside(const QString& tmp);
// Gives tmp the permission bits of model (when model exists).
void CopyPermissions(const QString& model, const QString& tmp);
// Flushes tmp to disk and renames it over target, then flushes the folder.
// Throws CFileException; target is unchanged then.
void ReplaceAtomically(const QString& tmp, const QString& target);
// Flushes a file to disk. Throws CFileException.
void SyncFile(const QString& path);
// Removes a file, ignoring failures (used when cleaning up after a failure).
void RemoveQuietly(const QString& path);

// The engine's integrity check: true for a sound database. A check that cannot
// even run counts as damage. The quick check tests the structure of every page
// but not whether each index agrees with its table; enough before a compaction,
// which builds every index anew.
[[nodiscard]] bool IntegrityOk(sqlite3* db, bool quick = false);

} // namespace dao_detail
