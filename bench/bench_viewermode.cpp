// Viewer mode of the main view over the 2,000-item folder of bench_datapane
// (1,700 pictures with files and 50 stacks of 6 pages, PNG thumbnails): entering
// the viewer on a picture (its strip loads the folder) and leaving it (the folder
// is shown again), against one RedisplayItems of that folder up to the paint of
// its visible pictures, the work a user waits for when the folder is opened. The
// ratio is printed at the end.
//
// The memory of entering the viewer on a 12000 x 9000 photograph: the browser
// shows its folder, the picture is chosen (the preview shows it) and opened in
// the viewer, in view mode and in edit mode (the double click). Each figure is
// the peak resident size (getrusage) of a process of its own that did only
// that, beside the picture's decoded bytes and the peak of a process that only
// decodes the file with QImageReader, what a plain Qt program would hold.
#include "browser/context/browsercontext.h"
#include "browser/datapane/datashowpane.h"
#include "browser/mainview/mainview.h"
#include "browser/thumbpane/datathumbwnd.h"
#include "platform/dao/daoworkspace.h"
#include "platform/seams/seams.h"
#include "platform/ui/messagebox.h"
#include "shell/mainframe/mainframe.h"
#include "store/db/albumdbfiles.h"
#include "store/desktop/desktopmanager.h"
#include "store/system/userfolders.h"
#include "viewer/canvas/imagecanvas.h"
#include "viewer/window/viewerwnd.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sys/resource.h>

namespace {

std::map<std::string, double> g_perIteration;

QByteArray Encoded(int seed, int w, int h, const char* format)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor::fromHsv(seed * 37 % 360, 120, 200));
    QPainter p(&img);
    p.setPen(QPen(Qt::white, 4));
    p.drawLine(0, seed % h, w, h - seed % h);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, format);
    return bytes;
}

// No box may wait during a run.
struct QuietSink final : IMessageSink {
    int Show(const MessageRequest&) override { return IDOK; }
};

// A shown frame with its view, the real viewer, and a current album holding the
// folder.
struct Browser {
    QTemporaryDir dir;
    QuietSink quiet;
    ViewerFactory viewers;
    std::unique_ptr<ScopedSeams> baseSeams;
    std::unique_ptr<CMainFrame> frame;
    CMainView* view = nullptr;
    std::unique_ptr<ScopedSeams> seams;
    FolderData root;
    QString albumDir;

