// The commands' enabling: one evaluation of every rule after a selection change,
// as the command registry runs it once the change is made, against the 250 ms
// poll that evaluated every rule four times a second whatever happened. Figures:
// the time from a selection change to an up-to-date tool bar, and the CPU that
// an idle minute costs, each for both and with their ratio.
#include "browser/datapane/datashowpane.h"
#include "browser/mainview/mainview.h"
#include "browser/thumbpane/datathumbwnd.h"
#include "browser/thumbpane/thumbcell.h"
#include "platform/dao/daoworkspace.h"
#include "platform/seams/seams.h"
#include "platform/settings/profile.h"
#include "shell/commands/commandregistry.h"
#include "shell/mainframe/commandids.h"
#include "shell/mainframe/mainframe.h"
#include "shell/mainframe/skintoolbar.h"
#include "store/db/albumdbfiles.h"
#include "store/desktop/desktopmanager.h"
#include "store/system/userfolders.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

CdbDatabase& db()
{
    return g_DesktopManager.m_db;
}

// The frame with its view over an album of 200 pictures, shown, the first one
// selected; the operation bar's rotation button is the item watched.
struct Browser {
    QTemporaryDir dir;
    std::unique_ptr<CMainFrame> frame;
    CMainView* view = nullptr;
    std::unique_ptr<ScopedSeams> seams;
    QAction* rotate = nullptr;

