#include "store/db/enginelogs.h"

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The engine locks these bytes of the database file: the pending byte, the
// reserved byte and the shared range after them (its documented file format).
constexpr off_t kLockBytesStart = 0x40000000;
constexpr off_t kLockBytesLength = 2 + 510;
// In the log index, every connection holds a read lock on this byte while it
// has the log open; the last one to close takes it alone and removes the log.
constexpr off_t kIndexLivenessByte = 128;

const char* const kLogSuffixes[] = {"-wal", "-shm", "-journal"};

// Whether anyone holds a lock that overlaps the range. An open file
// description's lock test sees the locks of this process as well as those of
// others, where the classic test would hide this process's own.
bool lockedRange(const QString& path, off_t start, off_t length)
{
    const int fd
        = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {
    };
    bool locked = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        struct flock probe {
        };
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        probe.l_start = start;
        probe.l_len = length;
        locked = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    }
    ::close(fd);
    return locked;
}

} // namespace

bool EngineFilesInUse(const QString& dbPath)
{
    if (dbPath.isEmpty())
        return false;
    return lockedRange(dbPath, kLockBytesStart, kLockBytesLength)
        || lockedRange(dbPath + QStringLiteral("-shm"), kIndexLivenessByte, 1);
}

void RemoveEngineLogs(const QString& dbPath)
{
    if (dbPath.isEmpty())
        return;
    for (const char* suffix : kLogSuffixes) {
        const QByteArray native = QFile::encodeName(dbPath + QLatin1String(suffix));
        struct stat st {
        };
        if (::lstat(native.constData(), &st) == 0 && S_ISREG(st.st_mode))
            (void)::unlink(native.constData());
    }
}