    // A new album with the 2,000-item folder, or the album made before in
    // `existing` (with its user folder beside it), shown as it is.
    explicit Browser(const QString& existing = QString())
    {
        const bool fresh
            = existing.isEmpty() || !QFile::exists(existing + QStringLiteral("/album/QF_desktop.mdb"));
        baseSeams = std::make_unique<ScopedSeams>(
            SeamSet().set<IMessageSink>(&quiet).set<IViewerFactory>(&viewers));
        const QString base = existing.isEmpty() ? dir.path() : existing;
        g_UserDataDir = base + QStringLiteral("/user/");
        QDir().mkpath(g_UserDataDir);
        albumDir = base + QStringLiteral("/album");
        QDir().mkpath(albumDir);
        const QString dbPath = albumDir + QStringLiteral("/QF_desktop.mdb");
        if (fresh && CreateDesktopDB(dbPath, QStringLiteral("Local001.mdb")))
            qFatal("cannot make the album");
        frame = std::make_unique<CMainFrame>([this](CMainFrame& f) {
            auto v = std::make_unique<CMainView>(f);
            view = v.get();
            return v;
        });
        if (!frame->Create())
            qFatal("cannot make the frame");
        seams = std::make_unique<ScopedSeams>(SeamSet().set<IMainFrame>(frame.get()));
        frame->setGeometry(0, 0, 1280, 800);
        frame->show();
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
        if (existing.isEmpty())
            makeFolder();
        view->DataPane()->Modes().SetDisplayMode(DM_MEDIUM, false);
        showFolder();
    }
    ~Browser()
    {
        g_ItemArray.RemoveAll();
        frame.reset();
        seams.reset();
        (void)db().CloseDatabase(); // tearing down
        g_DesktopManager.FreeDesktopEntries();
    }
    static CdbDatabase& db() { return g_DesktopManager.m_db; }
    CDataShowPane& pane() { return *view->DataPane(); }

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
            qFatal("rows: %s", qPrintable(db().m_strError));
    }
    void makeFolder()
    {
        std::vector<QByteArray> pngs, jpegs;
        for (int i = 0; i < 16; ++i) {
            pngs.push_back(Encoded(i, 160, 120, "PNG"));
            jpegs.push_back(Encoded(i, 640, 480, "JPEG"));
        }
        const COleDateTime later(QDateTime::currentDateTime().addDays(1));
        qint32 no = 0;
        db().m_pWorkspace->BeginTrans();
        for (int i = 0; i < 1750; ++i) {
            const qint32 top = ++no;
            const bool stack = i % 35 == 0;
            const QString title = QStringLiteral("IMG_%1").arg(top, 5, 10, QLatin1Char('0'));
            item(top, 0, stack ? 3 : 0, stack ? IT_STACK : IT_PICTURE, title);
            rows(top, pngs[size_t(top) % pngs.size()], later);
            if (!stack) {
                QFile f(albumDir + u'/' + title + QStringLiteral(".jpg"));
                if (!f.open(QIODevice::WriteOnly) || f.write(jpegs[size_t(top) % jpegs.size()]) < 0)
                    qFatal("cannot write a picture");
                continue;
            }
            for (qint32 page = 1; page <= 6; ++page) {
                ++no;
                item(no, top, page, IT_PICTURE, QStringLiteral("IMG_%1").arg(no, 5, 10, QLatin1Char('0')));
                rows(no, pngs[size_t(no) % pngs.size()], later);
            }
        }
        db().m_pWorkspace->CommitTrans();
    }
    void paintVisible()
    {
        CDataThumbWnd* thumbs = pane().ThumbWnd();
        thumbs->viewport()->repaint();
        thumbs->FetchPending();
        thumbs->viewport()->repaint();
    }
    void showFolder()
    {
        pane().RedisplayItems(root, 0, 0, true, -1, nullptr);
        paintVisible();
    }
    // The first entry that is a picture of its own.
    int firstPicture() const
    {
        for (qsizetype i = 0; i < g_ItemArray.GetSize(); ++i)
            if (g_ItemArray.GetAt(i)->Item.ItemType == IT_PICTURE)
                return int(i);
        return -1;
    }
};

Browser& Shared()
{
    static Browser* b = new Browser;
    return *b;
}

void Record(benchmark::State& state, const char* name, double total)
{
    if (state.iterations() > 0)
        g_perIteration[name] = total / double(state.iterations());
}

void BM_RedisplayFolder(benchmark::State& state)
{
    Browser& b = Shared();
    QElapsedTimer timer;
    double total = 0;
    for (auto _ : state) {
        timer.start();
        b.showFolder();
        total += double(timer.nsecsElapsed()) / 1e9;
    }
    state.counters["entries"] = double(g_ItemArray.GetSize());
    Record(state, "redisplay", total);
}
BENCHMARK(BM_RedisplayFolder)->Unit(benchmark::kMillisecond);

void BM_EnterAndLeaveViewer(benchmark::State& state)
{
    Browser& b = Shared();
    QElapsedTimer timer;
    double total = 0;
    for (auto _ : state) {
        const int index = b.firstPicture();
        timer.start();
        b.frame->m_nViewerMode = 0;
        b.pane().OpenItemWithPassword(index);
        QApplication::processEvents();
        if (!b.view->IsViewerMode())
            state.SkipWithError("the viewer did not open");
        b.view->ExitViewerMode();
        b.paintVisible();
        total += double(timer.nsecsElapsed()) / 1e9;
    }
    state.counters["entries"] = double(g_ItemArray.GetSize());
    Record(state, "viewer", total);
}
BENCHMARK(BM_EnterAndLeaveViewer)->Unit(benchmark::kMillisecond);

// ---- the memory of entering the viewer on a huge photograph

