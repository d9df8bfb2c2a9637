// The album tree's folder commands over many rows: distributing a folder of
// 2,000 items over 100 dates against making the 100 folders with mkdir(2) and
// renaming the same 2,000 files into them with rename(2) alone, and renaming a folder with 1,000 folder
// rows below it against renaming the folder with rename(2) alone (what a file
// manager does), with the single UPDATE of those rows through sqlite3 printed
// beside it. The ratios are printed at the end.
#include "albumtree/model/desktoptreectrl.h"
#include "albumtree/model/treefolderedits.h"
#include "albumtree/tabpane/foldertabctrl.h"
#include "browser/mainview/mainview.h"
#include "platform/dao/daoworkspace.h"
#include "platform/seams/seams.h"
#include "platform/ui/messagebox.h"
#include "shell/mainframe/mainframe.h"
#include "store/db/albumdbfiles.h"
#include "store/desktop/desktopmanager.h"
#include "store/system/userfolders.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <stdio.h>
#include <sys/stat.h>

namespace {

// Seconds per iteration under a short key. Each benchmark does its set-up outside a QElapsedTimer,
// hands the measured span to the library with SetIterationTime, and adds it to a total that Record
// averages into this map. main divides pairs of entries once all benchmarks have run, so a
// benchmark left out by a command-line filter has no key and its ratio is not printed.
std::map<std::string, double> g_perIteration;

// Stands in for the user: the text goes to stderr and the answer is IDOK, so a command that raises
// a message box goes on instead of waiting.
class SilentSink final : public IMessageSink
{
public:
    int Show(const MessageRequest& r) override
    {
        std::fprintf(stderr, "box: %s\n", qPrintable(r.text));
        return IDOK;
    }
};

// An album "Photos" with its folder "Trip", in the real main frame with the
// real tree, "Trip" selected.
struct Album {
    // Declared first, so destroyed last: the directory is deleted only after the members that work
    // on files in it are gone.
    QTemporaryDir dir;
    SilentSink sink;
    CFolderTabFactory panes;
    std::unique_ptr<ScopedSeams> paneSeam;
    std::unique_ptr<CMainFrame> frame;
    // Borrowed from the frame, which owns the view; set when the frame calls the factory lambda
    // given to its constructor.
    CMainView* view = nullptr;
    std::unique_ptr<ScopedSeams> seams;
    CDesktopTreeCtrl* tree = nullptr;
    QString albumDir;

    explicit Album(int subfolders)
    {
        // Points the user data into the temporary directory before LocalDBFolder() is asked for
        // its path.
        g_UserDataDir = dir.path() + QStringLiteral("/user/");
        QDir().mkpath(LocalDBFolder());
        albumDir = dir.path() + QStringLiteral("/Photos");
        QDir().mkpath(albumDir + QStringLiteral("/Trip"));
        // Numbers are padded to four digits, so 1000 sub-folders run from d0000 to d0999; the
        // rename benchmark looks for that last name.
        for (int i = 0; i < subfolders; ++i)
            QDir().mkpath(albumDir + QStringLiteral("/Trip/d%1").arg(i, 4, 10, QLatin1Char('0')));
        const QString dbPath = albumDir + QStringLiteral("/QF_desktop.mdb");
        // A non-zero result means failure here, unlike AddItem and GetFolderByPath, which return
        // true on success.
        if (CreateDesktopDB(dbPath, QStringLiteral("Local001.mdb")))
            qFatal("cannot make the album");
        // The pane factory has to be in place before the frame is built, because the tree is later
        // reached through the pane it makes.
        paneSeam = std::make_unique<ScopedSeams>(SeamSet().set<IFolderPaneFactory>(&panes));
        frame = std::make_unique<CMainFrame>([this](CMainFrame& f) {
            auto v = std::make_unique<CMainView>(f);
            view = v.get();
            return v;
        });
        if (!frame->Create())
            qFatal("cannot make the frame");
        // This second set of seams needs the frame's pointer, so it can only be installed once the
        // frame exists.
        seams
            = std::make_unique<ScopedSeams>(SeamSet().set<IMainFrame>(frame.get()).set<IMessageSink>(&sink));
        DesktopEntry e;
        e.Path = dbPath;
        e.LocalDBName = QStringLiteral("Local001.mdb");
        e.Volume = albumDir;
        g_DesktopManager.AddDesktopEntry(NK_LOCAL_ALBUM, e);
        frame->resize(1280, 800);
        frame->show();
        // The cast is unchecked. It holds because the CFolderTabFactory installed above supplies
        // the tab pane; another factory would need another way to the tree.
        tree = static_cast<CFolderTabCtrl*>(view->TabPane())->TreeCtrl();
        tree->BuildAlbumTree(false, false);
        if (tree->SelectFolderByPath(albumDir + QStringLiteral("/Trip")) != 0)
            qFatal("cannot select the folder");
        // Its sub-folders registered, as after the folder was looked into.
        tree->ExpandNode(tree->currentItem());
        QApplication::processEvents();
    }
    ~Album()
    {
        // The item array and the desktop manager are globals that outlive this object. They are
        // emptied here so that the next Album starts clean, and the frame goes while the database
        // is still open.
        g_ItemArray.RemoveAll();
        frame.reset();
        (void)db().CloseDatabase(); // tearing down
        g_DesktopManager.FreeDesktopEntries();
    }
    // Static because the connection belongs to the global desktop manager, so two Albums must not
    // be alive at once.
    static CdbDatabase& db() { return g_DesktopManager.m_db; }

