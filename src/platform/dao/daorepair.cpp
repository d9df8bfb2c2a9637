// Repair of a damaged database file: every row that can still be read is copied,
// table by table, into a fresh file that then takes the damaged one's place.
#include "platform/dao/daodatabase.h"
#include "platform/dao/daoengine_p.h"
#include "platform/dao/daoexception.h"
#include "platform/dao/daofiles_p.h"
#include "platform/dao/daopages_p.h"
#include "platform/dao/daoworkspace.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <unistd.h>
#include <vector>

using namespace dao_detail;

namespace {

// Progress and stop of one salvage. The engine asks now and then, in the
// middle of a long statement too (an integrity check of a big file), so a
// stop acts at once wherever the salvage is.
class SalvageSteps
{
public:
    explicit SalvageSteps(DaoSalvageControl* control)
        : m_control(control)
    {
    }
    void watch(sqlite3* db) const
    {
        if (m_control && db)
            sqlite3_progress_handler(db, 4096, &SalvageSteps::onEngineStep, m_control);
    }
    // Part `done` of `total` of the phase between from and to (in thousandths).
    void report(int from, int to, quint64 done, quint64 total) const
    {
        if (!m_control)
            return;
        if (m_control->stop.load())
            throw CDaoException(DAOERR_CANCELLED, QString());
        const quint64 part = total == 0 ? 0 : std::min<quint64>(done, total) * quint64(to - from) / total;
        m_control->permille.store(from + int(part));
    }
    void check() const
    {
        if (m_control && m_control->stop.load())
            throw CDaoException(DAOERR_CANCELLED, QString());
    }

private:
    static int onEngineStep(void* control)
    {
        return static_cast<DaoSalvageControl*>(control)->stop.load() ? 1 : 0;
    }
    DaoSalvageControl* m_control;
};

struct SchemaEntry {
    QString type;
    QString name;
    QString sql;
    quint32 rootPage = 0; // 0 when not known
};

// Reads of a damaged file fail in the middle of a table; these return the engine's
// code instead of throwing, so that the copy can step over the damage.
struct Probe {
    bool ok = false; // the seek could be made
    std::optional<qint64> rowid; // the first row at or after the point, if any
};

Probe probeFrom(sqlite3_stmt* probe, qint64 from)
{
    sqlite3_reset(probe);
    sqlite3_bind_int64(probe, 1, from);
    const int rc = sqlite3_step(probe);
    Probe p;
    if (rc == SQLITE_ROW) {
        p.ok = true;
        p.rowid = sqlite3_column_int64(probe, 0);
    } else if (rc == SQLITE_DONE) {
        p.ok = true;
    }
    sqlite3_reset(probe);
    return p;
}

qint64 saturatingAdd(qint64 a, qint64 b)
{
    return a > std::numeric_limits<qint64>::max() - b ? std::numeric_limits<qint64>::max() : a + b;
}

// The smallest point after a failed seek at `from` from which the table can be
// read again: doubling steps find a readable point, halving narrows it down.
// Nothing when no point after it can be reached.
std::optional<Probe> nextReachable(sqlite3_stmt* probe, qint64 from)
{
    qint64 bad = from;
    qint64 step = 1;
    std::optional<qint64> good;
    Probe goodProbe;
    // The step doubles up to the largest key; once a probe that far out has failed
    // (or the key range is exhausted), nothing after `from` can be reached.
    qint64 base = from;
    for (;;) {
        const qint64 c = saturatingAdd(base, step);
        const Probe p = probeFrom(probe, c);
        if (p.ok) {
            good = c;
            goodProbe = p;
            break;
        }
        bad = c;
        if (c == std::numeric_limits<qint64>::max())
            break;
        if (step == std::numeric_limits<qint64>::max()) {
            // From a negative start the doubling ends short of the positive keys
            // that real rows carry: search those from the start again.
            if (base >= 0)
                break;
            base = 0;
            step = 1;
            continue;
        }
        step = step > std::numeric_limits<qint64>::max() / 2 ? std::numeric_limits<qint64>::max() : step * 2;
    }
    if (!good)
        return std::nullopt;
    qint64 lo = bad, hi = *good;
    while (hi - lo > 1) {
        const qint64 mid = lo + (hi - lo) / 2;
        const Probe p = probeFrom(probe, mid);
        if (p.ok) {
            hi = mid;
            goodProbe = p;
        } else {
            lo = mid;
        }
    }
    return goodProbe;
}

void copyTable(sqlite3* src, sqlite3* out, const QString& table, const SalvageSteps& steps, qint64 bytes)
{
    // Column names from the fresh copy of the table.
    QStringList columns;
    int pkCount = 0;
    bool integerKey = false;
    {
        Statement info = Prepare(out, QStringLiteral("PRAGMA table_info(%1)").arg(QuoteIdentifier(table)));
        while (Step(out, info.get())) {
            columns << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 1)));
            const QString type
                = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 2)));
            if (sqlite3_column_int(info.get(), 5) > 0) {
                ++pkCount;
                integerKey = type.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
            }
        }
    }
    if (columns.isEmpty())
        return;
    // A table whose key is an INTEGER PRIMARY KEY keeps its rows' numbers through
    // that column; any other table through the hidden row number.
    const bool keyIsColumn = pkCount == 1 && integerKey;
    QStringList quoted;
    for (const QString& c : columns)
        quoted << QuoteIdentifier(c);
    const QString qt = QuoteIdentifier(table);

    Statement read, probe;
    try {
        read = Prepare(src,
            QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid >= ? ORDER BY rowid")
                .arg(quoted.join(QLatin1Char(',')), qt));
        probe = Prepare(
            src, QStringLiteral("SELECT rowid FROM %1 WHERE rowid >= ? ORDER BY rowid LIMIT 1").arg(qt));
    } catch (const CDaoException&) {
        return; // a table without row numbers cannot be walked; it stays empty
    }
    QStringList marks;
    for (int i = 0; i < columns.size() + (keyIsColumn ? 0 : 1); ++i)
        marks << QStringLiteral("?");
    Statement insert = Prepare(out,
        QStringLiteral("INSERT OR IGNORE INTO %1 (%2%3) VALUES (%4)")
            .arg(qt, keyIsColumn ? QString() : QStringLiteral("rowid,"), quoted.join(QLatin1Char(',')),
                marks.join(QLatin1Char(','))));

    // Row numbers are taken strictly forward. A stale page (a misdirected write
    // left a copy of an earlier page where a later one was) gives lower numbers
    // again; going on after those would send the walk back over what it has
    // read, round after round. So each round starts past every row taken, and
    // a row number at or below one taken is stepped over. Every round takes a
    // row or steps over damage, so there are never more rounds than the file
    // has bytes for rows.
    const qint64 rounds = bytes / 4 + 64;
    qint64 from = std::numeric_limits<qint64>::min();
    std::optional<qint64> high; // the highest row number taken
    for (qint64 round = 0; round < rounds; ++round) {
        sqlite3_reset(read.get());
        sqlite3_bind_int64(read.get(), 1, from);
        bool took = false;
        int rc;
        while ((rc = sqlite3_step(read.get())) == SQLITE_ROW) {
            steps.check();
            const qint64 rowid = sqlite3_column_int64(read.get(), 0);
            if (rowid < from || (high && rowid <= *high))
                continue;
            const int first = keyIsColumn ? 1 : 0;
            for (int i = first; i <= columns.size(); ++i)
                sqlite3_bind_value(insert.get(), i - first + 1, sqlite3_column_value(read.get(), i));
            Step(out, insert.get());
            sqlite3_reset(insert.get());
            high = rowid;
            took = true;
        }
        sqlite3_reset(read.get());
        steps.check(); // an interrupted read is no damage
        if (rc == SQLITE_DONE)
            return;
        // The walk stopped at damage. Go on after the last row taken, or, when
        // not even the first row from `from` could be read, after that row (its
        // key is readable but its content is not) or past the damaged part.
        if (took) {
            if (*high == std::numeric_limits<qint64>::max())
                return;
            from = *high + 1;
            continue;
        }
        if (from == std::numeric_limits<qint64>::max())
            return;
        const Probe p = probeFrom(probe.get(), from);
        if (p.ok) {
            if (!p.rowid || *p.rowid == std::numeric_limits<qint64>::max())
                return;
            from = std::max(*p.rowid, from) + 1;
            continue;
        }
        const std::optional<Probe> next = nextReachable(probe.get(), from);
        if (!next || !next->rowid)
            return;
        from = std::max(*next->rowid, from + 1);
    }
    // Left to the page reader, which reads each page once.
}

