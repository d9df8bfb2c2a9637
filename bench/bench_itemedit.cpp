// Item editing over many items: the batch title change of 2,000 items against
// renaming their 2,000 files alone, and deleting 500 items (to the bin, rows and
// view) against sending their 500 files to the bin alone. And one item edit
// among 2,000 shown items until every view is current: one comment changed and
// 50 items deleted, applied entry by entry to the shown list, against the same
// edit followed by reading the folder again. The ratios are printed at the end.
#include "browser/datapane/datashowpane.h"
#include "browser/datapane/itemcommand.h"
#include "browser/dialogs/dlgrenameall.h"
#include "browser/mainview/mainview.h"
#include "browser/thumbpane/datathumbwnd.h"
#include "platform/dao/daoworkspace.h"
#include "platform/seams/seams.h"
#include "platform/ui/messagebox.h"
#include "shell/mainframe/mainframe.h"
#include "store/db/albumdbfiles.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/filefunctions.h"
#include "store/services/commentdialog.h"
#include "store/system/userfolders.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>

namespace {

// Mean seconds per iteration, keyed by the short names the benchmarks pass to Record. The ratios
// in main look up the same strings, so a name changed in one place only makes its ratio line
// vanish without an error.
std::map<std::string, double> g_perIteration;

// Every box answered with its default button, silently.
class YesSink final : public IMessageSink
{
public:
    int Show(const MessageRequest& r) override
    {
        // The type also carries icon and default-button bits. The mask leaves only the button set,
        // so MB_YESNO | MB_ICONQUESTION still compares equal to MB_YESNO.
        const unsigned type = r.type & MB_TYPEMASK;
        return type == MB_YESNO || type == MB_YESNOCANCEL ? IDYES : IDOK;
    }
};

// The comment dialog confirmed at once with a new text.
class CommentAnswer final : public ICommentDialog
{
public:
    int DoModal(CommentDialogData& data) override
    {
        // The counter makes each text differ from the one before, so every edit is a real change.
        // The leading 新 is what CommentOneOf2000 looks for afterwards.
        data.Comment = QStringLiteral("新しいコメント %1").arg(++m_count);
        return IDOK;
    }

private:
    int m_count = 0;
};

// A temporary album opened in a real frame. The database, the desktop entries and the item list
// are globals, so only one Album may exist at a time. The constructor's lambda and the seams keep
// pointers into the object, so it must stay where it was built. As the first member, dir is
// destroyed last, after the database in it has been closed.
struct Album {
    QTemporaryDir dir;
    std::unique_ptr<CMainFrame> frame;
    // Not owned: the factory lambda in the constructor sets it and hands the view itself to the
    // frame. It dangles once the frame is reset.
    CMainView* view = nullptr;
    std::unique_ptr<ScopedSeams> seams;
    YesSink sink;
    FolderData root;
    QString albumDir;

    Album()
    {
        g_UserDataDir = dir.path() + QStringLiteral("/user/");
        QDir().mkpath(g_UserDataDir);
        albumDir = dir.path() + QStringLiteral("/album");
        QDir().mkpath(albumDir);
        const QString dbPath = albumDir + QStringLiteral("/QF_desktop.mdb");
        // Return conventions differ here: CreateDesktopDB and LookupFolder report failure with a
        // non-zero value, while Create, OpenDesktop and AddItem return false. qFatal ends the
        // process, so no half-built album is ever measured.
        if (CreateDesktopDB(dbPath, QStringLiteral("Local001.mdb")))
            qFatal("cannot make the album");
        // The raw pointer is taken before the unique_ptr is returned, because afterwards the
        // lambda no longer has the view.
        frame = std::make_unique<CMainFrame>([this](CMainFrame& f) {
            auto v = std::make_unique<CMainView>(f);
            view = v.get();
            return v;
        });
        if (!frame->Create())
            qFatal("cannot make the frame");
        // Installed only now because the seam needs the finished frame. From here on a message box
        // that goes through IMessageSink is answered by sink and cannot block the run.
        seams
            = std::make_unique<ScopedSeams>(SeamSet().set<IMainFrame>(frame.get()).set<IMessageSink>(&sink));
        DesktopEntry e;
        e.Path = dbPath;
        e.LocalDBName = QStringLiteral("Local001.mdb");
        // Desktop numbers are one higher than the value AddDesktopEntry returns: a returned 0 is
        // opened as desktop 1. The same number goes into root below.
        const int number = g_DesktopManager.AddDesktopEntry(NK_LOCAL_ALBUM, e) + 1;
        if (!g_DesktopManager.OpenDesktop(NK_LOCAL_ALBUM, number, false))
            qFatal("cannot open the album");
        // These three fields say which root is wanted, and the lookup completes the row. Fill and
        // FillShown put their items under root.FolderNo, so this must come before them.
        root.Desktop = true;
        root.Kind = NK_LOCAL_ALBUM;
        root.DesktopNo = number;
        if (g_DesktopManager.LookupFolder(&db(), root, false))
            qFatal("no root row");
        // The window gets its size and handles its first events before any items are loaded, so
        // this start-up work stays out of the measured times.
        frame->resize(1280, 800);
        frame->show();
        QApplication::processEvents();
    }
    ~Album()
    {
        // The order matters: the list is emptied and the frame with its views destroyed while the
        // database is still open, then the database is closed, and the desktop entries go last.
        // The next Album in the same process starts from these same globals.
        g_ItemArray.RemoveAll();
        frame.reset();
        (void)db().CloseDatabase(); // tearing down
        g_DesktopManager.FreeDesktopEntries();
    }
    static CdbDatabase& db() { return g_DesktopManager.m_db; }
    CDataShowPane& pane() { return *view->DataPane(); }

