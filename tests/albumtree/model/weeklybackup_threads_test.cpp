// The weekly backup's copy and compaction on their worker while the window's
// thread goes on writing and reading the album it shows, and a program asked
// to end while the backup runs. Also run under ThreadSanitizer
// (test_threads), where the worker, the albums' guards and the window's
// thread are checked against each other.
#include "albumtree/albumtreetest.h"
#include "albumtree/model/weeklybackup.h"
#include "store/db/dbdatabase.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTimer>
#include <cstdio>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>

namespace {

constexpr int kFillerRows = 12; // of 1 MB each: a copy and compaction that take a while

// Sets a file's modification time.
bool setWriteTime(const QString& path, const QDateTime& when)
{
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = when.toSecsSinceEpoch();
    times[1].tv_nsec = 0;
    return utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// One number read from a database file through the engine alone; -1 when the
// file cannot be read or its integrity check fails.
qint64 queryNumber(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    qint64 value = -1;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        == SQLITE_OK) {
        sqlite3_stmt* check = nullptr;
        bool whole = false;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK
            && sqlite3_step(check) == SQLITE_ROW)
            whole = qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok") == 0;
        sqlite3_finalize(check);
        sqlite3_stmt* ps = nullptr;
        if (whole && sqlite3_prepare_v2(db, sql, -1, &ps, nullptr) == SQLITE_OK
            && sqlite3_step(ps) == SQLITE_ROW)
            value = sqlite3_column_int64(ps, 0);
        sqlite3_finalize(ps);
    }
    sqlite3_close(db);
    return value;
}

// Rows of 1 MB beside the album's own, which the backup copies and compacts.
bool addFiller(const QString& path)
{
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK;
    const QByteArray sql = "CREATE TABLE Filler(b BLOB);"
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
        + QByteArray::number(kFillerRows) + ") INSERT INTO Filler SELECT randomblob(1048576) FROM n;";
    ok = ok && sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// The album the window shows: made current and opened for writing, as a click
// on it does. Its root folder's number goes to *rootFolder.
bool openAsCurrent(int albumNo, const DesktopEntry& e, qint32* rootFolder)
{
    g_DesktopManager.SetCurrentDesktop(NK_LOCAL_ALBUM, albumNo, false);
    if (!g_DesktopManager.m_db.OpenDatabase(
            QStringLiteral("host:tester"), LocalDBPath(e.LocalDBName), e.Path, false))
        return false;
    FolderData root;
    root.Desktop = true;
    root.Kind = NK_LOCAL_ALBUM;
    root.DesktopNo = albumNo;
    if (g_DesktopManager.LookupFolder(&g_DesktopManager.m_db, root, false))
        return false;
    *rootFolder = root.FolderNo;
    return true;
}

// One item row written into the shown album, as a registration writes it.
void writeItem(qint32 folderNo, int n)
{
    g_DesktopManager.m_db.Execute(
        QStringLiteral("INSERT INTO ItemMST (ItemNo, FolderNo, MotherItemNo, PageNo, Title, ItemType, Ext, "
                       "ItemDateTime) VALUES (?, ?, 0, 0, ?, ?, 'jpg', ?)"),
        DaoParams{
            qint32(1000 + n), folderNo, QStringLiteral("shot%1").arg(n), qint32(IT_PICTURE), 45000.0 + n});
}

// The program's end asked for while the backup of one album runs on its
// worker, with another album shown and written: every event loop is left, and
// the program ends with both albums' objects of static storage still open.
// Prints the rows it wrote.
int quitDuringBackup()
{
    const QString dir = qEnvironmentVariable("ORRINDA_BACKUP_QUIT_DIR");
    g_ProgramDir
        = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../src")).absolutePath() + u'/';
    g_UserDataDir = dir + QStringLiteral("/user/");
    testsupport::Installed<IMainFrame, testsupport::FakeMainFrame> frame;
    testsupport::Installed<VolumeProvider, testsupport::FakeVolumes> volumes;
    g_DesktopManager.FreeDesktopEntries();
    DesktopEntry backedUp;
    backedUp.Path = dir + QStringLiteral("/big/QF_desktop.mdb");
    backedUp.LocalDBName = QStringLiteral("Local001.mdb");
    backedUp.Volume = dir + QStringLiteral("/big");
    DesktopEntry shown;
    shown.Path = dir + QStringLiteral("/shown/QF_desktop.mdb");
    shown.LocalDBName = QStringLiteral("Local002.mdb");
    shown.Volume = dir + QStringLiteral("/shown");
    (void)g_DesktopManager.AddDesktopEntry(NK_LOCAL_ALBUM, backedUp);
    const int shownNo = g_DesktopManager.AddDesktopEntry(NK_LOCAL_ALBUM, shown) + 1;
    qint32 rootFolder = 0;
    if (!openAsCurrent(shownNo, shown, &rootFolder)) {
        std::fprintf(stderr, "open: %s\n", qPrintable(g_DesktopManager.m_db.m_strError));
        return 5;
    }
    int written = 0;
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            writeItem(rootFolder, written++);
            QCoreApplication::exit(0);
        },
        Qt::QueuedConnection);
    RenewWeeklyBackups();
    std::printf("WRITTEN %d\n", written);
    std::fflush(stdout);
    return 0;
}
const testsupport::ChildEntry g_quitDuringBackup("weekly-backup-quit", &quitDuringBackup);

class WeeklyBackupThreadsTest : public AlbumTreeTest
{
};

} // namespace

