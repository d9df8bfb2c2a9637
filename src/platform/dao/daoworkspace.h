#pragma once
// Transactions of a database, and the two file-level services: repair and
// compaction. Each CDaoDatabase has its own workspace (m_pWorkspace), whose
// transactions cover that database.
//
// Every failure throws CDaoException, CMemoryException or, for the files that
// repair and compaction make and put in place, CFileException.
#include <QString>
#include <QStringList>
#include <atomic>

class CDaoDatabase;

// What a salvage running on a thread of its own tells the thread that waits
// for it, and how that thread stops it.
struct DaoSalvageControl {
    std::atomic<int> permille{0}; // how far it is, 0 to 1000
    std::atomic<bool> stop{false}; // set to stop it: it throws DAOERR_CANCELLED
    // Set before the salvage starts: a file the engine finds sound is copied
    // all the same, for the caller has found it lacks rows it cannot do
    // without (a table page emptied into a valid leaf reads as sound).
    bool evenWhenSound = false;
};

// Locale and format arguments of CompactDatabase, with their long-established
// values. The engine has one file format and compares texts by its own rules, so
// both are accepted and have no effect.
inline const QString dbLangGeneral = QStringLiteral(";LANGID=0x0409;CP=1252;COUNTRY=0");
inline const QString dbLangJapanese = QStringLiteral(";LANGID=0x0411;CP=932;COUNTRY=0");
enum : int { dbVersion30 = 0x20 };

class CDaoWorkspace
{
public:
    explicit CDaoWorkspace(CDaoDatabase* pDatabase);
    CDaoWorkspace(const CDaoWorkspace&) = delete;
    CDaoWorkspace& operator=(const CDaoWorkspace&) = delete;

    // Transactions nest; CommitTrans and Rollback end the innermost one. Changes
    // made inside an outer transaction are kept only when it commits too.
    // Without an open transaction, CommitTrans and Rollback throw
    // DAOERR_NO_TRANSACTION. When the engine had to roll a transaction back by
    // itself (a full disk, for instance), CommitTrans throws and nothing of it is
    // kept.
    void BeginTrans();
    void CommitTrans();
    void Rollback();
    int GetTransactionDepth() const { return m_depth; }
    // How many outermost transactions were begun on the database: a reader that
    // compares it before and after a look at the disk knows whether a writer ran
    // meanwhile, even one whose rows all went back.
    quint64 TransactionsBegun() const { return m_begun; }

    // Repairs a closed database file in place; afterwards the file is no longer
    // marked damaged (see CDaoDatabase::DamageSeen). A sound file is left untouched. A
    // damaged one is replaced by a fresh file holding the schema and every row
    // that can still be read (counters keep their next numbers), after the fresh
    // file passed the engine's integrity check; the damaged file is replaced only
    // by that atomic rename. Throws DAOERR_UNRECOGNIZED_FORMAT or DAOERR_DAMAGED,
    // with the file left as it was, when not even its schema can be read;
    // DAOERR_OPENED_EXCLUSIVELY / DAOERR_FILE_IN_USE when it is open elsewhere;
    // DAOERR_FILE_NOT_FOUND when there is no such file; CFileException when the
    // fresh file cannot be written or put in place. The damaged file and its
    // log are not kept: an album's file is repaired through SalvageDatabase
    // by the album store, which keeps them aside and weighs the salvage
    // against the backup.
    static void RepairDatabase(const QString& lpszName);

    // Writes what can be read of a closed database file into the new file
    // lpszDest: the rows the engine reads, then the rows of every table page
    // its damaged parts no longer lead to, from the file and the committed
    // pages of a log beside it. Neither the file nor its log is written, nor
    // ever opened by the engine: our own page reader reads both, and the engine
    // reads a copy of the file with the log's committed pages folded in (or,
    // when a change cut short must be undone first, a copy of the file and its
    // journal). An empty file is never sound. A file whose own schema is lost takes
    // that of lpszSchemaModel (a file of the same kind); a page size its header
    // no longer tells is read from its pages. false, with nothing written,
    // when the file is sound. Throws as RepairDatabase; DAOERR_DATABASE_EXISTS
    // when lpszDest exists. With a control, it reports how far it is and stops
    // (DAOERR_CANCELLED, nothing written) when asked; it may run on any thread.
    static bool SalvageDatabase(const QString& lpszName, const QString& lpszDest,
        const QString& lpszSchemaModel = QString(), DaoSalvageControl* control = nullptr);
    // The same with several models (the forms the file may be of): a file
    // whose own schema is lost takes that of the model whose tables the rows
    // of its pages fit best, the first of equals.
    static bool SalvageDatabase(const QString& lpszName, const QString& lpszDest,
        const QStringList& schemaModels, DaoSalvageControl* control = nullptr);

    // Compacts a closed database file into lpszDestName. The source is checked
    // first (a damaged source throws DAOERR_DAMAGED and nothing is written); the
    // compacted copy is written to a temporary file beside the destination and
    // renamed into place only when complete. The destination may be the source
    // itself, which is then replaced atomically: whatever fails, a database stays
    // under that name. Any other existing destination is refused
    // (DAOERR_DATABASE_EXISTS). The connect string's password, when given, must be
    // the built-in one.
    static void CompactDatabase(const QString& lpszSrcName, const QString& lpszDestName,
        const QString& lpszLocale = dbLangGeneral, int nOptions = 0);
    static void CompactDatabase(const QString& lpszSrcName, const QString& lpszDestName,
        const QString& lpszLocale, int nOptions, const QString& lpszPassword);

private:
    friend class CDaoDatabase;
    void reset() { m_depth = 0; }

    CDaoDatabase* m_pDatabase;
    int m_depth = 0;
    quint64 m_begun = 0;
};
