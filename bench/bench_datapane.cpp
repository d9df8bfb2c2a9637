// The folder display: RedisplayItems of a 2,000-item folder (as bench_albumlists
// builds it, with real PNG thumbnails) up to the first paint that shows the
// visible pictures, against the bare listing with every thumbnail's bytes; the
// same with every file newer than its thumbnail, to the first paint and until
// the thumbnails made again after it are stored, against the thumbnail maker
// alone and vipsthumbnail on the same files; folders of 2,000 and 20,000 items
// and a 20,000-hit search result scrolled by page (and by row), against a plain
// QListView of the same size showing the same stored thumbnails
// (bench/reference/plainthumbmodel.h). The ratios and the resident memory are
// printed at the end.
#include "browser/datapane/datashowpane.h"
#include "browser/mainview/mainview.h"
#include "browser/thumbpane/datathumbwnd.h"
#include "browser/thumbpane/thumbcell.h"
#include "browser/thumbpane/thumbremakequeue.h"
#include "pipeline/thumbnails/itemthumbnail.h"
#include "platform/dao/daoworkspace.h"
#include "platform/seams/seams.h"
#include "platform/settings/profile.h"
#include "platform/ui/messagebox.h"
#include "reference/plainthumbmodel.h"
#include "shell/mainframe/mainframe.h"
#include "store/db/albumdbfiles.h"
#include "store/db/cellrows.h"
#include "store/desktop/desktopmanager.h"
#include "store/system/userfolders.h"
#include "support/benchsupport.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QPixmapCache>
#include <QProcess>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <string>

namespace {

std::map<std::string, double> g_perIteration;

QByteArray Jpeg(int seed)
{
    QImage img(320, 240, QImage::Format_RGB32);
    img.fill(QColor::fromHsv(seed * 53 % 360, 150, 180));
    QPainter p(&img);
    p.setPen(QPen(Qt::black, 6));
    p.drawLine(0, 0, 320, 240);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "JPEG", 85);
    return bytes;
}

void Fatal(CdbDatabase& db, const char* what)
{
    qFatal("bench album: %s: %s", what, qPrintable(db.m_strError));
}

// The frame, its view and a current album made from the build's template; the
// data pane is taken out of the view and shown on its own at 1280 x 800.
struct Display {
    QTemporaryDir dir;
    std::unique_ptr<CMainFrame> frame;
    CMainView* view = nullptr;
    std::unique_ptr<ScopedSeams> seams;
    FolderData root;
    QString albumDir;

    Display()
    {
        g_UserDataDir = dir.path() + QStringLiteral("/user/");
        QDir().mkpath(g_UserDataDir);
        albumDir = dir.path() + QStringLiteral("/album");
        QDir().mkpath(albumDir);
        const QString dbPath = albumDir + QStringLiteral("/QF_desktop.mdb");
        if (CreateDesktopDB(dbPath, QStringLiteral("Local001.mdb")))
            qFatal("cannot make the album");
        frame = std::make_unique<CMainFrame>([this](CMainFrame& f) {
            auto v = std::make_unique<CMainView>(f);
            view = v.get();
            return v;
        });
        if (!frame->Create())
            qFatal("cannot make the frame");
        seams = std::make_unique<ScopedSeams>(SeamSet().set<IMainFrame>(frame.get()));
        DesktopEntry e;
        e.Path = dbPath;
        e.LocalDBName = QStringLiteral("Local001.mdb");
        const int number = g_DesktopManager.AddDesktopEntry(NK_LOCAL_ALBUM, e) + 1;
        if (!g_DesktopManager.OpenDesktop(NK_LOCAL_ALBUM, number, false))
            qFatal("cannot open the album");
        root.Desktop = true;
        root.Kind = NK_LOCAL_ALBUM;
        root.DesktopNo = number;
        if (g_DesktopManager.LookupFolder(&db(), root, false))
            qFatal("no root row");
        CDataShowPane* pane = view->DataPane();
        pane->setParent(nullptr);
        pane->Modes().SetDisplayMode(DM_MEDIUM, false);
        const int frameWidth = 2 * pane->ThumbWnd()->frameWidth();
        pane->resize(1280 + frameWidth, 800 + frameWidth);
        pane->show();
        QApplication::processEvents();
        // The offscreen screen is smaller than that: the window shown first gets
        // a size of the screen's choosing, and keeps the size given after.
        pane->resize(1280 + frameWidth, 800 + frameWidth);
        QApplication::processEvents();
        if (pane->ThumbWnd()->viewport()->height() < 800)
            qFatal("the pane is not at its size");
    }
    ~Display()
    {
        CDataShowPane* pane = view->DataPane();
        g_ItemArray.RemoveAll();
        frame.reset();
        delete pane;
        (void)db().CloseDatabase(); // tearing down
        g_DesktopManager.FreeDesktopEntries();
    }
    static CdbDatabase& db() { return g_DesktopManager.m_db; }
    CDataShowPane& pane() { return *view->DataPane(); }
    CDataThumbWnd& thumbs() { return *pane().ThumbWnd(); }

