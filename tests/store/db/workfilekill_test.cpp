// Album-sized work files and a kill: a copy made for the weekly backup has no
// name until it is whole and put in place, so a process killed while it holds
// one leaves nothing; a copy the database engine writes by name carries the
// program's mark, and the album's next open removes it. Each child is killed
// once it has written its marker (the copy is whole and open), never after a
// fixed time.
#include "platform/dao/daofiles_p.h"
#include "platform/fs/workfilename.h"
#include "store/db/albumdbfiles.h"
#include "store/db/dbdatabase.h"
#include "store/system/userfolders.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace {

// The names and the bytes of every file in folder.
QMap<QString, qint64> filesIn(const QString& folder)
{
    QMap<QString, qint64> files;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        files.insert(info.fileName(), info.size());
    return files;
}

qint64 bytesIn(const QMap<QString, qint64>& files)
{
    qint64 total = 0;
    for (const qint64 size : files)
        total += size;
    return total;
}

// Holds the album's copy for its backup, whole and not yet put in place, and
// waits there for the kill.
int holdBackupCopy()
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString album = env.value(QStringLiteral("KILL_ALBUM"));
    UnnamedCopy copy;
    if (!copy.Make(album, BackupDBPath(album)))
        return 10;
    if (!testsupport::WriteBytes(env.value(QStringLiteral("KILL_MARKER")), "copied"))
        return 11;
    for (;;)
        ::pause();
}
const testsupport::ChildEntry g_holdBackupCopy("hold-backup-copy", &holdBackupCopy);

// Writes a copy of the album as the engine writes a compaction or a repair,
// under the name made for it, and waits there for the kill.
int holdEngineCopy()
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString album = env.value(QStringLiteral("KILL_ALBUM"));
    const QString tmp = dao_detail::MakeTempBeside(album);
    if (!testsupport::WriteBytes(tmp, testsupport::ReadBytes(album))
        || !testsupport::WriteBytes(tmp + QStringLiteral("-journal"), QByteArray(4096, 'j')))
        return 10;
    if (!testsupport::WriteBytes(env.value(QStringLiteral("KILL_MARKER")), "copied"))
        return 11;
    for (;;)
        ::pause();
}
const testsupport::ChildEntry g_holdEngineCopy("hold-engine-copy", &holdEngineCopy);

// Starts the child, waits for its marker, kills it and waits for its end.
void killAfterMarker(const char* entry, const QString& album, const QString& marker)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KILL_ALBUM"), album);
    env.insert(QStringLiteral("KILL_MARKER"), marker);
    QProcess child;
    testsupport::StartChildEntry(entry, env, child);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QFileInfo::exists(marker) || child.state() == QProcess::NotRunning; }, 600000));
    ASSERT_TRUE(QFileInfo::exists(marker)) << child.exitCode();
    child.kill();
    ASSERT_TRUE(child.waitForFinished(-1));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
}

class WorkFileKillTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_albumDir = testsupport::MakeTempDir(QStringLiteral("album"));
        m_markers = testsupport::MakeTempDir(QStringLiteral("markers"));
        m_album = m_albumDir + QStringLiteral("/QF_desktop.mdb");
        // Eight megabytes stand for the album: what a kill leaves is counted in
        // bytes.
        QByteArray bytes(8 << 20, '\0');
        for (qsizetype i = 0; i < bytes.size(); i += 4096)
            bytes[i] = char(i / 4096);
        ASSERT_TRUE(testsupport::WriteBytes(m_album, bytes));
    }
    QString m_albumDir, m_markers, m_album;
};

} // namespace

// Killed three times while it holds the whole copy for the backup: nothing is
// left beside the album, not one byte, and the album is untouched.
TEST_F(WorkFileKillTest, ABackupCopyKilledBeforeItIsInPlaceLeavesNothing)
{
    const QMap<QString, qint64> before = filesIn(m_albumDir);
    const QByteArray album = testsupport::ReadBytes(m_album);
    for (int kill = 0; kill < 3; ++kill)
        killAfterMarker("hold-backup-copy", m_album, m_markers + QStringLiteral("/%1").arg(kill));
    const QMap<QString, qint64> after = filesIn(m_albumDir);
    std::cout << "[ kills ] bytes left beside the album after 3 kills mid-backup: "
              << bytesIn(after) - bytesIn(before) << std::endl;
    EXPECT_EQ(after, before);
    EXPECT_EQ(testsupport::ReadBytes(m_album), album);

    // The same copy, not killed, becomes the backup whole.
    UnnamedCopy copy;
    ASSERT_TRUE(copy.Make(m_album, BackupDBPath(m_album)));
    EXPECT_FALSE(QFileInfo::exists(BackupDBPath(m_album)));
    ASSERT_TRUE(copy.PutInPlace());
    EXPECT_EQ(testsupport::ReadBytes(BackupDBPath(m_album)), album);
    EXPECT_EQ(filesIn(m_albumDir).size(), before.size() + 1);
}

