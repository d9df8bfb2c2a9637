// A database in use whose name is taken from it (a folder on the way moved or
// replaced, another file renamed over it), written by another program in the
// middle of a transaction, copied over with its own bytes while read, and two
// databases watched at once. Every row reported saved is counted back.
#include "platform/dao/daodatabase.h"
#include "platform/dao/daoexception.h"
#include "platform/dao/daofilecheck_p.h"
#include "platform/dao/daojournal.h"
#include "platform/dao/daorecordset.h"
#include "support/dao_testutil.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace daotest;

namespace {

// Another program that opens a file for writing and closes it without a
// write (a backup tool, an editor that looked): the close is all it tells.
// It closes the file once its input ends.
int openForWritingAndClose()
{
    const QByteArray path = qgetenv("ORRINDA_FOLLOW_PATH");
    const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return 2;
    char c = 0;
    while (::read(STDIN_FILENO, &c, 1) > 0) { }
    return ::close(fd) == 0 ? 0 : 3;
}
const testsupport::ChildEntry g_openAndClose("dao-open-for-writing-and-close", &openForWritingAndClose);

// Another program's write transaction on the file (another user of a shared
// album), held open: it rewrites every row's name, far more than its page
// cache holds, so that pages of the transaction lie in the file (leaves that
// lead to pages past the file's recorded end) with their undo in its journal,
// says so, and ends the transaction (rolled back, or committed when asked)
// once its input ends.
int holdTransaction()
{
    const QByteArray path = qgetenv("ORRINDA_FOLLOW_PATH");
    const bool commit = qgetenv("ORRINDA_FOLLOW_END") == "commit";
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return 2;
    sqlite3_busy_timeout(db, 60000);
    if (sqlite3_exec(db, "PRAGMA cache_size=4; BEGIN IMMEDIATE; UPDATE t SET name = hex(randomblob(900));",
            nullptr, nullptr, nullptr)
        != SQLITE_OK)
        return 3;
    std::printf("HOLDING\n");
    std::fflush(stdout);
    char c = 0;
    while (::read(STDIN_FILENO, &c, 1) > 0) { }
    const int rc = sqlite3_exec(db, commit ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc == SQLITE_OK ? 0 : 4;
}
const testsupport::ChildEntry g_holdTransaction("dao-hold-transaction", &holdTransaction);

QString makeDatabase(const QString& dir)
{
    const QString path = dir + QStringLiteral("/album.mdb");
    RunScript(path, "CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, body BLOB);");
    return path;
}

// One committed row; false when the write was refused.
bool addRow(CDaoDatabase& db, int n, int bodyBytes = 200)
{
    try {
        db.Execute(QStringLiteral("INSERT INTO t (name, body) VALUES (?, ?)"),
            {COleVariant(QStringLiteral("row%1").arg(n)), COleVariant(Garbage(bodyBytes, quint32(n)))});
        return true;
    } catch (const CDaoException& e) {
        EXPECT_EQ(e.m_lErrorCode, DAOERR_DAMAGED) << qPrintable(e.m_strDescription);
        return false;
    }
}

qint64 rowsIn(const QString& path)
{
    return QueryNumber(path, "SELECT count(*) FROM t");
}

int run(const QString& shell)
{
    return QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), shell});
}

QString quoted(const QString& path)
{
    return u'\'' + path + u'\'';
}

} // namespace

