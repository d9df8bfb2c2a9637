// Opening, locking and statements of the database layer.
#include "platform/dao/daodatabase.h"
#include "platform/dao/daoexception.h"
#include "platform/dao/daojournal.h"
#include "platform/dao/daorecordset.h"
#include "support/dao_testutil.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <unistd.h>

using namespace daotest;

namespace {

// When this test program is started as the second process of the locking tests,
// it only tries one open of the named file and prints the engine's error number
// (0 when the open succeeded), then ends before any test runs.
const int g_lockChild = [] {
    const char* path = std::getenv("ORRINDA_DAO_LOCK_CHILD");
    if (!path)
        return 0;
    const bool exclusive = qstrcmp(std::getenv("ORRINDA_DAO_LOCK_MODE"), "shared") != 0;
    long code = 0;
    try {
        CDaoDatabase db;
        db.Open(QString::fromUtf8(path), exclusive, false);
        db.Close();
    } catch (const CDaoException& e) {
        code = e.m_lErrorCode;
    } catch (...) {
        code = -1;
    }
    std::printf("RESULT %ld\n", code);
    std::fflush(stdout);
    _exit(0);
}();

// Databases of static storage, made before any open, as the current album's
// is: they close at the program's end, when statics made after them are gone.
CDaoDatabase g_staticDatabase;
CDaoDatabase g_secondStaticDatabase;

// Opens both for writing, each watched by its own guard, one in the log's
// mode, leaves statements behind in their connections and ends the program
// without closing them.
int openAndEnd()
{
    const QString dir = qEnvironmentVariable("ORRINDA_DAO_STATIC_DIR");
    int result = 0;
    for (CDaoDatabase* db : {&g_staticDatabase, &g_secondStaticDatabase}) {
        const QString path
            = dir + (db == &g_staticDatabase ? QStringLiteral("/static.mdb") : QStringLiteral("/second.mdb"));
        RunScript(path, "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT);");
        db->Open(path, true, false);
        if (db == &g_secondStaticDatabase && !UseWriteAheadLog(*db))
            return 4;
        for (int i = 0; i < 3; ++i)
            db->Execute(QStringLiteral("INSERT INTO t (name) VALUES (?)"), {COleVariant(i)});
        CDaoRecordset rs(db);
        rs.Open(dbOpenSnapshot, QStringLiteral("SELECT * FROM t"));
        if (rs.GetRecordCount() != 3)
            result = 3;
    }
    return result;
}
const testsupport::ChildEntry g_openAndEnd("dao-open-and-end", &openAndEnd);

long openFromAnotherProcess(const QString& path, bool exclusive)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORRINDA_DAO_LOCK_CHILD"), path);
    env.insert(QStringLiteral("ORRINDA_DAO_LOCK_MODE"),
        exclusive ? QStringLiteral("exclusive") : QStringLiteral("shared"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    if (!child.waitForFinished(30000))
        return -2;
    const QByteArray out = child.readAllStandardOutput();
    const qsizetype at = out.indexOf("RESULT ");
    return at < 0 ? -3 : out.mid(at + 7).trimmed().toLong();
}

QString makeDatabase(const QString& dir, const QString& name = QStringLiteral("a.mdb"))
{
    const QString path = dir + QLatin1Char('/') + name;
    RunScript(path,
        "CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, flag BOOLEAN, "
        "size SINGLE, ratio DOUBLE, at DATETIME, data BLOB);"
        "INSERT INTO t (name) VALUES ('first');");
    return path;
}

long errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const CDaoException& e) {
        return e.m_lErrorCode;
    }
    return 0;
}

} // namespace

TEST(DaoDatabase, SecondOpenFromAnotherProcessIsRefusedAsInUseAndChangesNothing)
{
    const QString dir = testsupport::MakeTempDir();
    const QString path = makeDatabase(dir);
    const QByteArray before = testsupport::ReadBytes(path);
    {
        CDaoDatabase db;
        db.Open(path, true, false, QStringLiteral(";pwd=") + CDaoDatabase::GetBuiltInPassword());
        // Held exclusively: another process can open it neither way.
        EXPECT_EQ(openFromAnotherProcess(path, true), DAOERR_OPENED_EXCLUSIVELY);
        EXPECT_EQ(openFromAnotherProcess(path, false), DAOERR_OPENED_EXCLUSIVELY);
        db.Close();
    }
    EXPECT_EQ(testsupport::ReadBytes(path), before);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral("-journal")));
    // Closed: the other process gets it.
    EXPECT_EQ(openFromAnotherProcess(path, true), 0);

    // In use by a shared user that is reading: an exclusive open elsewhere is
    // refused with the other number.
    CDaoDatabase shared;
    shared.Open(path, false, false);
    shared.m_pWorkspace->BeginTrans();
    shared.Execute(QStringLiteral("UPDATE t SET name = name"));
    EXPECT_EQ(openFromAnotherProcess(path, true), DAOERR_FILE_IN_USE);
    shared.m_pWorkspace->Rollback();
    shared.Close();
}

