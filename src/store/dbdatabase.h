#pragma once
// One open album database: the object carries one member per statement the
// program runs on an album. This part is the object itself: opening with its
// damage handling, the user's connection row, closing, and the upkeep of the file
// (compaction with its backup copy, repair, upgrade of the older schema).
//
// Conventions every member keeps:
//  - A failure of the database layer never leaves a member: its text becomes
//    m_strError ("MemoryException" when memory ran out) and the member returns
//    false (0 for a count). Checks of a member's own set their own text.
//  - No member shows a message box, except OpenDatabase.
//  - Statements that must hold together run in one transaction, rolled back on
//    failure.
//  - Texts enter statements and rows only in stored form (store/storedtext.h),
//    and always as bound parameters.
//  - Cursors (the First/Next/End members): a First member opens its member
//    recordset as a snapshot; a Next member fails with kDbErrFirstNotRun while
//    it is closed; an End member closes it. The item-class cursors refuse a
//    second First with kDbErrFirstAlreadyRun.
#include "platform/dao/daodatabase.h"
#include "platform/dao/daoexception.h"
#include "store/dbrecordsets.h"

#include <QString>
#include <memory>
#include <optional>

inline const QString kDbErrFirstAlreadyRun = QStringLiteral("すでにFirstが実行されています。");
inline const QString kDbErrFirstNotRun = QStringLiteral("Firstが実行されていません。");
inline const QString kDbErrMemory = QStringLiteral("MemoryException");

class CdbDatabase : public CDaoDatabase {
public:
    CdbDatabase();
    ~CdbDatabase() override; // closes the database when it is still open

    // The database user in stored form: the computer name, ":" and the login name.
    QString m_strUserName;
    // The ID of this user's Connection row.
    qint32 m_nUserID = 0;
    // Full paths of the album's per-user local database and of the album database.
    QString m_strLocalPath;
    QString m_strPath;

    // The cursors of the First/Next/End members: made, unopened, by a successful
    // OpenDatabase and destroyed by CloseDatabase.
    std::unique_ptr<CdbFolderRecordset> m_pFolderRS;      // folders
    std::unique_ptr<CdbItemRecordset> m_pItemRS;          // items
    std::unique_ptr<CdbItemJoin3Recordset> m_pEntryRS;    // entries of the item list
    std::unique_ptr<CdbItemJoin3Recordset> m_pPageRS;     // the shown pages of stacks
    std::unique_ptr<CdbItemNoCXYRecordset> m_pStackSizeRS; // stack sizes
    std::unique_ptr<CdbItemTextRecordset> m_pItemTextRS;  // items with their texts
    std::unique_ptr<CdbNoRecordset> m_pNoRS;              // numbers

    bool m_bQuiet = false;
    // The last failure's text.
    QString m_strError;

    // Opens the album database at path exclusively for this process, brings an
    // older schema up to date and writes the user's connection row. true when all
    // of that succeeded. Shows the message boxes (caption "管理ファイル") of a file
    // in use elsewhere, of a file that cannot be opened, and of the damage
    // handling: a damaged file is repaired, or replaced by its backup copy, or set
    // aside as path + ".bkbk"; it is never deleted, and the result is false until
    // the user opens the album again. Only a file that is no database or is
    // damaged takes that path; any other failure changes nothing.
    // quiet: no text for missing files.
    bool OpenDatabase(const QString& userName, const QString& localPath, const QString& path, bool quiet);
    // Removes this user's lock and connection rows and closes the database.
    bool CloseDatabase();
    // Deletes this user's ItemLock and FolderLock rows / ItemLock rows only.
    bool ReleaseAllLocks();
    bool ReleaseItemLocks();
    // true when the file opens shared and its ItemLock and SysEnv tables can be
    // read (on a database object of its own; this one is not touched).
    bool TestDatabase(const QString& path);
    // The engine's repair of a closed file: a sound file is left as it is. true
    // when the repair ran without an error.
    bool RepairDatabaseFile(const QString& path);

    // Compacts the closed album database at path and keeps the file as it was in
    // path + ".bk" (replacing an older copy). The file is checked first, and
    // whatever fails, a whole database stays under path and the older backup
    // stays until the new one is complete.
    bool CompactDesktopDB(const QString& path);
    // Repairs a closed database file another program left behind, opens it
    // shared, and brings its schema to version 3. true when it was repaired,
    // opened and found with a version row.
    bool RepairDesktopDB(const QString& path);
    // On the open database: an older schema (application version "1.0") gains
    // the shake and defocus columns at -1; the version becomes 3; the items
    // without an EXIF block are re-dated from their files. All of it or nothing:
    // a failure rolls every change back, so the next open tries again.
    bool UpgradeDatabase();

    // The album database path this object was opened with.
    QString GetItemDataFolder() const { return m_strPath; }

    // ---- folder and item rows ----

    // ---- end of folder and item rows ----

    // ---- lists, side rows, sorted lists, search tables ----

    // ---- end of lists, side rows, sorted lists, search tables ----

    // Runs a member's statements under the conventions above: body returns the
    // member's result; a database or memory failure becomes m_strError and false.
    template <class Body>
    bool Guarded(Body&& body);
    // The same inside one transaction: committed when body returns true, rolled
    // back when it returns false or fails.
    template <class Body>
    bool GuardedTrans(Body&& body);

private:
    struct OpenFailure {
        long code = 0;
        QString text;
    };
    // The open proper: the layer's exclusive open and a first read of the version
    // table, which finds a damaged file that the open alone lets through.
    std::optional<OpenFailure> openExclusive(const QString& path);
    bool recoverDamagedFile(const QString& path);
    void registerConnection();
    void createCursors();
    void destroyCursors();
    bool repairFile(const QString& path, long* code);
    // The folder the items' files lie under; nothing when it cannot be reached.
    std::optional<QString> redatingRoot();
    void redateItems();
    void rollbackQuietly();
};

template <class Body>
bool CdbDatabase::Guarded(Body&& body)
{
    try {
        return body();
    } catch (const CDaoException& e) {
        m_strError = e.m_strDescription;
    } catch (const CMemoryException&) {
        m_strError = kDbErrMemory;
    }
    return false;
}

template <class Body>
bool CdbDatabase::GuardedTrans(Body&& body)
{
    bool begun = false;
    try {
        m_pWorkspace->BeginTrans();
        begun = true;
        if (!body()) {
            rollbackQuietly();
            return false;
        }
        m_pWorkspace->CommitTrans();
        return true;
    } catch (const CDaoException& e) {
        if (begun)
            rollbackQuietly();
        m_strError = e.m_strDescription;
    } catch (const CMemoryException&) {
        if (begun)
            rollbackQuietly();
        m_strError = kDbErrMemory;
    }
    return false;
}