    // n pictures of 2 KB in "Trip", dated over `days` days.
    void Fill(int n, int days)
    {
        // Only the path, relative to the album, is given; the lookup fills in FolderNo, which
        // every new item row needs.
        FolderData trip;
        trip.Path = QStringLiteral("Trip");
        if (!db().GetFolderByPath(trip))
            qFatal("no row of the folder");
        // One transaction around all the inserts, so that the rows are not committed one at a
        // time.
        db().m_pWorkspace->BeginTrans();
        for (int i = 0; i < n; ++i) {
            ItemData item;
            item.Title = QStringLiteral("IMG_%1").arg(i, 5, 10, QLatin1Char('0'));
            item.Ext = QStringLiteral("jpg");
            item.ItemType = IT_PICTURE;
            item.FolderNo = trip.FolderNo;
            // Dates repeat in turn. With 2,000 items over 100 days, items 0, 100, 200 and so on
            // fall on 1 January 2007 and item 99 on 10 April, which gives 20 items per date.
            const QDate day = QDate(2007, 1, 1).addDays(i % days);
            item.ItemDateTime = COleDateTime(day.year(), day.month(), day.day(), 10, 0, 0);
            if (!db().AddItem(item))
                qFatal("cannot add a row");
            // Each row gets a real file named after its title and extension, so the command has
            // something to move on disk.
            QFile f(albumDir + QStringLiteral("/Trip/") + item.Title + QStringLiteral(".jpg"));
            if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray(2048, 'j')) != 2048)
                qFatal("cannot write a file");
        }
        db().m_pWorkspace->CommitTrans();
    }
};

// Stores the mean under the key. The check avoids dividing by zero, and a later run of the same
// benchmark replaces the value.
void Record(benchmark::State& state, const char* name, double total)
{
    if (state.iterations() > 0)
        g_perIteration[name] = total / double(state.iterations());
}

void BM_Distribute2000Over100Dates(benchmark::State& state)
{
    double total = 0;
    for (auto _ : state) {
        // A distribution empties "Trip", so each iteration needs a fresh album; making and filling
        // it stays outside the timer.
        Album album(0);
        album.Fill(2000, 100);
        // OnDistributeByDate takes no argument, so the folder it works on is set beforehand.
        album.tree->SetCommandNode(album.tree->currentItem());
        QElapsedTimer t;
        t.start();
        album.tree->OnDistributeByDate();
        const double seconds = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        total += seconds;
        // Lists plain files only, so date folders do not count as leftovers.
        if (!QDir(album.albumDir + QStringLiteral("/Trip")).entryList(QDir::Files).isEmpty())
            state.SkipWithError("items were left behind");
    }
    Record(state, "distribute", total);
    state.SetItemsProcessed(state.iterations() * 2000);
}
// With manual time only the spans given to SetIterationTime are reported. The fixed count keeps
// the library from adding iterations, each of which would build another album.
BENCHMARK(BM_Distribute2000Over100Dates)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();

void BM_RenameFilesIntoDateFolders2000(benchmark::State& state)
{
    double total = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        QStringList from, to, days;
        // The same spread as in the distribution: file i goes to folder i % 100, so each folder
        // receives 20 files.
        for (int d = 0; d < 100; ++d)
            days.append(dir.path() + QStringLiteral("/day%1").arg(d));
        for (int i = 0; i < 2000; ++i) {
            const QString name = QStringLiteral("/IMG_%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
            from.append(dir.path() + name);
            to.append(dir.path() + QStringLiteral("/day%1").arg(i % 100) + name);
            QFile f(from.back());
            if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray(2048, 'j')) != 2048)
                qFatal("cannot write a file");
        }
        // The date folders are made inside the timing, as the distribution makes
        // its own.
        QElapsedTimer t;
        t.start();
        for (const QString& day : std::as_const(days))
            if (::mkdir(QFile::encodeName(day).constData(), 0777) != 0)
                qFatal("cannot make a folder");
        for (int i = 0; i < from.size(); ++i)
            if (::rename(QFile::encodeName(from[i]).constData(), QFile::encodeName(to[i]).constData()) != 0)
                qFatal("cannot rename");
        const double seconds = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        total += seconds;
    }
    Record(state, "renamefiles", total);
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_RenameFilesIntoDateFolders2000)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();