    Browser()
    {
        g_UserDataDir = dir.path() + QStringLiteral("/user/");
        QDir().mkpath(g_UserDataDir);
        const QString albumDir = dir.path() + QStringLiteral("/album");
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
        FolderData root;
        root.Desktop = true;
        root.Kind = NK_LOCAL_ALBUM;
        root.DesktopNo = number;
        if (g_DesktopManager.LookupFolder(&db(), root, false))
            qFatal("no root row");
        QImage img(160, 120, QImage::Format_RGB32);
        img.fill(QColor(40, 120, 200));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        img.save(&buffer, "PNG");
        db().m_pWorkspace->BeginTrans();
        for (int i = 0; i < 200; ++i) {
            ItemData item;
            item.Title = QStringLiteral("p%1").arg(i, 3, 10, QLatin1Char('0'));
            item.Ext = QStringLiteral("jpg");
            item.ItemType = IT_PICTURE;
            item.FolderNo = root.FolderNo;
            if (!db().AddItem(item))
                qFatal("no item row");
            ThumbData t;
            t.ItemNo = item.ItemNo;
            t.ThumbDateTime = COleDateTime(QDateTime::currentDateTime().addDays(1));
            t.ThumbSizeX = 160;
            t.ThumbSizeY = 120;
            t.ThumbData = png;
            (void)db().AddThumbnail(t);
        }
        db().m_pWorkspace->CommitTrans();
        frame->resize(1280, 800);
        frame->show();
        view->RedisplayItems(root);
        for (int i = 0; i < 10; ++i)
            QApplication::processEvents();
        for (QAction* a : frame->GetOperationToolBar()->actions())
            if (a->data().toInt() == cmd::RotateLeft)
                rotate = a;
        if (!rotate || view->DataPane()->ThumbWnd()->CellCount() < 2)
            qFatal("no browser to measure");
    }
    ~Browser()
    {
        frame->close();
        frame.reset();
        g_ItemArray.RemoveAll();
        (void)db().CloseDatabase(); // the benchmark ends
        g_DesktopManager.FreeDesktopEntries();
    }
    CThumbCell* Cell(int i) const { return view->DataPane()->ThumbWnd()->Cell(i); }
    // Waits (running the event loop) until the watched button shows `on`.
    void WaitFor(bool on) const
    {
        while (rotate->isEnabled() != on)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
};

Browser* g_browser = nullptr;

// One evaluation of every rule and its application to every item.
void BM_EvaluateEveryRule(benchmark::State& state)
{
    Browser& b = *g_browser;
    b.Cell(0)->SetSelected(true);
    for (auto _ : state)
        Commands().Refresh();
    state.counters["items"] = double(Commands().Items(cmd::RotateLeft).size());
    state.counters["commands"] = double(Commands().Ids().size());
}
BENCHMARK(BM_EvaluateEveryRule)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A selection change until the tool bar shows it: the registry evaluates once
// the change has been made; the poll, on its next tick.
void BM_SelectionToToolBar(benchmark::State& state)
{
    Browser& b = *g_browser;
    qint64 project = 0, reference = 0;
    for (auto _ : state) {
        b.Cell(0)->SetSelected(false);
        b.WaitFor(false);
        QElapsedTimer t;
        t.start();
        b.Cell(0)->SetSelected(true);
        b.WaitFor(true);
        project += t.nsecsElapsed();

        // The poll: every rule evaluated every 250 ms, whatever changed; the
        // button was up to date when the first tick after the change had run.
        // The tick's phase against the click is random.
        b.Cell(0)->SetSelected(false);
        b.WaitFor(false);
        QTimer poll;
        poll.setInterval(250);
        qint64 changedAt = -1, shownAt = -1;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            Commands().Refresh();
            if (changedAt >= 0 && shownAt < 0)
                shownAt = t.nsecsElapsed();
        });
        QTimer::singleShot(int(QRandomGenerator::global()->bounded(250)), &poll, [&poll] { poll.start(); });
        QElapsedTimer phase;
        phase.start();
        while (phase.elapsed() < 260)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        t.restart();
        changedAt = 0;
        b.Cell(0)->SetSelected(true);
        while (shownAt < 0)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        reference += shownAt;
        poll.stop();
    }
    const double n = double(state.iterations());
    state.counters["project_ms"] = double(project) / n / 1e6;
    state.counters["reference_ms"] = double(reference) / n / 1e6;
    state.counters["ratio"] = project ? double(reference) / double(project) : 0.0;
}
BENCHMARK(BM_SelectionToToolBar)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// An idle minute, measured over two seconds of an idle event loop: the registry
// evaluates nothing; the poll evaluates every rule four times a second.
void BM_IdleMinute(benchmark::State& state)
{
    Browser& b = *g_browser;
    b.Cell(0)->SetSelected(true);
    QApplication::processEvents();
    double projectMs = 0, referenceMs = 0;
    for (auto _ : state) {
        const int before = Commands().RefreshCount();
        QElapsedTimer t;
        t.start();
        qint64 busy = 0;
        while (t.elapsed() < 2000) {
            QElapsedTimer step;
            step.start();
            const int count = Commands().RefreshCount();
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            if (Commands().RefreshCount() != count)
                busy += step.nsecsElapsed();
        }
        projectMs += double(busy) / 1e6 * 30.0;
        if (Commands().RefreshCount() != before)
            state.counters["project_refreshes"] = double(Commands().RefreshCount() - before);

        QTimer poll;
        poll.setInterval(250);
        qint64 pollBusy = 0;
        QObject::connect(&poll, &QTimer::timeout, [&pollBusy] {
            QElapsedTimer step;
            step.start();
            Commands().Refresh();
            pollBusy += step.nsecsElapsed();
        });
        poll.start();
        t.restart();
        while (t.elapsed() < 2000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        poll.stop();
        referenceMs += double(pollBusy) / 1e6 * 30.0;
    }
    const double n = double(state.iterations());
    state.counters["project_cpu_ms_per_min"] = projectMs / n;
    state.counters["reference_cpu_ms_per_min"] = referenceMs / n;
    // The registry spends nothing while idle; the ratio is against a floor of
    // one microsecond per minute so that it stays a number.
    state.counters["ratio"] = referenceMs / std::max(projectMs, 0.001 * n);
}
BENCHMARK(BM_IdleMinute)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A home of its own, emptied with it.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    QApplication app(argc, argv);
    // The album templates are built beside the program's sources.
    g_ProgramDir
        = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../src")).absolutePath() + u'/';
    ResetProfileForTests();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    {
        Browser browser;
        g_browser = &browser;
        benchmark::RunSpecifiedBenchmarks();
        g_browser = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