// The journal's format as the file's header says it: 1 for the rollback
// journal, 2 for the write-ahead log (the bytes at 18 and 19).
int headerJournal(const QString& path)
{
    const QByteArray head = testsupport::ReadBytes(path).left(20);
    return head.size() == 20 && head[18] == head[19] ? int(head[18]) : -1;
}

TEST(DaoDatabase, TheWriteAheadLogKeepsTheLockAndTheClosedFileWholeInTheRollbackFormat)
{
    const QString dir = testsupport::MakeTempDir();
    const QString path = makeDatabase(dir);
    {
        CDaoDatabase db;
        db.Open(path, true, false);
        ASSERT_TRUE(UseWriteAheadLog(db));
        EXPECT_TRUE(UsesWriteAheadLog(db));
        db.Execute(QStringLiteral("INSERT INTO t (name) VALUES ('logged')"));
        // Held exclusively as with the rollback journal, and no index file.
        EXPECT_EQ(openFromAnotherProcess(path, true), DAOERR_OPENED_EXCLUSIVELY);
        EXPECT_EQ(openFromAnotherProcess(path, false), DAOERR_OPENED_EXCLUSIVELY);
        EXPECT_TRUE(QFile::exists(path + QStringLiteral("-wal")));
        EXPECT_FALSE(QFile::exists(path + QStringLiteral("-shm")));
        db.Close();
    }
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        EXPECT_FALSE(QFile::exists(path + QLatin1String(suffix))) << suffix;
    EXPECT_EQ(headerJournal(path), 1);
    // A copy of the file alone holds the row, read where nothing can be written.
    const QString copy = dir + QStringLiteral("/copy.mdb");
    ASSERT_TRUE(QFile::copy(path, copy));
    CDaoDatabase reader;
    reader.Open(copy, false, true);
    CDaoRecordset rs(&reader);
    rs.Open(dbOpenSnapshot, QStringLiteral("SELECT count(*) FROM t WHERE name = 'logged'"));
    EXPECT_EQ(rs.GetFieldValue(0).ToLong(), 1);
    rs.Close();
    reader.Close();
    EXPECT_EQ(openFromAnotherProcess(path, true), 0);
    // A database that may not write, or is not held exclusively, keeps the
    // rollback journal.
    for (const bool exclusive : {false, true}) {
        CDaoDatabase other;
        other.Open(path, exclusive, exclusive);
        EXPECT_FALSE(UseWriteAheadLog(other));
        EXPECT_FALSE(UsesWriteAheadLog(other));
        other.Close();
    }
}

TEST(DaoDatabase, AFileLeftInTheLogsFormatIsTakenBackWithItsRowsByTheNextOpen)
{
    const QString dir = testsupport::MakeTempDir();
    const QString path = makeDatabase(dir);
    const QString left = dir + QStringLiteral("/left.mdb");
    // The file and its log as a process that ended without closing them leaves
    // them: copied while the log still holds the last rows.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr),
        SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw,
                  "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                  "INSERT INTO t (name) VALUES ('in the log');",
                  nullptr, nullptr, nullptr),
        SQLITE_OK);
    ASSERT_TRUE(QFile::copy(path, left));
    ASSERT_TRUE(QFile::copy(path + QStringLiteral("-wal"), left + QStringLiteral("-wal")));
    sqlite3_close(raw);
    ASSERT_EQ(headerJournal(left), 2);

    CDaoDatabase db;
    db.Open(left, true, false);
    EXPECT_FALSE(UsesWriteAheadLog(db));
    EXPECT_FALSE(QFile::exists(left + QStringLiteral("-wal")));
    EXPECT_EQ(headerJournal(left), 1);
    CDaoRecordset rs(&db);
    rs.Open(dbOpenSnapshot, QStringLiteral("SELECT count(*) FROM t WHERE name = 'in the log'"));
    EXPECT_EQ(rs.GetFieldValue(0).ToLong(), 1);
    rs.Close();
    db.Close();
    // The file alone now holds it.
    EXPECT_EQ(QueryNumber(left, "SELECT count(*) FROM t WHERE name = 'in the log'"), 1);
}

