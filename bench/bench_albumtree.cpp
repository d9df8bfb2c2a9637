// The album tree's two costs a user waits for: expanding an album folder of
// 1,000 sub-folders (each one registered already, each one looked into for its
// own expand button) set against listing that folder alone, as a file browser
// does; and the first paint of a calendar month of a 20,000-item album (the item
// days, the bold days, the bars' counts and the painting) set against its
// item-days query alone. The ratios are printed at the end.
#include "albumtree/calendar/calendarctrl.h"
#include "albumtree/model/desktoptreectrl.h"
#include "albumtree/tabpane/foldertabctrl.h"
#include "browser/mainview/mainview.h"
#include "platform/seams/seams.h"
#include "platform/ui/messagebox.h"
#include "shell/mainframe/mainframe.h"
#include "store/db/albumdbfiles.h"
#include "store/desktop/desktopmanager.h"
#include "store/system/userfolders.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

// Runs four benchmarks in two pairs, a tree or calendar operation and the plain query or listing
// it is compared with. The reporter stores each time in a map under the function name, and main
// prints the ratios from that map after the run. The albums live in temporary folders but are
// registered in the global desktop manager, so only the album constructed last is registered at a
// time. The wide album is shared by its pair, while each calendar benchmark makes its own dated
// album.
std::map<std::string, double> g_ms;

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // Stores the time per iteration in the benchmark's own unit, milliseconds here. With
    // repetitions the median is reported after the single runs, so it replaces their values under
    // the same name.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                g_ms[run.run_name.function_name] = run.GetAdjustedRealTime();
        // The base class prints the usual console table, which would be missing without this call.
        ConsoleReporter::ReportRuns(runs);
    }
};

// An album folder with its database, entered in the global desktop manager for as long as the
// object lives. A number of 0 means that the album could not be created, and callers must test for
// it.
struct Album {
    QTemporaryDir dir;
    QString folder;
    int number = 0;
    explicit Album(const QString& name)
    {
        // Each new album points the global user data folder at its own temporary folder, so the
        // latest one constructed decides it.
        g_UserDataDir = dir.path() + QStringLiteral("/user/");
        QDir().mkpath(g_UserDataDir);
        folder = dir.path() + u'/' + name;
        QDir().mkpath(folder);
        DesktopEntry e;
        e.Path = folder + QStringLiteral("/QF_desktop.mdb");
        e.LocalDBName = QStringLiteral("Local001.mdb");
        e.Volume = folder;
        if (CreateDesktopDB(e.Path, e.LocalDBName))
            return;
        // Clears the entries of any earlier album, so the new one is registered alone.
        g_DesktopManager.FreeDesktopEntries();
        // The added 1 keeps 0 free to mean failure: a result of 0 becomes album number 1.
        number = g_DesktopManager.AddDesktopEntry(NK_LOCAL_ALBUM, e) + 1;
    }
    // This body runs before the members are destroyed, so the database is closed before the
    // temporary folder holding it is deleted.
    ~Album()
    {
        g_DesktopManager.CloseDesktop(NK_NONE);
        g_DesktopManager.FreeDesktopEntries();
    }
};

// A global pointer instead of a function static, so that main can destroy the album while the
// application object still exists.
std::unique_ptr<Album> g_wide;

Album* wideAlbum()
{
    if (!g_wide) {
        g_wide = std::make_unique<Album>(QStringLiteral("wide"));
        // Gives folder0000 to folder0999, padded so that sorting by name is also sorting by
        // number.
        for (int i = 0; i < 1000; ++i)
            QDir().mkpath(g_wide->folder + QStringLiteral("/folder%1").arg(i, 4, 10, QLatin1Char('0')));
        // A few hold a folder of their own, so that some get an expand button.
        for (int i = 0; i < 1000; i += 10)
            QDir().mkpath(g_wide->folder + QStringLiteral("/folder%1/inner").arg(i, 4, 10, QLatin1Char('0')));
    }
    return g_wide.get();
}

void BM_ExpandFolderOf1000(benchmark::State& state)
{
    Album* album = wideAlbum();
    CDesktopTreeCtrl tree;
    tree.BuildAlbumTree(false, false);
    // The first expansion registers the folders; the measured ones find them.
    if (!album->number || tree.ExpandFolderNode(tree.topLevelItem(0)->child(0)) != 0) {
        // The album number is tested first, so a missing album ends here without the tree's nodes
        // being touched.
        state.SkipWithError("cannot expand");
        return;
    }
    int children = 0;
    for (auto _ : state) {
        // Every round needs a node that has not been expanded yet, so the tree is rebuilt with the
        // timer stopped. The node is looked up again after the rebuild, not kept from the tree
        // before.
        state.PauseTiming();
        tree.BuildAlbumTree(false, false);
        QTreeWidgetItem* node = tree.topLevelItem(0)->child(0);
        state.ResumeTiming();
        if (tree.ExpandFolderNode(node) != 0) {
            state.SkipWithError("expansion failed");
            return;
        }
        children = node->childCount();
    }
    state.counters["nodes"] = children;
}
BENCHMARK(BM_ExpandFolderOf1000)->Unit(benchmark::kMillisecond);

