#include "platform/dao/daobackgroundflush.h"

#include "platform/dao/daodatabase.h"

#include <QByteArray>
#include <cerrno>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>
#include <vector>

namespace {

int synchronousOf(sqlite3* db)
{
    sqlite3_stmt* st = nullptr;
    int value = 2;
    if (sqlite3_prepare_v2(db, "PRAGMA main.synchronous", -1, &st, nullptr) == SQLITE_OK
        && sqlite3_step(st) == SQLITE_ROW)
        value = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return value;
}

void setSynchronous(sqlite3* db, int value)
{
    const QByteArray sql = "PRAGMA main.synchronous=" + QByteArray::number(value);
    (void)sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
}

// A descriptor on each file the writes may have touched that is there now, the
// database file's also in *fileFd. Opened on the writing thread, so that the
// worker flushes these files even when a close removes the log meanwhile (the
// close flushes its own work).
std::vector<int> openWritten(sqlite3* db, int* fileFd)
{
    std::vector<int> fds;
    *fileFd = -1;
    const sqlite3_filename file = sqlite3_db_filename(db, "main");
    if (!file || !*file)
        return fds;
    for (const char* path :
        {sqlite3_filename_journal(file), sqlite3_filename_wal(file), static_cast<const char*>(file)}) {
        if (!path || !*path)
            continue;
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd >= 0)
            fds.push_back(fd);
        if (fd >= 0 && path == static_cast<const char*>(file))
            *fileFd = fd;
    }
    // The folder: a log or journal made by the writes is found there after a
    // crash only once the folder's entry is on the disk.
    QByteArray folder(file);
    const qsizetype slash = folder.lastIndexOf('/');
    folder = slash > 0 ? folder.left(slash) : QByteArray(slash == 0 ? "/" : ".");
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0)
        fds.push_back(dir);
    return fds;
}

} // namespace

CDaoBackgroundFlush::CDaoBackgroundFlush(CDaoDatabase& database)
    : m_database(&database)
{
    if (!database.CanUpdate())
        return;
    m_holding = true;
    Hold();
}

CDaoBackgroundFlush::~CDaoBackgroundFlush()
{
    (void)Wait();
}

void CDaoBackgroundFlush::Hold()
{
    if (!m_holding || m_flushed || !m_database->IsOpen())
        return;
    // What the connection had, or what a call since has set, comes back at
    // Flush.
    sqlite3* db = m_database->EngineHandle();
    if (const int current = synchronousOf(db); current != 0 || !m_database->m_bFlushHeld)
        m_previousSynchronous = current;
    m_database->m_bFlushHeld = true;
    setSynchronous(db, 0);
}

void CDaoBackgroundFlush::Flush(std::function<void(bool)> done)
{
    if (m_flushed)
        return;
    m_flushed = true;
    if (!m_holding || !m_database->IsOpen() || !m_database->m_bFlushHeld) {
        // Nothing held back, or a close has flushed it since.
        if (done)
            done(true);
        return;
    }
    sqlite3* db = m_database->EngineHandle();
    std::vector<int> fds = openWritten(db, &m_fileFd);
    setSynchronous(db, m_previousSynchronous);
    m_database->m_bFlushHeld = false;
    // The object outlives the worker: its destructor joins it.
    m_worker = std::thread([this, fileFd = m_fileFd, fds = std::move(fds), done = std::move(done)] {
        bool ok = true;
        for (const int fd : fds) {
            if (::fdatasync(fd) != 0 && errno != EINVAL)
                ok = false;
            if (fd != fileFd)
                ::close(fd);
        }
        m_ok = ok;
        if (done)
            done(ok);
    });
}

bool CDaoBackgroundFlush::Wait()
{
    Flush();
    if (m_worker.joinable())
        m_worker.join();
    if (m_fileFd >= 0) {
        // Closed with the connection if it is still open (see
        // CDaoDatabase::m_closeAfterConnection), else now.
        if (m_database->IsOpen())
            m_database->m_closeAfterConnection.push_back(m_fileFd);
        else
            ::close(m_fileFd);
        m_fileFd = -1;
    }
    return m_ok;
}
