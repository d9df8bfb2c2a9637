// Opening and closing an album database: the user's connection row, files in
// use by another process, failures that must change nothing, and the damage
// handling with its backup copy.
#include "platform/dao/daojournal.h"
#include "platform/dao/daorecordset.h"
#include "platform/dao/daoworkspace.h"
#include "store/db/albumdbfiles.h"
#include "store/db/dbdatabase.h"
#include "store/db/dbviewrows.h"
#include "store/db/storedtext.h"
#include "store/records/records.h"
#include "store/services/repairprogress.h"
#include "store/system/userfolders.h"
#include "support/dao_testutil.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using daotest::QueryNumber;
using daotest::RunScript;
using testsupport::MessageRecorder;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

namespace {

const QString kUser = QStringLiteral("host:o'brien|\"%_[*");
const QString kCaption = QStringLiteral("管理ファイル");
const QString kInUseExclusively = QStringLiteral(
    "管理ファイルをオープンできません。管理ファイルが他のアプリケーションで開かれています。");
const QString kInUseShared
    = QStringLiteral("管理ファイルをオープンできません。管理ファイルが排他モードで開かれています。");
const QString kCannotOpen = QStringLiteral("管理ファイルをオープンできません。\n");
const QString kDamaged = QStringLiteral("管理ファイルが何らかの原因で壊れました。復旧作業を行います。");
const QString kRepaired
    = QStringLiteral("管理ファイルを修復しました。\nアプリケーションを再起動してください。");
const QString kUseBackup
    = QStringLiteral("管理ファイルを修復できませんでした。\nバックアップの管理ファイルを使用します。");
const QString kRestart = QStringLiteral("アプリケーションを再起動してください。");
const QString kRecreate
    = QStringLiteral("管理ファイルを修復できませんでした。\nデスクトップを作り直してください。");
const QString kRebuiltVersion = QStringLiteral("次の情報は読み取れなかったため、新しい管理ファイルの初期値で"
                                               "作り直しました。\n\nバージョン情報 (SysEnv)");

QStringList textsOf(const MessageRecorder& r)
{
    QStringList out;
    for (const MessageRequest& m : r.messages())
        out << m.text;
    return out;
}

bool allCaptioned(const MessageRecorder& r)
{
    for (const MessageRequest& m : r.messages())
        if (m.caption != kCaption || (m.type & MB_TYPEMASK) != MB_OK)
            return false;
    return true;
}

// When this test program runs as the second process of a test, the role named in
// the environment is played once the test main has set up its private home, and
// the process ends before any test runs.
class SecondProcessRole : public ::testing::Environment
{
public:
    void SetUp() override
    {
        const QByteArray role = qgetenv("ORRINDA_ALBUMDB_ROLE");
        if (role.isEmpty())
            return;
        const QString path = qEnvironmentVariable("ORRINDA_ALBUMDB_PATH");
        const QString local = qEnvironmentVariable("ORRINDA_ALBUMDB_LOCAL");
        if (role == "hold") {
            // Holds the album open until its standard input ends.
            CdbDatabase db;
            std::printf(
                "HOLDING %d\n", int(db.OpenDatabase(QStringLiteral("other:user"), local, path, false)));
            std::fflush(stdout);
            char line[16];
            while (std::fgets(line, sizeof line, stdin)) { }
            (void)db.CloseDatabase(); // the helper process ends here
        } else if (role == "nofiles") {
            // Opens the album when no file can be opened at all, as when the
            // system's limit is reached or the medium answers no more.
            MessageRecorder boxes;
            CdbDatabase db;
            int lowestFree = 0;
            while (::fcntl(lowestFree, F_GETFD) != -1)
                ++lowestFree;
            rlimit saved{};
            ::getrlimit(RLIMIT_NOFILE, &saved);
            rlimit tight = saved;
            tight.rlim_cur = rlim_t(lowestFree);
            ::setrlimit(RLIMIT_NOFILE, &tight);
            const bool ok = db.OpenDatabase(kUser, local, path, false);
            ::setrlimit(RLIMIT_NOFILE, &saved);
            std::printf("RESULT %d\n", int(ok));
            for (const MessageRequest& m : boxes.messages())
                std::printf(
                    "BOX %s\n", QString(m.caption + u'|' + m.text).replace(u'\n', u'~').toUtf8().constData());
        }
        std::fflush(stdout);
        // Ends here, before the tests, so the private home goes by hand.
        QDir(testsupport::TestRoot()).removeRecursively();
        std::_Exit(0);
    }
};
const auto* const g_secondProcessRole = ::testing::AddGlobalTestEnvironment(new SecondProcessRole);

QProcessEnvironment roleEnvironment(const char* role, const QString& path, const QString& local)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORRINDA_ALBUMDB_ROLE"), QString::fromLatin1(role));
    env.insert(QStringLiteral("ORRINDA_ALBUMDB_PATH"), path);
    env.insert(QStringLiteral("ORRINDA_ALBUMDB_LOCAL"), local);
    return env;
}

class DbDatabaseOpen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = {g_ProgramDir, g_UserDataDir};
        g_ProgramDir
            = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../src")).absolutePath() + u'/';
        g_UserDataDir = testsupport::MakeTempDir(QStringLiteral("user")) + u'/';
        m_dir = testsupport::MakeTempDir(QStringLiteral("album"));
        m_path = m_dir + QStringLiteral("/アルバム 'a|b\"%_[*.mdb");
        m_local = LocalDBPath(QStringLiteral("Local001.mdb"));
        ASSERT_FALSE(CreateDesktopDB(m_path, QStringLiteral("Local001.mdb")));
    }
    void TearDown() override
    {
        g_ProgramDir = m_saved[0];
        g_UserDataDir = m_saved[1];
    }

    void addItems(const QString& path, int count)
    {
        for (int i = 0; i < count; ++i)
            RunScript(
                path, "INSERT INTO ItemMST (FolderNo, Title, Ext, ItemType) VALUES (1, 'item', 'jpg', 5);");
    }

    QStringList files() const { return QDir(m_dir).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    QStringList m_saved;
    QString m_dir;
    QString m_path;
    QString m_local;
};

// Whether a table holds the same rows in two database files.
bool sameRows(const QString& a, const QString& b, const char* table);

// Bytes of a file with one byte changed.
void patchByte(const QString& path, qint64 offset, char value)
{
    QByteArray bytes = ReadBytes(path);
    ASSERT_LT(offset, bytes.size());
    bytes[offset] = value;
    ASSERT_TRUE(WriteBytes(path, bytes));
}

} // namespace

TEST_F(DbDatabaseOpen, KeepsOneConnectionRowPerUserAndRemovesItOnClose)
{
    const QByteArray stored = EncodeDbText(kUser).toUtf8();
    // A row left behind by this user's program that ended without closing, and
    // another user's, each with lock rows.
    RunScript(m_path,
        "INSERT INTO Connection (ID, UserName, ConnectedDate) VALUES (5, '" + stored
            + "', 100.0);"
              "INSERT INTO Connection (ID, UserName, ConnectedDate) VALUES (6, 'other:user', 100.0);"
              "INSERT INTO ItemLock VALUES (5, 1), (6, 2);"
              "INSERT INTO FolderLock VALUES (5, 1), (6, 3);");
    MessageRecorder boxes;
    const COleDateTime before = COleDateTime::GetCurrentTime();
    {
        CdbDatabase db;
        ASSERT_TRUE(db.OpenDatabase(kUser, m_local, m_path, false)) << qPrintable(db.m_strError);
        EXPECT_TRUE(db.IsExclusive());
        EXPECT_EQ(db.m_nUserID, 5);
        EXPECT_EQ(db.m_strUserName, EncodeDbText(kUser));
        EXPECT_EQ(db.GetItemDataFolder(), m_path);
        EXPECT_EQ(db.m_strLocalPath, m_local);
        for (CDaoRecordset* rs : std::initializer_list<CDaoRecordset*>{
                 db.m_pFolderRS.get(), db.m_pItemRS.get(), db.m_pItemTextRS.get(), db.m_pNoRS.get()}) {
            ASSERT_NE(rs, nullptr);
            EXPECT_FALSE(rs->IsOpen());
        }
        ASSERT_NE(db.m_pView, nullptr);
        EXPECT_FALSE(db.m_pView->IsOpen());

        CDaoRecordset rs(&db);
        rs.Open(
            dbOpenSnapshot, QStringLiteral("SELECT ID, UserName, ConnectedDate FROM Connection ORDER BY ID"));
        ASSERT_EQ(rs.GetRecordCount(), 2);
        EXPECT_EQ(rs.GetFieldValue(1).ToString(), EncodeDbText(kUser));
        EXPECT_GE(rs.GetFieldValue(2).ToDate().m_dt, before.m_dt - 1.0 / 86400);
        rs.Open(dbOpenSnapshot,
            QStringLiteral("SELECT group_concat(UserID) FROM (SELECT UserID FROM ItemLock "
                           "UNION ALL SELECT UserID FROM FolderLock)"));
        EXPECT_EQ(rs.GetFieldValue(0).ToString(), QStringLiteral("6,6"));
        rs.Close();

        EXPECT_TRUE(db.CloseDatabase());
        EXPECT_FALSE(db.IsOpen());
        EXPECT_EQ(db.m_pFolderRS, nullptr);
        EXPECT_TRUE(db.m_strPath.isEmpty());
        EXPECT_TRUE(db.m_strLocalPath.isEmpty());
    }
    EXPECT_EQ(QueryNumber(m_path, "SELECT count(*) FROM Connection"), 1);
    EXPECT_EQ(QueryNumber(m_path, "SELECT ID FROM Connection"), 6);

    // A new user gets a new row, numbered by the engine; the destructor closes.
    {
        CdbDatabase db;
        ASSERT_TRUE(db.OpenDatabase(QStringLiteral("host:新しい人"), m_local, m_path, false));
        EXPECT_EQ(db.m_nUserID, 7);
    }
    EXPECT_EQ(QueryNumber(m_path, "SELECT count(*) FROM Connection"), 1);
    EXPECT_EQ(boxes.count(), 0u);
}

