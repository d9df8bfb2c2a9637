/*
 * Holds the result of a SELECT in one of two forms: keyed, with only the row numbers of one table
 * in memory and each row read when it becomes current, or copied, with every row read at Open and
 * no updates. Moves load a row into Impl::current and run DoFieldExchange to pass it to the bound
 * members. AddNew or Edit starts a change, SetFieldValue and the members feed Impl::pending, and
 * Update writes it by row number; a move or CancelUpdate drops it. All state lives in Impl, which
 * Open and Close replace as a whole.
 */
#include "platform/dao/daorecordset.h"

#include "platform/dao/daoengine_p.h"
#include "platform/dao/daoexception.h"

#include <QStringList>
#include <map>
#include <optional>
#include <vector>

using namespace dao_detail;

namespace {

// Underscore, digits and $ belong to a word, so a column named FROM_DATE is not taken for the
// keyword FROM.
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// For a plain "SELECT <columns> FROM <rest>" statement: the text after its FROM,
// from which the row numbers of the same rows can be selected. Nothing for any
// statement whose rows are not rows of the table (DISTINCT, grouping, compound
// statements) or whose shape is not understood; such a set is read-only.
std::optional<QString> keysetTail(const QString& sql)
{
    const qsizetype n = sql.size();
    qsizetype i = 0;
    // Keywords count only at depth 0, so the FROM or GROUP of a bracketed subquery is passed over.
    int depth = 0;
    bool sawSelect = false;
    bool firstAfterSelect = false;
    qsizetype fromEnd = -1;
    while (i < n) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        // Comments leave firstAfterSelect as it is, so DISTINCT is still recognised when a comment
        // stands between it and SELECT.
        if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            continue;
        }
        // Quoted text is skipped whole, so that a keyword inside it has no effect. A doubled quote
        // is an escaped one: 'it''s' is a single literal.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            ++i;
            while (i < n) {
                if (sql[i] == c) {
                    if (i + 1 < n && sql[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            // Steps over the closing quote; when the quote is never closed, i passes n and the
            // scan ends.
            ++i;
            firstAfterSelect = false;
            continue;
        }
        if (c == QLatin1Char('[')) {
            const qsizetype end = sql.indexOf(QLatin1Char(']'), i + 1);
            i = end < 0 ? n : end + 1;
            firstAfterSelect = false;
            continue;
        }
        if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
            depth += c == QLatin1Char('(') ? 1 : -1;
            ++i;
            firstAfterSelect = false;
            continue;
        }
        if (isWordChar(c)) {
            qsizetype j = i;
            while (j < n && isWordChar(sql[j]))
                ++j;
            const QString word = sql.mid(i, j - i).toUpper();
            if (depth == 0) {
                if (!sawSelect) {
                    // A statement that begins with another word, such as WITH or VALUES, gives no
                    // tail.
                    if (word != QLatin1String("SELECT"))
                        return std::nullopt;
                    sawSelect = true;
                    firstAfterSelect = true;
                    i = j;
                    continue;
                }
                if (firstAfterSelect && word == QLatin1String("DISTINCT"))
                    return std::nullopt;
                // Only the first outer FROM counts. ORDER BY and LIMIT are not refused below: they
                // stay in the tail, so the row numbers come in the order and range of the
                // statement itself.
                if (fromEnd < 0 && word == QLatin1String("FROM"))
                    fromEnd = j;
                else if (word == QLatin1String("GROUP") || word == QLatin1String("UNION")
                    || word == QLatin1String("INTERSECT") || word == QLatin1String("EXCEPT")
                    || word == QLatin1String("HAVING") || word == QLatin1String("WINDOW")
                    || word == QLatin1String("VALUES"))
                    return std::nullopt;
            }
            firstAfterSelect = false;
            i = j;
            continue;
        }
        firstAfterSelect = false;
        ++i;
    }
    if (!sawSelect || fromEnd < 0)
        return std::nullopt;
    // "SELECT Title FROM Item ORDER BY No" gives " Item ORDER BY No". The leading space is kept,
    // which is why Open adds " FROM" without one after it.
    return sql.mid(fromEnd);
}

// The engine gives null for the table and origin of a computed column; that becomes an empty
// string, which Open tests for.
QString fromUtf8(const char* s)
{
    return s ? QString::fromUtf8(s) : QString();
}

} // namespace

// In a keyed set keys and gone run in step, index by index, and rows stays empty; otherwise only
// rows is filled. The contents of current count only while currentOk is set. Columns are known by
// their index throughout: in current, pending, bound and the fetch statement.
struct CDaoRecordset::Impl {
    struct Column {
        QString name; // as the query names it
        QString table; // the table it comes from, empty for a computed column
        QString origin; // its name in that table
        FieldKind kind = FieldKind::Unknown;
        bool isRowidAlias = false; // the table's counter column
    };
    // One member of the caller's class, in the order DoFieldExchange names them. cache is the
    // member's value as last written by the set, by which Collect sees a change; isNull keeps what
    // a plain number or bool cannot show.
    struct Bound {
        int column;
        void* member;
        int kind; // CDaoFieldExchange::FieldKind
        COleVariant cache;
        bool isNull = true;
    };

