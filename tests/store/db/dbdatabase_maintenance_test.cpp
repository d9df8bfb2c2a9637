// Upkeep of album database files: the upgrade of the older schema with the
// re-dating of the items, the repair of a file left by another program, and the
// compaction with its backup copy.
#include "platform/dao/daorecordset.h"
#include "platform/fs/volumes.h"
#include "store/db/albumdbfiles.h"
#include "store/db/dbdatabase.h"
#include "store/system/userfolders.h"
#include "support/dao_testutil.h"
#include "support/platformfakes.h"
#include "support/testenv.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <cmath>
#include <exiv2/exiv2.hpp>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

using daotest::QueryNumber;
using daotest::RunScript;
using testsupport::MessageRecorder;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

namespace {

const QString kUser = QStringLiteral("host:user");
// The date every fixture row starts with.
constexpr double kOldDate = 40000.5;

double oleOf(int y, int mo, int d, int h, int mi, int s)
{
    return COleDateTime(y, mo, d, h, mi, s).m_dt;
}

// A small JPEG file as a camera writes it: the EXIF segment right after the
// start marker, made with exiv2.
QByteArray jpegWithExif()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");

    Exiv2::ExifData exif;
    exif["Exif.Image.Make"] = "Orrinda test";
    exif["Exif.Photo.DateTimeOriginal"] = "2001:02:03 04:05:06";
    Exiv2::Blob tiff;
    Exiv2::ExifParser::encode(tiff, Exiv2::littleEndian, exif);
    const QByteArray payload = QByteArray("Exif\0\0", 6)
        + QByteArray(reinterpret_cast<const char*>(tiff.data()), qsizetype(tiff.size()));
    const int length = int(payload.size()) + 2;
    return QByteArray("\xFF\xD8\xFF\xE1", 4) + char(length >> 8) + char(length & 0xFF) + payload
        + jpeg.mid(2);
}

QByteArray plainJpeg()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return jpeg;
}

// A file with the given last-write time (local time).
void writeFile(const QString& path, const QByteArray& bytes, const QDateTime& modified)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(WriteBytes(path, bytes));
    const timespec times[2] = {{modified.toSecsSinceEpoch(), 0}, {modified.toSecsSinceEpoch(), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

double itemDate(const QString& db, int itemNo)
{
    double value = -1;
    CDaoDatabase d;
    d.Open(db, false, true);
    CDaoRecordset rs(&d);
    rs.Open(dbOpenSnapshot, QStringLiteral("SELECT ItemDateTime FROM ItemMST WHERE ItemNo = ?"), {itemNo});
    if (!rs.IsEOF())
        value = rs.GetFieldValue(0).ToDouble();
    return value;
}

QString text(const QString& db, const QString& sql)
{
    CDaoDatabase d;
    d.Open(db, false, true);
    CDaoRecordset rs(&d);
    rs.Open(dbOpenSnapshot, sql);
    return rs.IsEOF() ? QStringLiteral("(none)") : rs.GetFieldValue(0).ToString();
}

using testsupport::FakeVolumes;

class DbDatabaseMaintenance : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = {g_ProgramDir, g_UserDataDir};
        g_ProgramDir
            = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../src")).absolutePath() + u'/';
        g_UserDataDir = testsupport::MakeTempDir(QStringLiteral("user")) + u'/';
        m_dir = testsupport::MakeTempDir(QStringLiteral("album")) + QStringLiteral("/アルバム 'a|b\"%_[*");
        QDir().mkpath(m_dir);
        m_path = m_dir + QStringLiteral("/QF_desktop.mdb");
        m_local = LocalDBPath(QStringLiteral("Local001.mdb"));
    }
    void TearDown() override
    {
        g_ProgramDir = m_saved[0];
        g_UserDataDir = m_saved[1];
    }

    // An album database made from a template, with its local database.
    void makeAlbum(const QString& path, const char* templateName)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_TRUE(
            QFile::copy(g_ProgramDir + QStringLiteral("db/") + QString::fromLatin1(templateName), path));
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        ASSERT_FALSE(CreateDesktopDB(path, QStringLiteral("Local001.mdb")));
    }

    QStringList files() const { return QDir(m_dir).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    QStringList m_saved;
    QString m_dir;
    QString m_path;
    QString m_local;
};

