// The salvage of damaged database files under hostile counts and shapes: a
// log that claims more pages than exist, overflow chains that many cells point
// into, a page size the header no longer tells, and a source that must come
// out of the salvage byte for byte as it went in.
#include "platform/dao/daodatabase.h"
#include "platform/dao/daoexception.h"
#include "platform/dao/daopages_p.h"
#include "platform/dao/daorecordset.h"
#include "platform/dao/daoworkspace.h"
#include "support/dao_testutil.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>
#include <cstdlib>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace daotest;
using dao_detail::RawPages;
using dao_detail::SeenPages;

namespace {

QByteArray bodyOf(qint64 no)
{
    return "body-" + QByteArray::number(no) + '-' + QByteArray(180, char('a' + no % 26));
}

QByteArray inserts(int from, int to)
{
    QByteArray script;
    for (int i = from; i <= to; ++i)
        script += "INSERT INTO item (title, body) VALUES ('t" + QByteArray::number(i) + "', '" + bodyOf(i)
            + "');";
    return script;
}

const QByteArray kSchema = "CREATE TABLE item (no INTEGER PRIMARY KEY AUTOINCREMENT, title TEXT, body TEXT);";

// The item rows whose bodies read back whole.
qint64 wholeRows(const QString& path)
{
    return QueryNumber(path,
        "SELECT count(*) FROM item WHERE body = 'body-' || no || '-' || substr(replace(hex(zeroblob(180)), "
        "'00', char(97 + no % 26)), 1, 180)");
}

// A file of the given page size whose first rows sit in the file and whose
// later ones lie committed in a log beside it, kept as the program that wrote
// them left it (no fold at the close).
QString databaseWithLog(const QString& dir, int pageSize, int inFile, int inLog)
{
    const QString path = dir + QStringLiteral("/album.mdb");
    RunScript(path,
        "PRAGMA page_size=" + QByteArray::number(pageSize) + ";" + kSchema + "BEGIN;" + inserts(1, inFile)
            + "COMMIT;");
    sqlite3* raw = nullptr;
    EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr),
        SQLITE_OK);
    const QByteArray script = "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; BEGIN;"
        + inserts(inFile + 1, inFile + inLog) + "COMMIT;";
    EXPECT_EQ(sqlite3_exec(raw, script.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    const QByteArray log = testsupport::ReadBytes(path + QStringLiteral("-wal"));
    sqlite3_close(raw);
    // Put back as it was before the close folded it in and took the file back
    // to the rollback journal: the file as its last fold left it, the log beside.
    QByteArray file = testsupport::ReadBytes(path);
    file[18] = 2; // the log's format, as the writer had it
    file[19] = 2;
    testsupport::WriteBytes(path, file);
    testsupport::WriteBytes(path + QStringLiteral("-wal"), log);
    return path;
}

// The log's running checksum, as the engine computes it.
void logSum(bool bigEndian, const uchar* data, qsizetype n, quint32* s)
{
    for (qsizetype i = 0; i + 8 <= n; i += 8) {
        const quint32 x0
            = bigEndian ? qFromBigEndian<quint32>(data + i) : qFromLittleEndian<quint32>(data + i);
        const quint32 x1
            = bigEndian ? qFromBigEndian<quint32>(data + i + 4) : qFromLittleEndian<quint32>(data + i + 4);
        s[0] += x0 + s[1];
        s[1] += x1 + s[0];
    }
}

// Gives the log's last commit frame another page count, and the log's copies
// of the first page a page size field hit as the file's, with sums that
// agree: a log that every check of its own lets through, beside a file the
// engine no longer opens.
void claimPages(const QString& logPath, quint32 pages)
{
    QByteArray log = testsupport::ReadBytes(logPath);
    auto* d = reinterpret_cast<uchar*>(log.data());
    const bool bigEndian = qFromBigEndian<quint32>(d) & 1;
    const qsizetype frame = 24 + qsizetype(qFromBigEndian<quint32>(d + 8));
    quint32 sum[2] = {qFromBigEndian<quint32>(d + 24), qFromBigEndian<quint32>(d + 28)};
    qsizetype lastCommit = -1;
    for (qsizetype at = 32; at + frame <= log.size(); at += frame)
        if (qFromBigEndian<quint32>(d + at + 4) != 0)
            lastCommit = at;
    ASSERT_GT(lastCommit, 0);
    for (qsizetype at = 32; at + frame <= log.size(); at += frame) {
        if (at == lastCommit)
            qToBigEndian<quint32>(pages, d + at + 4);
        if (qFromBigEndian<quint32>(d + at) == 1)
            qToBigEndian<quint16>(3, d + at + 24 + 16);
        logSum(bigEndian, d + at, 8, sum);
        logSum(bigEndian, d + at + 24, frame - 24, sum);
        qToBigEndian<quint32>(sum[0], d + at + 16);
        qToBigEndian<quint32>(sum[1], d + at + 20);
    }
    testsupport::WriteBytes(logPath, log);
}

void overwriteHeaderPageSize(const QString& path, quint16 value)
{
    QByteArray bytes = testsupport::ReadBytes(path);
    qToBigEndian<quint16>(value, reinterpret_cast<uchar*>(bytes.data()) + 16);
    testsupport::WriteBytes(path, bytes);
}

} // namespace