    bool open = false;
    bool keyed = false; // dynaset: row numbers in memory, values read per row
    bool updatable = false;
    QString table;
    std::vector<Column> columns;
    std::vector<qint64> keys;
    std::vector<std::vector<COleVariant>> rows;
    std::vector<char> gone; // keyed: row deleted (through the set or meanwhile)
    qsizetype pos = 0; // -1 before the first row, size() after the last
    std::vector<COleVariant> current;
    bool currentOk = false;
    // Tells a row that was deleted from there being no row at all, so that the right error is
    // thrown.
    bool currentDeleted = false;
    Statement fetch;
    int editMode = dbEditNone;
    // Changes by column index, not yet written; they hide the values in current.
    std::map<int, COleVariant> pending;
    std::optional<qint64> lastModified;
    std::vector<Bound> bound;

    // Counts deleted rows too, since pos indexes them; GetRecordCount leaves them out.
    qsizetype size() const { return keyed ? qsizetype(keys.size()) : qsizetype(rows.size()); }

    // A column by the names a caller may use: "Title", "ThumbMST.ItemNo" or
    // "[ThumbMST.ItemNo]"; the first match, -1 when there is none.
    int findColumn(const QString& rawName) const
    {
        QString name = rawName;
        name.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        name = name.trimmed();
        // The whole name is tried first, so a column whose own name contains a dot is found before
        // the name is split into table and column.
        for (size_t i = 0; i < columns.size(); ++i)
            if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return int(i);
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot > 0) {
            const QString tbl = name.left(dot);
            const QString col = name.mid(dot + 1);
            for (size_t i = 0; i < columns.size(); ++i) {
                const Column& c = columns[i];
                // Either name of the column will do: with "SELECT ItemNo AS No FROM ThumbMST",
                // both "ThumbMST.ItemNo" and "ThumbMST.No" find it.
                if (c.table.compare(tbl, Qt::CaseInsensitive) == 0
                    && (c.origin.compare(col, Qt::CaseInsensitive) == 0
                        || c.name.compare(col, Qt::CaseInsensitive) == 0))
                    return int(i);
            }
        }
        return -1;
    }

    int requireColumn(const QString& name) const
    {
        const int i = findColumn(name);
        if (i < 0)
            throw CDaoException(
                DAOERR_ITEM_NOT_FOUND, QStringLiteral("コレクションに項目が見つかりません。(%1)").arg(name));
        return i;
    }

    void requireIndex(int i) const
    {
        if (i < 0 || size_t(i) >= columns.size())
            throw CDaoException(
                DAOERR_ITEM_NOT_FOUND, QStringLiteral("コレクションに項目が見つかりません。(%1)").arg(i));
    }

    // Reads row i into current; false when a keyed row no longer exists.
    bool load(sqlite3* db, qsizetype i)
    {
        if (!keyed) {
            current = rows[size_t(i)];
            return true;
        }
        // A row known to be gone is refused without asking the engine again.
        if (gone[size_t(i)])
            return false;
        sqlite3_stmt* st = fetch.get();
        // SQLite refuses to bind to a statement that has been stepped and not reset.
        sqlite3_reset(st);
        sqlite3_bind_int64(st, 1, keys[size_t(i)]);
        bool found = false;
        try {
            found = Step(db, st);
            if (found) {
                current.clear();
                current.reserve(columns.size());
                for (size_t c = 0; c < columns.size(); ++c)
                    current.push_back(ColumnValue(st, int(c), columns[c].kind));
            }
        } catch (...) {
            // Reset on every way out, since a statement left on a row would keep its read of the
            // database open between moves.
            sqlite3_reset(st);
            throw;
        }
        sqlite3_reset(st);
        // Remembered, so later moves skip the row and the record count drops. current still holds
        // the previous row here, so the caller must clear currentOk.
        if (!found)
            gone[size_t(i)] = 1;
        return found;
    }

    // The value a caller sees: a pending change first, then the current row.
    const COleVariant* valueAt(int col) const
    {
        const auto it = pending.find(col);
        if (it != pending.end())
            return &it->second;
        // A new record has no row beneath it, so a column not set yet has no value; GetFieldValue
        // turns this into an empty variant.
        if (editMode == dbEditAdd)
            return nullptr;
        return &current[size_t(col)];
    }

    void requireCurrent() const
    {
        // While a record is being added, values come from pending and no current row is needed.
        // Edit and Delete therefore leave that mode before they call this.
        if (editMode == dbEditAdd)
            return;
        // Tested first because currentOk is also false after a deletion, and the more exact error
        // should win.
        if (currentDeleted)
            throw CDaoException(DAOERR_RECORD_DELETED, QString());
        if (!currentOk)
            throw CDaoException(DAOERR_NO_CURRENT_RECORD, QString());
    }
};

