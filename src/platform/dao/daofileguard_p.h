#pragma once
// Keeps watch over an album file that a connection writes, on a thread of its
// own: it reads the notices of its own watch (daofilewatch.h), looks at the
// file's times and header when something happened, and at its whole content
// (and the log's frames) when something other than the connection may have
// written it. What it finds it keeps in memory, where the connection's writes
// read it: the thread that writes never looks at the disk for the watch, and
// never waits for a look at a large file unless its own writes kept tearing it.
//
// The connection tells the guard of its own writes and of its folds of the log
// into the file, so that changes it made itself are not taken for someone
// else's. A write of its own spans a whole transaction: between the statements
// of a transaction the file may hold pages of it whose undo lies only in the
// journal, and a look then would judge a file the engine itself would read
// whole. The guard never looks while such a span is open.
//
// Shared between the connection's thread and the guard's thread, all under the
// one lock m_lock, whose one condition m_changed is told of every change:
// - m_writes: the connection's own write spans, counted at their start and
//   end (odd while one is open);
// - m_folds, m_logMode, m_logFrames: the connection's folds of the log into
//   the file, whether it keeps the log, and the frames its last commit left;
// - m_turnWanted: the guard asks to be woken when the open span ends;
// - m_looking: a look at the content runs (a fold waits for its verdict: a
//   fold holds m_lock from BeginFold to EndFold, so no look starts meanwhile);
// - m_hold: a look that the connection's writes kept tearing holds the next
//   write back until it ends;
// - m_verdict, m_looks, m_foreign: what the guard found, how many looks at
//   the content it started, and how many turns heard another program write;
// - m_asked, m_served: requests of CheckNow and how many were answered;
// - m_stop.
// Everything else is the guard thread's own. Not for use outside
// src/platform/dao.
#include "platform/dao/daofilewatch.h"

#include <QString>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace dao_detail {

// Whether `name` still leads to the file open as `fd`. Both calls ask the
// kernel only, never the disk: the name is looked up through every folder on
// the way, so a folder moved or replaced at any depth, a link pointed
// elsewhere and a file renamed over the album all show as another file, or
// none, under the name.
[[nodiscard]] bool NameLeadsTo(const QString& name, int fd);

class FileGuard
{
public:
    enum class Verdict {
        Sound,
        Damaged, // a header that is not the database's
        FileContent, // bytes written over the file's pages
        LogContent, // bytes written over the log's committed frames, the file sound
    };
    struct Setup {
        QString name; // as opened (it may be a link): the name marked damaged
        QString target; // the file the engine writes
        QString log; // its write-ahead log
        int headerFd = -1; // read-only descriptor of the file, owned by the caller
        int pageSize = 0;
    };
    // Takes the file's state as the open left it, on the caller's thread (the
    // open's), makes its watch and only then starts watching.
    explicit FileGuard(const Setup& setup);
    ~FileGuard(); // Stop()
    FileGuard(const FileGuard&) = delete;
    FileGuard& operator=(const FileGuard&) = delete;

    // What was found; Sound until something is. Read from memory only.
    [[nodiscard]] Verdict Found() const;

    // The connection's own write spans. WriteStarting waits only while the
    // guard holds the writes for a look (see look()).
    void WriteStarting();
    void WriteEnded();
    // The connection switched the file to the log, or otherwise rewrote the
    // file's header itself.
    void FileRewritten(bool logMode);
    // A commit into the log left `frames` committed frames in it.
    void LogCommitted(quint32 frames);
    // A fold of the log into the file may start: false while a look at the
    // content runs, which the fold would mix pages into, or after damage was
    // found. After true, EndFold must follow on the same thread.
    [[nodiscard]] bool BeginFold();
    void EndFold();

    // Looks at the file now, as a notice would have it looked at, and returns
    // once that look and any look at the content it started have ended. A
    // file another program is still writing is judged once it has closed it.
    void CheckNow();
    [[nodiscard]] bool TellsWriters() const { return m_tellsWriters; }
    // How many looks at the content have started since the open.
    [[nodiscard]] quint64 ContentLooks() const;
    // How many of its turns heard another program write the file or its log
    // (or, where writers are not told apart, the file written while the
    // connection wrote nothing) since the open.
    [[nodiscard]] quint64 ForeignWrites() const;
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
    // What a look at the content finds; Sound too when it had to wait for
    // the connection's write span (it is then taken again).
    Verdict look(bool file, bool log);
    void found(Verdict verdict);
    bool readFile(FileState& state) const;

    const Setup m_setup;
    std::unique_ptr<CDaoFileWatch> m_watch;
    bool m_tellsWriters = false;
    int m_wakeFd = -1;
    std::thread m_thread;

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    quint64 m_writes = 0;
    quint64 m_folds = 0;
    bool m_logMode = false;
    quint32 m_logFrames = 0;
    bool m_turnWanted = false;
    bool m_looking = false;
    bool m_hold = false;
    Verdict m_verdict = Verdict::Sound;
    quint64 m_looks = 0;
    quint64 m_foreign = 0;
    quint64 m_asked = 0;
    quint64 m_served = 0;
    bool m_stop = false;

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
    // Looks wanted that a write span or a busy writer put off.
    bool m_pendingFile = false;
    bool m_pendingLog = false;
};

} // namespace dao_detail