// A log whose last commit claims four thousand million pages, or two thousand
// million: the salvage believes no count beyond the file's and the log's own
// pages, ends, and keeps every row of both.
TEST(DaoSalvage, ALogClaimingMorePagesThanExistIsBoundedByTheRealPages)
{
    for (const quint32 claim : {0xFFFFFFFFu, 0x7FFFFFFFu}) {
        SCOPED_TRACE(claim);
        const QString dir = testsupport::MakeTempDir();
        const QString path = databaseWithLog(dir, 4096, 50, 250);
        claimPages(path + QStringLiteral("-wal"), claim);
        overwriteHeaderPageSize(path, 3); // the engine no longer opens it

        const qint64 logFrames = (QFileInfo(path + QStringLiteral("-wal")).size() - 32) / (4096 + 24);
        {
            const RawPages pages(path);
            ASSERT_TRUE(pages.isValid());
            EXPECT_EQ(pages.pageSize(), 4096);
            EXPECT_LE(qint64(pages.pageCount()), QFileInfo(path).size() / 4096 + logFrames);
        }
        const QString salvage = dir + QStringLiteral("/salvage.mdb");
        ASSERT_TRUE(CDaoWorkspace::SalvageDatabase(path, salvage));
        EXPECT_EQ(QueryNumber(salvage, "SELECT count(*) FROM item"), 300);
        EXPECT_EQ(wholeRows(salvage), 300);
    }
}

namespace {

QByteArray varint(quint64 v)
{
    QByteArray out;
    QByteArray groups;
    do {
        groups.prepend(char(v & 0x7f));
        v >>= 7;
    } while (v != 0);
    for (qsizetype i = 0; i < groups.size(); ++i)
        out += char(groups[i] | (i + 1 < groups.size() ? 0x80 : 0));
    return out;
}

} // namespace