namespace {

// The casts trust kind to match the member's real type. Binary is handled by the default, so a new
// kind needs its own case both here and in setMember, or its member would be treated as a byte
// array.
COleVariant memberValue(const void* member, int kind)
{
    switch (kind) {
    case CDaoFieldExchange::Long:
        return COleVariant(*static_cast<const qint32*>(member));
    case CDaoFieldExchange::Text:
        return COleVariant(*static_cast<const QString*>(member));
    case CDaoFieldExchange::DateTime:
        return COleVariant(*static_cast<const COleDateTime*>(member));
    case CDaoFieldExchange::Bool:
        return COleVariant(*static_cast<const bool*>(member));
    case CDaoFieldExchange::Single:
        return COleVariant(*static_cast<const float*>(member));
    case CDaoFieldExchange::Double:
        return COleVariant(*static_cast<const double*>(member));
    default:
        return COleVariant(*static_cast<const QByteArray*>(member));
    }
}

void setMember(void* member, int kind, const COleVariant& v)
{
    switch (kind) {
    case CDaoFieldExchange::Long:
        *static_cast<qint32*>(member) = v.ToLong();
        break;
    case CDaoFieldExchange::Text:
        *static_cast<QString*>(member) = v.ToString();
        break;
    case CDaoFieldExchange::DateTime:
        *static_cast<COleDateTime*>(member) = v.ToDate();
        break;
    case CDaoFieldExchange::Bool:
        *static_cast<bool*>(member) = v.ToBool();
        break;
    case CDaoFieldExchange::Single:
        *static_cast<float*>(member) = v.ToSingle();
        break;
    case CDaoFieldExchange::Double:
        *static_cast<double*>(member) = v.ToDouble();
        break;
    default:
        *static_cast<QByteArray*>(member) = v.ToBytes();
        break;
    }
}

[[noreturn]] void throwNotOpen()
{
    throw CDaoException(DAOERR_OBJECT_INVALID, QStringLiteral("レコードセットが開かれていません。"));
}

} // namespace

void CDaoFieldExchange::Exchange(const char* szName, void* pMember, FieldKind kind)
{
    m_prs->exchangeField(this, szName, pMember, kind);
    // The count is the only link between a member and its entry in bound, so DoFieldExchange must
    // name the same members in the same order on each pass.
    ++m_nField;
}

// The DFX functions pair each C++ type with its kind, on which the casts in memberValue and
// setMember rely.
void DFX_Long(CDaoFieldExchange* pFX, const char* szName, qint32& value)
{
    pFX->Exchange(szName, &value, CDaoFieldExchange::Long);
}
void DFX_Text(CDaoFieldExchange* pFX, const char* szName, QString& value)
{
    pFX->Exchange(szName, &value, CDaoFieldExchange::Text);
}
void DFX_DateTime(CDaoFieldExchange* pFX, const char* szName, COleDateTime& value)
{
    pFX->Exchange(szName, &value, CDaoFieldExchange::DateTime);
}
void DFX_Bool(CDaoFieldExchange* pFX, const char* szName, bool& value)
{
    pFX->Exchange(szName, &value, CDaoFieldExchange::Bool);
}
void DFX_Single(CDaoFieldExchange* pFX, const char* szName, float& value)
{
    pFX->Exchange(szName, &value, CDaoFieldExchange::Single);
}
void DFX_Double(CDaoFieldExchange* pFX, const char* szName, double& value)
{
    pFX->Exchange(szName, &value, CDaoFieldExchange::Double);
}
void DFX_Binary(CDaoFieldExchange* pFX, const char* szName, QByteArray& value)
{
    pFX->Exchange(szName, &value, CDaoFieldExchange::Binary);
}

CDaoRecordset::CDaoRecordset(CDaoDatabase* pDatabase)
    : m_pDatabase(pDatabase)
    , d(std::make_unique<Impl>())
{
}

// Takes the set off the database's list as well, so that the database is not left with a pointer
// to a dead object.
CDaoRecordset::~CDaoRecordset()
{
    Close();
}

QString CDaoRecordset::GetDefaultDBName()
{
    return QString();
}

QString CDaoRecordset::GetDefaultSQL()
{
    return QString();
}

// Binds nothing by default; such a set is read and written through GetFieldValue and
// SetFieldValue.
void CDaoRecordset::DoFieldExchange(CDaoFieldExchange*) { }

bool CDaoRecordset::IsOpen() const
{
    return d->open;
}

bool CDaoRecordset::CanUpdate() const
{
    return d->open && d->updatable;
}

