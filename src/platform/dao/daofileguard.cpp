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
    m_watch = std::make_unique<CDaoFileWatch>(setup.name, setup.target, m_wakeFd);
    // The file as the open left it: any later change is the connection's own
    // or someone else's.
    (void)readFile(m_file);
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
    m_stop.store(true, std::memory_order_release);
    wake(m_wakeFd);
    {
        const std::lock_guard lock(m_holdLock);
        m_holdChanged.notify_all();
    }
    m_thread.join();
    // Writes held for a look go on (into a file the verdict may have found
    // damaged, which the next write then refuses).
    m_hold.store(false, std::memory_order_release);
    const std::lock_guard lock(m_holdLock);
    m_holdChanged.notify_all();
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
    for (;;) {
        m_ownWrites.fetch_add(1, std::memory_order_seq_cst);
        if (!m_hold.load(std::memory_order_seq_cst))
            return;
        // The guard waits for the file to be still: the write is taken back
        // until its look has ended.
        m_ownWrites.fetch_add(1, std::memory_order_seq_cst);
        std::unique_lock lock(m_holdLock);
        m_holdChanged.notify_all();
        m_holdChanged.wait(lock, [this] { return !m_hold.load(std::memory_order_acquire); });
    }
}

void FileGuard::WriteEnded()
{
    m_ownWrites.fetch_add(1, std::memory_order_seq_cst);
    if (m_turnWanted.exchange(false, std::memory_order_seq_cst))
        wake(m_wakeFd);
    if (m_hold.load(std::memory_order_seq_cst)) {
        const std::lock_guard lock(m_holdLock);
        m_holdChanged.notify_all();
    }
}

void FileGuard::FileRewritten(bool logMode)
{
    m_logMode.store(logMode, std::memory_order_release);
    m_folds.fetch_add(1, std::memory_order_acq_rel);
    // Looked at right after the write ends: a change of someone else's
    // before that look would be taken for this one.
    m_turnWanted.store(true, std::memory_order_seq_cst);
}

void FileGuard::LogCommitted(quint32 frames)
{
    m_logFrames.store(frames, std::memory_order_release);
}

bool FileGuard::BeginFold()
{
    m_foldLock.lock();
    // Nor into a file found damaged: the repair reads file and log apart.
    if (!m_looking && m_verdict.load(std::memory_order_acquire) == Verdict::Sound)
        return true;
    m_foldLock.unlock();
    return false;
}

void FileGuard::EndFold()
{
    m_folds.fetch_add(1, std::memory_order_acq_rel);
    m_turnWanted.store(true, std::memory_order_seq_cst);
    m_foldLock.unlock();
}

void FileGuard::CheckNow()
{
    quint64 mine = 0;
    {
        const std::lock_guard lock(m_askLock);
        mine = ++m_asked;
    }
    wake(m_wakeFd);
    std::unique_lock lock(m_askLock);
    m_answered.wait(lock, [&] { return m_served >= mine; });
}

void FileGuard::run()
{
    std::vector<pollfd> fds;
    for (const int fd : CDaoFileWatch::NoticeDescriptors())
        fds.push_back({fd, POLLIN, 0});
    if (m_wakeFd >= 0)
        fds.push_back({m_wakeFd, POLLIN, 0});
    int quietTurns = 0;
    while (!m_stop.load(std::memory_order_acquire)) {
        quint64 asked = 0;
        {
            const std::lock_guard lock(m_askLock);
            asked = m_asked;
        }
        const bool recheck = std::exchange(m_recheck, false);
        m_quietTurn = recheck || quietTurns >= kQuietTurns;
        observe();
        if (m_recheck)
            continue; // a writer closed the file: once its notices are all read
        if (!m_suspect) {
            {
                const std::lock_guard lock(m_askLock);
                m_served = asked;
            }
            m_answered.notify_all();
        }
        if (m_stop.load(std::memory_order_acquire))
            break;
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
        const std::lock_guard lock(m_askLock);
        m_served = m_asked;
    }
    m_answered.notify_all();
}

void FileGuard::found(Verdict verdict, bool present)
{
    m_present.store(present, std::memory_order_release);
    Verdict sound = Verdict::Sound;
    if (!m_verdict.compare_exchange_strong(sound, verdict, std::memory_order_acq_rel))
        return;
    // Bytes written over the content are marked at once: the program may end
    // before its next write. Another file under the name, or another header,
    // may be the connection's own doing (a compaction puts the new file in
    // place while it still holds the old one): the next write marks it.
    if (present && verdict != Verdict::Damaged)
        CDaoDatabase::MarkDamaged(m_setup.name);
}