// Leaf pages whose cells all point into one long overflow chain that ends a
// page short of what each of them needs, as a stray write or a hostile file
// leaves them: every cell's walk fails at the chain's end. Walked from every
// cell anew, a file of a few megabytes takes minutes; the walk reads each page
// a bounded number of times however many cells point into the chain.
TEST(DaoSalvage, CellsPointingIntoOneBrokenChainAreWalkedInLinearTime)
{
    const QString dir = testsupport::MakeTempDir();
    const QString path = dir + QStringLiteral("/album.mdb");
    RunScript(path, "PRAGMA page_size=4096; CREATE TABLE raw (v BLOB);");
    QByteArray bytes = testsupport::ReadBytes(path);
    const qint64 filePages = bytes.size() / 4096;
    const int usable = 4096;
    const qint64 minLocal = (qint64(usable - 12) * 32 / 255) - 23;
    const qint64 chainPages = 300;
    // A payload whose local part is the least there is and whose rest needs
    // the chain's pages and one more; its record header agrees with it.
    const qint64 size = minLocal + (usable - 4) * (chainPages + 1);
    const QByteArray serial = varint(quint64(2 * (size - 5) + 12));
    ASSERT_EQ(serial.size(), 4);
    QByteArray local = char(5) + serial;
    local += QByteArray(minLocal - local.size(), 'x');
    const int leafPages = 200;
    const quint32 chainStart = quint32(filePages + leafPages + 1);
    QByteArray cell;
    QList<QByteArray> leaves;
    qint64 rowid = 1;
    for (int l = 0; l < leafPages; ++l) {
        QByteArray page(4096, '\0');
        QList<int> offsets;
        int contentStart = 4096;
        for (;;) {
            cell = varint(quint64(size)) + varint(quint64(rowid)) + local;
            cell += QByteArray(4, '\0');
            qToBigEndian<quint32>(chainStart, reinterpret_cast<uchar*>(cell.data()) + cell.size() - 4);
            if (contentStart - cell.size() < 8 + 2 * (offsets.size() + 1))
                break;
            contentStart -= int(cell.size());
            page.replace(contentStart, cell.size(), cell);
            offsets << contentStart;
            ++rowid;
        }
        auto* h = reinterpret_cast<uchar*>(page.data());
        h[0] = 0x0D;
        qToBigEndian<quint16>(quint16(offsets.size()), h + 3);
        qToBigEndian<quint16>(quint16(contentStart), h + 5);
        for (qsizetype i = 0; i < offsets.size(); ++i)
            qToBigEndian<quint16>(quint16(offsets[i]), h + 8 + 2 * i);
        leaves << page;
    }
    for (const QByteArray& page : leaves)
        bytes += page;
    for (qint64 i = 0; i < chainPages; ++i) {
        QByteArray page(4096, 'y');
        qToBigEndian<quint32>(
            i + 1 < chainPages ? quint32(chainStart + i + 1) : 0u, reinterpret_cast<uchar*>(page.data()));
        bytes += page;
    }
    testsupport::WriteBytes(path, bytes);
    const qint64 cells = rowid - 1;
    ASSERT_GT(cells, 1000);

    const RawPages raw(path);
    ASSERT_TRUE(raw.isValid());
    ASSERT_EQ(qint64(raw.pageCount()), filePages + leafPages + chainPages);
    SeenPages seen(size_t(raw.pageCount()) + 1, false);
    std::vector<std::pair<qint64, dao_detail::RawRecord>> rows;
    qint64 read = 0;
    for (quint32 p = 2; p <= raw.pageCount(); ++p)
        if (!seen[p] && dao_detail::ReadRawLeaf(raw, p, seen, rows))
            read += qint64(rows.size());
    EXPECT_EQ(read, 0); // no cell gets the pages it needs
    EXPECT_LE(raw.pageReads(), quint64(4 * raw.pageCount()));

    // The salvage as a whole ends with a sound, empty table.
    const QString salvage = dir + QStringLiteral("/salvage.mdb");
    QByteArray damaged = bytes;
    damaged[16] = 0; // the engine no longer opens it: the pages alone are read
    damaged[17] = 3;
    testsupport::WriteBytes(path, damaged);
    ASSERT_TRUE(CDaoWorkspace::SalvageDatabase(path, salvage));
    EXPECT_EQ(QueryNumber(salvage, "SELECT count(*) FROM raw"), 0);
}

