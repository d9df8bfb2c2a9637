// An album in use written over by another program: through a link to the file,
// with the rollback journal, over the log's frames and through a shared
// mapping. The writing stops, the user is told, and every row reported saved is
// in the album after its repair. A touch alone starts no look at the content.
#include "platform/dao/daojournal.h"
#include "store/db/albumdbfiles.h"
#include "store/db/dbdatabase.h"
#include "store/records/records.h"
#include "store/system/userfolders.h"
#include "support/dao_testutil.h"
#include "support/testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

using daotest::QueryNumber;
using testsupport::MessageRecorder;

namespace {

const QString kUser = QStringLiteral("host:writer");
const QString kDamaged = QStringLiteral("管理ファイルが何らかの原因で壊れました。復旧作業を行います。");
const QString kRepaired
    = QStringLiteral("管理ファイルを修復しました。\nアプリケーションを再起動してください。");

// Another program: puts 64 KiB at the middle of a file, random bytes or zeros,
// by a write or through a shared mapping, then ends.
int writeOver()
{
    const QByteArray path = qgetenv("ORRINDA_OVER_PATH");
    const QByteArray how = qgetenv("ORRINDA_OVER_HOW");
    const qint64 from = qgetenv("ORRINDA_OVER_FROM").toLongLong();
    QByteArray bytes(64 * 1024, '\0');
    if (!how.startsWith("zeros")) {
        QRandomGenerator rng(quint32(from) ^ 0x5eed);
        for (char& c : bytes)
            c = char(rng.generate());
    }
    const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return 2;
    struct stat st {
    };
    if (::fstat(fd, &st) != 0 || from + bytes.size() > st.st_size)
        return 3;
    if (how.endsWith("mapping")) {
        void* map = ::mmap(nullptr, size_t(st.st_size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (map == MAP_FAILED)
            return 4;
        std::memcpy(static_cast<char*>(map) + from, bytes.constData(), size_t(bytes.size()));
        ::munmap(map, size_t(st.st_size));
    } else if (::pwrite(fd, bytes.constData(), size_t(bytes.size()), from) != bytes.size()) {
        return 5;
    }
    ::close(fd);
    return 0;
}
const testsupport::ChildEntry kWriteOver("write-over", &writeOver);

int runWriteOver(const QString& path, qint64 from, const char* how)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORRINDA_OVER_PATH"), path);
    env.insert(QStringLiteral("ORRINDA_OVER_FROM"), QString::number(from));
    env.insert(QStringLiteral("ORRINDA_OVER_HOW"), QString::fromLatin1(how));
    QByteArray output;
    return testsupport::RunChildEntry("write-over", env, &output);
}

QStringList textsOf(const MessageRecorder& r)
{
    QStringList out;
    for (const MessageRequest& m : r.messages())
        out << m.text;
    return out;
}

class AlbumInUse : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = {g_ProgramDir, g_UserDataDir};
        g_ProgramDir
            = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../src")).absolutePath() + u'/';
        g_UserDataDir = testsupport::MakeTempDir(QStringLiteral("user")) + u'/';
        m_local = LocalDBPath(QStringLiteral("Local001.mdb"));
    }
    void TearDown() override
    {
        g_ProgramDir = m_saved[0];
        g_UserDataDir = m_saved[1];
    }

    // A new album; through a link in a folder of its own when asked. The
    // path the album is opened by.
    QString makeAlbum(bool link)
    {
        const QString dir = testsupport::MakeTempDir(QStringLiteral("album"));
        const QString file = dir + QStringLiteral("/QF_desktop.mdb");
        EXPECT_FALSE(CreateDesktopDB(file, QStringLiteral("Local001.mdb")));
        if (!link)
            return file;
        const QString linkPath
            = testsupport::MakeTempDir(QStringLiteral("linked")) + QStringLiteral("/QF_desktop.mdb");
        EXPECT_EQ(::symlink(QFile::encodeName(file).constData(), QFile::encodeName(linkPath).constData()), 0);
        return linkPath;
    }

    static bool add(CdbDatabase& db, const QString& title)
    {
        ItemData item;
        item.FolderNo = 1;
        item.Title = title;
        item.Ext = QStringLiteral("jpg");
        item.ItemType = 5;
        return db.AddItem(item);
    }