    void item(qint32 no, qint32 mother, qint32 page, qint32 type, const QString& title)
    {
        db().Execute(
            QStringLiteral("INSERT INTO ItemMST (ItemNo, FolderNo, MotherItemNo, PageNo, Title, ItemType, "
                           "Ext, ItemDateTime) VALUES (?, ?, ?, ?, ?, ?, 'jpg', ?)"),
            DaoParams{no, root.FolderNo, mother, page, title, type, 45000.0 + no * 0.001});
    }
    void rows(qint32 no, const QByteArray& png, const COleDateTime& date)
    {
        ThumbData t;
        t.ItemNo = no;
        t.ThumbDateTime = date;
        t.ThumbSizeX = 160;
        t.ThumbSizeY = 120;
        t.ThumbData = png;
        if (!db().AddThumbnail(t) || !db().AddThumbPos({no, 0, 0}))
            Fatal(db(), "rows");
    }

    // The folder of bench_albumlists: 1,700 pictures with files and 50 stacks of
    // 6 pages (entries = 1,750), every item with a PNG thumbnail newer than its
    // file; a stack every 35 entries.
    void makeFolder(int entries = 1750)
    {
        std::vector<QByteArray> pngs, jpegs;
        for (int i = 0; i < 16; ++i) {
            pngs.push_back(benchsupport::ThumbnailPng(i));
            jpegs.push_back(Jpeg(i));
        }
        const COleDateTime later(QDateTime::currentDateTime().addDays(1));
        qint32 no = 0;
        db().m_pWorkspace->BeginTrans();
        for (int i = 0; i < entries; ++i) {
            const qint32 top = ++no;
            const bool stack = i % 35 == 0;
            const QString title = QStringLiteral("IMG_%1").arg(top, 5, 10, QLatin1Char('0'));
            item(top, 0, stack ? 3 : 0, stack ? IT_STACK : IT_PICTURE, title);
            rows(top, pngs[size_t(top) % pngs.size()], later);
            if (!stack) {
                QFile f(albumDir + u'/' + title + QStringLiteral(".jpg"));
                if (!f.open(QIODevice::WriteOnly) || f.write(jpegs[size_t(top) % jpegs.size()]) < 0)
                    qFatal("cannot write a picture");
            } else {
                for (qint32 page = 1; page <= 6; ++page) {
                    ++no;
                    item(
                        no, top, page, IT_PICTURE, QStringLiteral("IMG_%1").arg(no, 5, 10, QLatin1Char('0')));
                    rows(no, pngs[size_t(no) % pngs.size()], later);
                }
            }
        }
        db().m_pWorkspace->CommitTrans();
    }

    // Makes this display's album the current one again (one album and one item
    // list serve the whole process) and shows the node in it.
    void activate(const FolderData& node)
    {
        int kind = 0, number = 0;
        g_DesktopManager.GetCurrentDesktop(&kind, &number);
        if (kind != NK_LOCAL_ALBUM || number != root.DesktopNo)
            if (!g_DesktopManager.OpenDesktop(NK_LOCAL_ALBUM, root.DesktopNo, false))
                qFatal("cannot open the album again");
        showFolder(node);
    }