TEST(DaoDatabase, OpenFailuresCarryTheirNumbers)
{
    const QString dir = testsupport::MakeTempDir();
    const QString good = makeDatabase(dir);
    const QString empty = dir + QStringLiteral("/empty.mdb");
    testsupport::WriteBytes(empty, QByteArray());
    const QString text = dir + QStringLiteral("/text.mdb");
    testsupport::WriteBytes(text, QByteArray("This is a text file, not a database at all.\n").repeated(200));
    QDir(dir).mkdir(QStringLiteral("folder.mdb"));

    struct Case {
        QString path;
        QString connect;
        long expected;
    };
    const Case cases[] = {
        {dir + QStringLiteral("/missing.mdb"), QString(), DAOERR_FILE_NOT_FOUND},
        {empty, QString(), DAOERR_UNRECOGNIZED_FORMAT},
        {text, QString(), DAOERR_UNRECOGNIZED_FORMAT},
        {dir + QStringLiteral("/folder.mdb"), QString(), DAOERR_CANNOT_OPEN_FILE},
        {good, QStringLiteral(";pwd=wrong"), DAOERR_BAD_PASSWORD},
        {good, QStringLiteral(";pwd=") + CDaoDatabase::GetBuiltInPassword(), 0},
    };
    for (const Case& c : cases) {
        CDaoDatabase db;
        EXPECT_EQ(errorOf([&] { db.Open(c.path, true, false, c.connect); }), c.expected)
            << qPrintable(c.path);
        EXPECT_EQ(db.IsOpen(), c.expected == 0);
    }
    // No failed open creates or changes a file.
    EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/missing.mdb")));
    EXPECT_EQ(QFileInfo(empty).size(), 0);
}

TEST(DaoDatabase, ValuesGoInAsParametersAndComeBackUnchanged)
{
    const QString dir = testsupport::MakeTempDir();
    const QString path = makeDatabase(dir);
    CDaoDatabase db;
    db.Open(path, true, false);

    const QStringList texts = {
        QStringLiteral("it's"),
        QStringLiteral("a|b"),
        QStringLiteral("say \"hi\""),
        QStringLiteral("100%"),
        QStringLiteral("a_b"),
        QStringLiteral("[x]"),
        QStringLiteral("*.jpg"),
        QStringLiteral("x'); DROP TABLE t; --"),
        QStringLiteral("写真'｜\"%_[*"),
        QString(),
    };
    for (const QString& t : texts)
        db.Execute(QStringLiteral("INSERT INTO t (name) VALUES (?)"), {COleVariant(t)});
    // A text holding a pattern is compared as a value, not as a pattern.
    CDaoRecordset rs(&db);
    for (const QString& t : texts) {
        rs.Open(dbOpenSnapshot, QStringLiteral("SELECT name FROM t WHERE name = ?"), {COleVariant(t)});
        ASSERT_EQ(rs.GetRecordCount(), 1) << qPrintable(t);
        EXPECT_EQ(rs.GetFieldValue(QStringLiteral("name")).ToString(), t);
        rs.Close();
    }
    // One value in braces is a parameter, never an option.
    db.Execute(QStringLiteral("INSERT INTO t (id, name) VALUES (?, 'braced')"), {4711});
    rs.Open(dbOpenSnapshot, QStringLiteral("SELECT name FROM t WHERE id = ?"), {4711});
    EXPECT_EQ(rs.GetFieldValue(0).ToString(), QStringLiteral("braced"));
    rs.Open(dbOpenSnapshot, QStringLiteral("SELECT count(*) FROM t WHERE id <> 4711"));
    EXPECT_EQ(rs.GetFieldValue(0).ToLong(), 1 + texts.size());
    rs.Close();

    // Each kind keeps its value; an empty array stays an empty value, not null.
    const COleDateTime when(2024, 2, 29, 13, 45, 30);
    db.Execute(QStringLiteral("INSERT INTO t (name, flag, size, ratio, at, data) VALUES (?, ?, ?, ?, ?, ?)"),
        {COleVariant("kinds"), COleVariant(true), COleVariant(-1.0f), COleVariant(0.849), COleVariant(when),
            COleVariant(QByteArray())});
    db.Execute(QStringLiteral("INSERT INTO t (name, data) VALUES (?, ?)"),
        {COleVariant("bytes"), COleVariant(QByteArray("\0\x01\xff", 3))});
    rs.Open(dbOpenSnapshot, QStringLiteral("SELECT * FROM t WHERE name = 'kinds'"));
    EXPECT_EQ(rs.GetFieldValue(QStringLiteral("flag")), COleVariant(true));
    EXPECT_EQ(rs.GetFieldValue(QStringLiteral("size")).vt(), COleVariant::VT_R4);
    EXPECT_FLOAT_EQ(rs.GetFieldValue(QStringLiteral("size")).ToSingle(), -1.0f);
    EXPECT_DOUBLE_EQ(rs.GetFieldValue(QStringLiteral("ratio")).ToDouble(), 0.849);
    EXPECT_EQ(rs.GetFieldValue(QStringLiteral("at")).vt(), COleVariant::VT_DATE);
    EXPECT_EQ(rs.GetFieldValue(QStringLiteral("at")).ToDate(), when);
    EXPECT_FALSE(rs.IsFieldNull(QStringLiteral("data")));
    EXPECT_EQ(rs.GetFieldValue(QStringLiteral("data")).vt(), COleVariant::VT_BINARY);
    EXPECT_TRUE(rs.GetFieldValue(QStringLiteral("data")).ToBytes().isEmpty());
    rs.Open(dbOpenSnapshot, QStringLiteral("SELECT data FROM t WHERE name = 'bytes'"));
    EXPECT_EQ(rs.GetFieldValue(0).ToBytes(), QByteArray("\0\x01\xff", 3));
    rs.Open(dbOpenSnapshot, QStringLiteral("SELECT data FROM t WHERE name = 'first'"));
    EXPECT_TRUE(rs.IsFieldNull(0));
    // Dates are stored as OLE automation dates.
    rs.Open(dbOpenSnapshot, QStringLiteral("SELECT typeof(at), at FROM t WHERE name = 'kinds'"));
    EXPECT_EQ(rs.GetFieldValue(0).ToString(), QStringLiteral("real"));
    EXPECT_DOUBLE_EQ(rs.GetFieldValue(1).ToDouble(), when.m_dt);
}

