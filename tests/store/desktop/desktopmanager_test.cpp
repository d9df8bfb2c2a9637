// The desktop manager: switching albums, the registered albums, the selection,
// and the folder rows and disk paths it resolves, for local albums in temporary
// folders and removable albums on mount points of a substitute volume provider.
#include "platform/dao/daojournal.h"
#include "platform/dao/daorecordset.h"
#include "platform/fs/volumes.h"
#include "store/db/albumdbfiles.h"
#include "store/db/storedtext.h"
#include "store/desktop/desktopmanager.h"
#include "store/services/mainframe.h"
#include "store/system/userfolders.h"
#include "support/platformfakes.h"
#include "support/storefakes.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::MessageRecorder;

namespace {

// Drives the global g_DesktopManager on real album databases in temporary folders, while the main
// frame and the volume provider are fakes put in through seams. Fixture rows are written and read
// with SQL of the file's own; a test then compares what the manager reports with the rows, the
// files on disk and what the fakes recorded. The manager, its m_db and g_ItemArray outlive a test,
// so the fixture resets the manager before and after each one. Two tests also fork: one child
// probes file locks, the others are killed at chosen moments of an album's start.
const QString kNoDatabase = QStringLiteral("データベースがありません。");
const QString kAlbumNotFound = QStringLiteral("アルバムが見つかりません。");
const QString kFolderAccessFailed = QStringLiteral("管理ファイルのアクセスに失敗しました。");

using testsupport::FakeMainFrame;
using testsupport::FakeMainView;
using testsupport::FakeVolumes;

// Rows are written and read with plain statements, so that a fixture never
// depends on the members under test.
qint32 addFolderRow(CdbDatabase& db, const QString& path, bool desktop = false, quint32 mediaId = 0,
    const QString& label = QString())
{
    // The serial goes through qint32 before it is widened, so one with the top bit set is stored
    // as a negative number: 0x80000000 becomes -2147483648. Path and label are stored in their
    // encoded form, which is why folderRows decodes what it reads.
    db.Execute(QStringLiteral("INSERT INTO FolderMST (MediaID, Path, Label, ReadOnly, Desktop, ExtFlag) "
                              "VALUES (?, ?, ?, 0, ?, 0)"),
        {COleVariant(qint64(qint32(mediaId))), COleVariant(EncodeDbText(path)),
            COleVariant(EncodeDbText(label)), COleVariant(desktop)});
    // The new row is taken to be the one with the highest number. That holds because nothing else
    // inserts between the two statements.
    CDaoRecordset rs(&db);
    rs.Open(dbOpenSnapshot, QStringLiteral("SELECT max(FolderNo) FROM FolderMST"));
    return rs.GetFieldValue(0).ToLong();
}

qint32 addItemRow(CdbDatabase& db, qint32 folderNo, const QString& title, const QString& ext, int type)
{
    // Title and extension are separate columns; the file on disk is the two joined with a dot, as
    // in "it's" and "jpg" for it's.jpg. The item number is read back as the highest one, as in
    // addFolderRow.
    db.Execute(QStringLiteral("INSERT INTO ItemMST (FolderNo, Title, Ext, ItemType, MotherItemNo, PageNo) "
                              "VALUES (?, ?, ?, ?, 0, 0)"),
        {COleVariant(folderNo), COleVariant(EncodeDbText(title)), COleVariant(EncodeDbText(ext)),
            COleVariant(type)});
    CDaoRecordset rs(&db);
    rs.Open(dbOpenSnapshot, QStringLiteral("SELECT max(ItemNo) FROM ItemMST"));
    return rs.GetFieldValue(0).ToLong();
}

// The folder rows as "number:path" in number order, paths in display form.
QStringList folderRows(CdbDatabase& db)
{
    QStringList out;
    CDaoRecordset rs(&db);
    // The order by number lets a test compare the whole list, or take the last entry as the newest
    // row.
    rs.Open(dbOpenSnapshot, QStringLiteral("SELECT FolderNo, Path FROM FolderMST ORDER BY FolderNo"));
    for (; !rs.IsEOF(); rs.MoveNext())
        out << QString::number(rs.GetFieldValue(0).ToLong()) + u':'
                + DecodeDbText(rs.GetFieldValue(1).ToString());
    return out;
}

// A node as a caller would name it, by kind, album number and path. Its FolderNo is 0, so a test
// sees whether the manager found or added the row by itself.
FolderData node(int kind, int number, const QString& path, bool desktop = false)
{
    FolderData n;
    n.FolderNo = 0;
    n.Kind = kind;
    n.DesktopNo = number;
    n.Path = path;
    n.Desktop = desktop;
    return n;
}

class DesktopManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = {g_ProgramDir, g_UserDataDir};
        g_ProgramDir
            = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../src")).absolutePath() + u'/';
        g_UserDataDir = testsupport::MakeTempDir(QStringLiteral("user")) + u'/';
        m_frame.settings = MainFrameSettings();
        m_frame.view.withTree = false;
        // The fakes go in before resetManager, because closing an album there already reaches the
        // main frame and its view.
        m_seams.emplace(SeamSet().set<IMainFrame>(&m_frame).set<VolumeProvider>(&m_volumes));
        resetManager();
    }
    void TearDown() override
    {
        // Runs while the fakes and the test's folders are still in force; the album is closed
        // before its entry, its volume provider and its per-user folder go.
        resetManager();
        m_seams.reset();
        g_ProgramDir = m_saved[0];
        g_UserDataDir = m_saved[1];
    }
    // Leaves no open album, no registrations, no remembered mount point and no search album. The
    // album is closed before the entries are freed. Tests that register album 1 anew in a loop
    // call it too, since numbering starts over with an empty list.
    static void resetManager()
    {
        CDesktopManager& m = g_DesktopManager;
        m.CloseDesktop(NK_NONE);
        m.FreeDesktopEntries();
        m.m_strMediumRoot.clear();
        m.SetSearchDesktop(0, 0);
    }

    // A local album in a new folder; returns its folder (no trailing "/").
    QString registerLocal(const QString& hint = QStringLiteral("album"))
    {
        // Registers without making a database; OpenDesktop or CreateDesktopDB does that later.
        // AddDesktopEntry returns an index from 0, while the other calls take numbers from 1, so
        // the first folder registered in a test is album 1.
        const QString dir = testsupport::MakeTempDir(hint);
        DesktopEntry e;
        e.Path = dir + QStringLiteral("/QF_desktop.mdb");
        e.LocalDBName = nextLocalName();
        e.Volume = dir;
        EXPECT_GE(g_DesktopManager.AddDesktopEntry(NK_LOCAL_ALBUM, e), 0);
        return dir;
    }

    // A removable album whose database lies in the per-user folder.
    int registerRemovable(quint32 serial, const QString& label)
    {
        // Unlike registerLocal, this makes the database at once, under a file name derived from
        // the serial. CreateDesktopDB returns true on failure, hence the EXPECT_FALSE. The result
        // is the album's number, one more than the index AddDesktopEntry gives.
        DesktopEntry e;
        e.Path = RemovableDBFolder() + u'/' + MakeRemovableDBName(serial);
        e.LocalDBName = nextLocalName();
        e.MediaID = serial;
        e.Volume = label;
        EXPECT_FALSE(CreateDesktopDB(e.Path, e.LocalDBName));
        return g_DesktopManager.AddDesktopEntry(NK_REMOVABLE_ALBUM, e) + 1;
    }

    QString nextLocalName()
    {
        // Pads the counter to three digits, so the first name is Local001.mdb. Local, network and
        // removable entries share the counter: where a removable album was registered first, the
        // next local album gets Local002.mdb although its album number is 1.
        return QStringLiteral("Local%1.mdb").arg(++m_localCount, 3, 10, QLatin1Char('0'));
    }

    // The manager's own database, which belongs to whatever album is current. After CloseDesktop
    // it is the same object, but not open.
    CdbDatabase& db() { return g_DesktopManager.m_db; }

    FakeMainFrame m_frame;
    FakeVolumes m_volumes;
    // Optional, so that the seams can be set in SetUp and taken out in TearDown at a chosen point.
    // Declared after the fakes it points to, so it would also be destroyed before them.
    std::optional<ScopedSeams> m_seams;
    QStringList m_saved;
    int m_localCount = 0;
};

// ---- albums ----

