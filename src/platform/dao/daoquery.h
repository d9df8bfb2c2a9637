#pragma once
// A read-only query walked once from its first row to its last, each column read
// by its position straight into a value of the caller's type. Where a list reads
// thousands of rows into records of its own, a recordset costs a field value per
// column and a copy of every row before the first one is read; this reads each
// column once, where it lands.
//
// A column reads as a recordset's bound member of that type would read it: the
// column's declared type decides its kind, a null reads as 0, an empty text or
// array or a null date, and a value stored in another kind converts as the field
// value would convert it.
//
// Every failure throws CDaoException (or CMemoryException); see daoexception.h.
#include "platform/dao/colevariant.h"
#include "platform/datetime/oledatetime.h"

#include <QByteArray>
#include <QString>
#include <memory>

class CDaoDatabase;
struct sqlite3_stmt;

class CDaoQuery
{
public:
    // Prepares one SELECT statement on the open database and binds its "?" to
    // params in order. No row is current until the first Step.
    CDaoQuery(CDaoDatabase& db, const QString& sql, const DaoParams& params = DaoParams());
    ~CDaoQuery();
    CDaoQuery(const CDaoQuery&) = delete;
    CDaoQuery& operator=(const CDaoQuery&) = delete;

    // Makes the next row current: false after the last one.
    [[nodiscard]] bool Step();

    int ColumnCount() const;
    // Columns of the current row, 0 the first.
    [[nodiscard]] bool IsNull(int col) const;
    qint32 Long(int col) const;
    // A whole 64-bit integer (a row's number), where Long keeps the low 32 bits.
    qint64 Int64(int col) const;
    float Single(int col) const;
    double Double(int col) const;
    COleDateTime Date(int col) const;
    QString Text(int col) const;
    QByteArray Binary(int col) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
