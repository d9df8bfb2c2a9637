// Album database hot paths: opening and closing a large album, and the import's
// write pattern (per imported page: the item row, its thumbnail row and its
// position row, committed together).
#include "platform/dao/daodatabase.h"
#include "platform/dao/daorecordset.h"
#include "store/db/albumdbfiles.h"
#include "store/db/dbdatabase.h"
#include "store/db/dbrecordsets.h"
#include "store/system/userfolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

// Times two jobs on album databases kept in one temporary workspace, which also sets the global
// program and user data folders that album creation reads. The large album is filled once, outside
// the timing, then opened and closed by a new database object in each round. The import gets a
// fresh album per round, and only the page inserts with their commits are timed. Failures of an
// open or close are passed to the benchmark library, which marks the run as skipped.
const QString kUser = QStringLiteral("bench:user");

// The program folder of the build: the templates lie in its "db" sub-folder.
QString buildProgramDir()
{
    // The link target is the absolute path of the running program, so the result does not depend
    // on the working directory and needs no application object. A program in /b/bench gives
    // /b/src/.
    const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    // absolutePath() resolves the ".." and drops a trailing slash, so the slash is put back for
    // code that appends names directly.
    return QDir(QFileInfo(exe).absolutePath() + QStringLiteral("/../src")).absolutePath() + u'/';
}

struct Workspace {
    // The X's are replaced to make a unique name, and the folder with all albums in it is deleted
    // when this object is destroyed.
    QTemporaryDir root{QDir::tempPath() + QStringLiteral("/orrinda-bench-XXXXXX")};
    Workspace()
    {
        g_ProgramDir = buildProgramDir();
        g_UserDataDir = root.path() + QStringLiteral("/user/");
        QDir().mkpath(g_UserDataDir);
    }
    // A fresh album from the template, with its local database.
    QString newAlbum(const QString& name)
    {
        const QString path = root.path() + u'/' + name + QStringLiteral(".mdb");
        // The import asks for the same name in every round, so the album of the round before has
        // to go first. A missing file does no harm, as the result is ignored.
        QFile::remove(path);
        // A true result counts as failure. It is only reported on stderr, and the path is returned
        // either way.
        if (CreateDesktopDB(path, QStringLiteral("Local001.mdb")))
            std::fprintf(
                stderr, "cannot create %s from %s\n", qPrintable(path), qPrintable(AlbumTemplatePath()));
        return path;
    }
};

Workspace& workspace()
{
    // Built on the first call, which is also when the global folders are set, and destroyed at
    // program exit.
    static Workspace w;
    return w;
}

QString connectString()
{
    return QStringLiteral(";pwd=") + CDaoDatabase::GetBuiltInPassword();
}

// An album of 20,000 items in 40 folders, each with a 6 KB thumbnail and a
// position, filled in one transaction.
const QString& largeAlbum()
{
    // The lambda runs once, on the first call. The library may call a benchmark function several
    // times to settle its iteration count, and later calls reuse the finished file.
    static const QString path = [] {
        const QString p = workspace().newAlbum(QStringLiteral("large"));
        CDaoDatabase db;
        db.Open(p, true, false, connectString());
        db.m_pWorkspace->BeginTrans();
        db.Execute(QStringLiteral("INSERT INTO FolderMST (Path, Label, Desktop) VALUES ('', 'root', 1)"));
        // The recursion yields 1 to 39, which with the root row makes 40 folders. The items below
        // use folder numbers 1 to 40, so they rely on the folders being numbered from 1.
        db.Execute(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 39) "
                           "INSERT INTO FolderMST (Path, Label) SELECT 'folder' || i, 'folder' || i FROM n"));
        // Each folder gets 500 items, as 1 + i % 40 cycles through 1 to 40. Dividing by 100.0
        // keeps the fraction, so items are a hundredth of a day apart: item 250 gets 45002.5.
        db.Execute(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
            "INSERT INTO ItemMST (FolderNo, MotherItemNo, PageNo, Title, ItemType, Ext, ItemDateTime, "
            "Creator, Comment) "
            "SELECT 1 + i % 40, 0, 0, 'IMG_' || i, 5, 'jpg', 45000 + i / 100.0, 'bench', '' FROM n"));
        db.Execute(
            QStringLiteral("INSERT INTO ThumbMST (ItemNo, ThumbDateTime, ThumbSizeX, ThumbSizeY, ThumbData) "
                           "SELECT ItemNo, ItemDateTime, 160, 120, randomblob(6000) FROM ItemMST"));
        // Integer division lays the items out ten to a row: item 57 gets position 7, 5.
        db.Execute(QStringLiteral("INSERT INTO ThumbPos (ItemNo, ThumbPosX, ThumbPosY) "
                                  "SELECT ItemNo, ItemNo % 10, ItemNo / 10 FROM ItemMST"));
        db.m_pWorkspace->CommitTrans();
        db.Close();
        return p;
    }();
    return path;
}