TEST_F(DbDatabaseOpen, MissingOrEmptyPathsAreRefusedWithoutAMessage)
{
    QDir().mkdir(m_dir + QStringLiteral("/folder.mdb"));
    const QString missing = m_dir + QStringLiteral("/missing.mdb");
    const struct {
        QString local;
        QString path;
        bool quiet;
        const char* error;
    } cases[] = {
        {QString(), m_path, false, "空文字列が指定されました"},
        {m_local, QString(), true, "空文字列が指定されました"},
        {m_local, missing, false, "管理ファイルが存在していません。"},
        {m_dir + QStringLiteral("/none.mdb"), m_path, false, "管理ファイルが存在していません。"},
        {m_local, m_dir + QStringLiteral("/folder.mdb"), false, "管理ファイルが存在していません。"},
        {m_local, missing, true, "(untouched)"},
    };
    MessageRecorder boxes;
    for (const auto& c : cases) {
        CdbDatabase db;
        db.m_strError = QStringLiteral("(untouched)");
        EXPECT_FALSE(db.OpenDatabase(kUser, c.local, c.path, c.quiet));
        EXPECT_EQ(db.m_strError, QString::fromUtf8(c.error)) << qPrintable(c.path);
        EXPECT_FALSE(db.IsOpen());
    }
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_EQ(boxes.count(), 0u);
}

TEST_F(DbDatabaseOpen, VersionOtherThanTwoIsStampedWithoutUpgrade)
{
    for (int version : {1, 4, 3}) {
        SCOPED_TRACE(version);
        RunScript(m_path,
            "UPDATE SysEnv SET DatabaseVersion = " + QByteArray::number(version)
                + ", ApplicationVersion = '1.0';");
        const qint64 columns = QueryNumber(m_path, "SELECT count(*) FROM pragma_table_info('SearchHit')");
        {
            CdbDatabase db;
            ASSERT_TRUE(db.OpenDatabase(kUser, m_local, m_path, false)) << qPrintable(db.m_strError);
        }
        EXPECT_EQ(QueryNumber(m_path, "SELECT DatabaseVersion FROM SysEnv"), 3);
        EXPECT_EQ(QueryNumber(m_path, "SELECT ApplicationVersion = '1.0' FROM SysEnv"), 1);
        EXPECT_EQ(QueryNumber(m_path, "SELECT count(*) FROM pragma_table_info('SearchHit')"), columns);
    }

    // Without a version row the album could never open: it takes the damage
    // path, and with no backup beside it the row comes from the album
    // template, the file itself going aside (before, it was set aside with
    // nothing in its place).
    addItems(m_path, 3);
    RunScript(m_path, "DELETE FROM SysEnv;");
    MessageRecorder boxes;
    CdbDatabase db;
    EXPECT_FALSE(db.OpenDatabase(kUser, m_local, m_path, false));
    EXPECT_FALSE(db.IsOpen());
    EXPECT_EQ(textsOf(boxes), QStringList({kDamaged, kRepaired, kRebuiltVersion}));
    EXPECT_EQ(QueryNumber(DamagedDBPath(m_path), "SELECT count(*) FROM Connection"), 0);
    EXPECT_EQ(QueryNumber(DamagedDBPath(m_path), "SELECT count(*) FROM SysEnv"), 0);
    EXPECT_EQ(QueryNumber(m_path, "SELECT count(*) FROM ItemMST"), 3);
    EXPECT_EQ(QueryNumber(m_path, "SELECT DatabaseVersion FROM SysEnv"), 3);
}

TEST_F(DbDatabaseOpen, ReadOnlyFileIsMadeWritableAndOpens)
{
    QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    CdbDatabase db;
    ASSERT_TRUE(db.OpenDatabase(kUser, m_local, m_path, false)) << qPrintable(db.m_strError);
    EXPECT_TRUE(QFile::permissions(m_path) & QFileDevice::WriteOwner);
    EXPECT_TRUE(db.CanUpdate());
}

TEST_F(DbDatabaseOpen, AnAlbumWithoutTheThumbnailHeaderIndexGetsItWhenOpenedForWriting)
{
    const char* indexed
        = "SELECT count(*) FROM pragma_index_info('ThumbMST_Header') WHERE (seqno, name) IN "
          "(VALUES (0, 'ItemNo'), (1, 'ThumbDateTime'), (2, 'ThumbSizeX'), (3, 'ThumbSizeY'))";
    ASSERT_EQ(QueryNumber(m_path, indexed), 4); // a new album has it from the template
    RunScript(m_path,
        "DROP INDEX ThumbMST_Header; INSERT INTO ThumbMST VALUES (1, 45000.5, 160, 120, x'0102'), "
        "(2, 45000.25, 80, 60, x'03');");

    // Opened only to read (a medium), it stays as it is.
    {
        CdbDatabase db;
        ASSERT_TRUE(db.OpenForReading(m_path));
        EXPECT_TRUE(db.CloseDatabase());
    }
    EXPECT_EQ(QueryNumber(m_path, indexed), 0);

    {
        CdbDatabase db;
        ASSERT_TRUE(db.OpenDatabase(kUser, m_local, m_path, false)) << qPrintable(db.m_strError);
    }
    EXPECT_EQ(QueryNumber(m_path, indexed), 4);
    EXPECT_EQ(
        QueryNumber(m_path, "SELECT count(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'"), 1);
    EXPECT_EQ(
        QueryNumber(m_path, "SELECT count(*) FROM ThumbMST INDEXED BY ThumbMST_Header WHERE ItemNo > 0"), 2);

    // Once there, an open changes no schema.
    const qint64 schema = QueryNumber(m_path, "PRAGMA schema_version");
    {
        CdbDatabase db;
        ASSERT_TRUE(db.OpenDatabase(kUser, m_local, m_path, false)) << qPrintable(db.m_strError);
    }
    EXPECT_EQ(QueryNumber(m_path, "PRAGMA schema_version"), schema);

    // A name taken by something else costs the album nothing but the index.
    RunScript(m_path, "DROP INDEX ThumbMST_Header; CREATE VIEW ThumbMST_Header AS SELECT 1 AS x;");
    MessageRecorder boxes;
    CdbDatabase db;
    ASSERT_TRUE(db.OpenDatabase(kUser, m_local, m_path, false)) << qPrintable(db.m_strError);
    EXPECT_EQ(boxes.count(), 0u);
    ASSERT_TRUE(db.FirstFolderView(1)) << qPrintable(db.m_strError);
    EXPECT_TRUE(db.EndView());
    EXPECT_TRUE(db.CloseDatabase());
    EXPECT_EQ(QueryNumber(m_path, "SELECT count(*) FROM sqlite_master WHERE name = 'ThumbMST_Header'"), 1);
}

TEST_F(DbDatabaseOpen, AlbumInUseElsewhereGetsItsMessageAndNothingChanges)
{
    // Held by another process.
    {
        QProcess holder;
        holder.setProcessEnvironment(roleEnvironment("hold", m_path, m_local));
        holder.start(QCoreApplication::applicationFilePath(), {});
        ASSERT_TRUE(holder.waitForStarted(30000));
        QByteArray out;
        while (!out.contains("HOLDING") && holder.waitForReadyRead(30000))
            out += holder.readAllStandardOutput();
        ASSERT_TRUE(out.contains("HOLDING 1")) << out.constData();

        const QByteArray before = ReadBytes(m_path);
        const QStringList filesBefore = files();
        MessageRecorder boxes;
        CdbDatabase db;
        EXPECT_FALSE(db.OpenDatabase(kUser, m_local, m_path, false));
        EXPECT_FALSE(db.IsOpen());
        EXPECT_EQ(textsOf(boxes), QStringList({kInUseExclusively}));
        EXPECT_TRUE(allCaptioned(boxes));
        EXPECT_EQ(ReadBytes(m_path), before);
        EXPECT_EQ(files(), filesBefore);

        holder.closeWriteChannel();
        ASSERT_TRUE(holder.waitForFinished(30000));
        EXPECT_EQ(holder.exitCode(), 0);
    }
    // The holder removed its own connection row when it closed.
    EXPECT_EQ(QueryNumber(m_path, "SELECT count(*) FROM Connection"), 0);

    // In the middle of being read by another user.
    {
        sqlite3* reader = nullptr;
        ASSERT_EQ(
            sqlite3_open_v2(QFile::encodeName(m_path).constData(), &reader, SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM ItemMST;", nullptr, nullptr, nullptr),
            SQLITE_OK);
        const QByteArray before = ReadBytes(m_path);
        MessageRecorder boxes;
        CdbDatabase db;
        EXPECT_FALSE(db.OpenDatabase(kUser, m_local, m_path, false));
        EXPECT_EQ(textsOf(boxes), QStringList({kInUseShared}));
        EXPECT_TRUE(allCaptioned(boxes));
        sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(reader);
        EXPECT_EQ(ReadBytes(m_path), before);
    }
    // Free again: it opens.
    CdbDatabase db;
    EXPECT_TRUE(db.OpenDatabase(kUser, m_local, m_path, false)) << qPrintable(db.m_strError);
}

TEST_F(DbDatabaseOpen, FileThatCannotBeOpenedIsReportedAndLeftAlone)
{
    addItems(m_path, 3);
    WriteBytes(BackupDBPath(m_path), ReadBytes(AlbumTemplatePath()));
    const QByteArray before = ReadBytes(m_path);
    const QStringList filesBefore = files();

    QProcess child;
    child.setProcessEnvironment(roleEnvironment("nofiles", m_path, m_local));
    child.start(QCoreApplication::applicationFilePath(), {});
    ASSERT_TRUE(child.waitForFinished(30000));
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    QStringList lines;
    for (const QString& line : out.split(u'\n', Qt::SkipEmptyParts))
        if (line.startsWith(QLatin1String("RESULT ")) || line.startsWith(QLatin1String("BOX ")))
            lines << line;
    ASSERT_EQ(lines.size(), 2) << qPrintable(out);
    EXPECT_EQ(lines[0], QStringLiteral("RESULT 0"));
    // One box, with the failure's own text; no repair, no backup taken.
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("BOX 管理ファイル|管理ファイルをオープンできません。~")))
        << qPrintable(lines[1]);
    EXPECT_GT(lines[1].size(), QStringLiteral("BOX 管理ファイル|管理ファイルをオープンできません。~").size());

    EXPECT_EQ(ReadBytes(m_path), before);
    EXPECT_EQ(files(), filesBefore);
    CdbDatabase db;
    EXPECT_TRUE(db.OpenDatabase(kUser, m_local, m_path, false)) << qPrintable(db.m_strError);
}