// The current album's journal follows its medium: the write-ahead log on a
// local fixed disk, the rollback journal on a removable or network medium.
// Closed, its file is whole by itself in the rollback journal's format.
TEST_F(DesktopManagerTest, TheCurrentAlbumsJournalFollowsItsMedium)
{
    const struct {
        const char* name;
        DriveType medium;
        bool log;
    } cases[] = {{"fixed disk", DRIVE_FIXED, true}, {"RAM disk", DRIVE_RAMDISK, true},
        {"removable medium", DRIVE_REMOVABLE, false}, {"network", DRIVE_REMOTE, false},
        {"optical disc", DRIVE_CDROM, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each pass registers its album as number 1 again, which needs an empty list and a closed
        // manager.
        resetManager();
        // Set before the open, because the journal is chosen while the album opens.
        m_volumes.otherPaths->type = c.medium;
        const QString path = registerLocal() + QStringLiteral("/QF_desktop.mdb");
        ASSERT_TRUE(g_DesktopManager.OpenDesktop(NK_LOCAL_ALBUM, 1, false));
        EXPECT_EQ(UsesWriteAheadLog(db()), c.log);
        // The write gives the log something to hold: from here a -wal file lies beside the album
        // exactly when the log is in use.
        const qint32 folderNo = addFolderRow(db(), QStringLiteral("Kept"));
        EXPECT_EQ(QFileInfo::exists(path + QStringLiteral("-wal")), c.log);
        g_DesktopManager.CloseDesktop(NK_NONE);
        for (const char* suffix : {"-wal", "-shm", "-journal"})
            EXPECT_FALSE(QFileInfo::exists(path + QLatin1String(suffix))) << suffix;
        // Bytes 18 and 19 of an SQLite header are the write and read versions of the file format:
        // 1 stands for the rollback journal, 2 for the write-ahead log. Twenty bytes are just
        // enough to reach the second of them.
        const QByteArray header = testsupport::ReadBytes(path).left(20);
        ASSERT_EQ(header.size(), 20);
        EXPECT_EQ(int(header[18]), 1);
        EXPECT_EQ(int(header[19]), 1);
        // A copy of the file alone, opened where nothing can be written, holds
        // the row written while the album was open.
        const QString copy = path + QStringLiteral(".copy");
        // Copies the main file alone. A row that had stayed in a log beside it would be missing
        // from the count below.
        ASSERT_TRUE(QFile::copy(path, copy));
        CDaoDatabase reader;
        reader.Open(copy, false, true);
        CDaoRecordset rs(&reader);
        rs.Open(dbOpenSnapshot, QStringLiteral("SELECT count(*) FROM FolderMST WHERE FolderNo = ?"),
            {COleVariant(folderNo)});
        EXPECT_EQ(rs.GetFieldValue(0).ToLong(), 1);
    }
    // A removable album keeps the rollback journal whatever disk holds it.
    resetManager();
    m_volumes.otherPaths->type = DRIVE_FIXED;
    const int removable = registerRemovable(0x1234ABCD, QStringLiteral("CARD"));
    m_volumes.mount(testsupport::MakeTempDir(QStringLiteral("card")), 0x1234ABCD, DRIVE_REMOVABLE);
    ASSERT_TRUE(g_DesktopManager.OpenDesktop(NK_REMOVABLE_ALBUM, removable, false));
    EXPECT_FALSE(UsesWriteAheadLog(db()));
}

// What the album looks like to SQL of the test's own, on the file as a killed
// program left it: whether the engine finds it whole, its item rows as one
// number per row, this user's connection rows and the journal mode its header
// names.
struct AlbumOnDisk {
    // Reads "ok" for a whole database. It stays empty when the file cannot be opened or the check
    // gives no row.
    QString integrity;
    // These stay -1 when the file cannot be opened. A query that fails on an open file yields an
    // empty text and so 0, the same as no rows; the integrity text has to be read along with them.
    qint64 items = -1, itemSum = -1, connections = -1;
    int headerMode = -1; // 1 rollback journal, 2 write-ahead log
};

AlbumOnDisk readAlbumOnDisk(const QString& path, qint32 folderNo, const QString& user)
{
    AlbumOnDisk out;
    // The header is read before the engine opens the file, because opening a database left by a
    // kill may roll back a journal or bring in a log and so change it.
    const QByteArray header = testsupport::ReadBytes(path).left(20);
    if (header.size() == 20)
        out.headerMode = header[19];
    sqlite3* raw = nullptr;
    // Opened for writing, so that the engine can recover what a killed process left behind. A
    // caller that wants to compare the untouched bytes must do so before this call.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr)
        != SQLITE_OK) {
        // SQLite hands out a handle even when the open fails, and it has to be closed all the
        // same.
        sqlite3_close(raw);
        return out;
    }
    // Gives the first column of the first row as text, or an empty string when the statement
    // cannot be prepared or has no row. The caller's bind step sets the parameters in between.
    // Finalizing a null statement does nothing, so one path serves success and failure.
    auto text = [raw](const char* sql, auto bind) {
        sqlite3_stmt* st = nullptr;
        QString value;
        if (sqlite3_prepare_v2(raw, sql, -1, &st, nullptr) == SQLITE_OK) {
            bind(st);
            if (sqlite3_step(st) == SQLITE_ROW)
                value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        }
        sqlite3_finalize(st);
        return value;
    };
    out.integrity = text("PRAGMA integrity_check", [](sqlite3_stmt*) {});
    const auto folder = [folderNo](sqlite3_stmt* st) { sqlite3_bind_int64(st, 1, folderNo); };
    out.items = text("SELECT count(*) FROM ItemMST WHERE FolderNo = ?1", folder).toLongLong();
    // The count alone would not notice one row lost and another doubled; the sum of the numbers
    // does. SQLite's total gives a floating-point value and 0.0 for no rows, so the text is read
    // as a double; sums of this size are exact in it.
    out.itemSum = text("SELECT total(ItemNo) FROM ItemMST WHERE FolderNo = ?1", folder).toDouble();
    const QByteArray name = user.toUtf8();
    out.connections = text("SELECT count(*) FROM Connection WHERE UserName = ?1", [&name](sqlite3_stmt* st) {
        sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    }).toLongLong();
    sqlite3_close(raw);
    return out;
}

// The start writes the user's connection row and takes the album into the
// write-ahead log once the album is shown, with the flush of those writes left
// to a worker. A program killed at any moment of that leaves an album whole
// with every item row; killed before it, the file as it was; killed once the
// flush is reported done, the row and the log's mode in the file.
// The worker's flush opens and closes descriptors of its own on the album, and
// closing any descriptor of a file drops every lock the process holds on it.
// After the flush another process still finds the album locked, so that it
// cannot write beside us.
TEST_F(DesktopManagerTest, TheAlbumStaysLockedAfterTheHeldBackWritesAreFlushed)
{
    m_volumes.otherPaths->type = DRIVE_FIXED;
    const QString path = registerLocal() + QStringLiteral("/QF_desktop.mdb");
    // Asks from another process, because fcntl does not report a process's own locks to itself,
    // and a forked child does not inherit its parent's. The result is 0 for free, 1 for locked, 2
    // when the child could not ask, and 3 when it did not exit normally.
    const auto lockedForOthers = [&] {
        // The child asks whether it could take a write lock on the bytes every
        // reader and writer of the album locks.
        const pid_t child = ::fork();
        if (child == 0) {
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR);
            struct flock probe {
            };
            // A write lock conflicts with shared locks as well as exclusive ones, so an album that
            // is merely open for reading already counts as locked. F_GETLK takes no lock; it
            // overwrites l_type with F_UNLCK when nothing stands in the way.
            probe.l_type = F_WRLCK;
            probe.l_whence = SEEK_SET;
            probe.l_start = 0x40000000; // the lock bytes of an SQLite database
            // Covers SQLite's pending byte, its reserved byte and the 510 bytes of the shared
            // range: 1 + 1 + 510 = 512.
            probe.l_len = 512;
            if (fd < 0 || ::fcntl(fd, F_GETLK, &probe) != 0)
                ::_exit(2);
            ::_exit(probe.l_type == F_UNLCK ? 0 : 1);
        }
        int status = 0;
        (void)::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 3;
    };
    // The deferral is on just for the open. CompleteOpenWrites then makes the writes held back,
    // and WaitForOpenWrites returns once their flush is finished; the lock is probed before and
    // after that pair.
    g_DesktopManager.DeferOpenWrites(true);
    ASSERT_TRUE(g_DesktopManager.OpenDesktop(NK_LOCAL_ALBUM, 1, false));
    g_DesktopManager.DeferOpenWrites(false);
    ASSERT_EQ(lockedForOthers(), 1) << "open";
    g_DesktopManager.CompleteOpenWrites();
    ASSERT_TRUE(g_DesktopManager.WaitForOpenWrites());
    EXPECT_EQ(lockedForOthers(), 1) << "after the flush";
    g_DesktopManager.CloseDesktop(NK_NONE);
    // Shows that the probe can also answer "free", which gives the two answers of 1 above their
    // meaning.
    EXPECT_EQ(lockedForOthers(), 0) << "closed";
}