void BM_OpenCloseAlbum20000Items(benchmark::State& state)
{
    // Fetched before the loop, so that filling the album on first use is not timed.
    const QString path = largeAlbum();
    const QString local = LocalDBPath(QStringLiteral("Local001.mdb"));
    for (auto _ : state) {
        // A new object per round, so its construction and destruction are part of the measured
        // time.
        CdbDatabase db;
        if (!db.OpenDatabase(kUser, local, path, false)) {
            state.SkipWithError(qPrintable(db.m_strError));
            break;
        }
        if (!db.CloseDatabase()) {
            state.SkipWithError(qPrintable(db.m_strError));
            break;
        }
    }
    state.counters["file_MB"] = double(QFileInfo(path).size()) / (1024.0 * 1024.0);
}
// Wall-clock time is used because waiting for the disk does not show up as CPU time.
BENCHMARK(BM_OpenCloseAlbum20000Items)->Unit(benchmark::kMillisecond)->UseRealTime();

// One imported page: the item row first, then its thumbnail and position rows,
// each through a dynaset opened only to add a row, committed together.
void importOnePage(CdbDatabase& db, int n, const QByteArray& thumbBytes)
{
    db.m_pWorkspace->BeginTrans();
    CdbItemRecordset item(&db);
    // The condition is there to match no row, so the dynaset opens without loading existing items.
    item.Open(dbOpenDynaset, QStringLiteral("SELECT * FROM ItemMST WHERE ItemNo = -1"));
    item.AddNew();
    item.m_FolderNo = 1;
    item.m_MotherItemNo = 0;
    item.m_PageNo = 0;
    // Pads the number to five digits: 42 becomes IMG_00042.
    item.m_Title = QStringLiteral("IMG_%1").arg(n, 5, 10, QLatin1Char('0'));
    item.m_ItemType = 5;
    item.m_Ext = QStringLiteral("jpg");
    item.m_ItemDateTime = COleDateTime(2024, 5, 1, 12, 0, n % 60);
    item.m_Creator = QStringLiteral("bench");
    item.Update();
    // After Update a DAO recordset does not stand on the row just added. Moving to the last
    // modified bookmark loads that row, and with it the item number the database assigned.
    item.SetBookmark(item.GetLastModifiedBookmark());
    // Copied before the recordset closes, since the thumbnail and position rows are keyed by it.
    const qint32 itemNo = item.m_ItemNo;
    item.Close();

    CdbThumbRecordset thumb(&db);
    thumb.Open(dbOpenDynaset, QStringLiteral("SELECT * FROM ThumbMST WHERE ItemNo = -1"));
    thumb.AddNew();
    thumb.m_ItemNo = itemNo;
    thumb.m_ThumbDateTime = COleDateTime::GetCurrentTime();
    thumb.m_ThumbSizeX = 160;
    thumb.m_ThumbSizeY = 120;
    thumb.m_ThumbData = thumbBytes;
    thumb.Update();
    thumb.Close();

    CdbTPosRecordset pos(&db);
    pos.Open(dbOpenDynaset, QStringLiteral("SELECT * FROM ThumbPos WHERE ItemNo = -1"));
    pos.AddNew();
    pos.m_ItemNo = itemNo;
    pos.m_ThumbPosX = n % 10;
    pos.m_ThumbPosY = n / 10;
    pos.Update();
    pos.Close();
    db.m_pWorkspace->CommitTrans();
}

void BM_Import2000PagesOneTransactionEach(benchmark::State& state)
{
    const QString local = LocalDBPath(QStringLiteral("Local001.mdb"));
    QByteArray thumbBytes(6000, '\0');
    // A fixed pattern that varies from byte to byte and is the same in every run: index 8 gives
    // 1048 xor 1, or 1049, whose low byte is 25.
    for (qsizetype i = 0; i < thumbBytes.size(); ++i)
        thumbBytes[i] = char((i * 131) ^ (i >> 3));
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = workspace().newAlbum(QStringLiteral("import"));
        // Held by pointer so that it can be destroyed at a chosen point, while the timer is
        // stopped.
        auto db = std::make_unique<CdbDatabase>();
        if (!db->OpenDatabase(kUser, local, path, false)) {
            state.SkipWithError(qPrintable(db->m_strError));
            break;
        }
        // The imported items all name folder 1, so a folder row is added before them.
        db->Execute(QStringLiteral("INSERT INTO FolderMST (Path, Label, Desktop) VALUES ('', 'root', 1)"));
        state.ResumeTiming();

        for (int n = 0; n < 2000; ++n)
            importOnePage(*db, n, thumbBytes);

        state.PauseTiming();
        if (!db->CloseDatabase()) {
            state.SkipWithError(qPrintable(db->m_strError));
            break;
        }
        // Left to the end of the scope, the destructor would run after the timer had been started
        // again.
        db.reset();
        state.ResumeTiming();
    }
    // The library divides this total by the elapsed time: three rounds make 6,000 pages, so 6
    // seconds would show as 1,000 per second.
    state.counters["pages_per_s"]
        = benchmark::Counter(2000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
// A fixed count keeps the library from adding rounds, each of which also costs an untimed album
// creation.
BENCHMARK(BM_Import2000PagesOneTransactionEach)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