    // Redisplay and the paints until every visible cell shows its picture.
    void showFolder(const FolderData& node)
    {
        pane().RedisplayItems(node, 0, 0, true, -1, nullptr);
        paintVisible();
    }
    void paintVisible()
    {
        thumbs().viewport()->repaint();
        thumbs().FetchPending();
        thumbs().viewport()->repaint();
    }
};

void Record(benchmark::State& state, const char* name, double total)
{
    if (state.iterations() > 0)
        g_perIteration[name] = total / double(state.iterations());
}

Display& FolderDisplay()
{
    static Display* d = [] {
        auto* display = new Display;
        display->makeFolder();
        return display;
    }();
    return *d;
}

void BM_RedisplayToFirstPaint(benchmark::State& state)
{
    Display& d = FolderDisplay();
    d.activate(d.root);
    QElapsedTimer timer;
    double total = 0;
    for (auto _ : state) {
        timer.start();
        d.showFolder(d.root);
        total += double(timer.nsecsElapsed()) / 1e9;
    }
    state.counters["entries"] = double(g_ItemArray.GetSize());
    Record(state, "redisplay", total);
}
BENCHMARK(BM_RedisplayToFirstPaint)->Unit(benchmark::kMillisecond);

// The cells of one page of the pane at its benchmark size: the thumbnails the
// view reads together when a page comes into sight.
int CellsPerPage(Display& d)
{
    d.thumbs().verticalScrollBar()->setValue(0);
    const QRect sight = d.thumbs().viewport()->rect();
    return std::max<int>(1, int(d.thumbs().Layout().SpatialIndex().Query(sight).size()));
}

// The folder's rows as the browser reads them to draw every cell: the listing,
// then the thumbnail rows of the pictures and of the pages the stacks show, one
// page of cells at a time (as the view reads those that come into sight
// together). Returns the number of entries.
int ListingPass(Display& d, int perPage)
{
    CdbDatabase& db = d.db();
    int rows = 0;
    if (!db.FirstFolderView(d.root.FolderNo))
        Fatal(db, "FirstFolderView");
    std::vector<ItemData> entries;
    for (;;) {
        ItemData item, page;
        ThumbData thumb, pageThumb;
        ThumbPosData pos;
        bool hasThumb = false, hasPos = false, hasPageThumb = false, end = false;
        if (!db.NextViewItem(item, thumb, hasThumb, pos, hasPos, page, pageThumb, hasPageThumb, end))
            Fatal(db, "NextViewItem");
        if (end)
            break;
        ++rows;
        entries.push_back(std::move(item));
    }
    (void)db.EndView(); // a read cursor
    for (size_t from = 0; from < entries.size(); from += size_t(perPage)) {
        QList<qint32> pictures;
        QList<StackPage> stacks;
        for (size_t i = from; i < std::min(entries.size(), from + size_t(perPage)); ++i) {
            const ItemData& item = entries[i];
            if (item.ItemType != IT_STACK)
                pictures.append(item.ItemNo);
            else
                stacks.append({item.ItemNo, item.PageNo});
        }
        QList<ThumbData> thumbs;
        if (!ReadThumbnails(db, pictures, thumbs))
            Fatal(db, "ReadThumbnails");
        benchmark::DoNotOptimize(thumbs.data());
        QHash<qint32, ThumbData> pageThumbs;
        if (!stacks.isEmpty() && !ReadStackPageThumbnails(db, stacks, pageThumbs))
            Fatal(db, "ReadStackPageThumbnails");
        benchmark::DoNotOptimize(pageThumbs.size());
    }
    return rows;
}