void BM_ListFolderOf1000(benchmark::State& state)
{
    Album* album = wideAlbum();
    qsizetype names = 0;
    for (auto _ : state) {
        // Lists one level only and directories only, so neither the inner folders nor the database
        // file are counted.
        const QStringList list = QDir(album->folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        names = list.size();
        benchmark::DoNotOptimize(list.constData());
    }
    state.counters["names"] = double(names);
}
BENCHMARK(BM_ListFolderOf1000)->Unit(benchmark::kMillisecond);

// 20,000 items over about three years from 2023-03-15, several a day.
std::unique_ptr<Album> makeDatedAlbum()
{
    // On failure the local pointer destroys the album, which also clears its entry in the desktop
    // manager.
    auto album = std::make_unique<Album>(QStringLiteral("dated"));
    if (!album->number || !g_DesktopManager.OpenDesktop(NK_LOCAL_ALBUM, album->number, false))
        return nullptr;
    CdbDatabase& db = g_DesktopManager.m_db;
    // One transaction spares a separate commit for each of the 20,000 inserts.
    db.m_pWorkspace->BeginTrans();
    // The remainder by 1,100 spreads the items over as many days, 18 or 19 on each, and the
    // remainder by 7 sets the time of day. Item 1234 gets 45000 + 134 + 0.2.
    for (qint32 no = 1; no <= 20000; ++no)
        db.Execute(
            QStringLiteral("INSERT INTO ItemMST (ItemNo, FolderNo, MotherItemNo, PageNo, Title, ItemType, "
                           "Ext, ItemDateTime) VALUES (?, 1, 0, 0, ?, 5, 'jpg', ?)"),
            DaoParams{no, QStringLiteral("IMG_%1").arg(no, 5, 10, QLatin1Char('0')),
                45000.0 + (no % 1100) + (no % 7) * 0.1});
    db.m_pWorkspace->CommitTrans();
    return album;
}

void BM_CalendarFirstPaint(benchmark::State& state)
{
    // Declared before the frame, so the frame and its widgets are destroyed first and the album
    // closes after them.
    const std::unique_ptr<Album> album = makeDatedAlbum();
    if (!album) {
        state.SkipWithError("cannot make the album");
        return;
    }
    CMainFrame frame([](CMainFrame& f) { return std::make_unique<CMainView>(f); });
    if (!frame.Create()) {
        state.SkipWithError("no frame");
        return;
    }
    frame.resize(1000, 700);
    auto* view = static_cast<CMainView*>(frame.View()->Widget());
    // Gives null when the pane is of another type, which is tested before the calendar is used.
    auto* pane = qobject_cast<CFolderTabCtrl*>(view->TabPane());
    if (!pane) {
        state.SkipWithError("no tab pane");
        return;
    }
    CCalendarCtrl* calendar = pane->Calendar();
    // A fixed size and month keep the amount of painting the same from run to run.
    calendar->resize(220, 200);
    calendar->setCurrentPage(2024, 6);
    int bold = 0;
    for (auto _ : state) {
        // The clearing is repeated in each round, so that a round does not start from the counts
        // of the one before.
        calendar->ClearRemembered();
        calendar->ClearShades();
        (void)calendar->UpdateDayStates(true, true); // 0 only says the selected day holds no item
        // Renders the widget into a pixmap at once, without a visible window, so the painting
        // falls inside the timed part.
        const QPixmap picture = calendar->grab();
        benchmark::DoNotOptimize(picture.cacheKey());
        bold = calendar->ShadeCount(QDate(2024, 6, 15));
    }
    state.counters["items_on_a_day"] = bold;
}
BENCHMARK(BM_CalendarFirstPaint)->Unit(benchmark::kMillisecond);

void BM_ItemDatesQuery(benchmark::State& state)
{
    const std::unique_ptr<Album> album = makeDatedAlbum();
    if (!album) {
        state.SkipWithError("cannot make the album");
        return;
    }
    qsizetype days = 0;
    for (auto _ : state) {
        // The range from year 100 to 9999 takes in every item date, so the query covers the whole
        // album.
        QList<quint32> list;
        (void)g_DesktopManager.m_db.GetItemDates(
            COleDateTime(100, 1, 1, 0, 0, 0), COleDateTime(9999, 12, 31, 23, 59, 59), &list);
        days = list.size();
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["days"] = double(days);
}
BENCHMARK(BM_ItemDatesQuery)->Unit(benchmark::kMillisecond);

void printRatio(const char* what, const char* ours, const char* reference)
{
    // A benchmark left out by a filter has no entry, and then nothing is printed. The test for a
    // positive reference keeps zero out of the division.
    const auto a = g_ms.find(ours), b = g_ms.find(reference);
    if (a != g_ms.end() && b != g_ms.end() && b->second > 0)
        std::printf(
            "%s: %.3f ms against %.3f ms, ratio %.1f\n", what, a->second, b->second, a->second / b->second);
}

} // namespace

int main(int argc, char** argv)
{
    // Runs as built, on a machine without a display too.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt picks its platform plugin while this object is constructed, so the environment variable
    // has to be set before it.
    QApplication app(argc, argv);
    // Answers every message with IDOK, so no message box can halt an unattended run.
    struct Quiet final : IMessageSink {
        int Show(const MessageRequest&) override { return IDOK; }
    };
    // Static, because the registration below takes their addresses and they must outlive the local
    // objects of main.
    static Quiet quiet;
    static CFolderTabFactory panes;
    RegisterSeams(SeamSet().set<IMessageSink>(&quiet).set<IFolderPaneFactory>(&panes));
    g_ProgramDir
        = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../src")).absolutePath() + u'/';
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Destroyed here, while the application and the desktop manager are still alive.
    g_wide.reset();
    printRatio("expanding a folder of 1,000 sub-folders / listing it", "BM_ExpandFolderOf1000",
        "BM_ListFolderOf1000");
    printRatio("first paint of a calendar month of 20,000 items / its item-days query",
        "BM_CalendarFirstPaint", "BM_ItemDatesQuery");
    return 0;
}