// Adding needs the same as changing: a keyed set, whose one table is known.
bool CDaoRecordset::CanAppend() const
{
    return CanUpdate();
}

void CDaoRecordset::Open(int nOpenType, const QString& lpszSQL, DaoOption nOptions)
{
    Open(nOpenType, lpszSQL, DaoParams(), nOptions);
}

void CDaoRecordset::Open(int nOpenType, const QString& lpszSQL, const DaoParams& params, DaoOption nOptions)
{
    // Closed before anything is checked, so an Open that fails leaves the set closed and not on
    // its former rows.
    if (d->open)
        Close();
    if (!m_pDatabase || !m_pDatabase->IsOpen())
        throw CDaoException(DAOERR_OBJECT_INVALID, QStringLiteral("データベースが開かれていません。"));
    int type = nOpenType == AFX_DAO_USE_DEFAULT_TYPE ? m_nDefaultType : nOpenType;
    if (type != dbOpenDynaset && type != dbOpenSnapshot && type != dbOpenTable)
        throw CDaoException(DAOERR_INVALID_ARGUMENT, QString());

    // Without a statement, or for a table-type open, the text names a table:
    // "Table" or "[Table]".
    QString sql = lpszSQL.isEmpty() ? GetDefaultSQL() : lpszSQL;
    {
        QString name = sql.trimmed();
        if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
            name = name.mid(1, name.size() - 2);
        // A default text of "[Item]" becomes a SELECT of all columns of Item. Text passed by the
        // caller is taken as a table name only for a table-type open; otherwise it must be a
        // statement.
        if (type == dbOpenTable || (lpszSQL.isEmpty() && !name.contains(QLatin1Char(' '))))
            sql = QStringLiteral("SELECT * FROM ") + QuoteIdentifier(name);
        // From here on a table-type open is a dynaset like the others.
        if (type == dbOpenTable)
            type = dbOpenDynaset;
    }

    sqlite3* db = m_pDatabase->EngineHandle();
    Statement st = StatementCache::take(m_pDatabase->m_statements, sql);
    if (sqlite3_column_count(st.get()) == 0 || !sqlite3_stmt_readonly(st.get()))
        throw CDaoException(DAOERR_INVALID_OPERATION,
            QStringLiteral("レコードセットは SELECT ステートメントでのみ開けます。"));
    Bind(db, st.get(), params);

    // Filled apart and moved into place only when all reading has succeeded, so an error on the
    // way leaves no half-built set.
    Impl fresh;
    const int count = sqlite3_column_count(st.get());
    QString commonTable;
    bool oneTable = true;
    for (int c = 0; c < count; ++c) {
        Impl::Column col;
        col.name = fromUtf8(sqlite3_column_name(st.get(), c));
        // Table, origin and database names exist only in an SQLite built with column metadata.
        // They are the names behind any alias, as the fetch and update statements need them.
        col.table = fromUtf8(sqlite3_column_table_name(st.get(), c));
        col.origin = fromUtf8(sqlite3_column_origin_name(st.get(), c));
        col.kind = KindFromDeclaredType(sqlite3_column_decltype(st.get(), c));
        const QString dbName = fromUtf8(sqlite3_column_database_name(st.get(), c));
        // One column without an origin, or from another table or database, rules out the keyed
        // form: "SELECT Title, No + 1 FROM Item" is copied and read-only.
        if (col.table.isEmpty() || col.origin.isEmpty() || dbName != QLatin1String("main"))
            oneTable = false;
        else if (commonTable.isEmpty())
            commonTable = col.table;
        else if (commonTable.compare(col.table, Qt::CaseInsensitive) != 0)
            oneTable = false;
        fresh.columns.push_back(col);
    }

    // A dynaset over one table walks that table's rows by their numbers.
    Statement keyQuery;
    if (type == dbOpenDynaset && oneTable && !commonTable.isEmpty()) {
        if (const std::optional<QString> tail = keysetTail(sql)) {
            // The name with its table comes first, because a plain rowid is ambiguous when the
            // tail joins several tables. With "FROM Item AS i" the name Item no longer resolves,
            // and the plain one is tried.
            for (const QString& head :
                {QuoteIdentifier(commonTable) + QStringLiteral(".rowid"), QStringLiteral("rowid")}) {
                try {
                    Statement k = StatementCache::take(m_pDatabase->m_statements,
                        QStringLiteral("SELECT ") + head + QStringLiteral(" FROM") + *tail);
                    // The caller's parameters are bound to this query too, so it must take exactly
                    // as many. If neither form fits, the rows are copied instead.
                    if (sqlite3_bind_parameter_count(k.get()) == params.size()) {
                        keyQuery = std::move(k);
                        break;
                    }
                } catch (const CDaoException&) {
                    // an alias hides the table's name; try the plain row number
                }
            }
        }
    }

    // In this form the caller's own statement is never stepped; it only served to describe the
    // columns.
    if (keyQuery) {
        Bind(db, keyQuery.get(), params);
        // Membership and order are fixed here. A row added elsewhere later does not appear, while
        // changed values do, since each row is read when it is loaded.
        while (Step(db, keyQuery.get()))
            fresh.keys.push_back(sqlite3_column_int64(keyQuery.get(), 0));
        fresh.gone.assign(fresh.keys.size(), 0);
        QStringList names;
        // Taken by origin and in the order of the result, so column c of the fetch statement is
        // columns[c].
        for (const Impl::Column& c : fresh.columns)
            names << QuoteIdentifier(c.origin);
        fresh.fetch = StatementCache::take(m_pDatabase->m_statements,
            QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                .arg(names.join(QLatin1Char(',')), QuoteIdentifier(commonTable)));
        fresh.keyed = true;
        fresh.table = commonTable;
        // The one place where a set becomes updatable; a set of copied rows has no row numbers to
        // write by.
        fresh.updatable = !(nOptions & dbReadOnly) && m_pDatabase->CanUpdate();
        // The counter column is the engine's row number under another name.
        for (Impl::Column& c : fresh.columns) {
            int notNull = 0, primaryKey = 0, autoinc = 0;
            const char* declType = nullptr;
            const char* collation = nullptr;
            if (sqlite3_table_column_metadata(db, "main", c.table.toUtf8().constData(),
                    c.origin.toUtf8().constData(), &declType, &collation, &notNull, &primaryKey, &autoinc)
                    == SQLITE_OK
                && primaryKey && declType && QByteArray(declType).toUpper() == "INTEGER")
                c.isRowidAlias = true;
        }
    } else {
        // All rows are read now, so later changes to the database do not show in this set.
        while (Step(db, st.get())) {
            std::vector<COleVariant> row;
            row.reserve(size_t(count));
            for (int c = 0; c < count; ++c)
                row.push_back(ColumnValue(st.get(), c, fresh.columns[size_t(c)].kind));
            fresh.rows.push_back(std::move(row));
        }
    }

    *d = std::move(fresh);
    d->open = true;
    // Done with open already set, so that the Close in the handler below detaches the set again if
    // binding fails.
    m_pDatabase->attach(this);
    try {
        // This pass must come before any Fixup: it fills bound, which the later passes index, and
        // an unknown column name throws here.
        CDaoFieldExchange bind(CDaoFieldExchange::BindField, this);
        DoFieldExchange(&bind);
        d->pos = -1;
        // The first row that still exists becomes current.
        qsizetype i = 0;
        // Rows deleted since their numbers were read are passed over.
        while (i < d->size() && !d->load(db, i))
            ++i;
        // With no row left, pos equals size(), which is the end. In an empty set that is 0, and
        // both IsBOF and IsEOF hold.
        d->pos = i;
        d->currentOk = i < d->size();
        // Without a first row the members keep the values they had before Open.
        if (d->currentOk) {
            CDaoFieldExchange fix(CDaoFieldExchange::Fixup, this);
            DoFieldExchange(&fix);
        }
    } catch (...) {
        Close();
        throw;
    }
}