TEST_F(DbDatabaseOpen, DamagedFileIsSetAsideAndTheBackupTakesItsPlace)
{
    // A sound album as the backup, with items of its own.
    addItems(m_path, 2);
    const QByteArray sound = ReadBytes(m_path);

    auto notADatabase = [](const QString& path) {
        WriteBytes(path, QByteArray("This is no database at all. ").repeated(300));
    };
    // The header is sound, the table of the schema is not.
    auto damagedSchema = [&](const QString& path) {
        WriteBytes(path, sound);
        patchByte(path, 100, 0x00);
    };
    struct Case {
        const char* what;
        std::function<void(const QString&)> damage;
        bool backup;
        bool olderAside;
        // The rows read from the pages with the backup's schema: as many items
        // as the backup, so the repair is kept and the backup stays.
        bool repaired;
    };
    const Case cases[] = {
        {"not a database, with a backup", notADatabase, true, false, false},
        {"not a database, no backup", notADatabase, false, false, false},
        {"damaged schema, with a backup and an older damaged file", damagedSchema, true, true, true},
        // Without a backup the album's template lends the schema.
        {"damaged schema, no backup, an older damaged file", damagedSchema, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& f : files())
            QFile::remove(m_dir + u'/' + f);
        c.damage(m_path);
        const QByteArray damaged = ReadBytes(m_path);
        if (c.backup)
            WriteBytes(BackupDBPath(m_path), sound);
        if (c.olderAside)
            WriteBytes(DamagedDBPath(m_path), "older damaged file");

        MessageRecorder boxes;
        CdbDatabase db;
        EXPECT_FALSE(db.OpenDatabase(kUser, m_local, m_path, false));
        EXPECT_FALSE(db.IsOpen());
        EXPECT_TRUE(allCaptioned(boxes));
        // Never deleted: set aside in place of the older one.
        EXPECT_EQ(ReadBytes(DamagedDBPath(m_path)), damaged);
        if (c.repaired) {
            EXPECT_EQ(textsOf(boxes), QStringList({kDamaged, kRepaired}));
            EXPECT_EQ(ReadBytes(BackupDBPath(m_path)), c.backup ? sound : QByteArray());
            EXPECT_EQ(QueryNumber(m_path, "SELECT count(*) FROM ItemMST"), 2);
            EXPECT_EQ(QueryNumber(m_path, "SELECT DatabaseVersion FROM SysEnv"), 3);
            CdbDatabase again;
            EXPECT_TRUE(again.OpenDatabase(kUser, m_local, m_path, false)) << qPrintable(again.m_strError);
            continue;
        }
        EXPECT_FALSE(QFileInfo::exists(BackupDBPath(m_path)));
        if (c.backup) {
            EXPECT_EQ(textsOf(boxes), QStringList({kDamaged, kUseBackup, kRestart}));
            EXPECT_EQ(ReadBytes(m_path), sound);
            // The user's next open finds the backup's album.
            CdbDatabase again;
            EXPECT_TRUE(again.OpenDatabase(kUser, m_local, m_path, false)) << qPrintable(again.m_strError);
        } else {
            EXPECT_EQ(textsOf(boxes), QStringList({kDamaged, kRecreate}));
            EXPECT_FALSE(QFileInfo::exists(m_path));
        }
    }
}

// A damaged file that a process left with its write-ahead log beside it: the
// log goes aside with the file, for the engine would replay it into the backup
// put under the name.
TEST_F(DbDatabaseOpen, TheLogOfADamagedFileGoesAsideWithItAndNeverIntoTheBackup)
{
    addItems(m_path, 2);
    const QByteArray sound = ReadBytes(m_path);
    // A log of the same album with three more rows, as a process that ended
    // without closing it leaves one.
    const QString other = m_dir + QStringLiteral("/other.mdb");
    ASSERT_TRUE(WriteBytes(other, sound));
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(other).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr),
        SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw,
                  "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                  "INSERT INTO ItemMST (FolderNo, Title, Ext, ItemType) VALUES (1, 'late', 'jpg', 5);"
                  "INSERT INTO ItemMST (FolderNo, Title, Ext, ItemType) VALUES (1, 'late', 'jpg', 5);"
                  "INSERT INTO ItemMST (FolderNo, Title, Ext, ItemType) VALUES (1, 'late', 'jpg', 5);",
                  nullptr, nullptr, nullptr),
        SQLITE_OK);
    const QByteArray log = ReadBytes(other + QStringLiteral("-wal"));
    sqlite3_close(raw);
    ASSERT_FALSE(log.isEmpty());

    WriteBytes(m_path, QByteArray("This is no database at all. ").repeated(300));
    WriteBytes(m_path + QStringLiteral("-wal"), log);
    WriteBytes(BackupDBPath(m_path), sound);
    MessageRecorder boxes;
    CdbDatabase db;
    EXPECT_FALSE(db.OpenDatabase(kUser, m_local, m_path, false));
    // The log's pages hold all five items: the repair keeps them, with the
    // version and folder rows the overwritten file lost taken from the backup,
    // which stays as it was.
    EXPECT_EQ(textsOf(boxes), QStringList({kDamaged, kRepaired}));
    EXPECT_EQ(ReadBytes(BackupDBPath(m_path)), sound);
    EXPECT_FALSE(QFileInfo::exists(m_path + QStringLiteral("-wal")));
    // Kept aside with the damaged file where the engine left it at all (the
    // engine folds a log it can read into the file as it opens it).
    EXPECT_TRUE(QFileInfo(DamagedDBPath(m_path)).isFile());
    const QString asideLog = DamagedDBPath(m_path) + QStringLiteral("-wal");
    if (QFileInfo::exists(asideLog)) {
        EXPECT_EQ(ReadBytes(asideLog), log);
    }
    CdbDatabase again;
    ASSERT_TRUE(again.OpenDatabase(kUser, m_local, m_path, false)) << qPrintable(again.m_strError);
    ASSERT_TRUE(again.CloseDatabase());
    EXPECT_EQ(QueryNumber(m_path, "SELECT count(*) FROM ItemMST"), 5);
    EXPECT_EQ(QueryNumber(m_path, "SELECT count(*) FROM ItemMST WHERE Title = 'late'"), 3);
    // The log never went into the backup.
    EXPECT_EQ(QueryNumber(BackupDBPath(m_path), "SELECT count(*) FROM ItemMST"), 2);
}

// A file whose pages are sound but whose content no open can use (a table
// missing, a view in a table's place, no version row, a trigger that refuses
// the open's own row) takes the damage path too, and the sound backup beside
// it takes its place, with the same messages.
TEST_F(DbDatabaseOpen, ContentNoOpenCanUseTakesTheDamagePath)
{
    addItems(m_path, 2);
    const QByteArray sound = ReadBytes(m_path);
    const struct {
        const char* what;
        const char* script;
    } cases[] = {
        {"empty version table", "DELETE FROM SysEnv;"},
        {"version table as a view",
            "ALTER TABLE SysEnv RENAME TO Old; CREATE VIEW SysEnv AS SELECT * FROM Old;"},
        {"no version table", "DROP TABLE SysEnv;"},
        {"no connection table", "DROP TABLE Connection;"},
        {"no item table", "DROP TABLE ItemMST;"},
        {"a trigger refuses the connection row",
            "CREATE TRIGGER no BEFORE INSERT ON Connection BEGIN SELECT RAISE(ABORT, 'no'); END;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& f : files())
            QFile::remove(m_dir + u'/' + f);
        WriteBytes(m_path, sound);
        RunScript(m_path, c.script);
        const QByteArray damaged = ReadBytes(m_path);
        WriteBytes(BackupDBPath(m_path), sound);

        MessageRecorder boxes;
        {
            CdbDatabase db;
            EXPECT_FALSE(db.OpenDatabase(kUser, m_local, m_path, false));
            EXPECT_FALSE(db.IsOpen());
        }
        EXPECT_TRUE(allCaptioned(boxes));
        EXPECT_EQ(ReadBytes(DamagedDBPath(m_path)), damaged);
        if (QByteArray(c.what) == "empty version table") {
            // Rows lost from a file the engine reads as sound are damage to
            // salvage: the items stay, the version row comes from the backup.
            EXPECT_EQ(textsOf(boxes), QStringList({kDamaged, kRepaired}));
            EXPECT_TRUE(sameRows(m_path, BackupDBPath(m_path), "SysEnv"));
            EXPECT_TRUE(sameRows(m_path, BackupDBPath(m_path), "ItemMST"));
            EXPECT_FALSE(NeedsFolderCheck(m_path));
            boxes.clear();
            CdbDatabase again;
            EXPECT_TRUE(again.OpenDatabase(kUser, m_local, m_path, false)) << qPrintable(again.m_strError);
            EXPECT_EQ(boxes.count(), 0u);
            continue;
        }
        EXPECT_EQ(textsOf(boxes), QStringList({kDamaged, kUseBackup, kRestart}));
        EXPECT_EQ(ReadBytes(m_path), sound);
        // The files added after the backup are taken back in by the next
        // look at the album.
        EXPECT_TRUE(NeedsFolderCheck(m_path));
        ClearFolderCheckMark(m_path);
        boxes.clear();
        CdbDatabase again;
        EXPECT_TRUE(again.OpenDatabase(kUser, m_local, m_path, false)) << qPrintable(again.m_strError);
        EXPECT_EQ(boxes.count(), 0u);
    }
}

TEST_F(DbDatabaseOpen, RepairableDamageIsRepairedAndTheRowsKept)
{
    addItems(m_path, 3);
    // The version table over many pages, one of them in the middle damaged: the
    // first read of the table fails, and the repair saves every other page.
    RunScript(m_path,
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) "
        "INSERT INTO SysEnv (DatabaseVersion, ApplicationName) SELECT 3, hex(randomblob(400)) FROM n;");
    const qint64 pageSize = QueryNumber(m_path, "PRAGMA page_size");
    const qint64 leaf = QueryNumber(m_path,
        "SELECT pageno FROM dbstat WHERE name = 'SysEnv' AND pagetype = 'leaf' ORDER BY path LIMIT 1 OFFSET "
        "5");
    ASSERT_GT(leaf, 1);
    patchByte(m_path, (leaf - 1) * pageSize, 0x00);
    const QByteArray damaged = ReadBytes(m_path);

    MessageRecorder boxes;
    {
        CdbDatabase db;
        EXPECT_FALSE(db.OpenDatabase(kUser, m_local, m_path, false));
        EXPECT_FALSE(db.IsOpen());
    }
    EXPECT_EQ(textsOf(boxes), QStringList({kDamaged, kRepaired}));
    EXPECT_TRUE(allCaptioned(boxes));
    // The damaged file is never deleted: what the repair could not read may
    // still be taken from it.
    EXPECT_EQ(ReadBytes(DamagedDBPath(m_path)), damaged);
    EXPECT_EQ(
        QueryNumber(m_path, "SELECT count(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'"), 1);
    EXPECT_EQ(QueryNumber(m_path, "SELECT count(*) FROM ItemMST"), 3);

    // The user's next open finds the repaired album.
    boxes.clear();
    CdbDatabase db;
    EXPECT_TRUE(db.OpenDatabase(kUser, m_local, m_path, false)) << qPrintable(db.m_strError);
    EXPECT_EQ(boxes.count(), 0u);
}