    // n items with small files, shown in the list mode (the commands' own
    // work, not the thumbnails, is measured).
    void Fill(int n)
    {
        // One transaction spans all n rows, so they are committed together rather than one by one.
        db().m_pWorkspace->BeginTrans();
        for (int i = 0; i < n; ++i) {
            ItemData item;
            // Padded to five digits, 7 gives item00007, so that sorting by name gives the same
            // order as the index.
            item.Title = QStringLiteral("item%1").arg(i, 5, 10, QLatin1Char('0'));
            item.Ext = QStringLiteral("jpg");
            item.ItemType = IT_PICTURE;
            item.FolderNo = root.FolderNo;
            // One second apart: item 1999 gets 10:33:19. The times stay distinct up to 3,600
            // items, after which they repeat.
            item.ItemDateTime = COleDateTime(2007, 1, 1, 10, i / 60 % 60, i % 60);
            if (!db().AddItem(item))
                qFatal("cannot add a row");
            // The file name must match the row's title and extension, since the commands under
            // test work on both. The content is 2,048 filler bytes and not a picture.
            QFile f(albumDir + u'/' + item.Title + QStringLiteral(".jpg"));
            if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray(2048, 'j')) != 2048)
                qFatal("cannot write a file");
        }
        db().m_pWorkspace->CommitTrans();
        // The mode is set before the items are displayed, so the first display already happens as
        // a list.
        pane().Modes().SetDisplayMode(DM_LIST, false);
        view->RedisplayItems(root);
        QApplication::processEvents();
    }
    // n items with small files and stored thumbnails (newer than the files, so
    // that no load makes them again), shown as thumbnails.
    void FillShown(int n)
    {
        // The picture is encoded once and the same PNG bytes are stored for every item. Its 96 x
        // 72 size must agree with the ThumbSizeX and ThumbSizeY written below.
        QImage img(96, 72, QImage::Format_RGB32);
        img.fill(QColor(90, 140, 200));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        img.save(&buffer, "PNG");
        const COleDateTime later(QDateTime::currentDateTime().addDays(1));
        db().m_pWorkspace->BeginTrans();
        for (int i = 0; i < n; ++i) {
            ItemData item;
            item.Title = QStringLiteral("item%1").arg(i, 5, 10, QLatin1Char('0'));
            item.Ext = QStringLiteral("jpg");
            item.ItemType = IT_PICTURE;
            item.FolderNo = root.FolderNo;
            item.ItemDateTime = COleDateTime(2007, 1, 1, 10, i / 60 % 60, i % 60);
            if (!db().AddItem(item))
                qFatal("cannot add a row");
            ThumbData t;
            // The thumbnail and position rows refer to the item by its number, so the item row has
            // to be added first.
            t.ItemNo = item.ItemNo;
            t.ThumbDateTime = later;
            t.ThumbSizeX = 96;
            t.ThumbSizeY = 72;
            t.ThumbData = png;
            if (!db().AddThumbnail(t) || !db().AddThumbPos({item.ItemNo, 0, 0}))
                qFatal("cannot add a thumbnail");
            QFile f(albumDir + u'/' + item.Title + QStringLiteral(".jpg"));
            if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray(2048, 'j')) != 2048)
                qFatal("cannot write a file");
        }
        db().m_pWorkspace->CommitTrans();
        pane().Modes().SetDisplayMode(DM_MEDIUM, false);
        view->RedisplayItems(root);
        Settle();
    }
    // The views current: queued work and the paints they asked for are done.
    void Settle()
    {
        // The first pass handles events already queued, FetchPending then does the waiting
        // thumbnail work, and the second pass handles the paints that work requested. Without the
        // last pass, a timing would stop before the views are drawn.
        QApplication::processEvents();
        pane().ThumbWnd()->FetchPending();
        QApplication::processEvents();
    }
    QStringList Files() const
    {
        // The album's database lies in the same folder, so only *.jpg is counted. An empty result
        // means that every item file is gone.
        QStringList files;
        for (const QString& name : QDir(albumDir).entryList({QStringLiteral("*.jpg")}, QDir::Files))
            files.append(albumDir + u'/' + name);
        return files;
    }
};