void CDaoRecordset::Close()
{
    // A second call does nothing, so the destructor may follow an explicit Close.
    if (!d->open)
        return;
    if (m_pDatabase)
        m_pDatabase->detach(this);
    *d = Impl();
}

void CDaoRecordset::exchangeField(CDaoFieldExchange* pFX, const char* szName, void* pMember, int kind)
{
    switch (pFX->m_nOperation) {
    case CDaoFieldExchange::BindField: {
        const int col = d->requireColumn(QString::fromUtf8(szName));
        d->bound.push_back({col, pMember, kind, memberValue(pMember, kind), true});
        break;
    }
    case CDaoFieldExchange::Fixup: {
        // at() throws if a pass names more members than were bound.
        Impl::Bound& b = d->bound.at(size_t(pFX->m_nField));
        const COleVariant& v = d->current[size_t(b.column)];
        b.isNull = v.IsNull();
        setMember(pMember, kind, v);
        // Read back from the member and not taken from v, so that later comparisons are between
        // values of the same type. A null shown in a qint32 member is cached as the number the
        // member holds, and an untouched member is not written over the null.
        b.cache = memberValue(pMember, kind);
        break;
    }
    case CDaoFieldExchange::ResetFields: {
        Impl::Bound& b = d->bound.at(size_t(pFX->m_nField));
        setMember(pMember, kind, COleVariant());
        b.isNull = true;
        b.cache = memberValue(pMember, kind);
        break;
    }
    case CDaoFieldExchange::Collect: {
        const Impl::Bound& b = d->bound.at(size_t(pFX->m_nField));
        // The engine numbers the row itself, so the counter is not taken from its member. A value
        // given through SetFieldValue is already pending and wins over the member.
        if (d->columns[size_t(b.column)].isRowidAlias || d->pending.count(b.column))
            break;
        const COleVariant v = memberValue(pMember, kind);
        // A new record takes every other bound member; an edited one takes only what changed. With
        // 5 in the cache, a member still 5 adds nothing, and one set to 6 makes 6 pending.
        if (d->editMode == dbEditAdd || v != b.cache)
            d->pending[b.column] = v;
        break;
    }
    }
}