// Builds one closed album of 300 items, then for each case puts its bytes back, forks a child that
// starts the program's way, and kills it at a chosen stage. Afterwards the file is examined with
// plain SQLite, opened and closed by the manager, and examined once more.
TEST_F(DesktopManagerTest, TheWritesHeldBackAtOpenLeaveTheAlbumWholeWhereverTheProgramIsKilled)
{
    m_volumes.otherPaths->type = DRIVE_FIXED;
    const QString path = registerLocal() + QStringLiteral("/QF_desktop.mdb");
    ASSERT_TRUE(g_DesktopManager.OpenDesktop(NK_LOCAL_ALBUM, 1, false));
    // The name under which the manager enters its connection row; the row is deleted and counted
    // by it later.
    const QString user = db().m_strUserName;
    ASSERT_FALSE(user.isEmpty());
    const qint32 folderNo = addFolderRow(db(), QStringLiteral("Kept"));
    constexpr int kItems = 300;
    db().m_pWorkspace->BeginTrans();
    for (int i = 0; i < kItems; ++i)
        (void)addItemRow(db(), folderNo, QStringLiteral("IMG_%1").arg(i), QStringLiteral("jpg"), IT_PICTURE);
    db().m_pWorkspace->CommitTrans();
    CDaoRecordset first(&db());
    // The lowest number fixes the sum expected of all the rows. If it were 1, the sum would be 300
    // * 1 + 300 * 299 / 2 = 300 + 44850 = 45150.
    first.Open(dbOpenSnapshot, QStringLiteral("SELECT min(ItemNo) FROM ItemMST WHERE FolderNo = ?"),
        {COleVariant(folderNo)});
    const qint64 firstItem = first.GetFieldValue(0).ToLong();
    // Closed before the delete and before CloseDesktop, so that no recordset is left open on the
    // database.
    first.Close();
    // The numbers are consecutive: their sum is known without the album.
    const qint64 itemSum = kItems * firstItem + qint64(kItems) * (kItems - 1) / 2;
    // As if this user had never opened it: the start has a row to add.
    db().Execute(QStringLiteral("DELETE FROM Connection WHERE UserName = ?"), {COleVariant(user)});
    g_DesktopManager.CloseDesktop(NK_NONE);
    // The starting bytes of every case, taken after the close so that the main file holds
    // everything without a log beside it.
    const QByteArray closed = testsupport::ReadBytes(path);
    ASSERT_EQ(int(closed[19]), 1) << "closed in the rollback journal's format";

    // What the child says it has reached.
    constexpr char BeforeWrites = 'o', Written = 'w', Flushed = 'd', Failed = 'x';
    // A delay of -1 means the child is not let go and is killed while it waits in its read. With 0
    // the go-ahead is sent and no pause follows; a positive delay pauses before the kill. The last
    // two cases use 0 and go on reading until the later stage is reported.
    const struct {
        const char* name;
        char killAt;
        int delayUs; // after the writes were let go
    } cases[] = {{"before the writes", BeforeWrites, -1}, {"at once", BeforeWrites, 0},
        {"0.5 ms into the writes", BeforeWrites, 500}, {"2 ms into the writes", BeforeWrites, 2000},
        {"written, flush not waited for", Written, 0}, {"flush reported done", Flushed, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* suffix : {"-wal", "-shm", "-journal"})
            QFile::remove(path + QLatin1String(suffix));
        {
            QFile file(path);
            // The previous case changed the file, so it is rewritten whole. The side files were
            // removed first: an old log or journal must not be applied to the fresh bytes.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(file.write(closed), closed.size());
        }
        // One pipe carries the child's stages to the parent, the other the parent's go-ahead to
        // the child.
        int stages[2], go[2];
        ASSERT_EQ(::pipe(stages), 0);
        ASSERT_EQ(::pipe(go), 0);
        // The parent has no album open here: it was closed before the loop and is closed at the
        // end of each pass. That matters because an SQLite connection must not be carried across a
        // fork.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The start as the window makes it: the open writes nothing, the
            // held-back writes follow when the parent lets them.
            ::close(stages[0]);
            ::close(go[1]);
            // One byte per stage, written straight to the pipe, so that nothing sits in a buffer
            // when the kill comes.
            auto say = [&](char what) { (void)!::write(stages[1], &what, 1); };
            g_DesktopManager.DeferOpenWrites(true);
            const bool opened = g_DesktopManager.OpenDesktop(NK_LOCAL_ALBUM, 1, false);
            g_DesktopManager.DeferOpenWrites(false);
            say(opened ? BeforeWrites : Failed);
            char letGo = 0;
            // Blocks until the parent sends its byte. Should the parent end instead, the read
            // returns 0, because the child has closed its own copy of the writing end, and the
            // child exits rather than wait for good.
            if (::read(go[0], &letGo, 1) != 1)
                ::_exit(1);
            g_DesktopManager.CompleteOpenWrites();
            say(Written);
            // Reported after Written, so the parent can tell an album whose writes are made from
            // one whose flush is finished as well.
            say(g_DesktopManager.WaitForOpenWrites() ? Flushed : Failed);
            for (;;)
                ::pause(); // killed here, the album open
        }
        ::close(stages[1]);
        ::close(go[0]);
        char seen = 0;
        bool reached = false;
        // Ends when the wanted stage is seen, when the child reports a failure, or when the child
        // dies: the parent has closed its own writing end, so the read then returns 0. In the last
        // two cases reached stays false.
        while (::read(stages[0], &seen, 1) == 1 && seen != Failed) {
            // The go-ahead goes out on 'o'. In the 2 ms case the parent then sleeps 2000
            // microseconds, finds that 'o' is also the stage to kill at, and leaves the loop. In
            // the flush case it reads on through 'w' and stops at 'd'.
            if (seen == BeforeWrites && c.delayUs >= 0)
                (void)!::write(go[1], "g", 1);
            if (seen == BeforeWrites && c.delayUs > 0)
                ::usleep(useconds_t(c.delayUs));
            if (seen == c.killAt) {
                reached = true;
                break;
            }
        }
        ::kill(child, SIGKILL);
        // Waiting for the child's end makes sure that it writes nothing more and that its locks
        // are gone before the file is read.
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(stages[0]);
        ::close(go[1]);
        ASSERT_TRUE(reached) << "the child stopped at " << seen;

        if (c.delayUs < 0) {
            // Stands before readAlbumOnDisk, which opens the file for writing. Every byte must be
            // as it was, since the open was told to hold its writes back.
            EXPECT_EQ(testsupport::ReadBytes(path), closed) << "nothing written before the writes";
        }
        const AlbumOnDisk album = readAlbumOnDisk(path, folderNo, user);
        EXPECT_EQ(album.integrity, QStringLiteral("ok"));
        EXPECT_EQ(album.items, kItems);
        EXPECT_EQ(album.itemSum, itemSum);
        if (c.killAt == BeforeWrites) {
            // The kill falls at an unforeseeable point of the writes, so both outcomes are right:
            // the row is there whole or not at all.
            EXPECT_TRUE(album.connections == 0 || album.connections == 1) << album.connections;
        }
        if (c.delayUs < 0) {
            EXPECT_EQ(album.connections, 0);
        }
        if (c.killAt != BeforeWrites) {
            // Holds for the case without a wait too. A kill takes away the process but not what it
            // has already handed to the kernel, so the row is found even though its flush was not
            // waited for.
            EXPECT_EQ(album.connections, 1);
            EXPECT_EQ(album.headerMode, 2) << "the file names the log";
        }

        // The program opens what was left, and closes it whole again.
        ASSERT_TRUE(g_DesktopManager.OpenDesktop(NK_LOCAL_ALBUM, 1, false));
        // This open is not deferred, so the album is in the log's mode as soon as it returns; the
        // close has to bring it back to mode 1.
        EXPECT_TRUE(UsesWriteAheadLog(db()));
        g_DesktopManager.CloseDesktop(NK_NONE);
        EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal")));
        const AlbumOnDisk reopened = readAlbumOnDisk(path, folderNo, user);
        EXPECT_EQ(reopened.integrity, QStringLiteral("ok"));
        EXPECT_EQ(reopened.items, kItems);
        EXPECT_EQ(reopened.connections, 0) << "a close takes the user's row away";
        EXPECT_EQ(reopened.headerMode, 1);
    }
}

// The album is registered but has no files yet, so the first open has to make both the album's
// database and the user's local one.
TEST_F(DesktopManagerTest, OpensALocalAlbumMakingItsDatabaseFiles)
{
    MessageRecorder boxes;
    const QString dir = registerLocal();
    // A leftover entry, to show that opening an album empties the item list.
    g_ItemArray.SetAtGrow(0, std::make_unique<ItemEntry>());

    ASSERT_TRUE(g_DesktopManager.OpenDesktop(NK_LOCAL_ALBUM, 1, false));
    int kind = -1, number = -1;
    bool target = true;
    // The return value is not a success flag: it is the same search-album flag that the third
    // argument receives, and false here because the album was opened without it.
    EXPECT_FALSE(g_DesktopManager.GetCurrentDesktop(&kind, &number, &target));
    EXPECT_EQ(kind, NK_LOCAL_ALBUM);
    EXPECT_EQ(number, 1);
    EXPECT_FALSE(target);
    EXPECT_TRUE(db().IsOpen());
    EXPECT_EQ(db().GetItemDataFolder(), dir + QStringLiteral("/QF_desktop.mdb"));
    EXPECT_TRUE(QFileInfo::exists(LocalDBPath(QStringLiteral("Local001.mdb"))));
    EXPECT_EQ(g_ItemArray.GetSize(), 0);
    FolderData sel;
    g_DesktopManager.GetSelection(&sel, nullptr);
    EXPECT_EQ(sel.Kind, NK_NONE);
    EXPECT_EQ(boxes.count(), 0u);

    // Opening another album closes this one first.
    registerLocal();
    // No CloseDesktop before it: the manager itself has to let go of album 1, and m_db then names
    // the other album's file.
    ASSERT_TRUE(g_DesktopManager.OpenDesktop(NK_LOCAL_ALBUM, 2, false));
    g_DesktopManager.GetCurrentDesktop(&kind, &number);
    EXPECT_EQ(number, 2);
    EXPECT_NE(db().GetItemDataFolder(), dir + QStringLiteral("/QF_desktop.mdb"));
}

// Opening the album that is already current takes one of two ways, by whether the third argument
// is the same as before. The selection and the one list entry set up here are the things that stay
// or go.
TEST_F(DesktopManagerTest, ReopeningTheCurrentAlbumKeepsItsDatabase)
{
    registerLocal();
    ASSERT_TRUE(g_DesktopManager.OpenDesktop(NK_LOCAL_ALBUM, 1, false));
    // Kept for comparison: the database must still have the same user number after the second
    // open.
    const qint32 user = db().m_nUserID;
    g_DesktopManager.SetSelection(node(NK_LOCAL_ALBUM, 1, QString(), true), nullptr);
    g_ItemArray.SetAtGrow(0, std::make_unique<ItemEntry>());

    // The same flag changes nothing, not even the selection.
    EXPECT_TRUE(g_DesktopManager.OpenDesktop(NK_LOCAL_ALBUM, 1, false));
    FolderData sel;
    g_DesktopManager.GetSelection(&sel, nullptr);
    EXPECT_EQ(sel.Kind, NK_LOCAL_ALBUM);
    EXPECT_EQ(g_ItemArray.GetSize(), 1);

    // The other flag keeps the database but drops the selection and the items,
    // and the album becomes the search album.
    EXPECT_TRUE(g_DesktopManager.OpenDesktop(NK_LOCAL_ALBUM, 1, true));
    EXPECT_TRUE(db().IsOpen());
    EXPECT_EQ(db().m_nUserID, user);
    g_DesktopManager.GetSelection(&sel, nullptr);
    EXPECT_EQ(sel.Kind, NK_NONE);
    EXPECT_EQ(g_ItemArray.GetSize(), 0);
    int kind = 0, number = 0;
    bool target = false;
    EXPECT_TRUE(g_DesktopManager.GetCurrentDesktop(&kind, &number, &target));
    EXPECT_TRUE(target);
    // The open with the flag set also records this album as the one to search, which is kept apart
    // from the current album.
    g_DesktopManager.GetSearchDesktop(&kind, &number);
    EXPECT_EQ(kind, NK_LOCAL_ALBUM);
    EXPECT_EQ(number, 1);
}