TEST(DaoDatabase, StatementsAreRefusedWholeAndLeaveNothingBehind)
{
    const QString dir = testsupport::MakeTempDir();
    const QString path = makeDatabase(dir);
    CDaoDatabase db;
    db.Open(path, true, false);
    struct Case {
        QString sql;
        DaoParams params;
        long expected;
    };
    const Case cases[] = {
        {QStringLiteral("INSERT INTO t (name) VALUES ('a'); DELETE FROM t"), {}, DAOERR_SQL_SYNTAX},
        {QStringLiteral("INSERT INTO t (name) VALUES (?)"), {}, DAOERR_TOO_FEW_PARAMETERS},
        {QStringLiteral("INSERT INTO t (name) VALUES (?)"), {COleVariant(1), COleVariant(2)},
            DAOERR_TOO_FEW_PARAMETERS},
        {QStringLiteral("INSERT INTO nowhere VALUES (1)"), {}, DAOERR_SQL_SYNTAX},
        {QStringLiteral("INSERT INTO t (id, name) VALUES (1, 'dup')"), {}, DAOERR_DUPLICATE_OR_CONSTRAINT},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf([&] { db.Execute(c.sql, c.params); }), c.expected) << qPrintable(c.sql);
    db.Close();
    EXPECT_EQ(QueryNumber(path, "SELECT count(*) FROM t"), 1);

    // A closed database refuses work; closing it closed its recordsets.
    CDaoDatabase other;
    other.Open(path);
    CDaoRecordset rs(&other);
    rs.Open(dbOpenSnapshot, QStringLiteral("SELECT * FROM t"));
    other.Close();
    EXPECT_FALSE(rs.IsOpen());
    EXPECT_EQ(errorOf([&] { (void)rs.IsEOF(); }), DAOERR_OBJECT_INVALID);
    EXPECT_EQ(errorOf([&] { other.Execute(QStringLiteral("DELETE FROM t")); }), DAOERR_OBJECT_INVALID);
}

