// A repair rebuilds what the damage took from what is known: folder rows from
// the folders the items' files lie in, the rows every album has from the
// template of the album's own form (whose upgrade then runs), and the rows
// written since the backup over the backup's. The albums are made through the
// program's own calls (the earlier form, which the program upgrades at every
// open, by the engine); their pages are found from the file's own b-trees.
#include "platform/dao/daojournal.h"
#include "platform/dao/daorecordset.h"
#include "store/db/albumdbfiles.h"
#include "store/db/dbdatabase.h"
#include "store/records/records.h"
#include "store/system/userfolders.h"
#include "support/dao_testutil.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>
#include <sqlite3.h>

using daotest::QueryNumber;
using daotest::RunScript;
using testsupport::MessageRecorder;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

namespace {

const QString kUser = QStringLiteral("host:user");
const QString kCaption = QStringLiteral("管理ファイル");
const QString kDamaged = QStringLiteral("管理ファイルが何らかの原因で壊れました。復旧作業を行います。");
const QString kRepaired
    = QStringLiteral("管理ファイルを修復しました。\nアプリケーションを再起動してください。");
const QString kUseBackup
    = QStringLiteral("管理ファイルを修復できませんでした。\nバックアップの管理ファイルを使用します。");
const QString kRestart = QStringLiteral("アプリケーションを再起動してください。");
const QString kRebuiltVersion = QStringLiteral("次の情報は読み取れなかったため、新しい管理ファイルの初期値で"
                                               "作り直しました。\n\nバージョン情報 (SysEnv)");
const QString kFoldersRebuilt
    = QStringLiteral("次のフォルダ情報 (FolderMST) は読み取れなかったため、項目のファイルがあるフォルダから"
                     "作り直しました。フォルダのラベルは空になっています。\n");

QString lostText(qint64 count)
{
    return QStringLiteral("%1件の項目の情報を復旧できませんでした。\n"
                          "これらの項目のファイルは、フォルダを次に表示したときに登録し直されます。")
        .arg(count);
}

QStringList textsOf(const MessageRecorder& r)
{
    QStringList out;
    for (const MessageRequest& m : r.messages()) {
        EXPECT_EQ(m.caption, kCaption);
        out << m.text;
    }
    return out;
}

// The album's folders below its root, and how many items each holds.
const char* const kFolders[] = {"", "trip", "trip/day2"};
constexpr int kItems = 300;

// Rows of one query as texts, one row a line: what a repair must keep.
QStringList rowsOf(const QString& path, const char* sql)
{
    QStringList rows;
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList row;
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
            rows << row.join(u'|');
        }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

// Each item with the path of its folder, its comment and its date.
const char* const kItemRows = "SELECT i.ItemNo, f.Path, i.Title, i.Comment, i.ItemDateTime FROM ItemMST i "
                              "JOIN FolderMST f ON f.FolderNo = i.FolderNo ORDER BY i.ItemNo";

// How many of the rows in `expected` the album holds as they were.
qint64 kept(const QStringList& expected, const QString& path)
{
    const QStringList now = rowsOf(path, kItemRows);
    const QSet<QString> have(now.begin(), now.end());
    qint64 n = 0;
    for (const QString& row : expected)
        n += have.contains(row) ? 1 : 0;
    return n;
}

// The pages of one table's b-tree, as the file's own structure gives them.
QList<qint64> pagesOf(const QString& path, const char* table, const char* type = nullptr)
{
    QList<qint64> pages;
    const QByteArray sql = QByteArray("SELECT pageno FROM dbstat WHERE name = '") + table + "'"
        + (type ? QByteArray(" AND pagetype = '") + type + "'" : QByteArray()) + " ORDER BY path";
    for (const QString& row : rowsOf(path, sql.constData()))
        pages << row.toLongLong();
    return pages;
}

void replacePage(const QString& path, qint64 page, const QByteArray& bytes)
{
    const qint64 pageSize = QueryNumber(path, "PRAGMA page_size");
    ASSERT_EQ(bytes.size(), pageSize);
    QByteArray file = ReadBytes(path);
    ASSERT_LE(page * pageSize, file.size());
    file.replace((page - 1) * pageSize, pageSize, bytes);
    ASSERT_TRUE(WriteBytes(path, file));
}

// A table leaf with no cells: a page the engine reads as sound.
QByteArray emptyLeaf(qint64 pageSize)
{
    QByteArray page(pageSize, '\0');
    page[0] = char(0x0D);
    page[5] = char((pageSize >> 8) & 0xFF); // the cell content starts at the page's end
    page[6] = char(pageSize & 0xFF);
    return page;
}

class DbDatabaseRepair : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = {g_ProgramDir, g_UserDataDir};
        g_ProgramDir
            = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../src")).absolutePath() + u'/';
        g_UserDataDir = testsupport::MakeTempDir(QStringLiteral("user")) + u'/';
        m_dir = testsupport::MakeTempDir(QStringLiteral("album"));
        m_path = m_dir + QStringLiteral("/QF_desktop.mdb");
        m_local = LocalDBPath(QStringLiteral("Local001.mdb"));
    }
    void TearDown() override
    {
        g_ProgramDir = m_saved[0];
        g_UserDataDir = m_saved[1];
    }

    void clearAlbum()
    {
        for (const QString& f : QDir(m_dir).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(m_dir + u'/' + f);
        for (const char* f : kFolders)
            if (*f)
                QDir(m_dir + u'/' + QLatin1String(f)).removeRecursively();
    }

    // The album through the program's own calls: three folders on the disk
    // with a row each, kItems items spread over them, each with its file, a
    // comment and a date of its own.
    void makeAlbum()
    {
        clearAlbum();
        ASSERT_FALSE(CreateDesktopDB(m_path, QStringLiteral("Local001.mdb")));
        CdbDatabase db;
        ASSERT_TRUE(db.OpenDatabase(kUser, m_local, m_path, false)) << qPrintable(db.m_strError);
        QList<qint32> numbers;
        for (const char* f : kFolders) {
            FolderData folder;
            folder.Path = QString::fromUtf8(f);
            folder.Desktop = folder.Path.isEmpty();
            folder.Label = folder.Path.isEmpty() ? QStringLiteral("旅行") : QString();
            if (folder.Path.isEmpty()) {
                // The album's root row, as a new album has it.
                bool found = false;
                ASSERT_TRUE(db.ForEachFolder([&](const FolderData& r) {
                    if (r.Desktop) {
                        numbers << r.FolderNo;
                        found = true;
                    }
                    return true;
                }));
                if (found)
                    continue;
            }
            ASSERT_TRUE(db.AddFolder(folder)) << qPrintable(db.m_strError);
            numbers << folder.FolderNo;
            QDir().mkpath(m_dir + u'/' + folder.Path);
        }
        for (int i = 1; i <= kItems; ++i)
            addItem(db, numbers[i % 3], QStringLiteral("p%1").arg(i), i);
        ASSERT_TRUE(db.CloseDatabase());
    }
    void addItem(CdbDatabase& db, qint32 folderNo, const QString& title, int n)
    {
        ItemData item;
        item.FolderNo = folderNo;
        item.Title = title;
        item.Ext = QStringLiteral("jpg");
        item.ItemType = 5;
        item.Comment = QStringLiteral("%1 の思い出 %2").arg(title).arg(n * 7);
        item.ItemDateTime = COleDateTime(2019, 1 + n % 12, 1 + n % 28, n % 24, n % 60, (n * 7) % 60);
        ASSERT_TRUE(db.AddItem(item)) << qPrintable(db.m_strError);
        FolderData folder;
        folder.FolderNo = folderNo;
        ASSERT_TRUE(db.GetFolder(folder));
        const QString dir = folder.Path.isEmpty() ? m_dir : m_dir + u'/' + folder.Path;
        ASSERT_TRUE(WriteBytes(dir + u'/' + title + QStringLiteral(".jpg"), title.toUtf8()));
    }

    // Opens the album as the user does; the repair, when one is due, runs
    // here, and its boxes are the recorder's.
    bool open(MessageRecorder& boxes)
    {
        boxes.clear();
        CdbDatabase db;
        const bool ok = db.OpenDatabase(kUser, m_local, m_path, false);
        m_report = db.m_lastRepair;
        return ok;
    }

    // Opens the repaired album and counts the items its folders list.
    qint64 listedItems()
    {
        CdbDatabase db;
        EXPECT_TRUE(db.OpenDatabase(kUser, m_local, m_path, false)) << qPrintable(db.m_strError);
        qint64 total = 0;
        EXPECT_TRUE(db.ForEachFolder([&](const FolderData& f) {
            int count = 0;
            EXPECT_TRUE(db.CountFolderItems(f.FolderNo, count)) << qPrintable(db.m_strError);
            total += count;
            return true;
        }));
        return total;
    }

    QStringList m_saved;
    QString m_dir;
    QString m_path;
    QString m_local;
    CdbDatabase::RepairReport m_report;
};