constexpr int kHugeWidth = 12000, kHugeHeight = 9000;
const QString kHugeTitle = QStringLiteral("HUGE_0001");

double PeakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// The album of the memory runs: the photograph (a JPEG of its own, quality 90)
// among 99 small pictures, each with its stored thumbnail.
void PrepareHugeAlbum(const QString& base)
{
    Browser b(base);
    std::vector<QByteArray> jpegs;
    for (int i = 0; i < 8; ++i)
        jpegs.push_back(Encoded(i, 640, 480, "JPEG"));
    const QByteArray png = Encoded(3, 160, 120, "PNG");
    const COleDateTime later(QDateTime::currentDateTime().addDays(1));
    b.db().m_pWorkspace->BeginTrans();
    for (qint32 no = 1; no <= 100; ++no) {
        const QString title
            = no == 50 ? kHugeTitle : QStringLiteral("IMG_%1").arg(no, 4, 10, QLatin1Char('0'));
        b.item(no, 0, 0, IT_PICTURE, title);
        b.rows(no, png, later);
        if (no == 50)
            continue;
        QFile f(b.albumDir + u'/' + title + QStringLiteral(".jpg"));
        if (!f.open(QIODevice::WriteOnly) || f.write(jpegs[size_t(no) % jpegs.size()]) < 0)
            qFatal("cannot write a picture");
    }
    b.db().m_pWorkspace->CommitTrans();
    // A photograph's mix of smooth areas and fine detail.
    QImage huge(kHugeWidth, kHugeHeight, QImage::Format_RGB888);
    for (int y = 0; y < kHugeHeight; ++y) {
        uchar* line = huge.scanLine(y);
        for (int x = 0; x < kHugeWidth; ++x) {
            line[x * 3] = uchar(x * 255 / kHugeWidth);
            line[x * 3 + 1] = uchar(y * 255 / kHugeHeight);
            line[x * 3 + 2] = uchar(((x >> 3) ^ (y >> 3)) & 0x3F);
        }
    }
    if (!huge.save(b.albumDir + u'/' + kHugeTitle + QStringLiteral(".jpg"), "JPEG", 90))
        qFatal("cannot write the photograph");
}

// One measurement in a process of its own: what `mode` names, then the peak
// resident size in MiB on the standard output.
int RunMemoryChild(const QString& mode, const QString& base)
{
    const QString hugePath = base + QStringLiteral("/album/") + kHugeTitle + QStringLiteral(".jpg");
    if (mode == QLatin1String("prepare")) {
        PrepareHugeAlbum(base);
        std::printf("0\n");
        std::fflush(stdout);
        std::_Exit(0);
    }
    if (mode == QLatin1String("qimagereader")) {
        QImageReader reader(hugePath);
        reader.setAllocationLimit(0);
        const QImage image = reader.read();
        if (image.isNull())
            return 1;
        benchmark::DoNotOptimize(image.constBits());
    } else {
        auto* b = new Browser(base); // the process ends with the measurement
        if (mode != QLatin1String("browse")) {
            int index = -1;
            for (qsizetype i = 0; i < g_ItemArray.GetSize(); ++i)
                if (g_ItemArray.GetAt(i)->Item.Title == kHugeTitle)
                    index = int(i);
            if (index < 0)
                return 1;
            // Chosen in the thumbnails: the preview shows it.
            b->view->Context().SetSelection({index});
            b->view->Context().SetCurrentItem(index);
            QApplication::processEvents();
            if (mode == QLatin1String("view")) {
                b->frame->m_nViewerMode = 0;
                b->pane().OpenItemWithPassword(index);
            } else if (mode != QLatin1String("preview")) {
                b->pane().ThumbWnd()->OpenItem(index); // the double click: edit mode
            }
            QApplication::processEvents();
            if (mode != QLatin1String("preview")) {
                if (!b->view->IsViewerMode())
                    return 1;
                b->view->Viewer()->Widget()->repaint();
                QApplication::processEvents();
            }
            if (mode == QLatin1String("editsave")) {
                // A correction of a region (its undo level taken first), then
                // back to the browser: the edit is saved without a question and
                // the preview reads the saved file.
                b->frame->Settings().KankyoViewerConfirm = 0;
                auto* viewer = dynamic_cast<CViewerWnd*>(b->view->Viewer());
                if (!viewer)
                    return 1;
                CImageCanvas* canvas = viewer->Canvas();
                canvas->SaveUndo(false);
                CLeadEx& picture = canvas->Picture();
                (void)picture.Region().SetRegionRect(2000, 1500, 4000, 3000, 0);
                if (picture.InvertColors() != 0)
                    return 1;
                (void)picture.Region().FreeRegion();
                canvas->m_bModified = true;
            }
            if (mode == QLatin1String("editleave") || mode == QLatin1String("editsave")) {
                b->view->ExitViewerMode();
                b->paintVisible();
                QApplication::processEvents();
            }
        }
    }
    std::printf("%.1f\n", PeakMiB());
    std::fflush(stdout);
    std::_Exit(0);
}