// True when another connection can take the file's exclusive lock at once.
bool lockable(const QString& path)
{
    sqlite3* other = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &other, SQLITE_OPEN_READWRITE, nullptr)
        != SQLITE_OK) {
        sqlite3_close(other);
        return false;
    }
    const bool ok = sqlite3_exec(other, "BEGIN EXCLUSIVE; COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(other);
    return ok;
}

TEST_F(DbDatabaseOpen, AFailureAfterTheFileWasOpenedClosesItAndSaysWhy)
{
    // A table the open writes to is missing: the open gets as far as the
    // connection row, then takes the damage path. Without a backup the file is
    // set aside, and nothing is left open or locked.
    RunScript(m_path, "DROP TABLE Connection;");
    const QByteArray damaged = ReadBytes(m_path);
    MessageRecorder boxes;
    CdbDatabase db;
    EXPECT_FALSE(db.OpenDatabase(kUser, m_local, m_path, false));
    EXPECT_FALSE(db.m_strError.isEmpty());
    EXPECT_FALSE(db.IsOpen());
    EXPECT_EQ(db.m_pFolderRS, nullptr);
    EXPECT_EQ(textsOf(boxes), QStringList({kDamaged, kRecreate}));
    EXPECT_TRUE(allCaptioned(boxes));
    EXPECT_EQ(ReadBytes(DamagedDBPath(m_path)), damaged);
    EXPECT_TRUE(lockable(DamagedDBPath(m_path)));
    EXPECT_TRUE(db.CloseDatabase());
}

TEST_F(DbDatabaseOpen, AReadOnlyAlbumSaysWhyAndStaysClosed)
{
    // A file whose write permission cannot be given back; only root can make one
    // that way here.
    if (::geteuid() != 0 || QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), m_path}) != 0)
        GTEST_SKIP() << "needs root and chattr to make a file that cannot be written";
    MessageRecorder boxes;
    CdbDatabase db;
    const bool opened = db.OpenDatabase(kUser, m_local, m_path, false);
    QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_path});
    EXPECT_FALSE(opened);
    EXPECT_FALSE(db.IsOpen());
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_TRUE(boxes.lastText().startsWith(
        kCannotOpen + QStringLiteral("データベースまたはオブジェクトが読み取り専用のため、更新できません。")))
        << qPrintable(boxes.lastText());
    EXPECT_FALSE(QFileInfo::exists(DamagedDBPath(m_path)));
    EXPECT_TRUE(db.OpenDatabase(kUser, m_local, m_path, false)) << qPrintable(db.m_strError);
}

namespace {

// Makes the first leaf page of a table unreadable (its page type byte).
void damageTable(const QString& path, const char* table, int leaf = 0)
{
    const qint64 pageSize = QueryNumber(path, "PRAGMA page_size");
    const qint64 page = QueryNumber(path,
        QByteArray("SELECT pageno FROM dbstat WHERE name = '") + table
            + "' AND pagetype = 'leaf' ORDER BY path LIMIT 1 OFFSET " + QByteArray::number(leaf));
    ASSERT_GT(page, 1);
    patchByte(path, (page - 1) * pageSize, 0x00);
}

} // namespace

TEST_F(DbDatabaseOpen, DamageMetWhileTheAlbumIsInUseClosesItAndItsNextOpenRepairsIt)
{
    // Items over many pages; the open reads none of them.
    RunScript(m_path,
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
        "INSERT INTO ItemMST (FolderNo, Title, Ext, ItemType) SELECT 1, hex(randomblob(60)), 'jpg', 5 FROM "
        "n;");
    damageTable(m_path, "ItemMST", 3);

    MessageRecorder boxes;
    {
        CdbDatabase db;
        ASSERT_TRUE(db.OpenDatabase(kUser, m_local, m_path, false)) << qPrintable(db.m_strError);
        EXPECT_FALSE(CDaoDatabase::IsMarkedDamaged(m_path));
        int count = 0;
        EXPECT_FALSE(db.CountFolderItems(1, count));
        EXPECT_FALSE(db.m_strError.isEmpty());
        // Closed at once, and marked on disk for the next open.
        EXPECT_FALSE(db.IsOpen());
        EXPECT_TRUE(CDaoDatabase::IsMarkedDamaged(m_path));
        EXPECT_FALSE(db.FirstFolderItem(1));
        // The user is told once, after the failing call, not inside it.
        EXPECT_EQ(boxes.count(), 0u);
        QCoreApplication::processEvents();
        EXPECT_EQ(textsOf(boxes), QStringList{kDamaged});
        boxes.clear();
        EXPECT_TRUE(lockable(m_path));
        // The damaged file is no backup.
        CdbDatabase other;
        EXPECT_FALSE(other.CompactDesktopDB(m_path));
        EXPECT_FALSE(QFileInfo::exists(BackupDBPath(m_path)));
    }

    // The mark outlives the process: a new object takes the damage path.
    {
        CdbDatabase db;
        EXPECT_FALSE(db.OpenDatabase(kUser, m_local, m_path, false));
        EXPECT_FALSE(db.IsOpen());
    }
    EXPECT_EQ(textsOf(boxes), QStringList({kDamaged, kRepaired}));
    EXPECT_FALSE(CDaoDatabase::IsMarkedDamaged(m_path));
    EXPECT_EQ(
        QueryNumber(m_path, "SELECT count(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'"), 1);
    const qint64 kept = QueryNumber(m_path, "SELECT count(*) FROM ItemMST");
    EXPECT_GT(kept, 200);
    EXPECT_LT(kept, 300);

    boxes.clear();
    CdbDatabase db;
    ASSERT_TRUE(db.OpenDatabase(kUser, m_local, m_path, false)) << qPrintable(db.m_strError);
    int count = 0;
    EXPECT_TRUE(db.CountFolderItems(1, count)) << qPrintable(db.m_strError);
    EXPECT_EQ(count, kept);
    EXPECT_EQ(boxes.count(), 0u);
}

TEST_F(DbDatabaseOpen, DamageAnywhereInTheOpenTakesTheDamagePath)
{
    // Many users' connection rows; the page the open's lookup of this user's row
    // reads is damaged.
    RunScript(m_path,
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
        "INSERT INTO Connection (UserName, ConnectedDate) SELECT 'user' || i || hex(randomblob(40)), 1.0 "
        "FROM n;");
    damageTable(m_path, "Connection", 1);

    MessageRecorder boxes;
    {
        CdbDatabase db;
        EXPECT_FALSE(db.OpenDatabase(kUser, m_local, m_path, false));
        EXPECT_FALSE(db.IsOpen());
    }
    EXPECT_EQ(textsOf(boxes), QStringList({kDamaged, kRepaired}));
    EXPECT_TRUE(allCaptioned(boxes));
    EXPECT_TRUE(lockable(m_path));
    EXPECT_FALSE(CDaoDatabase::IsMarkedDamaged(m_path));

    boxes.clear();
    CdbDatabase db;
    EXPECT_TRUE(db.OpenDatabase(kUser, m_local, m_path, false)) << qPrintable(db.m_strError);
    EXPECT_EQ(boxes.count(), 0u);
}

TEST_F(DbDatabaseOpen, AVersionRowTheRepairCannotReadComesFromTheBackupOrTheTemplate)
{
    addItems(m_path, 2);
    const QByteArray sound = ReadBytes(m_path);
    // The version table's only page is unreadable: the repair keeps the table
    // without its row, and such an album would never open.
    const qint64 pageSize = QueryNumber(m_path, "PRAGMA page_size");
    const qint64 root = QueryNumber(m_path, "SELECT rootpage FROM sqlite_master WHERE name = 'SysEnv'");
    ASSERT_GT(root, 1);

    for (const bool backup : {true, false}) {
        SCOPED_TRACE(backup ? "with a backup" : "no backup");
        for (const QString& f : files())
            QFile::remove(m_dir + u'/' + f);
        WriteBytes(m_path, sound);
        patchByte(m_path, (root - 1) * pageSize, 0x00);
        const QByteArray damaged = ReadBytes(m_path);
        if (backup)
            WriteBytes(BackupDBPath(m_path), sound);

        MessageRecorder boxes;
        {
            CdbDatabase db;
            EXPECT_FALSE(db.OpenDatabase(kUser, m_local, m_path, false));
            EXPECT_FALSE(db.IsOpen());
        }
        EXPECT_TRUE(allCaptioned(boxes));
        EXPECT_EQ(ReadBytes(DamagedDBPath(m_path)), damaged);
        EXPECT_FALSE(CDaoDatabase::IsMarkedDamaged(m_path));
        // The version row comes from the backup, or without one from the album
        // template, which the closing message then says; the items from the
        // file, as many as the backup has: the repair is kept, a backup stays.
        EXPECT_EQ(textsOf(boxes),
            backup ? QStringList({kDamaged, kRepaired})
                   : QStringList({kDamaged, kRepaired, kRebuiltVersion}));
        EXPECT_EQ(ReadBytes(BackupDBPath(m_path)), backup ? sound : QByteArray());
        EXPECT_EQ(QueryNumber(m_path, "SELECT count(*) FROM ItemMST"), 2);
        EXPECT_EQ(QueryNumber(m_path, "SELECT DatabaseVersion FROM SysEnv"), 3);
        boxes.clear();
        CdbDatabase again;
        EXPECT_TRUE(again.OpenDatabase(kUser, m_local, m_path, false)) << qPrintable(again.m_strError);
        EXPECT_EQ(boxes.count(), 0u);
    }
}