// The reference: the same select-join (the entries with their thumbnail and
// position rows and the thumbnail bytes) in process with sqlite3, every column
// read into a value of its type.
class SelectJoin
{
public:
    explicit SelectJoin(Display& d)
        : m_db(d.db().EngineHandle())
        , m_folderNo(d.root.FolderNo)
    {
        const char* sql
            = "SELECT ItemMST.*, ThumbMST.ItemNo, ThumbMST.ThumbDateTime, ThumbMST.ThumbSizeX, "
              "ThumbMST.ThumbSizeY, ThumbPos.ItemNo, ThumbPos.ThumbPosX, ThumbPos.ThumbPosY, "
              "ThumbMST.ThumbData FROM ItemMST LEFT JOIN ThumbMST ON ItemMST.ItemNo = ThumbMST.ItemNo "
              "LEFT JOIN ThumbPos ON ThumbPos.rowid = (SELECT MIN(rowid) FROM ThumbPos AS pos2 "
              "WHERE pos2.ItemNo = ItemMST.ItemNo) WHERE ItemMST.FolderNo = ? AND "
              "ItemMST.MotherItemNo = 0 ORDER BY ItemMST.ItemNo";
        if (sqlite3_prepare_v2(m_db, sql, -1, &m_st, nullptr) != SQLITE_OK)
            qFatal("cannot prepare the select-join");
    }
    ~SelectJoin() { sqlite3_finalize(m_st); }
    SelectJoin(const SelectJoin&) = delete;
    SelectJoin& operator=(const SelectJoin&) = delete;

    int pass()
    {
        int rows = 0;
        sqlite3_reset(m_st);
        sqlite3_bind_int64(m_st, 1, m_folderNo);
        std::vector<std::vector<QVariant>> table;
        while (sqlite3_step(m_st) == SQLITE_ROW) {
            const int columns = sqlite3_column_count(m_st);
            std::vector<QVariant> row;
            row.reserve(size_t(columns));
            for (int c = 0; c < columns; ++c) {
                switch (sqlite3_column_type(m_st, c)) {
                case SQLITE_INTEGER:
                    row.emplace_back(qint64(sqlite3_column_int64(m_st, c)));
                    break;
                case SQLITE_FLOAT:
                    row.emplace_back(sqlite3_column_double(m_st, c));
                    break;
                case SQLITE_TEXT:
                    row.emplace_back(
                        QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_st, c)),
                            sqlite3_column_bytes(m_st, c)));
                    break;
                case SQLITE_BLOB:
                    row.emplace_back(QByteArray(static_cast<const char*>(sqlite3_column_blob(m_st, c)),
                        sqlite3_column_bytes(m_st, c)));
                    break;
                default:
                    row.emplace_back();
                }
            }
            table.push_back(std::move(row));
            ++rows;
        }
        // The statement lets its read go before the next one runs, as the
        // listing's statements do when they end.
        sqlite3_reset(m_st);
        benchmark::DoNotOptimize(table.data());
        return rows;
    }

private:
    sqlite3* m_db;
    qint32 m_folderNo;
    sqlite3_stmt* m_st = nullptr;
};

void BM_ListingWithThumbnailBytes(benchmark::State& state)
{
    Display& d = FolderDisplay();
    d.activate(d.root);
    const int perPage = CellsPerPage(d);
    QElapsedTimer timer;
    double total = 0;
    int rows = 0;
    for (auto _ : state) {
        timer.start();
        rows = ListingPass(d, perPage);
        total += double(timer.nsecsElapsed()) / 1e9;
    }
    state.counters["entries"] = rows;
    state.counters["cells_per_page"] = perPage;
    Record(state, "listing", total);
}
BENCHMARK(BM_ListingWithThumbnailBytes)->Unit(benchmark::kMillisecond);

void BM_SelectJoinWithSqlite(benchmark::State& state)
{
    Display& d = FolderDisplay();
    d.activate(d.root);
    SelectJoin reference(d);
    QElapsedTimer timer;
    double total = 0;
    int rows = 0;
    for (auto _ : state) {
        timer.start();
        rows = reference.pass();
        total += double(timer.nsecsElapsed()) / 1e9;
    }
    state.counters["entries"] = rows;
    Record(state, "selectjoin", total);
}
BENCHMARK(BM_SelectJoinWithSqlite)->Unit(benchmark::kMillisecond);

