// Transactions, repair and compaction of database files.
#include "platform/dao/daodatabase.h"
#include "platform/dao/daoexception.h"
#include "platform/dao/daorecordset.h"
#include "platform/dao/daoworkspace.h"
#include "support/dao_testutil.h"

#include <QDir>
#include <QFileInfo>
#include <cstdlib>
#include <functional>
#include <sqlite3.h>

using namespace daotest;

namespace {

long errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const CDaoException& e) {
        return e.m_lErrorCode;
    }
    return 0;
}

QByteArray bodyOf(qint64 no)
{
    return "body-" + QByteArray::number(no) + '-' + QByteArray(180, char('a' + no % 26));
}

// An album-like file: a counter table with an index, rows large enough to fill
// a few hundred pages.
QString makeDatabase(const QString& dir, int rows)
{
    const QString path = dir + QStringLiteral("/album.mdb");
    QByteArray script = "CREATE TABLE item (no INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT, body TEXT);"
                        "CREATE INDEX item_title ON item (title);"
                        "CREATE TABLE side (no INTEGER, v TEXT);"
                        "BEGIN;";
    for (int i = 1; i <= rows; ++i)
        script += "INSERT INTO item (title, body) VALUES ('t" + QByteArray::number(i) + "', '" + bodyOf(i)
            + "');";
    script += "INSERT INTO side VALUES (1, 'side row');COMMIT;";
    RunScript(path, script);
    return path;
}

struct Rows {
    QList<qint64> numbers;
    bool bodiesIntact = true;
};

Rows readRows(const QString& path)
{
    Rows r;
    CDaoDatabase db;
    db.Open(path, true, false);
    CDaoRecordset rs(&db);
    rs.Open(dbOpenSnapshot, QStringLiteral("SELECT no, body FROM item ORDER BY no"));
    while (!rs.IsEOF()) {
        const qint64 no = rs.GetFieldValue(0).ToInt64();
        r.numbers << no;
        r.bodiesIntact &= rs.GetFieldValue(1).ToString().toUtf8() == bodyOf(no);
        rs.MoveNext();
    }
    return r;
}

qint64 nextNumber(const QString& path)
{
    CDaoDatabase db;
    db.Open(path, true, false);
    db.Execute(QStringLiteral("INSERT INTO item (title) VALUES ('next')"));
    CDaoRecordset rs(&db);
    rs.Open(dbOpenSnapshot, QStringLiteral("SELECT max(no) FROM item"));
    return rs.GetFieldValue(0).ToInt64();
}

// Overwrites one leaf page of the item table (in the middle of the file, or the
// first one) with garbage, as a failing disk would.
void damageOneLeafPage(const QString& path, bool first = false)
{
    QByteArray bytes = testsupport::ReadBytes(path);
    const int pageSize = 4096;
    const int pages = int(bytes.size() / pageSize);
    for (int p = first ? 1 : pages / 2; p < pages; ++p) {
        const QByteArray page = bytes.mid(qsizetype(p) * pageSize, pageSize);
        if (page.at(0) == 0x0D && page.contains("body-")) {
            bytes.replace(qsizetype(p) * pageSize, pageSize, QByteArray(pageSize, char(0xFF)));
            testsupport::WriteBytes(path, bytes);
            return;
        }
    }
    FAIL() << "no leaf page of the item table found";
}

