#include "platform/dao/daofilecheck_p.h"
#include "platform/dao/daofiles_p.h"

#include <QFile>
#include <QUrl>
#include <QtEndian>
#include <fcntl.h>
#include <sqlite3.h>
#include <vector>

namespace dao_detail {

namespace {

constexpr qint64 kLogHeaderBytes = 32;
constexpr qint64 kFrameHeaderBytes = 24;
// The byte a writer of the rollback journal's form locks from its first write
// to its end (the engine's "reserved" byte, after its "pending" byte); no
// reader ever locks it.
constexpr off_t kReservedByte = off_t(0x40000000) + 1;

// The log's running checksum over whole 8-byte steps, in the byte order the
// log's magic number names.
void addChecksum(bool bigEndian, const uchar* data, qint64 size, quint32 sum[2])
{
    for (qint64 i = 0; i + 8 <= size; i += 8) {
        const quint32 a
            = bigEndian ? qFromBigEndian<quint32>(data + i) : qFromLittleEndian<quint32>(data + i);
        const quint32 b
            = bigEndian ? qFromBigEndian<quint32>(data + i + 4) : qFromLittleEndian<quint32>(data + i + 4);
        sum[0] += a + sum[1];
        sum[1] += b + sum[0];
    }
}

} // namespace

bool FileAloneSound(const QString& path)
{
    // No lock taken and nothing written (the connection holds the file
    // exclusively): the reader takes the file as it is. It shares the engine's
    // bookkeeping of the file with the connection, so that its close does not
    // drop the connection's locks.
    const QByteArray uri = "file:" + QUrl::toPercentEncoding(path, "/") + "?immutable=1";
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(
        uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    const bool sound = rc == SQLITE_OK && IntegrityOk(db, true);
    sqlite3_close_v2(db);
    return sound;
}

bool AnotherWriterHolds(int fd)
{
    if (fd < 0)
        return false;
    // Asked of the system's record locks without taking one: the locks of this
    // process's own connections never stand in the way of its own, so only
    // another process's writer answers.
    struct flock probe {
    };
    probe.l_type = F_RDLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = kReservedByte;
    probe.l_len = 1;
    return ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

bool LogFramesSound(const QString& logPath, quint32 frames, int pageSize)
{
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly))
        return false;
    const qint64 frameBytes = kFrameHeaderBytes + pageSize;
    const qint64 need = kLogHeaderBytes + qint64(frames) * frameBytes;
    if (log.size() < need)
        return false;
    const QByteArray header = log.read(kLogHeaderBytes);
    if (header.size() != kLogHeaderBytes)
        return false;
    const auto* h = reinterpret_cast<const uchar*>(header.constData());
    const quint32 magic = qFromBigEndian<quint32>(h);
    if ((magic & ~1u) != 0x377f0682u || qFromBigEndian<quint32>(h + 8) != quint32(pageSize))
        return false;
    const bool bigEndian = magic & 1;
    quint32 sum[2] = {0, 0};
    addChecksum(bigEndian, h, 24, sum);
    if (sum[0] != qFromBigEndian<quint32>(h + 24) || sum[1] != qFromBigEndian<quint32>(h + 28))
        return false;
    const quint32 salt1 = qFromBigEndian<quint32>(h + 16);
    const quint32 salt2 = qFromBigEndian<quint32>(h + 20);
    // A few frames at a time: the log may hold many.
    constexpr int kBatch = 64;
    std::vector<uchar> buffer(size_t(frameBytes) * kBatch);
    for (quint32 done = 0; done < frames;) {
        const quint32 batch = std::min<quint32>(kBatch, frames - done);
        const qint64 bytes = qint64(batch) * frameBytes;
        if (log.read(reinterpret_cast<char*>(buffer.data()), bytes) != bytes)
            return false;
        for (quint32 i = 0; i < batch; ++i) {
            const uchar* f = buffer.data() + qint64(i) * frameBytes;
            if (qFromBigEndian<quint32>(f) == 0 || qFromBigEndian<quint32>(f + 8) != salt1
                || qFromBigEndian<quint32>(f + 12) != salt2)
                return false;
            addChecksum(bigEndian, f, 8, sum);
            addChecksum(bigEndian, f + kFrameHeaderBytes, pageSize, sum);
            if (sum[0] != qFromBigEndian<quint32>(f + 16) || sum[1] != qFromBigEndian<quint32>(f + 20))
                return false;
        }
        done += batch;
    }
    return true;
}

} // namespace dao_detail