void Record(benchmark::State& state, const char* name, double total)
{
    // The check avoids dividing by zero. If a benchmark is run again, the later result replaces
    // the earlier one.
    if (state.iterations() > 0)
        g_perIteration[name] = total / double(state.iterations());
}

void BM_BatchTitles2000(benchmark::State& state)
{
    double total = 0;
    for (auto _ : state) {
        // A new album for each iteration, because the titles can be changed from their original
        // state only once. Building it falls outside the timer.
        Album album;
        album.Fill(2000);
        itemcmd::SelectAll(album.pane(), -1);
        // Preset choices for the rename dialog. Counting from 1, the last of the 2,000 items gets
        // number 2000, which is why Name2000.jpg is checked below.
        album.frame->Settings().RenameAllStr = QStringLiteral("Name");
        album.frame->Settings().RenameAllPlace = 3;
        album.frame->Settings().RenameAllStartNum = 1;
        // The dialog is confirmed as soon as it shows.
        QTimer ok;
        // ChangeTitlesBatch blocks in the dialog's own event loop, so the confirmation has to come
        // from a timer started beforehand. It fires on every pass of the loop until the active
        // modal widget is the rename dialog, then stops itself and closes it.
        QObject::connect(&ok, &QTimer::timeout, [&ok] {
            if (auto* dlg = qobject_cast<CDlgRenameAll*>(QApplication::activeModalWidget())) {
                ok.stop();
                dlg->EndDialog(IDOK);
            }
        });
        ok.start(0);
        QElapsedTimer t;
        t.start();
        itemcmd::ChangeTitlesBatch(album.pane(), -1);
        const double seconds = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        total += seconds;
        if (!QFile::exists(album.albumDir + QStringLiteral("/Name2000.jpg")))
            state.SkipWithError("the titles were not changed");
    }
    Record(state, "titles", total);
    state.SetItemsProcessed(state.iterations() * 2000);
}
// Manual time makes the library use only the seconds given to SetIterationTime, so creating the
// rows and files is not counted. The iteration count is fixed because each one needs a costly
// setup.
BENCHMARK(BM_BatchTitles2000)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();

void BM_RenameFilesAlone2000(benchmark::State& state)
{
    double total = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        QStringList files;
        for (int i = 0; i < 2000; ++i) {
            files.append(dir.path() + QStringLiteral("/item%1.jpg").arg(i, 5, 10, QLatin1Char('0')));
            QFile f(files.back());
            if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray(2048, 'j')) != 2048)
                qFatal("cannot write a file");
        }
        QElapsedTimer t;
        t.start();
        // The bare file work: no rows, no list and no views. Index 0 becomes Name0001.jpg and
        // index 1999 becomes Name2000.jpg. A non-zero result is a failed rename.
        for (int i = 0; i < files.size(); ++i)
            if (RenameNoReplace(
                    files[i], dir.path() + QStringLiteral("/Name%1.jpg").arg(i + 1, 4, 10, QLatin1Char('0')))
                != 0)
                qFatal("cannot rename");
        const double seconds = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        total += seconds;
    }
    Record(state, "rename", total);
    state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_RenameFilesAlone2000)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();

void BM_Delete500(benchmark::State& state)
{
    double total = 0;
    for (auto _ : state) {
        Album album;
        album.Fill(500);
        std::vector<int> indices;
        for (int i = 0; i < 500; ++i)
            indices.push_back(i);
        QElapsedTimer t;
        t.start();
        itemcmd::DeleteItems(album.pane(), indices);
        const double seconds = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        total += seconds;
        // Checked after the clock has stopped: both the files on disk and the shown list must be
        // empty.
        if (!album.Files().isEmpty() || g_ItemArray.GetSize() != 0)
            state.SkipWithError("not everything was deleted");
    }
    Record(state, "delete", total);
    state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_Delete500)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();

void BM_TrashFilesAlone500(benchmark::State& state)
{
    double total = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        QStringList files;
        for (int i = 0; i < 500; ++i) {
            files.append(dir.path() + QStringLiteral("/item%1.jpg").arg(i, 5, 10, QLatin1Char('0')));
            QFile f(files.back());
            if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray(2048, 'j')) != 2048)
                qFatal("cannot write a file");
        }
        QElapsedTimer t;
        t.start();
        for (const QString& f : files)
            if (!QFile::moveToTrash(f))
                qFatal("cannot trash");
        const double seconds = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        total += seconds;
    }
    Record(state, "trash", total);
    state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_TrashFilesAlone500)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();

