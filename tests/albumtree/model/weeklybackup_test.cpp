// The weekly ".bk" copies renewed at start-up, by the age of the copy and the
// writes since, with the wait window only where a copy existed.
#include "albumtree/albumtreetest.h"
#include "albumtree/model/weeklybackup.h"
#include "shell/progress/dlgmultipurpose.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>

namespace {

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

// Records every wait window shown while it lives.
class WaitWindowWatcher : public QObject
{
public:
    WaitWindowWatcher() { qApp->installEventFilter(this); }
    ~WaitWindowWatcher() override { qApp->removeEventFilter(this); }
    struct Shown {
        QString caption, main, sub;
    };
    QList<Shown> shown;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show)
            if (auto* d = qobject_cast<CDlgMultiPurpose*>(o))
                shown.append({d->windowTitle(), d->MainText(), d->SubText()});
        return false;
    }
};

class WeeklyBackupTest : public AlbumTreeTest
{
};

} // namespace

TEST_F(WeeklyBackupTest, AnAlbumIsCopiedWhenItsCopyIsAWeekOldAndItWasWrittenSince)
{
    struct Case {
        const char* what;
        int backupAgeDays; // -1: no copy yet
        int writtenHoursAfterCopy; // the database's time relative to the copy's
        bool copied;
    };
    const Case cases[] = {
        {"no copy yet", -1, 0, true},
        {"six days, written since", 6, 1, false},
        {"seven days, written since", 7, 1, true},
        {"seven days, not written since", 7, -1, false},
        {"thirty days, written since", 30, 24, true},
        {"thirty days, written at the copy's second", 30, 0, false},
    };
    const QString root = testsupport::MakeTempDir(QStringLiteral("weekly"));
    const QDateTime startOfTest = QDateTime::currentDateTime().addSecs(-2);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_DesktopManager.FreeDesktopEntries();
        const DesktopEntry e = makeAlbum(root + QStringLiteral("/a%1").arg(n++));
        registerAlbum(NK_LOCAL_ALBUM, e);
        const QString bk = e.Path + QStringLiteral(".bk");
        if (c.backupAgeDays >= 0) {
            ASSERT_TRUE(QFile::copy(e.Path, bk));
            const QDateTime copied(QDate::currentDate().addDays(-c.backupAgeDays), QTime(12, 0));
            ASSERT_TRUE(setWriteTime(bk, copied));
            ASSERT_TRUE(setWriteTime(e.Path, copied.addSecs(3600 * c.writtenHoursAfterCopy)));
        }
        WaitWindowWatcher watcher;
        RenewWeeklyBackups();

        ASSERT_EQ(QFileInfo::exists(bk), c.copied || c.backupAgeDays >= 0);
        EXPECT_EQ(QFileInfo(bk).lastModified() >= startOfTest, c.copied);
        // A wait window only where a copy was renewed.
        ASSERT_EQ(watcher.shown.size(), c.copied && c.backupAgeDays >= 0 ? 1 : 0);
        if (!watcher.shown.isEmpty()) {
            EXPECT_EQ(watcher.shown[0].caption, QStringLiteral("バックアップ"));
            EXPECT_EQ(watcher.shown[0].main,
                QStringLiteral("データベースのバックアップ作業中です。\nしばらくお待ち下さい。"));
            EXPECT_EQ(watcher.shown[0].sub, e.Volume);
        }
        if (c.copied) {
            // The album is still a sound database, and the next start within the
            // week leaves it alone.
            CdbDatabase probe;
            EXPECT_TRUE(probe.TestDatabase(e.Path));
            const QDateTime before = QFileInfo(bk).lastModified();
            ASSERT_TRUE(setWriteTime(e.Path, QDateTime::currentDateTime().addSecs(60)));
            RenewWeeklyBackups();
            EXPECT_EQ(QFileInfo(bk).lastModified(), before);
        }
    }
}

TEST_F(WeeklyBackupTest, RemovableAlbumsAreCopiedAndNetworkAlbumsAndUnsoundFilesAreNot)
{
    const QString root = testsupport::MakeTempDir(QStringLiteral("kinds"));
    const int removable = addRemovableAlbum(0x1234ABCD, QStringLiteral("CARD"));
    // A network album whose database is reachable: on Linux "//" + an absolute
    // path names that file.
    DesktopEntry net = makeAlbum(root + QStringLiteral("/net"));
    net.Path.prepend(u'/');
    registerAlbum(NK_NETWORK_ALBUM, net);
    // A file that is no database.
    QDir().mkpath(root + QStringLiteral("/broken"));
    DesktopEntry broken;
    broken.Path = root + QStringLiteral("/broken/QF_desktop.mdb");
    broken.LocalDBName = QStringLiteral("Local099.mdb");
    ASSERT_TRUE(testsupport::WriteBytes(broken.Path, QByteArray(4096, 'x')));
    registerAlbum(NK_LOCAL_ALBUM, broken);

    WaitWindowWatcher watcher;
    RenewWeeklyBackups();
    EXPECT_TRUE(QFileInfo::exists(
        g_DesktopManager.GetDesktopEntry(NK_REMOVABLE_ALBUM, removable)->Path + QStringLiteral(".bk")));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/net/QF_desktop.mdb.bk")));
    EXPECT_FALSE(QFileInfo::exists(broken.Path + QStringLiteral(".bk")));
    EXPECT_EQ(testsupport::ReadBytes(broken.Path), QByteArray(4096, 'x'));
    EXPECT_TRUE(watcher.shown.isEmpty());
    EXPECT_EQ(m_messages.count(), 0u);
}

// The first copy of a big album is made behind the wait window on a worker:
// the window's thread goes on with its events (a call queued before the start
// is served while the copy is made, not after), and the copy is whole.
TEST_F(WeeklyBackupTest, TheFirstCopyOfABigAlbumLeavesTheWindowAnsweringBehindItsWaitWindow)
{
    const QString root = testsupport::MakeTempDir(QStringLiteral("big"));
    const DesktopEntry e = makeAlbum(root + QStringLiteral("/album"));
    registerAlbum(NK_LOCAL_ALBUM, e);
    {
        // 40 MB of rows the album's file holds beside its own.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(e.Path).constData(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db,
                      "CREATE TABLE Filler(b BLOB);"
                      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40)"
                      " INSERT INTO Filler SELECT randomblob(1048576) FROM n;",
                      nullptr, nullptr, nullptr),
            SQLITE_OK);
        sqlite3_close(db);
    }
    ASSERT_GT(QFileInfo(e.Path).size(), qint64(40) << 20);

    WaitWindowWatcher watcher;
    bool served = false;
    bool backupThereWhenServed = true;
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            served = true;
            backupThereWhenServed = QFileInfo::exists(e.Path + QStringLiteral(".bk"));
        },
        Qt::QueuedConnection);
    RenewWeeklyBackups();
    EXPECT_TRUE(served);
    // Served while the copy was under way, before it took its name.
    EXPECT_FALSE(backupThereWhenServed);
    ASSERT_EQ(watcher.shown.size(), 1);
    EXPECT_EQ(watcher.shown[0].caption, QStringLiteral("バックアップ"));
    CdbDatabase probe;
    EXPECT_TRUE(probe.TestDatabase(e.Path + QStringLiteral(".bk")));
    EXPECT_EQ(m_messages.count(), 0u);
}