// Both of the above in each iteration, in turn first, so that a machine busy
// with other work slows both alike; the ratio of their sums is printed at the
// end. The time is the pair's.
void BM_ListingAgainstSelectJoinPaired(benchmark::State& state)
{
    Display& d = FolderDisplay();
    d.activate(d.root);
    const int perPage = CellsPerPage(d);
    SelectJoin reference(d);
    QElapsedTimer timer;
    double ours = 0, theirs = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool runOurs = (turn == 0) == oursFirst;
            timer.start();
            benchmark::DoNotOptimize(runOurs ? ListingPass(d, perPage) : reference.pass());
            (runOurs ? ours : theirs) += double(timer.nsecsElapsed()) / 1e9;
        }
        oursFirst = !oursFirst;
    }
    Record(state, "listing paired", ours);
    Record(state, "selectjoin paired", theirs);
}
BENCHMARK(BM_ListingAgainstSelectJoinPaired)->Unit(benchmark::kMillisecond);

// The thumbnail maker takes long over each picture; the stale case runs on a
// folder of 105 entries (102 pictures, 3 stacks) made the same way.
Display& StaleDisplay()
{
    static Display* d = [] {
        auto* display = new Display;
        display->makeFolder(105);
        return display;
    }();
    return *d;
}

void BM_RedisplayEveryFileNewer(benchmark::State& state)
{
    Display& d = StaleDisplay();
    d.activate(d.root);
    CThumbRemakeQueue& remakes = ThumbRemakeQueue(d.thumbs());
    QElapsedTimer timer;
    double total = 0, painted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        d.db().Execute(QStringLiteral("UPDATE ThumbMST SET ThumbDateTime = 1000.0"));
        state.ResumeTiming();
        timer.start();
        d.showFolder(d.root);
        painted += double(timer.nsecsElapsed()) / 1e9;
        // The thumbnails are made after the paint: until the last row is stored.
        while (!remakes.IsIdle())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        total += double(timer.nsecsElapsed()) / 1e9;
    }
    state.SetItemsProcessed(state.iterations() * 102);
    Record(state, "stale", total);
    Record(state, "stale paint", painted);
    // Later runs find current thumbnails again.
    d.db().Execute(QStringLiteral("UPDATE ThumbMST SET ThumbDateTime = ?"),
        DaoParams{COleDateTime(QDateTime::currentDateTime().addDays(1)).m_dt});
}
BENCHMARK(BM_RedisplayEveryFileNewer)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_MakeItemThumbnailAlone(benchmark::State& state)
{
    Display& d = StaleDisplay();
    d.activate(d.root);
    // The pictures the redisplay remakes: the folder's top-level pictures.
    std::vector<std::pair<ItemData, QString>> pictures;
    CdbDatabase& db = d.db();
    if (!db.FirstFolderTopItem(d.root.FolderNo))
        Fatal(db, "FirstFolderTopItem");
    for (;;) {
        ItemData item;
        bool end = false;
        if (!db.NextItem(item, end))
            Fatal(db, "NextItem");
        if (end)
            break;
        if (item.ItemType == IT_PICTURE)
            pictures.emplace_back(item, d.albumDir + u'/' + item.Title + QStringLiteral(".jpg"));
    }
    (void)db.EndItem(); // a read cursor
    QElapsedTimer timer;
    double total = 0;
    for (auto _ : state) {
        timer.start();
        for (const auto& [item, path] : pictures) {
            ThumbData t;
            t.ItemNo = item.ItemNo;
            benchmark::DoNotOptimize(MakeItemThumbnail(2, &t, item, path, 0.0, false));
        }
        total += double(timer.nsecsElapsed()) / 1e9;
    }
    state.SetItemsProcessed(state.iterations() * qint64(pictures.size()));
    Record(state, "maker", total);
}
BENCHMARK(BM_MakeItemThumbnailAlone)->Unit(benchmark::kMillisecond)->Iterations(2);