// The engine's copies killed three times are left under their marked names;
// the album's next open removes exactly those, with their journals, and the
// user's files that look like them stay.
TEST_F(WorkFileKillTest, TheEnginesCopiesAKillLeftGoAtTheNextOpenAndTheUsersFilesStay)
{
    const QStringList users{m_albumDir + QStringLiteral("/.QF_desktop.mdb.a1B2c3"),
        m_albumDir + QStringLiteral("/.QF_desktop.mdb.1a2b3c4d"),
        m_albumDir + QStringLiteral("/.QF_desktop.mdb.bk.1a2b"),
        m_albumDir + QStringLiteral("/.QF_desktop.mdb.0123456789abcdef01234567"),
        m_albumDir + QStringLiteral("/.QF_desktop.mdb.0123456789abcdef0123-journal")};
    for (const QString& path : users)
        ASSERT_TRUE(testsupport::WriteBytes(path, "the user's"));
    const QMap<QString, qint64> before = filesIn(m_albumDir);
    for (int kill = 0; kill < 3; ++kill)
        killAfterMarker("hold-engine-copy", m_album, m_markers + QStringLiteral("/%1").arg(kill));
    const QMap<QString, qint64> killed = filesIn(m_albumDir);
    EXPECT_EQ(killed.size(), before.size() + 6);
    std::cout << "[ kills ] bytes left by 3 kills of an engine copy: " << bytesIn(killed) - bytesIn(before)
              << ", after the next open's sweep: ";
    EXPECT_EQ(RemoveAbandonedCopiesBeside(m_album), 6);
    const QMap<QString, qint64> after = filesIn(m_albumDir);
    std::cout << bytesIn(after) - bytesIn(before) << std::endl;
    EXPECT_EQ(after, before);
    for (const QString& path : users)
        EXPECT_EQ(testsupport::ReadBytes(path), "the user's") << qPrintable(path);
}

// A copy the engine is still writing in this process is held: the sweep of a
// first open running beside it leaves it.
TEST_F(WorkFileKillTest, AnEngineCopyStillBeingWrittenIsNotSwept)
{
    const QString tmp = dao_detail::MakeTempBeside(m_album);
    ASSERT_TRUE(testsupport::WriteBytes(tmp, "being written"));
    EXPECT_EQ(RemoveAbandonedCopiesBeside(m_album), 0);
    EXPECT_TRUE(QFileInfo::exists(tmp));
    dao_detail::RemoveQuietly(tmp);
    EXPECT_FALSE(QFileInfo::exists(tmp));
}

// The weekly backup's compaction runs on a worker while the window's thread
// goes on with its events: the album's copy, its compaction and the marks of
// the work files it holds are made there, while the window's thread opens and
// reads another album.
TEST_F(WorkFileKillTest, ACompactionOnAWorkerBesideTheWindowsThread)
{
    const QString dir = testsupport::MakeTempDir(QStringLiteral("compact"));
    const QString saved = g_ProgramDir;
    const QString savedUser = g_UserDataDir;
    g_UserDataDir = testsupport::MakeTempDir(QStringLiteral("user")) + u'/';
    g_ProgramDir
        = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../src")).absolutePath() + u'/';
    const QString first = dir + QStringLiteral("/a/QF_desktop.mdb");
    const QString second = dir + QStringLiteral("/b/QF_desktop.mdb");
    ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("/a")) && QDir().mkpath(dir + QStringLiteral("/b")));
    ASSERT_FALSE(CreateDesktopDB(first, QStringLiteral("Local001.mdb")));
    ASSERT_FALSE(CreateDesktopDB(second, QStringLiteral("Local002.mdb")));
    bool compacted = false;
    std::thread worker([&] {
        CdbDatabase db;
        compacted = db.CompactDesktopDB(first);
    });
    for (int i = 0; i < 5; ++i) {
        CdbDatabase probe;
        EXPECT_TRUE(probe.TestDatabase(second));
        EXPECT_EQ(RemoveAbandonedCopiesBeside(second), 0);
    }
    worker.join();
    EXPECT_TRUE(compacted);
    CdbDatabase probe;
    EXPECT_TRUE(probe.TestDatabase(BackupDBPath(first)));
    g_ProgramDir = saved;
    g_UserDataDir = savedUser;
}
