#pragma once
// Looks at an album file's content apart from the connection that writes it:
// the file alone, through a reader of its own that takes no lock and never
// writes, and the frames of its write-ahead log by their salts and checksums.
// A look at a large file takes a while: the file's guard makes it on its own
// thread (daofileguard_p.h). Not for use outside src/platform/dao.
#include <QString>

namespace dao_detail {

// The engine's quick check of the file as it is on the disk, without its log:
// in the log's mode the file holds the database as the connection's last fold
// left it. false when the file cannot be read as a database.
[[nodiscard]] bool FileAloneSound(const QString& path);

// Whether another process holds the file in a write transaction of its own
// (the engine's lock of a writer, taken at its first write and kept until its
// commit or rollback): its pages may be in the file while their undo lies in
// its journal, and the file alone is no state of the database until it ends.
// fd: any descriptor of the file this process keeps open (none is opened or
// closed here: a close would drop this process's own locks on the file).
[[nodiscard]] bool AnotherWriterHolds(int fd);

// Whether the log's header and its first `frames` frames are whole: each with
// the header's salts and the running checksum the engine wrote it with.
[[nodiscard]] bool LogFramesSound(const QString& logPath, quint32 frames, int pageSize);

} // namespace dao_detail