// The order of registration gives the numbers used in the table: local 1 has lost its folder, 2
// has a local database name that climbs out, 3 has a path without a folder, and 4 is sound. The
// share is number 1 of the network group.
TEST_F(DesktopManagerTest, AFailedOpenLeavesNoAlbumCurrent)
{
    const QString gone = registerLocal(QStringLiteral("gone"));
    ASSERT_TRUE(QDir(gone).removeRecursively());
    DesktopEntry network;
    // The share's folder exists but holds no database. A local album would get a new one there;
    // for a network album the open fails with a message.
    network.Path = testsupport::MakeTempDir(QStringLiteral("share")) + QStringLiteral("/QF_desktop.mdb");
    network.LocalDBName = nextLocalName();
    g_DesktopManager.AddDesktopEntry(NK_NETWORK_ALBUM, network);
    DesktopEntry badName;
    badName.Path = testsupport::MakeTempDir(QStringLiteral("bad")) + QStringLiteral("/QF_desktop.mdb");
    badName.LocalDBName = QStringLiteral("../../outside.mdb");
    g_DesktopManager.AddDesktopEntry(NK_LOCAL_ALBUM, badName);
    DesktopEntry noFolder;
    noFolder.Path = QStringLiteral("QF_desktop.mdb");
    noFolder.LocalDBName = nextLocalName();
    g_DesktopManager.AddDesktopEntry(NK_LOCAL_ALBUM, noFolder);
    registerLocal();

    const struct {
        const char* name;
        int kind;
        int number;
        QString message; // "" = none
    } cases[] = {
        {"album folder deleted", NK_LOCAL_ALBUM, 1, kAlbumNotFound},
        {"share unreachable", NK_NETWORK_ALBUM, 1, kNoDatabase},
        {"not registered", NK_LOCAL_ALBUM, 9, kNoDatabase},
        {"local database name leaves its folder", NK_LOCAL_ALBUM, 2, kNoDatabase},
        {"database path without a folder", NK_LOCAL_ALBUM, 3, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every pass starts with a good album open, so the failing open has something to close and
        // the checks below can see that it did.
        ASSERT_TRUE(g_DesktopManager.OpenDesktop(NK_LOCAL_ALBUM, 4, false));
        // Set to 1 so that the check below can tell that the open cleared it, although the open
        // failed.
        m_frame.settings.m_bMediaPromptCancelled = 1;
        g_ItemArray.SetAtGrow(0, std::make_unique<ItemEntry>());
        MessageRecorder boxes;
        EXPECT_FALSE(g_DesktopManager.OpenDesktop(c.kind, c.number, false));
        if (c.message.isEmpty()) {
            EXPECT_EQ(boxes.count(), 0u);
        } else {
            ASSERT_EQ(boxes.count(), 1u);
            EXPECT_EQ(boxes.lastText(), c.message);
            EXPECT_EQ(boxes.lastCaption(), AppTitle());
        }
        int kind = -1, number = -1;
        g_DesktopManager.GetCurrentDesktop(&kind, &number);
        // A failed open does not fall back to the album that was open before: kind and number both
        // return to 0.
        EXPECT_EQ(kind, 0);
        EXPECT_EQ(number, 0);
        EXPECT_FALSE(db().IsOpen());
        EXPECT_EQ(m_frame.settings.m_bMediaPromptCancelled, 0);
        EXPECT_EQ(g_ItemArray.GetSize(), 0);
        // The album that was open can be opened again at once.
        EXPECT_TRUE(g_DesktopManager.OpenDesktop(NK_LOCAL_ALBUM, 4, false));
    }
    // The deleted folder must not come back as a side effect of trying to make a database in it.
    EXPECT_FALSE(QFileInfo::exists(gone));
    EXPECT_FALSE(
        QFileInfo::exists(QFileInfo(g_UserDataDir + QStringLiteral("../outside.mdb")).absoluteFilePath()));
}

// The kind passed to CloseDesktop becomes both the current kind and the selection, with album
// number 0. The search flag and the item list are dropped along with the database.
TEST_F(DesktopManagerTest, CloseDesktopSelectsTheGroupRoot)
{
    registerLocal();
    ASSERT_TRUE(g_DesktopManager.OpenDesktop(NK_LOCAL_ALBUM, 1, true));
    g_ItemArray.SetAtGrow(0, std::make_unique<ItemEntry>());
    g_DesktopManager.CloseDesktop(NK_LOCAL_ROOT);
    EXPECT_FALSE(db().IsOpen());
    int kind = 0, number = -1;
    bool target = true;
    g_DesktopManager.GetCurrentDesktop(&kind, &number, &target);
    EXPECT_EQ(kind, NK_LOCAL_ROOT);
    EXPECT_EQ(number, 0);
    EXPECT_FALSE(target);
    FolderData sel;
    g_DesktopManager.GetSelection(&sel, nullptr);
    EXPECT_EQ(sel.Kind, NK_LOCAL_ROOT);
    EXPECT_EQ(g_ItemArray.GetSize(), 0);
}

// ---- registered albums ----

TEST_F(DesktopManagerTest, RegistrationsAreNumberedWithinTheirGroup)
{
    DesktopEntry e;
    e.LocalDBName = QStringLiteral("x.mdb");
    // Folder and root kinds name places in a group, not albums, so nothing can be registered under
    // them and the answer is -1.
    EXPECT_EQ(g_DesktopManager.AddDesktopEntry(NK_LOCAL_FOLDER, e), -1);
    EXPECT_EQ(g_DesktopManager.AddDesktopEntry(NK_LOCAL_ROOT, e), -1);
    for (int i = 0; i < 3; ++i) {
        e.Path = QStringLiteral("/albums/%1/QF_desktop.mdb").arg(i + 1);
        // The result is an index from 0, while lookups count from 1: the entry added with index 1
        // is fetched below as number 2.
        EXPECT_EQ(g_DesktopManager.AddDesktopEntry(NK_LOCAL_ALBUM, e), i);
    }
    EXPECT_EQ(g_DesktopManager.AddDesktopEntry(NK_REMOVABLE_ALBUM, e), 0);

    EXPECT_EQ(g_DesktopManager.GetDesktopCount(NK_LOCAL_ALBUM), 3);
    // Counting and fetching go by the group, so folder and root kinds give the same answer as the
    // album kind, though adding under them is refused.
    EXPECT_EQ(g_DesktopManager.GetDesktopCount(NK_LOCAL_FOLDER), 3);
    EXPECT_EQ(g_DesktopManager.GetDesktopCount(NK_LOCAL_ROOT), 3);
    EXPECT_EQ(g_DesktopManager.GetDesktopCount(NK_NETWORK_ALBUM), 0);
    EXPECT_EQ(g_DesktopManager.GetDesktopCount(NK_REMOVABLE_FOLDER), 1);
    EXPECT_EQ(g_DesktopManager.GetDesktopCount(NK_SEARCH_RESULT), 0);
    // Number 0 and one past the count both give null, as does a kind that belongs to no group.
    EXPECT_EQ(g_DesktopManager.GetDesktopEntry(NK_LOCAL_ALBUM, 0), nullptr);
    EXPECT_EQ(g_DesktopManager.GetDesktopEntry(NK_LOCAL_ALBUM, 4), nullptr);
    EXPECT_EQ(g_DesktopManager.GetDesktopEntry(NK_SEARCH_RESULT, 1), nullptr);
    ASSERT_NE(g_DesktopManager.GetDesktopEntry(NK_LOCAL_FOLDER, 2), nullptr);
    EXPECT_EQ(g_DesktopManager.GetDesktopEntry(NK_LOCAL_FOLDER, 2)->Path,
        QStringLiteral("/albums/2/QF_desktop.mdb"));

    g_DesktopManager.FreeDesktopEntries();
    EXPECT_EQ(g_DesktopManager.GetDesktopCount(NK_LOCAL_ALBUM), 0);
    EXPECT_EQ(g_DesktopManager.GetDesktopCount(NK_REMOVABLE_ALBUM), 0);
}

// Four local albums are registered, the last with a local database name that leads out of its
// folder. Each removal shifts the later numbers, so the calls below use the numbers valid at that
// moment.
TEST_F(DesktopManagerTest, RemovingAnAlbumMovesTheLaterOnesDownAndDeletesItsLocalDatabase)
{
    const QStringList dirs{registerLocal(), registerLocal(), registerLocal()};
    for (int n = 1; n <= 3; ++n) {
        const DesktopEntry* e = g_DesktopManager.GetDesktopEntry(NK_LOCAL_ALBUM, n);
        // Registering makes no files, so they are made here; otherwise the missing Local001.mdb
        // would prove nothing.
        ASSERT_FALSE(CreateDesktopDB(e->Path, e->LocalDBName));
    }
    // A name from the settings that reaches outside the local database folder
    // never deletes anything.
    const QString outside = g_UserDataDir + QStringLiteral("keep.mdb");
    ASSERT_TRUE(testsupport::WriteBytes(outside, "keep"));
    DesktopEntry bad;
    bad.Path = QStringLiteral("/nowhere/QF_desktop.mdb");
    bad.LocalDBName = QStringLiteral("../keep.mdb");
    g_DesktopManager.AddDesktopEntry(NK_LOCAL_ALBUM, bad);

    EXPECT_EQ(g_DesktopManager.RemoveDesktopEntry(NK_LOCAL_ALBUM, 1), 0);
    EXPECT_FALSE(QFileInfo::exists(LocalDBPath(QStringLiteral("Local001.mdb"))));
    EXPECT_TRUE(QFileInfo::exists(LocalDBPath(QStringLiteral("Local002.mdb"))));
    EXPECT_TRUE(QFileInfo::exists(dirs[0] + QStringLiteral("/QF_desktop.mdb"))); // the album itself stays
    ASSERT_EQ(g_DesktopManager.GetDesktopCount(NK_LOCAL_ALBUM), 3);
    EXPECT_EQ(g_DesktopManager.GetDesktopEntry(NK_LOCAL_ALBUM, 1)->Path,
        dirs[1] + QStringLiteral("/QF_desktop.mdb"));
    EXPECT_EQ(g_DesktopManager.GetDesktopEntry(NK_LOCAL_ALBUM, 2)->Path,
        dirs[2] + QStringLiteral("/QF_desktop.mdb"));

    // The fourth entry has moved down to number 3. Its removal succeeds even though the file its
    // name points at is left alone.
    EXPECT_EQ(g_DesktopManager.RemoveDesktopEntry(NK_LOCAL_ALBUM, 3), 0);
    EXPECT_TRUE(QFileInfo::exists(outside));
    // Only two entries are left, so number 3 no longer exists. The result 2 means that nothing was
    // removed, as it does for number 0 and for an empty group.
    EXPECT_EQ(g_DesktopManager.RemoveDesktopEntry(NK_LOCAL_ALBUM, 3), 2);
    EXPECT_EQ(g_DesktopManager.RemoveDesktopEntry(NK_LOCAL_ALBUM, 0), 2);
    EXPECT_EQ(g_DesktopManager.RemoveDesktopEntry(NK_NETWORK_ALBUM, 1), 2);
    // A folder kind removes nothing, and keeps the album's local database.
    EXPECT_EQ(g_DesktopManager.RemoveDesktopEntry(NK_LOCAL_FOLDER, 1), 2);
    EXPECT_TRUE(QFileInfo::exists(LocalDBPath(QStringLiteral("Local002.mdb"))));
    EXPECT_EQ(g_DesktopManager.GetDesktopCount(NK_LOCAL_ALBUM), 2);
}

// ---- selection ----

TEST_F(DesktopManagerTest, SelectingAFolderRegistersItsRow)
{
    MessageRecorder boxes;
    registerLocal();
    ASSERT_TRUE(g_DesktopManager.OpenDesktop(NK_LOCAL_ALBUM, 1, false));
    const qint32 root = addFolderRow(db(), QString(), true);
    // The label is stored in the row and not given in the node, so finding it in the selection
    // shows that the row was read.
    const qint32 photos = addFolderRow(db(), QStringLiteral("Photos"), false, 0, QStringLiteral("写真"));

    ItemFilterData filter;
    filter.mode = ItemFilterData::Creator;
    filter.creator = QStringLiteral("me");

    // A known folder takes its row; an unknown one gets a new row.
    g_DesktopManager.SetSelection(node(NK_LOCAL_FOLDER, 1, QStringLiteral("Photos")), &filter);
    FolderData sel;
    ItemFilterData selFilter;
    // The selection joins two sources: number, path and label come from the row, kind and album
    // number from the node.
    g_DesktopManager.GetSelection(&sel, &selFilter);
    EXPECT_EQ(sel.FolderNo, photos);
    EXPECT_EQ(sel.Path, QStringLiteral("Photos"));
    EXPECT_EQ(sel.Label, QStringLiteral("写真"));
    EXPECT_EQ(sel.Kind, NK_LOCAL_FOLDER);
    EXPECT_EQ(sel.DesktopNo, 1);
    EXPECT_EQ(selFilter.mode, int(ItemFilterData::Creator));
    EXPECT_EQ(selFilter.creator, QStringLiteral("me"));

    g_DesktopManager.SetSelection(node(NK_LOCAL_FOLDER, 1, QStringLiteral("New/旅行")), nullptr);
    g_DesktopManager.GetSelection(&sel, &selFilter);
    // The unknown folder gets the next number, photos + 1, and the two rows that were there are
    // unchanged.
    EXPECT_EQ(folderRows(db()),
        (QStringList{QString::number(root) + u':', QString::number(photos) + QStringLiteral(":Photos"),
            QString::number(photos + 1) + QStringLiteral(":New/旅行")}));
    EXPECT_EQ(sel.FolderNo, photos + 1);
    // A null filter replaces the earlier one with None; the creator filter does not carry over to
    // the next folder.
    EXPECT_EQ(selFilter.mode, int(ItemFilterData::None));
    FolderData desktopNode;
    // The last node chosen inside an album is kept apart from the selection, which may move on to
    // a group root.
    g_DesktopManager.GetDesktopNode(&desktopNode);
    EXPECT_EQ(desktopNode.FolderNo, photos + 1);
    EXPECT_EQ(boxes.count(), 0u);

    // Selecting a root keeps the last album node.
    g_DesktopManager.SelectRoot(NK_LOCAL_ROOT);
    g_DesktopManager.GetSelection(&sel, nullptr);
    EXPECT_EQ(sel.Kind, NK_LOCAL_ROOT);
    EXPECT_EQ(sel.FolderNo, 0);
    g_DesktopManager.GetDesktopNode(&desktopNode);
    EXPECT_EQ(desktopNode.FolderNo, photos + 1);
    // Kinds that are no root select nothing.
    g_DesktopManager.SelectRoot(NK_LOCAL_ALBUM);
    g_DesktopManager.GetSelection(&sel, nullptr);
    EXPECT_EQ(sel.Kind, NK_LOCAL_ROOT);
}

// A node shown as a calendar or as search results has no folder row of its own, so its ExtFlag
// comes from the frame's settings. The value 7 serves to recognise the setting.
TEST_F(DesktopManagerTest, CalendarAndSearchNodesTakeTheSearchViewSetting)
{
    MessageRecorder boxes;
    registerLocal();
    ASSERT_TRUE(g_DesktopManager.OpenDesktop(NK_LOCAL_ALBUM, 1, false));
    m_frame.settings.SearchFolderExtFlag = 7;

    g_DesktopManager.SetSelection(node(NK_SEARCH_RESULT, 0, QString()), nullptr);
    FolderData sel;
    g_DesktopManager.GetSelection(&sel, nullptr);
    EXPECT_EQ(sel.ExtFlag, 7u);

    // With the calendar on, even an ordinary folder node is treated this way, and its number stays
    // at the 0 that node() gave it.
    m_frame.settings.m_bCalendarView = 1;
    g_DesktopManager.SetSelection(node(NK_LOCAL_FOLDER, 1, QStringLiteral("Photos")), nullptr);
    g_DesktopManager.GetSelection(&sel, nullptr);
    EXPECT_EQ(sel.ExtFlag, 7u);
    EXPECT_EQ(sel.FolderNo, 0);
    EXPECT_TRUE(folderRows(db()).isEmpty()); // neither looked up nor registered
    EXPECT_EQ(boxes.count(), 0u);
}

TEST_F(DesktopManagerTest, SelectingWithoutAnOpenDatabaseIsReported)
{
    MessageRecorder boxes;
    // The album is registered but not opened, so there is no database in which to find or add the
    // folder's row.
    registerLocal();
    g_DesktopManager.SetSelection(node(NK_LOCAL_FOLDER, 1, QStringLiteral("Photos")), nullptr);
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.lastText(), kFolderAccessFailed);
    FolderData sel;
    g_DesktopManager.GetSelection(&sel, nullptr);
    EXPECT_EQ(sel.Kind, NK_LOCAL_FOLDER); // the node is selected all the same
}

