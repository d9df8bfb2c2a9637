#include "platform/dao/daoexception.h"
#include "platform/dao/daofiles_p.h"
#include "platform/fs/workfilename.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

namespace dao_detail {

namespace {

void syncPath(const QString& path, int flags)
{
    const QByteArray p = QFile::encodeName(path);
    const int fd = ::open(p.constData(), flags | O_CLOEXEC);
    if (fd < 0)
        throw CFileException::FromErrno(errno, path);
    const int rc = ::fsync(fd);
    const int err = errno;
    ::close(fd);
    // Some file systems cannot flush a folder; the rename itself has been done.
    if (rc != 0 && err != EINVAL && err != EROFS && (flags & O_DIRECTORY) == 0)
        throw CFileException::FromErrno(err, path);
}

} // namespace

namespace {

// The work files of the engine made here and not yet put in place or removed,
// each with a descriptor that holds the writer's lock (flock) on it: the
// engine writes them by name and takes no such lock itself, and a sweep of
// the album's folder (in this process or another) removes only files no
// writer holds.
std::mutex g_heldLock;
std::map<QString, int> g_held;

void release(const QString& path)
{
    const std::lock_guard lock(g_heldLock);
    if (const auto it = g_held.find(path); it != g_held.end()) {
        ::close(it->second);
        g_held.erase(it);
    }
}

} // namespace

QString MakeTempBeside(const QString& target)
{
    const QFileInfo info(target);
    // The engine writes the file by its name, so it cannot be made unnamed:
    // it carries this program's mark, for the album's next open to remove
    // should a kill leave it.
    QByteArray path;
    const int fd = CreateMarkedWorkFile(
        QFile::encodeName(info.absolutePath() + QLatin1Char('/') + QLatin1Char('.') + info.fileName()) + '.',
        QByteArray(), 0600, &path);
    if (fd < 0)
        throw CFileException::FromErrno(errno, target);
    (void)::flock(fd, LOCK_EX | LOCK_NB);
    const QString name = QFile::decodeName(path);
    const std::lock_guard lock(g_heldLock);
    g_held[name] = fd;
    return name;
}

void ReleaseTempBeside(const QString& tmp)
{
    release(tmp);
}

void CopyPermissions(const QString& model, const QString& tmp)
{
    if (QFileInfo::exists(model))
        QFile::setPermissions(tmp, QFile::permissions(model));
}

void ReplaceAtomically(const QString& tmp, const QString& target)
{
    syncPath(tmp, O_RDONLY);
    // A log left beside the file belongs to the file being replaced, whose
    // reader has taken it in already: the engine would otherwise replay it
    // into the new file at its next open.
    for (const char* suffix : {"-wal", "-shm"})
        ::unlink(QFile::encodeName(target + QLatin1String(suffix)).constData());
    if (::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(target).constData()) != 0)
        throw CFileException::FromErrno(errno, target);
    release(tmp);
    try {
        syncPath(QFileInfo(target).absolutePath(), O_RDONLY | O_DIRECTORY);
    } catch (const CFileException&) {
        // The new file is in place; a folder that cannot be flushed changes nothing.
    }
}

void SyncFile(const QString& path)
{
    syncPath(path, O_RDONLY);
}

void RemoveQuietly(const QString& path)
{
    ::unlink(QFile::encodeName(path).constData());
    release(path);
}

bool IntegrityOk(sqlite3* db, bool quick)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, quick ? "PRAGMA quick_check" : "PRAGMA integrity_check", -1, &st, nullptr)
        != SQLITE_OK) {
        sqlite3_finalize(st);
        return false;
    }
    bool ok = false;
    int rows = 0;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        ++rows;
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        ok = rows == 1 && text && qstrcmp(text, "ok") == 0;
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE && rows == 1 && ok;
}

} // namespace dao_detail
