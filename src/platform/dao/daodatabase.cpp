#include "platform/dao/daodatabase.h"

#include "platform/dao/daoengine_p.h"
#include "platform/dao/daoexception.h"
#include "platform/dao/daofilecheck_p.h"
#include "platform/dao/daofiles_p.h"
#include "platform/dao/daojournal.h"
#include "platform/dao/daorecordset.h"
#include "platform/dao/daoworkspace.h"
#include "platform/fs/volumes.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#ifndef ORRINDA_DB_PASSWORD
#error "ORRINDA_DB_PASSWORD must be set by the build"
#endif

using namespace dao_detail;

namespace {

// The open databases by their engine connection, so that a failure met deep in
// the layer reaches the object (and the file) it concerns. Never destroyed: a
// database object of static storage (the current album's) closes at the
// program's end, after every static made later than itself is gone, and the
// registry is made at the first open.
std::mutex g_openLock;
std::map<sqlite3*, CDaoDatabase*>& openDatabases()
{
    static auto* open = new std::map<sqlite3*, CDaoDatabase*>;
    return *open;
}

// The journal mode of the main database, in lower case; empty when unknown.
QByteArray journalMode(sqlite3* db)
{
    sqlite3_stmt* st = nullptr;
    QByteArray mode;
    if (sqlite3_prepare_v2(db, "PRAGMA main.journal_mode", -1, &st, nullptr) == SQLITE_OK
        && sqlite3_step(st) == SQLITE_ROW)
        mode = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))).toLower();
    sqlite3_finalize(st);
    return mode;
}

qint64 modifiedNs(const struct stat& st)
{
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

qint64 changedNs(const struct stat& st)
{
    return qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
}

// The log commits this many pages before this connection folds it into the file.
constexpr int kCheckpointPages = 1000;

bool isDamageCode(int engineCode)
{
    return (engineCode & 0xFF) == SQLITE_CORRUPT || (engineCode & 0xFF) == SQLITE_NOTADB;
}

} // namespace

QString CDaoDatabase::DamageMarkPath(const QString& path)
{
    return path + QStringLiteral(".damaged");
}

bool CDaoDatabase::IsMarkedDamaged(const QString& path)
{
    return QFileInfo::exists(DamageMarkPath(path));
}

void CDaoDatabase::MarkDamaged(const QString& path)
{
    if (path.isEmpty() || IsMarkedDamaged(path))
        return;
    // Nothing more can be done when not even this small file can be written: the
    // failures go on being reported, and the object knows of the damage.
    QFile mark(DamageMarkPath(path));
    if (mark.open(QIODevice::WriteOnly))
        mark.write("damaged\n");
}

void CDaoDatabase::ClearDamageMark(const QString& path)
{
    QFile::remove(DamageMarkPath(path));
}

void CDaoDatabase::NoteEngineFailure(sqlite3* db, int engineCode)
{
    if (!db || !isDamageCode(engineCode))
        return;
    CDaoDatabase* owner = nullptr;
    {
        const std::lock_guard<std::mutex> lock(g_openLock);
        const auto it = openDatabases().find(db);
        if (it != openDatabases().end())
            owner = it->second;
    }
    if (!owner)
        return;
    owner->m_bDamageSeen = true;
    MarkDamaged(owner->m_strName);
}

namespace {

CDaoDatabase* ownerOf(sqlite3* db)
{
    const std::lock_guard<std::mutex> lock(g_openLock);
    const auto it = openDatabases().find(db);
    return it != openDatabases().end() ? it->second : nullptr;
}

struct FileState {
    bool present = false;
    qint64 size = 0;
    qint64 time = 0;
    qint64 change = 0;
};

FileState stateOf(const QString& path)
{
    struct stat st {
    };
    FileState state;
    state.present = !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0;
    if (state.present) {
        state.size = qint64(st.st_size);
        state.time = modifiedNs(st);
        state.change = changedNs(st);
    }
    return state;
}

} // namespace