qint64 itemsWithoutFolder(const QString& path)
{
    return QueryNumber(
        path, "SELECT count(*) FROM ItemMST WHERE FolderNo NOT IN (SELECT FolderNo FROM FolderMST)");
}

} // namespace

// The folder table's one page hit: the items keep their folders, comments and
// dates; the folder rows come back from the backup or, without one, from the
// folders their files lie in, and the closing box names those. Before, the
// album was "repaired" with every item under folder numbers no row named, and
// no box said so.
TEST_F(DbDatabaseRepair, AFolderTableHitGetsItsRowsBackFromTheFoldersTheFilesLieIn)
{
    for (const bool backup : {false, true}) {
        SCOPED_TRACE(backup ? "with a backup" : "no backup");
        makeAlbum();
        const QStringList items = rowsOf(m_path, kItemRows);
        ASSERT_EQ(items.size(), kItems);
        const QStringList folders
            = rowsOf(m_path, "SELECT FolderNo, Path, Desktop FROM FolderMST ORDER BY FolderNo");
        if (backup) {
            CdbDatabase compactor;
            ASSERT_TRUE(compactor.CompactDesktopDB(m_path)) << qPrintable(compactor.m_strError);
        }
        const QList<qint64> pages = pagesOf(m_path, "FolderMST");
        ASSERT_EQ(pages.size(), 1);
        replacePage(m_path, pages[0], daotest::Garbage(QueryNumber(m_path, "PRAGMA page_size"), 11));

        MessageRecorder boxes;
        {
            // The open reads no folder; the first read of them finds the
            // damage and closes the album.
            CdbDatabase db;
            ASSERT_TRUE(db.OpenDatabase(kUser, m_local, m_path, false)) << qPrintable(db.m_strError);
            FolderData root;
            EXPECT_FALSE(db.GetFolderByPath(root));
            EXPECT_FALSE(db.IsOpen());
            QCoreApplication::processEvents();
        }
        ASSERT_TRUE(CDaoDatabase::IsMarkedDamaged(m_path));
        EXPECT_FALSE(open(boxes));
        const qint64 keptItems = kept(items, m_path);
        std::printf("[figures] folder page hit, %s: items kept %lld of %d\n", backup ? "backup" : "no backup",
            static_cast<long long>(keptItems), kItems);
        EXPECT_EQ(keptItems, kItems);
        EXPECT_EQ(itemsWithoutFolder(m_path), 0);
        EXPECT_EQ(rowsOf(m_path, "SELECT FolderNo, Path, Desktop FROM FolderMST ORDER BY FolderNo"), folders);
        if (backup) {
            EXPECT_EQ(textsOf(boxes), QStringList({kDamaged, kRepaired}));
        } else {
            EXPECT_EQ(textsOf(boxes),
                QStringList({kDamaged, kRepaired,
                    kFoldersRebuilt + u'\n' + m_dir + u'\n' + m_dir + QStringLiteral("/trip\n") + m_dir
                        + QStringLiteral("/trip/day2")}));
        }
        // Nothing is registered again: every file has its item.
        EXPECT_FALSE(NeedsFolderCheck(m_path));
        EXPECT_EQ(listedItems(), kItems);
    }
}