// IsCurrentFolderGone does two things: it reports whether the selected folder's row is missing,
// and when the row is there it refreshes the selection from it. The rows are changed behind the
// manager's back to show both.
TEST_F(DesktopManagerTest, IsCurrentFolderGoneRereadsTheSelectedRow)
{
    registerLocal();
    ASSERT_TRUE(g_DesktopManager.OpenDesktop(NK_LOCAL_ALBUM, 1, false));
    g_DesktopManager.SetSelection(node(NK_LOCAL_FOLDER, 1, QStringLiteral("Photos")), nullptr);
    FolderData sel;
    g_DesktopManager.GetSelection(&sel, nullptr);
    db().Execute(QStringLiteral("UPDATE FolderMST SET Label = ? WHERE FolderNo = ?"),
        {COleVariant(QStringLiteral("新しい名前")), COleVariant(sel.FolderNo)});

    EXPECT_FALSE(g_DesktopManager.IsCurrentFolderGone());
    g_DesktopManager.GetSelection(&sel, nullptr);
    EXPECT_EQ(sel.Label, QStringLiteral("新しい名前"));
    // Kind and album number are not part of the row, so rereading it must carry them over from the
    // old selection.
    EXPECT_EQ(sel.Kind, NK_LOCAL_FOLDER);
    EXPECT_EQ(sel.DesktopNo, 1);

    db().Execute(QStringLiteral("DELETE FROM FolderMST"));
    EXPECT_TRUE(g_DesktopManager.IsCurrentFolderGone());

    const struct {
        int kind;
        bool gone;
    } others[] = {{NK_NONE, false}, {NK_LOCAL_ROOT, false}, {NK_REMOVABLE_ROOT, false},
        {NK_SEARCH_RESULT, false}, {0x8001, true}, {NK_LOCAL | NK_ALBUM_CLASS, true}};
    m_frame.settings.m_bCalendarView = 1; // no row lookups for these nodes
    for (const auto& o : others) {
        g_DesktopManager.SetSelection(node(o.kind, 0, QString()), nullptr);
        EXPECT_EQ(g_DesktopManager.IsCurrentFolderGone(), o.gone) << o.kind;
    }
}

// The pane is refreshed through whatever view the frame offers at the time of the call. The first
// call, without a view, must simply return; the single recorded redisplay comes from the second
// one.
TEST_F(DesktopManagerTest, RefreshDataPaneRedisplaysTheSelectionOnTheKnownView)
{
    m_frame.withView = false;
    g_DesktopManager.RefreshDataPane(); // no view yet: nothing to do
    FakeMainView& view = m_frame.view;
    m_frame.withView = true;
    g_DesktopManager.SelectRoot(NK_NETWORK_ROOT);
    g_DesktopManager.RefreshDataPane();
    ASSERT_EQ(view.redisplayed.size(), 1);
    EXPECT_EQ(view.redisplayed[0].Kind, NK_NETWORK_ROOT);
}

TEST_F(DesktopManagerTest, EmptyingTheItemListTellsTheViewWhichEntriesWent)
{
    registerLocal();
    for (qint32 itemNo : {31, 7, 12}) {
        auto e = std::make_unique<ItemEntry>();
        // The numbers are out of order on purpose, so that the check below can tell list order
        // from sorted order.
        e->Item.ItemNo = itemNo;
        g_ItemArray.SetAtGrow(g_ItemArray.GetSize(), std::move(e));
    }
    ASSERT_TRUE(g_DesktopManager.OpenDesktop(NK_LOCAL_ALBUM, 1, false));
    EXPECT_EQ(g_ItemArray.GetSize(), 0);
    // One call carries all the numbers, in the order of the list, rather than one call per entry.
    ASSERT_EQ(m_frame.view.removed.size(), 1);
    EXPECT_EQ(m_frame.view.removed[0], (QList<qint32>{31, 7, 12}));

    // Nothing shown, nothing to tell.
    g_DesktopManager.CloseDesktop(NK_NONE);
    EXPECT_EQ(m_frame.view.removed.size(), 1);
}

// ---- folder rows ----

TEST_F(DesktopManagerTest, LookupFolderMatchesThePathExactly)
{
    registerLocal();
    ASSERT_TRUE(g_DesktopManager.OpenDesktop(NK_LOCAL_ALBUM, 1, false));
    // Full-width letters and, in the next row, a quote and a bar: text that a loose comparison or
    // SQL put together by hand would get wrong.
    const qint32 a = addFolderRow(db(), QStringLiteral("Trip/ａｂｃ"));
    const qint32 b = addFolderRow(db(), QStringLiteral("it's|here"));

    const struct {
        QString path;
        qint32 folderNo; // -1: not found
    } cases[] = {
        {QStringLiteral("Trip/ａｂｃ"), a},
        // Folder names are case-sensitive on disk: another case is another folder.
        {QStringLiteral("trip/ａｂｃ"), -1},
        {QStringLiteral("Trip/ＡＢＣ"), -1},
        {QStringLiteral("it's|here"), b},
        {QStringLiteral("IT'S|HERE"), -1},
        {QStringLiteral("Trip"), -1},
    };
    for (const auto& c : cases) {
        FolderData n = node(NK_LOCAL_FOLDER, 1, c.path);
        // A number no row has. A lookup that may not add rows must leave it alone when it finds
        // nothing, so 99 has to survive.
        n.FolderNo = 99;
        // LookupFolder returns true for failure. The null database stands for the current album's,
        // and the last argument forbids adding a missing row.
        const bool failed = g_DesktopManager.LookupFolder(nullptr, n, true);
        EXPECT_EQ(failed, c.folderNo == -1) << c.path.toStdString();
        EXPECT_EQ(n.FolderNo, c.folderNo == -1 ? 99 : c.folderNo) << c.path.toStdString();
        EXPECT_EQ(n.Kind, NK_LOCAL_FOLDER);
    }
    EXPECT_EQ(folderRows(db()).size(), 2);

    // Registering: the new row takes the node's row part.
    FolderData n = node(NK_LOCAL_FOLDER, 1, QStringLiteral("Trip"));
    n.Label = QStringLiteral("旅");
    // With the last argument false the missing row is added. The node gets the new row's number
    // and keeps its album number.
    EXPECT_FALSE(g_DesktopManager.LookupFolder(&db(), n, false));
    EXPECT_EQ(n.FolderNo, b + 1);
    EXPECT_EQ(n.DesktopNo, 1);
    EXPECT_EQ(folderRows(db()).last(), QString::number(b + 1) + QStringLiteral(":Trip"));
}