    QStringList m_saved;
    QString m_local;
};

} // namespace

TEST_F(AlbumInUse, BytesWrittenOverItByAnotherProgramStopTheWritingAndNoSavedRowIsLost)
{
    enum Over { File, Log };
    const struct {
        const char* what;
        bool link; // the album's path is a link to the file
        bool log; // the album uses the write-ahead log (else the rollback journal)
        int rows; // rows committed before: enough for a fold of the log into the file
        Over over;
        const char* how;
    } cases[] = {
        {"a link to the file, in the log's mode", true, true, 2000, File, "random"},
        {"a link to the file, with the rollback journal", true, false, 2000, File, "random"},
        {"the rollback journal", false, false, 2000, File, "random"},
        {"the rollback journal, zeros", false, false, 2000, File, "zeros"},
        {"the rollback journal, through a shared mapping", false, false, 2000, File, "random mapping"},
        {"the file in the log's mode, through a shared mapping", false, true, 2000, File, "random mapping"},
        {"garbage over the log's middle", false, true, 150, Log, "random"},
        {"zeros over the log's middle", false, true, 150, Log, "zeros"},
        {"the log through a shared mapping", false, true, 150, Log, "zeros mapping"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = makeAlbum(c.link);
        const QString file = QFileInfo(path).canonicalFilePath();
        MessageRecorder boxes;
        QStringList saved;
        {
            CdbDatabase db;
            ASSERT_TRUE(db.OpenDatabase(kUser, m_local, path, false)) << qPrintable(db.m_strError);
            if (c.log) {
                ASSERT_TRUE(UseWriteAheadLog(db));
            }
            // The fixture's commits need not each wait for the disk.
            db.Execute(QStringLiteral("PRAGMA synchronous=OFF"));
            for (int i = 0; i < c.rows; ++i) {
                const QString title = QStringLiteral("row%1-%2").arg(i).arg(QString(60, u'x'));
                ASSERT_TRUE(add(db, title)) << qPrintable(db.m_strError);
                saved << title;
            }
            const QString target = c.over == Log ? file + QStringLiteral("-wal") : file;
            const qint64 size = QFileInfo(target).size();
            ASSERT_GT(size, 3 * 64 * 1024) << "the middle lies in the file";
            ASSERT_EQ(runWriteOver(target, size / 2 - 32 * 1024, c.how), 0);
            // The writer goes on: the guard looks at the file on its own
            // thread, and the write made before its verdict is kept. Once it
            // has looked, the next write is refused. A plain write over the
            // log is told from the program's own only where the kernel names
            // the writing process; elsewhere the guard must have looked
            // before the program's next commit into the log.
            const bool writeBeforeTheLook = c.over == File || db.WatchTellsWriters();
            bool refused = false;
            if (writeBeforeTheLook) {
                if (add(db, QStringLiteral("late0")))
                    saved << QStringLiteral("late0");
                else
                    refused = true;
            }
            if (!refused) {
                db.WaitForFileCheck();
                if (add(db, QStringLiteral("late1")))
                    saved << QStringLiteral("late1");
                else
                    refused = true;
            }
            EXPECT_TRUE(refused) << "the damage is found";
            EXPECT_FALSE(db.IsOpen());
            QCoreApplication::processEvents();
            EXPECT_EQ(textsOf(boxes), QStringList{kDamaged});
        }
        // The file as it was written over is kept aside.
        EXPECT_TRUE(QFileInfo::exists(DamagedDBPath(file)));

        boxes.clear();
        {
            CdbDatabase db;
            EXPECT_FALSE(db.OpenDatabase(kUser, m_local, path, false));
        }
        EXPECT_EQ(textsOf(boxes), QStringList({kDamaged, kRepaired}));
        boxes.clear();
        CdbDatabase db;
        ASSERT_TRUE(db.OpenDatabase(kUser, m_local, path, false)) << qPrintable(db.m_strError);
        int count = 0;
        EXPECT_TRUE(db.CountFolderItems(1, count));
        EXPECT_EQ(count, saved.size());
        ASSERT_TRUE(db.CloseDatabase());
        // Every row reported saved, by its title.
        qint64 found = 0;
        for (const QString& title : saved)
            found += QueryNumber(path,
                (QByteArray("SELECT count(*) FROM ItemMST WHERE Title = '") + title.toUtf8() + "'")
                    .constData());
        EXPECT_EQ(found, saved.size());
        EXPECT_EQ(boxes.count(), 0u);
    }
}

// A touch, a backup program setting the times, a change of permissions: the
// header and the change counter say the content is the same, and no look at
// the whole file starts. A write of another program's does start one.
TEST_F(AlbumInUse, ATimeOnlyChangeStartsNoLookAtTheContent)
{
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link ? "through a link" : "the file itself");
        const QString path = makeAlbum(link);
        const QString file = QFileInfo(path).canonicalFilePath();
        MessageRecorder boxes;
        CdbDatabase db;
        ASSERT_TRUE(db.OpenDatabase(kUser, m_local, path, false)) << qPrintable(db.m_strError);
        ASSERT_TRUE(UseWriteAheadLog(db));
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(add(db, QStringLiteral("early%1").arg(i))) << qPrintable(db.m_strError);
        db.WaitForFileCheck();
        EXPECT_EQ(db.ContentLooks(), 0u) << "the program's own writes";

        for (const QStringList& args :
            {QStringList{QStringLiteral("touch"), file}, QStringList{QStringLiteral("touch"), path},
                QStringList{QStringLiteral("chmod"), QStringLiteral("u+w"), file}}) {
            ASSERT_EQ(QProcess::execute(args.first(), args.mid(1)), 0);
            EXPECT_TRUE(add(db, QStringLiteral("after ") + args.join(u' '))) << qPrintable(db.m_strError);
            db.WaitForFileCheck();
            EXPECT_EQ(db.ContentLooks(), 0u) << qPrintable(args.join(u' '));
        }
        // The same bytes written back by another program: looked at, and sound.
        const qint64 size = QFileInfo(file).size();
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray same = f.read(4096);
        f.close();
        ASSERT_EQ(same.size(), 4096);
        ASSERT_GT(size, 8192);
        {
            const QString copy = testsupport::MakeTempDir(QStringLiteral("same")) + QStringLiteral("/page");
            ASSERT_TRUE(testsupport::WriteBytes(copy, same));
            ASSERT_EQ(QProcess::execute(QStringLiteral("dd"),
                          {QStringLiteral("if=") + copy, QStringLiteral("of=") + file,
                              QStringLiteral("conv=notrunc"), QStringLiteral("status=none")}),
                0);
        }
        EXPECT_TRUE(add(db, QStringLiteral("after the same bytes"))) << qPrintable(db.m_strError);
        db.WaitForFileCheck();
        // (A notice that comes while a look runs may tell of a write the look
        // did not see: it is looked at again.)
        EXPECT_GE(db.ContentLooks(), 1u);
        EXPECT_TRUE(add(db, QStringLiteral("after the look"))) << qPrintable(db.m_strError);
        EXPECT_TRUE(db.IsOpen());
        EXPECT_TRUE(db.CloseDatabase());
        QCoreApplication::processEvents();
        EXPECT_EQ(boxes.count(), 0u);
        EXPECT_FALSE(CDaoDatabase::IsMarkedDamaged(path));
        EXPECT_EQ(QueryNumber(path, "SELECT count(*) FROM ItemMST"), 10);
    }
}

