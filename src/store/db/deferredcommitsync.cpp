#include "store/db/deferredcommitsync.h"

#include "platform/dao/daojournal.h"
#include "store/db/dbdatabase.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>
#include <vector>

namespace {

std::mutex g_runsMutex;
std::vector<std::pair<const CdbDatabase*, CDeferredCommitSync*>> g_runs;

bool setSynchronous(CdbDatabase& db, const char* sql)
{
    sqlite3* handle = db.IsOpen() ? db.EngineHandle() : nullptr;
    return handle && sqlite3_exec(handle, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace

CDeferredCommitSync::CDeferredCommitSync(CdbDatabase& db)
    : m_db(db)
{
    if (!db.IsOpen() || !UsesWriteAheadLog(db) || ActiveFor(&db))
        return;
    const char* file = sqlite3_db_filename(db.EngineHandle(), "main");
    if (!file || !*file)
        return;
    m_logPath = QFile::decodeName(file) + QStringLiteral("-wal");
    // In the log, a commit without its flush is still whole after a crash; it
    // is only the last commits that may be missing until the flush.
    if (!setSynchronous(db, "PRAGMA synchronous=NORMAL"))
        return;
    m_deferring = true;
    {
        const std::lock_guard lock(g_runsMutex);
        g_runs.emplace_back(&db, this);
    }
    m_worker = std::thread([this] { work(); });
}

CDeferredCommitSync::~CDeferredCommitSync()
{
    (void)Finish(); // a failure was the caller's to ask for
}

CDeferredCommitSync* CDeferredCommitSync::ActiveFor(const CdbDatabase* db)
{
    const std::lock_guard lock(g_runsMutex);
    for (const auto& [owner, run] : g_runs)
        if (owner == db)
            return run;
    return nullptr;
}

bool CDeferredCommitSync::Healthy()
{
    const std::lock_guard lock(m_mutex);
    return !m_failed;
}

void CDeferredCommitSync::Committed()
{
    if (!m_deferring)
        return;
    {
        const std::lock_guard lock(m_mutex);
        ++m_requested;
    }
    m_wake.notify_one();
}

bool CDeferredCommitSync::Flushed()
{
    const std::lock_guard lock(m_mutex);
    return m_flushed == m_requested;
}

void CDeferredCommitSync::work()
{
    // The log's own file, flushed through a descriptor of ours: a flush covers
    // the file whoever wrote it. Opened here, not by the caller, which may be
    // the window's thread: a look-up may wait for a busy disk. The engine keeps
    // its log while the album is open; should it not be there, every write of
    // the system is flushed instead.
    m_logFile = ::open(QFile::encodeName(m_logPath).constData(), O_RDONLY | O_CLOEXEC);
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || m_requested > m_flushed; });
        if (m_requested == m_flushed && m_stop)
            return;
        // Every commit asked for so far is in the log: one flush covers them.
        const quint64 target = m_requested;
        lock.unlock();
        bool ok = true;
        if (m_logFile >= 0)
            ok = ::fdatasync(m_logFile) == 0 || errno == EINVAL;
        else
            ::sync();
        const int error = errno;
        lock.lock();
        if (!ok && !m_failed) {
            m_failed = true;
            m_error = error;
        }
        m_flushed = target;
        m_done.notify_all();
    }
}

bool CDeferredCommitSync::Finish()
{
    if (!m_deferring)
        return true;
    m_deferring = false;
    {
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, [this] { return m_flushed == m_requested; });
        m_stop = true;
    }
    m_wake.notify_one();
    m_worker.join();
    if (m_logFile >= 0)
        ::close(m_logFile);
    m_logFile = -1;
    {
        const std::lock_guard lock(g_runsMutex);
        g_runs.erase(std::remove_if(g_runs.begin(), g_runs.end(),
                         [this](const auto& run) { return run.second == this; }),
            g_runs.end());
    }
    // Commits after the run are flushed each again.
    const bool restored = setSynchronous(m_db, "PRAGMA synchronous=FULL");
    if (m_failed) {
        m_db.m_strError = QString::fromLocal8Bit(std::strerror(m_error));
        return false;
    }
    return restored || !m_db.IsOpen();
}