// Another file renamed over the database (a sync tool, a move): the next write
// is refused, every row committed before it is under the name again, saved
// from the open connection, and the other file is set aside with its own
// bytes, with nothing of the connection's log beside either.
TEST(DaoFollowFile, AFileRenamedOverItKeepsEveryCommittedRowAndSetsTheOtherAside)
{
    enum Other { EarlierCopy, Garbage_, AnotherDatabase };
    const struct {
        const char* what;
        bool log;
        Other other;
    } cases[] = {
        {"a copy taken earlier, rollback journal", false, EarlierCopy},
        {"a copy taken earlier, log", true, EarlierCopy},
        {"garbage, rollback journal", false, Garbage_},
        {"garbage, log", true, Garbage_},
        {"another database, log", true, AnotherDatabase},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString dir = testsupport::MakeTempDir();
        const QString path = makeDatabase(dir);
        const QString stranger = dir + QStringLiteral("/incoming");
        CDaoDatabase db;
        db.Open(path, true, false);
        if (c.log) {
            ASSERT_TRUE(UseWriteAheadLog(db));
        }
        int saved = 0;
        for (; saved < 150; ++saved)
            ASSERT_TRUE(addRow(db, saved));
        if (c.other == EarlierCopy) {
            ASSERT_TRUE(QFile::copy(path, stranger));
        }
        for (; saved < 300; ++saved)
            ASSERT_TRUE(addRow(db, saved));
        if (c.other == Garbage_) {
            ASSERT_TRUE(testsupport::WriteBytes(stranger, Garbage(64 * 1024, 7)));
        }
        if (c.other == AnotherDatabase)
            RunScript(stranger, "CREATE TABLE other (x); INSERT INTO other VALUES (1);");
        const QByteArray strangerBytes = testsupport::ReadBytes(stranger);
        ASSERT_EQ(::rename(QFile::encodeName(stranger).constData(), QFile::encodeName(path).constData()), 0);

        EXPECT_FALSE(addRow(db, saved)) << "the write into a file no longer the album's is refused";
        EXPECT_TRUE(db.DamageSeen());
        EXPECT_TRUE(db.NameLost());
        EXPECT_EQ(db.RescuedInto(), path);
        const QString aside = db.OtherSetAside();
        EXPECT_EQ(aside, path + QStringLiteral(".other"));
        db.Close();

        EXPECT_EQ(rowsIn(path), saved);
        EXPECT_FALSE(CDaoDatabase::IsMarkedDamaged(path));
        EXPECT_EQ(testsupport::ReadBytes(aside), strangerBytes);
        for (const char* suffix : {"-wal", "-journal"}) {
            EXPECT_LE(QFileInfo(path + QLatin1String(suffix)).size(), 0) << suffix;
            EXPECT_LE(QFileInfo(aside + QLatin1String(suffix)).size(), 0) << suffix;
        }
        // The album opens and takes writes again.
        CDaoDatabase again;
        again.Open(path, true, false);
        EXPECT_TRUE(addRow(again, saved));
        again.Close();
        EXPECT_EQ(rowsIn(path), saved + 1);
    }
}

// A folder on the way to the database moved and copied back (`mv` then
// `cp -a`) while the program writes, at the database's own folder and two
// levels up: no row reported saved is lost.
TEST(DaoFollowFile, AFolderOnTheWayMovedAndCopiedBackWhileWritingLosesNoSavedRow)
{
    for (const bool log : {false, true}) {
        for (const int depth : {0, 2}) {
            SCOPED_TRACE(
                QStringLiteral("%1, %2 folders up").arg(log ? "log" : "journal").arg(depth).toStdString());
            const QString root = testsupport::MakeTempDir();
            QString top = root + QStringLiteral("/box");
            QString folder = top;
            for (int i = 0; i < depth; ++i)
                folder += QStringLiteral("/in%1").arg(i);
            ASSERT_TRUE(QDir().mkpath(folder));
            const QString path = makeDatabase(folder);
            CDaoDatabase db;
            db.Open(path, true, false);
            if (log) {
                ASSERT_TRUE(UseWriteAheadLog(db));
            }
            int saved = 0;
            for (; saved < 100; ++saved)
                ASSERT_TRUE(addRow(db, saved, 2000));
            QProcess mover;
            mover.start(QStringLiteral("sh"),
                {QStringLiteral("-c"),
                    QStringLiteral("mv %1 %2 && cp -a %2 %1")
                        .arg(quoted(top), quoted(top + QStringLiteral(".old")))});
            ASSERT_TRUE(mover.waitForStarted());
            // Writing goes on while the folder moves, until a write is refused
            // or the move and the copy are over.
            bool refused = false;
            while (!refused && mover.state() != QProcess::NotRunning) {
                if (addRow(db, saved, 2000))
                    ++saved;
                else
                    refused = true;
                mover.waitForFinished(0);
            }
            if (mover.state() != QProcess::NotRunning) {
                ASSERT_TRUE(mover.waitForFinished(-1));
            }
            ASSERT_EQ(mover.exitStatus(), QProcess::NormalExit);
            ASSERT_EQ(mover.exitCode(), 0);
            if (!refused) {
                EXPECT_FALSE(addRow(db, saved, 2000)) << "the copy is not the file written";
            }
            EXPECT_TRUE(db.NameLost());
            // Saved under the name at the refusal, or at the close where the
            // copy had not made the folder again by then.
            db.Close();
            EXPECT_EQ(db.RescuedInto(), path);
            EXPECT_EQ(rowsIn(path), saved);
            // The file written, moved away with its folder, holds them too.
            QString moved = path;
            moved.replace(top, top + QStringLiteral(".old"));
            EXPECT_EQ(rowsIn(moved), saved);
        }
    }
}