bool CDaoRecordset::IsBOF() const
{
    if (!d->open)
        throwNotOpen();
    // size() is tested too because an empty set stands at position 0, not -1.
    return d->pos < 0 || d->size() == 0;
}

bool CDaoRecordset::IsEOF() const
{
    if (!d->open)
        throwNotOpen();
    return d->pos >= d->size();
}

// Needs a row loaded in current; callers check currentOk or load one first.
void CDaoRecordset::fixup()
{
    CDaoFieldExchange fix(CDaoFieldExchange::Fixup, this);
    DoFieldExchange(&fix);
}

void CDaoRecordset::moveTo(qint64 from, int dir)
{
    // A move drops a pending AddNew or Edit.
    d->editMode = dbEditNone;
    d->pending.clear();
    d->currentDeleted = false;
    sqlite3* db = m_pDatabase->EngineHandle();
    qsizetype i = qsizetype(from);
    // Steps over missing rows in the direction of the move: with the second of three rows deleted,
    // moving on from the first lands on the third.
    while (i >= 0 && i < d->size()) {
        if (d->load(db, i)) {
            d->pos = i;
            d->currentOk = true;
            fixup();
            return;
        }
        i += dir;
    }
    // Past either end no row is current, and the members keep the values of the row last shown.
    d->pos = dir > 0 ? d->size() : -1;
    d->currentOk = false;
}

void CDaoRecordset::MoveFirst()
{
    if (!d->open)
        throwNotOpen();
    if (GetRecordCount() == 0)
        throw CDaoException(DAOERR_NO_CURRENT_RECORD, QString());
    moveTo(0, +1);
}

void CDaoRecordset::MoveLast()
{
    if (!d->open)
        throwNotOpen();
    // Counts only rows not known to be gone. If the remaining ones turn out to be deleted
    // elsewhere, the move ends before the first row without an error.
    if (GetRecordCount() == 0)
        throw CDaoException(DAOERR_NO_CURRENT_RECORD, QString());
    moveTo(d->size() - 1, -1);
}

void CDaoRecordset::MoveNext()
{
    if (!d->open)
        throwNotOpen();
    // Moving on from the last row is allowed and leads to the end; only a further call throws.
    if (d->pos >= d->size())
        throw CDaoException(DAOERR_NO_CURRENT_RECORD, QString());
    moveTo(d->pos + 1, +1);
}

void CDaoRecordset::MovePrev()
{
    if (!d->open)
        throwNotOpen();
    // From the end this leads back to the last row. The size test covers an empty set, whose
    // position is 0.
    if (d->pos < 0 || d->size() == 0)
        throw CDaoException(DAOERR_NO_CURRENT_RECORD, QString());
    moveTo(d->pos - 1, -1);
}

long CDaoRecordset::GetRecordCount() const
{
    if (!d->open)
        throwNotOpen();
    if (!d->keyed)
        return long(d->rows.size());
    // A row deleted elsewhere is still counted until an attempt to load it finds it missing.
    long n = 0;
    for (char g : d->gone)
        n += g ? 0 : 1;
    return n;
}

short CDaoRecordset::GetFieldCount() const
{
    if (!d->open)
        throwNotOpen();
    return short(d->columns.size());
}

QString CDaoRecordset::GetFieldName(int nIndex) const
{
    if (!d->open)
        throwNotOpen();
    d->requireIndex(nIndex);
    return d->columns[size_t(nIndex)].name;
}

COleVariant CDaoRecordset::GetFieldValue(const QString& lpszName) const
{
    if (!d->open)
        throwNotOpen();
    return GetFieldValue(d->requireColumn(lpszName));
}

COleVariant CDaoRecordset::GetFieldValue(int nIndex) const
{
    if (!d->open)
        throwNotOpen();
    d->requireIndex(nIndex);
    d->requireCurrent();
    const COleVariant* v = d->valueAt(nIndex);
    // During an edit this shows changes made by SetFieldValue, but not those made only in a bound
    // member, which become pending when Update collects them.
    return v ? *v : COleVariant();
}

void CDaoRecordset::SetFieldValue(const QString& lpszName, const COleVariant& varValue)
{
    if (!d->open)
        throwNotOpen();
    SetFieldValue(d->requireColumn(lpszName), varValue);
}