// What a fresh table takes, and how rows read from the damaged file's pages go
// into it.
class RawInserter
{
public:
    RawInserter(sqlite3* out, const QString& table)
        : m_out(out)
        , m_table(table)
    {
        Statement info = Prepare(out, QStringLiteral("PRAGMA table_info(%1)").arg(QuoteIdentifier(table)));
        int pkCount = 0;
        int pkColumn = -1;
        bool pkInteger = false;
        while (Step(out, info.get())) {
            m_columns << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 1)));
            const QByteArray type
                = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 2))).toUpper();
            m_affinity.push_back(affinityOf(type));
            if (sqlite3_column_int(info.get(), 5) > 0) {
                ++pkCount;
                pkColumn = int(m_columns.size()) - 1;
                pkInteger = type == "INTEGER";
            }
        }
        // The row number of a table with an INTEGER PRIMARY KEY is that column;
        // the record keeps an empty value in its place.
        if (pkCount == 1 && pkInteger)
            m_keyColumn = pkColumn;
    }

    [[nodiscard]] qsizetype columnCount() const { return m_columns.size(); }

    // How well the rows of one page fit the table: below 0 when they cannot be
    // its rows at all. Values stored are those the columns' kinds let through:
    // a text column never stores a number, a number column a text only when it
    // does not read as one.
    [[nodiscard]] int fit(const std::vector<std::pair<qint64, RawRecord>>& rows) const
    {
        int score = 0;
        for (const auto& [rowid, record] : rows) {
            if (record.size() > size_t(m_columns.size()))
                return -1;
            if (m_keyColumn >= 0 && size_t(m_keyColumn) < record.size()
                && record[size_t(m_keyColumn)].kind != RawValue::Null)
                return -1;
            if (record.size() == size_t(m_columns.size()))
                ++score;
            for (size_t i = 0; i < record.size(); ++i)
                score += valueFit(m_affinity[i], record[i].kind);
        }
        return score;
    }

    // Adds the row unless a row of its number (or one a unique index refuses)
    // is there already; false when it went in.
    bool insert(qint64 rowid, const RawRecord& record)
    {
        const int n = int(record.size());
        if (n > m_columns.size() || n == 0)
            return false;
        const bool keyApart = m_keyColumn >= n; // a key column after the record's last value
        auto found = m_inserts.find(n);
        if (found == m_inserts.end()) {
            QStringList names;
            QStringList marks;
            if (m_keyColumn < 0) {
                names << QStringLiteral("rowid");
                marks << QStringLiteral("?");
            }
            for (int i = 0; i < n; ++i) {
                names << QuoteIdentifier(m_columns.at(i));
                marks << QStringLiteral("?");
            }
            if (keyApart) {
                names << QuoteIdentifier(m_columns.at(m_keyColumn));
                marks << QStringLiteral("?");
            }
            found = m_inserts
                        .emplace(n,
                            Prepare(m_out,
                                QStringLiteral("INSERT OR IGNORE INTO %1 (%2) VALUES (%3)")
                                    .arg(QuoteIdentifier(m_table), names.join(QLatin1Char(',')),
                                        marks.join(QLatin1Char(',')))))
                        .first;
        }
        sqlite3_stmt* st = found->second.get();
        int at = 1;
        if (m_keyColumn < 0)
            sqlite3_bind_int64(st, at++, rowid);
        for (int i = 0; i < n; ++i, ++at) {
            if (i == m_keyColumn)
                sqlite3_bind_int64(st, at, rowid);
            else
                bindRaw(st, at, record[size_t(i)]);
        }
        if (keyApart)
            sqlite3_bind_int64(st, at, rowid);
        const int rc = sqlite3_step(st);
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        if (rc != SQLITE_DONE && (rc & 0xFF) != SQLITE_CONSTRAINT)
            ThrowLastError(m_out, rc);
        return rc == SQLITE_DONE && sqlite3_changes(m_out) > 0;
    }

