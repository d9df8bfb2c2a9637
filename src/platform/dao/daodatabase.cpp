#include "platform/dao/daodatabase.h"

#include "platform/dao/daoengine_p.h"
#include "platform/dao/daoexception.h"
#include "platform/dao/daofilecheck_p.h"
#include "platform/dao/daofileguard_p.h"
#include "platform/dao/daofiles_p.h"
#include "platform/dao/daojournal.h"
#include "platform/dao/daorecordset.h"
#include "platform/dao/daoworkspace.h"
#include "platform/fs/volumes.h"

#include <QDateTime>
#include <QDir>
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

namespace {

CDaoDatabase* ownerOf(sqlite3* db)
{
    const std::lock_guard<std::mutex> lock(g_openLock);
    const auto it = openDatabases().find(db);
    return it != openDatabases().end() ? it->second : nullptr;
}

} // namespace

void CDaoDatabase::NoteEngineFailure(sqlite3* db, int engineCode)
{
    if (!db || !isDamageCode(engineCode))
        return;
    CDaoDatabase* owner = ownerOf(db);
    if (!owner)
        return;
    owner->m_bDamageSeen = true;
    MarkDamaged(owner->m_strName);
}

void CDaoDatabase::CheckFileBeforeWrite(sqlite3* db)
{
    CDaoDatabase* owner = ownerOf(db);
    if (!owner)
        return;
    if (owner->m_bNameLost || !owner->nameNamesFile()) {
        owner->followName();
        throw CDaoException(DAOERR_DAMAGED,
            QStringLiteral("管理ファイルが他のプログラムによって移動されたか、置き換えられました。(%1)")
                .arg(owner->m_strName));
    }
    if (owner->takeVerdict())
        // The guard marked bytes written over the content itself.
        owner->damaged(!owner->m_bContentDamage);
}

void CDaoDatabase::noteLogIdentity()
{
    struct stat st {
    };
    const bool known = ::stat(QFile::encodeName(m_strLog).constData(), &st) == 0;
    m_logDevice = known ? quint64(st.st_dev) : 0;
    m_logInode = known ? quint64(st.st_ino) : 0;
}

bool CDaoDatabase::nameNamesFile() const
{
    return m_headerFd < 0 || dao_detail::NameLeadsTo(m_strName, m_headerFd);
}

namespace {

// A free name for the file found under the album's name: the name with
// ".other" and, when that is taken, a number.
QString freeAsideName(const QString& path)
{
    for (int n = 1;; ++n) {
        const QString aside = path + QStringLiteral(".other") + (n > 1 ? QString::number(n) : QString());
        struct stat st {
        };
        if (::lstat(QFile::encodeName(aside).constData(), &st) != 0 && errno == ENOENT)
            return aside;
        if (n > 999)
            return QString();
    }
}

// The engine's online backup of everything the connection reads into the
// new file copy, checked by the engine once written.
bool backUpInto(sqlite3* source, const QString& copy)
{
    sqlite3* dest = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(copy).constData(), &dest,
                  SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr)
        == SQLITE_OK;
    if (ok) {
        sqlite3_backup* backup = sqlite3_backup_init(dest, "main", source, "main");
        ok = backup && sqlite3_backup_step(backup, -1) == SQLITE_DONE;
        ok = sqlite3_backup_finish(backup) == SQLITE_OK && ok;
    }
    ok = ok && IntegrityOk(dest, false);
    sqlite3_close_v2(dest);
    return ok;
}

} // namespace