// The backup of one album, a first copy and a renewal, runs on its worker
// while the window's thread writes item rows into the album it shows and reads
// them back at every turn of its events. Every row written is there, the
// backed-up album and its new copy are whole with every row, and no box.
TEST_F(WeeklyBackupThreadsTest, TheWindowWritesItsAlbumWhileAnotherIsBackedUpOnTheWorker)
{
    for (const bool renewal : {false, true}) {
        SCOPED_TRACE(renewal ? "renewal" : "first copy");
        g_DesktopManager.CloseDesktop(NK_NONE);
        g_DesktopManager.FreeDesktopEntries();
        const QString root = testsupport::MakeTempDir(QStringLiteral("threads"));
        const DesktopEntry big = makeAlbum(root + QStringLiteral("/big"));
        ASSERT_TRUE(addFiller(big.Path));
        registerAlbum(NK_LOCAL_ALBUM, big);
        const DesktopEntry shown = makeAlbum(root + QStringLiteral("/shown"));
        const int shownNo = registerAlbum(NK_LOCAL_ALBUM, shown);
        const QString bk = BackupDBPath(big.Path);
        if (renewal) {
            ASSERT_TRUE(QFile::copy(big.Path, bk));
            const QDateTime copied(QDate::currentDate().addDays(-8), QTime(12, 0));
            ASSERT_TRUE(setWriteTime(bk, copied));
            ASSERT_TRUE(setWriteTime(big.Path, copied.addSecs(3600)));
        }
        // The album shown has a copy of today: only the big one is due.
        ASSERT_TRUE(QFile::copy(shown.Path, BackupDBPath(shown.Path)));
        qint32 rootFolder = 0;
        ASSERT_TRUE(openAsCurrent(shownNo, shown, &rootFolder));

        int written = 0;
        int readBack = 0;
        bool backingUp = false;
        QTimer writer;
        QObject::connect(&writer, &QTimer::timeout, [&] {
            if (!backingUp)
                return;
            writeItem(rootFolder, written++);
            int count = 0;
            if (g_DesktopManager.m_db.CountFolderItems(rootFolder, count))
                readBack = count;
        });
        writer.start(0);
        backingUp = true;
        RenewWeeklyBackups();
        backingUp = false;
        writer.stop();

        std::printf("[ backup ] %s: %d rows written and read back by the window's thread meanwhile\n",
            renewal ? "renewal" : "first copy", written);
        EXPECT_GT(written, 0) << "the window's thread wrote while the backup ran";
        EXPECT_EQ(readBack, written);
        int count = 0;
        ASSERT_TRUE(g_DesktopManager.m_db.CountFolderItems(rootFolder, count));
        EXPECT_EQ(count, written);
        g_DesktopManager.CloseDesktop(NK_NONE);
        EXPECT_EQ(queryNumber(shown.Path, "SELECT count(*) FROM ItemMST"), written);
        EXPECT_EQ(queryNumber(big.Path, "SELECT count(*) FROM Filler"), kFillerRows);
        EXPECT_EQ(queryNumber(bk, "SELECT count(*) FROM Filler"), kFillerRows);
        EXPECT_GE(QFileInfo(bk).lastModified(), QDateTime::currentDateTime().addSecs(-600));
        EXPECT_EQ(m_messages.count(), 0u);
    }
}

// The program asked to end while the backup runs (a child process of this
// program, under ThreadSanitizer in test_threads): it ends cleanly (a report
// would make the exit code the sanitizer's), the backed-up album and its copy
// whole with every row, the shown album with the row written, and no work file
// left beside either.
TEST_F(WeeklyBackupThreadsTest, TheProgramAskedToEndDuringTheBackupEndsCleanlyWithItsAlbumsWhole)
{
    const QString dir = testsupport::MakeTempDir(QStringLiteral("quit"));
    for (const char* folder : {"/big", "/shown", "/user/LocalDB"})
        ASSERT_TRUE(QDir().mkpath(dir + QLatin1String(folder)));
    // The child's per-user folder, where the albums' own local files go.
    g_UserDataDir = dir + QStringLiteral("/user/");
    const QString big = dir + QStringLiteral("/big/QF_desktop.mdb");
    const QString shown = dir + QStringLiteral("/shown/QF_desktop.mdb");
    ASSERT_FALSE(CreateDesktopDB(big, QStringLiteral("Local001.mdb")));
    ASSERT_FALSE(CreateDesktopDB(shown, QStringLiteral("Local002.mdb")));
    ASSERT_TRUE(addFiller(big));
    // The album shown has a copy of today: only the big one is due.
    ASSERT_TRUE(QFile::copy(shown, BackupDBPath(shown)));
    const QStringList before = QDir(dir + QStringLiteral("/big")).entryList(QDir::Files | QDir::Hidden);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORRINDA_BACKUP_QUIT_DIR"), dir);
    QByteArray output;
    ASSERT_EQ(testsupport::RunChildEntry("weekly-backup-quit", env, &output), 0) << output.constData();
    ASSERT_TRUE(output.contains("WRITTEN 1")) << output.constData();

    EXPECT_EQ(queryNumber(big, "SELECT count(*) FROM Filler"), kFillerRows);
    EXPECT_EQ(queryNumber(BackupDBPath(big), "SELECT count(*) FROM Filler"), kFillerRows);
    EXPECT_EQ(queryNumber(shown, "SELECT count(*) FROM ItemMST WHERE Title = 'shot0'"), 1);
    QStringList after = QDir(dir + QStringLiteral("/big")).entryList(QDir::Files | QDir::Hidden);
    after.removeAll(QFileInfo(BackupDBPath(big)).fileName());
    EXPECT_EQ(after, before) << "nothing but the copy beside the album";
    for (const QString& path : {big, shown})
        for (const char* side : {"-wal", "-journal", "-shm"})
            EXPECT_FALSE(QFileInfo::exists(path + QLatin1String(side))) << qPrintable(path) << side;
}