// Covers insertions that fail, for length and for any other reason. In each case the node must end
// with number -1, so that no caller can take it for a registered folder.
TEST_F(DesktopManagerTest, AFolderWhoseRowCannotBeAddedIsNeverTakenForRegistered)
{
    MessageRecorder boxes;
    registerLocal();
    ASSERT_TRUE(g_DesktopManager.OpenDesktop(NK_LOCAL_ALBUM, 1, false));
    const qint32 root = addFolderRow(db(), QString(), true);
    // The longest path a row keeps whole, and one byte more: a cut path would no
    // longer name its folder, so each look would add another row and a purge of
    // missing folders would delete them with their items.
    const QString fits = QStringLiteral("深").repeated(511) + u'x';
    // In UTF-8, fits takes 511 * 3 + 1 = 1534 bytes and tooLong 1535. The wide path takes 500 * 3
    // + 12 * 4 = 1548 bytes, although it has 512 characters just like fits; counting characters
    // would therefore let it through.
    const QString tooLong = fits + u'y';
    const QString tooLongWide = QStringLiteral("写").repeated(500) + QStringLiteral("😀").repeated(12);

    FolderData n = node(NK_LOCAL_FOLDER, 1, fits);
    EXPECT_FALSE(g_DesktopManager.LookupFolder(nullptr, n, false));
    EXPECT_EQ(n.FolderNo, root + 1);
    // The number is cleared and the same path looked up again. It must find the row just added and
    // not add a second one, which is where a shortened path would fail.
    n.FolderNo = 0;
    EXPECT_FALSE(g_DesktopManager.LookupFolder(nullptr, n, false));
    EXPECT_EQ(n.FolderNo, root + 1);

    for (const QString& path : {tooLong, tooLongWide}) {
        n = node(NK_LOCAL_FOLDER, 1, path);
        // A number that must not survive: a failed insertion sets -1, whereas a lookup that may
        // not add leaves the number as it was.
        n.FolderNo = 5;
        EXPECT_TRUE(g_DesktopManager.LookupFolder(nullptr, n, false));
        EXPECT_EQ(n.FolderNo, -1);
        EXPECT_EQ(db().m_strError, kDbErrFolderPathTooLong);
        FolderData renamed = n;
        renamed.FolderNo = root + 1;
        // Giving an existing row such a path is refused as well. The row keeps its old path, as
        // the SyncFolderList call further down shows by still finding fits under root + 1.
        EXPECT_FALSE(db().UpdateFolder(renamed));
    }
    EXPECT_EQ(folderRows(db()).size(), 2);

    // Selecting such a folder says why, and the selection names no folder row.
    g_DesktopManager.SetSelection(node(NK_LOCAL_FOLDER, 1, tooLong), nullptr);
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.lastText(), kDbErrFolderPathTooLong);
    FolderData sel;
    g_DesktopManager.GetSelection(&sel, nullptr);
    EXPECT_EQ(sel.FolderNo, -1);
    EXPECT_EQ(folderRows(db()).size(), 2);

    // Any other failed insertion is a failure too, for one node or many.
    boxes.clear();
    // The trigger makes the engine reject every new folder row, a failure that has nothing to do
    // with the path's length.
    db().Execute(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE INSERT ON FolderMST BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    n = node(NK_LOCAL_FOLDER, 1, QStringLiteral("New"));
    EXPECT_TRUE(g_DesktopManager.LookupFolder(nullptr, n, false));
    EXPECT_EQ(n.FolderNo, -1);
    g_DesktopManager.SetSelection(node(NK_LOCAL_FOLDER, 1, QStringLiteral("New")), nullptr);
    ASSERT_EQ(boxes.count(), 1u);
    // The message for the length is kept for that one cause; other failures get the general one.
    EXPECT_EQ(boxes.lastText(), kFolderAccessFailed);
    g_DesktopManager.GetSelection(&sel, nullptr);
    EXPECT_EQ(sel.FolderNo, -1);
    FolderData known = node(NK_LOCAL_FOLDER, 1, fits);
    FolderData added = node(NK_LOCAL_FOLDER, 1, QStringLiteral("Other"));
    // One failed insertion makes the whole call report failure, but the known node beside it still
    // receives its number.
    EXPECT_TRUE(g_DesktopManager.SyncFolderList(nullptr, {&known, &added}, false));
    EXPECT_EQ(known.FolderNo, root + 1);
    EXPECT_EQ(added.FolderNo, -1);
    EXPECT_EQ(folderRows(db()).size(), 2);
}

// SyncFolderList does for many nodes what LookupFolder does for one. The difference lies in a
// missing row when adding is forbidden: here the node is marked with -1 and the call still
// succeeds.
TEST_F(DesktopManagerTest, SyncFolderListMatchesAddsOrMarksEveryNode)
{
    registerLocal();
    ASSERT_TRUE(g_DesktopManager.OpenDesktop(NK_LOCAL_ALBUM, 1, false));
    const qint32 a = addFolderRow(db(), QStringLiteral("A"));
    FolderData n1 = node(NK_LOCAL_FOLDER, 1, QStringLiteral("A"));
    FolderData n2 = node(NK_LOCAL_FOLDER, 1, QStringLiteral("B"));
    FolderData n3 = node(NK_LOCAL_FOLDER, 1, QStringLiteral("B"));
    FolderData lower = node(NK_LOCAL_FOLDER, 1, QStringLiteral("a"));

    EXPECT_FALSE(g_DesktopManager.SyncFolderList(nullptr, {&n1, &n2, &lower}, true));
    EXPECT_EQ(n1.FolderNo, a);
    EXPECT_EQ(n1.Path, QStringLiteral("A"));
    EXPECT_EQ(n2.FolderNo, -1);
    EXPECT_EQ(lower.FolderNo, -1); // another case is another folder
    EXPECT_EQ(folderRows(db()).size(), 1);

    // Rows added during the walk are not matched again: "B" is added twice.
    EXPECT_FALSE(g_DesktopManager.SyncFolderList(&db(), {&n1, &n2, &n3}, false));
    // Both nodes for "B" are compared with the rows present at the start, so each gets a row: a +
    // 1 and a + 2. A caller has to pass each path once if it wants one row per folder.
    EXPECT_EQ(n2.FolderNo, a + 1);
    EXPECT_EQ(n3.FolderNo, a + 2);
    EXPECT_EQ(folderRows(db()).size(), 3);

    g_DesktopManager.CloseDesktop(NK_NONE);
    // The null database means the current album's, and none is open now, so the call fails.
    EXPECT_TRUE(g_DesktopManager.SyncFolderList(nullptr, {&n1}, true));
}

// Two albums are registered and the second is opened, so that the album number 2 must come from
// the manager's current album and cannot be a default.
TEST_F(DesktopManagerTest, CompleteFolderDataGivesTheKindInTheCurrentAlbum)
{
    registerLocal();
    registerLocal();
    ASSERT_TRUE(g_DesktopManager.OpenDesktop(NK_LOCAL_ALBUM, 2, false));
    const qint32 root = addFolderRow(db(), QString(), true);
    const qint32 sub = addFolderRow(db(), QStringLiteral("Sub"), false, 0, QStringLiteral("下"));

    FolderData f;
    // The number is all that is given. The row supplies the rest, and its Desktop flag decides
    // between the album kind for the root and the folder kind for other rows.
    f.FolderNo = root;
    g_DesktopManager.CompleteFolderData(f);
    EXPECT_EQ(f.Kind, NK_LOCAL_ALBUM);
    EXPECT_EQ(f.DesktopNo, 2);
    EXPECT_TRUE(f.Desktop);
    f = FolderData();
    f.FolderNo = sub;
    g_DesktopManager.CompleteFolderData(f);
    EXPECT_EQ(f.Kind, NK_LOCAL_FOLDER);
    EXPECT_EQ(f.Label, QStringLiteral("下"));
    // A missing row leaves the record as it was and reads as a folder.
    f = FolderData();
    f.FolderNo = 77;
    f.Label = QStringLiteral("kept");
    g_DesktopManager.CompleteFolderData(f);
    EXPECT_EQ(f.FolderNo, 77);
    EXPECT_EQ(f.Label, QStringLiteral("kept"));
    EXPECT_EQ(f.Kind, NK_LOCAL_FOLDER);
}

// ---- disk paths ----