void CDaoDatabase::CheckFileBeforeWrite(sqlite3* db)
{
    CDaoDatabase* owner = ownerOf(db);
    if (owner && owner->m_bHasIdentity)
        owner->checkBeforeWrite();
}

bool CDaoDatabase::logMode() const
{
    return m_bLogMode;
}

void CDaoDatabase::damaged(bool present)
{
    m_bDamageSeen = true;
    if (present)
        MarkDamaged(m_strName);
    throw CDaoException(DAOERR_DAMAGED,
        CDaoException(DAOERR_DAMAGED, QString()).m_strDescription + QStringLiteral(" (") + m_strName + u')');
}

void CDaoDatabase::takeVerdict()
{
    const std::unique_ptr<FileContentCheck> check = std::move(m_fileCheck);
    check->Wait();
    const bool again = std::exchange(m_bLookAgain, false);
    if (!check->FileSound()) {
        m_bContentDamage = true;
        damaged(QFileInfo::exists(m_strName));
    }
    if (!check->LogSound()) {
        m_bContentDamage = true;
        // The file is sound: the log's whole frames still hold every page
        // written since the last fold, but a reader of the log stops at the
        // first frame written over.
        m_bLogDamaged = true;
        damaged(QFileInfo::exists(m_strName));
    }
    if (again && m_fileWatch)
        m_fileWatch->Touched(CDaoFileWatch::ForeignFile);
}

bool CDaoDatabase::RescueInto(const QString& copy)
{
    if (!m_db)
        return false;
    if (!sqlite3_get_autocommit(m_db))
        (void)sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    const QByteArray target = QFile::encodeName(copy);
    bool ok = sqlite3_prepare_v2(m_db, "VACUUM INTO ?", -1, &st, nullptr) == SQLITE_OK
        && sqlite3_bind_text(st, 1, target.constData(), int(target.size()), SQLITE_TRANSIENT) == SQLITE_OK
        && sqlite3_step(st) == SQLITE_DONE;
    sqlite3_finalize(st);
    if (!ok)
        return false;
    sqlite3* check = nullptr;
    ok = sqlite3_open_v2(target.constData(), &check, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr)
            == SQLITE_OK
        && IntegrityOk(check, false);
    sqlite3_close_v2(check);
    if (ok)
        m_bLogDamaged = false; // the copy holds what the log held
    return ok;
}

void CDaoDatabase::WaitForFileCheck()
{
    if (m_fileCheck)
        m_fileCheck->Wait();
}