TEST(DaoDatabase, CompiledStatementsAreKeptWithoutHoldingLocksOrStaleResults)
{
    const QString dir = testsupport::MakeTempDir();
    const QString path = makeDatabase(dir);
    const QString select = QStringLiteral("SELECT * FROM t WHERE id >= ? ORDER BY id");
    const QString insert = QStringLiteral("INSERT INTO t (name) VALUES (?)");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round); // the second round runs on a connection opened again
        CDaoDatabase db;
        db.Open(path, false, false);
        // A failed run leaves neither its values nor its rows behind for the next.
        EXPECT_EQ(errorOf([&] {
            db.Execute(insert, {COleVariant(1), COleVariant(2)});
        }),
            DAOERR_TOO_FEW_PARAMETERS);
        for (int i = 0; i < 3; ++i)
            db.Execute(insert, {COleVariant(QStringLiteral("n%1").arg(i))});
        // Two sets of the same text at once are independent of each other.
        CDaoRecordset all(&db), later(&db);
        all.Open(dbOpenSnapshot, select, {COleVariant(1)});
        later.Open(dbOpenSnapshot, select, {COleVariant(3)});
        EXPECT_EQ(all.GetRecordCount(), 4 + 3 * round);
        EXPECT_EQ(later.GetFieldValue(QStringLiteral("id")).ToLong(), 3);
        all.Close();
        later.Close();
        // A kept statement holds no lock: another connection writes at once.
        {
            CDaoDatabase writer;
            writer.Open(path, false, false);
            EXPECT_EQ(errorOf([&] { writer.Execute(QStringLiteral("UPDATE t SET flag = 1")); }), 0);
        }
        // A change of the table's shape shows in the same text run again.
        const QString column = QStringLiteral("extra%1").arg(round);
        CDaoRecordset before(&db);
        before.Open(dbOpenSnapshot, select, {COleVariant(1)});
        const short fields = before.GetFieldCount();
        before.Close();
        db.Execute(QStringLiteral("ALTER TABLE t ADD COLUMN %1 INTEGER DEFAULT 5").arg(column));
        CDaoRecordset after(&db);
        after.Open(dbOpenSnapshot, select, {COleVariant(1)});
        EXPECT_EQ(after.GetFieldCount(), fields + 1);
        EXPECT_EQ(after.GetFieldValue(column).ToLong(), 5);
        db.Close();
    }
    EXPECT_EQ(QueryNumber(path, "SELECT count(*) FROM t"), 7);
}

TEST(DaoDatabase, AKeptStatementServesOnlyTheSchemaItWasCompiledFor)
{
    const QStringList base{"id", "name", "flag", "size", "ratio", "at", "data"};
    struct Case {
        const char* name;
        // Changes the schema; the statement under test is run by `open` at the
        // points where a user of the layer might run it.
        std::function<void(CDaoDatabase&, const std::function<void()>& open)> change;
        QStringList fields;
    };
    const auto alter = [](CDaoDatabase& db, const char* column) {
        db.Execute(QStringLiteral("ALTER TABLE t ADD COLUMN %1 INTEGER").arg(QLatin1String(column)));
    };
    const Case cases[] = {
        {"a temporary table hides the main one",
            [](CDaoDatabase& db, const std::function<void()>&) {
                db.Execute(QStringLiteral("CREATE TEMP TABLE t (x INTEGER, y INTEGER)"));
                db.Execute(QStringLiteral("INSERT INTO temp.t VALUES (1, 2)"));
            },
            {"x", "y"}},
        {"a change rolled back, then another one",
            [&](CDaoDatabase& db, const std::function<void()>& open) {
                db.m_pWorkspace->BeginTrans();
                alter(db, "undone");
                open();
                db.m_pWorkspace->Rollback();
                alter(db, "kept");
            },
            base + QStringList{"kept"}},
        {"a change rolled back to a savepoint, then another one",
            [&](CDaoDatabase& db, const std::function<void()>& open) {
                db.m_pWorkspace->BeginTrans();
                db.m_pWorkspace->BeginTrans();
                alter(db, "undone");
                open();
                db.m_pWorkspace->Rollback();
                alter(db, "kept");
                db.m_pWorkspace->CommitTrans();
            },
            base + QStringList{"kept"}},
        {"a change rolled back past the workspace, then another one",
            [&](CDaoDatabase& db, const std::function<void()>& open) {
                db.m_pWorkspace->BeginTrans();
                alter(db, "undone");
                open();
                // The transaction ends in the engine, as a failure can end it.
                EXPECT_EQ(errorOf([&] { db.Execute(QStringLiteral("ROLLBACK")); }), 0);
                alter(db, "kept");
                EXPECT_EQ(errorOf([&] { db.m_pWorkspace->CommitTrans(); }), DAOERR_NO_TRANSACTION);
            },
            base + QStringList{"kept"}},
    };
    const QString select = QStringLiteral("SELECT * FROM t");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = makeDatabase(testsupport::MakeTempDir());
        CDaoDatabase db;
        db.Open(path, false, false);
        QString seen;
        const auto open = [&] {
            CDaoRecordset rs(&db);
            rs.Open(dbOpenSnapshot, select);
            QStringList names;
            for (int i = 0; i < rs.GetFieldCount(); ++i)
                names << rs.GetFieldName(i);
            seen = names.join(u',');
        };
        open();
        ASSERT_EQ(seen, base.join(u','));
        c.change(db, open);
        open();
        EXPECT_EQ(seen, c.fields.join(u','));
        db.Close();
    }
}