// With its page size field hit, a file is cut into pages by what its pages
// show, not by a size taken on trust: every row comes back at every size.
TEST(DaoSalvage, APageSizeTheHeaderNoLongerTellsIsReadFromThePages)
{
    for (const int pageSize : {512, 1024, 4096, 16384, 65536}) {
        SCOPED_TRACE(pageSize);
        const QString dir = testsupport::MakeTempDir();
        const QString path = dir + QStringLiteral("/album.mdb");
        RunScript(path,
            "PRAGMA page_size=" + QByteArray::number(pageSize) + ";" + kSchema + "BEGIN;" + inserts(1, 300)
                + "COMMIT;");
        for (const quint16 damage : {quint16(0), quint16(3), quint16(1000)}) {
            SCOPED_TRACE(damage);
            overwriteHeaderPageSize(path, damage);
            const QString salvage = dir + QStringLiteral("/salvage%1.mdb").arg(damage);
            // The hint is a model's size, which another album's need not share.
            const QString model = dir + QStringLiteral("/model.mdb");
            if (!QFileInfo::exists(model))
                RunScript(model, "PRAGMA page_size=4096;" + kSchema);
            ASSERT_TRUE(CDaoWorkspace::SalvageDatabase(path, salvage, model));
            EXPECT_EQ(QueryNumber(salvage, "SELECT count(*) FROM item"), 300);
            EXPECT_EQ(wholeRows(salvage), 300);
        }
    }
}

// The salvage reads the damaged file and its log and writes neither: both are
// byte for byte as they were, the log still beside the file, and the rows
// committed in the log are in the salvage.
TEST(DaoSalvage, TheDamagedFileAndItsLogComeOutAsTheyWentIn)
{
    const QString dir = testsupport::MakeTempDir();
    const QString path = databaseWithLog(dir, 4096, 300, 100);
    // One leaf page of the file lost to garbage: the engine opens the file
    // but its check fails.
    QByteArray bytes = testsupport::ReadBytes(path);
    const qint64 pages = bytes.size() / 4096;
    bool hit = false;
    for (qint64 p = pages / 2; p < pages && !hit; ++p)
        if (bytes.at(p * 4096) == 0x0D && bytes.mid(p * 4096, 4096).contains("body-")) {
            bytes.replace(p * 4096, 4096, QByteArray(4096, char(0xFF)));
            hit = true;
        }
    ASSERT_TRUE(hit);
    testsupport::WriteBytes(path, bytes);
    const QByteArray log = testsupport::ReadBytes(path + QStringLiteral("-wal"));

    const QString salvage = dir + QStringLiteral("/salvage.mdb");
    ASSERT_TRUE(CDaoWorkspace::SalvageDatabase(path, salvage));
    EXPECT_EQ(testsupport::ReadBytes(path), bytes);
    EXPECT_EQ(testsupport::ReadBytes(path + QStringLiteral("-wal")), log);
    // The log's rows (301 to 400) are there; only the garbage page's are not.
    EXPECT_EQ(QueryNumber(salvage, "SELECT count(*) FROM item WHERE no > 300"), 100);
    EXPECT_GE(QueryNumber(salvage, "SELECT count(*) FROM item"), 370);
    EXPECT_EQ(wholeRows(salvage), QueryNumber(salvage, "SELECT count(*) FROM item"));
}

// A stop asked for before the salvage begins ends it at once with nothing
// written.
TEST(DaoSalvage, AStoppedSalvageWritesNothing)
{
    const QString dir = testsupport::MakeTempDir();
    const QString path = databaseWithLog(dir, 4096, 50, 10);
    overwriteHeaderPageSize(path, 3);
    DaoSalvageControl control;
    control.stop = true;
    const QString salvage = dir + QStringLiteral("/salvage.mdb");
    long code = 0;
    try {
        (void)CDaoWorkspace::SalvageDatabase(path, salvage, QString(), &control);
    } catch (const CDaoException& e) {
        code = e.m_lErrorCode;
    }
    EXPECT_EQ(code, DAOERR_CANCELLED);
    // Nothing but the file, its log and the engine's index of the log.
    QStringList left = QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    left.removeAll(QStringLiteral("album.mdb-shm"));
    EXPECT_EQ(left, QStringList({"album.mdb", "album.mdb-wal"}));
}