private:
    enum Affinity { Int, Real, Numeric, TextAff, Blob };

    static Affinity affinityOf(const QByteArray& t)
    {
        if (t.contains("INT"))
            return Int;
        if (t.contains("CHAR") || t.contains("CLOB") || t.contains("TEXT"))
            return TextAff;
        if (t.isEmpty() || t.contains("BLOB"))
            return Blob;
        if (t.contains("REAL") || t.contains("FLOA") || t.contains("DOUB"))
            return Real;
        return Numeric;
    }

    static int valueFit(Affinity a, RawValue::Kind k)
    {
        switch (k) {
        case RawValue::Null:
            return 0;
        case RawValue::Integer:
            return a == Int ? 1 : a == TextAff ? -3 : 0;
        case RawValue::Real:
            return a == Real || a == Numeric ? 1 : a == TextAff ? -3 : a == Int ? -1 : 0;
        case RawValue::Text:
            return a == TextAff ? 1 : a == Blob ? 0 : -2;
        case RawValue::Blob:
            return a == Blob ? 1 : -2;
        }
        return 0;
    }

    static void bindRaw(sqlite3_stmt* st, int at, const RawValue& v)
    {
        switch (v.kind) {
        case RawValue::Null:
            sqlite3_bind_null(st, at);
            break;
        case RawValue::Integer:
            sqlite3_bind_int64(st, at, v.integer);
            break;
        case RawValue::Real:
            sqlite3_bind_double(st, at, v.real);
            break;
        case RawValue::Text:
            sqlite3_bind_text(st, at, v.bytes.constData(), int(v.bytes.size()), SQLITE_TRANSIENT);
            break;
        case RawValue::Blob:
            if (v.bytes.isEmpty())
                sqlite3_bind_zeroblob(st, at, 0); // an empty blob, not a missing value
            else
                sqlite3_bind_blob(st, at, v.bytes.constData(), int(v.bytes.size()), SQLITE_TRANSIENT);
            break;
        }
    }

    sqlite3* m_out;
    QString m_table;
    QStringList m_columns;
    std::vector<Affinity> m_affinity;
    int m_keyColumn = -1;
    std::map<int, Statement> m_inserts;
};