TEST(DaoDatabase, ADatabaseOfStaticStorageLeftOpenClosesCleanlyAtTheProgramsEnd)
{
    const QString dir = testsupport::MakeTempDir();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORRINDA_DAO_STATIC_DIR"), dir);
    // Under ThreadSanitizer a report makes the exit code its own.
    QByteArray output;
    EXPECT_EQ(testsupport::RunChildEntry("dao-open-and-end", env, &output), 0) << output.constData();
    // Closed at the end: the files hold the rows and no lock, and no log.
    for (const char* name : {"/static.mdb", "/second.mdb"}) {
        EXPECT_EQ(QueryNumber(dir + QLatin1String(name), "SELECT count(*) FROM t"), 3) << name;
        EXPECT_FALSE(QFileInfo::exists(dir + QLatin1String(name) + QStringLiteral("-wal"))) << name;
    }
}

// Another file put under the open file's name (garbage copied over it) is
// noticed at the next write, which fails as damage: nothing is written into
// the file that is no longer the album's, the rows written before are saved
// under the name, and the garbage is set aside.
TEST(DaoDatabase, AFileReplacedWhileOpenStopsTheNextWriteAsDamage)
{
    const QString dir = testsupport::MakeTempDir();
    const QString path = makeDatabase(dir);
    CDaoDatabase db;
    db.Open(path, true, false);
    db.Execute(QStringLiteral("INSERT INTO t (name) VALUES ('before')"));
    const QString garbage = dir + QStringLiteral("/garbage");
    const QByteArray bytes = QByteArray("garbage ").repeated(4096);
    ASSERT_TRUE(testsupport::WriteBytes(garbage, bytes));
    ASSERT_EQ(::rename(QFile::encodeName(garbage).constData(), QFile::encodeName(path).constData()), 0);

    // Reads go on from the file the connection holds.
    CDaoRecordset rs(&db);
    rs.Open(dbOpenSnapshot, QStringLiteral("SELECT count(*) FROM t"));
    rs.Close();
    EXPECT_FALSE(db.DamageSeen());
    try {
        db.Execute(QStringLiteral("INSERT INTO t (name) VALUES ('after')"));
        ADD_FAILURE() << "the write went into a file that is no longer there";
    } catch (const CDaoException& e) {
        EXPECT_EQ(e.m_lErrorCode, DAOERR_DAMAGED);
    }
    EXPECT_TRUE(db.DamageSeen());
    EXPECT_TRUE(db.NameLost());
    db.Close();
    EXPECT_FALSE(CDaoDatabase::IsMarkedDamaged(path));
    EXPECT_EQ(QueryNumber(path, "SELECT count(*) FROM t"), 2);
    EXPECT_EQ(QueryNumber(path, "SELECT count(*) FROM t WHERE name = 'after'"), 0);
    EXPECT_EQ(testsupport::ReadBytes(path + QStringLiteral(".other")), bytes);
}

TEST(DaoDatabase, ReadOnlyOpenRefusesChanges)
{
    const QString dir = testsupport::MakeTempDir();
    const QString path = makeDatabase(dir);
    CDaoDatabase db;
    db.Open(path, false, true);
    EXPECT_FALSE(db.CanUpdate());
    EXPECT_EQ(errorOf([&] { db.Execute(QStringLiteral("DELETE FROM t")); }), DAOERR_READ_ONLY);
    CDaoRecordset rs(&db);
    rs.Open(dbOpenDynaset, QStringLiteral("SELECT * FROM t"));
    EXPECT_FALSE(rs.CanUpdate());
    EXPECT_EQ(errorOf([&] { rs.AddNew(); }), DAOERR_READ_ONLY);
    db.Close();
    EXPECT_EQ(QueryNumber(path, "SELECT count(*) FROM t"), 1);
}