TEST_F(DesktopManagerTest, GetFolderPathResolvesLocalAndNetworkNodes)
{
    const QString dir = registerLocal();
    DesktopEntry net;
    // Neither this folder nor the subfolders in the table are created: for local and network nodes
    // the path is worked out without looking at the disk.
    net.Path = QStringLiteral("/mnt/share/album/QF_desktop.mdb");
    net.LocalDBName = nextLocalName();
    g_DesktopManager.AddDesktopEntry(NK_NETWORK_ALBUM, net);

    const struct {
        const char* name;
        FolderData node;
        int result;
        QString path;
    } cases[] = {
        {"local root", node(NK_LOCAL_ALBUM, 1, QString(), true), FP_OK, dir},
        {"local subfolder", node(NK_LOCAL_FOLDER, 1, QStringLiteral("Photos")), FP_OK,
            dir + QStringLiteral("/Photos")},
        {"group bits", node(NK_LOCAL | NK_ALBUM_CLASS | NK_SUBFOLDER | 0x08, 1, QStringLiteral("a/b")), FP_OK,
            dir + QStringLiteral("/a/b")},
        {"network subfolder", node(NK_NETWORK_FOLDER, 1, QStringLiteral("x y")), FP_OK,
            QStringLiteral("/mnt/share/album/x y")},
        {"nothing", node(NK_NONE, 1, QString()), FP_NO_NODE, QString()},
        {"search results", node(NK_SEARCH_RESULT, 1, QString()), FP_NO_NODE, QString()},
        {"group root", node(NK_LOCAL_ROOT, 1, QString()), FP_GROUP_ROOT, QString()},
        {"no album class", node(NK_LOCAL | NK_SUBFOLDER, 1, QString()), FP_NOT_ALBUM, QString()},
        {"no group", node(NK_ALBUM_CLASS | NK_SUBFOLDER, 1, QString()), FP_NO_GROUP, QString()},
        {"album bits missing", node(NK_LOCAL | NK_ALBUM_CLASS, 1, QString()), FP_NO_GROUP, QString()},
        {"unregistered", node(NK_LOCAL_FOLDER, 2, QStringLiteral("x")), FP_NOT_REGISTERED, QString()},
        {"climbing out", node(NK_LOCAL_FOLDER, 1, QStringLiteral("a/../../etc")), FP_UNSAFE_PATH, QString()},
        {"absolute", node(NK_NETWORK_FOLDER, 1, QStringLiteral("/etc")), FP_UNSAFE_PATH, QString()},
    };
    for (const auto& c : cases) {
        QString path = QStringLiteral("unchanged");
        EXPECT_EQ(g_DesktopManager.GetFolderPath(c.node, &path, false), c.result) << c.name;
        // A failure must leave the caller's string as it was, so a result other than FP_OK says
        // that the path holds nothing new.
        EXPECT_EQ(path, c.result == FP_OK ? c.path : QStringLiteral("unchanged")) << c.name;
        // The path may be null for a caller that wants just the result code; the answer has to be
        // the same.
        EXPECT_EQ(g_DesktopManager.GetFolderPath(c.node, nullptr, false), c.result) << c.name;
    }
}

// These calls return folders with a closing "/", ready for a file name to be appended, whereas
// GetFolderPath returns them without it. Failure is false with the string untouched, or an empty
// string where the path is the return value.
TEST_F(DesktopManagerTest, FolderDirectoriesByNumberAndSelection)
{
    const QString dir = registerLocal();
    ASSERT_TRUE(g_DesktopManager.OpenDesktop(NK_LOCAL_ALBUM, 1, false));
    const qint32 root = addFolderRow(db(), QString(), true);
    const qint32 sub = addFolderRow(db(), QStringLiteral("2024/夏"));
    // A row whose path climbs out of the album can exist in the database; it is refused when it is
    // turned into a disk path.
    const qint32 bad = addFolderRow(db(), QStringLiteral("../outside"));

    QString path;
    EXPECT_TRUE(g_DesktopManager.GetFolderDirByNo(sub, &path, false));
    EXPECT_EQ(path, dir + QStringLiteral("/2024/夏/"));
    EXPECT_TRUE(g_DesktopManager.GetFolderDirByNo(root, &path, false));
    EXPECT_EQ(path, dir + u'/');
    // A number without a row resolves to the album root.
    EXPECT_TRUE(g_DesktopManager.GetFolderDirByNo(999, &path, false));
    EXPECT_EQ(path, dir + u'/');
    path = QStringLiteral("unchanged");
    EXPECT_FALSE(g_DesktopManager.GetFolderDirByNo(bad, &path, false));
    EXPECT_EQ(path, QStringLiteral("unchanged"));

    EXPECT_EQ(g_DesktopManager.GetCurrentAlbumDir(false), dir + u'/');
    g_DesktopManager.SetSelection(node(NK_LOCAL_FOLDER, 1, QStringLiteral("2024/夏")), nullptr);
    EXPECT_EQ(g_DesktopManager.GetSelectedFolderDir(false), dir + QStringLiteral("/2024/夏/"));
    g_DesktopManager.SelectRoot(NK_LOCAL_ROOT);
    EXPECT_EQ(g_DesktopManager.GetSelectedFolderDir(false), QString());

    g_DesktopManager.CloseDesktop(NK_NONE);
    EXPECT_EQ(g_DesktopManager.GetCurrentAlbumDir(false), QString());
}

// The folder is resolved from the item's row, and for an ordinary picture the file itself must
// exist too. A stack has no file of its own, so its folder is enough.
TEST_F(DesktopManagerTest, GetItemFolderTestsTheFileOfSingleItemsOnly)
{
    const QString dir = registerLocal();
    ASSERT_TRUE(g_DesktopManager.OpenDesktop(NK_LOCAL_ALBUM, 1, false));
    addFolderRow(db(), QString(), true);
    const qint32 sub = addFolderRow(db(), QStringLiteral("Sub"));
    ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("/Sub")));
    ASSERT_TRUE(testsupport::WriteBytes(dir + QStringLiteral("/Sub/it's.jpg"), "x"));
    // This file does exist just above the subfolder. The item titled "../secret" is therefore
    // refused for leaving its folder and not for a missing file.
    ASSERT_TRUE(testsupport::WriteBytes(dir + QStringLiteral("/secret.jpg"), "x"));
    const qint32 present = addItemRow(db(), sub, QStringLiteral("it's"), QStringLiteral("jpg"), IT_PICTURE);
    const qint32 deleted = addItemRow(db(), sub, QStringLiteral("gone"), QStringLiteral("jpg"), IT_PICTURE);
    const qint32 stack = addItemRow(db(), sub, QStringLiteral("stack"), QString(), IT_STACK);
    const qint32 climbing
        = addItemRow(db(), sub, QStringLiteral("../secret"), QStringLiteral("jpg"), IT_PICTURE);

    const struct {
        const char* name;
        qint32 itemNo;
        bool ok;
    } cases[] = {
        {"file present", present, true},
        {"file deleted", deleted, false},
        {"stack without a file", stack, true},
        {"title leaving the folder", climbing, false},
        {"no such item", 9999, false},
    };
    for (const auto& c : cases) {
        ItemData item;
        QString folder;
        EXPECT_EQ(g_DesktopManager.GetItemFolder(c.itemNo, &item, &folder, false), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(folder, dir + QStringLiteral("/Sub/")) << c.name;
            EXPECT_EQ(item.ItemNo, c.itemNo) << c.name;
        }
    }
    ItemData item;
    QString folder;
    ASSERT_TRUE(g_DesktopManager.GetItemFolder(present, &item, &folder, false));
    EXPECT_EQ(item.Title, QStringLiteral("it's"));
    // The item record may be left out when just the folder is wanted.
    EXPECT_TRUE(g_DesktopManager.GetItemFolder(present, nullptr, &folder, false));

    // A calendar day of the album (its kind carries 0x1000 instead of the album
    // class) still finds the item's folder: the day's items open from there.
    g_DesktopManager.SetCurrentDesktop(0x1000 | (NK_LOCAL_ALBUM & 0xFF), 1, false);
    folder.clear();
    EXPECT_TRUE(g_DesktopManager.GetItemFolder(present, nullptr, &folder, false));
    EXPECT_EQ(folder, dir + QStringLiteral("/Sub/"));
    // Puts the album's real kind back, so that the close in TearDown finds the manager as
    // OpenDesktop left it.
    g_DesktopManager.SetCurrentDesktop(NK_LOCAL_ALBUM, 1, false);
}

// ---- removable media ----

class RemovableMediaTest : public DesktopManagerTest
{
protected:
    // Shown to the user as two groups of four hexadecimal digits, 1A2B-3C4D, in the prompt for the
    // medium.
    static constexpr quint32 kSerial = 0x1A2B3C4D;
    void SetUp() override
    {
        // The base comes first: it sets the per-user folder in which the album's database is made,
        // and its reset would wipe out an album registered earlier.
        DesktopManagerTest::SetUp();
        m_number = registerRemovable(kSerial, QStringLiteral("CARD"));
        // Two folders that can serve as mount points. Neither is mounted here; each test decides
        // which medium lies where.
        m_card = testsupport::MakeTempDir(QStringLiteral("media"));
        m_other = testsupport::MakeTempDir(QStringLiteral("media"));
    }
    FolderData folder(const QString& path) const { return node(NK_REMOVABLE_FOLDER, m_number, path); }

    int m_number = 0;
    QString m_card;
    QString m_other;
};

// The medium is recognised by its serial on a suitable drive, not by its place. Four mounts are
// offered, and the three wrong ones come first, so taking the first mount or the first matching
// serial would fail.
TEST_F(RemovableMediaTest, TheMediumIsFoundOnWhicheverMountHoldsIt)
{
    // A fixed disk and a floppy with the same serial do not count.
    m_volumes.mount(testsupport::MakeTempDir(QStringLiteral("disk")), kSerial, DRIVE_FIXED);
    m_volumes.mount(testsupport::MakeTempDir(QStringLiteral("floppy")), kSerial, DRIVE_REMOVABLE,
        QStringLiteral("/dev/fd0"));
    m_volumes.mount(m_other, 0x11112222, DRIVE_REMOVABLE);
    m_volumes.mount(m_card, kSerial, DRIVE_REMOVABLE);

    QString path;
    EXPECT_EQ(g_DesktopManager.GetFolderPath(folder(QStringLiteral("DCIM/100")), &path, false), FP_OK);
    EXPECT_EQ(path, m_card + QStringLiteral("/DCIM/100"));
    // The mount point found is remembered with a closing "/", although the folder path handed out
    // has none.
    EXPECT_EQ(g_DesktopManager.m_strMediumRoot, m_card + u'/');
    EXPECT_EQ(
        g_DesktopManager.GetFolderPath(node(NK_REMOVABLE_ALBUM, m_number, QString(), true), &path, false),
        FP_OK);
    EXPECT_EQ(path, m_card);

    // The medium moves to another reader: the new mount becomes the remembered one.
    m_volumes.mounted.clear();
    // The old mount point stays in use with another card in it. The remembered place must
    // therefore be checked by serial again; trusting it would give a path on the wrong card.
    m_volumes.mount(m_card, 0x33334444, DRIVE_REMOVABLE);
    // A disc drive counts as a place for the medium too, not just a removable disk.
    m_volumes.mount(m_other, kSerial, DRIVE_CDROM);
    EXPECT_EQ(g_DesktopManager.GetFolderPath(folder(QStringLiteral("DCIM")), &path, false), FP_OK);
    EXPECT_EQ(path, m_other + QStringLiteral("/DCIM"));
    EXPECT_EQ(g_DesktopManager.m_strMediumRoot, m_other + u'/');
    EXPECT_TRUE(m_frame.prompts.isEmpty());
}