void CDaoRecordset::SetFieldValue(int nIndex, const COleVariant& varValue)
{
    if (!d->open)
        throwNotOpen();
    d->requireIndex(nIndex);
    // Needs AddNew or Edit first.
    if (d->editMode == dbEditNone)
        throw CDaoException(DAOERR_NO_CURRENT_RECORD_UPDATE, QString());
    // The bound member of the same column is not touched; it shows the value only once the row is
    // read again after Update.
    d->pending[nIndex] = varValue;
}

bool CDaoRecordset::IsFieldNull(const QString& lpszName) const
{
    return GetFieldValue(lpszName).IsNull();
}

bool CDaoRecordset::IsFieldNull(int nIndex) const
{
    return GetFieldValue(nIndex).IsNull();
}

bool CDaoRecordset::IsFieldNull(const void* pv) const
{
    if (!d->open)
        throwNotOpen();
    // The member is found by its address, so pv must point to the very variable named in
    // DoFieldExchange.
    for (const Impl::Bound& b : d->bound)
        if (b.member == pv) {
            // During an edit or an addition the null state comes from pending or the bound entry,
            // so the row is not checked again.
            if (d->editMode == dbEditNone)
                d->requireCurrent();
            const auto it = d->pending.find(b.column);
            return it != d->pending.end() ? it->second.IsNull() : b.isNull;
        }
    throw CDaoException(DAOERR_ITEM_NOT_FOUND, QStringLiteral("コレクションに項目が見つかりません。"));
}

namespace {

void requireUpdatable(bool open, bool updatable)
{
    if (!open)
        throwNotOpen();
    if (!updatable)
        throw CDaoException(DAOERR_READ_ONLY, QString());
}

} // namespace

void CDaoRecordset::AddNew()
{
    requireUpdatable(d->open, d->updatable);
    d->pending.clear();
    // No current row is needed, so this works in an empty set. pos and current stay as they are,
    // which lets CancelUpdate bring the former row back.
    d->editMode = dbEditAdd;
    CDaoFieldExchange reset(CDaoFieldExchange::ResetFields, this);
    DoFieldExchange(&reset);
}

void CDaoRecordset::Edit()
{
    requireUpdatable(d->open, d->updatable);
    // Must come before requireCurrent, which lets an unfinished AddNew pass without a row. It also
    // drops any change begun earlier.
    d->editMode = dbEditNone;
    d->pending.clear();
    d->requireCurrent();
    d->editMode = dbEditInProgress;
}

void CDaoRecordset::CancelUpdate()
{
    if (!d->open)
        throwNotOpen();
    if (d->editMode == dbEditNone)
        throw CDaoException(DAOERR_NO_CURRENT_RECORD_UPDATE, QString());
    d->editMode = dbEditNone;
    d->pending.clear();
    // The members may hold blanks from AddNew or the caller's edits; current still has the row as
    // it was read.
    if (d->currentOk)
        fixup();
}

int CDaoRecordset::GetEditMode() const
{
    // A closed set answers dbEditNone, as its state is a fresh Impl.
    return d->editMode;
}

void CDaoRecordset::Update()
{
    if (!d->open)
        throwNotOpen();
    if (d->editMode == dbEditNone)
        throw CDaoException(DAOERR_NO_CURRENT_RECORD_UPDATE, QString());
    sqlite3* db = m_pDatabase->EngineHandle();
    // Brings the bound members into pending; until now their changes were known only to the
    // caller's object.
    CDaoFieldExchange collect(CDaoFieldExchange::Collect, this);
    DoFieldExchange(&collect);

    // Two fields of the query may name one column; the later change wins.
    std::map<QString, COleVariant> changes;
    // pending is walked by column index, so of two fields over one column the one further right in
    // the SELECT is written.
    for (const auto& [col, value] : d->pending)
        changes[d->columns[size_t(col)].origin] = value;
    QStringList names;
    DaoParams values;
    // Names and values are gathered in one pass, so each "?" meets its own value.
    for (const auto& [origin, value] : changes) {
        names << QuoteIdentifier(origin);
        values << value;
    }
    const QString table = QuoteIdentifier(d->table);

    if (d->editMode == dbEditAdd) {
        QString sql;
        // SQL has no INSERT with an empty column list, so a record with nothing set needs this
        // form.
        if (names.isEmpty()) {
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table);
        } else {
            QStringList marks;
            for (qsizetype i = 0; i < names.size(); ++i)
                marks << QStringLiteral("?");
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        }
        Statement st = StatementCache::take(m_pDatabase->m_statements, sql);
        Bind(db, st.get(), values);
        Step(db, st.get());
        // Must be read before anything else inserts on this connection. It is the number the
        // engine gave, or the one set for the counter.
        const qint64 rowid = sqlite3_last_insert_rowid(db);
        d->lastModified = rowid;
        // A row added through a dynaset belongs to it, after its other rows.
        d->keys.push_back(rowid);
        // Kept as long as keys. The set does not move to the new row; GetLastModifiedBookmark
        // leads there.
        d->gone.push_back(0);
    } else {
        const qint64 rowid = d->keys[size_t(d->pos)];
        // With nothing changed no statement is run, but the row still counts as the last modified
        // one.
        if (!names.isEmpty()) {
            QStringList sets;
            for (const QString& n : names)
                sets << n + QStringLiteral(" = ?");
            Statement st = StatementCache::take(m_pDatabase->m_statements,
                QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                    .arg(table, sets.join(QStringLiteral(", "))));
            // The row number goes last because its "?" follows those of the SET list: two changed
            // columns make it the third parameter.
            values << COleVariant(rowid);
            Bind(db, st.get(), values);
            Step(db, st.get());
            // SQLite counts the rows matched, even if their values stay the same, so 0 means that
            // the row no longer exists.
            if (sqlite3_changes(db) == 0) {
                d->gone[size_t(d->pos)] = 1;
                d->currentOk = false;
                // The state is settled before the throw, so later reads report a deleted row, and
                // pos stays so that a move can go on from there.
                d->currentDeleted = true;
                d->editMode = dbEditNone;
                d->pending.clear();
                throw CDaoException(DAOERR_RECORD_DELETED, QString());
            }
        }
        d->lastModified = rowid;
    }
    d->editMode = dbEditNone;
    d->pending.clear();
    // The members show the current row again, with what was written.
    if (d->currentOk) {
        // After an edit this fetches what the engine really stored; after an addition it brings
        // back the row that was current before AddNew.
        if (d->load(db, d->pos)) {
            fixup();
        } else {
            d->currentOk = false;
            d->currentDeleted = true;
        }
    }
}