bool isInternal(const SchemaEntry& e)
{
    return e.name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)
        || e.sql.startsWith(QLatin1String("CREATE VIRTUAL"), Qt::CaseInsensitive);
}

// Defines one entry of a schema in a fresh copy; false for a definition the
// engine no longer accepts, which the copy goes without.
bool DefineEntry(sqlite3* o, const SchemaEntry& e)
{
    try {
        Statement st = Prepare(o, e.sql);
        Step(o, st.get());
        return true;
    } catch (const CDaoException&) {
        return false;
    }
}

// Opens the one transaction that fills a fresh copy (unjournaled: the copy is
// flushed as a whole before it is put to use) and defines its tables, then
// their indexes, before any row, so that a unique index skips duplicates the
// damage may have made. Returns the tables defined.
std::vector<QString> BeginFreshCopy(sqlite3* o, const std::vector<SchemaEntry>& schema)
{
    Exec(o, "PRAGMA journal_mode=OFF");
    Exec(o, "PRAGMA synchronous=OFF");
    Exec(o, "BEGIN");
    std::vector<QString> tables;
    for (const SchemaEntry& e : schema)
        if (e.type == QLatin1String("table") && !isInternal(e) && DefineEntry(o, e))
            tables.push_back(e.name);
    for (const SchemaEntry& e : schema)
        if (e.type == QLatin1String("index") && !isInternal(e))
            DefineEntry(o, e);
    return tables;
}

// Triggers and views come after the rows, so that none fires on the copy.
void DefineTriggersAndViews(sqlite3* o, const std::vector<SchemaEntry>& schema)
{
    for (const SchemaEntry& e : schema)
        if ((e.type == QLatin1String("trigger") || e.type == QLatin1String("view")) && !isInternal(e))
            DefineEntry(o, e);
}

// The rows the engine cannot reach any more, read from the file's pages (and
// the committed pages of its log): each table's tree from its top page, then
// every table page that no tree reaches, given to the one table its rows fit.
// Rows already copied keep their place.
void salvagePages(const RawPages& pages, const std::vector<SchemaEntry>& schema, sqlite3* out,
    const std::vector<QString>& tables, std::vector<std::pair<QString, qint64>>* sequences,
    const SalvageSteps& steps)
{
    SeenPages seen(size_t(pages.pageCount()) + 1, false);
    (void)ReadRawSchema(pages, seen); // marks the schema's own pages
    MarkRawFreeList(pages, seen);
    for (const SchemaEntry& e : schema)
        if (e.type == QLatin1String("index"))
            MarkRawIndex(pages, e.rootPage, seen);

    std::vector<std::unique_ptr<RawInserter>> inserters;
    for (const QString& t : tables)
        inserters.push_back(std::make_unique<RawInserter>(out, t));
    auto inserterOf = [&](const QString& name) -> RawInserter* {
        for (size_t i = 0; i < tables.size(); ++i)
            if (tables[i].compare(name, Qt::CaseInsensitive) == 0)
                return inserters[i].get();
        return nullptr;
    };
    for (const SchemaEntry& e : schema) {
        if (e.type != QLatin1String("table") || e.rootPage == 0)
            continue;
        if (e.name.compare(QLatin1String("sqlite_sequence"), Qt::CaseInsensitive) == 0) {
            WalkRawTable(pages, e.rootPage, seen, [&](qint64, const RawRecord& r) {
                if (r.size() == 2 && r[0].kind == RawValue::Text && r[1].kind == RawValue::Integer)
                    sequences->emplace_back(QString::fromUtf8(r[0].bytes), r[1].integer);
            });
            continue;
        }
        RawInserter* ins = inserterOf(e.name);
        if (!ins) {
            // A table that could not be made anew: its pages are still its own.
            WalkRawTable(pages, e.rootPage, seen, [](qint64, const RawRecord&) {});
            continue;
        }
        WalkRawTable(
            pages, e.rootPage, seen, [&](qint64 rowid, const RawRecord& r) { ins->insert(rowid, r); });
    }

    std::vector<std::pair<qint64, RawRecord>> rows;
    for (quint64 p = 2; p <= pages.pageCount(); ++p) {
        if (p % 256 == 0)
            steps.report(500, 950, p, pages.pageCount());
        if (seen[p] || !ReadRawLeaf(pages, quint32(p), seen, rows) || rows.empty())
            continue;
        // Only a page whose rows fit one table better than any other is taken:
        // rows put into the wrong table would be worse than rows lost.
        int best = -1, second = -1;
        RawInserter* target = nullptr;
        for (const auto& ins : inserters) {
            const int score = ins->fit(rows);
            if (score > best) {
                second = best;
                best = score;
                target = ins.get();
            } else if (score > second) {
                second = score;
            }
        }
        if (!target || best <= 0 || best == second)
            continue;
        for (const auto& [rowid, record] : rows)
            target->insert(rowid, record);
    }
}