namespace {

// A number in the engine's own variable-length form: nine bytes at most, the
// last of them carrying eight bits.
QByteArray engineVarint(quint64 v)
{
    if (v >> 56) {
        QByteArray out(9, '\0');
        out[8] = char(v & 0xff);
        v >>= 8;
        for (int i = 7; i >= 0; --i) {
            out[i] = char((v & 0x7f) | 0x80);
            v >>= 7;
        }
        return out;
    }
    return varint(v);
}

// A hostile file at the size a user meets, and small, as the fuzz target's
// corpus keeps it.
struct SizedCase {
    int pageSize;
    int rows;
    const char* corpusName; // null: not kept in the corpus
};

// The stored input of the salvage's fuzz target: a flags byte, the file's
// length when a log follows, the file, the log.
QByteArray fuzzInput(const QByteArray& file, const QByteArray* log)
{
    QByteArray input(1, log ? '\1' : '\0');
    if (log) {
        QByteArray length(4, '\0');
        qToLittleEndian<quint32>(quint32(file.size()), reinterpret_cast<uchar*>(length.data()));
        input += length;
    }
    input += file;
    if (log)
        input += *log;
    return input;
}

// With ORRINDA_SALVAGE_CORPUS naming a folder, each hostile input is also
// written there under its name, to be kept in the fuzz target's corpus.
void offerToCorpus(const char* name, const QByteArray& file, const QByteArray* log = nullptr)
{
    const QByteArray dir = qgetenv("ORRINDA_SALVAGE_CORPUS");
    if (!dir.isEmpty()) {
        EXPECT_TRUE(testsupport::WriteBytes(
            QFile::decodeName(dir) + u'/' + QLatin1String(name), fuzzInput(file, log)));
    }
}

// The error a salvage into `salvage` ends with; 0 when it ends without one.
long salvageError(const QString& path, const QString& salvage)
{
    try {
        (void)CDaoWorkspace::SalvageDatabase(path, salvage);
    } catch (const CDaoException& e) {
        return e.m_lErrorCode;
    }
    return 0;
}

// Rows whose every page, the first too, lies committed in the log: the file
// itself cut to nothing, as a copy cut short leaves it beside the whole log.
QString emptyFileBesideItsWholeLog(const QString& dir, int pageSize, int rows)
{
    const QString path = dir + QStringLiteral("/album.mdb");
    sqlite3* raw = nullptr;
    EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &raw,
                  SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
        SQLITE_OK);
    (void)sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    const QByteArray script = "PRAGMA page_size=" + QByteArray::number(pageSize)
        + "; PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;" + kSchema + "BEGIN;" + inserts(1, rows)
        + "COMMIT;";
    EXPECT_EQ(sqlite3_exec(raw, script.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
    EXPECT_TRUE(testsupport::WriteBytes(path, QByteArray()));
    QFile::remove(path + QStringLiteral("-shm"));
    return path;
}

// The item table's leaf pages in the order of their row numbers, and how many
// rows each holds.
std::vector<std::pair<qint64, qint64>> itemLeaves(const QString& path)
{
    std::vector<std::pair<qint64, qint64>> leaves;
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db,
            "SELECT pageno, ncell FROM dbstat WHERE name = 'item' AND pagetype = 'leaf' ORDER BY path", -1,
            &st, nullptr)
        == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            leaves.emplace_back(sqlite3_column_int64(st, 0), sqlite3_column_int64(st, 1));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return leaves;
}

// A misdirected write: one leaf of the item table overwritten by a copy of an
// earlier leaf, whose lower row numbers send a walk that goes on after the
// last row read back, and the leaf after it garbage. The rows the two leaves
// held are what is lost.
qint64 staleLeafThenGarbage(const QString& path, int pageSize)
{
    const auto leaves = itemLeaves(path);
    EXPECT_GE(leaves.size(), 6u);
    if (leaves.size() < 6)
        return 0;
    QByteArray bytes = testsupport::ReadBytes(path);
    const auto at = [&](qint64 page) { return (page - 1) * pageSize; };
    bytes.replace(at(leaves[4].first), pageSize, bytes.mid(at(leaves[1].first), pageSize));
    bytes.replace(at(leaves[5].first), pageSize, Garbage(pageSize, 7));
    testsupport::WriteBytes(path, bytes);
    return leaves[4].second + leaves[5].second;
}

} // namespace

