#pragma once
// Internal helpers of the database layer over the engine's C interface: one
// prepared statement at a time, values in and out, errors turned into the
// layer's exceptions. Not for use outside src/platform/dao.
#include "platform/dao/colevariant.h"

#include <QString>
#include <map>
#include <memory>
#include <sqlite3.h>

namespace dao_detail {

class StatementCache;

// A statement from a connection's cache goes back there when its holder is done
// with it; any other is finalised.
struct StatementDeleter {
    std::shared_ptr<StatementCache> cache;
    QString sql;
    void operator()(sqlite3_stmt* s) const;
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// The compiled statements of one connection, kept by their text: the lists of an
// album run the same few statements thousands of times, and compiling them costs
// more than running them. A statement handed out is reset and unbound when it
// comes back. A kept statement is handed out again only while the schema is the
// one it was compiled for: the engine would compile it again at its first step,
// but its columns ("*") are read before that. The schema is told by the version
// numbers of the main and the temporary schema (a temporary table hides a main
// one of its name) and by the count of rollbacks: a rollback takes a version
// number back, and a later change would reach that number again with another
// schema. Clear (the connection closes) finalises every kept statement; one that
// comes back after that is finalised.
class StatementCache
{
public:
    explicit StatementCache(sqlite3* db);
    ~StatementCache() { clear(); }
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    // A kept statement of that text, or a new one.
    static Statement take(const std::shared_ptr<StatementCache>& cache, const QString& sql);
    // Keeps a statement that has come back; false when it is to be finalised.
    bool keep(const QString& sql, sqlite3_stmt* st);
    // A rollback to a savepoint, which the engine's rollback notice leaves out.
    void noteRollback() { ++m_rollbacks; }
    void clear();

private:
    struct Schema {
        int main = -1;
        int temp = -1;
        quint64 rollbacks = 0;
        bool known() const { return main >= 0 && temp >= 0; }
        bool operator==(const Schema&) const = default;
    };
    Schema schema();
    static void onRollback(void* cache);

    struct Kept {
        sqlite3_stmt* st;
        Schema schema;
    };
    sqlite3* m_db;
    std::multimap<QString, Kept> m_idle;
    std::map<sqlite3_stmt*, Schema> m_schemaOf; // the schema each statement handed out was compiled for
    sqlite3_stmt* m_mainVersion = nullptr;
    sqlite3_stmt* m_tempVersion = nullptr;
    quint64 m_rollbacks = 0;
};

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
// taken for a URI), never created, extended result codes on, no waiting for locks,
// and to be used by one thread at a time (the engine takes no lock per call).
Connection OpenConnection(const QString& path, bool readOnly);

// The password of a connect string (";pwd=..."), or null when it names none.
QString PasswordOfConnect(const QString& connect);
// Refuses a connect string whose password is not the databases' built-in one.
void CheckConnectPassword(const QString& connect);

} // namespace dao_detail
