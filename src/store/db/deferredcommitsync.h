#pragma once
// The commits of a run of imports made without waiting for the disk each time.
// On an album in the write-ahead log, a commit inside the run writes the log
// without flushing it, and a worker flushes it at once while the caller goes on
// with its next file: one file's write-out overlaps the previous file's commit
// instead of following it. The run's end waits for the last flush, so a run
// that has ended has every row it committed on the disk; a row is committed only
// after its file is, so no flushed row names a file that is not.
//
// On an album in the rollback journal every commit stays flushed by itself.
// One run per database at a time; a run is begun and ended on one thread.
#include <QString>
#include <condition_variable>
#include <mutex>
#include <thread>

class CdbDatabase;

class CDeferredCommitSync
{
public:
    explicit CDeferredCommitSync(CdbDatabase& db);
    ~CDeferredCommitSync(); // Finish()
    CDeferredCommitSync(const CDeferredCommitSync&) = delete;
    CDeferredCommitSync& operator=(const CDeferredCommitSync&) = delete;

    // Whether commits are deferred (false: the album keeps flushing each).
    bool Deferring() const { return m_deferring; }
    // Waits for the flush of every commit so far and gives the album back its
    // flushed commits; false when a flush failed (the database's error text
    // says so).
    bool Finish();

    // The run of the database, or nullptr. Commits made through the
    // database while a run is active call Committed.
    static CDeferredCommitSync* ActiveFor(const CdbDatabase* db);
    // Whether every flush so far succeeded; asked before a commit, so that no
    // row is committed into a log the disk no longer keeps.
    bool Healthy();
    // A commit was made: the worker flushes the log.
    void Committed();
    // Whether the flushes of every commit so far have ended, so that Finish
    // would not wait: a caller on the window's thread asks this first.
    bool Flushed();

private:
    void work();

    CdbDatabase& m_db;
    bool m_deferring = false;
    QString m_logPath;
    int m_logFile = -1;
    std::thread m_worker;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    quint64 m_requested = 0; // commits asked to be flushed
    quint64 m_flushed = 0; // commits the last finished flush covered
    bool m_failed = false;
    int m_error = 0;
    bool m_stop = false;
};