// An album file cut to nothing beside its whole log: the engine, opening the
// file in any way, read-only too, would take it for a new database and delete
// the log. The salvage reads both with its own reader first and has the
// engine read only a copy with the log folded in: every row comes back, and
// file and log stay byte for byte as they were.
TEST(DaoSalvage, AnEmptyFileBesideItsWholeLogKeepsEveryRowAndTheLog)
{
    for (const SizedCase& c :
        {SizedCase{4096, 300, nullptr}, SizedCase{512, 40, "empty-file-beside-whole-log"}}) {
        SCOPED_TRACE(c.pageSize);
        const QString dir = testsupport::MakeTempDir();
        const QString path = emptyFileBesideItsWholeLog(dir, c.pageSize, c.rows);
        const QByteArray log = testsupport::ReadBytes(path + QStringLiteral("-wal"));
        ASSERT_GT(log.size(), c.rows * 180);
        if (c.corpusName)
            offerToCorpus(c.corpusName, QByteArray(), &log);

        const QString salvage = dir + QStringLiteral("/salvage.mdb");
        ASSERT_TRUE(CDaoWorkspace::SalvageDatabase(path, salvage));
        EXPECT_EQ(QueryNumber(salvage, "SELECT count(*) FROM item"), c.rows);
        EXPECT_EQ(wholeRows(salvage), c.rows);
        EXPECT_EQ(QueryNumber(salvage, "SELECT seq FROM sqlite_sequence WHERE name = 'item'"), c.rows);
        EXPECT_EQ(testsupport::ReadBytes(path), QByteArray());
        EXPECT_EQ(testsupport::ReadBytes(path + QStringLiteral("-wal")), log);
        // Nothing of the engine's copy is left behind.
        QStringList left = QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        EXPECT_EQ(left, QStringList({"album.mdb", "album.mdb-wal", "salvage.mdb"}));
    }
}

// A file cut to nothing without a log holds nothing to salvage; it is no
// sound database either, and nothing is written.
TEST(DaoSalvage, AnEmptyFileAloneIsNoDatabase)
{
    const QString dir = testsupport::MakeTempDir();
    const QString path = dir + QStringLiteral("/album.mdb");
    ASSERT_TRUE(testsupport::WriteBytes(path, QByteArray()));
    const QString salvage = dir + QStringLiteral("/salvage.mdb");
    EXPECT_EQ(salvageError(path, salvage), DAOERR_UNRECOGNIZED_FORMAT);
    EXPECT_FALSE(QFileInfo::exists(salvage));
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"album.mdb"});
}

