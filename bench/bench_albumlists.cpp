// Listing a folder of 2,000 items the way the data pane does (the three list
// statements merged row by row, with each entry's position row), and the listing
// the browser will draw (the same with every cell's thumbnail bytes, in one
// pass), against the same select-join run straight through sqlite3 on the same
// connection; and the calendar's day query over an album of 20,000 items. The
// ratio of the browser's listing to the plain select-join is printed at the end.
#include "store/db/albumdbfiles.h"
#include "store/db/dbdatabase.h"
#include "store/records/records.h"
#include "store/records/siderows.h"
#include "store/system/userfolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <sqlite3.h>

namespace {

// An album made from the build's template in a temporary folder, open.
struct BenchAlbum {
    QTemporaryDir dir;
    CdbDatabase db;
    bool ok = false;

    BenchAlbum()
    {
        g_UserDataDir = dir.path() + QStringLiteral("/user/");
        const QString path = dir.path() + QStringLiteral("/QF_desktop.mdb");
        ok = dir.isValid() && !CreateDesktopDB(path, QStringLiteral("Local001.mdb"))
            && db.OpenDatabase(
                QStringLiteral("bench:user"), LocalDBPath(QStringLiteral("Local001.mdb")), path, true);
    }

    void item(qint32 no, qint32 folder, qint32 mother, qint32 page, qint32 type, double date)
    {
        db.Execute(QStringLiteral(
                       "INSERT INTO ItemMST (ItemNo, FolderNo, MotherItemNo, PageNo, Title, ItemType, Ext, "
                       "ItemDateTime) VALUES (?, ?, ?, ?, ?, ?, 'jpg', ?)"),
            DaoParams{no, folder, mother, page, QStringLiteral("IMG_%1").arg(no, 5, 10, QLatin1Char('0')),
                type, date});
    }
};

// Folder 1: 1,700 single pictures and 50 stacks of 6 pages (2,000 items as the
// folder limit counts them), each with a thumbnail of about 8 KiB and a
// position row; folder 2 holds as many again.
std::unique_ptr<BenchAlbum> makeFolderAlbum()
{
    auto album = std::make_unique<BenchAlbum>();
    if (!album->ok)
        return nullptr;
    CdbDatabase& db = album->db;
    const QByteArray picture(8 * 1024, '\x5A');
    qint32 no = 0;
    db.m_pWorkspace->BeginTrans();
    for (qint32 folder : {1, 2}) {
        auto addRows = [&](qint32 itemNo) {
            ThumbData t;
            t.ItemNo = itemNo;
            t.ThumbSizeX = 160 + itemNo % 50;
            t.ThumbSizeY = 120;
            t.ThumbData = picture;
            if (!db.AddThumbnail(t) || !db.AddThumbPos({itemNo, itemNo % 40 * 200, itemNo / 40 * 200}))
                qFatal("bench album: %s", qPrintable(db.m_strError));
        };
        for (int i = 0; i < 1750; ++i) {
            const qint32 top = ++no;
            const bool stack = i % 35 == 0;
            album->item(top, folder, 0, stack ? 3 : 0, stack ? IT_STACK : IT_PICTURE, 45000.0 + i);
            addRows(top);
            if (stack)
                for (qint32 page = 1; page <= 6; ++page) {
                    album->item(++no, folder, top, page, IT_PICTURE, 45000.0 + i);
                    addRows(no);
                }
        }
    }
    db.m_pWorkspace->CommitTrans();
    return album;
}

// 20,000 items over about three years, several shooting times a day, and a
// stack every so often.
std::unique_ptr<BenchAlbum> makeCalendarAlbum()
{
    auto album = std::make_unique<BenchAlbum>();
    if (!album->ok)
        return nullptr;
    album->db.m_pWorkspace->BeginTrans();
    for (qint32 no = 1; no <= 20000; ++no)
        album->item(no, 1 + no % 20, 0, 0, no % 50 == 0 ? IT_STACK : IT_PICTURE,
            45000.0 + (no % 1100) + (no % 7) * 0.1 + (no % 3) * 0.01);
    album->db.m_pWorkspace->CommitTrans();
    return album;
}

// Milliseconds per listing of each benchmark's last run, for the ratio.
std::map<std::string, double> g_msPerListing;
// The entries or rows each listing returned, printed beside the ratio.
std::map<std::string, int> g_rowsOf;

void listFolder(benchmark::State& state, bool withThumbnails)
{
    const std::unique_ptr<BenchAlbum> album = makeFolderAlbum();
    if (!album) {
        state.SkipWithError("cannot make the album");
        return;
    }
    CdbDatabase& db = album->db;
    int rows = 0;
    for (auto _ : state) {
        rows = 0;
        if (!db.FirstFolderView(1, withThumbnails)) {
            state.SkipWithError("FirstFolderView failed");
            return;
        }
        for (;;) {
            ItemData item, page;
            ThumbData thumb, pageThumb;
            ThumbPosData pos;
            bool hasThumb = false, hasPos = false, hasPageThumb = false, end = false;
            if (!db.NextViewItem(item, thumb, hasThumb, pos, hasPos, page, pageThumb, hasPageThumb, end)) {
                state.SkipWithError("NextViewItem failed");
                return;
            }
            if (end)
                break;
            ++rows;
            if (withThumbnails) {
                const ThumbData& shown = item.ItemType == IT_STACK ? pageThumb : thumb;
                if (shown.ThumbData.isEmpty()) {
                    state.SkipWithError("a cell without its thumbnail");
                    return;
                }
                benchmark::DoNotOptimize(shown.ThumbData.data());
            }
        }
        if (!db.EndView()) {
            state.SkipWithError("EndView failed");
            return;
        }
    }
    state.counters["entries"] = rows;
    state.SetItemsProcessed(state.iterations() * rows);
    g_rowsOf[withThumbnails ? "BM_FolderViewWithThumbnails" : "BM_FolderView"] = rows;
}

// The reference: the entries the browser lists, one row each with its
// thumbnail and position rows and, for a stack, the page it shows with that
// page's thumbnail, as one select-join through sqlite3 itself, every column of
// every row read: the same rows the browser's listing hands to its views.
void BM_SqliteSelectJoin(benchmark::State& state)
{
    const std::unique_ptr<BenchAlbum> album = makeFolderAlbum();
    if (!album) {
        state.SkipWithError("cannot make the album");
        return;
    }
    sqlite3* db = album->db.EngineHandle();
    const QByteArray stackType = QByteArray::number(IT_STACK);
    const QByteArray query
        = "SELECT ItemMST.*, ThumbMST.ItemNo, ThumbMST.ThumbDateTime, ThumbMST.ThumbSizeX, "
          "ThumbMST.ThumbSizeY, ThumbMST.ThumbData, ThumbPos.ThumbPosX, ThumbPos.ThumbPosY, "
          "page.*, pageThumb.ThumbData FROM ItemMST "
          "LEFT JOIN ThumbMST ON ItemMST.ItemNo = ThumbMST.ItemNo "
          "LEFT JOIN ThumbPos ON ItemMST.ItemNo = ThumbPos.ItemNo "
          "LEFT JOIN ItemMST AS page ON ItemMST.ItemType = "
        + stackType
        + " AND page.MotherItemNo = ItemMST.ItemNo AND page.PageNo = ItemMST.PageNo "
          "LEFT JOIN ThumbMST AS pageThumb ON pageThumb.ItemNo = page.ItemNo "
          "WHERE ItemMST.FolderNo = 1 AND ItemMST.MotherItemNo = 0 ORDER BY ItemMST.ItemNo";
    const char* const queries[] = {query.constData()};
    int rows = 0;
    for (auto _ : state) {
        rows = 0;
        for (const char* sql : queries) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
                state.SkipWithError(sqlite3_errmsg(db));
                return;
            }
            const int columns = sqlite3_column_count(st);
            while (sqlite3_step(st) == SQLITE_ROW) {
                ++rows;
                for (int c = 0; c < columns; ++c) {
                    if (sqlite3_column_type(st, c) == SQLITE_BLOB) {
                        const QByteArray bytes(static_cast<const char*>(sqlite3_column_blob(st, c)),
                            sqlite3_column_bytes(st, c));
                        benchmark::DoNotOptimize(bytes.data());
                    } else if (sqlite3_column_type(st, c) == SQLITE_TEXT) {
                        const QString text
                            = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                sqlite3_column_bytes(st, c));
                        benchmark::DoNotOptimize(text.size());
                    } else {
                        benchmark::DoNotOptimize(sqlite3_column_int64(st, c));
                    }
                }
            }
            sqlite3_finalize(st);
        }
    }
    state.counters["rows"] = rows;
    g_rowsOf["BM_SqliteSelectJoin"] = rows;
}
BENCHMARK(BM_SqliteSelectJoin)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's time per iteration for the ratio printed at the end.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                g_msPerListing[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

