#pragma once
#include <vector>
// One open database file. An album database is opened exclusively: the engine's
// lock is taken at once, so a second process that opens the same file gets the
// "in use" error at its open, not later at some read. A shared open holds no lock
// between calls.
//
// Every failure throws CDaoException (or CMemoryException); see daoexception.h.
#include "platform/dao/colevariant.h"
#include "platform/dao/daoworkspace.h"

#include <QString>
#include <memory>
#include <set>

struct sqlite3;
class CDaoRecordset;
namespace dao_detail {
class StatementCache;
class FileGuard;
} // namespace dao_detail

// Open types and options, with their long-established values. The options are a
// type of their own, so that a single parameter value in braces ({folderNo}) can
// never be taken for an option.
enum : int {
    dbOpenTable = 1,
    dbOpenDynaset = 2,
    dbOpenSnapshot = 4,
};
enum DaoOption : int {
    dbDefaultOptions = 0,
    dbReadOnly = 4,
    dbFailOnError = 128,
};

class CDaoDatabase
{
public:
    CDaoDatabase();
    virtual ~CDaoDatabase(); // closes the database when it is still open
    CDaoDatabase(const CDaoDatabase&) = delete;
    CDaoDatabase& operator=(const CDaoDatabase&) = delete;

    // Opens an existing database file; never creates one. Exclusive: no other
    // connection, in this process or another, can use the file until Close.
    // Connect string: ";pwd=" and the password; a password other than the
    // built-in one is refused (DAOERR_BAD_PASSWORD), none at all is accepted.
    // Errors: DAOERR_FILE_NOT_FOUND, DAOERR_OPENED_EXCLUSIVELY (another holds it
    // exclusively), DAOERR_FILE_IN_USE (an exclusive open while another uses it),
    // DAOERR_UNRECOGNIZED_FORMAT / DAOERR_DAMAGED (not a database, or damaged),
    // DAOERR_CANNOT_OPEN_FILE (permission, a folder ...), DAOERR_DISK_IO.
    virtual void Open(const QString& lpszName, bool bExclusive = false, bool bReadOnly = false,
        const QString& lpszConnect = QString());
    // Closes the database and every recordset still open on it; a transaction
    // still open is rolled back. Closing a closed database does nothing.
    virtual void Close();

    [[nodiscard]] bool IsOpen() const { return m_db != nullptr; }
    [[nodiscard]] bool CanUpdate() const { return IsOpen() && !m_bReadOnly; }
    [[nodiscard]] bool IsExclusive() const { return m_bExclusive; }
    // A file left in the write-ahead log's format stays in it at the next
    // exclusive open that may write, for a caller that is to use the log
    // (UseWriteAheadLog) anyway: going back to the rollback journal and again to
    // the log would only flush the file twice.
    void SetKeepLogAtOpen(bool keep) { m_bKeepLogAtOpen = keep; }
    // The path the database was opened with.
    QString GetName() const { return m_strName; }

    // Runs one statement (a second statement in the text is refused). Values go in
    // as parameters ("?"), never as text pasted into the statement. A failure
    // always throws and leaves the statement without effect; the fail-on-error
    // option is accepted for the callers' sake.
    void Execute(const QString& lpszSQL, DaoOption nOptions = dbFailOnError);
    void Execute(const QString& lpszSQL, const DaoParams& params, DaoOption nOptions = dbFailOnError);

    // The workspace whose transactions cover this database.
    CDaoWorkspace* m_pWorkspace;

    // The password that every album database of this build carries (a build
    // setting).
    static QString GetBuiltInPassword();

    // The engine connection, for the layer's own classes.
    sqlite3* EngineHandle() const { return m_db; }