// The database's folder renamed away: nothing is under the name, the next
// write is refused, and the file written is whole where it went.
TEST(DaoFollowFile, AFolderRenamedAwayStopsTheWritingAndTellsWhereTheFileWent)
{
    const QString root = testsupport::MakeTempDir();
    const QString folder = root + QStringLiteral("/box");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = makeDatabase(folder);
    CDaoDatabase db;
    db.Open(path, true, false);
    ASSERT_TRUE(UseWriteAheadLog(db));
    int saved = 0;
    for (; saved < 120; ++saved)
        ASSERT_TRUE(addRow(db, saved));
    ASSERT_EQ(
        run(QStringLiteral("mv %1 %2").arg(quoted(folder), quoted(root + QStringLiteral("/moved")))), 0);
    EXPECT_FALSE(addRow(db, saved));
    EXPECT_TRUE(db.NameLost());
    EXPECT_TRUE(db.RescuedInto().isEmpty());
    const QString moved = root + QStringLiteral("/moved/album.mdb");
    EXPECT_EQ(db.FileNowAt(), moved);
    db.Close();
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(rowsIn(moved), saved);
}

// The content cannot go back under the name (its folder deleted and a file
// put where it was; another file renamed over the database and its folder then
// taken the same way), and the file the connection held is nowhere any more:
// every row saved goes into a new file in the keeping folder, named after the
// album, and the caller learns where. A keeping folder that cannot take it
// either (its parent a plain file: no permission bits, which root ignores)
// says that nothing was kept. Before, the rows went with the deleted file.
TEST(DaoFollowFile, RowsThatCannotGoBackUnderTheNameAreKeptInTheKeepingFolder)
{
    enum class Taken { FolderDeleted, RenamedOverThenFolderTaken };
    const struct {
        const char* what;
        Taken taken;
        bool log;
        bool keepingUsable;
    } cases[] = {
        {"folder deleted, journal", Taken::FolderDeleted, false, true},
        {"folder deleted, log", Taken::FolderDeleted, true, true},
        {"renamed over, then the folder taken, log", Taken::RenamedOverThenFolderTaken, true, true},
        {"renamed over, then the folder taken, journal", Taken::RenamedOverThenFolderTaken, false, true},
        {"folder deleted, no keeping folder usable", Taken::FolderDeleted, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString root = testsupport::MakeTempDir();
        const QString folder = root + QStringLiteral("/box");
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = makeDatabase(folder);
        QString keeping = root + QStringLiteral("/userdata");
        ASSERT_TRUE(QDir().mkpath(keeping));
        if (!c.keepingUsable) {
            ASSERT_TRUE(testsupport::WriteBytes(root + QStringLiteral("/plain"), "x"));
            keeping = root + QStringLiteral("/plain/userdata");
        }
        CDaoDatabase db;
        db.Open(path, true, false);
        db.SetKeepingFolder(keeping);
        if (c.log) {
            ASSERT_TRUE(UseWriteAheadLog(db));
        }
        int saved = 0;
        for (; saved < 180; ++saved)
            ASSERT_TRUE(addRow(db, saved));
        if (c.taken == Taken::RenamedOverThenFolderTaken) {
            const QString other = folder + QStringLiteral("/incoming");
            ASSERT_TRUE(testsupport::WriteBytes(other, Garbage(8192, 3)));
            ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
            ASSERT_EQ(
                run(QStringLiteral("mv %1 %2").arg(quoted(folder), quoted(root + QStringLiteral("/gone")))),
                0);
        } else {
            // Taken from its name at once, then deleted: the watch of the
            // file may still write its mark into the folder meanwhile.
            const QString gone = root + QStringLiteral("/deleted");
            ASSERT_EQ(
                ::rename(QFile::encodeName(folder).constData(), QFile::encodeName(gone).constData()), 0);
            ASSERT_TRUE(QDir(gone).removeRecursively() || !QFileInfo::exists(gone));
        }
        ASSERT_TRUE(testsupport::WriteBytes(folder, "a plain file where the folder was"));

        EXPECT_FALSE(addRow(db, saved));
        EXPECT_TRUE(db.NameLost());
        EXPECT_TRUE(db.RescuedInto().isEmpty());
        EXPECT_TRUE(db.FileNowAt().isEmpty());
        const QString kept = db.KeptAt();
        db.Close();
        EXPECT_EQ(db.KeptAt(), kept) << "still told after the close";
        if (!c.keepingUsable) {
            EXPECT_TRUE(kept.isEmpty());
            continue;
        }
        ASSERT_FALSE(kept.isEmpty());
        EXPECT_EQ(QFileInfo(kept).absolutePath(), QFileInfo(keeping).absoluteFilePath());
        EXPECT_TRUE(QFileInfo(kept).fileName().startsWith(QStringLiteral("box album "))) << qPrintable(kept);
        EXPECT_TRUE(kept.endsWith(QStringLiteral(".mdb"))) << qPrintable(kept);
        EXPECT_EQ(rowsIn(kept), saved);
        EXPECT_EQ(QueryNumber(kept, "SELECT count(*) FROM t WHERE name = 'row' || (id - 1)"), saved);
        EXPECT_EQ(
            QueryNumber(kept, "SELECT count(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'"), 1);
        // Only one file, however often the refused writes came.
        EXPECT_EQ(QDir(keeping).entryList(QDir::Files).size(), 1);
    }
}

// The name taken after the last write: the close saves what was written.
TEST(DaoFollowFile, ANameTakenAfterTheLastWriteIsGivenTheRowsAtTheClose)
{
    for (const bool log : {false, true}) {
        SCOPED_TRACE(log ? "log" : "journal");
        const QString dir = testsupport::MakeTempDir();
        const QString path = makeDatabase(dir);
        const QString copy = dir + QStringLiteral("/copy");
        CDaoDatabase db;
        db.Open(path, true, false);
        if (log) {
            ASSERT_TRUE(UseWriteAheadLog(db));
        }
        ASSERT_TRUE(QFile::copy(path, copy));
        for (int i = 0; i < 40; ++i)
            ASSERT_TRUE(addRow(db, i));
        ASSERT_EQ(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()), 0);
        db.Close();
        EXPECT_TRUE(db.NameLost());
        EXPECT_EQ(rowsIn(path), 40);
        EXPECT_EQ(rowsIn(path + QStringLiteral(".other")), 0);
    }
}

