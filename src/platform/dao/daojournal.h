#pragma once
// The journal of an album database. A file is always left in the rollback
// journal's format: a file found in the write-ahead log's (a process that ended
// without closing it) is taken back to the rollback journal by every open that
// may write, its log folded into it, and the close takes a file opened with the
// log back too. So a closed database is one file, whole, whatever copies, backs
// up or reads it next.
#include <QString>

class CDaoDatabase;

// Switches an open, writable, exclusive database to the write-ahead log for as
// long as it stays open: a commit then flushes the log once instead of the
// journal and the file about four times, and every commit is as durable as
// before. false when the engine refused: the rollback journal serves as before.
[[nodiscard]] bool UseWriteAheadLog(CDaoDatabase& database);
[[nodiscard]] bool UsesWriteAheadLog(const CDaoDatabase& database);

// Whether the path lies on a local fixed disk (or a RAM disk), where an album
// takes the write-ahead log; a removable, optical or network medium keeps the
// rollback journal, whose file alone is whole at any moment.
[[nodiscard]] bool OnLocalFixedDisk(const QString& path);