    // Damage met during use. Whenever the engine reports the open file damaged or
    // no database (DAOERR_DAMAGED, DAOERR_UNRECOGNIZED_FORMAT), the file is marked
    // with a small file beside it, which outlives this process, so that the next
    // open of the file can take its damage path without checking the whole file
    // at every open. DamageSeen tells whether this object met such a failure
    // since it was opened.
    [[nodiscard]] bool DamageSeen() const { return m_bDamageSeen; }
    // The engine's quick check of the whole open file; a file that fails it is
    // marked damaged. Throws only when the database is not open.
    [[nodiscard]] bool QuickCheck();
    static QString DamageMarkPath(const QString& path);
    static bool IsMarkedDamaged(const QString& path);
    static void MarkDamaged(const QString& path);
    // After the damaged file was repaired or set aside.
    static void ClearDamageMark(const QString& path);
    // For the layer: called with every failed engine call on a connection.
    static void NoteEngineFailure(sqlite3* db, int engineCode);
    // For the layer: called before every statement that writes and before every
    // commit. It asks first whether the album's name still names the file the
    // connection holds (the device and inode of the open file against those
    // of the name): when a folder on the way was moved or replaced, a link
    // pointed elsewhere, or another file renamed over the album, everything
    // the connection reads (a transaction still open rolled back) is saved
    // through the engine's online backup under the name, the file found
    // there set aside beside it (see NameLost), and DAOERR_DAMAGED is thrown.
    // The file's guard keeps watch over the file on a thread of its
    // own (daofileguard_p.h): when it has found a file that no longer starts with a database header of
    // the connection's page size, a file kept in the write-ahead log whose size
    // or header (the database's change counter among them) is no longer what
    // this connection's own last fold left, or bytes written over the content
    // of the file or the log's committed frames, the file is marked damaged and
    // DAOERR_DAMAGED is thrown: nothing written then would ever be read back.
    // The call itself reads only what the guard found, never the disk. A
    // change of the file's time stamps alone (a touch, a backup program) is no
    // damage and costs no look at the content.
    static void CheckFileBeforeWrite(sqlite3* db);
    // For the layer: around every statement and transaction end that may
    // write, so that the guard takes the file's changes for this connection's
    // own.
    static void NoteWriteStarting(sqlite3* db);
    // For the layer: after a read failed as damage, outside a transaction.
    // Waits until the guard has judged the file, a writer of another
    // program's judged once it closed the file; true when the file is sound
    // (the pages read meanwhile are dropped), so the read may run again.
    [[nodiscard]] static bool ForeignWriteSettled(sqlite3* db);
    static void NoteWriteEnded(sqlite3* db);
    static int OnLogCommit(void* self, sqlite3* db, const char* name, int pages);
    // Has the guard look at the file now, as a notice would, and returns once
    // that look and any look at the content it started have ended (the next
    // write acts on what they found).
    void WaitForFileCheck();
    // How many looks at the file's whole content the guard has started since
    // the open.
    [[nodiscard]] quint64 ContentLooks() const;
    // Whether the kernel tells the guard which process wrote the file or its
    // log: another program's writes are then found even amid this
    // connection's own.
    [[nodiscard]] bool WatchTellsWriters() const;
    // Whether the damage met was bytes written over the content of the file
    // or its log, the file keeping its name and header: this connection then
    // still reads the database as it was, from the pages it holds in memory
    // and those the damage missed.
    [[nodiscard]] bool ContentDamageFound() const { return m_bContentDamage; }
    // Writes the database as this connection reads it into a new file (which
    // must not exist or be empty), a transaction still open rolled back
    // first; true when the copy is complete and passes the engine's full
    // check. Every row committed is in it unless the damage took the only copy
    // of its page.
    [[nodiscard]] bool RescueInto(const QString& copy);
    // When that fails (pages the connection does not hold are damaged in the
    // file too): the rows the connection can still read, table by table,
    // stepping over the damage, into a new file (which must not exist). True
    // when it holds any row and passes the engine's check. Rows of pages the
    // connection did not hold, and the damage took, are not in it.
    [[nodiscard]] bool RescueRowsInto(const QString& copy);
    // The file the engine writes: the open's path with its links resolved.
    QString EnginePath() const { return m_strTarget; }