// The reference for the stale folder: vipsthumbnail over the same pictures, one
// thread, as a user would make the thumbnails of the folder's files.
void BM_VipsThumbnailStale(benchmark::State& state)
{
    Display& d = StaleDisplay();
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("vipsthumbnail"));
    if (tool.isEmpty()) {
        state.SkipWithError("vipsthumbnail not installed");
        return;
    }
    const QString out = d.dir.path() + QStringLiteral("/vips");
    QDir().mkpath(out);
    QStringList args{QStringLiteral("--size"), QStringLiteral("210"), QStringLiteral("-o"),
        out + QStringLiteral("/%s.png")};
    int pictures = 0;
    for (const QFileInfo& file : QDir(d.albumDir).entryInfoList({QStringLiteral("*.jpg")}, QDir::Files)) {
        args << file.absoluteFilePath();
        ++pictures;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VIPS_CONCURRENCY"), QStringLiteral("1"));
    QElapsedTimer timer;
    double total = 0;
    for (auto _ : state) {
        timer.start();
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(tool, args);
        if (!p.waitForFinished(300000) || p.exitCode() != 0) {
            state.SkipWithError("vipsthumbnail failed");
            return;
        }
        total += double(timer.nsecsElapsed()) / 1e9;
    }
    state.counters["pictures"] = pictures;
    state.SetItemsProcessed(state.iterations() * pictures);
    Record(state, "vips", total);
}
BENCHMARK(BM_VipsThumbnailStale)->Unit(benchmark::kMillisecond)->Iterations(2);

// 20,000 search hits in a second album of their own.
Display& SearchDisplay()
{
    static Display* d = [] {
        auto* display = new Display;
        std::vector<QByteArray> pngs;
        for (int i = 0; i < 16; ++i)
            pngs.push_back(benchsupport::ThumbnailPng(i));
        const COleDateTime later(QDateTime::currentDateTime().addDays(1));
        CdbDatabase& db = display->db();
        db.m_pWorkspace->BeginTrans();
        for (qint32 no = 1; no <= 20000; ++no) {
            display->item(no, 0, 0, IT_PICTURE, QStringLiteral("HIT_%1").arg(no, 5, 10, QLatin1Char('0')));
            display->rows(no, pngs[size_t(no) % pngs.size()], later);
            if (!db.AddSearchHit(no))
                Fatal(db, "AddSearchHit");
        }
        db.m_pWorkspace->CommitTrans();
        return display;
    }();
    return *d;
}

FolderData SearchNode()
{
    FolderData search;
    search.Kind = NK_SEARCH_RESULT;
    search.FolderNo = 0;
    return search;
}

// A folder ten times the size of the first: 17,500 entries, 20,000 items.
Display& BigFolderDisplay()
{
    static Display* d = [] {
        auto* display = new Display;
        display->makeFolder(17500);
        return display;
    }();
    return *d;
}

// The display of a folder benchmark's size argument, current and shown.
Display& ShownFolder(benchmark::State& state)
{
    Display& d = state.range(0) >= 20000 ? BigFolderDisplay() : FolderDisplay();
    d.activate(d.root);
    return d;
}

void ScrollSteps(benchmark::State& state, Display& d, int code, const std::string& name)
{
    CDataThumbWnd& thumbs = d.thumbs();
    QScrollBar* bar = thumbs.verticalScrollBar();
    bar->setValue(0);
    const int rowStep = thumbs.Layout().WheelStep(120);
    QElapsedTimer timer;
    double total = 0;
    for (auto _ : state) {
        if (bar->value() >= bar->maximum()) {
            state.PauseTiming();
            bar->setValue(0);
            d.paintVisible();
            state.ResumeTiming();
        }
        timer.start();
        thumbs.Layout().OnScroll(Qt::Vertical, code, rowStep);
        d.paintVisible();
        total += double(timer.nsecsElapsed()) / 1e9;
    }
    state.counters["cells"] = double(thumbs.CellCount());
    Record(state, name.c_str(), total);
}

