#pragma once
// Keeps watch over an album file that a connection writes, on a thread of its
// own: it reads the kernel's notices of the file, its folders and its log, looks
// at the file's name, times and header when something happened, and at its
// whole content (and the log's frames) when something other than the
// connection may have written it. What it finds it keeps in memory, where the
// connection's writes read it: the thread that writes never looks at the disk
// for the watch, and never waits for a look at a large file.
//
// The connection tells the guard of its own writes (a counter it moves before
// and after each) and of its folds of the log into the file, so that changes it
// made itself are not taken for someone else's. Not for use outside
// src/platform/dao.
#include "platform/dao/daofilewatch.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace dao_detail {

class FileGuard
{
public:
    enum class Verdict {
        Sound,
        Damaged, // another file under the name, or a header that is not the database's
        FileContent, // bytes written over the file's pages
        LogContent, // bytes written over the log's committed frames, the file sound
    };
    struct Setup {
        QString name; // as opened (it may be a link)
        QString target; // the file the engine writes
        QString log; // its write-ahead log
        int headerFd = -1; // read-only descriptor of the file, owned by the caller
        int pageSize = 0;
        quint64 device = 0;
        quint64 inode = 0;
    };
    // Takes the file's state as the open left it, on the caller's thread (the
    // open's), and starts watching.
    explicit FileGuard(const Setup& setup);
    ~FileGuard(); // Stop()
    FileGuard(const FileGuard&) = delete;
    FileGuard& operator=(const FileGuard&) = delete;

    // What was found; Sound until something is. Read from memory only.
    [[nodiscard]] Verdict Found() const { return m_verdict.load(std::memory_order_acquire); }
    // Whether a file was under the name when damage was found.
    [[nodiscard]] bool Present() const { return m_present.load(std::memory_order_acquire); }

    // The connection's own writes: before and after each statement or
    // transaction end that may write the file or the log. WriteStarting waits
    // only while the guard holds the writes for a look (see Look).
    void WriteStarting();
    void WriteEnded();
    // The connection switched the file to the log, or otherwise rewrote the
    // file's header itself.
    void FileRewritten(bool logMode);
    // A commit into the log left `frames` committed frames in it.
    void LogCommitted(quint32 frames);
    // A fold of the log into the file may start: false while a look at the
    // content runs, which the fold would mix pages into. After true, EndFold
    // must follow.
    [[nodiscard]] bool BeginFold();
    void EndFold();

    // Looks at the file now, as a notice would have it looked at, and returns
    // once that look and any look at the content it started have ended.
    void CheckNow();
    [[nodiscard]] bool TellsWriters() const { return m_watch && m_watch->TellsWriters(); }
    // How many looks at the content have started since the open.
    [[nodiscard]] quint64 ContentLooks() const { return m_looks.load(std::memory_order_acquire); }
    // Ends the watch; a look at the content still running ends first, so that
    // its verdict decides how the file is closed.
    void Stop();

private:
    struct FileState {
        bool known = false;
        qint64 size = 0;
        qint64 modified = 0;
        qint64 changed = 0;
        unsigned char header[100] = {};
    };
    void run();
    void observe();
    void look(bool file, bool log);
    void found(Verdict verdict, bool present);
    bool readFile(FileState& state) const;

    const Setup m_setup;
    std::unique_ptr<CDaoFileWatch> m_watch;
    int m_wakeFd = -1;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};

    // Written by the connection's thread.
    std::atomic<quint64> m_ownWrites{0}; // odd while one runs
    std::atomic<quint64> m_folds{0};
    std::atomic<bool> m_logMode{false};
    // The guard asks for a turn as soon as the write running ends.
    std::atomic<bool> m_turnWanted{false};
    std::atomic<quint32> m_logFrames{0};
    // Held by a fold, and by the guard while it starts a look.
    std::mutex m_foldLock;
    bool m_looking = false; // under m_foldLock
    // Writes held back for a look that the connection's own writes kept
    // tearing.
    std::atomic<bool> m_hold{false};
    std::mutex m_holdLock;
    std::condition_variable m_holdChanged;

    // The guard's findings.
    std::atomic<Verdict> m_verdict{Verdict::Sound};
    std::atomic<bool> m_present{true};
    std::atomic<quint64> m_looks{0};
    // Requests of CheckNow, and how many of them the guard has answered.
    std::mutex m_askLock;
    std::condition_variable m_answered;
    quint64 m_asked = 0;
    quint64 m_served = 0;

    // The guard thread's own: what it saw at its last look.
    FileState m_file;
    FileState m_log;
    quint64 m_seenWrites = 0;
    quint64 m_seenFolds = 0;
    quint64 m_seen[CDaoFileWatch::KindCount] = {};
    // A header found wrong while another program still wrote: the notices of
    // that turn, kept for the next, and whether the next comes at once.
    bool m_suspect = false;
    bool m_recheck = false;
    bool m_quietTurn = false;
    bool m_carry[CDaoFileWatch::KindCount] = {};
};

} // namespace dao_detail