// Renames "Trip" to "Journey" and back, each a measured rename.
void BM_RenameFolderWith1000Rows(benchmark::State& state)
{
    Album album(1000);
    // Here names[turn] is the target. The folder starts as "Trip", so turn 0 renames it to
    // "Journey" and turn 1 back again.
    const QString names[2] = {QStringLiteral("Journey"), QStringLiteral("Trip")};
    int turn = 0;
    double total = 0;
    for (auto _ : state) {
        QTreeWidgetItem* node = album.tree->currentItem();
        QElapsedTimer t;
        t.start();
        album.tree->FolderEdits().FinishFolderRename(node, names[turn]);
        const double seconds = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        total += seconds;
        if (!QFileInfo(album.albumDir + u'/' + names[turn] + QStringLiteral("/d0999")).isDir())
            state.SkipWithError("the folder was not renamed");
        turn ^= 1;
    }
    // turn has already been flipped, so names[turn ^ 1] is the name given last. After 20
    // iterations turn is 0 and the row looked up is "Trip/d0999".
    FolderData last;
    last.Path = names[turn ^ 1] + QStringLiteral("/d0999");
    if (!Album::db().GetFolderByPath(last))
        state.SkipWithError("the rows were not rebased");
    Record(state, "renamefolder", total);
}
BENCHMARK(BM_RenameFolderWith1000Rows)->Unit(benchmark::kMillisecond)->Iterations(20)->UseManualTime();

void BM_RenameFolderAlone(benchmark::State& state)
{
    QTemporaryDir dir;
    for (int i = 0; i < 1000; ++i)
        QDir().mkpath(dir.path() + QStringLiteral("/Trip/d%1").arg(i, 4, 10, QLatin1Char('0')));
    // The order is the reverse of the benchmark above: names[turn] is the present name and
    // names[turn ^ 1] the target.
    const QByteArray names[2] = {QFile::encodeName(dir.path() + QStringLiteral("/Trip")),
        QFile::encodeName(dir.path() + QStringLiteral("/Journey"))};
    int turn = 0;
    double total = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        if (::rename(names[turn].constData(), names[turn ^ 1].constData()) != 0)
            qFatal("cannot rename");
        const double seconds = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        total += seconds;
        turn ^= 1;
    }
    Record(state, "renamealone", total);
}
BENCHMARK(BM_RenameFolderAlone)->Unit(benchmark::kMillisecond)->Iterations(20)->UseManualTime();

// The rows' rebase as one UPDATE through sqlite3 on the same album database.
void BM_RebaseRowsInOneUpdate(benchmark::State& state)
{
    Album album(1000);
    sqlite3* db = Album::db().EngineHandle();
    sqlite3_stmt* st = nullptr;
    // ?1 is the old path and ?2 the new one. substr counts from 1, so for "Trip" it keeps
    // "Trip/d0001" from position 5, "/d0001", and gives "Journey/d0001"; the folder's own row
    // keeps nothing and becomes "Journey". Comparing with the slash included leaves a sibling such
    // as "Trip2" alone.
    if (sqlite3_prepare_v2(db,
            "UPDATE FolderMST SET Path = ?2 || substr(Path, length(?1) + 1) "
            "WHERE Path = ?1 OR substr(Path, 1, length(?1) + 1) = ?1 || '/'",
            -1, &st, nullptr)
        != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
        return;
    }
    const QByteArray names[2] = {QByteArrayLiteral("Trip"), QByteArrayLiteral("Journey")};
    int turn = 0;
    double total = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        // SQLITE_STATIC makes sqlite3 use the bytes in place, which holds because names outlives
        // the statement. Binding again is allowed only after the reset below.
        sqlite3_bind_text(st, 1, names[turn].constData(), -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 2, names[turn ^ 1].constData(), -1, SQLITE_STATIC);
        // 1001 rows are the folder itself and the 1,000 below it.
        if (sqlite3_step(st) != SQLITE_DONE || sqlite3_changes(db) != 1001) {
            state.SkipWithError("the update did not take every row");
            break;
        }
        sqlite3_reset(st);
        const double seconds = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        total += seconds;
        turn ^= 1;
    }
    // Also reached after the break above. The statement must be gone before album is destroyed,
    // since that closes its database.
    sqlite3_finalize(st);
    Record(state, "sqlupdate", total);
}
BENCHMARK(BM_RebaseRowsInOneUpdate)->Unit(benchmark::kMillisecond)->Iterations(20)->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    // Qt reads the platform name when the application object is made, so this comes first; no
    // display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    QApplication app(argc, argv);
    g_ProgramDir
        = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../src")).absolutePath() + u'/';
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // count() is asked first because operator[] would insert a missing key as 0.
    auto ratio = [](const char* what, const char* a, const char* b) {
        if (g_perIteration.count(a) && g_perIteration.count(b) && g_perIteration[b] > 0)
            std::printf("%s: %.4f s / %.4f s = %.1f\n", what, g_perIteration[a], g_perIteration[b],
                g_perIteration[a] / g_perIteration[b]);
    };
    ratio("distributing 2,000 items over 100 dates / rename(2) of their files alone", "distribute",
        "renamefiles");
    ratio("renaming a folder with 1,000 folder rows below it / rename(2) of the folder alone", "renamefolder",
        "renamealone");
    ratio("renaming a folder with 1,000 folder rows below it / one UPDATE of its rows in sqlite3",
        "renamefolder", "sqlupdate");
    return 0;
}
