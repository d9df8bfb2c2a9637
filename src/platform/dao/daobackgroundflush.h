#pragma once
// A few writes to an open database that return before the disk has them, made
// durable afterwards by a worker of their own. Under a busy disk a single flush
// may take a few hundred milliseconds; made on the thread that writes (the
// window's), it would hold the window that long.
//
// Between the constructor and Flush the connection's commits do not wait for
// the disk, and the log is never folded into the file (a fold is only safe once
// the log it copies is on the disk). Flush gives the connection its own flushes
// back and hands the flush of what was written to the worker, which uses
// descriptors of its own on the file, its journal, its log and their folder:
// the connection itself is only ever used by the thread that made it.
//
// Whatever part of the writes reaches the disk before a crash, the database
// stays whole: each commit in the write-ahead log carries its own checksums and
// is either whole in the log or missing from it, and a switch of the journal to
// the log changes the header of the first page alone, within its first sector,
// with the page's old content in the journal until the switch is done.
// Meant for a few small writes, not for a stream of commits (see
// CDeferredCommitSync for those).
#include <functional>
#include <thread>

class CDaoDatabase;

class CDaoBackgroundFlush
{
public:
    // Holds the database's flushes back; does nothing when the database is not
    // open for writing.
    explicit CDaoBackgroundFlush(CDaoDatabase& database);
    // Flushes what was held back, if Flush was not called, and waits for it.
    ~CDaoBackgroundFlush();
    CDaoBackgroundFlush(const CDaoBackgroundFlush&) = delete;
    CDaoBackgroundFlush& operator=(const CDaoBackgroundFlush&) = delete;

    // Holds the flushes back again after a call that set the connection's own
    // way of flushing (the switch to the log does).
    void Hold();
    // The writes are made: from now on the connection's commits wait for the
    // disk again, and the worker flushes what was written before. `done`, when
    // given, is called on the worker with the outcome (true: on the disk).
    // Called on the thread that made the writes; a second call does nothing.
    void Flush(std::function<void(bool)> done = {});
    // Waits for the worker; true when everything written before Flush is on the
    // disk. Flushes first when Flush was not called.
    bool Wait();

private:
    CDaoDatabase* m_database;
    bool m_holding = false;
    bool m_flushed = false;
    int m_previousSynchronous = 2;
    // Written by the worker, read only after joining it.
    bool m_ok = true;
    std::thread m_worker;
    // The descriptor on the database file itself: its close would drop the
    // connection's locks, so the worker leaves it open.
    int m_fileFd = -1;
};