// A leaf overwritten by a copy of an earlier one and the next leaf garbage:
// the walk takes row numbers only forward and ends, keeping every row but
// those of the two leaves. Without that the walk went back to the stale
// leaf's numbers round after round and never ended.
TEST(DaoSalvage, AStaleLeafBeforeAGarbageLeafEndsTheWalkWithTheOtherRowsKept)
{
    for (const SizedCase& c :
        {SizedCase{4096, 300, nullptr}, SizedCase{512, 40, "stale-leaf-then-garbage"}}) {
        SCOPED_TRACE(c.pageSize);
        const QString dir = testsupport::MakeTempDir();
        const QString path = dir + QStringLiteral("/album.mdb");
        RunScript(path,
            "PRAGMA page_size=" + QByteArray::number(c.pageSize) + ";" + kSchema + "BEGIN;"
                + inserts(1, c.rows) + "COMMIT;");
        const qint64 lost = staleLeafThenGarbage(path, c.pageSize);
        ASSERT_GT(lost, 0);
        const QByteArray damaged = testsupport::ReadBytes(path);
        if (c.corpusName)
            offerToCorpus(c.corpusName, damaged);

        const QString salvage = dir + QStringLiteral("/salvage.mdb");
        ASSERT_TRUE(CDaoWorkspace::SalvageDatabase(path, salvage));
        EXPECT_EQ(QueryNumber(salvage, "SELECT count(*) FROM item"), c.rows - lost);
        EXPECT_EQ(wholeRows(salvage), c.rows - lost);
        EXPECT_EQ(testsupport::ReadBytes(path), damaged);
    }
}

// The one page of a small table hit by garbage: the other table's rows all
// come back, the hit table stays empty, and the salvage is sound.
TEST(DaoSalvage, AGarbagePageOfASmallTableLosesOnlyThatTable)
{
    const QString dir = testsupport::MakeTempDir();
    const QString path = dir + QStringLiteral("/album.mdb");
    RunScript(path,
        "PRAGMA page_size=512; CREATE TABLE env (version INTEGER, name TEXT);"
        "INSERT INTO env VALUES (3, 'album');"
            + kSchema + "BEGIN;" + inserts(1, 40) + "COMMIT;");
    const qint64 root = QueryNumber(path, "SELECT rootpage FROM sqlite_master WHERE name = 'env'");
    ASSERT_GT(root, 1);
    QByteArray bytes = testsupport::ReadBytes(path);
    bytes.replace((root - 1) * 512, 512, Garbage(512, 11));
    testsupport::WriteBytes(path, bytes);
    offerToCorpus("small-table-page-garbage", bytes);

    const QString salvage = dir + QStringLiteral("/salvage.mdb");
    ASSERT_TRUE(CDaoWorkspace::SalvageDatabase(path, salvage));
    EXPECT_EQ(QueryNumber(salvage, "SELECT count(*) FROM item"), 40);
    EXPECT_EQ(wholeRows(salvage), 40);
    EXPECT_EQ(QueryNumber(salvage, "SELECT count(*) FROM env"), 0);
    EXPECT_EQ(testsupport::ReadBytes(path), bytes);
}

namespace {

// A table leaf whose cells claim a payload of 2^63 - 1 bytes, with record
// headers whose values' sizes add up to that claim only when the sum wraps
// around: six values of almost 2^62 bytes and one small one.
QByteArray leafClaimingHugePayloads(int pageSize, int cells)
{
    const quint64 claim = (quint64(1) << 63) - 1;
    const quint64 big = (quint64(1) << 62) - 16;
    QByteArray header;
    for (int i = 0; i < 6; ++i)
        header += engineVarint(2 * big + 12);
    // Header size (one byte) + the serial types; the last value makes the
    // wrapped sum land exactly on the claim.
    const quint64 headerSize = quint64(1 + header.size() + 1);
    const quint64 wrappedRest = claim - headerSize - 6 * big; // modulo 2^64
    header += engineVarint(2 * wrappedRest + 12);
    EXPECT_EQ(quint64(1 + header.size()), headerSize);
    const QByteArray cell = engineVarint(claim) + engineVarint(1) + char(headerSize) + header;

    QByteArray page(pageSize, '\0');
    auto* h = reinterpret_cast<uchar*>(page.data());
    h[0] = 0x0D;
    qToBigEndian<quint16>(quint16(cells), h + 3);
    int at = 8 + 2 * cells;
    for (int i = 0; i < cells; ++i, at += int(cell.size())) {
        page.replace(at, cell.size(), cell);
        qToBigEndian<quint16>(quint16(at), h + 8 + 2 * i);
    }
    EXPECT_LE(at, pageSize);
    return page;
}

} // namespace