// The schema of a database file of the same kind, for a file whose own schema
// page is lost: its tables are then filled from their pages alone.
std::vector<SchemaEntry> schemaOfModel(const QString& model)
{
    std::vector<SchemaEntry> schema;
    if (model.isEmpty() || !QFileInfo(model).isFile())
        return schema;
    try {
        Connection db = OpenConnection(model, true);
        Statement st = Prepare(db.get(),
            QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY rowid"));
        while (Step(db.get(), st.get()))
            schema.push_back(
                {QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0))),
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 1))),
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 2))), 0});
    } catch (const CDaoException&) {
        schema.clear();
    }
    return schema;
}

// Among the models (database files of the forms the damaged file may be
// of), the one whose tables the rows of the file's table pages fit best: an
// album of an earlier form holds rows of that form's columns, and lent the
// schema of another form its rows would go in short or not at all. The first
// of equals.
QString modelFittingPages(const RawPages& pages, const QStringList& models, const SalvageSteps& steps)
{
    if (models.size() < 2 || !pages.isValid())
        return models.value(0);
    QString best = models.value(0);
    qint64 bestScore = std::numeric_limits<qint64>::min();
    for (const QString& model : models) {
        const std::vector<SchemaEntry> schema = schemaOfModel(model);
        if (schema.empty())
            continue;
        qint64 score = 0;
        try {
            Connection db = OpenConnection(model, true);
            std::vector<std::unique_ptr<RawInserter>> tables;
            for (const SchemaEntry& e : schema)
                if (e.type == QLatin1String("table") && !isInternal(e))
                    tables.push_back(std::make_unique<RawInserter>(db.get(), e.name));
            SeenPages seen(size_t(pages.pageCount()) + 1, false);
            std::vector<std::pair<qint64, RawRecord>> rows;
            for (quint64 p = 2; p <= pages.pageCount(); ++p) {
                if (p % 256 == 0)
                    steps.check();
                if (!ReadRawLeaf(pages, quint32(p), seen, rows) || rows.empty())
                    continue;
                int top = 0;
                for (const auto& t : tables)
                    top = std::max(top, t->fit(rows));
                score += top;
            }
        } catch (const CDaoException&) {
            continue; // a model the engine cannot read lends nothing
        }
        if (score > bestScore) {
            bestScore = score;
            best = model;
        }
    }
    return best;
}

int pageSizeOf(const QString& model)
{
    if (model.isEmpty() || !QFileInfo(model).isFile())
        return 0;
    QFile f(model);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray h = f.read(18);
    return h.size() == 18 ? (uchar(h[16]) << 8 | uchar(h[17])) : 0;
}

// The damaged file as the engine would read it, on a copy of our own: the
// engine never opens the file or its log. The engine deletes a log beside an
// empty file at any open, read-only too, and with it every row committed there
// since the last fold; so the page reader, which has read the file and its
// log already, folds the log's committed pages into the copy itself. A change
// cut short (a rollback journal beside the file) goes with the copy, for the
// engine to undo there.
class EngineCopy
{
public:
    EngineCopy(const QString& name, const RawPages& pages)
    {
        refuseInUse(name);
        const QString journal = name + QStringLiteral("-journal");
        m_copy = MakeTempBeside(name);
        try {
            copyFile(name, m_copy);
            // A file cut short in the middle of a page: the engine would read
            // that page's first part and zeros for the rest, and give rows cut
            // off in the middle as whole ones (a title's first letters, an
            // empty comment) that would go over the backup's whole rows. The
            // page goes, as the page reader leaves it too.
            if (const qint64 size = QFileInfo(m_copy).size();
                pages.pageSize() > 0 && size % pages.pageSize() != 0)
                if (::truncate(QFile::encodeName(m_copy).constData(), size - size % pages.pageSize()) != 0)
                    throw CFileException::FromErrno(errno, m_copy);
            if (QFileInfo::exists(journal))
                copyFile(journal, m_copy + QStringLiteral("-journal"));
            else
                foldLog(pages);
            if (QFileInfo(m_copy).size() == 0)
                return; // nothing the engine could read
            Connection db = OpenConnection(m_copy, false);
            Statement probe = Prepare(db.get(), QStringLiteral("SELECT count(*) FROM sqlite_master"));
            Step(db.get(), probe.get());
            m_db = std::move(db);
        } catch (const CDaoException& e) {
            if (!IsDamagedDatabaseError(e.m_lErrorCode)) {
                removeCopy();
                throw CDaoException(e.m_lErrorCode, e.m_strDescription + QStringLiteral(" ") + name);
            }
        } catch (...) {
            removeCopy();
            throw;
        }
    }
    ~EngineCopy()
    {
        m_db.reset();
        removeCopy();
    }
    EngineCopy(const EngineCopy&) = delete;
    EngineCopy& operator=(const EngineCopy&) = delete;