// The rows of the re-dating fixture: folder 1 is the album's root, folder 2 a
// subfolder whose name holds the characters a statement could trip over (in
// stored form), folder 99 has no row.
const QByteArray kRedatingRows
    = "INSERT INTO FolderMST (FolderNo, MediaID, Path, Label, Desktop) VALUES (1, 439041101, '', 'root', 1);"
      "INSERT INTO FolderMST (FolderNo, Path, Label) VALUES (2, 'Sub ' || char(1) || 'q' || char(2) || "
      "'\"%_[*', 's');"
      "INSERT INTO ItemMST (ItemNo, FolderNo, Title, Ext, ItemType, ItemDateTime) VALUES"
      " (1, 2, 'exif', 'jpg', 5, 40000.5),"
      " (2, 2, 'pla' || char(1) || 'in' || char(2) || 'x', 'jpg', 5, 40000.5),"
      " (3, 1, 'gone', 'png', 5, 40000.5),"
      " (4, 99, 'lost', 'jpg', 5, 40000.5),"
      " (5, 2, '../../escape', 'jpg', 5, 40000.5),"
      " (6, 1, 'root' || char(1) || 'file', 'txt', 2, 40000.5);"
      "INSERT INTO SearchHit (ItemNo, SimilarityVal, ExtFlag) VALUES (1, 0.5, 0), (2, 0.25, 0);";

const QString kSub = QStringLiteral("Sub 'q|\"%_[*");

} // namespace