// Garbage over the whole album file, after comments were written and items
// added since the last backup: while the album is shown (the writing stops at
// once), or after a program that had it open was killed (its log beside the
// file holds the latest pages). The comments written since the backup stay,
// on their own items; with a backup every item is kept, and without one every
// kept item lies in its own folder, whose row the repair made again from the
// disk when the damage took it. Before, the backup took the album's place and
// the new comments were gone, or the salvaged items lay under folder numbers
// no row named and their files were registered again.
TEST_F(DbDatabaseRepair, GarbageOverTheWholeFileKeepsTheCommentsWrittenSinceTheBackupAndEveryFolder)
{
    for (const bool shown : {true, false})
        for (const bool backup : {true, false}) {
            const QString what = QString::fromLatin1(shown ? "while shown" : "after a kill")
                + QString::fromLatin1(backup ? ", with a backup" : ", no backup");
            SCOPED_TRACE(qPrintable(what));
            makeAlbum();
            if (backup) {
                CdbDatabase compactor;
                ASSERT_TRUE(compactor.CompactDesktopDB(m_path)) << qPrintable(compactor.m_strError);
            }
            MessageRecorder boxes;
            int added = 0;
            QStringList expected;
            {
                CdbDatabase db;
                ASSERT_TRUE(db.OpenDatabase(kUser, m_local, m_path, false)) << qPrintable(db.m_strError);
                ASSERT_TRUE(UseWriteAheadLog(db));
                // A comment on every fifth item, and ten new items in the sub-folder.
                for (int i = 5; i <= kItems; i += 5) {
                    ItemData item;
                    item.ItemNo = i;
                    item.Comment = QStringLiteral("書き直した %1").arg(i);
                    ASSERT_TRUE(db.UpdateItem(CdbDatabase::UPD_COMMENT, item)) << qPrintable(db.m_strError);
                }
                FolderData trip;
                trip.Path = QStringLiteral("trip");
                ASSERT_TRUE(db.GetFolderByPath(trip));
                for (int i = kItems + 1; i <= kItems + 10; ++i)
                    addItem(db, trip.FolderNo, QStringLiteral("p%1").arg(i), i);
                if (!shown) {
                    // The file and its log as the killed program left them; the
                    // rows as they were saved.
                    const QByteArray file = ReadBytes(m_path);
                    const QByteArray log = ReadBytes(m_path + QStringLiteral("-wal"));
                    ASSERT_GT(log.size(), 0);
                    ASSERT_TRUE(db.CloseDatabase());
                    expected = rowsOf(m_path, kItemRows);
                    ASSERT_TRUE(WriteBytes(m_path, daotest::Garbage(file.size(), 23)));
                    ASSERT_TRUE(WriteBytes(m_path + QStringLiteral("-wal"), log));
                    QFile::remove(m_path + QStringLiteral("-shm"));
                } else {
                    {
                        QFile file(m_path);
                        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                        ASSERT_EQ(file.write(daotest::Garbage(file.size(), 23)), file.size());
                    }
                    // The file is looked at beside the writes, which go on into
                    // the log until the verdict; the next write after it is refused.
                    for (int i = kItems + 11; i < kItems + 200 && db.IsOpen(); ++i) {
                        ItemData late;
                        late.FolderNo = trip.FolderNo;
                        late.Title = QStringLiteral("late%1").arg(i);
                        late.Ext = QStringLiteral("jpg");
                        if (!db.AddItem(late))
                            break;
                        ++added;
                        db.WaitForFileCheck();
                    }
                    EXPECT_FALSE(db.IsOpen());
                    QCoreApplication::processEvents();
                }
            }
            EXPECT_FALSE(open(boxes));
            const QStringList boxTexts = textsOf(boxes);
            ASSERT_FALSE(boxTexts.isEmpty());
            EXPECT_EQ(boxTexts.first(), kDamaged);

            const qint64 comments
                = QueryNumber(m_path, "SELECT count(*) FROM ItemMST WHERE Comment LIKE '書き直した %'");
            const qint64 items = QueryNumber(m_path, "SELECT count(*) FROM ItemMST");
            const qint64 saved = kItems + 10 + added;
            std::printf(
                "[figures] whole file garbage %s: items kept %lld of %lld, new comments kept %lld of %d\n",
                qPrintable(what), static_cast<long long>(items), static_cast<long long>(saved),
                static_cast<long long>(comments), kItems / 5);
            EXPECT_EQ(itemsWithoutFolder(m_path), 0);
            // Every comment kept is on its own item; every item kept is as it
            // was saved: its folder, title, comment and date.
            EXPECT_EQ(QueryNumber(m_path,
                          "SELECT count(*) FROM ItemMST WHERE Comment = '書き直した ' || ItemNo AND ItemNo % "
                          "5 = 0"),
                comments);
            if (!expected.isEmpty()) {
                EXPECT_EQ(kept(expected, m_path), items);
            }
            EXPECT_EQ(QueryNumber(m_path,
                          "SELECT count(*) FROM ItemMST i JOIN FolderMST f ON f.FolderNo = i.FolderNo "
                          "WHERE i.ItemNo <= 300 AND f.Path <> CASE i.ItemNo % 3 WHEN 0 THEN '' WHEN 1 "
                          "THEN 'trip' ELSE 'trip/day2' END"),
                0);
            if (backup || shown) {
                EXPECT_EQ(items, saved);
                EXPECT_EQ(QueryNumber(m_path, "SELECT count(*) FROM ItemMST WHERE ItemNo > 300"), 10 + added);
                EXPECT_EQ(rowsOf(m_path, "SELECT Path FROM FolderMST ORDER BY FolderNo"),
                    QStringList({"", "trip", "trip/day2"}));
            }
            EXPECT_EQ(comments, kItems / 5);
            // The repair says how many items it lost, and any rows it made
            // again: the version row from the template, folder rows from the
            // folders on the disk.
            QStringList want{kDamaged, kRepaired};
            if (items < saved)
                want << lostText(saved - items);
            EXPECT_EQ(boxTexts.mid(0, want.size()), want) << qPrintable(boxTexts.join(u'|'));
            for (const QString& text : boxTexts.mid(want.size()))
                EXPECT_TRUE(text.startsWith(kRebuiltVersion) || text.startsWith(kFoldersRebuilt))
                    << qPrintable(text);
            boxes.clear();
            EXPECT_EQ(
                listedItems(), QueryNumber(m_path, "SELECT count(*) FROM ItemMST WHERE MotherItemNo = 0"));
        }
}