// With the rollback journal a transaction larger than the page cache puts
// pages of it into the file before its commit. Another program that opens
// the file for writing and closes it then has the guard look at the file:
// the look waits for the transaction's end, and finds the file sound.
TEST(DaoFollowFile, AWriterOfAnotherProgramMidTransactionRaisesNoFalseDamage)
{
    const QString dir = testsupport::MakeTempDir();
    const QString path = makeDatabase(dir);
    CDaoDatabase db;
    db.Open(path, true, false);
    db.Execute(QStringLiteral("PRAGMA cache_size=8"));
    db.m_pWorkspace->BeginTrans();
    for (int i = 0; i < 400; ++i)
        ASSERT_TRUE(addRow(db, i, 3000));
    ASSERT_GT(QFileInfo(path).size(), 400 * 1000) << "the transaction's pages are in the file already";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORRINDA_FOLLOW_PATH"), path);
    QProcess other;
    testsupport::StartChildEntry("dao-open-for-writing-and-close", env, other);
    ASSERT_TRUE(other.waitForStarted());
    // Its close comes while the transaction goes on writing.
    other.closeWriteChannel();
    int rows = 400;
    while (other.state() != QProcess::NotRunning) {
        ASSERT_TRUE(addRow(db, rows++, 3000));
        other.waitForFinished(0);
    }
    ASSERT_EQ(other.exitCode(), 0);
    for (const int last = rows + 20; rows < last;)
        ASSERT_TRUE(addRow(db, rows++, 3000));
    // The guard has read the close's notice; any look it started has ended.
    db.WaitForFileCheck();
    db.m_pWorkspace->CommitTrans();
    db.WaitForFileCheck();
    EXPECT_GE(db.ContentLooks(), 1u) << "the close was looked into";
    EXPECT_TRUE(addRow(db, rows++));
    EXPECT_FALSE(db.DamageSeen());
    db.Close();
    EXPECT_FALSE(CDaoDatabase::IsMarkedDamaged(path));
    EXPECT_EQ(rowsIn(path), rows);
}

