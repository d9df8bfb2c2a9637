// The viewer's hot paths, each beside its reference in the same run:
//  - painting a 1920 x 1080 viewport of a 12000 x 9000 picture at zoom steps 20,
//    40 and 60 (1000, 2000 and 8000 per mille), against the same viewport of a
//    1920 x 1080 picture at actual size; the peak resident memory of the
//    process after each is printed too (no scaled copy of the whole picture may
//    appear: at step 60 it would be 40000 x 32000 pixels);
//  - opening a 24-megapixel JPEG in the edit-mode viewer, against a plain Qt
//    program doing the same work: QImageReader reads the file, the picture is
//    scaled to the 1920 x 1080 window and shown in a QLabel (the load alone
//    with our own LoadImageGuarded is printed for scale);
//  - loading the strip of a 2,000-item folder and painting its first screen,
//    against the folder's list query alone.
#include "browser/context/browsercontext.h"
#include "browser/context/itembrowser.h"
#include "platform/imaging/leadex.h"
#include "store/db/albumdbfiles.h"
#include "store/desktop/desktopmanager.h"
#include "store/system/userfolders.h"
#include "viewer/canvas/zoomtable.h"
#include "viewer/strip/viewerthumbwnd.h"
#include "viewer/window/viewerwnd.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <sys/resource.h>

namespace {

// On Linux ru_maxrss is in KiB, hence the division. It is a high-water mark that never falls: a
// later benchmark starts from the peak of earlier ones, and the difference of two readings shows
// only growth beyond that peak.
double PeakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// Red rises from left to right and green from top to bottom, while blue, the low byte of x ^ y,
// changes from pixel to pixel and so gives the JPEG encoder fine detail. The largest product,
// 11999 * 255, fits easily in an int.
QImage Gradient(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgb(x * 255 / w, y * 255 / h, (x ^ y) & 0xFF);
    }
    return img;
}

// A control holding a picture, in a 1920 x 1080 window.
struct Viewport {
    // Declared before lead, so it is destroyed after it; the control's window is created with this
    // widget as its parent.
    QWidget parent;
    CLeadEx lead;
    Viewport(int w, int h)
    {
        parent.resize(1920, 1080);
        lead.View().CreateControlWindow(&parent, 2000, QRect(0, 0, 1920, 1080), true);
        lead.CreateBitmap(float(w), float(h), 24);
        // The painter is borrowed from the control and handed back with ReleaseBitmapDC. The
        // gradient is a second full-size image while it is drawn, so the process peak covers both.
        QPainter* p = lead.GetBitmapDC();
        p->drawImage(0, 0, Gradient(w, h));
        lead.ReleaseBitmapDC();
        parent.show();
    }
};

// Both maps are keyed by benchmark name and read by main. The library may call a benchmark
// function several times while it settles the iteration count, and the last call's values remain.
std::map<std::string, double> g_peak;
std::map<std::string, double> g_growth;
// The large picture's viewport, made once for its three benchmarks and taken down
// before the application.
std::unique_ptr<Viewport> g_big;