void CDaoDatabase::checkBeforeWrite()
{
    // The verdict of a look at the content, once it has come.
    if (m_fileCheck && m_fileCheck->Done())
        takeVerdict();
    CDaoFileWatch::Changes changes;
    if (m_fileWatch)
        changes = m_fileWatch->Pending();
    else
        changes.any = changes.names = changes.attributes = true;
    // A write through a shared mapping sends no notice, but its first store
    // into each page sets the file's times: they are compared with what this
    // connection's own last write left (a look at the file's inode, which the
    // system keeps in memory).
    struct stat st {
    };
    const bool fdState = m_headerFd >= 0 && ::fstat(m_headerFd, &st) == 0;
    const bool timesChanged = m_bOwnWriteKnown
        && (!fdState || modifiedNs(st) != m_ownWriteTime || changedNs(st) != m_ownWriteChange);
    FileState log;
    bool logChanged = false;
    if (m_bLogMode && m_logFrames > 0) {
        log = stateOf(m_strLog);
        logChanged = log.present != (m_logSize >= 0) || log.size != m_logSize || log.time != m_logTime
            || log.change != m_logChange;
    }
    if (!changes.any && !timesChanged && !logChanged)
        return;

    // The connection keeps writing into the file it opened; when another file
    // has taken its name since, everything written now would be lost with the
    // old one at the close, while each write reported success.
    struct stat named {
    };
    const bool present = ::stat(QFile::encodeName(m_strName).constData(), &named) == 0;
    if (!present || named.st_dev != m_fileDevice || named.st_ino != m_fileInode)
        damaged(present);
    unsigned char header[kHeaderBytes];
    const bool headerRead
        = m_headerFd >= 0 && ::pread(m_headerFd, header, sizeof header, 0) == ssize_t(sizeof header);
    if (m_headerFd >= 0 && m_pageSize > 0) {
        const int pageSize = headerRead ? (header[16] << 8 | header[17]) : 0;
        if (!headerRead || std::memcmp(header, "SQLite format 3", 16) != 0
            || (pageSize == 1 ? 65536 : pageSize) != m_pageSize)
            damaged(true);
    }
    // Kept in the write-ahead log, the file is written by this connection's
    // folds alone: its size and header (the database's change counter among
    // them) are what the last fold left, or someone else wrote the file: a
    // copy of an older state of it put back, or other bytes.
    if (m_bLogMode && m_bOwnWriteKnown && fdState
        && (qint64(st.st_size) != m_ownWriteSize
            || (headerRead && std::memcmp(header, m_ownWriteHeader, sizeof header) != 0)))
        damaged(true);

    // Whether anything may have written what the header does not tell: bytes
    // over the middle of the file. Times set with a notice of it are a touch
    // or a backup program's; times set without one are a write through a
    // mapping.
    const bool fileLook = changes.fileWritten || (timesChanged && !changes.attributes);
    const bool logLook = m_bLogMode && m_logFrames > 0 && (changes.logWritten || logChanged);
    if (fileLook && m_bLogMode) {
        // The writes go on into the log, which the engine reads before the
        // file; its folds into the file wait for the verdict. A write during
        // the look may have come after the part of the file it read: it is
        // looked at again afterwards.
        if (m_fileCheck)
            m_bLookAgain = true;
        else
            m_fileCheck = std::make_unique<FileContentCheck>(
                m_strTarget, true, m_strLog, logLook ? m_logFrames : 0, m_pageSize);
    } else if (logLook) {
        if (m_fileCheck)
            m_bLookAgain = true;
        else
            m_fileCheck
                = std::make_unique<FileContentCheck>(m_strTarget, false, m_strLog, m_logFrames, m_pageSize);
    } else if (fileLook && m_bOwnWriteKnown) {
        // With the rollback journal the write goes into the file itself: it
        // waits for the look. The look reads the file apart from the
        // connection, whose cached pages would hide the bytes written under
        // them, and which keeps them for a rescue.
        if (!FileAloneSound(m_strTarget)) {
            m_bContentDamage = true;
            damaged(true);
        }
    }
    // What was looked at is the state from now on: the same times do not
    // call for another look.
    m_ownWriteTime = fdState ? modifiedNs(st) : 0;
    m_ownWriteChange = fdState ? changedNs(st) : 0;
    if (logChanged) {
        m_logSize = log.present ? log.size : -1;
        m_logTime = log.time;
        m_logChange = log.change;
    }
    if (m_fileWatch)
        m_fileWatch->Settled();
}

void CDaoDatabase::NoteWriteEnded(sqlite3* db)
{
    // With the rollback journal a statement may write the file before its
    // transaction ends, when the pages it changed outgrow the cache.
    CDaoDatabase* owner = ownerOf(db);
    if (!owner || owner->logMode() || owner->m_bReadOnly || !owner->m_bOwnWriteKnown)
        return;
    owner->NoteOwnWrite();
}

void CDaoDatabase::NoteOwnWrite()
{
    struct stat st {
    };
    m_bOwnWriteKnown = m_db && m_headerFd >= 0 && ::fstat(m_headerFd, &st) == 0;
    m_ownWriteSize = m_bOwnWriteKnown ? qint64(st.st_size) : 0;
    m_ownWriteTime = m_bOwnWriteKnown ? modifiedNs(st) : 0;
    m_ownWriteChange = m_bOwnWriteKnown ? changedNs(st) : 0;
    std::memset(m_ownWriteHeader, 0, sizeof m_ownWriteHeader);
    if (m_bOwnWriteKnown)
        (void)::pread(m_headerFd, m_ownWriteHeader, sizeof m_ownWriteHeader, 0);
    // The notices of these writes are the connection's own.
    if (m_fileWatch)
        m_fileWatch->OwnFileWrite();
}