TEST_F(DbDatabaseMaintenance, OlderAlbumIsUpgradedAndReDatedOnceAtOpen)
{
    // Version 2 of application version "1.0" lacks the five columns; one of
    // application version "2.0" has them and only gets the stamp and the dates.
    const struct {
        const char* what;
        const char* templateName;
        const char* prepare;
    } cases[] = {
        {"version 2, application 1.0", "QF_desktop_v2.mdb", ""},
        {"version 2, application 2.0", "QF_desktop.mdb",
            "UPDATE SysEnv SET DatabaseVersion = 2, ApplicationVersion = '2.0';"
            "UPDATE ItemMST SET TebureLen = 0.5;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(m_dir).removeRecursively();
        QFile::remove(m_local);
        makeAlbum(m_path, c.templateName);
        RunScript(m_path, kRedatingRows);
        RunScript(m_path, c.prepare);
        writeFile(m_dir + u'/' + kSub + QStringLiteral("/exif.jpg"), jpegWithExif(),
            QDateTime(QDate(2015, 1, 1), QTime(0, 0)));
        writeFile(m_dir + u'/' + kSub + QStringLiteral("/pla'in|x.jpg"), plainJpeg(),
            QDateTime(QDate(2010, 5, 6), QTime(7, 8, 9)));
        writeFile(
            m_dir + QStringLiteral("/root'file.txt"), "text", QDateTime(QDate(2012, 1, 2), QTime(3, 4, 5)));
        // Where the row's "../.." would lead: never read.
        writeFile(QFileInfo(m_dir).absolutePath() + QStringLiteral("/escape.jpg"), plainJpeg(),
            QDateTime(QDate(2011, 1, 1), QTime(0, 0)));

        MessageRecorder boxes;
        const double before = COleDateTime::GetCurrentTime().m_dt - 1.0 / 86400;
        {
            CdbDatabase db;
            ASSERT_TRUE(db.OpenDatabase(kUser, m_local, m_path, false)) << qPrintable(db.m_strError);
            // The item without a folder row is reported and the walk went on.
            EXPECT_EQ(db.m_strError, QStringLiteral("指定されたFolderNo(99)は存在していません。"));
        }
        const double after = COleDateTime::GetCurrentTime().m_dt + 1.0 / 86400;
        EXPECT_EQ(boxes.count(), 0u);

        EXPECT_EQ(
            text(m_path, QStringLiteral("SELECT DatabaseVersion || '/' || ApplicationVersion FROM SysEnv")),
            QStringLiteral("3/2.0"));
        const bool added = c.prepare[0] == 0;
        EXPECT_EQ(QueryNumber(m_path,
                      "SELECT count(*) FROM ItemMST WHERE TebureLen = -1 AND TebureAngle = -1 "
                      "AND PinbokeRadius = -1"),
            added ? 6 : 0);
        if (added) {
            EXPECT_EQ(QueryNumber(m_path,
                          "SELECT count(*) FROM SearchHit WHERE NormalTebureVal = -1 "
                          "AND NormalPinbokeVal = -1"),
                2);
            // Rows added later without the new values read as not analysed.
            RunScript(m_path, "INSERT INTO ItemMST (FolderNo, Title) VALUES (1, 'later');");
            EXPECT_EQ(QueryNumber(m_path, "SELECT TebureLen FROM ItemMST WHERE Title = 'later'"), -1);
            RunScript(m_path, "DELETE FROM ItemMST WHERE Title = 'later';");
        }

        EXPECT_DOUBLE_EQ(itemDate(m_path, 1), kOldDate); // has an EXIF block
        EXPECT_DOUBLE_EQ(itemDate(m_path, 2), oleOf(2010, 5, 6, 7, 8, 9)); // from its file
        EXPECT_GE(itemDate(m_path, 3), before); // file gone: now
        EXPECT_LE(itemDate(m_path, 3), after);
        EXPECT_EQ(
            itemDate(m_path, 3), std::floor(itemDate(m_path, 3) * 86400 + 0.5) / 86400); // whole seconds
        EXPECT_DOUBLE_EQ(itemDate(m_path, 4), kOldDate); // no folder row
        EXPECT_DOUBLE_EQ(itemDate(m_path, 5), kOldDate); // name leads out of the album
        EXPECT_DOUBLE_EQ(itemDate(m_path, 6), oleOf(2012, 1, 2, 3, 4, 5)); // in the root folder

        // A later open upgrades nothing again.
        writeFile(m_dir + u'/' + kSub + QStringLiteral("/pla'in|x.jpg"), plainJpeg(),
            QDateTime(QDate(2020, 2, 2), QTime(2, 2, 2)));
        {
            CdbDatabase db;
            ASSERT_TRUE(db.OpenDatabase(kUser, m_local, m_path, false)) << qPrintable(db.m_strError);
        }
        EXPECT_DOUBLE_EQ(itemDate(m_path, 2), oleOf(2010, 5, 6, 7, 8, 9));
    }
}

TEST_F(DbDatabaseMaintenance, FailedUpgradeChangesNothingAndIsTriedAgain)
{
    makeAlbum(m_path, "QF_desktop_v2.mdb");
    RunScript(m_path, kRedatingRows);
    // The fifth statement of the upgrade meets a column that is already there.
    RunScript(m_path, "ALTER TABLE ItemMST ADD COLUMN PinbokeRadius SINGLE;");
    const qint64 columns = QueryNumber(m_path, "SELECT count(*) FROM pragma_table_info('ItemMST')");

    for (int attempt = 0; attempt < 2; ++attempt) {
        MessageRecorder boxes;
        CdbDatabase db;
        EXPECT_FALSE(db.OpenDatabase(kUser, m_local, m_path, false));
        EXPECT_TRUE(db.m_strError.contains(QStringLiteral("PinbokeRadius"))) << qPrintable(db.m_strError);
        // Said, and the album is not left open and locked.
        ASSERT_EQ(boxes.count(), 1u);
        EXPECT_EQ(boxes.lastText(), QStringLiteral("管理ファイルをオープンできません。\n") + db.m_strError);
        EXPECT_FALSE(db.IsOpen());
        EXPECT_TRUE(db.CloseDatabase());

        EXPECT_EQ(
            text(m_path, QStringLiteral("SELECT DatabaseVersion || '/' || ApplicationVersion FROM SysEnv")),
            QStringLiteral("2/1.0"));
        EXPECT_EQ(QueryNumber(m_path, "SELECT count(*) FROM pragma_table_info('ItemMST')"), columns);
        EXPECT_EQ(QueryNumber(m_path, "SELECT count(*) FROM pragma_table_info('SearchHit')"), 3);
        EXPECT_DOUBLE_EQ(itemDate(m_path, 3), kOldDate);
    }
}

TEST_F(DbDatabaseMaintenance, RemovableMediumAlbumIsReDatedFromTheMedium)
{
    const QString path = RemovableDBFolder() + u'/' + MakeRemovableDBName(0x1A2B3C4Du);
    const QString medium = testsupport::MakeTempDir(QStringLiteral("medium"));
    writeFile(medium + u'/' + kSub + QStringLiteral("/pla'in|x.jpg"), plainJpeg(),
        QDateTime(QDate(2009, 9, 9), QTime(9, 9, 9)));
    writeFile(
        medium + QStringLiteral("/root'file.txt"), "text", QDateTime(QDate(2008, 8, 8), QTime(8, 8, 8)));

    for (const bool present : {false, true}) {
        SCOPED_TRACE(present ? "medium present" : "medium absent");
        QFile::remove(path);
        makeAlbum(path, "QF_desktop_v2.mdb");
        RunScript(path, kRedatingRows);

        FakeVolumes volumes;
        // A fixed disk with the same serial is no removable medium.
        volumes.mounted << VolumeInfo{QStringLiteral("/"), QStringLiteral("/dev/sda1"), QString(),
            QStringLiteral("ext4"), 0x1A2B3C4Du, true, DRIVE_FIXED};
        if (present)
            volumes.mounted << VolumeInfo{medium + u'/', QStringLiteral("/dev/sdb1"), QStringLiteral("CARD"),
                QStringLiteral("vfat"), 0x1A2B3C4Du, true, DRIVE_REMOVABLE};
        {
            ScopedSeams seams(SeamSet().set<VolumeProvider>(&volumes));
            CdbDatabase db;
            ASSERT_TRUE(db.OpenDatabase(kUser, m_local, path, false)) << qPrintable(db.m_strError);
        }

        // Without the medium no file can be found; the rows keep their dates
        // instead of all taking the present time.
        EXPECT_DOUBLE_EQ(itemDate(path, 2), present ? oleOf(2009, 9, 9, 9, 9, 9) : kOldDate);
        EXPECT_DOUBLE_EQ(itemDate(path, 6), present ? oleOf(2008, 8, 8, 8, 8, 8) : kOldDate);
        // A file missing from the medium that is there takes the present time.
        if (present)
            EXPECT_GT(itemDate(path, 3), kOldDate);
        else
            EXPECT_DOUBLE_EQ(itemDate(path, 3), kOldDate);
        EXPECT_EQ(QueryNumber(path, "SELECT DatabaseVersion FROM SysEnv"), 3);
    }
}

TEST_F(DbDatabaseMaintenance, RepairOfAFileLeftByAnotherProgram)
{
    makeAlbum(m_path, "QF_desktop_v2.mdb");
    RunScript(m_path, kRedatingRows);
    CdbDatabase db;
    EXPECT_TRUE(db.RepairDesktopDB(m_path)) << qPrintable(db.m_strError);
    EXPECT_FALSE(db.IsOpen());
    EXPECT_EQ(text(m_path, QStringLiteral("SELECT DatabaseVersion || '/' || ApplicationVersion FROM SysEnv")),
        QStringLiteral("3/2.0"));
    EXPECT_EQ(QueryNumber(m_path, "SELECT count(*) FROM ItemMST WHERE PinbokeRadius = -1"), 6);

    const QString garbage = m_dir + QStringLiteral("/garbage.mdb");
    WriteBytes(garbage, QByteArray("garbage ").repeated(1000));
    const QString noVersion = m_dir + QStringLiteral("/noversion.mdb");
    makeAlbum(noVersion, "QF_desktop.mdb");
    RunScript(noVersion, "DELETE FROM SysEnv;");
    const struct {
        QString path;
        bool hasText;
    } failures[] = {
        {QString(), true}, {garbage, true}, {noVersion, false}, {m_dir + QStringLiteral("/none.mdb"), true}};
    for (const auto& f : failures) {
        CdbDatabase other;
        EXPECT_FALSE(other.RepairDesktopDB(f.path)) << qPrintable(f.path);
        EXPECT_EQ(!other.m_strError.isEmpty(), f.hasText) << qPrintable(f.path);
        EXPECT_FALSE(other.IsOpen());
    }
    CdbDatabase empty;
    EXPECT_FALSE(empty.RepairDesktopDB(QString()));
    EXPECT_EQ(empty.m_strError, QStringLiteral("空文字列が指定されました"));
}

TEST_F(DbDatabaseMaintenance, CompactionKeepsTheFileAsItWasAsBackup)
{
    makeAlbum(m_path, "QF_desktop.mdb");
    RunScript(m_path,
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
        "INSERT INTO ItemMST (ItemNo, FolderNo, Title, Ext) SELECT i, 1, 'p' || i, 'jpg' FROM n;"
        "INSERT INTO ThumbMST (ItemNo, ThumbSizeX, ThumbSizeY, ThumbData) "
        "SELECT ItemNo, 160, 120, randomblob(20000) FROM ItemMST;"
        "DELETE FROM ThumbMST WHERE ItemNo > 10; DELETE FROM ItemMST WHERE ItemNo > 10;");
    // An older backup, read-only as a copy may be.
    WriteBytes(BackupDBPath(m_path), "older backup");
    QFile::setPermissions(BackupDBPath(m_path), QFileDevice::ReadOwner);
    const QByteArray before = ReadBytes(m_path);
    const QFileDevice::Permissions permissions = QFile::permissions(m_path);

    CdbDatabase db;
    ASSERT_TRUE(db.CompactDesktopDB(m_path)) << qPrintable(db.m_strError);
    EXPECT_EQ(ReadBytes(BackupDBPath(m_path)), before);
    EXPECT_LT(QFileInfo(m_path).size(), before.size() / 4);
    EXPECT_EQ(QFile::permissions(m_path), permissions);
    EXPECT_EQ(files(), QStringList({QStringLiteral("QF_desktop.mdb"), QStringLiteral("QF_desktop.mdb.bk")}));
    EXPECT_EQ(QueryNumber(m_path, "SELECT count(*) FROM ThumbMST"), 10);
    EXPECT_EQ(QueryNumber(m_path, "SELECT count(*) FROM ItemMST"), 10);
    // Counters go on from where they were.
    EXPECT_EQ(QueryNumber(m_path, "SELECT seq FROM sqlite_sequence WHERE name = 'ItemMST'"), 200);

    // The compacted album opens.
    MessageRecorder boxes;
    CdbDatabase album;
    EXPECT_TRUE(album.OpenDatabase(kUser, m_local, m_path, false)) << qPrintable(album.m_strError);
    EXPECT_EQ(boxes.count(), 0u);
}

TEST_F(DbDatabaseMaintenance, FailedCompactionKeepsTheDatabaseAndTheOlderBackup)
{
    makeAlbum(m_path, "QF_desktop.mdb");
    RunScript(m_path,
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20) "
        "INSERT INTO ThumbMST (ItemNo, ThumbData) SELECT i, randomblob(5000) FROM n;"
        "INSERT INTO ItemMST (ItemNo, FolderNo, Title, Ext, ItemType) SELECT ItemNo, 1, 't', 'jpg', 5 FROM "
        "ThumbMST;");
    WriteBytes(BackupDBPath(m_path), "older backup");
    const QStringList filesBefore = files();

    // In use by another user of this program.
    {
        CdbDatabase holder;
        ASSERT_TRUE(holder.OpenDatabase(kUser, m_local, m_path, false));
        CdbDatabase db;
        EXPECT_FALSE(db.CompactDesktopDB(m_path));
        EXPECT_FALSE(db.m_strError.isEmpty());
        EXPECT_EQ(ReadBytes(BackupDBPath(m_path)), QByteArray("older backup"));
    }
    EXPECT_EQ(files(), filesBefore);
    EXPECT_EQ(QueryNumber(m_path, "SELECT count(*) FROM ThumbMST"), 20);

    // Damaged: the check finds it before anything is written.
    const qint64 pageSize = QueryNumber(m_path, "PRAGMA page_size");
    const qint64 root = QueryNumber(m_path, "SELECT rootpage FROM sqlite_master WHERE name = 'ThumbMST'");
    QByteArray bytes = ReadBytes(m_path);
    bytes[(root - 1) * pageSize] = 0x00;
    WriteBytes(m_path, bytes);
    CdbDatabase db;
    EXPECT_FALSE(db.CompactDesktopDB(m_path));
    EXPECT_FALSE(db.m_strError.isEmpty());
    EXPECT_EQ(ReadBytes(m_path), bytes);
    EXPECT_EQ(ReadBytes(BackupDBPath(m_path)), QByteArray("older backup"));
    // Marked, so that the album's next open repairs it.
    EXPECT_EQ(files(), filesBefore + QStringList{QFileInfo(m_path).fileName() + QStringLiteral(".damaged")});

    // The next open takes the damage path: the rows of the damaged table are
    // read from the pages under its lost top page, everything else is kept,
    // the damaged file is set aside and the older backup is left alone.
    MessageRecorder boxes;
    EXPECT_FALSE(db.OpenDatabase(kUser, m_local, m_path, false));
    ASSERT_EQ(boxes.count(), 2u);
    EXPECT_EQ(boxes.lastText(),
        QStringLiteral("管理ファイルを修復しました。\nアプリケーションを再起動してください。"));
    QStringList expected = filesBefore + QStringList{QFileInfo(DamagedDBPath(m_path)).fileName()};
    QStringList present = files();
    expected.sort();
    present.sort();
    EXPECT_EQ(present, expected);
    EXPECT_EQ(QueryNumber(m_path, "SELECT count(*) FROM ThumbMST WHERE length(ThumbData) = 5000"), 20);
    EXPECT_EQ(
        QueryNumber(m_path, "SELECT count(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'"), 1);
    EXPECT_EQ(ReadBytes(BackupDBPath(m_path)), QByteArray("older backup"));
}