// Another program (another user of a shared album) holds the file in a write
// transaction larger than its page cache: the file alone is torn, its undo in
// the other program's journal. The guard, told of the other program's writes,
// waits for that transaction's end instead of judging the file, whether it
// is rolled back or committed; nothing is marked, and the next write goes on.
TEST(DaoFollowFile, AnotherProgramsTransactionHalfInTheFileIsNotTakenForDamage)
{
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "committed" : "rolled back");
        const QString dir = testsupport::MakeTempDir();
        const QString path = makeDatabase(dir);
        CDaoDatabase db;
        db.Open(path, false, false);
        constexpr int kRows = 200;
        for (int i = 0; i < kRows; ++i)
            ASSERT_TRUE(addRow(db, i, 3000));
        db.WaitForFileCheck();
        const quint64 looksBefore = db.ContentLooks();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORRINDA_FOLLOW_PATH"), path);
        env.insert(QStringLiteral("ORRINDA_FOLLOW_END"), commit ? QStringLiteral("commit") : QString());
        QProcess other;
        testsupport::StartChildEntry("dao-hold-transaction", env, other);
        ASSERT_TRUE(other.waitForStarted());
        QByteArray said;
        while (!said.contains("HOLDING") && other.state() != QProcess::NotRunning)
            if (other.waitForReadyRead(1000))
                said += other.readAllStandardOutput();
        ASSERT_TRUE(said.contains("HOLDING")) << "exit code " << other.exitCode();
        // The file alone is no state of the database now: what a look at it
        // without the journal reads.
        ASSERT_FALSE(dao_detail::FileAloneSound(path)) << "pages of the transaction are in the file";
        // The guard's turns while the transaction is held: it is told of the
        // other program's writes and comes to look.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                db.WaitForFileCheck();
                return db.ContentLooks() > looksBefore;
            },
            120000));
        EXPECT_FALSE(CDaoDatabase::IsMarkedDamaged(path))
            << "judged in the middle of the other's transaction";
        other.closeWriteChannel();
        ASSERT_TRUE(other.waitForFinished(120000));
        ASSERT_EQ(other.exitCode(), 0);
        db.WaitForFileCheck();
        EXPECT_TRUE(addRow(db, kRows));
        EXPECT_FALSE(db.DamageSeen());
        db.Close();
        EXPECT_FALSE(CDaoDatabase::IsMarkedDamaged(path));
        EXPECT_EQ(rowsIn(path), kRows + 1);
        EXPECT_EQ(QueryNumber(path, "SELECT count(*) FROM t WHERE length(name) = 1800"), commit ? kRows : 0);
    }
}

