/*
 * Walks a read-only statement forward one row at a time and hands out single columns as the type
 * the caller asks for. The constructor takes the prepared statement from the database's cache,
 * checks it and binds the parameters; Step then moves the engine itself, so no row is kept here.
 * Each typed reader goes through Impl::kind, which checks the column and the current row, and then
 * looks at the stored type. Usual pairs of declared kind and stored type are read directly, and
 * the rest convert through a field value.
 */
#include "platform/dao/daoquery.h"

#include "platform/dao/daodatabase.h"
#include "platform/dao/daoengine_p.h"
#include "platform/dao/daoexception.h"

#include <vector>

using namespace dao_detail;

struct CDaoQuery::Impl {
    sqlite3* db = nullptr;
    Statement st;
    int columns = 0;
    bool row = false;
    bool done = false;
    // The kind of each column from its declared type, found when it is first read.
    mutable std::vector<FieldKind> kinds;
    // Kept apart from kinds because Unknown is also a real result and so cannot mark a column that
    // was not looked up yet.
    mutable std::vector<char> kindKnown;

    // The column is checked before the row, so a bad index is reported as such even when no row is
    // current.
    FieldKind kind(int col) const
    {
        if (col < 0 || col >= columns)
            throw CDaoException(
                DAOERR_ITEM_NOT_FOUND, QStringLiteral("コレクションに項目が見つかりません。(%1)").arg(col));
        if (!row)
            throw CDaoException(DAOERR_NO_CURRENT_RECORD, QString());
        if (!kindKnown[size_t(col)]) {
            kinds[size_t(col)] = KindFromDeclaredType(sqlite3_column_decltype(st.get(), col));
            kindKnown[size_t(col)] = 1;
        }
        return kinds[size_t(col)];
    }
    // The field value a recordset would hold, for the rarer stored kinds.
    COleVariant value(int col, FieldKind k) const { return ColumnValue(st.get(), col, k); }
};

CDaoQuery::CDaoQuery(CDaoDatabase& db, const QString& sql, const DaoParams& params)
    : d(std::make_unique<Impl>())
{
    if (!db.IsOpen())
        throw CDaoException(DAOERR_OBJECT_INVALID, QStringLiteral("データベースが開かれていません。"));
    d->db = db.EngineHandle();
    d->st = StatementCache::take(db.m_statements, sql);
    // Both tests are needed: a plain INSERT has no columns, while an INSERT with RETURNING has
    // columns but is not read-only.
    if (sqlite3_column_count(d->st.get()) == 0 || !sqlite3_stmt_readonly(d->st.get()))
        throw CDaoException(DAOERR_INVALID_OPERATION,
            QStringLiteral("レコードセットは SELECT ステートメントでのみ開けます。"));
    Bind(d->db, d->st.get(), params);
    d->columns = sqlite3_column_count(d->st.get());
    d->kinds.assign(size_t(d->columns), FieldKind::Unknown);
    d->kindKnown.assign(size_t(d->columns), 0);
}

CDaoQuery::~CDaoQuery() = default;

bool CDaoQuery::Step()
{
    // Past the last row the engine would start the statement over.
    if (d->done)
        return false;
    // Cleared first, so that after a throwing step the readers refuse the column instead of
    // reading a row that is no longer there.
    d->row = false;
    d->row = dao_detail::Step(d->db, d->st.get());
    d->done = !d->row;
    return d->row;
}

int CDaoQuery::ColumnCount() const
{
    return d->columns;
}

// The kind is asked for only for its checks; the answer comes from the stored type.
bool CDaoQuery::IsNull(int col) const
{
    (void)d->kind(col);
    return sqlite3_column_type(d->st.get(), col) == SQLITE_NULL;
}

qint32 CDaoQuery::Long(int col) const
{
    const FieldKind k = d->kind(col);
    const int stored = sqlite3_column_type(d->st.get(), col);
    if (stored == SQLITE_NULL)
        return 0;
    // 4294967301 (2^32 + 5) reads as 5, and 2147483648 as -2147483648.
    if (stored == SQLITE_INTEGER && (k == FieldKind::Long || k == FieldKind::Unknown))
        // The low 32 bits, as a Long field value gives them.
        return qint32(quint32(quint64(sqlite3_column_int64(d->st.get(), col))));
    return d->value(col, k).ToLong();
}

qint64 CDaoQuery::Int64(int col) const
{
    const FieldKind k = d->kind(col);
    const int stored = sqlite3_column_type(d->st.get(), col);
    if (stored == SQLITE_NULL)
        return 0;
    // Taken whole whatever the declared kind, since the field value of a Long column would cut it
    // to 32 bits.
    if (stored == SQLITE_INTEGER)
        return sqlite3_column_int64(d->st.get(), col);
    return d->value(col, k).ToInt64();
}

float CDaoQuery::Single(int col) const
{
    // For a Single column Double has already rounded to float, so narrowing again loses nothing
    // more.
    return float(Double(col));
}

double CDaoQuery::Double(int col) const
{
    const FieldKind k = d->kind(col);
    const int stored = sqlite3_column_type(d->st.get(), col);
    if (stored == SQLITE_NULL)
        return 0.0;
    if (stored == SQLITE_FLOAT || stored == SQLITE_INTEGER) {
        // A Single column holds a float's precision.
        if (k == FieldKind::Single)
            return double(float(sqlite3_column_double(d->st.get(), col)));
        // An integer in a column of unknown kind is left out here and converts through the field
        // value.
        if (k == FieldKind::Double || k == FieldKind::Date
            || (k == FieldKind::Unknown && stored == SQLITE_FLOAT))
            return sqlite3_column_double(d->st.get(), col);
    }
    return d->value(col, k).ToDouble();
}

COleDateTime CDaoQuery::Date(int col) const
{
    const FieldKind k = d->kind(col);
    const int stored = sqlite3_column_type(d->st.get(), col);
    if (stored == SQLITE_NULL) {
        COleDateTime none;
        none.SetStatus(COleDateTime::null);
        return none;
    }
    if ((stored == SQLITE_FLOAT || stored == SQLITE_INTEGER) && k == FieldKind::Date)
        return COleDateTime(sqlite3_column_double(d->st.get(), col));
    return d->value(col, k).ToDate();
}

QString CDaoQuery::Text(int col) const
{
    const FieldKind k = d->kind(col);
    const int stored = sqlite3_column_type(d->st.get(), col);
    if (stored == SQLITE_NULL)
        return QString();
    if (k == FieldKind::Text && stored != SQLITE_BLOB) {
        // The text must be fetched before its length: fetching may convert the stored value, for
        // instance a number, and the byte count is that of the converted text.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(d->st.get(), col));
        return QString::fromUtf8(text, sqlite3_column_bytes(d->st.get(), col));
    }
    return d->value(col, k).ToString();
}

QByteArray CDaoQuery::Binary(int col) const
{
    const FieldKind k = d->kind(col);
    const int stored = sqlite3_column_type(d->st.get(), col);
    if (stored == SQLITE_NULL)
        return QByteArray();
    if (stored == SQLITE_BLOB && (k == FieldKind::Binary || k == FieldKind::Unknown)) {
        // The engine gives a null pointer for a blob of no bytes, hence the test of both pointer
        // and size below.
        const void* data = sqlite3_column_blob(d->st.get(), col);
        const int size = sqlite3_column_bytes(d->st.get(), col);
        // An empty value stays an empty array, not a null one.
        return data && size > 0 ? QByteArray(static_cast<const char*>(data), size) : QByteArray("");
    }
    return d->value(col, k).ToBytes();
}