TEST_F(DbDatabaseOpen, TestAndRepairOfAFile)
{
    const QString garbage = m_dir + QStringLiteral("/garbage.mdb");
    WriteBytes(garbage, QByteArray("garbage ").repeated(1000));
    const QString noLocks = m_dir + QStringLiteral("/nolocks.mdb");
    QFile::copy(m_path, noLocks);
    RunScript(noLocks, "DROP TABLE ItemLock;");

    CdbDatabase db;
    EXPECT_TRUE(db.TestDatabase(m_path)) << qPrintable(db.m_strError);
    EXPECT_FALSE(db.TestDatabase(garbage));
    EXPECT_FALSE(db.m_strError.isEmpty());
    EXPECT_FALSE(db.TestDatabase(noLocks));
    EXPECT_FALSE(db.IsOpen());

    // A sound file is left as it is; a file that is no database cannot be
    // repaired, and stays as it was too.
    const QByteArray before = ReadBytes(m_path);
    EXPECT_TRUE(db.RepairDatabaseFile(m_path)) << qPrintable(db.m_strError);
    EXPECT_EQ(ReadBytes(m_path), before);
    db.m_strError.clear();
    EXPECT_FALSE(db.RepairDatabaseFile(garbage));
    EXPECT_FALSE(db.m_strError.isEmpty());
    EXPECT_EQ(ReadBytes(garbage), QByteArray("garbage ").repeated(1000));
    EXPECT_FALSE(db.RepairDatabaseFile(m_dir + QStringLiteral("/missing.mdb")));
}

TEST_F(DbDatabaseOpen, ACloseThatCannotRemoveTheConnectionRowIsNoSuccess)
{
    // Removing this user's row needs room that the disk no longer has.
    RunScript(m_path,
        "CREATE TABLE Gone (Data BLOB);"
        "CREATE TRIGGER keep AFTER DELETE ON Connection BEGIN INSERT INTO Gone VALUES (randomblob(100000)); "
        "END;");
    MessageRecorder boxes;
    CdbDatabase db;
    ASSERT_TRUE(db.OpenDatabase(kUser, m_local, m_path, false)) << qPrintable(db.m_strError);
    db.Execute(QStringLiteral("PRAGMA max_page_count = 1"));
    EXPECT_FALSE(db.CloseDatabase());
    EXPECT_TRUE(db.LastErrorIsDiskFull()) << qPrintable(db.m_strError);
    // Closed all the same.
    EXPECT_FALSE(db.IsOpen());
    EXPECT_TRUE(lockable(m_path));
    EXPECT_EQ(QueryNumber(m_path, "SELECT count(*) FROM Connection"), 1);
    EXPECT_EQ(boxes.count(), 0u);

    // A close that removes its row is a success, whatever an earlier failure said.
    RunScript(m_path, "DROP TRIGGER keep;");
    ASSERT_TRUE(db.OpenDatabase(kUser, m_local, m_path, false)) << qPrintable(db.m_strError);
    EXPECT_TRUE(db.CloseDatabase()) << qPrintable(db.m_strError);
    EXPECT_EQ(QueryNumber(m_path, "SELECT count(*) FROM Connection"), 0);
}

namespace {

const QString kLostTwelve
    = QStringLiteral("12件の項目の情報を復旧できませんでした。\n"
                     "これらの項目のファイルは、フォルダを次に表示したときに登録し直されます。");

// Items with a thumbnail row each; a long comment spreads the item table over
// several pages when asked for.
void addItemsWithThumbs(const QString& path, int count, bool spread)
{
    const QByteArray comment = spread ? "hex(randomblob(200))" : "''";
    RunScript(path,
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
            + QByteArray::number(count)
            + ") INSERT INTO ItemMST (FolderNo, Title, Ext, ItemType, Comment) SELECT 1, 'p' || i, 'jpg', 5, "
            + comment
            + " FROM n;"
              "INSERT INTO ThumbMST (ItemNo, ThumbSizeX, ThumbSizeY, ThumbData) "
              "SELECT ItemNo, 4, 3, x'0102' FROM ItemMST;");
}

// Overwrites the top page of a table: with zeros, or with random bytes.
void overwriteRootPage(const QString& path, const char* table, bool random)
{
    const qint64 pageSize = QueryNumber(path, "PRAGMA page_size");
    const qint64 root
        = QueryNumber(path, QByteArray("SELECT rootpage FROM sqlite_master WHERE name = '") + table + "'");
    ASSERT_GT(root, 1);
    QByteArray bytes = ReadBytes(path);
    QByteArray page(pageSize, '\0');
    if (random)
        for (char& c : page)
            c = char(std::rand());
    bytes.replace((root - 1) * pageSize, pageSize, page);
    ASSERT_TRUE(WriteBytes(path, bytes));
}

qint64 itemRows(const QString& path)
{
    return QueryNumber(path, "SELECT count(*) FROM ItemMST");
}

qint64 orphanRows(const QString& path)
{
    return QueryNumber(
        path, "SELECT count(*) FROM ThumbMST WHERE ItemNo NOT IN (SELECT ItemNo FROM ItemMST)");
}

} // namespace

// The item table's top page lost, as a failing disk or a stray write leaves
// it: the repair reads the rows from the pages under it, and where it cannot
// (the top page was the table's only one), the backup that holds them takes
// the album's place. Whichever is used, it holds the most items either has,
// and the damaged file is kept aside.
TEST_F(DbDatabaseOpen, ARepairNeverKeepsFewerItemsThanTheBackupHolds)
{
    struct Case {
        const char* what;
        bool spread; // the item table over several pages under its top page
        bool random; // random bytes rather than zeros
        bool backup;
        qint64 items; // after the open
        QStringList boxes;
        bool backupInPlace;
    };
    const Case cases[] = {
        {"zeroed top page over 40 items, sound backup", true, false, true, 40, {kDamaged, kRepaired}, false},
        {"random top page over 40 items, sound backup", true, true, true, 40, {kDamaged, kRepaired}, false},
        {"zeroed only page of 40 items, sound backup", false, false, true, 40,
            {kDamaged, kUseBackup, kRestart}, true},
        {"zeroed top page over 40 items, no backup", true, false, false, 40, {kDamaged, kRepaired}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& f : files())
            QFile::remove(m_dir + u'/' + f);
        ASSERT_FALSE(CreateDesktopDB(m_path, QStringLiteral("Local001.mdb")));
        addItemsWithThumbs(m_path, 40, c.spread);
        ASSERT_EQ(itemRows(m_path), 40);
        const QByteArray sound = ReadBytes(m_path);
        if (c.backup) {
            ASSERT_TRUE(WriteBytes(BackupDBPath(m_path), sound));
        }
        overwriteRootPage(m_path, "ItemMST", c.random);

        MessageRecorder boxes;
        {
            // The open reads no item; the first read of them finds the damage
            // and closes the album.
            CdbDatabase db;
            ASSERT_TRUE(db.OpenDatabase(kUser, m_local, m_path, false)) << qPrintable(db.m_strError);
            int count = 0;
            EXPECT_FALSE(db.CountFolderItems(1, count));
            EXPECT_FALSE(db.IsOpen());
            QCoreApplication::processEvents();
            EXPECT_EQ(textsOf(boxes), QStringList{kDamaged});
            boxes.clear();
        }
        const QByteArray damaged = ReadBytes(m_path);
        {
            CdbDatabase db;
            EXPECT_FALSE(db.OpenDatabase(kUser, m_local, m_path, false));
        }
        EXPECT_EQ(textsOf(boxes), c.boxes);
        EXPECT_TRUE(allCaptioned(boxes));
        EXPECT_EQ(itemRows(m_path), c.items);
        EXPECT_EQ(orphanRows(m_path), 0);
        EXPECT_EQ(
            QueryNumber(m_path, "SELECT count(DISTINCT Title) FROM ItemMST WHERE Title LIKE 'p%'"), c.items);
        // The damaged file as it was, set aside; a backup not used stays whole.
        EXPECT_EQ(ReadBytes(DamagedDBPath(m_path)), damaged);
        EXPECT_EQ(QFileInfo::exists(BackupDBPath(m_path)), c.backup && !c.backupInPlace);
        if (c.backup && !c.backupInPlace) {
            EXPECT_EQ(ReadBytes(BackupDBPath(m_path)), sound);
        }

        // The album opens, and its next backup holds every item.
        boxes.clear();
        CdbDatabase db;
        ASSERT_TRUE(db.OpenDatabase(kUser, m_local, m_path, false)) << qPrintable(db.m_strError);
        int count = 0;
        EXPECT_TRUE(db.CountFolderItems(1, count));
        EXPECT_EQ(count, c.items);
        ASSERT_TRUE(db.CloseDatabase());
        CdbDatabase compactor;
        EXPECT_TRUE(compactor.CompactDesktopDB(m_path)) << qPrintable(compactor.m_strError);
        EXPECT_EQ(itemRows(BackupDBPath(m_path)), c.items);
        EXPECT_EQ(boxes.count(), 0u);
    }
}

// When neither the file nor a backup has the item rows any more, the rows
// that hung on them go too, and the user hears how many items were lost; the
// next look at the folder registers their files again.
TEST_F(DbDatabaseOpen, ItemsLostWithoutABackupAreCountedAndTheirRowsCleared)
{
    addItemsWithThumbs(m_path, 12, false);
    overwriteRootPage(m_path, "ItemMST", false);
    CDaoDatabase::MarkDamaged(m_path); // as the first read of the items would
    MessageRecorder boxes;
    {
        CdbDatabase db;
        EXPECT_FALSE(db.OpenDatabase(kUser, m_local, m_path, false));
    }
    EXPECT_EQ(textsOf(boxes), QStringList({kDamaged, kRepaired, kLostTwelve}));
    EXPECT_EQ(itemRows(m_path), 0);
    EXPECT_EQ(QueryNumber(m_path, "SELECT count(*) FROM ThumbMST"), 0);
    EXPECT_TRUE(NeedsFolderCheck(m_path));
    // Numbers are never handed out again.
    EXPECT_EQ(QueryNumber(m_path, "SELECT seq FROM sqlite_sequence WHERE name = 'ItemMST'"), 12);
}