// Cells claiming a payload of 2^63 - 1 bytes whose values' sizes add up to it
// only past the largest number: the check of a record's size takes no such
// sum for agreement, so they are no records and tell no page size.
TEST(DaoSalvage, APayloadClaimNearTheLargestSizeIsNoRecord)
{
    QByteArray bytes(512, '\0'); // a first page that is no b-tree page
    bytes += leafClaimingHugePayloads(512, 4);
    EXPECT_EQ(
        RawPages::PageSizeFromContent(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size(), 0), 0);

    // The same page in a real file whose page size field was hit: the rows of
    // its sound pages come back, the claiming cells are passed over.
    const QString dir = testsupport::MakeTempDir();
    const QString path = dir + QStringLiteral("/album.mdb");
    RunScript(path, "PRAGMA page_size=512;" + kSchema + "BEGIN;" + inserts(1, 20) + "COMMIT;");
    QByteArray file = testsupport::ReadBytes(path) + leafClaimingHugePayloads(512, 4);
    qToBigEndian<quint16>(3, reinterpret_cast<uchar*>(file.data()) + 16);
    testsupport::WriteBytes(path, file);
    offerToCorpus("cells-claiming-2-63-bytes", file);
    {
        const RawPages pages(path);
        ASSERT_TRUE(pages.isValid());
        EXPECT_EQ(pages.pageSize(), 512);
    }
    const QString salvage = dir + QStringLiteral("/salvage.mdb");
    ASSERT_TRUE(CDaoWorkspace::SalvageDatabase(path, salvage));
    EXPECT_EQ(QueryNumber(salvage, "SELECT count(*) FROM item"), 20);
    EXPECT_EQ(wholeRows(salvage), 20);
}

// A damaged file another program is reading is not salvaged behind its back:
// it may be sound and only in use. The salvage says so and writes nothing;
// once the other program is done, the salvage runs.
TEST(DaoSalvage, AFileAnotherProgramHasOpenIsNotSalvaged)
{
    const QString dir = testsupport::MakeTempDir();
    const QString path = dir + QStringLiteral("/album.mdb");
    RunScript(path, "PRAGMA page_size=4096;" + kSchema + "BEGIN;" + inserts(1, 300) + "COMMIT;");
    const auto leaves = itemLeaves(path);
    ASSERT_GE(leaves.size(), 3u);
    QByteArray bytes = testsupport::ReadBytes(path);
    bytes.replace((leaves[1].first - 1) * 4096, 4096, Garbage(4096, 13));
    testsupport::WriteBytes(path, bytes);

    int ready[2];
    int done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t reader = ::fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        // The other program: reads the file inside a transaction and holds it.
        sqlite3* db = nullptr;
        char c = 0;
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr)
                == SQLITE_OK
            && sqlite3_exec(db, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr)
                == SQLITE_OK)
            c = 1;
        (void)!::write(ready[1], &c, 1);
        (void)!::read(done[0], &c, 1);
        ::_exit(0);
    }
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ASSERT_EQ(held, 1);

    const QString salvage = dir + QStringLiteral("/salvage.mdb");
    EXPECT_EQ(salvageError(path, salvage), DAOERR_FILE_IN_USE);
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"album.mdb"});

    const char go = 1;
    (void)!::write(done[1], &go, 1);
    int status = 0;
    ::waitpid(reader, &status, 0);
    for (const int fd : {ready[0], ready[1], done[0], done[1]})
        ::close(fd);
    ASSERT_TRUE(CDaoWorkspace::SalvageDatabase(path, salvage));
    EXPECT_EQ(QueryNumber(salvage, "SELECT count(*) FROM item"), 300 - leaves[1].second);
    EXPECT_EQ(testsupport::ReadBytes(path), bytes);
}