// Another file renamed over the album in use, or its folder moved and copied
// back: the next write is refused, the user is told where the other file
// went, and every row reported saved is in the album at its next open.
TEST_F(AlbumInUse, AnotherFileUnderTheAlbumsNameLosesNoSavedRow)
{
    for (const bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "the folder moved and copied back" : "a copy renamed over the file");
        const QString path = makeAlbum(false);
        const QString dir = QFileInfo(path).absolutePath();
        MessageRecorder boxes;
        QStringList saved;
        {
            CdbDatabase db;
            ASSERT_TRUE(db.OpenDatabase(kUser, m_local, path, false)) << qPrintable(db.m_strError);
            ASSERT_TRUE(UseWriteAheadLog(db));
            const QString copy = dir + QStringLiteral(".copy");
            for (int i = 0; i < 200; ++i) {
                const QString title = QStringLiteral("row%1").arg(i);
                ASSERT_TRUE(add(db, title)) << qPrintable(db.m_strError);
                saved << title;
                if (i == 99 && !folder) {
                    ASSERT_TRUE(QFile::copy(path, copy));
                }
            }
            if (folder) {
                ASSERT_EQ(QProcess::execute(QStringLiteral("sh"),
                              {QStringLiteral("-c"),
                                  QStringLiteral("mv '%1' '%1.old' && cp -a '%1.old' '%1'").arg(dir)}),
                    0);
            } else {
                ASSERT_EQ(
                    ::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()), 0);
            }
            EXPECT_FALSE(add(db, QStringLiteral("late")));
            EXPECT_FALSE(db.IsOpen());
            QCoreApplication::processEvents();
            const QString text = QStringLiteral(
                "管理ファイル（%1）が他のプログラムによって別のファイルに置き換えられました。\n"
                "それまでに保存した内容は管理ファイルに書き戻しました。\n"
                "置き換えられていたファイルは次の名前で残してあります。\n%2")
                                     .arg(path, path + QStringLiteral(".other"));
            EXPECT_EQ(textsOf(boxes), QStringList{text});
        }
        boxes.clear();
        CdbDatabase db;
        ASSERT_TRUE(db.OpenDatabase(kUser, m_local, path, false)) << qPrintable(db.m_strError);
        int count = 0;
        EXPECT_TRUE(db.CountFolderItems(1, count));
        EXPECT_EQ(count, saved.size());
        ASSERT_TRUE(db.CloseDatabase());
        EXPECT_EQ(boxes.count(), 0u);
        EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral(".other")));
    }
}