void FileGuard::observe()
{
    if (m_verdict.load(std::memory_order_acquire) != Verdict::Sound) {
        m_suspect = false;
        return;
    }
    // The connection's writes counted before the notices are read: every
    // notice of a write that had ended by then is read with them.
    const quint64 before = m_ownWrites.load(std::memory_order_seq_cst);
    CDaoFileWatch::Drain();
    if (before & 1) {
        // In the middle of a write of its own: the notices wait for its end,
        // which calls for the next turn at once, so that a write of someone
        // else's after it is not taken for the connection's.
        m_turnWanted.store(true, std::memory_order_seq_cst);
        if (m_ownWrites.load(std::memory_order_seq_cst) != before)
            wake(m_wakeFd); // it has ended meanwhile
        return;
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
    // A write of the connection's own that started since counts too: the
    // notices just read may be its.
    const quint64 writes = m_ownWrites.load(std::memory_order_seq_cst);
    const quint64 folds = m_folds.load(std::memory_order_acquire);
    const bool logMode = m_logMode.load(std::memory_order_acquire);
    const bool wrote = writes != m_seenWrites;
    const bool folded = folds != m_seenFolds;
    // Kept in the log, the file is written by the connection's folds alone;
    // with the rollback journal by each of its writes.
    const bool ownFile = folded || (!logMode && wrote);

    // The connection keeps writing into the file it opened; when another file
    // has taken its name since, everything written now would be lost with the
    // old one at the close, while each write reported success.
    if (!watching || fresh[CDaoFileWatch::Names]) {
        struct stat named {
        };
        const bool present = ::stat(QFile::encodeName(m_setup.name).constData(), &named) == 0;
        if (!present || quint64(named.st_dev) != m_setup.device || quint64(named.st_ino) != m_setup.inode) {
            found(Verdict::Damaged, present);
            return;
        }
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
        found(Verdict::Damaged, true);
        return;
    }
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
    const bool fileLook = fresh[CDaoFileWatch::ForeignFile]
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
        logLook = m_logFrames.load(std::memory_order_acquire) > 0
            && (fresh[CDaoFileWatch::ForeignLog] || (logChanged && !wrote && !folded));
        m_log = log;
    }
    if (fileLook || logLook)
        look(fileLook, logLook);
}

void FileGuard::look(bool file, bool log)
{
    m_looks.fetch_add(1, std::memory_order_acq_rel);
    quint32 frames = 0;
    {
        // The connection's folds wait for the verdict: a fold would mix the
        // log's pages into a file that may no longer be the database, and
        // start the log again over the frames looked at.
        const std::lock_guard lock(m_foldLock);
        m_looking = true;
        frames = m_logFrames.load(std::memory_order_acquire);
        // A fold since the notices may have carried frames written over into
        // the file.
        if (m_folds.load(std::memory_order_acquire) != m_seenFolds)
            file = true;
    }
    const bool logMode = m_logMode.load(std::memory_order_acquire);
    bool fileSound = true;
    bool logSound = true;
    for (int attempt = 0;; ++attempt) {
        const bool held = m_hold.load(std::memory_order_acquire);
        const quint64 before = m_ownWrites.load(std::memory_order_seq_cst);
        fileSound = !file || FileAloneSound(m_setup.target);
        logSound = !log || frames == 0 || LogFramesSound(m_setup.log, frames, m_setup.pageSize);
        const quint64 after = m_ownWrites.load(std::memory_order_seq_cst);
        // With the rollback journal the connection writes the file itself:
        // a look that one of its writes overlapped may have read a page half
        // written, and only what a look no write overlapped finds counts.
        const bool torn = !logMode && !held && ((before & 1) || before != after);
        if ((fileSound && logSound) || !torn || m_stop.load(std::memory_order_acquire))
            break;
        if (attempt >= 2) {
            // The writes keep tearing the look: they wait for one look, which
            // found the file unsound three times already.
            m_hold.store(true, std::memory_order_seq_cst);
            std::unique_lock lock(m_holdLock);
            m_holdChanged.wait(lock, [this] {
                return (m_ownWrites.load(std::memory_order_seq_cst) & 1) == 0
                    || m_stop.load(std::memory_order_acquire);
            });
        }
    }
    if (m_hold.exchange(false, std::memory_order_seq_cst)) {
        const std::lock_guard lock(m_holdLock);
        m_holdChanged.notify_all();
    }
    {
        const std::lock_guard lock(m_foldLock);
        m_looking = false;
    }
    if (!fileSound)
        found(Verdict::FileContent, true);
    else if (!logSound)
        found(Verdict::LogContent, true);
}

} // namespace dao_detail