QStringList folderEntries(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

TEST(DaoWorkspace, RepairGetsPastDamageAtTheVeryFirstRows)
{
    // The walk cannot even start at the table's first rows; it must find the
    // readable ones after them and end.
    const QString dir = testsupport::MakeTempDir();
    const QString path = makeDatabase(dir, 3000);
    damageOneLeafPage(path, true);
    CDaoWorkspace::RepairDatabase(path);
    const Rows rows = readRows(path);
    EXPECT_TRUE(rows.bodiesIntact);
    EXPECT_GT(rows.numbers.size(), 2900);
    EXPECT_GT(rows.numbers.first(), 1);
    EXPECT_EQ(rows.numbers.last(), 3000);
    EXPECT_EQ(nextNumber(path), 3001);
}

TEST(DaoWorkspace, RepairKeepsEveryReadableRowAndTheCounters)
{
    const QString dir = testsupport::MakeTempDir();
    const QString path = makeDatabase(dir, 3000);
    damageOneLeafPage(path);
    {
        // The damage shows when the rows are read.
        CDaoDatabase db;
        db.Open(path, true, false);
        CDaoRecordset rs(&db);
        EXPECT_EQ(errorOf([&] { rs.Open(dbOpenSnapshot, QStringLiteral("SELECT body FROM item")); }),
            DAOERR_DAMAGED);
        // ... and the file is marked for its next open.
        EXPECT_TRUE(db.DamageSeen());
        EXPECT_TRUE(CDaoDatabase::IsMarkedDamaged(path));
    }
    EXPECT_EQ(folderEntries(dir), QStringList({"album.mdb", "album.mdb.damaged"}));

    CDaoWorkspace::RepairDatabase(path);

    const Rows rows = readRows(path);
    EXPECT_TRUE(rows.bodiesIntact);
    // Only the rows of the one damaged page are lost.
    EXPECT_GT(rows.numbers.size(), 2950);
    EXPECT_LT(rows.numbers.size(), 3000);
    EXPECT_EQ(rows.numbers.first(), 1);
    EXPECT_EQ(rows.numbers.last(), 3000);
    // No number is handed out twice, not even the lost rows' numbers.
    EXPECT_EQ(nextNumber(path), 3001);
    EXPECT_EQ(QueryNumber(path, "SELECT count(*) FROM side"), 1);
    EXPECT_EQ(QueryNumber(path, "SELECT count(*) FROM sqlite_master WHERE name = 'item_title'"), 1);
    EXPECT_EQ(folderEntries(dir), QStringList({"album.mdb"}));
}

TEST(DaoWorkspace, RepairLeavesSoundAndHopelessFilesAsTheyAre)
{
    const QString dir = testsupport::MakeTempDir();
    const QString path = makeDatabase(dir, 50);
    const QByteArray sound = testsupport::ReadBytes(path);
    CDaoWorkspace::RepairDatabase(path);
    EXPECT_EQ(testsupport::ReadBytes(path), sound);

    // Nothing of a database left: refused, kept as is.
    QByteArray hopeless(sound.size(), '\0');
    for (char& c : hopeless)
        c = char(std::rand());
    testsupport::WriteBytes(path, hopeless);
    EXPECT_EQ(errorOf([&] { CDaoWorkspace::RepairDatabase(path); }), DAOERR_UNRECOGNIZED_FORMAT);
    EXPECT_EQ(testsupport::ReadBytes(path), hopeless);

    // Without its header the engine cannot open the file, but its pages are
    // whole: every row is read from them.
    QByteArray headless = sound;
    headless.replace(0, 16, QByteArray(16, 'X'));
    testsupport::WriteBytes(path, headless);
    CDaoWorkspace::RepairDatabase(path);
    const Rows rows = readRows(path);
    EXPECT_EQ(rows.numbers.size(), 50);
    EXPECT_TRUE(rows.bodiesIntact);
    EXPECT_EQ(nextNumber(path), 51);
    EXPECT_EQ(errorOf([&] { CDaoWorkspace::RepairDatabase(dir + QStringLiteral("/none.mdb")); }),
        DAOERR_FILE_NOT_FOUND);
    EXPECT_EQ(folderEntries(dir), QStringList({"album.mdb"}));
}

TEST(DaoWorkspace, CompactionInPlaceKeepsEveryRowAndShrinksTheFile)
{
    const QString dir = testsupport::MakeTempDir();
    const QString path = makeDatabase(dir, 3000);
    RunScript(path, "DELETE FROM item WHERE no % 3 <> 0 OR no = 3000;");
    const Rows before = readRows(path);
    const qint64 sizeBefore = QFileInfo(path).size();

    CDaoWorkspace::CompactDatabase(path, path, dbLangJapanese, dbVersion30,
        QStringLiteral(";pwd=") + CDaoDatabase::GetBuiltInPassword());

    EXPECT_LT(QFileInfo(path).size(), sizeBefore / 2);
    const Rows after = readRows(path);
    EXPECT_EQ(after.numbers, before.numbers);
    EXPECT_TRUE(after.bodiesIntact);
    EXPECT_EQ(nextNumber(path), 3001);
    EXPECT_EQ(folderEntries(dir), QStringList({"album.mdb"}));
}

TEST(DaoWorkspace, CompactionRefusalsLeaveEveryFileAsItWas)
{
    const QString dir = testsupport::MakeTempDir();
    const QString path = makeDatabase(dir, 400);
    const QString other = dir + QStringLiteral("/other.mdb");
    testsupport::WriteBytes(other, "keep me");
    const QByteArray original = testsupport::ReadBytes(path);

    EXPECT_EQ(errorOf([&] { CDaoWorkspace::CompactDatabase(path, other); }), DAOERR_DATABASE_EXISTS);
    EXPECT_EQ(errorOf([&] {
        CDaoWorkspace::CompactDatabase(path, path, dbLangJapanese, 0, QStringLiteral(";pwd=x"));
    }),
        DAOERR_BAD_PASSWORD);
    {
        CDaoDatabase holder;
        holder.Open(path, true, false);
        EXPECT_EQ(errorOf([&] { CDaoWorkspace::CompactDatabase(path, path); }), DAOERR_OPENED_EXCLUSIVELY);
    }
    EXPECT_THROW(
        CDaoWorkspace::CompactDatabase(path, dir + QStringLiteral("/missing/new.mdb")), CFileException);
    EXPECT_EQ(testsupport::ReadBytes(path), original);
    EXPECT_EQ(testsupport::ReadBytes(other), QByteArray("keep me"));
    EXPECT_EQ(folderEntries(dir), QStringList({"album.mdb", "other.mdb"}));

    // A damaged source is not compacted: its rows would be lost for good.
    damageOneLeafPage(path);
    const QByteArray damaged = testsupport::ReadBytes(path);
    EXPECT_EQ(errorOf([&] { CDaoWorkspace::CompactDatabase(path, path); }), DAOERR_DAMAGED);
    EXPECT_EQ(testsupport::ReadBytes(path), damaged);
    // ... and it is marked, so that its next open repairs it.
    EXPECT_TRUE(CDaoDatabase::IsMarkedDamaged(path));
    EXPECT_EQ(folderEntries(dir), QStringList({"album.mdb", "album.mdb.damaged", "other.mdb"}));
    CDaoDatabase::ClearDamageMark(path);
    EXPECT_EQ(folderEntries(dir), QStringList({"album.mdb", "other.mdb"}));

    // To a new file: the source stays, the copy holds the same rows.
    const QString fresh = makeDatabase(testsupport::MakeTempDir(), 100);
    const QString copy = dir + QStringLiteral("/copy.mdb");
    CDaoWorkspace::CompactDatabase(fresh, copy);
    EXPECT_EQ(readRows(copy).numbers, readRows(fresh).numbers);
}

TEST(DaoWorkspace, TransactionsKeepOrDropTheirChangesAsAWhole)
{
    const QString path = makeDatabase(testsupport::MakeTempDir(), 1);
    CDaoDatabase db;
    db.Open(path, true, false);
    CDaoWorkspace* ws = db.m_pWorkspace;

    ws->BeginTrans();
    db.Execute(QStringLiteral("INSERT INTO item (title) VALUES ('dropped')"));
    ws->Rollback();

    ws->BeginTrans();
    db.Execute(QStringLiteral("INSERT INTO item (title) VALUES ('outer')"));
    ws->BeginTrans();
    db.Execute(QStringLiteral("INSERT INTO item (title) VALUES ('inner dropped')"));
    ws->Rollback();
    ws->BeginTrans();
    db.Execute(QStringLiteral("INSERT INTO item (title) VALUES ('inner kept')"));
    ws->CommitTrans();
    ws->CommitTrans();
    EXPECT_EQ(ws->GetTransactionDepth(), 0);
    EXPECT_EQ(errorOf([&] { ws->CommitTrans(); }), DAOERR_NO_TRANSACTION);
    EXPECT_EQ(errorOf([&] { ws->Rollback(); }), DAOERR_NO_TRANSACTION);

    // Closing with a transaction open drops it.
    ws->BeginTrans();
    db.Execute(QStringLiteral("INSERT INTO item (title) VALUES ('unfinished')"));
    db.Close();

    CDaoDatabase again;
    again.Open(path);
    CDaoRecordset rs(&again);
    rs.Open(dbOpenSnapshot, QStringLiteral("SELECT title FROM item ORDER BY no"));
    QStringList titles;
    for (; !rs.IsEOF(); rs.MoveNext())
        titles << rs.GetFieldValue(0).ToString();
    EXPECT_EQ(titles, QStringList({"t1", "outer", "inner kept"}));
}

namespace {

qint64 pageOf(const QString& path, const char* sql)
{
    return QueryNumber(path, sql);
}

void overwritePage(const QString& path, qint64 page, const QByteArray& with)
{
    QByteArray bytes = testsupport::ReadBytes(path);
    bytes.replace((page - 1) * 4096, 4096, with);
    testsupport::WriteBytes(path, bytes);
}

QByteArray randomPage()
{
    QByteArray page(4096, '\0');
    for (char& c : page)
        c = char(std::rand());
    return page;
}

} // namespace

// The top page of a table lost: the engine reaches none of its rows, but the
// pages under it still hold them all. Rows are given back only to the table they
// fit: a page that could belong to two tables alike is left out rather than
// put into the wrong one.
TEST(DaoWorkspace, RepairReadsTheRowsUnderALostTopPage)
{
    const QString dir = testsupport::MakeTempDir();
    const QString path = makeDatabase(dir, 3000);
    RunScript(path,
        "CREATE TABLE twinA (k INTEGER, v TEXT); CREATE TABLE twinB (k INTEGER, v TEXT);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
        "INSERT INTO twinA SELECT i, hex(randomblob(40)) FROM n;");
    const qint64 itemRoot = pageOf(path, "SELECT rootpage FROM sqlite_master WHERE name = 'item'");
    const qint64 twinRoot = pageOf(path, "SELECT rootpage FROM sqlite_master WHERE name = 'twinA'");
    ASSERT_GT(QueryNumber(path, "SELECT count(*) FROM dbstat WHERE name = 'item' AND pagetype = 'leaf'"), 10);
    for (const bool random : {false, true}) {
        SCOPED_TRACE(random ? "random bytes" : "zeros");
        const QString copy = dir + (random ? QStringLiteral("/random.mdb") : QStringLiteral("/zeros.mdb"));
        testsupport::WriteBytes(copy, testsupport::ReadBytes(path));
        overwritePage(copy, itemRoot, random ? randomPage() : QByteArray(4096, '\0'));
        overwritePage(copy, twinRoot, QByteArray(4096, '\0'));
        CDaoWorkspace::RepairDatabase(copy);
        const Rows rows = readRows(copy);
        EXPECT_EQ(rows.numbers.size(), 3000);
        EXPECT_TRUE(rows.bodiesIntact);
        EXPECT_EQ(nextNumber(copy), 3001);
        EXPECT_EQ(QueryNumber(copy, "SELECT count(*) FROM side"), 1);
        // Neither twin takes the other's rows.
        EXPECT_EQ(QueryNumber(copy, "SELECT count(*) FROM twinB"), 0);
        EXPECT_EQ(
            QueryNumber(copy, "SELECT count(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'"), 1);
    }
}

// A file overwritten entirely while its write-ahead log held the last commits:
// the log's pages are read in place of the file's, and the rows committed there
// come back.
TEST(DaoWorkspace, SalvageReadsTheCommittedPagesOfTheLog)
{
    const QString dir = testsupport::MakeTempDir();
    const QString path = makeDatabase(dir, 20);
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr),
        SQLITE_OK);
    QByteArray inserts = "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;";
    for (int i = 21; i <= 400; ++i)
        inserts += "INSERT INTO item (title, body) VALUES ('t" + QByteArray::number(i) + "', '" + bodyOf(i)
            + "');";
    // A transaction begun and never committed: none of its rows may come back.
    inserts += "BEGIN; INSERT INTO item (title, body) VALUES ('uncommitted', 'x');";
    ASSERT_EQ(sqlite3_exec(raw, inserts.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    const QByteArray log = testsupport::ReadBytes(path + QStringLiteral("-wal"));
    sqlite3_close(raw); // rolls back and folds the log in
    QByteArray noise(testsupport::ReadBytes(path).size(), '\0');
    for (char& c : noise)
        c = char(std::rand());
    testsupport::WriteBytes(path, noise);
    testsupport::WriteBytes(path + QStringLiteral("-wal"), log);

    const QString salvage = dir + QStringLiteral("/salvage.mdb");
    const QString model = dir + QStringLiteral("/model.mdb");
    RunScript(model,
        "CREATE TABLE item (no INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT, body TEXT);"
        "CREATE TABLE side (no INTEGER, v TEXT);");
    ASSERT_TRUE(CDaoWorkspace::SalvageDatabase(path, salvage, model));
    const Rows rows = readRows(salvage);
    EXPECT_TRUE(rows.bodiesIntact);
    EXPECT_EQ(rows.numbers.size(), 400);
    EXPECT_EQ(rows.numbers.last(), 400);
    EXPECT_EQ(QueryNumber(salvage, "SELECT count(*) FROM item WHERE title = 'uncommitted'"), 0);
    EXPECT_EQ(
        errorOf([&] { (void)CDaoWorkspace::SalvageDatabase(path, salvage, model); }), DAOERR_DATABASE_EXISTS);
}
