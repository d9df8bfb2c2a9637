#include "platform/dao/daodatabase.h"

#include "platform/dao/daoengine_p.h"
#include "platform/dao/daoexception.h"
#include "platform/dao/daofiles_p.h"
#include "platform/dao/daojournal.h"
#include "platform/dao/daorecordset.h"
#include "platform/dao/daoworkspace.h"
#include "platform/fs/volumes.h"

#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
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

void CDaoDatabase::CheckFileBeforeWrite(sqlite3* db)
{
    CDaoDatabase* owner = nullptr;
    {
        const std::lock_guard<std::mutex> lock(g_openLock);
        const auto it = openDatabases().find(db);
        if (it != openDatabases().end())
            owner = it->second;
    }
    if (!owner || !owner->m_bHasIdentity)
        return;
    // Nothing happened to the file since it was last found sound: it is not
    // looked at again (a look may wait for a busy disk).
    if (owner->m_fileWatch && !owner->m_fileWatch->MayHaveChanged())
        return;
    // The connection keeps writing into the file it opened; when another file
    // has taken its name since, everything written now would be lost with the
    // old one at the close, while each write reported success.
    struct stat st {
    };
    const bool present = ::stat(QFile::encodeName(owner->m_strName).constData(), &st) == 0;
    bool sound = present && st.st_dev == owner->m_fileDevice && st.st_ino == owner->m_fileInode;
    unsigned char header[kHeaderBytes];
    const bool headerRead = sound && owner->m_headerFd >= 0
        && ::pread(owner->m_headerFd, header, sizeof header, 0) == ssize_t(sizeof header);
    if (sound && owner->m_headerFd >= 0 && owner->m_pageSize > 0) {
        const int pageSize = headerRead ? (header[16] << 8 | header[17]) : 0;
        sound = headerRead && std::memcmp(header, "SQLite format 3", 16) == 0
            && (pageSize == 1 ? 65536 : pageSize) == owner->m_pageSize;
    }
    // Kept in the write-ahead log, the file is written by this connection's
    // folds alone: its size and header (the database's own change counter
    // among them) stay as the last fold left them. Time stamps alone say
    // nothing: a backup or sync program sets them, and puts back copies of the
    // same bytes. When they changed, the file's pages are read anew and
    // checked, which tells bytes written over the file from a touch; the
    // connection's cached pages would hide either until the rows written now
    // were lost.
    if (sound && owner->m_bOwnWriteKnown) {
        sound = qint64(st.st_size) == owner->m_ownWriteSize
            && (!headerRead || std::memcmp(header, owner->m_ownWriteHeader, sizeof header) == 0);
        const bool touched
            = modifiedNs(st) != owner->m_ownWriteTime || changedNs(st) != owner->m_ownWriteChange;
        if (sound && touched) {
            (void)sqlite3_db_release_memory(db);
            sound = IntegrityOk(db, true);
            if (sound)
                owner->NoteOwnWrite(); // the same database under new time stamps
        }
    }
    if (sound) {
        if (owner->m_fileWatch)
            owner->m_fileWatch->Settled();
        return;
    }
    owner->m_bDamageSeen = true;
    if (present)
        MarkDamaged(owner->m_strName);
    throw CDaoException(DAOERR_DAMAGED,
        CDaoException(DAOERR_DAMAGED, QString()).m_strDescription + QStringLiteral(" (") + owner->m_strName
            + u')');
}

void CDaoDatabase::NoteOwnWrite()
{
    struct stat st {
    };
    m_bOwnWriteKnown = m_db && ::stat(QFile::encodeName(m_strName).constData(), &st) == 0;
    m_ownWriteSize = m_bOwnWriteKnown ? qint64(st.st_size) : 0;
    m_ownWriteTime = m_bOwnWriteKnown ? modifiedNs(st) : 0;
    m_ownWriteChange = m_bOwnWriteKnown ? changedNs(st) : 0;
    std::memset(m_ownWriteHeader, 0, sizeof m_ownWriteHeader);
    if (m_bOwnWriteKnown && m_headerFd >= 0)
        (void)::pread(m_headerFd, m_ownWriteHeader, sizeof m_ownWriteHeader, 0);
}

int CDaoDatabase::OnLogCommit(void* self, sqlite3* db, const char* name, int pages)
{
    // The log is folded into the file here rather than by the engine on its own,
    // so that the file's state after each fold is known.
    // While the flushes are held back the log may not be on the disk yet: a
    // fold then could leave the file with pages whose log is lost.
    if (pages >= kCheckpointPages && !static_cast<CDaoDatabase*>(self)->m_bFlushHeld) {
        (void)sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        static_cast<CDaoDatabase*>(self)->NoteOwnWrite();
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
    if (!bReadOnly) {
        if (m_bHasIdentity)
            m_fileWatch = std::make_unique<CDaoFileWatch>(lpszName);
        m_headerFd = ::open(QFile::encodeName(lpszName).constData(), O_RDONLY | O_CLOEXEC);
        sqlite3_stmt* ps = nullptr;
        if (sqlite3_prepare_v2(m_db, "PRAGMA main.page_size", -1, &ps, nullptr) == SQLITE_OK
            && sqlite3_step(ps) == SQLITE_ROW)
            m_pageSize = sqlite3_column_int(ps, 0);
        sqlite3_finalize(ps);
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
