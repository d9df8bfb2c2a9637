// The folder display: RedisplayItems of a 2,000-item folder (as bench_albumlists
// builds it, with real PNG thumbnails) up to the first paint that shows the
// visible pictures, against the bare listing with every thumbnail's bytes; the
// same with every file newer than its thumbnail, to the first paint and until
// the thumbnails made again after it are stored, against the thumbnail maker
// alone and vipsthumbnail on the same files; and a 20,000-hit search result
// scrolled by row and by page, against
// drawing the same visible thumbnails from ready pictures. The ratios and the
// resident memory are printed at the end.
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
#include "shell/mainframe/mainframe.h"
#include "store/db/albumdbfiles.h"
#include "store/desktop/desktopmanager.h"
#include "store/system/userfolders.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>

namespace {

std::map<std::string, double> g_perIteration;

QByteArray Png(int seed)
{
    QImage img(160, 120, QImage::Format_RGB32);
    img.fill(QColor::fromHsv(seed * 37 % 360, 120, 200));
    QPainter p(&img);
    p.setPen(QPen(Qt::white, 4));
    p.drawLine(0, seed % 120, 160, 120 - seed % 120);
    p.drawEllipse(QPoint(40 + seed % 80, 60), 20, 20);
    p.end();
    const QImage indexed = img.convertToFormat(QImage::Format_Indexed8);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    indexed.save(&buffer, "PNG");
    return bytes;
}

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
        pane->SetDisplayMode(DM_MEDIUM, false);
        const int frameWidth = 2 * pane->ThumbWnd()->frameWidth();
        pane->resize(1280 + frameWidth, 800 + frameWidth);
        pane->show();
        QApplication::processEvents();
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
            pngs.push_back(Png(i));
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

void BM_ListingWithThumbnailBytes(benchmark::State& state)
{
    Display& d = FolderDisplay();
    CdbDatabase& db = d.db();
    QElapsedTimer timer;
    double total = 0;
    int rows = 0;
    for (auto _ : state) {
        timer.start();
        rows = 0;
        if (!db.FirstFolderView(d.root.FolderNo))
            Fatal(db, "FirstFolderView");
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
            bool found = false;
            if (!db.GetThumbnail(thumb, found))
                Fatal(db, "GetThumbnail");
            benchmark::DoNotOptimize(thumb.ThumbData.size());
        }
        (void)db.EndView(); // a read cursor
        total += double(timer.nsecsElapsed()) / 1e9;
    }
    state.counters["entries"] = rows;
    Record(state, "listing", total);
}
BENCHMARK(BM_ListingWithThumbnailBytes)->Unit(benchmark::kMillisecond);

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
            pngs.push_back(Png(i));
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
        FolderData search;
        search.Kind = NK_SEARCH_RESULT;
        search.FolderNo = 0;
        display->showFolder(search);
        return display;
    }();
    return *d;
}

void ScrollSteps(benchmark::State& state, int code, const char* name)
{
    Display& d = SearchDisplay();
    CDataThumbWnd& thumbs = d.thumbs();
    QScrollBar* bar = thumbs.verticalScrollBar();
    bar->setValue(0);
    const int rowStep = thumbs.WheelStep(120);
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
        thumbs.OnScroll(Qt::Vertical, code, rowStep);
        d.paintVisible();
        total += double(timer.nsecsElapsed()) / 1e9;
    }
    state.counters["cells"] = double(thumbs.CellCount());
    Record(state, name, total);
}

void BM_ScrollSearchByRow(benchmark::State& state)
{
    ScrollSteps(state, 17, "row");
}
BENCHMARK(BM_ScrollSearchByRow)->Unit(benchmark::kMicrosecond);

void BM_ScrollSearchByPage(benchmark::State& state)
{
    ScrollSteps(state, 3, "page");
}
BENCHMARK(BM_ScrollSearchByPage)->Unit(benchmark::kMicrosecond);

// The reference: the visible cells' pictures, ready, drawn at their places for
// each page of the result.
void BM_DrawReadyPictures(benchmark::State& state)
{
    Display& d = SearchDisplay();
    CDataThumbWnd& thumbs = d.thumbs();
    const QSize box = ThumbPictureBox(DM_MEDIUM);
    std::vector<QImage> ready;
    for (int i = 0; i < 16; ++i) {
        QImage img;
        img.loadFromData(Png(i));
        ready.push_back(
            img.scaled(FitThumbToBox(160, 120, box), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .convertToFormat(QImage::Format_RGB32));
    }
    QImage canvas(1280, 800, QImage::Format_RGB32);
    const int page = thumbs.viewport()->height();
    int top = 0;
    QElapsedTimer timer;
    double total = 0;
    for (auto _ : state) {
        timer.start();
        QPainter p(&canvas);
        p.fillRect(canvas.rect(), Qt::white);
        const QRect visible(0, top, 1280, 800);
        for (int i : thumbs.SpatialIndex().Query(visible)) {
            const CThumbCell* cell = thumbs.Cell(i);
            const QRect r = cell->ContentRect().translated(0, -top);
            p.drawImage(r.topLeft() + cell->PictureSectionRect().topLeft() + QPoint(4, 4),
                ready[size_t(cell->ItemNo()) % ready.size()]);
        }
        p.end();
        total += double(timer.nsecsElapsed()) / 1e9;
        top = top + page > 30000 ? 0 : top + page;
    }
    Record(state, "ready", total);
}
BENCHMARK(BM_DrawReadyPictures)->Unit(benchmark::kMicrosecond);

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
    ratio("scroll step by row / drawing the ready pictures", "row", "ready");
    ratio("scroll step by page / drawing the ready pictures", "page", "ready");
    std::printf("resident memory at the end: %ld KiB\n", ResidentKiB());
    // The album is closed before the process ends, as the program closes it with
    // its frame.
    (void)g_DesktopManager.m_db.CloseDatabase();
    return 0;
}