    // Whether the album's name stopped naming the file the connection held
    // (found at a write or at the close). RescuedInto: where the connection's
    // whole content was then saved (the file the name leads to), empty when
    // it could not be (the name's folder gone too: the file the connection
    // held is then whole where it went, FileNowAt). OtherSetAside: where the
    // file found under the name went, empty when there was none.
    [[nodiscard]] bool NameLost() const { return m_bNameLost; }
    [[nodiscard]] QString RescuedInto() const { return m_strRescuedInto; }
    [[nodiscard]] QString OtherSetAside() const { return m_strOtherAside; }
    [[nodiscard]] QString FileNowAt() const { return m_strFileNowAt; }
    // Where the connection's content went when it could go neither under
    // the name nor stay whole where the file went (the name's folder not
    // writable or gone, no room, and the file held deleted or renamed over):
    // a new file in the keeping folder, named after the album and the time.
    // Empty when there was no need, or no keeping folder took it either.
    [[nodiscard]] QString KeptAt() const { return m_strKeptAt; }
    // The folder for such a file: the user's own data folder; none by default.
    void SetKeepingFolder(const QString& folder) { m_strKeepFolder = folder; }

private:
    friend class CDaoRecordset;
    friend class CDaoQuery;
    friend class CDaoWorkspace;
    friend class CDaoBackgroundFlush;
    friend bool UseWriteAheadLog(CDaoDatabase& database);
    void attach(CDaoRecordset* rs) { m_recordsets.insert(rs); }
    void detach(CDaoRecordset* rs) { m_recordsets.erase(rs); }
    // A rollback to a savepoint may have taken the schema back.
    void noteSavepointRollback();
    [[noreturn]] void damaged(bool present);
    // Whether the name opened still names the file the connection holds.
    [[nodiscard]] bool nameNamesFile() const;
    // Saves the connection's content under the name that lost its file.
    void followName();
    // Saves the connection's content in the keeping folder (see KeptAt).
    void keepInKeepingFolder();
    // The log the connection keeps open from now on, told from a copy of it.
    void noteLogIdentity();
    // What the guard found becomes the connection's: true when it found
    // damage.
    bool takeVerdict();

    sqlite3* m_db = nullptr;
    // The connection's compiled statements; cleared before it closes.
    std::shared_ptr<dao_detail::StatementCache> m_statements;
    std::unique_ptr<CDaoWorkspace> m_workspace;
    std::set<CDaoRecordset*> m_recordsets;
    QString m_strName;
    bool m_bExclusive = false;
    bool m_bReadOnly = false;
    bool m_bDamageSeen = false;
    bool m_bKeepLogAtOpen = false;
    // A CDaoBackgroundFlush holds the connection's flushes back: the log is not
    // folded into the file meanwhile, and a close flushes as it always does.
    bool m_bFlushHeld = false;
    // The identity of the file opened, to notice another file under its name.
    bool m_bHasIdentity = false;
    quint64 m_fileDevice = 0;
    quint64 m_fileInode = 0;
    // Read-only handle on the file, for the guard's look at its header.
    int m_headerFd = -1;
    // Keeps watch over the file while the connection may write it.
    std::unique_ptr<dao_detail::FileGuard> m_guard;
    // Other descriptors of ours on the file. Closing any descriptor of a file
    // drops every lock this process holds on it, the connection's too, so they
    // are closed only once the connection is.
    std::vector<int> m_closeAfterConnection;
    int m_pageSize = 0;
    // The file the engine writes (a link resolved) and its log.
    QString m_strTarget;
    QString m_strLog;
    // The log was written over while the file stayed sound: the close folds
    // the log's last copy of each page into the file first, so that what
    // the log's whole frames hold is kept.
    bool m_bLogDamaged = false;
    bool m_bContentDamage = false;
    // A write span of the connection's is open for the guard: from a write to
    // the end of the transaction it is in.
    bool m_bWriteSpan = false;
    // The name lost its file; or the caller put another file under it itself
    // (a compaction in place), which the close then leaves there.
    bool m_bNameLost = false;
    bool m_bNameHandedOver = false;
    quint64 m_logDevice = 0;
    quint64 m_logInode = 0;
    QString m_strRescuedInto;
    QString m_strOtherAside;
    QString m_strFileNowAt;
    QString m_strKeptAt;
    QString m_strKeepFolder;
};
