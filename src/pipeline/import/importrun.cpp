#include "pipeline/import/importrun.h"

#include "platform/dao/daoexception.h"
#include "platform/dao/daoworkspace.h"
#include "store/db/dbdatabase.h"
#include "store/files/filefunctions.h"

#include <QFile>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sqlite3.h>
#include <unistd.h>
#include <utility>

namespace {

std::mutex g_runsMutex;
std::vector<std::pair<const CdbDatabase*, CImportRun*>> g_runs;

std::atomic<ImportFileFlush> g_flush{nullptr};
std::atomic<ImportStepHook> g_stepHook{nullptr};

// Puts a file's data on the disk; 0 or the errno value of the failure.
int flushFile(int fd)
{
    if (const ImportFileFlush flush = g_flush.load())
        return flush(fd);
    if (::fdatasync(fd) == 0 || errno == EINVAL)
        return 0;
    return errno != 0 ? errno : EIO;
}

QByteArray folderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
}

// Gives a file of a page its name: an item's file only where the name is still
// free, as the store itself would have it. 0 or the errno value.
int nameFile(const QByteArray& temp, const QByteArray& target, bool replace)
{
    if (replace)
        return ::rename(temp.constData(), target.constData()) == 0 ? 0 : errno;
    return RenameNoReplace(QFile::decodeName(temp), QFile::decodeName(target));
}

// The names on the disk before the rows that name them. 0 or the errno value
// of the first folder that could not be flushed.
int flushFolders(const std::set<QByteArray>& folders)
{
    for (const QByteArray& folder : folders) {
        const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int err = fd < 0 ? errno : (::fsync(fd) == 0 || errno == EINVAL ? 0 : errno);
        if (fd >= 0)
            ::close(fd);
        if (err != 0)
            return err;
    }
    return 0;
}

// The one step by which a noted file of a page takes its name, in a run and for
// a page on its own alike: the name, then the file's state under it noted in
// the journal, which is all that proves the file the import's own should a kill
// come before the commit. 0 or the errno value; *named says whether the name
// was taken (a failed note leaves it named, for the caller to take back).
int nameNoted(qint32 itemNo, int fd, const QByteArray& temp, const QByteArray& target, bool replace,
    CImportJournal& journal, bool* named)
{
    if (const int err = nameFile(temp, target, replace); err != 0)
        return err;
    *named = true;
    return journal.Named(itemNo, fd, target);
}

// After the names of a group or page: the names and the notes of their
// states on the disk before the rows that name them. 0 or the errno value.
int flushNamed(const std::set<QByteArray>& folders, CImportJournal& journal)
{
    if (const int err = flushFolders(folders); err != 0)
        return err;
    return journal.Flush();
}

} // namespace

void SetImportFileFlush(ImportFileFlush flush)
{
    g_flush.store(flush);
}

void SetImportStepHook(ImportStepHook hook)
{
    g_stepHook.store(hook);
}

void PassImportStep(ImportStep step)
{
    if (const ImportStepHook hook = g_stepHook.load())
        hook(step);
}

CFileFlusher::CFileFlusher(int workers)
{
    for (int i = 0; i < workers; ++i)
        m_workers.emplace_back([this] { work(); });
}

CFileFlusher::~CFileFlusher()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

std::shared_ptr<CFileFlusher::Ticket> CFileFlusher::Post(int fd)
{
    auto ticket = std::make_shared<Ticket>();
    ticket->fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (ticket->fd < 0)
        return nullptr;
    {
        const std::lock_guard lock(m_mutex);
        m_queue.push_back(ticket);
    }
    m_wake.notify_one();
    return ticket;
}

int CFileFlusher::Wait(const std::shared_ptr<Ticket>& ticket)
{
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [&] { return ticket->done; });
    return ticket->error;
}

void CFileFlusher::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        if (m_queue.empty())
            return; // stopped, with every file handed over flushed
        const std::shared_ptr<Ticket> ticket = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        const int error = flushFile(ticket->fd);
        ::close(ticket->fd);
        lock.lock();
        ticket->fd = -1;
        ticket->error = error;
        ticket->done = true;
        m_done.notify_all();
    }
}

CPendingPageFiles::~CPendingPageFiles()
{
    Discard();
}

CPendingPageFiles::CPendingPageFiles(CPendingPageFiles&& other) noexcept
    : m_run(other.m_run)
    , m_files(std::exchange(other.m_files, {}))
    , m_itemNo(other.m_itemNo)
    , m_finish(std::exchange(other.m_finish, {}))
{
}