int CDaoDatabase::OnLogCommit(void* self, sqlite3* db, const char* name, int pages)
{
    auto* database = static_cast<CDaoDatabase*>(self);
    // The log as this commit left it: any other change of it is someone
    // else's.
    const FileState log = stateOf(database->m_strLog);
    database->m_logSize = log.present ? log.size : -1;
    database->m_logTime = log.time;
    database->m_logChange = log.change;
    database->m_logFrames = quint32(std::max(pages, 0));
    // The log is folded into the file here rather than by the engine on its own,
    // so that the file's state after each fold is known.
    // While the flushes are held back the log may not be on the disk yet: a
    // fold then could leave the file with pages whose log is lost. While the
    // file's content is being looked at, a fold would mix the log's pages into
    // a file that may no longer be the database.
    if (pages >= kCheckpointPages && !database->m_bFlushHeld && !database->m_fileCheck) {
        (void)sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        database->NoteOwnWrite();
        // The next commit starts the log again from its first frame.
        database->m_logFrames = 0;
    }
    return SQLITE_OK;
}

bool CDaoDatabase::QuickCheck()
{
    if (!m_db)
        throw CDaoException(DAOERR_OBJECT_INVALID, QString());
    if (IntegrityOk(m_db, true))
        return true;
    m_bDamageSeen = true;
    MarkDamaged(m_strName);
    return false;
}

CDaoDatabase::CDaoDatabase()
    : m_workspace(std::make_unique<CDaoWorkspace>(this))
{
    m_pWorkspace = m_workspace.get();
}

CDaoDatabase::~CDaoDatabase()
{
    Close();
}

QString CDaoDatabase::GetBuiltInPassword()
{
    return QStringLiteral(ORRINDA_DB_PASSWORD);
}