// Follows the flag m_bMediaPromptCancelled: a cancelled prompt sets it, later requests then fail
// without asking, and opening an album clears it.
TEST_F(RemovableMediaTest, ACancelledPromptHoldsUntilAnotherAlbumIsOpened)
{
    QString path;
    // Without the prompt flag nobody is asked.
    EXPECT_EQ(g_DesktopManager.GetFolderPath(folder(QStringLiteral("DCIM")), &path, false), FP_NO_MEDIUM);
    EXPECT_TRUE(m_frame.prompts.isEmpty());

    // The fake frame has been given no answer, which acts as a cancel.
    EXPECT_EQ(g_DesktopManager.GetFolderPath(folder(QStringLiteral("DCIM")), &path, true), FP_NO_MEDIUM);
    ASSERT_EQ(m_frame.prompts.size(), 1);
    EXPECT_EQ(m_frame.prompts[0].serial, QStringLiteral("1A2B-3C4D"));
    EXPECT_EQ(m_frame.prompts[0].label, QStringLiteral("CARD"));
    EXPECT_EQ(m_frame.settings.m_bMediaPromptCancelled, 1);
    EXPECT_EQ(g_DesktopManager.GetFolderPath(folder(QStringLiteral("DCIM")), &path, true), FP_NO_MEDIUM);
    EXPECT_EQ(m_frame.prompts.size(), 1);

    // Opening the album (closing the one before) lets the next request ask again.
    registerLocal();
    // Local album 1 and the removable album are numbered in separate groups, so both can be number
    // 1.
    ASSERT_TRUE(g_DesktopManager.OpenDesktop(NK_LOCAL_ALBUM, 1, false));
    ASSERT_TRUE(g_DesktopManager.OpenDesktop(NK_REMOVABLE_ALBUM, m_number, false));
    EXPECT_EQ(m_frame.settings.m_bMediaPromptCancelled, 0);
    // The user inserts the medium and confirms.
    m_frame.answers = {IDOK};
    // The card is mounted while the prompt is up, so the manager has to search the volumes again
    // after the answer.
    m_frame.onPrompt = [this] { m_volumes.mount(m_card, kSerial, DRIVE_REMOVABLE); };
    EXPECT_EQ(g_DesktopManager.GetFolderPath(folder(QStringLiteral("DCIM")), &path, true), FP_OK);
    EXPECT_EQ(path, m_card + QStringLiteral("/DCIM"));
    EXPECT_EQ(m_frame.prompts.size(), 2);
}

// The folder's row carries serial 5 and the root row the medium's own. The album node takes the
// root's, while the selection keeps the 5 from its row. The root is added second, so taking the
// first row would not pass.
TEST_F(RemovableMediaTest, SelectingARemovableFolderTakesTheSerialOfTheRootRow)
{
    ASSERT_TRUE(g_DesktopManager.OpenDesktop(NK_REMOVABLE_ALBUM, m_number, false));
    addFolderRow(db(), QStringLiteral("DCIM"), false, 5);
    addFolderRow(db(), QString(), true, kSerial);
    g_DesktopManager.SetSelection(node(NK_REMOVABLE_FOLDER, m_number, QStringLiteral("DCIM")), nullptr);
    FolderData desktopNode;
    g_DesktopManager.GetDesktopNode(&desktopNode);
    EXPECT_EQ(desktopNode.Path, QStringLiteral("DCIM"));
    EXPECT_EQ(desktopNode.MediaID, kSerial);
    FolderData sel;
    g_DesktopManager.GetSelection(&sel, nullptr);
    EXPECT_EQ(sel.MediaID, 5u);
}

// ---- removal of vanished folders ----

TEST_F(DesktopManagerTest, PurgeRemovesOnlyFoldersGoneFromALocalDisk)
{
    const QString dir = registerLocal();
    const QString share = testsupport::MakeTempDir(QStringLiteral("share"));
    // "Kept" is the one folder that really exists. The other rows added below have no folder in
    // the album and differ in why it is missing.
    ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("/Kept")));
    // A subfolder that is a mount point of an unreachable share keeps its row.
    m_volumes.mount(dir + QStringLiteral("/Net"), 0, DRIVE_REMOTE);
    m_volumes.mount(dir + QStringLiteral("/Disc"), 0, DRIVE_CDROM);
    {
        ASSERT_TRUE(g_DesktopManager.OpenDesktop(NK_LOCAL_ALBUM, 1, false));
        addFolderRow(db(), QString(), true);
        addFolderRow(db(), QStringLiteral("Kept"));
        // This folder lies on the album's own fixed disk and is not there, so it is the plain case
        // for removal, along with "Gone/Deeper" and the item inside it.
        const qint32 gone = addFolderRow(db(), QStringLiteral("Gone"));
        addItemRow(db(), gone, QStringLiteral("a"), QStringLiteral("jpg"), IT_PICTURE);
        addFolderRow(db(), QStringLiteral("Gone/Deeper"));
        addFolderRow(db(), QStringLiteral("Net/x"));
        addFolderRow(db(), QStringLiteral("Disc/y"));
        // A path that leads out of the album cannot be checked against it, and its row is kept.
        addFolderRow(db(), QStringLiteral("../") + QFileInfo(share).fileName());
        g_DesktopManager.CloseDesktop(NK_NONE);
    }
    MessageRecorder boxes;
    // Another album is current: the purge opens this one on its own.
    registerLocal();
    ASSERT_TRUE(g_DesktopManager.OpenDesktop(NK_LOCAL_ALBUM, 2, false));
    g_DesktopManager.PurgeMissingFolders(NK_LOCAL_ALBUM, 1);
    EXPECT_EQ(boxes.count(), 0u);
    int kind = 0, number = 0;
    // The purge must not switch albums: the second one is still current and its database still
    // open.
    g_DesktopManager.GetCurrentDesktop(&kind, &number);
    EXPECT_EQ(number, 2);
    EXPECT_TRUE(db().IsOpen());

    ASSERT_TRUE(g_DesktopManager.OpenDesktop(NK_LOCAL_ALBUM, 1, false));
    QStringList paths;
    // Each row reads "number:path". Taking everything after the first colon gives the path whole
    // even if it contained another colon.
    for (const QString& row : folderRows(db()))
        paths << row.section(u':', 1);
    EXPECT_EQ(paths,
        (QStringList{QString(), QStringLiteral("Kept"), QStringLiteral("Net/x"), QStringLiteral("Disc/y"),
            QStringLiteral("../") + QFileInfo(share).fileName()}));
    CDaoRecordset rs(&db());
    rs.Open(dbOpenSnapshot, QStringLiteral("SELECT count(*) FROM ItemMST"));
    EXPECT_EQ(rs.GetFieldValue(0).ToLong(), 0); // the vanished folder's items went with it
}

// A missing album root says nothing about its folders, so the purge must stop with a message
// before it judges any of them.
TEST_F(DesktopManagerTest, PurgeKeepsEverythingWhileTheAlbumCannotBeReached)
{
    // The current album's disk goes away while its database stays open: every
    // folder would look vanished.
    const QString dir = registerLocal();
    ASSERT_TRUE(g_DesktopManager.OpenDesktop(NK_LOCAL_ALBUM, 1, false));
    addFolderRow(db(), QString(), true);
    addFolderRow(db(), QStringLiteral("A"));
    ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("/A")));
    const QString away = dir + QStringLiteral("-unmounted");
    // Renaming the folder hides the album's path while the open database goes on working, since an
    // open file does not depend on its name.
    ASSERT_TRUE(QDir().rename(dir, away));

    MessageRecorder boxes;
    g_DesktopManager.PurgeMissingFolders(NK_LOCAL_ALBUM, 1);
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_TRUE(boxes.lastText().startsWith(
        QStringLiteral("アルバム「") + dir + QStringLiteral("」に接続できません。")));
    EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("削除していません")));
    EXPECT_EQ(boxes.lastCaption(), AppTitle());

    // The folder is put back before the rows are counted, so the database is read with its files
    // in place again.
    ASSERT_TRUE(QDir().rename(away, dir));
    EXPECT_EQ(folderRows(db()).size(), 2);

    // Nothing happens for an unregistered album or a kind that is no album.
    boxes.clear();
    g_DesktopManager.PurgeMissingFolders(NK_LOCAL_ALBUM, 5);
    g_DesktopManager.PurgeMissingFolders(NK_LOCAL_FOLDER, 1);
    EXPECT_EQ(boxes.count(), 0u);
    EXPECT_EQ(folderRows(db()).size(), 2);
}

// Runs the same purge twice, without and with the card. Without it the three rows stay and the
// message names the card's label; with it just "Gone" is removed, because "DCIM" is found on the
// card.
TEST_F(RemovableMediaTest, PurgeWorksOnTheMountedMediumOnly)
{
    ASSERT_TRUE(g_DesktopManager.OpenDesktop(NK_REMOVABLE_ALBUM, m_number, false));
    addFolderRow(db(), QString(), true, kSerial);
    addFolderRow(db(), QStringLiteral("DCIM"));
    addFolderRow(db(), QStringLiteral("Gone"));
    ASSERT_TRUE(QDir().mkpath(m_card + QStringLiteral("/DCIM")));

    MessageRecorder boxes;
    g_DesktopManager.PurgeMissingFolders(NK_REMOVABLE_ALBUM, m_number);
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_TRUE(boxes.lastText().startsWith(QStringLiteral("アルバム「CARD」に接続できません。")));
    // The purge reports the missing medium but does not ask the user to insert it.
    EXPECT_TRUE(m_frame.prompts.isEmpty());
    EXPECT_EQ(folderRows(db()).size(), 3);

    m_volumes.mount(m_card, kSerial, DRIVE_REMOVABLE);
    boxes.clear();
    g_DesktopManager.PurgeMissingFolders(NK_REMOVABLE_ALBUM, m_number);
    EXPECT_EQ(boxes.count(), 0u);
    QStringList paths;
    for (const QString& row : folderRows(db()))
        paths << row.section(u':', 1);
    EXPECT_EQ(paths, (QStringList{QString(), QStringLiteral("DCIM")}));
}

} // namespace
