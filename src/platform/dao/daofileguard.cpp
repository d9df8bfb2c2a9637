#include "platform/dao/daodatabase.h"
#include "platform/dao/daofilecheck_p.h"
#include "platform/dao/daofileguard_p.h"

#include <QFile>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace dao_detail {

bool NameLeadsTo(const QString& name, int fd)
{
    struct stat open {
    };
    struct stat named {
    };
    return ::fstat(fd, &open) == 0 && ::stat(QFile::encodeName(name).constData(), &named) == 0
        && open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

namespace {

// Between notices the guard looks at the file's times this often: a write
// through a shared mapping sends no notice, and a file on a network file
// system sends none at all.
constexpr int kTurnMs = 500;
// A header found wrong while another program wrote, which has not closed the
// file since, is taken for damage after this many turns without a notice: a
// copy put back over the file may stall under load.
constexpr int kQuietTurns = 4;

qint64 modifiedNs(const struct stat& st)
{
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

qint64 changedNs(const struct stat& st)
{
    return qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
}

void wake(int fd)
{
    if (fd < 0)
        return;
    const uint64_t one = 1;
    (void)!::write(fd, &one, sizeof one);
}

} // namespace

FileGuard::FileGuard(const Setup& setup)
    : m_setup(setup)
    , m_wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    m_watch = std::make_unique<CDaoFileWatch>(setup.target);
    m_tellsWriters = m_watch->TellsWriters();
    // The file as the open left it: any later change is the connection's own
    // or someone else's.
    (void)readFile(m_file);
    // Only now, with everything it reads made: the thread is the watch's one
    // reader from here on.
    m_thread = std::thread([this] { run(); });
}

FileGuard::~FileGuard()
{
    Stop();
    m_watch.reset();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

void FileGuard::Stop()
{
    if (!m_thread.joinable())
        return;
    {
        const std::lock_guard lock(m_lock);
        m_stop = true;
    }
    m_changed.notify_all();
    wake(m_wakeFd);
    m_thread.join();
    // Writes held for a look go on (into a file the verdict may have found
    // damaged, which the next write then refuses).
    {
        const std::lock_guard lock(m_lock);
        m_hold = false;
    }
    m_changed.notify_all();
}

FileGuard::Verdict FileGuard::Found() const
{
    const std::lock_guard lock(m_lock);
    return m_verdict;
}

quint64 FileGuard::ContentLooks() const
{
    const std::lock_guard lock(m_lock);
    return m_looks;
}

quint64 FileGuard::ForeignWrites() const
{
    const std::lock_guard lock(m_lock);
    return m_foreign;
}

bool FileGuard::readFile(FileState& state) const
{
    struct stat st {
    };
    state.known = m_setup.headerFd >= 0 && ::fstat(m_setup.headerFd, &st) == 0;
    if (!state.known)
        return false;
    state.size = qint64(st.st_size);
    state.modified = modifiedNs(st);
    state.changed = changedNs(st);
    std::memset(state.header, 0, sizeof state.header);
    return ::pread(m_setup.headerFd, state.header, sizeof state.header, 0) == ssize_t(sizeof state.header);
}

void FileGuard::WriteStarting()
{
    std::unique_lock lock(m_lock);
    // The guard waits for the file to be still: the write waits until its
    // look has ended.
    m_changed.wait(lock, [this] { return !m_hold || m_stop; });
    ++m_writes;
}

void FileGuard::WriteEnded()
{
    bool turn = false;
    {
        const std::lock_guard lock(m_lock);
        ++m_writes;
        turn = std::exchange(m_turnWanted, false);
    }
    m_changed.notify_all(); // a look held for this write's end
    if (turn)
        wake(m_wakeFd);
}

void FileGuard::FileRewritten(bool logMode)
{
    const std::lock_guard lock(m_lock);
    m_logMode = logMode;
    ++m_folds;
    // Looked at right after the write ends: a change of someone else's
    // before that look would be taken for this one.
    m_turnWanted = true;
}

void FileGuard::LogCommitted(quint32 frames)
{
    const std::lock_guard lock(m_lock);
    m_logFrames = frames;
}

bool FileGuard::BeginFold()
{
    m_lock.lock();
    // Nor into a file found damaged: the repair reads file and log apart.
    if (!m_looking && m_verdict == Verdict::Sound)
        return true;
    m_lock.unlock();
    return false;
}

void FileGuard::EndFold()
{
    // The next commit starts the log again from its first frame.
    m_logFrames = 0;
    ++m_folds;
    m_turnWanted = true;
    m_lock.unlock();
}

void FileGuard::CheckNow()
{
    std::unique_lock lock(m_lock);
    const quint64 mine = ++m_asked;
    lock.unlock();
    wake(m_wakeFd);
    lock.lock();
    m_changed.wait(lock, [&] { return m_served >= mine || m_stop; });
}

void FileGuard::run()
{
    std::vector<pollfd> fds;
    for (const int fd : m_watch->Descriptors())
        fds.push_back({fd, POLLIN, 0});
    if (m_wakeFd >= 0)
        fds.push_back({m_wakeFd, POLLIN, 0});
    int quietTurns = 0;
    for (;;) {
        quint64 asked = 0;
        {
            const std::lock_guard lock(m_lock);
            if (m_stop)
                break;
            asked = m_asked;
        }
        const bool recheck = std::exchange(m_recheck, false);
        m_quietTurn = recheck || quietTurns >= kQuietTurns;
        observe();
        if (m_recheck)
            continue; // a writer closed the file: once its notices are all read
        if (!m_suspect) {
            {
                const std::lock_guard lock(m_lock);
                m_served = asked;
            }
            m_changed.notify_all();
        }
        // Turns without a notice or a call tell that no writer is busy.
        if (::poll(fds.data(), nfds_t(fds.size()), kTurnMs) == 0)
            ++quietTurns;
        else
            quietTurns = 0;
        uint64_t count = 0;
        if (m_wakeFd >= 0)
            (void)!::read(m_wakeFd, &count, sizeof count);
    }
    {
        const std::lock_guard lock(m_lock);
        m_served = m_asked;
    }
    m_changed.notify_all();
}

void FileGuard::found(Verdict verdict)
{
    {
        const std::lock_guard lock(m_lock);
        if (m_verdict != Verdict::Sound)
            return;
        m_verdict = verdict;
    }
    // Bytes written over the content are marked at once: the program may end
    // before its next write. Another header may be the connection's own doing
    // (a compaction puts the new file in place while it still holds the old
    // one): the next write marks it.
    // Only the file the name still leads to is marked: where another file took
    // the name meanwhile (one renamed over it), that file is not the damaged
    // one, and the connection's next write or its close finds the name lost
    // and puts what it holds back under it.
    if (verdict != Verdict::Damaged && NameLeadsTo(m_setup.name, m_setup.headerFd))
        CDaoDatabase::MarkDamaged(m_setup.name);
}

void FileGuard::observe()
{
    // The notices read first: every notice of a write that had ended by the
    // time the connection's writes are counted below is among them.
    m_watch->Drain();
    quint64 writes = 0;
    quint64 folds = 0;
    bool logMode = false;
    quint32 logFrames = 0;
    {
        const std::lock_guard lock(m_lock);
        if (m_verdict != Verdict::Sound) {
            m_suspect = false;
            return;
        }
        writes = m_writes;
        if (writes & 1) {
            // Inside a write of its own: the notices wait for its end, which
            // calls for the next turn at once, so that a write of someone
            // else's after it is not taken for the connection's. (What they
            // count stays unseen until then.)
            m_turnWanted = true;
            m_suspect = false;
            return;
        }
        folds = m_folds;
        logMode = m_logMode;
        logFrames = m_logFrames;
    }
    const bool watching = m_watch->Watching();
    // What this turn's notices say, with what a turn that waited for a
    // writer to finish left over.
    bool fresh[CDaoFileWatch::KindCount] = {};
    bool newWrites = false;
    bool closedNow = false;
    for (int k = 0; k < CDaoFileWatch::KindCount; ++k) {
        const quint64 count = m_watch->Count(CDaoFileWatch::Kind(k));
        const bool now = count != m_seen[k];
        m_seen[k] = count;
        if (now && k != CDaoFileWatch::Attributes)
            newWrites = true;
        if (now && k == CDaoFileWatch::FileClosedWritten)
            closedNow = true;
        fresh[k] = now || m_carry[k];
    }
    const bool wrote = writes != m_seenWrites;
    const bool folded = folds != m_seenFolds;
    // Kept in the log, the file is written by the connection's folds alone;
    // with the rollback journal by each of its writes.
    const bool ownFile = folded || (!logMode && wrote);
    if (fresh[CDaoFileWatch::ForeignFile] || fresh[CDaoFileWatch::ForeignLog]
        || (!ownFile && fresh[CDaoFileWatch::FileModified])) {
        const std::lock_guard lock(m_lock);
        ++m_foreign;
    }

    FileState now;
    const bool headerRead = readFile(now);
    bool headerWrong = false;
    if (now.known && m_setup.pageSize > 0) {
        const int pageSize = headerRead ? (now.header[16] << 8 | now.header[17]) : 0;
        headerWrong = !headerRead || std::memcmp(now.header, "SQLite format 3", 16) != 0
            || (pageSize == 1 ? 65536 : pageSize) != m_setup.pageSize;
    }
    // Kept in the log, the file's size and header (the database's change
    // counter among them) are what the last fold left, or someone else wrote
    // the file: a copy of an older state of it put back, or other bytes.
    headerWrong = headerWrong
        || (logMode && !ownFile && m_file.known && now.known
            && (now.size != m_file.size || std::memcmp(now.header, m_file.header, sizeof now.header) != 0));
    if (headerWrong) {
        // Another program may be in the middle of writing the file (a copy of
        // the same bytes put back starts with an empty file): the verdict
        // waits for a quiet turn (the one right after a writer closed the
        // file, or one after two seconds without a notice) that brought no
        // more writes, the last state looked at staying the reference.
        if (newWrites || !m_quietTurn) {
            m_suspect = true;
            m_recheck = closedNow;
            for (int k = 0; k < CDaoFileWatch::KindCount; ++k)
                m_carry[k] = fresh[k];
            return;
        }
        found(Verdict::Damaged);
        m_suspect = false;
        return;
    }
    // A writer that had the file short or its header wrong and has put it
    // back: its bytes are looked at whatever its notices said.
    const bool settled = m_suspect;
    m_suspect = false;
    for (bool& carried : m_carry)
        carried = false;
    m_seenWrites = writes;
    m_seenFolds = folds;
    // Whether anything may have written what the header does not tell: bytes
    // over the middle of the file. Times set with a notice of it are a touch
    // or a backup program's and call for no look; times set without one are
    // a write through a mapping.
    const bool timesChanged
        = m_file.known && now.known && (now.modified != m_file.modified || now.changed != m_file.changed);
    // A program that wrote through a mapping opened the file for writing: the
    // close of its descriptor, with times set but not by a touch, tells its
    // stores from the connection's own writes meanwhile. (A touch opens the
    // file for writing too, and sets the times itself.)
    const bool mappedWrite = watching && timesChanged && !fresh[CDaoFileWatch::Attributes]
        && (!ownFile || fresh[CDaoFileWatch::FileClosedWritten]);
    const bool fileLook = settled || fresh[CDaoFileWatch::ForeignFile]
        || (!ownFile && fresh[CDaoFileWatch::FileModified]) || mappedWrite;
    if (now.known)
        m_file = now;

    bool logLook = false;
    if (logMode && !m_setup.log.isEmpty()) {
        struct stat st {
        };
        FileState log;
        log.known = ::stat(QFile::encodeName(m_setup.log).constData(), &st) == 0;
        if (log.known) {
            log.size = qint64(st.st_size);
            log.modified = modifiedNs(st);
            log.changed = changedNs(st);
        }
        const bool logChanged = log.known != m_log.known
            || (log.known
                && (log.size != m_log.size || log.modified != m_log.modified
                    || log.changed != m_log.changed));
        logLook = logFrames > 0 && (fresh[CDaoFileWatch::ForeignLog] || (logChanged && !wrote && !folded));
        m_log = log;
    }
    const bool fileWanted = fileLook || m_pendingFile;
    const bool logWanted = logLook || m_pendingLog;
    m_pendingFile = m_pendingLog = false;
    if (!fileWanted && !logWanted)
        return;
    const Verdict verdict = look(fileWanted, logWanted);
    if (verdict == Verdict::Sound)
        return;
    // Another program still writing (a copy of the album put back starts
    // with a short file, and is whole only at its end) is judged once it has
    // closed the file, or after a quiet turn.
    const bool writerBusy = !closedNow
        && (fresh[CDaoFileWatch::ForeignFile] || fresh[CDaoFileWatch::ForeignLog]
            || (!ownFile && fresh[CDaoFileWatch::FileModified]));
    if (writerBusy && !m_quietTurn) {
        m_suspect = true;
        m_pendingFile = fileWanted;
        m_pendingLog = logWanted;
        for (int k = 0; k < CDaoFileWatch::KindCount; ++k)
            m_carry[k] = fresh[k];
        return;
    }
    found(verdict);
}

FileGuard::Verdict FileGuard::look(bool file, bool log)
{
    quint32 frames = 0;
    bool logMode = false;
    {
        // The connection's folds wait for the verdict: a fold would mix the
        // log's pages into a file that may no longer be the database, and
        // start the log again over the frames looked at. (A fold running now
        // holds the lock until it ends.)
        const std::lock_guard lock(m_lock);
        ++m_looks;
        m_looking = true;
        frames = m_logFrames;
        logMode = m_logMode;
        // A fold since the notices may have carried frames written over into
        // the file.
        if (m_folds != m_seenFolds)
            file = true;
    }
    bool fileSound = true;
    bool logSound = true;
    bool deferred = false;
    for (int attempt = 0;; ++attempt) {
        quint64 before = 0;
        bool held = false;
        {
            std::unique_lock lock(m_lock);
            // Never a file in the middle of a write span of the connection's:
            // with the rollback journal its pages may be half a transaction's,
            // whose undo lies in the journal. The look waits for the span's
            // end: held, the next span waits for the look; else it is taken
            // again once the span has ended.
            if (!logMode && m_hold)
                m_changed.wait(lock, [this] { return (m_writes & 1) == 0 || m_stop; });
            if (!logMode && (m_writes & 1)) {
                m_turnWanted = true;
                deferred = true;
                break;
            }
            held = m_hold;
            before = m_writes;
        }
        // Nor in the middle of another program's transaction (another user of
        // a shared album): the pages it spilled into the file are undone or
        // completed only at its end, which the look then waits for, taken
        // again at each turn until the writer has let the file go.
        if (file && !logMode && AnotherWriterHolds(m_setup.headerFd)) {
            deferred = true;
            break;
        }
        fileSound = !file || FileAloneSound(m_setup.target);
        logSound = !log || frames == 0 || LogFramesSound(m_setup.log, frames, m_setup.pageSize);
        const std::lock_guard lock(m_lock);
        // With the rollback journal the connection writes the file itself:
        // a look that one of its writes overlapped may have read a page half
        // written, and only what a look no write overlapped finds counts.
        const bool torn = !logMode && !held && before != m_writes;
        if ((fileSound && logSound) || !torn || m_stop)
            break;
        if (attempt >= 2) {
            // The writes keep tearing the look: they wait for one look, which
            // found the file unsound three times already.
            m_hold = true;
        }
    }
    {
        const std::lock_guard lock(m_lock);
        m_hold = false;
        m_looking = false;
    }
    m_changed.notify_all();
    if (deferred) {
        m_pendingFile = file;
        m_pendingLog = log;
        return Verdict::Sound;
    }
    if (!fileSound)
        return Verdict::FileContent;
    if (!logSound)
        return Verdict::LogContent;
    return Verdict::Sound;
}

} // namespace dao_detail