namespace {

// An album of the earlier form as its program left it: the version row of that
// form, 300 items in two folders with comments and thumbnails, and each item's
// file beside the album.
void makeEarlierAlbum(const QString& dir, const QString& path)
{
    QFile::remove(path);
    ASSERT_TRUE(QFile::copy(EarlierAlbumTemplatePath(), path));
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
    RunScript(path,
        "INSERT INTO FolderMST (Path, Label, Desktop) VALUES ('', '旅行', 1), ('trip', '', 0);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
        "INSERT INTO ItemMST (FolderNo, Title, Ext, ItemType, Comment, ItemDateTime) "
        "SELECT 1 + i % 2, 'p' || i, 'jpg', 5, 'comment ' || i || ' ' || hex(randomblob(40)), 43000.5 + i "
        "FROM n;"
        "INSERT INTO ThumbMST (ItemNo, ThumbSizeX, ThumbSizeY, ThumbData) "
        "SELECT ItemNo, 4, 3, randomblob(100) FROM ItemMST;");
    QDir().mkpath(dir + QStringLiteral("/trip"));
    for (int i = 1; i <= 300; ++i)
        WriteBytes(
            dir + (i % 2 ? QStringLiteral("/trip") : QString()) + QStringLiteral("/p%1.jpg").arg(i), "x");
}

} // namespace