    // Nothing when the engine cannot read the file at all.
    [[nodiscard]] sqlite3* get() const { return m_db.get(); }
    // The copy's size: what bounds the walks over it.
    [[nodiscard]] qint64 size() const { return QFileInfo(m_copy).size(); }

private:
    // A file another program has open is no file to salvage and replace: it
    // may be sound and only in use. The engine's lock of a reader or a writer
    // lies on the bytes from its lock offset; asked, without taking it.
    static void refuseInUse(const QString& name)
    {
        const int fd = ::open(QFile::encodeName(name).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return; // the copy says why it cannot read the file
        struct flock lock {
        };
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = kEngineLockOffset;
        lock.l_len = kEngineLockBytes;
        const bool held = ::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
        ::close(fd);
        if (held)
            throw CDaoException(
                DAOERR_FILE_IN_USE, QStringLiteral("ファイルは既に使用されています。(%1)").arg(name));
    }
    static constexpr off_t kEngineLockOffset = 0x40000000;
    static constexpr off_t kEngineLockBytes = 512;

    // Into the file at `to` itself (made and held beside the album, or new):
    // a copy by way of a file of another name would leave an album-sized file
    // that no sweep knows should a kill come.
    static void copyFile(const QString& from, const QString& to)
    {
        QFile in(from);
        QFile out(to);
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw CFileException::FromErrno(EIO, to);
        while (!in.atEnd()) {
            const QByteArray chunk = in.read(qint64(1) << 20);
            if ((chunk.isEmpty() && in.error() != QFileDevice::NoError) || out.write(chunk) != chunk.size())
                throw CFileException::FromErrno(EIO, to);
        }
        if (!out.flush())
            throw CFileException::FromErrno(EIO, to);
    }
    // The log's committed pages over the file's, the copy cut to the pages
    // the last commit left, and the header back to the rollback journal's
    // format, so that the engine looks for no log beside the copy.
    void foldLog(const RawPages& pages)
    {
        const std::vector<quint32> logged = pages.loggedPages();
        if (logged.empty())
            return;
        QFile f(m_copy);
        if (!f.open(QIODevice::ReadWrite))
            throw CFileException::FromErrno(EIO, m_copy);
        const qint64 pageSize = pages.pageSize();
        for (const quint32 n : logged) {
            const uchar* data = pages.page(n);
            if (!data || !f.seek(qint64(n - 1) * pageSize)
                || f.write(reinterpret_cast<const char*>(data), pageSize) != pageSize)
                throw CFileException::FromErrno(ENOSPC, m_copy);
        }
        if (!f.resize(qint64(pages.pageCount()) * pageSize))
            throw CFileException::FromErrno(ENOSPC, m_copy);
        char format[2] = {0, 0};
        if (f.seek(18) && f.read(format, 2) == 2 && format[0] == 2 && format[1] == 2) {
            const char rollback[2] = {1, 1};
            if (!f.seek(18) || f.write(rollback, 2) != 2)
                throw CFileException::FromErrno(EIO, m_copy);
        }
        f.close();
    }
    void removeCopy()
    {
        if (m_copy.isEmpty())
            return;
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            RemoveQuietly(m_copy + QLatin1String(suffix));
        m_copy.clear();
    }

    Connection m_db;
    QString m_copy;
};

// Writes the salvage of the closed file `name` into the new file `tmp`; false,
// with nothing written, when the file is sound. whileHeld runs once the salvage
// is complete, while the file is still held. Neither the file nor its log is
// written.
bool salvageInto(const QString& name, const QString& tmp, const QStringList& schemaModels,
    const std::function<void()>& whileHeld, const SalvageSteps& steps, bool evenWhenSound = false)
{
    // The page reader reads the file and its log first, before the engine
    // has seen either.
    const RawPages pages(name, pageSizeOf(schemaModels.value(0)));
    steps.check(); // before the copy, which takes as long as the file is big
    const EngineCopy source(name, pages);
    sqlite3* src = source.get();
    steps.watch(src);
    // An empty file is never sound, whatever its log holds: the engine would
    // take it for a new database and delete the log.
    if (src && pages.fileSize() > 0 && !evenWhenSound && IntegrityOk(src)) {
        steps.check();
        return false;
    }
    steps.report(0, 1000, 100, 1000);

    std::vector<SchemaEntry> schema;
    std::vector<std::pair<QString, qint64>> sequences;
    qint64 userVersion = 0;
    if (src) {
        try {
            Statement st = Prepare(src,
                QStringLiteral("SELECT type, name, sql, rootpage FROM sqlite_master WHERE sql IS NOT NULL "
                               "ORDER BY rowid"));
            while (Step(src, st.get())) {
                schema.push_back(
                    {QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0))),
                        QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 1))),
                        QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 2))),
                        quint32(qBound<qint64>(0, sqlite3_column_int64(st.get(), 3), 0xFFFFFFFF))});
            }
        } catch (const CDaoException&) {
            schema.clear();
        }
        try {
            Statement st = Prepare(src, QStringLiteral("SELECT name, seq FROM sqlite_sequence"));
            while (Step(src, st.get()))
                sequences.emplace_back(
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0))),
                    sqlite3_column_int64(st.get(), 1));
        } catch (const CDaoException&) {
            // No counters, or unreadable ones: the copied rows still set them.
        }
        try {
            Statement st = Prepare(src, QStringLiteral("PRAGMA user_version"));
            if (Step(src, st.get()))
                userVersion = sqlite3_column_int64(st.get(), 0);
        } catch (const CDaoException&) {
        }
    }

    if (schema.empty() && pages.isValid()) {
        SeenPages seen(size_t(pages.pageCount()) + 1, false);
        for (const RawSchemaRow& r : ReadRawSchema(pages, seen))
            schema.push_back({r.type, r.name, r.sql, r.rootPage});
        // The rows with a definition; the counters' table comes with the first
        // table that counts.
        schema.erase(std::remove_if(schema.begin(), schema.end(),
                         [](const SchemaEntry& e) {
                             return e.sql.isEmpty() && e.name.compare(QLatin1String("sqlite_sequence")) != 0;
                         }),
            schema.end());
    }
    // Nothing of the file's own schema: a model lends one, but only rows read
    // from the file make a salvage of it.
    const bool schemaLent = std::none_of(schema.begin(), schema.end(),
        [](const SchemaEntry& e) { return e.type == QLatin1String("table") && !isInternal(e); });
    if (schemaLent)
        schema = schemaOfModel(modelFittingPages(pages, schemaModels, steps));
    if (std::none_of(schema.begin(), schema.end(),
            [](const SchemaEntry& e) { return e.type == QLatin1String("table") && !isInternal(e); }))
        throw CDaoException(src ? DAOERR_DAMAGED : DAOERR_UNRECOGNIZED_FORMAT,
            QStringLiteral("データベースの構造を読み取れないため、修復できません。(%1)").arg(name));

    Connection out = OpenConnection(tmp, false);
    sqlite3* o = out.get();
    steps.watch(o);
    const std::vector<QString> tables = BeginFreshCopy(o, schema);
    const int changesBefore = sqlite3_total_changes(o);
    if (src)
        for (size_t i = 0; i < tables.size(); ++i) {
            steps.report(100, 500, i, tables.size());
            copyTable(src, o, tables[i], steps, source.size());
        }
    if (pages.isValid())
        salvagePages(pages, schema, o, tables, &sequences, steps);
    if (schemaLent && sqlite3_total_changes(o) == changesBefore)
        throw CDaoException(src ? DAOERR_DAMAGED : DAOERR_UNRECOGNIZED_FORMAT,
            QStringLiteral("データベースの構造を読み取れないため、修復できません。(%1)").arg(name));
    for (const auto& [seqName, seq] : sequences) {
        Statement up
            = Prepare(o, QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, ?) WHERE name = ?"));
        Bind(o, up.get(), {COleVariant(seq), COleVariant(seqName)});
        Step(o, up.get());
        if (sqlite3_changes(o) == 0 && std::find(tables.begin(), tables.end(), seqName) != tables.end()) {
            Statement ins
                = Prepare(o, QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"));
            Bind(o, ins.get(), {COleVariant(seqName), COleVariant(seq)});
            Step(o, ins.get());
        }
    }
    DefineTriggersAndViews(o, schema);
    Exec(o, QByteArray("PRAGMA user_version=" + QByteArray::number(userVersion)).constData());
    Exec(o, "COMMIT");
    const bool sound = IntegrityOk(o);
    steps.check();
    if (!sound)
        throw CDaoException(
            DAOERR_DAMAGED, QStringLiteral("修復したデータベースの検査に失敗しました。(%1)").arg(name));
    out.reset();
    whileHeld();
    return true;
}

} // namespace

