#pragma once
// A set of rows opened on one query of an open database, walked with a current
// row.
//
// Snapshot: the rows as they were at the open, held in memory; read-only.
// Dynaset: the row numbers of the matching rows are read at the open and held in
// memory; each row's values are read from the table when the row becomes current.
// So a caller may change the table while walking the set: the walk visits exactly
// the rows that matched at the open, each with its present values; a row deleted
// meanwhile is passed over. A dynaset over the columns of one table (SELECT ...
// FROM that table, no grouping, DISTINCT or UNION) can add, edit and delete rows;
// any other query opens read-only.
//
// Every failure throws CDaoException (or CMemoryException); see daoexception.h.
#include "platform/dao/colevariant.h"
#include "platform/dao/daodatabase.h"
#include "platform/dao/daofieldexchange.h"

#include <QString>
#include <memory>

enum : int { AFX_DAO_USE_DEFAULT_TYPE = -1 };
enum : int { dbEditNone = 0, dbEditInProgress = 1, dbEditAdd = 2 };

class CDaoRecordset
{
public:
    explicit CDaoRecordset(CDaoDatabase* pDatabase = nullptr);
    virtual ~CDaoRecordset();
    CDaoRecordset(const CDaoRecordset&) = delete;
    CDaoRecordset& operator=(const CDaoRecordset&) = delete;

    CDaoDatabase* m_pDatabase;
    int m_nFields = 0; // the number of fields DoFieldExchange binds
    int m_nDefaultType = dbOpenDynaset; // the type of an open with AFX_DAO_USE_DEFAULT_TYPE

    // The name "[Table]" or a statement, used by an open without a statement.
    virtual QString GetDefaultDBName();
    virtual QString GetDefaultSQL();
    // Binds columns to members (see daofieldexchange.h); binds none by default.
    virtual void DoFieldExchange(CDaoFieldExchange* pFX);

    // Opens the set on a query (one SELECT statement; its "?" take params in
    // order) as dbOpenDynaset or dbOpenSnapshot, with dbReadOnly as the option.
    // The first row, if any, becomes current. A recordset that is open is closed
    // first. A bound column missing from the query throws DAOERR_ITEM_NOT_FOUND.
    void Open(int nOpenType = AFX_DAO_USE_DEFAULT_TYPE, const QString& lpszSQL = QString(),
        DaoOption nOptions = dbDefaultOptions);
    void Open(int nOpenType, const QString& lpszSQL, const DaoParams& params,
        DaoOption nOptions = dbDefaultOptions);
    void Close();
    [[nodiscard]] bool IsOpen() const;
    [[nodiscard]] bool CanUpdate() const;
    [[nodiscard]] bool CanAppend() const;

    // Both are true for a set that had no rows at the open.
    [[nodiscard]] bool IsBOF() const;
    [[nodiscard]] bool IsEOF() const;
    // MoveFirst/MoveLast on a set without rows, MoveNext at the end and MovePrev
    // at the beginning throw DAOERR_NO_CURRENT_RECORD. A move drops a pending
    // AddNew or Edit.
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrev();
    // The rows of the set (those deleted through it not counted).
    long GetRecordCount() const;

    short GetFieldCount() const;
    QString GetFieldName(int nIndex) const;
    // A field by its name: "Title", or "ThumbMST.ItemNo" / "[ThumbMST.ItemNo]" for
    // the column of one table of a join; the first column of that name otherwise.
    // No current row: DAOERR_NO_CURRENT_RECORD; a row deleted: DAOERR_RECORD_DELETED;
    // no such field: DAOERR_ITEM_NOT_FOUND.
    COleVariant GetFieldValue(const QString& lpszName) const;
    COleVariant GetFieldValue(int nIndex) const;
    // Only between AddNew or Edit and Update.
    void SetFieldValue(const QString& lpszName, const COleVariant& varValue);
    void SetFieldValue(int nIndex, const COleVariant& varValue);
    [[nodiscard]] bool IsFieldNull(const QString& lpszName) const;
    [[nodiscard]] bool IsFieldNull(const char* lpszName) const
    {
        return IsFieldNull(QString::fromUtf8(lpszName));
    }
    [[nodiscard]] bool IsFieldNull(int nIndex) const;
    // By the address of a member bound in DoFieldExchange.
    [[nodiscard]] bool IsFieldNull(const void* pv) const;

    // AddNew, Update: adds a row; the engine gives a counter column its number,
    // and GetLastModifiedBookmark then names the new row, which SetBookmark makes
    // current (it belongs to the set from then on). Edit, Update: writes the
    // changed fields of the current row. Delete: deletes the current row, which
    // stays current, without values, until the next move. Not updatable:
    // DAOERR_READ_ONLY.
    void AddNew();
    void Edit();
    void Update();
    void CancelUpdate();
    void Delete();
    int GetEditMode() const;

    COleVariant GetBookmark() const;
    void SetBookmark(const COleVariant& varBookmark);
    COleVariant GetLastModifiedBookmark() const;

private:
    friend class CDaoDatabase;
    friend class CDaoFieldExchange;
    void exchangeField(CDaoFieldExchange* pFX, const char* szName, void* pMember, int kind);
    void moveTo(qint64 from, int dir);
    void fixup();

    struct Impl;
    std::unique_ptr<Impl> d;
};