// The weekly renewal never copies an album that a repair left with fewer items
// over the backup that still holds them; an album whose user deleted items has
// its backup renewed as always.
TEST_F(DbDatabaseOpen, ACompactionKeepsABackupWithMoreItemsThanTheRepairedAlbum)
{
    addItemsWithThumbs(m_path, 30, false);
    const QByteArray thirty = ReadBytes(m_path);
    addItemsWithThumbs(m_path, 10, false);
    const QByteArray forty = ReadBytes(m_path);

    for (const bool repaired : {true, false}) {
        SCOPED_TRACE(repaired ? "after a repair" : "after deletions");
        for (const QString& f : files())
            QFile::remove(m_dir + u'/' + f);
        ASSERT_TRUE(WriteBytes(BackupDBPath(m_path), forty));
        ASSERT_TRUE(WriteBytes(m_path, thirty));
        if (repaired) {
            ASSERT_TRUE(WriteBytes(DamagedDBPath(m_path), "damaged file set aside"));
            // Set aside after the backup was made.
            QFile aside(DamagedDBPath(m_path));
            ASSERT_TRUE(aside.open(QIODevice::ReadWrite));
            ASSERT_TRUE(aside.setFileTime(
                QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
        }
        CdbDatabase db;
        EXPECT_EQ(db.CompactDesktopDB(m_path), !repaired) << qPrintable(db.m_strError);
        EXPECT_EQ(itemRows(BackupDBPath(m_path)), repaired ? 40 : 30);
        EXPECT_EQ(itemRows(m_path), 30);
    }
}

// Bytes written over the file of an album in use, all of it or its pages after
// the first: the next write is refused and the album closed with the damage
// message, so that nothing more is reported stored; the next open salvages
// every item its log still holds before it would fall back to the backup.
TEST_F(DbDatabaseOpen, GarbageOverAnAlbumInUseStopsTheWritingAndItsNextOpenKeepsTheLoggedItems)
{
    addItems(m_path, 5);
    const QByteArray five = ReadBytes(m_path);
    for (const bool wholeFile : {true, false}) {
        SCOPED_TRACE(wholeFile ? "the whole file" : "every page but the first");
        for (const QString& f : files())
            QFile::remove(m_dir + u'/' + f);
        ASSERT_TRUE(WriteBytes(m_path, five));
        ASSERT_TRUE(WriteBytes(BackupDBPath(m_path), five));

        MessageRecorder boxes;
        int savedAfter = 0;
        {
            CdbDatabase db;
            ASSERT_TRUE(db.OpenDatabase(kUser, m_local, m_path, false)) << qPrintable(db.m_strError);
            ASSERT_TRUE(UseWriteAheadLog(db));
            for (int i = 0; i < 30; ++i) {
                ItemData item;
                item.FolderNo = 1;
                item.Title = QStringLiteral("late%1").arg(i);
                item.Ext = QStringLiteral("jpg");
                item.ItemType = 5;
                ASSERT_TRUE(db.AddItem(item)) << qPrintable(db.m_strError);
            }
            {
                QFile file(m_path);
                ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                const qint64 from = wholeFile ? 0 : 4096;
                QByteArray noise(file.size() - from, '\0');
                for (char& c : noise)
                    c = char(std::rand());
                ASSERT_TRUE(file.seek(from));
                ASSERT_EQ(file.write(noise), noise.size());
            }
            ItemData after;
            after.FolderNo = 1;
            after.Title = QStringLiteral("after");
            after.Ext = QStringLiteral("jpg");
            // The file is looked at beside the writes, which go on into the
            // log until the verdict; the next write after it is refused.
            const bool afterSaved = db.AddItem(after);
            if (afterSaved) {
                db.WaitForFileCheck();
                ItemData later = after;
                later.Title = QStringLiteral("refused");
                EXPECT_FALSE(db.AddItem(later));
            }
            savedAfter = afterSaved ? 1 : 0;
            EXPECT_FALSE(db.IsOpen());
            EXPECT_TRUE(CDaoDatabase::IsMarkedDamaged(m_path));
            QCoreApplication::processEvents();
            EXPECT_EQ(textsOf(boxes), QStringList{kDamaged});
        }
        // The log stays beside the damaged file for the repair to read; where
        // the connection could still read every page, the database as it read
        // it took the file's place instead, the damaged file going aside.
        EXPECT_TRUE(QFileInfo(m_path + QStringLiteral("-wal")).size() > 0
            || (!wholeFile && QFileInfo(DamagedDBPath(m_path)).size() > 0));

        boxes.clear();
        {
            CdbDatabase db;
            EXPECT_FALSE(db.OpenDatabase(kUser, m_local, m_path, false));
        }
        EXPECT_EQ(textsOf(boxes), QStringList({kDamaged, kRepaired}));
        // Every row reported saved, and none that was refused.
        const int saved = 35 + savedAfter;
        EXPECT_EQ(itemRows(m_path), saved);
        EXPECT_EQ(QueryNumber(m_path, "SELECT count(*) FROM ItemMST WHERE Title LIKE 'late%'"), 30);
        EXPECT_EQ(QueryNumber(m_path, "SELECT count(*) FROM ItemMST WHERE Title = 'after'"), savedAfter);
        EXPECT_EQ(QueryNumber(m_path, "SELECT count(*) FROM ItemMST WHERE Title = 'refused'"), 0);
        EXPECT_FALSE(QFileInfo::exists(m_path + QStringLiteral("-wal")));
        boxes.clear();
        CdbDatabase db;
        ASSERT_TRUE(db.OpenDatabase(kUser, m_local, m_path, false)) << qPrintable(db.m_strError);
        int count = 0;
        EXPECT_TRUE(db.CountFolderItems(1, count));
        EXPECT_EQ(count, saved);
        EXPECT_EQ(boxes.count(), 0u);
    }
}

namespace {

// The repair's progress window, as the user drives it: it counts how often it
// was shown the repair's progress, and stops the repair when told to.
class RepairWindow final : public IRepairProgress, public IProgress
{
public:
    explicit RepairWindow(bool stop)
        : m_stop(stop)
    {
    }
    std::unique_ptr<IProgress> Open(const QString& caption) override
    {
        m_caption = caption;
        ++m_opened;
        return std::unique_ptr<IProgress>(new Forward(this));
    }
    // Whether the window is up: from its opening to its closing.
    bool Showing() const { return m_showing; }
    void SetRange(int low, int high) override { m_range = {low, high}; }
    void SetPos(int pos) override { m_positions << pos; }
    void SetText(const QString&) override { }
    int CheckCancel() override { return m_stop ? 1 : 0; }
    void SetWindowText(const QString&) override { }

    bool m_stop;
    int m_opened = 0;
    QString m_caption;
    QPair<int, int> m_range;
    QList<int> m_positions;

private:
    bool m_showing = false;
    // What the repair holds while it runs; the window itself outlives it.
    class Forward final : public IProgress
    {
    public:
        explicit Forward(RepairWindow* w)
            : m_w(w)
        {
            m_w->m_showing = true;
        }
        ~Forward() override { m_w->m_showing = false; }
        void SetRange(int low, int high) override { m_w->SetRange(low, high); }
        void SetPos(int pos) override { m_w->SetPos(pos); }
        void SetText(const QString& t) override { m_w->SetText(t); }
        int CheckCancel() override { return m_w->CheckCancel(); }
        void SetWindowText(const QString& t) override { m_w->SetWindowText(t); }

    private:
        RepairWindow* m_w;
    };
};

const QString kStopped = QStringLiteral("管理ファイルの修復を中止しました。\n"
                                        "管理ファイルは壊れたまま残っています。次に開くときに修復します。");

// Rows of the given item numbers with their thumbnails; a long comment spreads
// them over many pages.
void addNumberedItems(const QString& path, int from, int to)
{
    RunScript(path,
        "WITH RECURSIVE n(i) AS (SELECT " + QByteArray::number(from)
            + " UNION ALL SELECT i + 1 FROM n WHERE i < " + QByteArray::number(to)
            + ") INSERT INTO ItemMST (ItemNo, FolderNo, Title, Ext, ItemType, Comment) "
              "SELECT i, 1, 'p' || i, 'jpg', 5, hex(randomblob(200)) FROM n;"
              "INSERT INTO ThumbMST (ItemNo, ThumbSizeX, ThumbSizeY, ThumbData) "
              "SELECT ItemNo, 4, 3, x'0102' FROM ItemMST WHERE ItemNo BETWEEN "
            + QByteArray::number(from) + " AND " + QByteArray::number(to) + ";");
}

void garbageOverFirstLeafOf(const QString& path, const char* table)
{
    const qint64 page = QueryNumber(path,
        QByteArray("SELECT min(pageno) FROM dbstat WHERE name = '") + table + "' AND pagetype = 'leaf'");
    ASSERT_GT(page, 1);
    QByteArray bytes = ReadBytes(path);
    bytes.replace((page - 1) * 4096, 4096, QByteArray(4096, char(0xFF)));
    ASSERT_TRUE(WriteBytes(path, bytes));
}

} // namespace

// The repair runs while its progress window keeps the user-interface thread
// alive; stopped there, it leaves the damaged file as it was, still marked, and
// says so.
TEST_F(DbDatabaseOpen, ARepairStoppedInItsWindowLeavesTheFileAsItWas)
{
    addItemsWithThumbs(m_path, 200, true);
    garbageOverFirstLeafOf(m_path, "ItemMST");
    CDaoDatabase::MarkDamaged(m_path);
    const QByteArray damaged = ReadBytes(m_path);

    for (const bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "stopped" : "left to run");
        RepairWindow window(stop);
        ScopedSeams seams(SeamSet().set<IRepairProgress>(&window));
        MessageRecorder boxes;
        {
            CdbDatabase db;
            EXPECT_FALSE(db.OpenDatabase(kUser, m_local, m_path, false));
        }
        EXPECT_EQ(window.m_opened, 1);
        EXPECT_EQ(window.m_caption, kCaption);
        EXPECT_EQ(window.m_range, qMakePair(0, 1000));
        for (const int pos : window.m_positions)
            EXPECT_TRUE(pos >= 0 && pos <= 1000) << pos;
        if (stop) {
            EXPECT_EQ(textsOf(boxes), QStringList({kDamaged, kStopped}));
            EXPECT_EQ(ReadBytes(m_path), damaged);
            EXPECT_TRUE(CDaoDatabase::IsMarkedDamaged(m_path));
            EXPECT_FALSE(QFileInfo::exists(DamagedDBPath(m_path)));
            EXPECT_FALSE(QFileInfo::exists(m_path + QStringLiteral(".repair")));
        } else {
            EXPECT_EQ(textsOf(boxes).mid(0, 2), QStringList({kDamaged, kRepaired}));
            EXPECT_EQ(ReadBytes(DamagedDBPath(m_path)), damaged);
            EXPECT_FALSE(CDaoDatabase::IsMarkedDamaged(m_path));
            EXPECT_GT(itemRows(m_path), 150);
        }
    }
}

// The repair runs on a worker while the window's thread keeps its events
// turning: a call queued before the open is served while the repair runs (the
// repair's window is up then, and the damaged file not yet set aside), not
// after it; the window is closed once the open returns. With no window
// registered the events turn all the same. Before, the window's thread
// waited for every step after the salvage (the checks, the merge with the
// backup, the walks of the album's folders).
TEST_F(DbDatabaseOpen, TheWindowsEventsTurnWhileARepairRuns)
{
    for (const bool window : {true, false}) {
        SCOPED_TRACE(window ? "the repair's window" : "no window registered");
        addItemsWithThumbs(m_path, 200, true);
        garbageOverFirstLeafOf(m_path, "ItemMST");
        CDaoDatabase::MarkDamaged(m_path);
        RepairWindow repairWindow(false);
        std::optional<ScopedSeams> seams;
        if (window)
            seams.emplace(SeamSet().set<IRepairProgress>(&repairWindow));
        bool served = false;
        bool showingWhenServed = false;
        bool asideWhenServed = true;
        int ticks = 0;
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                served = true;
                showingWhenServed = repairWindow.Showing();
                asideWhenServed = QFileInfo::exists(DamagedDBPath(m_path));
            },
            Qt::QueuedConnection);
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start(0);
        MessageRecorder boxes;
        {
            CdbDatabase db;
            EXPECT_FALSE(db.OpenDatabase(kUser, m_local, m_path, false));
        }
        timer.stop();
        EXPECT_TRUE(served);
        EXPECT_FALSE(asideWhenServed);
        EXPECT_GT(ticks, 0);
        if (window) {
            EXPECT_TRUE(showingWhenServed);
            EXPECT_EQ(repairWindow.m_opened, 1);
        }
        EXPECT_FALSE(repairWindow.Showing());
        EXPECT_EQ(textsOf(boxes).mid(0, 2), QStringList({kDamaged, kRepaired}));
        EXPECT_FALSE(CDaoDatabase::IsMarkedDamaged(m_path));
        EXPECT_GT(itemRows(m_path), 150);
        QFile::remove(DamagedDBPath(m_path));
        QFile::remove(m_path);
        ASSERT_FALSE(CreateDesktopDB(m_path, QStringLiteral("Local001.mdb")));
    }
}

