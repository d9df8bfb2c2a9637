#include "platform/dao/daodatabase.h"
#include "platform/dao/daoengine_p.h"
#include "platform/dao/daoexception.h"

#include <QFile>
#include <QFileInfo>
#include <cstring>

namespace dao_detail {

FieldKind KindFromDeclaredType(const char* declared)
{
    if (!declared)
        return FieldKind::Unknown;
    const QByteArray t = QByteArray(declared).toUpper();
    if (t.contains("BOOL") || t.contains("YESNO") || t == "BIT")
        return FieldKind::Bool;
    if (t.contains("DATE") || t.contains("TIME"))
        return FieldKind::Date;
    if (t.contains("BLOB") || t.contains("BINARY") || t.contains("IMAGE"))
        return FieldKind::Binary;
    if (t.contains("SINGLE"))
        return FieldKind::Single;
    if (t.contains("INT") || t.contains("LONG") || t.contains("COUNTER"))
        return FieldKind::Long;
    if (t.contains("DOUB") || t.contains("REAL") || t.contains("FLOA") || t.contains("NUMERIC"))
        return FieldKind::Double;
    if (t.contains("CHAR") || t.contains("TEXT") || t.contains("CLOB") || t.contains("MEMO"))
        return FieldKind::Text;
    return FieldKind::Unknown;
}

void ThrowLastError(sqlite3* db, int rc, const QString& context)
{
    CDaoDatabase::NoteEngineFailure(db, rc);
    const int sysErr = db ? sqlite3_system_errno(db) : 0;
    const QString text = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    CDaoException::ThrowEngineError(rc, sysErr, text, context);
}

namespace {

// Enough for every statement text of the album's own code, several of them at
// once; texts built from a search's terms beyond that are compiled each time.
constexpr size_t kCachedStatements = 96;
// Copies of one text in use at once (a list walked while a row of it is read).
constexpr size_t kCopiesPerText = 3;

} // namespace

void StatementDeleter::operator()(sqlite3_stmt* s) const
{
    if (!s)
        return;
    if (cache && cache->keep(sql, s))
        return;
    sqlite3_finalize(s);
}

StatementCache::StatementCache(sqlite3* db)
    : m_db(db)
{
    // Every rollback of a whole transaction, the engine's own after a failure
    // too; the hook does nothing but count.
    sqlite3_rollback_hook(m_db, &StatementCache::onRollback, this);
}

void StatementCache::onRollback(void* cache)
{
    ++static_cast<StatementCache*>(cache)->m_rollbacks;
}

namespace {

int readVersion(sqlite3* db, sqlite3_stmt*& query, const char* text)
{
    if (!query && sqlite3_prepare_v2(db, text, -1, &query, nullptr) != SQLITE_OK) {
        sqlite3_finalize(query);
        query = nullptr;
        return -1;
    }
    int version = -1;
    if (sqlite3_step(query) == SQLITE_ROW)
        version = sqlite3_column_int(query, 0);
    sqlite3_reset(query);
    return version;
}

} // namespace

StatementCache::Schema StatementCache::schema()
{
    Schema now;
    now.main = readVersion(m_db, m_mainVersion, "PRAGMA main.schema_version");
    now.temp = readVersion(m_db, m_tempVersion, "PRAGMA temp.schema_version");
    now.rollbacks = m_rollbacks;
    return now;
}

Statement StatementCache::take(const std::shared_ptr<StatementCache>& cache, const QString& sql)
{
    const Schema schema = cache->schema();
    auto it = cache->m_idle.find(sql);
    while (it != cache->m_idle.end() && it->first == sql) {
        const Kept kept = it->second;
        it = cache->m_idle.erase(it);
        if (kept.schema == schema && schema.known()) {
            cache->m_schemaOf[kept.st] = schema;
            return Statement(kept.st, StatementDeleter{cache, sql});
        }
        sqlite3_finalize(kept.st);
    }
    Statement fresh = Prepare(cache->m_db, sql);
    // The schema read before compiling: a change in between only costs a
    // compile more at the next take.
    cache->m_schemaOf[fresh.get()] = schema;
    return Statement(fresh.release(), StatementDeleter{cache, sql});
}

bool StatementCache::keep(const QString& sql, sqlite3_stmt* st)
{
    const auto of = m_schemaOf.find(st);
    const Schema schema = of == m_schemaOf.end() ? Schema() : of->second;
    if (of != m_schemaOf.end())
        m_schemaOf.erase(of);
    if (!m_db || !schema.known() || m_idle.size() >= kCachedStatements || m_idle.count(sql) >= kCopiesPerText)
        return false;
    // A statement left in the middle of its rows would hold the read lock.
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    m_idle.emplace(sql, Kept{st, schema});
    return true;
}

void StatementCache::clear()
{
    for (const auto& [sql, kept] : m_idle)
        sqlite3_finalize(kept.st);
    m_idle.clear();
    m_schemaOf.clear();
    sqlite3_finalize(m_mainVersion);
    m_mainVersion = nullptr;
    sqlite3_finalize(m_tempVersion);
    m_tempVersion = nullptr;
    if (m_db)
        sqlite3_rollback_hook(m_db, nullptr, nullptr);
    m_db = nullptr;
}

Statement Prepare(sqlite3* db, const QString& sql)
{
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db, text.constData(), int(text.size()) + 1, &raw, &tail);
    Statement st(raw);
    if (rc != SQLITE_OK)
        ThrowLastError(db, rc);
    if (!st)
        throw CDaoException(DAOERR_SQL_SYNTAX, QString());
    for (const char* p = tail; p && *p; ++p) {
        if (*p != ';' && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n')
            throw CDaoException(DAOERR_SQL_SYNTAX,
                QStringLiteral(
                    "SQL ステートメントが正しくありません。(一度に実行できるステートメントは一つです)"));
    }
    return st;
}

void BindValue(sqlite3* db, sqlite3_stmt* st, int index, const COleVariant& v)
{
    int rc = SQLITE_OK;
    switch (v.vt()) {
    case COleVariant::VT_NULL:
        rc = sqlite3_bind_null(st, index);
        break;
    case COleVariant::VT_I4:
    case COleVariant::VT_BOOL:
        rc = sqlite3_bind_int64(st, index, v.ToInt64());
        break;
    case COleVariant::VT_R4:
    case COleVariant::VT_R8:
    case COleVariant::VT_DATE:
        rc = sqlite3_bind_double(st, index, v.ToDouble());
        break;
    case COleVariant::VT_BSTR: {
        const QByteArray u = v.ToString().toUtf8();
        rc = sqlite3_bind_text64(
            st, index, u.constData(), sqlite3_uint64(u.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
    }
    case COleVariant::VT_BINARY: {
        const QByteArray b = v.ToBytes();
        // An empty array must stay an empty value: binding an empty buffer as a
        // blob would store null.
        if (b.isEmpty())
            rc = sqlite3_bind_zeroblob(st, index, 0);
        else
            rc = sqlite3_bind_blob64(st, index, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
        break;
    }
    }
    if (rc != SQLITE_OK)
        ThrowLastError(db, rc);
}

void Bind(sqlite3* db, sqlite3_stmt* st, const DaoParams& params)
{
    const int expected = sqlite3_bind_parameter_count(st);
    if (expected != params.size())
        throw CDaoException(DAOERR_TOO_FEW_PARAMETERS,
            QStringLiteral("パラメータの数が一致しません。(必要 %1、指定 %2)")
                .arg(expected)
                .arg(params.size()));
    for (int i = 0; i < expected; ++i)
        BindValue(db, st, i + 1, params.at(i));
}

namespace {

// The span of a call that may write the album's file or its log: the file's
// guard takes what changes meanwhile for the connection's own.
class OwnWrite
{
public:
    OwnWrite(sqlite3* db, bool writes)
        : m_db(writes ? db : nullptr)
    {
        if (m_db)
            CDaoDatabase::NoteWriteStarting(m_db);
    }
    ~OwnWrite()
    {
        if (m_db)
            CDaoDatabase::NoteWriteEnded(m_db);
    }
    OwnWrite(const OwnWrite&) = delete;
    OwnWrite& operator=(const OwnWrite&) = delete;

private:
    sqlite3* m_db;
};

} // namespace

bool Step(sqlite3* db, sqlite3_stmt* st)
{
    // Checked before the statement's first step only: a statement that writes
    // does so in that step.
    const bool writes = !sqlite3_stmt_readonly(st);
    const bool first = !sqlite3_stmt_busy(st);
    if (writes && first)
        CDaoDatabase::CheckFileBeforeWrite(db);
    const bool autocommit = sqlite3_get_autocommit(db) != 0;
    int rc = SQLITE_OK;
    for (bool again = true;; again = false) {
        {
            const OwnWrite write(db, writes);
            rc = sqlite3_step(st);
        }
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        // Another program writing the file (a copy of the same bytes put
        // back truncates it first) makes a read fail as damage: judged once
        // that writer has closed the file, and the step run again when the
        // file is sound then. A second failure is damage.
        const int kind = rc & 0xFF;
        if (!again || (kind != SQLITE_CORRUPT && kind != SQLITE_NOTADB)
            || !CDaoDatabase::ForeignWriteSettled(db))
            break;
        if (!first || (sqlite3_get_autocommit(db) != 0) != autocommit)
            // Rows of it were handed out already, or the engine ended the
            // transaction: the caller runs it again.
            throw CDaoException(DAOERR_DISK_IO,
                QStringLiteral("管理ファイルに他のプログラムが書き込んでいたため、読み取れませんでした。"
                               "もう一度操作してください。"));
        sqlite3_reset(st);
    }
    ThrowLastError(db, rc);
}

void Exec(sqlite3* db, const char* sql)
{
    char* msg = nullptr;
    int rc = SQLITE_OK;
    {
        const OwnWrite write(db, true);
        rc = sqlite3_exec(db, sql, nullptr, nullptr, &msg);
    }
    const QString text = msg ? QString::fromUtf8(msg) : QString();
    sqlite3_free(msg);
    if (rc != SQLITE_OK) {
        CDaoDatabase::NoteEngineFailure(db, rc);
        CDaoException::ThrowEngineError(sqlite3_extended_errcode(db), sqlite3_system_errno(db), text);
    }
}

COleVariant ColumnValue(sqlite3_stmt* st, int col, FieldKind kind)
{
    const int stored = sqlite3_column_type(st, col);
    if (stored == SQLITE_NULL)
        return COleVariant();
    switch (kind) {
    case FieldKind::Long:
        if (stored == SQLITE_TEXT || stored == SQLITE_BLOB)
            break;
        return COleVariant(qint64(sqlite3_column_int64(st, col)));
    case FieldKind::Bool:
        return COleVariant(stored == SQLITE_FLOAT ? sqlite3_column_double(st, col) != 0.0
                                                  : sqlite3_column_int64(st, col) != 0);
    case FieldKind::Single:
        if (stored == SQLITE_TEXT || stored == SQLITE_BLOB)
            break;
        return COleVariant(float(sqlite3_column_double(st, col)));
    case FieldKind::Double:
        if (stored == SQLITE_TEXT || stored == SQLITE_BLOB)
            break;
        return COleVariant(sqlite3_column_double(st, col));
    case FieldKind::Date:
        if (stored == SQLITE_TEXT || stored == SQLITE_BLOB)
            break;
        return COleVariant(COleDateTime(sqlite3_column_double(st, col)));
    case FieldKind::Text:
        if (stored == SQLITE_BLOB)
            break;
        return COleVariant(QString::fromUtf8(
            reinterpret_cast<const char*>(sqlite3_column_text(st, col)), sqlite3_column_bytes(st, col)));
    case FieldKind::Binary:
    case FieldKind::Unknown:
        break;
    }
    // The stored value's own kind.
    switch (stored) {
    case SQLITE_INTEGER:
        return COleVariant(qint64(sqlite3_column_int64(st, col)));
    case SQLITE_FLOAT:
        return COleVariant(sqlite3_column_double(st, col));
    case SQLITE_TEXT:
        return COleVariant(QString::fromUtf8(
            reinterpret_cast<const char*>(sqlite3_column_text(st, col)), sqlite3_column_bytes(st, col)));
    default: {
        const void* data = sqlite3_column_blob(st, col);
        const int size = sqlite3_column_bytes(st, col);
        return COleVariant(
            data && size > 0 ? QByteArray(static_cast<const char*>(data), size) : QByteArray(""));
    }
    }
}

QString QuoteIdentifier(const QString& name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

Connection OpenConnection(const QString& path, bool readOnly)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    sqlite3* raw = nullptr;
    // A connection serves one thread at a time (the program's user-interface
    // thread; workers never reach an album), so the engine's lock around every
    // call is left out: a list reads each column of thousands of rows, and that
    // lock cost as much as reading them.
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(QFile::encodeName(absolute).constData(), &raw, flags, nullptr);
    Connection db(raw);
    if (rc != SQLITE_OK)
        ThrowLastError(db.get(), rc, path);
    sqlite3_extended_result_codes(db.get(), 1);
    sqlite3_busy_timeout(db.get(), 0);
    return db;
}

QString PasswordOfConnect(const QString& connect)
{
    const QStringList parts = connect.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq > 0 && part.left(eq).trimmed().compare(QLatin1String("pwd"), Qt::CaseInsensitive) == 0)
            return part.mid(eq + 1);
    }
    return QString();
}

void CheckConnectPassword(const QString& connect)
{
    const QString pwd = PasswordOfConnect(connect);
    if (!pwd.isNull() && pwd != CDaoDatabase::GetBuiltInPassword())
        throw CDaoException(DAOERR_BAD_PASSWORD, QString());
}

} // namespace dao_detail