void CDaoDatabase::followName()
{
    // Tried again at each refused write and at the close until it is done:
    // the name's folder may come back (a folder moved, then copied back).
    if (!m_strRescuedInto.isEmpty() || !m_db)
        return;
    m_bNameLost = true;
    m_bDamageSeen = true;
    // The file the connection holds is no longer the album's: nothing more
    // is watched or written in it.
    if (m_guard)
        m_guard->Stop();
    // A transaction still open was never reported saved.
    if (!sqlite3_get_autocommit(m_db))
        (void)sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    // The log folded into the file the connection holds, wherever it lies
    // now, and emptied: the log's name may lie beside the other file, into
    // which the engine would replay it at the next open.
    if (journalMode(m_db) == "wal")
        (void)sqlite3_wal_checkpoint_v2(m_db, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    // Where the open file is now, for the user: a folder on its way moved.
    char now[PATH_MAX + 1] = {};
    const QByteArray proc = "/proc/self/fd/" + QByteArray::number(m_headerFd);
    const ssize_t n = ::readlink(proc.constData(), now, PATH_MAX);
    if (n > 0 && !QByteArray(now, int(n)).endsWith(" (deleted)"))
        m_strFileNowAt = QFile::decodeName(QByteArray(now, int(n)));

    // Where the album's name leads now (through its links), and whether its
    // folder is there to take the connection's content.
    QFileInfo info(m_strName);
    QString named = info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
    if (!info.exists() && info.isSymLink())
        named = info.symLinkTarget();
    // Whatever keeps the content from going under the name (the name's
    // folder gone, no room, no permission), a file the connection holds that
    // is nowhere any more (deleted, or another file renamed over it) takes
    // every saved row with it at the close: the content is then kept in the
    // keeping folder, under a name the user is told.
    auto keepElsewhere = [this] {
        if (m_strFileNowAt.isEmpty() && m_strKeptAt.isEmpty())
            keepInKeepingFolder();
    };
    if (!QFileInfo(named).absoluteDir().exists())
        return keepElsewhere(); // a file moved with its folder is whole where it went
    QString copy;
    try {
        copy = MakeTempBeside(named);
    } catch (...) {
        return keepElsewhere();
    }
    if (!backUpInto(m_db, copy)) {
        RemoveQuietly(copy);
        return keepElsewhere();
    }
    const QByteArray namedBytes = QFile::encodeName(named);
    QString aside;
    if (QFileInfo::exists(named)) {
        // The other file keeps a name of its own before the album's name is
        // given back, and the files the engine keeps beside a database go
        // with it.
        aside = freeAsideName(named);
        if (aside.isEmpty() || ::link(namedBytes.constData(), QFile::encodeName(aside).constData()) != 0) {
            RemoveQuietly(copy);
            return keepElsewhere();
        }
        CopyPermissions(named, copy);
    }
    // The files the engine keeps beside a database: the connection's own log
    // (which it still holds open), and one that holds nothing (an empty log,
    // a journal whose header the engine zeroed at its last commit, which is
    // the connection's own), go; any other belongs to the other file and
    // goes aside with it.
    for (const char* suffix : {"-wal", "-journal", "-shm"}) {
        const QByteArray side = namedBytes + suffix;
        QFile file(QFile::decodeName(side));
        if (!file.exists())
            continue;
        const QByteArray head = file.open(QIODevice::ReadOnly) ? file.read(28) : QByteArray("?");
        file.close();
        struct stat st {
        };
        const bool ours = ::stat(side.constData(), &st) == 0 && m_logInode != 0
            && quint64(st.st_dev) == m_logDevice && quint64(st.st_ino) == m_logInode;
        if (ours || head.count('\0') == head.size() || aside.isEmpty())
            (void)::unlink(side.constData());
        else
            (void)::rename(side.constData(), (QFile::encodeName(aside) + suffix).constData());
    }
    try {
        ReplaceAtomically(copy, named);
    } catch (...) {
        RemoveQuietly(copy);
        if (!aside.isEmpty())
            (void)::unlink(QFile::encodeName(aside).constData());
        return keepElsewhere();
    }
    m_strRescuedInto = named;
    m_strOtherAside = aside;
}

void CDaoDatabase::keepInKeepingFolder()
{
    if (m_strKeepFolder.isEmpty() || !m_db)
        return;
    // The album's folder and file in the name, for albums all named alike,
    // and the time, so that no earlier kept file is ever written over.
    const QFileInfo album(m_strName);
    QString base = QDir(m_strKeepFolder)
                       .filePath(album.dir().dirName() + u' ' + album.completeBaseName()
                           + QDateTime::currentDateTime().toString(QStringLiteral(" yyyy-MM-dd HHmmss")));
    for (int n = 1; n < 100; ++n) {
        const QString kept
            = base + (n > 1 ? QStringLiteral(" (%1)").arg(n) : QString()) + u'.' + album.suffix();
        const QByteArray bytes = QFile::encodeName(kept);
        const int fd = ::open(bytes.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return; // the keeping folder cannot take it either
        }
        ::close(fd);
        if (backUpInto(m_db, kept)) {
            // A file of its own, whole without a log beside it.
            sqlite3* db = nullptr;
            if (sqlite3_open_v2(bytes.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr)
                == SQLITE_OK)
                (void)sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
            sqlite3_close_v2(db);
            m_strKeptAt = kept;
        } else {
            (void)::unlink(bytes.constData());
        }
        return;
    }
}

bool CDaoDatabase::ForeignWriteSettled(sqlite3* db)
{
    CDaoDatabase* owner = ownerOf(db);
    if (!owner || !owner->m_guard || !sqlite3_get_autocommit(db) || owner->m_bNameLost)
        return false;
    owner->m_guard->CheckNow();
    // Damage with no other program heard writing is damage.
    if (owner->m_guard->ForeignWrites() == 0 || owner->m_guard->Found() != FileGuard::Verdict::Sound
        || !FileAloneSound(owner->m_strTarget))
        return false;
    (void)sqlite3_db_release_memory(db);
    return true;
}

void CDaoDatabase::NoteWriteStarting(sqlite3* db)
{
    CDaoDatabase* owner = ownerOf(db);
    if (!owner || !owner->m_guard || owner->m_bWriteSpan)
        return;
    owner->m_bWriteSpan = true;
    owner->m_guard->WriteStarting();
}

void CDaoDatabase::NoteWriteEnded(sqlite3* db)
{
    CDaoDatabase* owner = ownerOf(db);
    // A span lasts to the end of the transaction its write opened.
    if (!owner || !owner->m_guard || !owner->m_bWriteSpan || !sqlite3_get_autocommit(db))
        return;
    owner->m_bWriteSpan = false;
    owner->m_guard->WriteEnded();
}

void CDaoDatabase::damaged(bool present)
{
    m_bDamageSeen = true;
    if (present)
        MarkDamaged(m_strName);
    throw CDaoException(DAOERR_DAMAGED,
        CDaoException(DAOERR_DAMAGED, QString()).m_strDescription + QStringLiteral(" (") + m_strName + u')');
}

bool CDaoDatabase::takeVerdict()
{
    if (!m_guard)
        return false;
    switch (m_guard->Found()) {
    case FileGuard::Verdict::Sound:
        return false;
    case FileGuard::Verdict::Damaged:
        break;
    case FileGuard::Verdict::FileContent:
        m_bContentDamage = true;
        break;
    case FileGuard::Verdict::LogContent:
        // The file is sound: the log's whole frames still hold every page
        // written since the last fold, but a reader of the log stops at the
        // first frame written over.
        m_bContentDamage = true;
        m_bLogDamaged = true;
        break;
    }
    m_bDamageSeen = true;
    return true;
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
    if (m_guard)
        m_guard->CheckNow();
}

quint64 CDaoDatabase::ContentLooks() const
{
    return m_guard ? m_guard->ContentLooks() : 0;
}

bool CDaoDatabase::WatchTellsWriters() const
{
    return m_guard && m_guard->TellsWriters();
}

int CDaoDatabase::OnLogCommit(void* self, sqlite3* db, const char* name, int pages)
{
    auto* database = static_cast<CDaoDatabase*>(self);
    FileGuard* guard = database->m_guard.get();
    // The frames this commit left: any other change of the log is someone
    // else's.
    if (guard)
        guard->LogCommitted(quint32(std::max(pages, 0)));
    // The log is folded into the file here rather than by the engine on its own,
    // so that the guard knows the file's changes for the connection's own.
    // While the flushes are held back the log may not be on the disk yet: a
    // fold then could leave the file with pages whose log is lost. While the
    // guard looks at the file's content, or after it found damage, a fold
    // would mix the log's pages into a file that may no longer be the
    // database.
    if (pages >= kCheckpointPages && !database->m_bFlushHeld && (!guard || guard->BeginFold())) {
        (void)sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        if (guard)
            guard->EndFold(); // the next commit starts the log again from its first frame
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
    m_pageSize = 0;
    // The engine writes the file a link leads to, and puts its journal and log
    // beside that file.
    const sqlite3_filename engineName = sqlite3_db_filename(m_db, "main");
    m_strTarget = engineName && *engineName ? QFile::decodeName(engineName) : lpszName;
    m_strLog = engineName && *engineName ? QFile::decodeName(sqlite3_filename_wal(engineName)) : QString();
    m_bLogDamaged = false;
    m_bContentDamage = false;
    m_bWriteSpan = false;
    m_logDevice = 0;
    m_logInode = 0;
    m_bNameLost = false;
    m_bNameHandedOver = false;
    m_strRescuedInto.clear();
    m_strOtherAside.clear();
    m_strFileNowAt.clear();
    m_strKeptAt.clear();
    if (!bReadOnly) {
        m_headerFd = ::open(QFile::encodeName(lpszName).constData(), O_RDONLY | O_CLOEXEC);
        sqlite3_stmt* ps = nullptr;
        if (sqlite3_prepare_v2(m_db, "PRAGMA main.page_size", -1, &ps, nullptr) == SQLITE_OK
            && sqlite3_step(ps) == SQLITE_ROW)
            m_pageSize = sqlite3_column_int(ps, 0);
        sqlite3_finalize(ps);
        if (m_bHasIdentity) {
            FileGuard::Setup setup;
            setup.name = lpszName;
            setup.target = m_strTarget;
            setup.log = m_strLog;
            setup.headerFd = m_headerFd;
            setup.pageSize = m_pageSize;
            m_guard = std::make_unique<FileGuard>(setup);
            if (journalMode(m_db) == "wal")
                m_guard->FileRewritten(true);
        }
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
    // The last commits went into the file the connection holds: when the
    // album's name no longer names it, they are saved under the name.
    if (!m_bNameHandedOver && !m_bReadOnly && m_strRescuedInto.isEmpty() && (m_bNameLost || !nameNamesFile()))
        followName();
    if (m_guard) {
        // A look at the content still running ends first, and decides how the
        // file is left; nothing then looks at the file while the close folds
        // the log into it.
        m_guard->Stop();
        // Bytes written over the content change how the file is left (the
        // guard marked them); another header is the next open's to find, and
        // may be the caller's own doing.
        if (!m_bDamageSeen && m_guard->Found() != FileGuard::Verdict::Damaged)
            (void)takeVerdict();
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
    m_guard.reset();
    for (const int fd : m_closeAfterConnection)
        ::close(fd);
    m_closeAfterConnection.clear();
    m_strName.clear();
    m_strTarget.clear();
    m_strLog.clear();
    m_bLogDamaged = false;
    m_bContentDamage = false;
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
        database.noteLogIdentity();
        sqlite3_wal_hook(db, &CDaoDatabase::OnLogCommit, &database);
        if (database.m_guard)
            database.m_guard->FileRewritten(true);
        return true;
    }
    if (sqlite3_get_autocommit(db) == 0)
        return false; // the journal cannot change inside a transaction
    // In the exclusive locking mode the log keeps its index in this process's
    // memory (no shared-memory file) and the file stays locked against every
    // other connection, as with the rollback journal. The switch rewrites the
    // file's header: the guard takes it for the connection's own.
    CDaoDatabase::NoteWriteStarting(db);
    const bool switched = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) == SQLITE_OK
        && journalMode(db) == "wal";
    if (database.m_guard)
        database.m_guard->FileRewritten(switched);
    CDaoDatabase::NoteWriteEnded(db);
    if (!switched)
        return false;
    database.noteLogIdentity();
    // Every commit flushes the log before it returns, as the rollback journal's
    // commits flush the file: a row reported written is on the disk.
    (void)sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    sqlite3_wal_hook(db, &CDaoDatabase::OnLogCommit, &database);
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