bool CDaoWorkspace::SalvageDatabase(const QString& lpszName, const QString& lpszDest,
    const QString& lpszSchemaModel, DaoSalvageControl* control)
{
    return SalvageDatabase(lpszName, lpszDest,
        lpszSchemaModel.isEmpty() ? QStringList() : QStringList{lpszSchemaModel}, control);
}

bool CDaoWorkspace::SalvageDatabase(const QString& lpszName, const QString& lpszDest,
    const QStringList& schemaModels, DaoSalvageControl* control)
{
    const QFileInfo info(lpszName);
    if (!info.exists())
        throw CDaoException(
            DAOERR_FILE_NOT_FOUND, QStringLiteral("ファイルが見つかりません。(%1)").arg(lpszName));
    if (QFileInfo::exists(lpszDest))
        throw CDaoException(
            DAOERR_DATABASE_EXISTS, QStringLiteral("データベースは既に存在します。(%1)").arg(lpszDest));
    const QString target = QFileInfo(lpszDest).absoluteFilePath();
    const QString tmp = MakeTempBeside(target);
    try {
        const bool salvaged = salvageInto(
            info.absoluteFilePath(), tmp, schemaModels,
            [&] {
                CopyPermissions(info.absoluteFilePath(), tmp);
                SyncFile(tmp);
                if (::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(target).constData()) != 0)
                    throw CFileException::FromErrno(errno, target);
                ReleaseTempBeside(tmp);
            },
            SalvageSteps(control), control && control->evenWhenSound);
        if (!salvaged) {
            RemoveQuietly(tmp);
            return false;
        }
    } catch (...) {
        RemoveQuietly(tmp);
        // A statement the stop interrupted fails with the engine's own text.
        if (control && control->stop.load())
            throw CDaoException(DAOERR_CANCELLED, QString());
        throw;
    }
    return true;
}