std::map<std::string, double> g_peakMiB;

// Runs this program again for one measurement; its figure, or a negative one
// when it failed.
double MeasureInChild(const QString& mode, const QString& base)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--memory-child"), mode, base});
    if (!child.waitForFinished(600000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return -1;
    bool ok = false;
    const double mib = QString::fromLatin1(child.readAllStandardOutput()).trimmed().toDouble(&ok);
    return ok ? mib : -1;
}

void BM_ViewerPeakMemory(benchmark::State& state)
{
    static QTemporaryDir base;
    static bool prepared = MeasureInChild(QStringLiteral("prepare"), base.path()) == 0;
    if (!prepared) {
        state.SkipWithError("cannot make the album");
        return;
    }
    for (auto _ : state) {
        for (const char* mode :
            {"qimagereader", "browse", "preview", "view", "edit", "editleave", "editsave"}) {
            const double mib = MeasureInChild(QString::fromLatin1(mode), base.path());
            if (mib < 0) {
                state.SkipWithError((std::string("the run failed: ") + mode).c_str());
                return;
            }
            g_peakMiB[mode] = mib;
            state.counters[std::string(mode) + "_MiB"] = mib;
        }
    }
}
BENCHMARK(BM_ViewerPeakMemory)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void PrintMemory()
{
    if (g_peakMiB.empty())
        return;
    const double decoded = double(kHugeWidth) * kHugeHeight * 3 / 1048576.0;
    std::printf("the %dx%d photograph decoded at its own depth (24 bits): %.0f MiB\n", kHugeWidth,
        kHugeHeight, decoded);
    const double reader = g_peakMiB["qimagereader"];
    std::printf("  a plain QImageReader decode of it peaks at %.0f MiB (%.2fx the decoded bytes)\n", reader,
        reader / decoded);
    const std::pair<const char*, const char*> runs[] = {
        {"browse", "the browser showing its folder"},
        {"preview", "the picture chosen, shown by the preview"},
        {"view", "entering the viewer in view mode"},
        {"edit", "entering the viewer in edit mode (double click)"},
        {"editleave", "entering edit mode and leaving it"},
        {"editsave",
            "entering edit mode, inverting a region and leaving (the edit saved, the preview reading it)"},
    };
    for (const auto& [mode, what] : runs)
        std::printf("  %s: peak %.0f MiB, %.2fx the decoded bytes, %.2fx the QImageReader decode\n", what,
            g_peakMiB[mode], g_peakMiB[mode] / decoded, g_peakMiB[mode] / reader);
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
    if (argc == 4 && std::strcmp(argv[1], "--memory-child") == 0)
        return RunMemoryChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_perIteration.count("viewer") && g_perIteration.count("redisplay")
        && g_perIteration["redisplay"] > 0)
        std::printf(
            "entering and leaving the viewer / one RedisplayItems of the folder: %.3f s / %.3f s = %.2f\n",
            g_perIteration["viewer"], g_perIteration["redisplay"],
            g_perIteration["viewer"] / g_perIteration["redisplay"]);
    PrintMemory();
    (void)g_DesktopManager.m_db.CloseDatabase();
    return 0;
}