// Items whose rows the repair could not keep are named, as the backup knows
// them, and only those.
TEST_F(DbDatabaseOpen, ItemsTheRepairLostAreNamed)
{
    addNumberedItems(m_path, 1, 40);
    ASSERT_TRUE(WriteBytes(BackupDBPath(m_path), ReadBytes(m_path)));
    addNumberedItems(m_path, 41, 50);
    garbageOverFirstLeafOf(m_path, "ItemMST");
    CDaoDatabase::MarkDamaged(m_path);
    MessageRecorder boxes;
    {
        CdbDatabase db;
        EXPECT_FALSE(db.OpenDatabase(kUser, m_local, m_path, false));
    }
    // The salvage kept more items than the backup holds, and took the place.
    const qint64 kept = itemRows(m_path);
    ASSERT_GE(kept, 40);
    ASSERT_LT(kept, 50);
    // Named as far as the backup has them: it knows the first forty.
    QStringList names;
    for (int i = 1; i <= 40; ++i)
        if (QueryNumber(
                m_path, QByteArray("SELECT count(*) FROM ItemMST WHERE ItemNo = ") + QByteArray::number(i))
            == 0)
            names << QStringLiteral("p%1.jpg").arg(i);
    ASSERT_FALSE(names.isEmpty());
    const QString lost
        = QStringLiteral("%1件の項目の情報を復旧できませんでした。\n"
                         "これらの項目のファイルは、フォルダを次に表示したときに登録し直されます。\n")
              .arg(50 - kept)
        + u'\n' + names.join(u'\n');
    EXPECT_EQ(textsOf(boxes), QStringList({kDamaged, kRepaired, lost}));
}

// A backup or sync program that sets the album's time stamps back to whole
// seconds, a touch, and a copy of the same bytes put back by a backup program
// change no row: the album in use goes on writing, with no damage message and
// no mark. Bytes written over the album are still caught (see the garbage test
// above).
TEST_F(DbDatabaseOpen, TimeStampsChangedByOtherProgramsRaiseNoDamageAlarm)
{
    const QString copy = testsupport::MakeTempDir(QStringLiteral("backup")) + QStringLiteral("/copy.mdb");
    const struct {
        const char* what;
        std::function<void(const QString&)> before; // while the album is in use
        std::function<void(const QString&)> after; // later, before the next write
    } cases[] = {
        {"times set back to whole seconds", nullptr,
            [](const QString& path) {
                struct stat st {
                };
                ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
                const timespec back[2] = {{st.st_atim.tv_sec - 3600, 0}, {st.st_mtim.tv_sec - 3600, 0}};
                ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), back, 0), 0);
            }},
        {"touch", nullptr,
            [](const QString& path) { ASSERT_EQ(QProcess::execute(QStringLiteral("touch"), {path}), 0); }},
        {"a copy of the same bytes put back",
            [&](const QString& path) {
                QFile::remove(copy);
                ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-p"), path, copy}), 0);
            },
            [&](const QString& path) {
                ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-p"), copy, path}), 0);
            }},
    };
    auto add = [](CdbDatabase& db, const QString& title) {
        ItemData item;
        item.FolderNo = 1;
        item.Title = title;
        item.Ext = QStringLiteral("jpg");
        item.ItemType = 5;
        return db.AddItem(item);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& f : files())
            QFile::remove(m_dir + u'/' + f);
        ASSERT_FALSE(CreateDesktopDB(m_path, QStringLiteral("Local001.mdb")));
        MessageRecorder boxes;
        {
            CdbDatabase db;
            ASSERT_TRUE(db.OpenDatabase(kUser, m_local, m_path, false)) << qPrintable(db.m_strError);
            ASSERT_TRUE(UseWriteAheadLog(db));
            for (int i = 0; i < 5; ++i)
                ASSERT_TRUE(add(db, QStringLiteral("early%1").arg(i))) << qPrintable(db.m_strError);
            if (c.before)
                c.before(m_path);
            ASSERT_TRUE(add(db, QStringLiteral("middle"))) << qPrintable(db.m_strError);
            c.after(m_path);
            EXPECT_TRUE(add(db, QStringLiteral("late"))) << qPrintable(db.m_strError);
            EXPECT_TRUE(db.IsOpen());
            EXPECT_FALSE(CDaoDatabase::IsMarkedDamaged(m_path));
            EXPECT_TRUE(db.CloseDatabase());
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(boxes.count(), 0u);
        EXPECT_EQ(QueryNumber(m_path, "SELECT count(*) FROM ItemMST"), 7);
        EXPECT_EQ(
            QueryNumber(m_path, "SELECT count(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'"),
            1);
    }
}

namespace {

// The statements that make the album template's tables and indexes.
QByteArray templateSchema()
{
    QByteArray script;
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(AlbumTemplatePath()).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db,
            "SELECT sql FROM sqlite_master WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite%' ORDER BY rowid",
            -1, &st, nullptr)
        == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            script += QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) + ";\n";
    sqlite3_finalize(st);
    sqlite3_close(db);
    return script;
}

// 300 items in two folders, each with its thumbnail: the album as its writer
// left it in the log, every page of it there and the file itself cut to
// nothing, as a copy cut short leaves it. The log's bytes.
QByteArray albumOnlyInItsLog(const QString& path)
{
    QFile::remove(path);
    sqlite3* raw = nullptr;
    EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &raw,
                  SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
        SQLITE_OK);
    (void)sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    const QByteArray script = "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; BEGIN;"
        + templateSchema()
        + "INSERT INTO SysEnv VALUES (3, 'Orrinda', '2.0', 'Tavrenco', 'c', 'Tavrenco', 'Japanese', 1.0, "
          "'x');"
          "INSERT INTO FolderMST (Path, Desktop) VALUES ('', 1), ('trip', 0);"
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
          "INSERT INTO ItemMST (FolderNo, Title, Ext, ItemType, Comment) "
          "SELECT 1 + i % 2, 'p' || i, 'jpg', 5, hex(randomblob(100)) FROM n;"
          "INSERT INTO ThumbMST (ItemNo, ThumbSizeX, ThumbSizeY, ThumbData) "
          "SELECT ItemNo, 4, 3, randomblob(400) FROM ItemMST;"
          "COMMIT;";
    char* msg = nullptr;
    EXPECT_EQ(sqlite3_exec(raw, script.constData(), nullptr, nullptr, &msg), SQLITE_OK) << (msg ? msg : "");
    sqlite3_free(msg);
    sqlite3_close(raw);
    const QByteArray log = ReadBytes(path + QStringLiteral("-wal"));
    EXPECT_TRUE(WriteBytes(path, QByteArray()));
    QFile::remove(path + QStringLiteral("-shm"));
    return log;
}

// Whether the album holds its 300 items, each with its thumbnail, in both
// folders.
void expectWholeAlbum(const QString& path)
{
    EXPECT_EQ(QueryNumber(path, "SELECT count(*) FROM ItemMST WHERE Title = 'p' || ItemNo"), 300);
    EXPECT_EQ(QueryNumber(path,
                  "SELECT count(*) FROM ThumbMST t JOIN ItemMST i ON i.ItemNo = t.ItemNo "
                  "WHERE length(t.ThumbData) = 400"),
        300);
    EXPECT_EQ(QueryNumber(path, "SELECT count(*) FROM ItemMST WHERE FolderNo = 1 + ItemNo % 2"), 300);
    EXPECT_EQ(QueryNumber(path, "SELECT count(*) FROM FolderMST"), 2);
    EXPECT_EQ(QueryNumber(path, "SELECT DatabaseVersion FROM SysEnv"), 3);
}

// Whether the repaired album opens without a word and lists the half of its
// items that lie in the second folder.
void expectOpensQuietly(const QString& path, const QString& local, const MessageRecorder& boxes)
{
    CdbDatabase db;
    ASSERT_TRUE(db.OpenDatabase(kUser, local, path, false)) << qPrintable(db.m_strError);
    int count = 0;
    EXPECT_TRUE(db.CountFolderItems(2, count)) << qPrintable(db.m_strError);
    EXPECT_EQ(count, 150);
    EXPECT_EQ(boxes.count(), 0u);
}

} // namespace