bool CDaoDatabase::RescueRowsInto(const QString& copy)
{
    if (!m_db)
        return false;
    if (!sqlite3_get_autocommit(m_db))
        (void)sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    std::vector<SchemaEntry> schema;
    try {
        Statement st = Prepare(m_db,
            QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY rowid"));
        while (Step(m_db, st.get()))
            schema.push_back(
                {QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0))),
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 1))),
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 2))), 0});
    } catch (const CDaoException&) {
        return false; // not even the schema is in reach
    }
    const QByteArray target = QFile::encodeName(copy);
    const int fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    qint64 rows = 0;
    try {
        Connection out = OpenConnection(copy, false);
        sqlite3* o = out.get();
        const std::vector<QString> tables = BeginFreshCopy(o, schema);
        // The walk's bound: far more rounds than a page cache holds rows.
        const qint64 bytes = qint64(1) << 32;
        const int before = sqlite3_total_changes(o);
        for (const QString& table : tables)
            copyTable(m_db, o, table, SalvageSteps(nullptr), bytes);
        rows = sqlite3_total_changes(o) - before;
        DefineTriggersAndViews(o, schema);
        Exec(o, "COMMIT");
        if (rows == 0 || !IntegrityOk(o)) {
            out.reset();
            (void)::unlink(target.constData());
            return false;
        }
        out.reset();
        SyncFile(copy);
    } catch (...) {
        (void)::unlink(target.constData());
        return false;
    }
    return true;
}

void CDaoWorkspace::RepairDatabase(const QString& lpszName)
{
    const QFileInfo info(lpszName);
    if (!info.exists())
        throw CDaoException(
            DAOERR_FILE_NOT_FOUND, QStringLiteral("ファイルが見つかりません。(%1)").arg(lpszName));
    const QString target = info.absoluteFilePath();
    const QString tmp = MakeTempBeside(target);
    try {
        // Held exclusively until the repaired file is in place.
        const bool salvaged = salvageInto(
            target, tmp, QStringList(),
            [&] {
                CopyPermissions(target, tmp);
                ReplaceAtomically(tmp, target);
            },
            SalvageSteps(nullptr));
        if (!salvaged) {
            RemoveQuietly(tmp);
            CDaoDatabase::ClearDamageMark(lpszName);
            return;
        }
    } catch (...) {
        RemoveQuietly(tmp);
        throw;
    }
    // The file under the name is a checked one now.
    CDaoDatabase::ClearDamageMark(lpszName);
}