void CDaoRecordset::Delete()
{
    requireUpdatable(d->open, d->updatable);
    // As in Edit, an unfinished AddNew must end before the check for a current row.
    d->editMode = dbEditNone;
    d->pending.clear();
    d->requireCurrent();
    sqlite3* db = m_pDatabase->EngineHandle();
    Statement st = StatementCache::take(m_pDatabase->m_statements,
        QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(QuoteIdentifier(d->table)));
    Bind(db, st.get(), {COleVariant(d->keys[size_t(d->pos)])});
    Step(db, st.get());
    // The entry is only marked, not removed, so the other positions hold and MoveNext goes on to
    // the row after it.
    d->gone[size_t(d->pos)] = 1;
    d->currentOk = false;
    d->currentDeleted = true;
}

COleVariant CDaoRecordset::GetBookmark() const
{
    if (!d->open)
        throwNotOpen();
    if (d->currentDeleted)
        throw CDaoException(DAOERR_RECORD_DELETED, QString());
    if (!d->currentOk)
        throw CDaoException(DAOERR_NO_CURRENT_RECORD, QString());
    // In a keyed set the bookmark is the row number, otherwise the position, which holds because
    // copied rows never change.
    return d->keyed ? COleVariant(d->keys[size_t(d->pos)]) : COleVariant(qint64(d->pos));
}

void CDaoRecordset::SetBookmark(const COleVariant& varBookmark)
{
    if (!d->open)
        throwNotOpen();
    // Refused by type, so that a text which happens to read as a number is not taken for a row.
    if (varBookmark.vt() != COleVariant::VT_I4)
        throw CDaoException(DAOERR_NOT_A_VALID_BOOKMARK, QString());
    const qint64 mark = varBookmark.ToInt64();
    qsizetype index = -1;
    if (d->keyed) {
        // Usually the row just added, at the end.
        for (qsizetype i = d->size() - 1; i >= 0; --i)
            if (d->keys[size_t(i)] == mark) {
                index = i;
                break;
            }
    } else if (mark >= 0 && mark < d->size()) {
        index = qsizetype(mark);
    }
    // Thrown before anything changes, so an unknown bookmark leaves the current row and a pending
    // edit as they were.
    if (index < 0)
        throw CDaoException(DAOERR_NOT_A_VALID_BOOKMARK, QString());
    d->editMode = dbEditNone;
    d->pending.clear();
    d->pos = index;
    d->currentDeleted = false;
    // The set does move to the deleted row before it throws, so a following move starts from
    // there.
    if (!d->load(m_pDatabase->EngineHandle(), index)) {
        d->currentOk = false;
        d->currentDeleted = true;
        throw CDaoException(DAOERR_RECORD_DELETED, QString());
    }
    d->currentOk = true;
    fixup();
}

COleVariant CDaoRecordset::GetLastModifiedBookmark() const
{
    if (!d->open)
        throwNotOpen();
    if (!d->lastModified)
        throw CDaoException(DAOERR_NO_CURRENT_RECORD, QString());
    // A row number, which is what SetBookmark looks for in a keyed set; only such a set can have
    // one, since Update alone records it.
    return COleVariant(*d->lastModified);
}