// The reference: a plain QListView of the same size over the same stored
// thumbnails (the folder's rows read with their bytes in one select-join),
// scrolled by its page and repainted.
void PlainListPages(benchmark::State& state, Display& d, qint32 folderNo, const std::string& name)
{
    std::vector<plainthumbs::Row> rows;
    if (!plainthumbs::ReadFolder(d.db().EngineHandle(), folderNo, &rows))
        qFatal("cannot read the folder's rows");
    QPixmapCache::clear();
    plainthumbs::ThumbModel model(std::move(rows));
    QListView view;
    plainthumbs::SetUpView(view);
    view.setModel(&model);
    view.resize(d.pane().size());
    view.show();
    QApplication::processEvents();
    QScrollBar* bar = view.verticalScrollBar();
    QElapsedTimer timer;
    double total = 0;
    for (auto _ : state) {
        if (bar->value() >= bar->maximum()) {
            state.PauseTiming();
            bar->setValue(0);
            view.viewport()->repaint();
            state.ResumeTiming();
        }
        timer.start();
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        view.viewport()->repaint();
        total += double(timer.nsecsElapsed()) / 1e9;
    }
    state.counters["rows"] = double(model.rowCount({}));
    Record(state, name.c_str(), total);
}

void BM_ScrollFolderByPage(benchmark::State& state)
{
    Display& d = ShownFolder(state);
    ScrollSteps(state, d, 3, "page" + std::to_string(state.range(0)));
}
BENCHMARK(BM_ScrollFolderByPage)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

void BM_PlainListByPage(benchmark::State& state)
{
    Display& d = ShownFolder(state);
    PlainListPages(state, d, d.root.FolderNo, "plain" + std::to_string(state.range(0)));
}
BENCHMARK(BM_PlainListByPage)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

void BM_ScrollSearchByRow(benchmark::State& state)
{
    Display& d = SearchDisplay();
    d.activate(SearchNode());
    ScrollSteps(state, d, 17, "row");
}
BENCHMARK(BM_ScrollSearchByRow)->Unit(benchmark::kMicrosecond);

void BM_ScrollSearchByPage(benchmark::State& state)
{
    Display& d = SearchDisplay();
    d.activate(SearchNode());
    ScrollSteps(state, d, 3, "search");
}
BENCHMARK(BM_ScrollSearchByPage)->Unit(benchmark::kMicrosecond);

// The search result's reference: the plain list over the same 20,000 items
// (every hit is in the album's top folder).
void BM_PlainListSearchByPage(benchmark::State& state)
{
    Display& d = SearchDisplay();
    d.activate(SearchNode());
    PlainListPages(state, d, d.root.FolderNo, "plainsearch");
}
BENCHMARK(BM_PlainListSearchByPage)->Unit(benchmark::kMicrosecond);

long ResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The captions' dates in the program's own time zone, whatever the machine
    // is set to, so that runs on different machines draw the same texts.
    setenv("TZ", "JST-9", 1);
    tzset();
    QApplication app(argc, argv);
    g_ProgramDir
        = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../src")).absolutePath() + u'/';
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto ratio = [](const char* what, const char* a, const char* b) {
        if (g_perIteration.count(a) && g_perIteration.count(b) && g_perIteration[b] > 0)
            std::printf("%s: %.3f s / %.3f s = %.2f\n", what, g_perIteration[a], g_perIteration[b],
                g_perIteration[a] / g_perIteration[b]);
    };
    ratio("RedisplayItems to the first paint / listing with thumbnail bytes", "redisplay", "listing");
    ratio("RedisplayItems to the first paint, every file newer / listing with thumbnail bytes", "stale paint",
        "listing");
    ratio("stale thumbnails all made again after the paint / MakeItemThumbnail alone", "stale", "maker");
    ratio(
        "stale thumbnails all made again after the paint / vipsthumbnail on the same files", "stale", "vips");
    ratio("the listing with thumbnail bytes as the browser reads it / the select-join with sqlite3",
        "listing", "selectjoin");
    ratio("the same, paired in each iteration", "listing paired", "selectjoin paired");
    ratio("folder of 2,000 items scrolled by page / plain QListView", "page2000", "plain2000");
    ratio("folder of 20,000 items scrolled by page / plain QListView", "page20000", "plain20000");
    ratio("20,000 search hits scrolled by page / plain QListView", "search", "plainsearch");
    ratio("20,000 search hits scrolled by row / plain QListView by page", "row", "plainsearch");
    std::printf("resident memory at the end: %ld KiB\n", ResidentKiB());
    // The album is closed before the process ends, as the program closes it with
    // its frame.
    (void)g_DesktopManager.m_db.CloseDatabase();
    return 0;
}