// Shared body of the viewport benchmarks. A picture wider than 1920 goes into g_big, which keeps
// the size of the first such call, so all the large benchmarks must pass the same w and h; a
// smaller picture lives only for this call.
void PaintViewport(benchmark::State& state, const char* name, int w, int h, int step)
{
    std::unique_ptr<Viewport> small;
    Viewport* v;
    if (w > 1920) {
        if (!g_big)
            g_big = std::make_unique<Viewport>(w, h);
        v = g_big.get();
    } else {
        small = std::make_unique<Viewport>(w, h);
        v = small.get();
    }
    const int z = ZoomStepToPermille(step);
    const float dw = float(ScaledSide(w, z)), dh = float(ScaledSide(h, z));
    v->lead.View().SetDisplayRect(0, 0, dw, dh);
    // The middle of the picture.
    v->lead.View().SetScrollPos(int(dw / 2), int(dh / 2));
    QImage target(1920, 1080, QImage::Format_RGB32);
    // One paint before the first memory reading and outside the timing, so whatever the first
    // paint allocates is not counted as growth.
    v->lead.View().GetWindow()->render(&target);
    const double before = PeakMiB();
    for (auto _ : state) {
        v->lead.View().GetWindow()->render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["peak_MiB"] = PeakMiB();
    // Stays 0 as long as painting needs no more memory than the process has already held at its
    // peak.
    state.counters["paint_growth_MiB"] = PeakMiB() - before;
    g_peak[name] = PeakMiB();
    g_growth[name] = PeakMiB() - before;
}

void BM_Viewport12000Step20(benchmark::State& s)
{
    PaintViewport(s, "BM_Viewport12000Step20", 12000, 9000, 20);
}
void BM_Viewport12000Step40(benchmark::State& s)
{
    PaintViewport(s, "BM_Viewport12000Step40", 12000, 9000, 40);
}
void BM_Viewport12000Step60(benchmark::State& s)
{
    PaintViewport(s, "BM_Viewport12000Step60", 12000, 9000, 60);
}
void BM_Viewport1080pStep20(benchmark::State& s)
{
    PaintViewport(s, "BM_Viewport1080pStep20", 1920, 1080, 20);
}
// Benchmarks run in the order they are registered. The small picture comes first so that its peak
// is read before the large one exists.
BENCHMARK(BM_Viewport1080pStep20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Viewport12000Step20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Viewport12000Step40)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Viewport12000Step60)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- an album with a 24-megapixel JPEG and a folder of 2,000 items

struct Album {
    QTemporaryDir dir;
    FolderData root;
    qint32 photoNo = 0;
    QString photoPath;
    // Becomes true only at the very end of the constructor; every early return leaves it false,
    // and benchmarks test it before using the album.
    bool ok = false;

    Album()
    {
        // applicationDirPath() needs the application object, which exists by then because the
        // album is first built from inside a benchmark.
        g_ProgramDir
            = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../src")).absolutePath() + u'/';
        g_UserDataDir = dir.path() + QStringLiteral("/user/");
        const QString dbPath = dir.path() + QStringLiteral("/QF_desktop.mdb");
        if (CreateDesktopDB(dbPath, QStringLiteral("Local001.mdb")))
            return;
        DesktopEntry e;
        e.Path = dbPath;
        e.LocalDBName = QStringLiteral("Local001.mdb");
        // The desktop number used below is the returned value plus one, and the same number goes
        // to SetCurrentDesktop and to the root folder.
        const int no = g_DesktopManager.AddDesktopEntry(NK_LOCAL_ALBUM, e) + 1;
        g_DesktopManager.SetCurrentDesktop(NK_LOCAL_ALBUM, no, false);
        CdbDatabase& db = g_DesktopManager.m_db;
        if (!db.OpenDatabase(
                QStringLiteral("bench:user"), LocalDBPath(QStringLiteral("Local001.mdb")), dbPath, false))
            return;
        root.Desktop = true;
        root.Kind = NK_LOCAL_ALBUM;
        root.DesktopNo = no;
        // A non-zero result is a failure. On success root.FolderNo is what the photograph's row
        // refers to.
        if (g_DesktopManager.LookupFolder(&db, root, false))
            return;
        // The 24-megapixel photograph.
        photoPath = dir.path() + QStringLiteral("/photo.jpg");
        // 6000 x 4000 is the 24 million pixels of the benchmark names.
        Gradient(6000, 4000).save(photoPath, "JPEG", 90);
        ItemData photo;
        photo.Title = QStringLiteral("photo");
        photo.Ext = QStringLiteral("jpg");
        photo.ItemType = IT_PICTURE;
        photo.FolderNo = root.FolderNo;
        if (!db.AddItem(photo))
            return;
        // AddItem has written the new row's number into the item; the viewer benchmark finds the
        // picture by it.
        photoNo = photo.ItemNo;
        // 2,000 pictures with 160 x 120 JPEG thumbnails in a sub-folder.
        FolderData folder;
        folder.Path = QStringLiteral("many");
        if (g_DesktopManager.LookupFolder(&db, folder, false))
            return;
        many = folder.FolderNo;
        // The thumbnail is encoded once and the same bytes are stored for all 2,000 items.
        QByteArray thumbBytes;
        QBuffer buffer(&thumbBytes);
        buffer.open(QIODevice::WriteOnly);
        Gradient(160, 120).save(&buffer, "JPEG", 80);
        db.m_pWorkspace->BeginTrans();
        for (int i = 0; i < 2000; ++i) {
            ItemData item;
            item.Title = QStringLiteral("IMG_%1").arg(i, 4, 10, QLatin1Char('0'));
            item.Ext = QStringLiteral("jpg");
            item.ItemType = IT_PICTURE;
            item.FolderNo = folder.FolderNo;
            // The value counts days, so each item is dated one day after the one before and no two
            // share a date.
            item.ItemDateTime = COleDateTime(45000.0 + i);
            ThumbData t;
            if (!db.AddItem(item))
                return;
            // The thumbnail is tied to its item by this number, so the item has to be added first.
            t.ItemNo = item.ItemNo;
            t.ThumbSizeX = 160;
            t.ThumbSizeY = 120;
            t.ThumbData = thumbBytes;
            if (!db.AddThumbnail(t))
                return;
        }
        db.m_pWorkspace->CommitTrans();
        ok = true;
    }
    // Number of the 2,000-item folder, which both the strip and the list query read.
    qint32 many = 0;
};

