// Repair of a damaged database file: every row that can still be read is copied,
// table by table, into a fresh file that then takes the damaged one's place.
#include "platform/dao/daodatabase.h"
#include "platform/dao/daoengine_p.h"
#include "platform/dao/daoexception.h"
#include "platform/dao/daofiles_p.h"
#include "platform/dao/daoworkspace.h"

#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

using namespace dao_detail;

namespace {

struct SchemaEntry {
    QString type;
    QString name;
    QString sql;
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

void copyTable(sqlite3* src, sqlite3* out, const QString& table)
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

    qint64 from = std::numeric_limits<qint64>::min();
    for (;;) {
        sqlite3_reset(read.get());
        sqlite3_bind_int64(read.get(), 1, from);
        std::optional<qint64> last;
        int rc;
        while ((rc = sqlite3_step(read.get())) == SQLITE_ROW) {
            const int first = keyIsColumn ? 1 : 0;
            for (int i = first; i <= columns.size(); ++i)
                sqlite3_bind_value(insert.get(), i - first + 1, sqlite3_column_value(read.get(), i));
            Step(out, insert.get());
            sqlite3_reset(insert.get());
            last = sqlite3_column_int64(read.get(), 0);
        }
        sqlite3_reset(read.get());
        if (rc == SQLITE_DONE)
            return;
        // The walk stopped at damage. Go on after the last row read, or, when not
        // even the first row from `from` could be read, after that row (its key
        // is readable but its content is not) or past the damaged part.
        if (last) {
            if (*last == std::numeric_limits<qint64>::max())
                return;
            from = *last + 1;
            continue;
        }
        const Probe p = probeFrom(probe.get(), from);
        if (p.ok) {
            if (!p.rowid || *p.rowid == std::numeric_limits<qint64>::max())
                return;
            from = *p.rowid + 1;
            continue;
        }
        const std::optional<Probe> next = nextReachable(probe.get(), from);
        if (!next || !next->rowid)
            return;
        from = *next->rowid;
    }
}

} // namespace

void CDaoWorkspace::RepairDatabase(const QString& lpszName)
{
    const QFileInfo info(lpszName);
    if (!info.exists())
        throw CDaoException(
            DAOERR_FILE_NOT_FOUND, QStringLiteral("ファイルが見つかりません。(%1)").arg(lpszName));

    // Held exclusively until the repaired file is in place.
    CDaoDatabase source;
    source.Open(lpszName, true, false);
    sqlite3* src = source.EngineHandle();
    if (IntegrityOk(src)) {
        CDaoDatabase::ClearDamageMark(lpszName);
        return;
    }

    std::vector<SchemaEntry> schema;
    std::vector<std::pair<QString, qint64>> sequences;
    qint64 userVersion = 0;
    try {
        Statement st = Prepare(src,
            QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL "
                           "ORDER BY rowid"));
        while (Step(src, st.get())) {
            schema.push_back(
                {QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0))),
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 1))),
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 2)))});
        }
    } catch (const CDaoException&) {
        throw CDaoException(DAOERR_DAMAGED,
            QStringLiteral("データベースの構造を読み取れないため、修復できません。(%1)").arg(lpszName));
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

    const QString target = info.absoluteFilePath();
    const QString tmp = MakeTempBeside(target);
    try {
        {
            Connection out = OpenConnection(tmp, false);
            sqlite3* o = out.get();
            // The fresh file is flushed as a whole before it is renamed into place.
            Exec(o, "PRAGMA journal_mode=OFF");
            Exec(o, "PRAGMA synchronous=OFF");
            Exec(o, "BEGIN");
            auto isInternal = [](const SchemaEntry& e) {
                return e.name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)
                    || e.sql.startsWith(QLatin1String("CREATE VIRTUAL"), Qt::CaseInsensitive);
            };
            auto create = [&](const SchemaEntry& e) {
                try {
                    Statement st = Prepare(o, e.sql);
                    Step(o, st.get());
                    return true;
                } catch (const CDaoException&) {
                    return false; // a definition the engine no longer accepts
                }
            };
            std::vector<QString> tables;
            for (const SchemaEntry& e : schema)
                if (e.type == QLatin1String("table") && !isInternal(e) && create(e))
                    tables.push_back(e.name);
            // Indexes before the rows, so that a unique index skips duplicates
            // the damage may have made; triggers after, so that none fires.
            for (const SchemaEntry& e : schema)
                if (e.type == QLatin1String("index") && !isInternal(e))
                    create(e);
            for (const QString& t : tables)
                copyTable(src, o, t);
            for (const auto& [name, seq] : sequences) {
                Statement up = Prepare(
                    o, QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, ?) WHERE name = ?"));
                Bind(o, up.get(), {COleVariant(seq), COleVariant(name)});
                Step(o, up.get());
                if (sqlite3_changes(o) == 0
                    && std::find(tables.begin(), tables.end(), name) != tables.end()) {
                    Statement ins
                        = Prepare(o, QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"));
                    Bind(o, ins.get(), {COleVariant(name), COleVariant(seq)});
                    Step(o, ins.get());
                }
            }
            for (const SchemaEntry& e : schema)
                if ((e.type == QLatin1String("trigger") || e.type == QLatin1String("view")) && !isInternal(e))
                    create(e);
            Exec(o, QByteArray("PRAGMA user_version=" + QByteArray::number(userVersion)).constData());
            Exec(o, "COMMIT");
            if (!IntegrityOk(o))
                throw CDaoException(DAOERR_DAMAGED,
                    QStringLiteral("修復したデータベースの検査に失敗しました。(%1)").arg(lpszName));
        }
        CopyPermissions(target, tmp);
        ReplaceAtomically(tmp, target);
    } catch (...) {
        RemoveQuietly(tmp);
        throw;
    }
    source.Close();
    // The file under the name is a checked one now.
    CDaoDatabase::ClearDamageMark(lpszName);
}