// The album's folder deleted while the album is in use and a plain file put
// where it was: nothing can go under the album's name and the file written is
// gone, so the rows saved go into the user's data folder, and the box names
// that file, which holds every one of them.
TEST_F(AlbumInUse, RowsThatCannotGoBackUnderTheNameAreKeptAndTheBoxSaysWhere)
{
    const QString path = makeAlbum(false);
    const QString dir = QFileInfo(path).absolutePath();
    MessageRecorder boxes;
    QStringList saved;
    {
        CdbDatabase db;
        ASSERT_TRUE(db.OpenDatabase(kUser, m_local, path, false)) << qPrintable(db.m_strError);
        ASSERT_TRUE(UseWriteAheadLog(db));
        for (int i = 0; i < 150; ++i) {
            const QString title = QStringLiteral("row%1").arg(i);
            ASSERT_TRUE(add(db, title)) << qPrintable(db.m_strError);
            saved << title;
        }
        const QString gone = dir + QStringLiteral(".deleted");
        ASSERT_EQ(::rename(QFile::encodeName(dir).constData(), QFile::encodeName(gone).constData()), 0);
        ASSERT_TRUE(QDir(gone).removeRecursively() || !QFileInfo::exists(gone));
        ASSERT_TRUE(testsupport::WriteBytes(dir, "a plain file where the folder was"));
        EXPECT_FALSE(add(db, QStringLiteral("late")));
        EXPECT_FALSE(db.IsOpen());
        QCoreApplication::processEvents();
        const QString kept = db.KeptAt();
        ASSERT_FALSE(kept.isEmpty());
        EXPECT_EQ(QFileInfo(kept).absolutePath(), QDir(g_UserDataDir).absolutePath());
        const QString text
            = QStringLiteral("管理ファイル（%1）が他のプログラムによって移動または置き換えられ、"
                             "それまでに保存した内容を元の場所に書き戻せませんでした。\n"
                             "内容は次のファイルに保存してあります。\n%2\n"
                             "ディスクの空きとフォルダへの書き込みの権限を確かめてください。")
                  .arg(path, kept);
        EXPECT_EQ(textsOf(boxes), QStringList{text});
        QStringList titles;
        sqlite3* k = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(kept).constData(), &k, SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(
            sqlite3_prepare_v2(k, "SELECT Title FROM ItemMST ORDER BY ItemNo", -1, &st, nullptr), SQLITE_OK);
        while (sqlite3_step(st) == SQLITE_ROW)
            titles << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        sqlite3_close(k);
        for (const QString& title : saved)
            EXPECT_TRUE(titles.contains(title)) << qPrintable(title);
    }
}