// `cp -p` of the database's own bytes over it while it is read: the copy
// empties the file first. No read is called damage, and every row stays.
TEST(DaoFollowFile, ACopyOfTheSameBytesOverItWhileReadRaisesNoFalseDamage)
{
    int falseDamage = 0;
    int readsDuringCopies = 0;
    for (const bool log : {true, false}) {
        for (int runNo = 0; runNo < 3; ++runNo) {
            SCOPED_TRACE(QStringLiteral("%1, run %2").arg(log ? "log" : "journal").arg(runNo).toStdString());
            const QString dir = testsupport::MakeTempDir();
            const QString path = makeDatabase(dir);
            {
                CDaoDatabase fill;
                fill.Open(path, true, false);
                fill.m_pWorkspace->BeginTrans();
                for (int i = 0; i < 3000; ++i)
                    ASSERT_TRUE(addRow(fill, i, 4000));
                fill.m_pWorkspace->CommitTrans();
                fill.Close();
            }
            CDaoDatabase db;
            db.Open(path, true, false);
            if (log) {
                ASSERT_TRUE(UseWriteAheadLog(db));
            }
            // The file's bytes as they are now (the switch to the log rewrote
            // its header), and nothing written since.
            const QString same = dir + QStringLiteral("/same.mdb");
            ASSERT_TRUE(QFile::copy(path, same));
            // Reads come from the disk, not from pages kept in memory.
            db.Execute(QStringLiteral("PRAGMA cache_size=4"));
            QProcess copier;
            copier.start(QStringLiteral("cp"), {QStringLiteral("-p"), same, path});
            ASSERT_TRUE(copier.waitForStarted());
            while (copier.state() != QProcess::NotRunning) {
                try {
                    CDaoRecordset rs(&db);
                    rs.Open(dbOpenSnapshot, QStringLiteral("SELECT sum(length(body)) FROM t"));
                    rs.Close();
                } catch (const CDaoException& e) {
                    EXPECT_NE(e.m_lErrorCode, DAOERR_DAMAGED) << qPrintable(e.m_strDescription);
                }
                ++readsDuringCopies;
                copier.waitForFinished(0);
            }
            ASSERT_EQ(copier.exitStatus(), QProcess::NormalExit);
            ASSERT_EQ(copier.exitCode(), 0);
            db.WaitForFileCheck();
            if (db.DamageSeen())
                ++falseDamage;
            EXPECT_TRUE(addRow(db, 3000));
            db.Close();
            EXPECT_FALSE(CDaoDatabase::IsMarkedDamaged(path));
            EXPECT_EQ(rowsIn(path), 3001);
        }
    }
    EXPECT_EQ(falseDamage, 0);
    std::printf("reads during the copies: %d, false damage: %d\n", readsDuringCopies, falseDamage);
}

// Two databases in use at once, each with its own guard: garbage over one is
// found in that one only, the other goes on. (Run under ThreadSanitizer too.)
TEST(DaoFollowFile, TwoDatabasesWatchedAtOnceAreJudgedApart)
{
    const QString dir = testsupport::MakeTempDir();
    QDir().mkpath(dir + QStringLiteral("/a"));
    QDir().mkpath(dir + QStringLiteral("/b"));
    const QString first = makeDatabase(dir + QStringLiteral("/a"));
    const QString second = makeDatabase(dir + QStringLiteral("/b"));
    CDaoDatabase a;
    a.Open(first, true, false);
    ASSERT_TRUE(UseWriteAheadLog(a));
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(addRow(a, i, 3000));
    // The second opened while the first is watched and written.
    CDaoDatabase b;
    b.Open(second, true, false);
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(addRow(a, 50 + i, 3000));
        ASSERT_TRUE(addRow(b, i, 3000));
    }
    a.WaitForFileCheck();
    b.WaitForFileCheck();
    // Garbage over the middle of the second, by another program.
    const qint64 size = QFileInfo(second).size();
    ASSERT_GT(size, 3 * 16384);
    ASSERT_EQ(run(QStringLiteral("dd if=/dev/urandom of=%1 bs=16384 seek=%2 count=1 conv=notrunc status=none")
                      .arg(quoted(second))
                      .arg(size / 16384 / 2)),
        0);
    b.WaitForFileCheck();
    a.WaitForFileCheck();
    EXPECT_FALSE(addRow(b, 50)) << "the damage is found";
    EXPECT_TRUE(addRow(a, 100));
    EXPECT_FALSE(a.DamageSeen());
    EXPECT_EQ(a.ContentLooks(), 0u);
    b.Close();
    a.Close();
    EXPECT_EQ(rowsIn(first), 101);
    EXPECT_FALSE(CDaoDatabase::IsMarkedDamaged(first));
    EXPECT_TRUE(CDaoDatabase::IsMarkedDamaged(second));
    CDaoDatabase::ClearDamageMark(second);
}