void BM_FolderView(benchmark::State& state)
{
    listFolder(state, false);
}
BENCHMARK(BM_FolderView)->Unit(benchmark::kMillisecond);

void BM_FolderViewWithThumbnails(benchmark::State& state)
{
    listFolder(state, true);
}
BENCHMARK(BM_FolderViewWithThumbnails)->Unit(benchmark::kMillisecond);

// range(0): the days of the range, from the first item's day.
void BM_CalendarDays(benchmark::State& state)
{
    const std::unique_ptr<BenchAlbum> album = makeCalendarAlbum();
    if (!album) {
        state.SkipWithError("cannot make the album");
        return;
    }
    const COleDateTime from(45000.0);
    const COleDateTime to(45000.0 + double(state.range(0)) - 1e-9);
    qsizetype entries = 0;
    for (auto _ : state) {
        QList<quint32> days;
        // false only says that the range holds no day; the count is what is measured.
        (void)album->db.GetItemDates(from, to, &days);
        entries = days.size();
        benchmark::DoNotOptimize(days.data());
    }
    state.counters["entries"] = double(entries);
}
BENCHMARK(BM_CalendarDays)->Arg(31)->Arg(1100)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    g_ProgramDir
        = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../src")).absolutePath() + u'/';
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto ours = g_msPerListing.find("BM_FolderViewWithThumbnails");
    const auto reference = g_msPerListing.find("BM_SqliteSelectJoin");
    if (ours != g_msPerListing.end() && reference != g_msPerListing.end() && reference->second > 0)
        std::printf(
            "browser listing %.2f ms (%d entries), sqlite3 select-join %.2f ms (%d rows), ratio %.2f\n",
            ours->second, g_rowsOf["BM_FolderViewWithThumbnails"], reference->second,
            g_rowsOf["BM_SqliteSelectJoin"], ours->second / reference->second);
    return 0;
}