// The repair of an album of the earlier form keeps that form: the rows every
// album has come from that form's template, so that the upgrade the open
// runs adds its columns, and the album reads all its items ever after. A
// version table emptied into a valid leaf is damage to salvage (of either
// form), not a sound file. Before, the version row came from today's
// template and the upgrade never ran (0 of 300 items readable), today's
// schema was lent under the old version row (every open failed on a column
// added twice), and the emptied leaf set the album aside with nothing in its
// place.
TEST_F(DbDatabaseRepair, ARepairKeepsTheAlbumsOwnFormAndItsUpgradeRuns)
{
    enum class Hit { VersionPageGarbage, SchemaPageGarbage, VersionPageEmptied };
    struct Case {
        const char* what;
        bool earlier;
        Hit hit;
        QStringList boxes;
    };
    const Case cases[] = {
        {"earlier form, version page garbage", true, Hit::VersionPageGarbage,
            {kDamaged, kRepaired, kRebuiltVersion}},
        {"earlier form, schema page garbage", true, Hit::SchemaPageGarbage, {kDamaged, kRepaired}},
        {"earlier form, version page emptied", true, Hit::VersionPageEmptied,
            {kDamaged, kRepaired, kRebuiltVersion}},
        {"today's form, version page emptied", false, Hit::VersionPageEmptied,
            {kDamaged, kRepaired, kRebuiltVersion}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearAlbum();
        ASSERT_FALSE(CreateDesktopDB(m_path, QStringLiteral("Local001.mdb")));
        if (c.earlier) {
            makeEarlierAlbum(m_dir, m_path);
        } else {
            RunScript(m_path,
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                "INSERT INTO ItemMST (FolderNo, Title, Ext, ItemType, Comment, ItemDateTime) "
                "SELECT 1, 'p' || i, 'jpg', 5, 'comment ' || i || ' ' || hex(randomblob(40)), 43000.5 + i "
                "FROM n;");
            RunScript(m_path,
                "INSERT INTO FolderMST (FolderNo, Path, Desktop) SELECT 1, '', 1 WHERE NOT EXISTS "
                "(SELECT 1 FROM FolderMST WHERE FolderNo = 1);");
        }
        ASSERT_EQ(QueryNumber(m_path, "SELECT count(*) FROM ItemMST"), 300);
        ASSERT_EQ(QueryNumber(m_path, "SELECT DatabaseVersion FROM SysEnv"), c.earlier ? 2 : 3);
        const qint64 pageSize = QueryNumber(m_path, "PRAGMA page_size");
        const QList<qint64> version = pagesOf(m_path, "SysEnv");
        ASSERT_EQ(version.size(), 1);
        switch (c.hit) {
        case Hit::VersionPageGarbage:
            replacePage(m_path, version[0], daotest::Garbage(pageSize, 5));
            break;
        case Hit::SchemaPageGarbage: {
            // The schema table's page after the file header.
            QByteArray page = ReadBytes(m_path).left(pageSize);
            page.replace(100, pageSize - 100, daotest::Garbage(pageSize - 100, 7));
            replacePage(m_path, 1, page);
            break;
        }
        case Hit::VersionPageEmptied:
            replacePage(m_path, version[0], emptyLeaf(pageSize));
            ASSERT_EQ(QueryNumber(
                          m_path, "SELECT count(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'"),
                1);
            break;
        }
        const QByteArray damaged = ReadBytes(m_path);

        MessageRecorder boxes;
        EXPECT_FALSE(open(boxes));
        EXPECT_EQ(textsOf(boxes), c.boxes);
        EXPECT_EQ(ReadBytes(DamagedDBPath(m_path)), damaged);
        // The repaired file keeps its own form until the open upgrades it.
        EXPECT_EQ(QueryNumber(m_path, "SELECT DatabaseVersion FROM SysEnv"), c.earlier ? 2 : 3);
        EXPECT_EQ(
            QueryNumber(m_path, "SELECT count(*) FROM pragma_table_info('ItemMST') WHERE name = 'TebureLen'"),
            c.earlier ? 0 : 1);
        const qint64 comments = QueryNumber(
            m_path, "SELECT count(*) FROM ItemMST WHERE Comment LIKE 'comment ' || ItemNo || ' %'");
        std::printf("[figures] %s: items %lld of 300, comments %lld of 300\n", c.what,
            static_cast<long long>(QueryNumber(m_path, "SELECT count(*) FROM ItemMST")),
            static_cast<long long>(comments));
        EXPECT_EQ(comments, 300);

        // The next open upgrades it as any album of its form, and reads every item.
        boxes.clear();
        EXPECT_EQ(listedItems(), 300);
        EXPECT_EQ(QueryNumber(m_path, "SELECT DatabaseVersion FROM SysEnv"), 3);
        EXPECT_EQ(
            QueryNumber(m_path, "SELECT count(*) FROM ItemMST WHERE TebureLen = -1 AND PinbokeRadius = -1"),
            300);
        EXPECT_EQ(boxes.count(), 0u);
    }
}

namespace {

// Each item as one line: its number, its folder's path, its title, comment and
// date, as the engine renders them (the same through a connection of the
// program's and a plain one of the test's).
const char* const kItemLines
    = "SELECT i.ItemNo || '|' || f.Path || '|' || i.Title || '|' || coalesce(i.Comment, '') || '|' || "
      "coalesce(i.ItemDateTime, '') FROM ItemMST i JOIN FolderMST f ON f.FolderNo = i.FolderNo "
      "ORDER BY i.ItemNo";

QHash<qint64, QString> linesByItem(const QStringList& lines)
{
    QHash<qint64, QString> byItem;
    for (const QString& line : lines)
        byItem.insert(line.section(u'|', 0, 0).toLongLong(), line);
    return byItem;
}

// The lines as the open connection reads them: what the program reported saved.
QStringList linesThrough(CDaoDatabase& db)
{
    QStringList lines;
    CDaoRecordset rs(&db);
    rs.Open(dbOpenSnapshot, QString::fromLatin1(kItemLines), dbReadOnly);
    for (; !rs.IsEOF(); rs.MoveNext())
        lines << rs.GetFieldValue(0).ToString();
    rs.Close();
    return lines;
}

qint64 readVarint(const QByteArray& page, qsizetype& at)
{
    qint64 v = 0;
    for (int i = 0; i < 9 && at < page.size(); ++i) {
        const quint8 b = quint8(page[at++]);
        if (i == 8)
            return (v << 8) | b;
        v = (v << 7) | (b & 0x7F);
        if (!(b & 0x80))
            break;
    }
    return v;
}

// The row numbers a table leaf page holds, read from the page's own cells.
QList<qint64> rowidsOnLeaf(const QByteArray& file, qint64 page, qint64 pageSize)
{
    const QByteArray bytes = file.mid((page - 1) * pageSize, pageSize);
    const qsizetype header = page == 1 ? 100 : 0;
    QList<qint64> rowids;
    if (bytes.size() != pageSize || quint8(bytes[header]) != 0x0D)
        return rowids;
    const int cells = (quint8(bytes[header + 3]) << 8) | quint8(bytes[header + 4]);
    for (int c = 0; c < cells; ++c) {
        const qsizetype ptr = header + 8 + 2 * c;
        qsizetype at = (quint8(bytes[ptr]) << 8) | quint8(bytes[ptr + 1]);
        (void)readVarint(bytes, at); // the payload's size
        rowids << readVarint(bytes, at);
    }
    return rowids;
}

// The page size a database file's header gives.
qint64 pageSizeOf(const QByteArray& file)
{
    if (file.size() < 100)
        return 0;
    const qint64 size = (quint8(file[16]) << 8) | quint8(file[17]);
    return size == 1 ? 65536 : size;
}

} // namespace

// Rows written since the last backup (comments, dates, moves to another
// folder, new items) and then the album file damaged in the ways a disk or
// another program damages it: garbage over all of it while it is shown (the
// connection still reads everything it saved), garbage over pages at random,
// or cut short, while shown or at rest. Every item the program reported saved
// and that can still be read somewhere (the open connection, the pages the
// damage missed, the backup where the item is as it was saved) is kept with
// its folder, title, comment and date; every item not kept is named in the
// closing box, and a version row the repair had to make again is said. The
// damage is drawn from each seed.
TEST_F(DbDatabaseRepair, RowsWrittenSinceTheBackupSurviveDamageDrawnFromSeeds)
{
    enum class Damage { WholeFileShown, PagesShown, PagesAtRest, CutAtRest };
    const char* const damageNames[] = {"garbage over the whole file while shown",
        "garbage over pages while shown", "garbage over pages at rest", "cut short at rest"};
    makeAlbum();
    // The album as made, restored for each seed.
    QHash<QString, QByteArray> pristine;
    {
        QDirIterator it(m_dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            pristine.insert(QDir(m_dir).relativeFilePath(f), ReadBytes(f));
        }
    }
    const int firstSeed = qEnvironmentVariableIsSet("ORRINDA_REPAIR_SEED0")
        ? qEnvironmentVariableIntValue("ORRINDA_REPAIR_SEED0")
        : 1;
    const int seeds = qEnvironmentVariableIsSet("ORRINDA_REPAIR_SEEDS")
        ? qEnvironmentVariableIntValue("ORRINDA_REPAIR_SEEDS")
        : 16;
    qint64 totalSaved = 0, totalKept = 0, totalReadable = 0, totalComments = 0, totalCommentsKept = 0;
    for (int seed = firstSeed; seed < firstSeed + seeds; ++seed) {
        std::mt19937 rng{quint32(seed)};
        auto draw = [&](int n) { return int(rng() % quint32(n)); };
        const Damage damage = Damage(seed % 4);
        const bool log = draw(2) == 0;
        SCOPED_TRACE(qPrintable(QStringLiteral("seed %1: %2, %3")
                                    .arg(seed)
                                    .arg(QLatin1String(damageNames[int(damage)]))
                                    .arg(QLatin1String(log ? "log" : "rollback journal"))));
        clearAlbum();
        for (auto f = pristine.constBegin(); f != pristine.constEnd(); ++f) {
            QDir().mkpath(QFileInfo(m_dir + u'/' + f.key()).path());
            ASSERT_TRUE(WriteBytes(m_dir + u'/' + f.key(), f.value()));
        }
        {
            CdbDatabase compactor;
            ASSERT_TRUE(compactor.CompactDesktopDB(m_path)) << qPrintable(compactor.m_strError);
        }
        ASSERT_TRUE(QFileInfo(BackupDBPath(m_path)).isFile());
        const QHash<qint64, QString> backed = linesByItem(rowsOf(BackupDBPath(m_path), kItemLines));
        ASSERT_EQ(backed.size(), kItems);

        MessageRecorder boxes;
        QStringList saved;
        QHash<qint64, QString> newComments; // item -> the comment written since the backup
        QSet<qint64> destroyedItems; // on item pages the damage took, at rest
        {
            CdbDatabase db;
            ASSERT_TRUE(db.OpenDatabase(kUser, m_local, m_path, false)) << qPrintable(db.m_strError);
            if (log) {
                ASSERT_TRUE(UseWriteAheadLog(db));
            }
            QHash<QString, qint32> folderNos;
            ASSERT_TRUE(db.ForEachFolder([&](const FolderData& f) {
                folderNos.insert(f.Path, f.FolderNo);
                return true;
            }));
            QHash<qint64, QString> folderOf; // item -> its folder's path, as the files lie
            for (auto b = backed.constBegin(); b != backed.constEnd(); ++b)
                folderOf.insert(b.key(), b.value().section(u'|', 1, 1));
            qint64 next = kItems + 1;
            const int writes = 30 + draw(50);
            for (int w = 0; w < writes; ++w) {
                const qint64 no = 1 + draw(int(next - 1));
                ItemData item;
                item.ItemNo = qint32(no);
                switch (draw(4)) {
                case 0: {
                    item.Comment = QStringLiteral("後から %1-%2").arg(seed).arg(w);
                    ASSERT_TRUE(db.UpdateItem(CdbDatabase::UPD_COMMENT, item)) << qPrintable(db.m_strError);
                    newComments.insert(no, item.Comment);
                    break;
                }
                case 1:
                    item.ItemDateTime
                        = COleDateTime(2021, 1 + draw(12), 1 + draw(28), draw(24), draw(60), draw(60));
                    ASSERT_TRUE(db.UpdateItem(CdbDatabase::UPD_DATE, item)) << qPrintable(db.m_strError);
                    break;
                case 2: {
                    // Moved to another folder, its file with it.
                    const QString from = folderOf.value(no);
                    QStringList others;
                    for (const char* f : kFolders)
                        if (QString::fromUtf8(f) != from)
                            others << QString::fromUtf8(f);
                    const QString to = others[draw(int(others.size()))];
                    const QString title = QStringLiteral("p%1").arg(no);
                    ASSERT_TRUE(db.MoveItemToFolder(qint32(no), folderNos.value(to), title, nullptr))
                        << qPrintable(db.m_strError);
                    auto dirOf = [&](const QString& p) { return p.isEmpty() ? m_dir : m_dir + u'/' + p; };
                    ASSERT_TRUE(QFile::rename(dirOf(from) + u'/' + title + QStringLiteral(".jpg"),
                        dirOf(to) + u'/' + title + QStringLiteral(".jpg")));
                    folderOf.insert(no, to);
                    break;
                }
                default: {
                    const QString to = QString::fromUtf8(kFolders[draw(3)]);
                    addItem(db, folderNos.value(to), QStringLiteral("p%1").arg(next), int(next));
                    folderOf.insert(next, to);
                    ++next;
                    break;
                }
                }
            }
            saved = linesThrough(db);
            ASSERT_EQ(saved.size(), next - 1);
            const qint64 pageSize = pageSizeOf(pristine.value(QStringLiteral("QF_desktop.mdb")));
            if (damage == Damage::WholeFileShown || damage == Damage::PagesShown) {
                {
                    QFile file(m_path);
                    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                    const qint64 size = file.size();
                    if (damage == Damage::WholeFileShown) {
                        ASSERT_EQ(file.write(daotest::Garbage(size, quint32(seed))), size);
                    } else {
                        for (int hit = 1 + draw(4); hit > 0; --hit) {
                            const qint64 page = 2 + draw(int(size / pageSize) - 1);
                            ASSERT_TRUE(file.seek((page - 1) * pageSize));
                            ASSERT_EQ(
                                file.write(daotest::Garbage(pageSize, quint32(seed * 31 + hit))), pageSize);
                        }
                    }
                }
                // The writing goes on until the damage is found; each item the
                // program took is saved.
                for (int i = 0; i < 100 && db.IsOpen(); ++i) {
                    const QString to = QString::fromUtf8(kFolders[draw(3)]);
                    ItemData late;
                    late.FolderNo = folderNos.value(to);
                    late.Title = QStringLiteral("p%1").arg(next);
                    late.Ext = QStringLiteral("jpg");
                    late.ItemType = 5;
                    late.Comment = QStringLiteral("遅れて %1").arg(next);
                    if (!db.AddItem(late))
                        break;
                    ASSERT_EQ(late.ItemNo, next);
                    WriteBytes(
                        (to.isEmpty() ? m_dir : m_dir + u'/' + to) + QStringLiteral("/p%1.jpg").arg(next),
                        "x");
                    saved = linesThrough(db);
                    ++next;
                    db.WaitForFileCheck();
                }
                (void)db.CloseDatabase();
                QCoreApplication::processEvents();
            } else {
                ASSERT_TRUE(db.CloseDatabase()) << qPrintable(db.m_strError);
                ASSERT_LE(QFileInfo(m_path + QStringLiteral("-wal")).size(), 0);
                ASSERT_EQ(rowsOf(m_path, kItemLines), saved);
                const qint64 realPageSize = QueryNumber(m_path, "PRAGMA page_size");
                QByteArray file = ReadBytes(m_path);
                const qint64 pages = file.size() / realPageSize;
                const QList<qint64> itemLeaves = pagesOf(m_path, "ItemMST", "leaf");
                ASSERT_FALSE(itemLeaves.isEmpty());
                QSet<qint64> hitPages;
                if (damage == Damage::PagesAtRest) {
                    for (int hit = 1 + draw(4); hit > 0; --hit) {
                        // Half the hits on the item table's own pages.
                        const qint64 page
                            = draw(2) ? itemLeaves[draw(int(itemLeaves.size()))] : 1 + draw(int(pages));
                        file.replace((page - 1) * realPageSize, realPageSize,
                            daotest::Garbage(realPageSize, quint32(seed * 31 + hit)));
                        hitPages.insert(page);
                    }
                } else {
                    const qint64 cut
                        = (pages / 2 + draw(int(pages / 2))) * realPageSize + draw(int(realPageSize));
                    for (qint64 p = cut / realPageSize + 1; p <= pages; ++p)
                        hitPages.insert(p);
                    file.truncate(cut);
                }
                const QByteArray before = ReadBytes(m_path);
                for (const qint64 page : itemLeaves)
                    if (hitPages.contains(page))
                        for (const qint64 rowid : rowidsOnLeaf(before, page, realPageSize))
                            destroyedItems.insert(rowid);
                ASSERT_TRUE(WriteBytes(m_path, file));
                CDaoDatabase::MarkDamaged(m_path);
            }
        }
        if (!CDaoDatabase::IsMarkedDamaged(m_path)) {
            // Damage the connection never read does not show until the next open reads it.
            CDaoDatabase::MarkDamaged(m_path);
        }
        EXPECT_FALSE(open(boxes));
        const QStringList texts = textsOf(boxes);
        ASSERT_FALSE(texts.isEmpty());
        EXPECT_EQ(texts.first(), kDamaged);

        const QHash<qint64, QString> now = linesByItem(rowsOf(m_path, kItemLines));
        const QHash<qint64, QString> want = linesByItem(saved);
        qint64 readable = 0, keptHere = 0, commentsKept = 0;
        QStringList missing;
        for (auto w = want.constBegin(); w != want.constEnd(); ++w) {
            const bool canRead = !destroyedItems.contains(w.key()) || backed.value(w.key()) == w.value();
            readable += canRead ? 1 : 0;
            const bool same = now.value(w.key()) == w.value();
            keptHere += same ? 1 : 0;
            if (canRead) {
                EXPECT_EQ(now.value(w.key()), w.value()) << "item " << w.key();
            }
            if (!now.contains(w.key()))
                missing << QStringLiteral("p%1.jpg").arg(w.key());
            if (newComments.contains(w.key()))
                commentsKept += same ? 1 : 0;
        }
        // Every item not kept is counted, and named where any file knows it
        // (an item made since the backup and read nowhere has no name left).
        EXPECT_GE(m_report.lostCount, 0);
        EXPECT_LE(m_report.lostCount, missing.size());
        for (const QString& name : missing)
            if (backed.contains(name.mid(1, name.size() - 5).toLongLong())) {
                EXPECT_TRUE(m_report.lostNames.contains(name)) << qPrintable(name);
            }
        if (m_report.lostCount > 0) {
            EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const QString& t) {
                return t.startsWith(lostText(m_report.lostCount));
            })) << qPrintable(texts.join(u'|'));
        }
        EXPECT_EQ(itemsWithoutFolder(m_path), 0);
        // A version row made again is said.
        if (m_report.rebuilt.contains(QStringLiteral("SysEnv"))) {
            EXPECT_TRUE(std::any_of(
                texts.begin(), texts.end(), [](const QString& t) { return t.startsWith(kRebuiltVersion); }));
        }
        std::printf("[figures] seed %d, %s, %s: items kept %lld of %lld saved (%lld readable), new comments "
                    "kept %lld of %lld\n",
            seed, damageNames[int(damage)], log ? "log" : "rollback journal",
            static_cast<long long>(keptHere), static_cast<long long>(want.size()),
            static_cast<long long>(readable), static_cast<long long>(commentsKept),
            static_cast<long long>(newComments.size()));
        totalSaved += want.size();
        totalKept += keptHere;
        totalReadable += readable;
        totalComments += newComments.size();
        totalCommentsKept += commentsKept;
        boxes.clear();
    }
    std::printf(
        "[figures] %d seeds: items kept %lld of %lld saved (%lld readable), new comments kept %lld of "
        "%lld\n",
        seeds, static_cast<long long>(totalKept), static_cast<long long>(totalSaved),
        static_cast<long long>(totalReadable), static_cast<long long>(totalCommentsKept),
        static_cast<long long>(totalComments));
}
