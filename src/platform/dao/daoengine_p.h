#pragma once
// Internal helpers of the database layer over the engine's C interface: one
// prepared statement at a time, values in and out, errors turned into the
// layer's exceptions. Not for use outside src/platform/dao.
#include "platform/dao/colevariant.h"

#include <QString>
#include <memory>
#include <sqlite3.h>

namespace dao_detail {

struct StatementDeleter {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

struct ConnectionDeleter {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionDeleter>;

// The kind of a column, from its declared type; Unknown takes the kind of each
// stored value.
enum class FieldKind { Unknown, Long, Bool, Single, Double, Date, Text, Binary };
FieldKind KindFromDeclaredType(const char* declared);

// Throws the layer's exception for a failed engine call on db.
[[noreturn]] void ThrowLastError(sqlite3* db, int rc, const QString& context = QString());

// Prepares exactly one statement: any further statement after it is refused, so a
// text can never smuggle in a second one.
Statement Prepare(sqlite3* db, const QString& sql);

// Binds the values to the statement's parameters; their numbers must match.
void Bind(sqlite3* db, sqlite3_stmt* st, const DaoParams& params);
void BindValue(sqlite3* db, sqlite3_stmt* st, int index, const COleVariant& value);

// One step: true for a row, false at the end; throws on failure.
bool Step(sqlite3* db, sqlite3_stmt* st);

// Runs a statement of the layer's own (no parameters, rows ignored).
void Exec(sqlite3* db, const char* sql);

// The value of column col of the current row, in the given kind.
COleVariant ColumnValue(sqlite3_stmt* st, int col, FieldKind kind);

// An identifier quoted for a statement.
QString QuoteIdentifier(const QString& name);

// Opens a database file for the layer: an absolute path (so that no name is ever
// taken for a URI), never created, extended result codes on, no waiting for locks.
Connection OpenConnection(const QString& path, bool readOnly);

// The password of a connect string (";pwd=..."), or null when it names none.
QString PasswordOfConnect(const QString& connect);
// Refuses a connect string whose password is not the databases' built-in one.
void CheckConnectPassword(const QString& connect);

} // namespace dao_detail
