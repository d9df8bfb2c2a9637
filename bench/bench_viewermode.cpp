// Viewer mode of the main view over the 2,000-item folder of bench_datapane
// (1,700 pictures with files and 50 stacks of 6 pages, PNG thumbnails): entering
// the viewer on a picture (its strip loads the folder) and leaving it (the folder
// is shown again), against one RedisplayItems of that folder up to the paint of
// its visible pictures, the work a user waits for when the folder is opened. The
// ratio is printed at the end.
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
#include "viewer/window/viewerwnd.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>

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

    Browser()
    {
        baseSeams = std::make_unique<ScopedSeams>(
            SeamSet().set<IMessageSink>(&quiet).set<IViewerFactory>(&viewers));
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
        makeFolder();
        view->DataPane()->SetDisplayMode(DM_MEDIUM, false);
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
    if (g_perIteration.count("viewer") && g_perIteration.count("redisplay")
        && g_perIteration["redisplay"] > 0)
        std::printf(
            "entering and leaving the viewer / one RedisplayItems of the folder: %.3f s / %.3f s = %.2f\n",
            g_perIteration["viewer"], g_perIteration["redisplay"],
            g_perIteration["viewer"] / g_perIteration["redisplay"]);
    (void)g_DesktopManager.m_db.CloseDatabase();
    return 0;
}