// One comment among 2,000 shown items: the new route changes the entry and the
// views follow it; the old route read the folder again after the same edit.
void CommentOneOf2000(benchmark::State& state, bool reload, const char* name)
{
    double total = 0;
    // One album serves all iterations, since a comment edit leaves the number of items unchanged.
    Album album;
    album.FillShown(2000);
    CommentAnswer answer;
    ScopedSeams dialog(SeamSet().set<ICommentDialog>(&answer));
    // With comments shown, the edit changes something the views have to draw.
    album.pane().Modes().SetShowFlag(SF_COMMENT, true);
    int index = 0;
    for (auto _ : state) {
        // 37 and 2,000 share no factor, so no item comes up twice within 2,000 iterations. The ten
        // iterations here edit items 37, 74 and so on up to 370.
        index = (index + 37) % 2000;
        QElapsedTimer t;
        t.start();
        itemcmd::EditComment(album.pane(), index);
        if (reload)
            album.pane().ReloadCurrent(false, -1);
        // Settling belongs to the measured time on both routes, as the figure covers the edit
        // until the views are current.
        album.Settle();
        const double seconds = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        total += seconds;
        if (!g_ItemArray.GetAt(index) || !g_ItemArray.GetAt(index)->Item.Comment.startsWith(u'新'))
            state.SkipWithError("the comment did not reach the list");
    }
    Record(state, name, total);
}
void BM_CommentOneOf2000(benchmark::State& state)
{
    CommentOneOf2000(state, false, "comment");
}
void BM_CommentOneOf2000ThenReload(benchmark::State& state)
{
    CommentOneOf2000(state, true, "comment+reload");
}
BENCHMARK(BM_CommentOneOf2000)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();
BENCHMARK(BM_CommentOneOf2000ThenReload)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();

// 50 of 2,000 shown items deleted, both routes.
void Delete50Of2000(benchmark::State& state, bool reload, const char* name)
{
    double total = 0;
    for (auto _ : state) {
        Album album;
        album.FillShown(2000);
        std::vector<int> indices;
        // Every 40th item, 0, 40 up to 1960, makes 50 deletions spread over the whole list instead
        // of one block. That leaves the 1,950 checked below.
        for (int i = 0; i < 2000; i += 40)
            indices.push_back(i);
        QElapsedTimer t;
        t.start();
        itemcmd::DeleteItems(album.pane(), indices);
        if (reload)
            album.pane().ReloadCurrent(false, -1);
        album.Settle();
        const double seconds = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        total += seconds;
        if (g_ItemArray.GetSize() != 1950 || album.pane().ThumbWnd()->CellCount() != 1950)
            state.SkipWithError("not every view lost the 50 items");
    }
    Record(state, name, total);
}
void BM_Delete50Of2000(benchmark::State& state)
{
    Delete50Of2000(state, false, "delete50");
}
void BM_Delete50Of2000ThenReload(benchmark::State& state)
{
    Delete50Of2000(state, true, "delete50+reload");
}
BENCHMARK(BM_Delete50Of2000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_Delete50Of2000ThenReload)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin when QApplication is constructed, so this must be set before
    // that. No display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The bin of a home of its own, emptied with it.
    QTemporaryDir home;
    // Set before any Qt path lookup. On XDG desktops the home bin lies under XDG_DATA_HOME, so
    // deleted files land in this temporary folder and not in the user's own bin.
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    QApplication app(argc, argv);
    // applicationDirPath needs the QApplication above. A program in /build/bench gives
    // /build/src/, with the closing slash added because absolutePath leaves it off.
    g_ProgramDir
        = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../src")).absolutePath() + u'/';
    // Initialize takes the benchmark library's own flags out of argv. Whatever is left is reported
    // as unknown and ends the run.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Prints a line only when both benchmarks ran and the divisor is above zero, so a run filtered
    // to a few benchmarks skips the other ratios. With 0.6 s against 0.2 s it prints 3.00.
    auto ratio = [](const char* what, const char* a, const char* b) {
        if (g_perIteration.count(a) && g_perIteration.count(b) && g_perIteration[b] > 0)
            std::printf("%s: %.3f s / %.3f s = %.2f\n", what, g_perIteration[a], g_perIteration[b],
                g_perIteration[a] / g_perIteration[b]);
    };
    ratio("batch title change of 2,000 items / renaming their files alone", "titles", "rename");
    ratio("deleting 500 items / sending their files to the bin alone", "delete", "trash");
    ratio("one comment of 2,000 shown items, followed by a reload / applied to the list", "comment+reload",
        "comment");
    ratio("deleting 50 of 2,000 shown items, followed by a reload / applied to the list", "delete50+reload",
        "delete50");
    return 0;
}