// Built on the first call and shared by all later ones. The benchmarks call it before their timing
// loop, so the building is not measured.
Album& album()
{
    static Album a;
    return a;
}

void BM_OpenInViewer24MP(benchmark::State& state)
{
    Album& a = album();
    if (!a.ok) {
        state.SkipWithError("no album");
        return;
    }
    // The viewer is constructed from a reference to the browser, so the browser is declared first
    // and destroyed last.
    CListItemBrowser browser(g_ItemArray);
    CViewerWnd viewer(browser);
    viewer.resize(1920, 1080);
    viewer.show();
    viewer.SetViewerMode(1);
    viewer.LoadSettings();
    ItemEntry entry;
    // Only the number is set by hand; the rest of the row is read once here, outside the timing.
    entry.Item.ItemNo = a.photoNo;
    (void)g_DesktopManager.m_db.GetItem(entry.Item);
    for (auto _ : state) {
        viewer.OpenItem(entry, a.dir.path() + u'/', QString(), IT_PICTURE);
        // repaint() paints at once instead of queueing the paint, so the picture's drawing falls
        // inside the iteration; the events still waiting are then run as well.
        viewer.Canvas()->Picture().View().GetWindow()->repaint();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_OpenInViewer24MP)->Unit(benchmark::kMillisecond)->UseRealTime();

// Loads the file with no window involved, which lets main show how much of the opening time is the
// load itself.
void BM_LoadImageGuarded24MP(benchmark::State& state)
{
    Album& a = album();
    CLeadEx lead;
    for (auto _ : state) {
        if (lead.LoadImageGuarded(a.photoPath, 0, 1, 1, 1) != 0) {
            state.SkipWithError("load failed");
            return;
        }
    }
}
BENCHMARK(BM_LoadImageGuarded24MP)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: what a plain Qt program does to show the same picture in a
// window of the same size.
void BM_QImageReaderQLabel24MP(benchmark::State& state)
{
    Album& a = album();
    if (!a.ok) {
        state.SkipWithError("no album");
        return;
    }
    QLabel label;
    label.setAlignment(Qt::AlignCenter);
    label.resize(1920, 1080);
    label.show();
    for (auto _ : state) {
        // A new reader each time, so every iteration reads and decodes the file again.
        QImageReader reader(a.photoPath);
        const QImage picture = reader.read();
        if (picture.isNull()) {
            state.SkipWithError("QImageReader cannot read the picture");
            return;
        }
        // Fitting 6000 x 4000 into 1920 x 1080 is limited by the height: the factor is 0.27 and
        // the result 1620 x 1080.
        label.setPixmap(
            QPixmap::fromImage(picture.scaled(label.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        label.repaint();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_QImageReaderQLabel24MP)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StripLoadAndFirstScreen(benchmark::State& state)
{
    Album& a = album();
    if (!a.ok) {
        state.SkipWithError("no album");
        return;
    }
    for (auto _ : state) {
        // Browser and strip are made anew in every iteration, so nothing is left over from the
        // last load; their construction is part of the measured time.
        CListItemBrowser browser(g_ItemArray);
        CViewerThumbWnd strip(browser.Context());
        strip.resize(190, 1000);
        strip.show();
        // LoadItems() takes no arguments, so the folder must be set before it is called.
        strip.m_nFolderNo = a.many;
        strip.m_nCurrentItemNo = -1;
        strip.LoadItems();
        // The first paint, the thumbnails fetched after it, and the paint that
        // shows them.
        strip.viewport()->repaint();
        QCoreApplication::processEvents();
        strip.viewport()->repaint();
        benchmark::DoNotOptimize(strip.DisplayList().size());
    }
}
BENCHMARK(BM_StripLoadAndFirstScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FolderListQuery(benchmark::State& state)
{
    Album& a = album();
    CdbDatabase& db = g_DesktopManager.m_db;
    for (auto _ : state) {
        int n = 0;
        // Opens the view, which is then read row by row and closed with EndView() before the next
        // iteration opens it again.
        if (!db.FirstFolderView(a.many)) {
            state.SkipWithError("query failed");
            return;
        }
        for (;;) {
            ItemData item, page;
            ThumbData thumb, pageThumb;
            ThumbPosData pos;
            bool hasThumb = false, hasPos = false, hasPageThumb = false, atEnd = false;
            // The end is reported through atEnd, which is tested before counting, so n holds only
            // real rows.
            if (!db.NextViewItem(item, thumb, hasThumb, pos, hasPos, page, pageThumb, hasPageThumb, atEnd)
                || atEnd)
                break;
            ++n;
        }
        (void)db.EndView();
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_FolderListQuery)->Unit(benchmark::kMillisecond)->UseRealTime();

// Milliseconds per benchmark, because every benchmark here is registered with that unit and the
// adjusted time is given in it.
std::map<std::string, double> g_ms;

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // Plain runs are stored as they come; with repetitions the median arrives after them and
        // replaces their value. function_name is the bare name, without suffixes such as the
        // real-time mark, so PrintRatio can look it up directly.
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                g_ms[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

// Prints nothing when either side was filtered out or the reference time is not positive.
void PrintRatio(const char* label, const char* ours, const char* reference)
{
    const auto a = g_ms.find(ours);
    const auto b = g_ms.find(reference);
    if (a == g_ms.end() || b == g_ms.end() || b->second <= 0)
        return;
    std::printf("%s: ours %.2f ms, reference %.2f ms, ratio %.2f\n", label, a->second, b->second,
        a->second / b->second);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const char* step : {"20", "40", "60"}) {
        // Must spell the registered function names exactly, since they are the keys of g_ms,
        // g_peak and g_growth.
        const std::string name = std::string("BM_Viewport12000Step") + step;
        PrintRatio(("1920x1080 viewport of 12000x9000 at step " + std::string(step)
                       + " against 1920x1080 at step 20")
                       .c_str(),
            name.c_str(), "BM_Viewport1080pStep20");
        // The picture alone is 12000 * 9000 pixels of 4 bytes, about 412 MiB.
        if (g_peak.count(name))
            std::printf(
                "  peak resident memory: %.0f MiB (the picture alone %.0f MiB, made with its source); "
                "growth while painting: %.1f MiB\n",
                g_peak[name], 12000.0 * 9000 * 4 / 1048576, g_growth[name]);
    }
    PrintRatio("opening a 24-megapixel JPEG in the viewer against QImageReader + QLabel",
        "BM_OpenInViewer24MP", "BM_QImageReaderQLabel24MP");
    PrintRatio("opening a 24-megapixel JPEG in the viewer against our LoadImageGuarded alone",
        "BM_OpenInViewer24MP", "BM_LoadImageGuarded24MP");
    PrintRatio("strip of 2,000 items with its first screen against the list query",
        "BM_StripLoadAndFirstScreen", "BM_FolderListQuery");
    std::fflush(stdout);
    // The viewport holds widgets, which must be destroyed while the application object exists.
    // Left to static destruction, it would go after app, a local of main.
    g_big.reset();
    (void)g_DesktopManager.m_db.CloseDatabase(); // the process ends
    g_DesktopManager.FreeDesktopEntries();
    return 0;
}