void CPendingPageFiles::Add(int fd, const QString& temp, const QString& target, bool replace)
{
    File file;
    file.temp = QFile::encodeName(temp);
    file.target = QFile::encodeName(target);
    file.replace = replace;
    file.fd = fd >= 0 ? fd : ::open(file.temp.constData(), O_RDONLY | O_CLOEXEC);
    HoldWorkFile(file.fd);
    // The write-out begins now, while the import goes on; the group's end
    // finds it done or under way.
    if (file.fd >= 0 && m_run)
        file.flush = m_run->m_flusher.Post(file.fd);
    else if (file.fd >= 0)
        ::sync_file_range(file.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    m_files.push_back(std::move(file));
}

QString CPendingPageFiles::TemporaryOf(const QString& target) const
{
    const QByteArray name = QFile::encodeName(target);
    for (const File& file : m_files)
        if (file.target == name)
            return QFile::decodeName(file.temp);
    return QString();
}

void CPendingPageFiles::Keep()
{
    for (File& file : m_files)
        if (file.fd >= 0)
            ::close(file.fd);
    m_files.clear();
}

void CPendingPageFiles::Discard()
{
    for (File& file : m_files) {
        if (file.fd >= 0)
            ::close(file.fd);
        if (file.renamed)
            ::unlink(file.target.constData());
        else
            ::unlink(file.temp.constData());
    }
    m_files.clear();
}

int CPendingPageFiles::NameAlone(qint32 itemNo, CImportJournal& journal)
{
    m_itemNo = itemNo;
    // Every file whole on the disk before any of its names.
    for (File& file : m_files) {
        const int err = file.fd < 0 ? EBADF : flushFile(file.fd);
        if (err != 0)
            return err;
    }
    for (File& file : m_files)
        if (const int err = journal.Note(itemNo, file.fd, file.target); err != 0)
            return err;
    if (const int err = journal.Flush(); err != 0)
        return err;
    std::set<QByteArray> folders;
    for (File& file : m_files) {
        if (const int err
            = nameNoted(itemNo, file.fd, file.temp, file.target, file.replace, journal, &file.renamed);
            err != 0)
            return err;
        folders.insert(folderOf(file.target));
    }
    return flushNamed(folders, journal);
}

CImportRun::CImportRun(CdbDatabase& db, int groupPages)
    : m_db(db)
    , m_recovered(RecoverInterruptedImports(&db))
    , m_journal(db.m_strPath, CImportJournal::Run)
    , m_logFlush(db)
    , m_groupPages(std::max(1, groupPages))
{
    m_underWay.emplace();
    const std::lock_guard lock(g_runsMutex);
    g_runs.emplace_back(&db, this);
}

CImportRun::~CImportRun()
{
    (void)Finish(); // a failure was the caller's to ask for
    const std::lock_guard lock(g_runsMutex);
    g_runs.erase(
        std::remove_if(g_runs.begin(), g_runs.end(), [this](const auto& run) { return run.second == this; }),
        g_runs.end());
}

CImportRun* CImportRun::ActiveFor(const CdbDatabase* db)
{
    const std::lock_guard lock(g_runsMutex);
    for (const auto& [owner, run] : g_runs)
        if (owner == db)
            return run;
    return nullptr;
}

bool CImportRun::Finish()
{
    if (m_ended)
        return m_finishResult;
    m_ended = true;
    const bool closed = CloseGroup();
    const bool flushed = m_logFlush.Finish();
    m_finishResult = closed && flushed;
    return m_finishResult;
}

bool CImportRun::MakeRoom()
{
    if (!m_groupOpen)
        return true;
    // A group whose transaction the engine has ended by itself (a failed
    // statement) has lost its rows: it ends now, with its files.
    const bool alive = m_db.IsOpen() && sqlite3_get_autocommit(m_db.EngineHandle()) == 0;
    if (alive && int(m_pages.size()) < m_groupPages && m_groupBytes < kGroupBytes) {
        // The work the pages before the last left running (their thumbnails,
        // made on two threads) has had the time of a whole page since; the
        // last page's goes on while this one is made.
        finishPages(true, 1);
        return true;
    }
    return CloseGroup();
}

bool CImportRun::JoinGroup()
{
    if (m_ended)
        return false;
    if (m_groupOpen)
        return true;
    if (!m_db.IsOpen() || m_db.m_pWorkspace->GetTransactionDepth() != 0)
        return false;
    try {
        m_db.m_pWorkspace->BeginTrans();
    } catch (const CDaoException& e) {
        m_db.m_strError = e.m_strDescription;
        return false;
    }
    m_groupOpen = true;
    return true;
}

void CImportRun::AddPage(qint32 itemNo, CPendingPageFiles&& files, qint64 bytes)
{
    files.m_itemNo = itemNo;
    m_pages.push_back(std::move(files));
    m_groupBytes += bytes;
}

void CImportRun::finishPages(bool write, size_t leaveLast)
{
    const size_t count = m_pages.size() > leaveLast ? m_pages.size() - leaveLast : 0;
    for (size_t i = 0; i < count; ++i) {
        CPendingPageFiles& page = m_pages[i];
        if (!page.m_finish)
            continue;
        const std::function<bool(bool)> finish = std::exchange(page.m_finish, {});
        if (finish(write) || !write)
            continue;
        // A page refused by its own work is no failure of the run: it goes,
        // and what is left of it (nothing) stays in the group.
        dropPage(page);
        page.m_itemNo = 0;
    }
}

void CImportRun::dropPage(CPendingPageFiles& page)
{
    // Inside the group's transaction: the rows go with it or are never kept.
    if (page.m_itemNo > 0)
        (void)m_db.DeleteItem(page.m_itemNo);
    page.Discard();
    // Its work left running is waited for; nothing of it is written.
    page.m_finish = nullptr;
}

void CImportRun::takeBackRenamed()
{
    for (CPendingPageFiles& page : m_pages)
        page.Discard();
    m_pages.clear();
}

bool CImportRun::CloseGroup()
{
    if (!m_groupOpen)
        return true;
    m_groupOpen = false;
    m_groupBytes = 0;
    bool kept = true;
    const auto fail = [&](int err) {
        kept = false;
        m_errno = err;
        m_db.m_strError = QString::fromLocal8Bit(std::strerror(err));
    };

    // Every file whole on the disk before any of its names or rows. A page
    // whose file cannot be kept loses its rows; the others stay.
    for (CPendingPageFiles& page : m_pages) {
        int failure = 0;
        for (CPendingPageFiles::File& file : page.m_files) {
            int err = 0;
            if (file.fd < 0)
                err = EBADF;
            else if (file.flush)
                err = m_flusher.Wait(file.flush);
            else
                err = flushFile(file.fd);
            if (err != 0 && failure == 0)
                failure = err;
        }
        if (failure != 0) {
            fail(failure);
            dropPage(page);
        }
    }

    // The work the pages left running (the last thumbnails) has gone on while
    // the files were put on the disk; it ends before any of them takes its name.
    finishPages(m_db.IsOpen() && sqlite3_get_autocommit(m_db.EngineHandle()) == 0, 0);

    // Each file noted before it takes its name; a page that cannot be noted
    // goes, as one whose file cannot be kept.
    for (CPendingPageFiles& page : m_pages) {
        if (page.m_itemNo <= 0)
            continue;
        for (CPendingPageFiles::File& file : page.m_files) {
            if (const int err = m_journal.Note(page.m_itemNo, file.fd, file.target); err != 0) {
                fail(err);
                dropPage(page);
                break;
            }
        }
    }
    const int journalFlushed = m_journal.Flush();
    PassImportStep(ImportStep::GroupNoted);

    // Each file under its name.
    std::set<QByteArray> folders;
    for (CPendingPageFiles& page : m_pages) {
        int failure = journalFlushed;
        for (CPendingPageFiles::File& file : page.m_files) {
            if (failure != 0)
                break;
            const int err = nameNoted(
                page.m_itemNo, file.fd, file.temp, file.target, file.replace, m_journal, &file.renamed);
            if (err != 0) {
                failure = err;
                continue;
            }
            folders.insert(folderOf(file.target));
            PassImportStep(ImportStep::FileNamed);
        }
        if (failure != 0) {
            fail(failure);
            dropPage(page);
        }
    }

    // The names on the disk before the rows that name them.
    bool foldersFlushed = true;
    if (const int err = flushNamed(folders, m_journal); err != 0) {
        fail(err);
        foldersFlushed = false;
    }
    PassImportStep(ImportStep::GroupNamed);

    // The rows of the pages left: none at all when the names may not last, or
    // when the log has failed to keep an earlier commit.
    bool committed = false;
    if (!foldersFlushed || !m_logFlush.Healthy()) {
        if (foldersFlushed)
            fail(EIO);
        try {
            if (m_db.m_pWorkspace->GetTransactionDepth() > 0)
                m_db.m_pWorkspace->Rollback();
        } catch (const CDaoException&) {
            // Ended by the engine meanwhile: nothing of it stays either way.
        }
    } else {
        committed = m_db.Guarded([&] {
            m_db.m_pWorkspace->CommitTrans();
            return true;
        });
        if (!committed) {
            kept = false;
            const QString why = m_db.m_strError;
            try {
                if (m_db.m_pWorkspace->GetTransactionDepth() > 0)
                    m_db.m_pWorkspace->Rollback();
            } catch (const CDaoException&) {
            }
            m_db.m_strError = why;
        }
    }
    if (!committed) {
        // No row names them: the files go again, and with them their note.
        takeBackRenamed();
        m_journal.Clear();
        return false;
    }
    m_logFlush.Committed();
    PassImportStep(ImportStep::GroupCommitted);
    for (CPendingPageFiles& page : m_pages)
        page.Keep();
    m_pages.clear();
    m_journal.Clear();
    return kept;
}