void CDaoDatabase::Open(const QString& lpszName, bool bExclusive, bool bReadOnly, const QString& lpszConnect)
{
    if (IsOpen())
        throw CDaoException(DAOERR_INVALID_OPERATION,
            QStringLiteral("データベースは既に開かれています。(%1)").arg(m_strName));
    if (lpszName.isEmpty())
        throw CDaoException(DAOERR_FILE_NOT_FOUND, QString());
    CheckConnectPassword(lpszConnect);

    // An empty file is what a copy cut short leaves behind; the engine would take
    // it for a new, empty database.
    const QFileInfo info(lpszName);
    if (info.exists() && info.isFile() && info.size() == 0)
        throw CDaoException(DAOERR_UNRECOGNIZED_FORMAT,
            QStringLiteral("データベースの形式を認識できません。(%1)").arg(lpszName));

    Connection db = OpenConnection(lpszName, bReadOnly);
    if (bExclusive)
        Exec(db.get(), "PRAGMA locking_mode=EXCLUSIVE");

    // The first read takes the engine's shared lock and reads the header and the
    // schema: a file held exclusively elsewhere, or one that is no database or is
    // damaged, fails here.
    try {
        Statement probe = Prepare(db.get(), QStringLiteral("SELECT count(*) FROM sqlite_master"));
        Step(db.get(), probe.get());
    } catch (const CDaoException& e) {
        throw CDaoException(e.m_lErrorCode, e.m_strDescription + QStringLiteral(" ") + lpszName);
    }
    // A file the system lets us only read (a write-protected medium) opens
    // read-only.
    if (!bReadOnly && sqlite3_db_readonly(db.get(), "main") == 1)
        bReadOnly = true;
    if (bExclusive && !bReadOnly) {
        // Take the exclusive lock now; in exclusive locking mode it is kept until
        // the connection closes. Busy here means another connection is using the
        // file (it holds a shared lock), which is the "in use" case, not the
        // "held exclusively" one.
        const int rc = sqlite3_exec(db.get(), "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
        if ((rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED)
            throw CDaoException(
                DAOERR_FILE_IN_USE, QStringLiteral("ファイルは既に使用されています。(%1)").arg(lpszName));
        if (rc != SQLITE_OK)
            ThrowLastError(db.get(), rc, lpszName);
        Exec(db.get(), "COMMIT");
    }
    if (!bReadOnly && !(bExclusive && m_bKeepLogAtOpen) && journalMode(db.get()) == "wal") {
        // Left in the log's format by a process that did not close it: the log is
        // folded into the file and the file goes back to the rollback journal,
        // so that a copy of the file alone is whole again. Where that fails (the
        // file in use by another connection), the log keeps serving the reads.
        (void)sqlite3_exec(db.get(), "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    }

    m_db = db.release();
    m_statements = std::make_shared<StatementCache>(m_db);
    m_strName = lpszName;
    m_bExclusive = bExclusive;
    m_bReadOnly = bReadOnly;
    m_bDamageSeen = false;
    struct stat st {
    };
    m_bHasIdentity = ::stat(QFile::encodeName(lpszName).constData(), &st) == 0;
    m_fileDevice = m_bHasIdentity ? quint64(st.st_dev) : 0;
    m_fileInode = m_bHasIdentity ? quint64(st.st_ino) : 0;
    m_bOwnWriteKnown = false;
    m_pageSize = 0;
    // The engine writes the file a link leads to, and puts its journal and log
    // beside that file.
    const sqlite3_filename engineName = sqlite3_db_filename(m_db, "main");
    m_strTarget = engineName && *engineName ? QFile::decodeName(engineName) : lpszName;
    m_strLog = engineName && *engineName ? QFile::decodeName(sqlite3_filename_wal(engineName)) : QString();
    m_bLogMode = journalMode(m_db) == "wal";
    m_logSize = -1;
    m_logFrames = 0;
    m_bLogDamaged = false;
    m_bContentDamage = false;
    m_bLookAgain = false;
    if (!bReadOnly) {
        if (m_bHasIdentity)
            m_fileWatch = std::make_unique<CDaoFileWatch>(lpszName, m_strTarget);
        m_headerFd = ::open(QFile::encodeName(lpszName).constData(), O_RDONLY | O_CLOEXEC);
        sqlite3_stmt* ps = nullptr;
        if (sqlite3_prepare_v2(m_db, "PRAGMA main.page_size", -1, &ps, nullptr) == SQLITE_OK
            && sqlite3_step(ps) == SQLITE_ROW)
            m_pageSize = sqlite3_column_int(ps, 0);
        sqlite3_finalize(ps);
        // The file as the open left it: any later change is this
        // connection's own or someone else's.
        NoteOwnWrite();
    }
    const std::lock_guard<std::mutex> lock(g_openLock);
    openDatabases()[m_db] = this;
}

void CDaoDatabase::Close()
{
    if (!m_db)
        return;
    // Closing a recordset detaches it, so walk a copy.
    const std::vector<CDaoRecordset*> open(m_recordsets.begin(), m_recordsets.end());
    for (CDaoRecordset* rs : open)
        rs->Close();
    m_recordsets.clear();
    m_workspace->reset();
    {
        const std::lock_guard<std::mutex> lock(g_openLock);
        openDatabases().erase(m_db);
    }
    if (m_statements) {
        m_statements->clear();
        m_statements.reset();
    }
    m_bOwnWriteKnown = false;
    if (m_fileCheck) {
        // A look at the content still running decides how the file is left.
        m_fileCheck->Wait();
        if (!m_fileCheck->FileSound() || !m_fileCheck->LogSound()) {
            m_bLogDamaged = m_fileCheck->FileSound();
            m_bContentDamage = true;
            m_bDamageSeen = true;
            MarkDamaged(m_strName);
        }
        m_fileCheck.reset();
    }
    if (m_bLogDamaged && m_bDamageSeen && !m_bReadOnly) {
        // The file is sound and only the log was written over: the engine
        // still knows which frame holds each page's last copy, and folds
        // those into the file. What the log's whole frames hold is kept, where
        // a reader of the log alone would stop at the first frame written
        // over. The log is emptied, so that nothing reads its damaged frames
        // again.
        if (!sqlite3_get_autocommit(m_db))
            (void)sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        (void)sqlite3_wal_checkpoint_v2(m_db, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    }
    if (m_bFlushHeld) {
        // The close's fold of the log and its switch back to the journal are
        // flushed as always, whatever was held back before.
        (void)sqlite3_exec(m_db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        m_bFlushHeld = false;
    }
    if (m_bDamageSeen) {
        // A damaged file is left as it is, its log beside it: folding the log
        // in could only mix good pages into a file that is not the database any
        // more, and the repair reads both.
        (void)sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    } else if (!m_bReadOnly && journalMode(m_db) == "wal") {
        // Opened with the write-ahead log: the file goes back to the rollback
        // journal with the log folded into it, so that the closed file is whole
        // by itself. A transaction still open is rolled back first, as the close
        // would. Should the switch fail, the close still folds the log in, and
        // the next open that may write takes the file back to the rollback
        // journal.
        if (!sqlite3_get_autocommit(m_db))
            (void)sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        (void)sqlite3_exec(m_db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    }
    // close_v2 rolls back a transaction still open.
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    // Only now: closing one of them before would have dropped the connection's
    // locks while it still folded the log in.
    if (m_headerFd >= 0)
        ::close(m_headerFd);
    m_headerFd = -1;
    m_fileWatch.reset();
    for (const int fd : m_closeAfterConnection)
        ::close(fd);
    m_closeAfterConnection.clear();
    m_strName.clear();
    m_strTarget.clear();
    m_strLog.clear();
    m_bLogMode = false;
    m_logFrames = 0;
    m_bLogDamaged = false;
    m_bContentDamage = false;
    m_bLookAgain = false;
    m_bExclusive = false;
    m_bReadOnly = false;
}

void CDaoDatabase::noteSavepointRollback()
{
    if (m_statements)
        m_statements->noteRollback();
}

void CDaoDatabase::Execute(const QString& lpszSQL, DaoOption nOptions)
{
    Execute(lpszSQL, DaoParams(), nOptions);
}

void CDaoDatabase::Execute(const QString& lpszSQL, const DaoParams& params, DaoOption /*nOptions*/)
{
    if (!m_db)
        throw CDaoException(DAOERR_OBJECT_INVALID, QString());
    Statement st = StatementCache::take(m_statements, lpszSQL);
    Bind(m_db, st.get(), params);
    while (Step(m_db, st.get())) { }
}

bool UseWriteAheadLog(CDaoDatabase& database)
{
    sqlite3* db = database.EngineHandle();
    if (!db || !database.CanUpdate() || !database.IsExclusive())
        return false;
    if (journalMode(db) == "wal") {
        sqlite3_wal_hook(db, &CDaoDatabase::OnLogCommit, &database);
        database.m_bLogMode = true;
        database.NoteOwnWrite();
        return true;
    }
    if (sqlite3_get_autocommit(db) == 0)
        return false; // the journal cannot change inside a transaction
    // In the exclusive locking mode the log keeps its index in this process's
    // memory (no shared-memory file) and the file stays locked against every
    // other connection, as with the rollback journal.
    if (sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) != SQLITE_OK
        || journalMode(db) != "wal")
        return false;
    // Every commit flushes the log before it returns, as the rollback journal's
    // commits flush the file: a row reported written is on the disk.
    (void)sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    sqlite3_wal_hook(db, &CDaoDatabase::OnLogCommit, &database);
    database.m_bLogMode = true;
    database.NoteOwnWrite();
    return true;
}

bool UsesWriteAheadLog(const CDaoDatabase& database)
{
    return database.EngineHandle() && journalMode(database.EngineHandle()) == "wal";
}

bool OnLocalFixedDisk(const QString& path)
{
    const std::optional<VolumeInfo> volume = Volumes().volumeOf(path);
    if (!volume || (volume->type != DRIVE_FIXED && volume->type != DRIVE_RAMDISK))
        return false;
    // A network or user-space file system mounted under a name the mount table
    // does not give away is known by the kernel's number of it.
    return !OnNetworkOrUserSpaceFileSystem(path);
}