// An album file cut to nothing beside its whole log: the damaged open, the
// first start's repair and the salvage all keep the 300 items, and the log set
// aside is the log as it was. The engine, opening the empty file in any way,
// would have deleted the log and the items with it.
TEST_F(DbDatabaseOpen, AnAlbumCutToNothingBesideItsWholeLogKeepsEveryItem)
{
    for (const char* route : {"open", "first start", "salvage"}) {
        SCOPED_TRACE(route);
        for (const QString& f : files())
            QFile::remove(m_dir + u'/' + f);
        const QByteArray log = albumOnlyInItsLog(m_path);
        ASSERT_GT(log.size(), 300 * 400);
        const QString logPath = m_path + QStringLiteral("-wal");

        MessageRecorder boxes;
        if (QByteArray(route) == "open") {
            CdbDatabase db;
            EXPECT_FALSE(db.OpenDatabase(kUser, m_local, m_path, false));
            EXPECT_EQ(textsOf(boxes), QStringList({kDamaged, kRepaired}));
        } else if (QByteArray(route) == "first start") {
            CdbDatabase db;
            EXPECT_TRUE(db.RepairDesktopDB(m_path)) << qPrintable(db.m_strError);
            EXPECT_EQ(boxes.count(), 0u);
        } else {
            const QString salvage = m_dir + QStringLiteral("/salvage.mdb");
            ASSERT_TRUE(CDaoWorkspace::SalvageDatabase(m_path, salvage, AlbumTemplatePath()));
            expectWholeAlbum(salvage);
            // The file and its log stay where and as they were.
            EXPECT_EQ(ReadBytes(m_path), QByteArray());
            EXPECT_EQ(ReadBytes(logPath), log);
            continue;
        }
        expectWholeAlbum(m_path);
        // Set aside as they were: the empty file and, beside it, its log.
        EXPECT_EQ(ReadBytes(DamagedDBPath(m_path)), QByteArray());
        EXPECT_EQ(ReadBytes(DamagedDBPath(m_path) + QStringLiteral("-wal")), log);
        EXPECT_FALSE(QFileInfo::exists(logPath));
        boxes.clear();
        expectOpensQuietly(m_path, m_local, boxes);
    }
}

namespace {

// Whether a table holds the same rows in two database files.
bool sameRows(const QString& a, const QString& b, const char* table)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(a).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* st = nullptr;
    bool same = false;
    const QByteArray attach = "ATTACH DATABASE '" + QFile::encodeName(b).replace('\'', "''") + "' AS other";
    const QByteArray sql = QByteArray("SELECT (SELECT count(*) FROM (SELECT * FROM main.") + table
        + " EXCEPT SELECT * FROM other." + table + ")) + (SELECT count(*) FROM (SELECT * FROM other." + table
        + " EXCEPT SELECT * FROM main." + table + ")), (SELECT count(*) FROM main." + table + ")";
    if (sqlite3_exec(db, attach.constData(), nullptr, nullptr, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK
        && sqlite3_step(st) == SQLITE_ROW)
        same = sqlite3_column_int64(st, 0) == 0 && sqlite3_column_int64(st, 1) > 0;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return same;
}

// A whole album in its file: 300 items in two folders with their thumbnails.
void fillAlbum(const QString& path)
{
    RunScript(path,
        "INSERT INTO FolderMST (Path, Desktop) VALUES ('', 1), ('trip', 0);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
        "INSERT INTO ItemMST (FolderNo, Title, Ext, ItemType, Comment) "
        "SELECT 1 + i % 2, 'p' || i, 'jpg', 5, hex(randomblob(100)) FROM n;"
        "INSERT INTO ThumbMST (ItemNo, ThumbSizeX, ThumbSizeY, ThumbData) "
        "SELECT ItemNo, 4, 3, randomblob(400) FROM ItemMST;");
}

} // namespace

// The one page of the version table garbage and no backup: the items, their
// thumbnails and both folders come back from the file, the version row from
// the album template, and the message after the repair says so. Before, the
// album was set aside with nothing in its place.
TEST_F(DbDatabaseOpen, AGarbageVersionPageWithoutABackupKeepsTheAlbumAndRebuildsTheRow)
{
    fillAlbum(m_path);
    const qint64 pageSize = QueryNumber(m_path, "PRAGMA page_size");
    const qint64 root = QueryNumber(m_path, "SELECT rootpage FROM sqlite_master WHERE name = 'SysEnv'");
    ASSERT_GT(root, 1);
    QByteArray bytes = ReadBytes(m_path);
    bytes.replace((root - 1) * pageSize, pageSize, daotest::Garbage(pageSize, 5));
    ASSERT_TRUE(WriteBytes(m_path, bytes));

    MessageRecorder boxes;
    {
        CdbDatabase db;
        EXPECT_FALSE(db.OpenDatabase(kUser, m_local, m_path, false));
        EXPECT_EQ(db.m_lastRepair.rebuilt, QStringList{"SysEnv"});
    }
    EXPECT_EQ(textsOf(boxes), QStringList({kDamaged, kRepaired, kRebuiltVersion}));
    EXPECT_TRUE(allCaptioned(boxes));
    expectWholeAlbum(m_path);
    EXPECT_TRUE(sameRows(m_path, AlbumTemplatePath(), "SysEnv"));
    EXPECT_EQ(ReadBytes(DamagedDBPath(m_path)), bytes);
    boxes.clear();
    expectOpensQuietly(m_path, m_local, boxes);
}

// A misdirected write: a leaf of the item table overwritten by a copy of an
// earlier leaf, the next leaf garbage. The repair ends (before, it went back
// to the stale leaf's numbers for ever), keeps every item but the two
// leaves'; with a sound backup beside the album that holds more, the backup
// takes its place.
TEST_F(DbDatabaseOpen, AStaleLeafBeforeAGarbageLeafEndsTheRepair)
{
    addNumberedItems(m_path, 1, 300);
    const QByteArray sound = ReadBytes(m_path);
    const qint64 pageSize = QueryNumber(m_path, "PRAGMA page_size");
    std::vector<std::pair<qint64, qint64>> leaves; // page, rows
    for (qint64 i = 0;; ++i) {
        const QByteArray at
            = " FROM dbstat WHERE name = 'ItemMST' AND pagetype = 'leaf' ORDER BY path LIMIT 1 OFFSET "
            + QByteArray::number(i);
        const qint64 page = QueryNumber(m_path, "SELECT pageno" + at);
        if (page < 0)
            break;
        leaves.emplace_back(page, QueryNumber(m_path, "SELECT ncell" + at));
    }
    ASSERT_GE(leaves.size(), 8u);
    QByteArray bytes = sound;
    bytes.replace(
        (leaves[5].first - 1) * pageSize, pageSize, bytes.mid((leaves[2].first - 1) * pageSize, pageSize));
    bytes.replace((leaves[6].first - 1) * pageSize, pageSize, daotest::Garbage(pageSize, 9));
    const qint64 lost = leaves[5].second + leaves[6].second;

    for (const bool backup : {false, true}) {
        SCOPED_TRACE(backup ? "sound backup" : "no backup");
        for (const QString& f : files())
            QFile::remove(m_dir + u'/' + f);
        ASSERT_TRUE(WriteBytes(m_path, bytes));
        if (backup) {
            ASSERT_TRUE(WriteBytes(BackupDBPath(m_path), sound));
        }
        CDaoDatabase::MarkDamaged(m_path); // as the first read of the items would
        MessageRecorder boxes;
        {
            CdbDatabase db;
            EXPECT_FALSE(db.OpenDatabase(kUser, m_local, m_path, false));
        }
        EXPECT_EQ(ReadBytes(DamagedDBPath(m_path)), bytes);
        if (backup) {
            EXPECT_EQ(textsOf(boxes), QStringList({kDamaged, kUseBackup, kRestart}));
            EXPECT_EQ(ReadBytes(m_path), sound);
            continue;
        }
        const QString lostText
            = QStringLiteral("%1件の項目の情報を復旧できませんでした。\n"
                             "これらの項目のファイルは、フォルダを次に表示したときに登録し直されます。")
                  .arg(lost);
        EXPECT_EQ(textsOf(boxes), QStringList({kDamaged, kRepaired, lostText}));
        EXPECT_EQ(
            QueryNumber(m_path, "SELECT count(*) FROM ItemMST WHERE Title = 'p' || ItemNo"), 300 - lost);
        EXPECT_EQ(QueryNumber(m_path, "SELECT count(*) FROM ThumbMST"), 300 - lost);
    }
}

// A damaged album whose own schema lacks a table every album has (the lock
// table dropped): its salvage could never open, and without a backup the
// album was set aside with nothing in its place. Its rows now go into the
// album template's form; only the damaged leaf's items are lost.
TEST_F(DbDatabaseOpen, ASalvageMissingAnAlbumTableKeepsItsItemsInTheTemplatesForm)
{
    addNumberedItems(m_path, 1, 300);
    RunScript(m_path,
        "DROP TABLE ItemLock; DELETE FROM ItemMST WHERE ItemNo > 290; DELETE FROM ThumbMST WHERE ItemNo > "
        "290;");
    const qint64 pageSize = QueryNumber(m_path, "PRAGMA page_size");
    const QByteArray at
        = " FROM dbstat WHERE name = 'ItemMST' AND pagetype = 'leaf' ORDER BY path LIMIT 1 OFFSET 3";
    const qint64 page = QueryNumber(m_path, "SELECT pageno" + at);
    const qint64 lost = QueryNumber(m_path, "SELECT ncell" + at);
    ASSERT_GT(page, 1);
    QByteArray bytes = ReadBytes(m_path);
    bytes.replace((page - 1) * pageSize, pageSize, daotest::Garbage(pageSize, 3));
    ASSERT_TRUE(WriteBytes(m_path, bytes));
    CDaoDatabase::MarkDamaged(m_path);

    MessageRecorder boxes;
    {
        CdbDatabase db;
        EXPECT_FALSE(db.OpenDatabase(kUser, m_local, m_path, false));
    }
    const QString lostText
        = QStringLiteral("%1件の項目の情報を復旧できませんでした。\n"
                         "これらの項目のファイルは、フォルダを次に表示したときに登録し直されます。")
              .arg(lost);
    EXPECT_EQ(textsOf(boxes), QStringList({kDamaged, kRepaired, lostText}));
    EXPECT_EQ(ReadBytes(DamagedDBPath(m_path)), bytes);
    EXPECT_EQ(QueryNumber(m_path, "SELECT count(*) FROM ItemMST WHERE Title = 'p' || ItemNo"), 290 - lost);
    EXPECT_EQ(QueryNumber(m_path, "SELECT count(*) FROM ThumbMST"), 290 - lost);
    EXPECT_EQ(QueryNumber(m_path, "SELECT count(*) FROM sqlite_master WHERE name = 'ItemLock'"), 1);
    // Numbers handed out before the damage are not handed out again.
    EXPECT_EQ(QueryNumber(m_path, "SELECT seq FROM sqlite_sequence WHERE name = 'ItemMST'"), 300);
    EXPECT_TRUE(sameRows(m_path, DamagedDBPath(m_path), "SysEnv"));

    boxes.clear();
    CdbDatabase db;
    ASSERT_TRUE(db.OpenDatabase(kUser, m_local, m_path, false)) << qPrintable(db.m_strError);
    EXPECT_EQ(boxes.count(), 0u);
}
