// The card maker's picture list: selecting a folder of 500 pictures in the
// design dialog's tree, up to the first paint of the list with its tiles made
// from the stored thumbnails, against decoding the same thumbnail bytes with
// QImage::loadFromData alone. The ratio is printed at the end.
#include "platform/seams/seams.h"
#include "platform/settings/profile.h"
#include "platform/ui/messagebox.h"
#include "print/cards/dlgmaketrump.h"
#include "store/db/albumdbfiles.h"
#include "store/desktop/desktopmanager.h"
#include "store/system/userfolders.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>

namespace {

// Times two passes over one shared set of thumbnails. The first use of TheAlbum builds the album,
// its database rows and the shown dialog; the fill benchmark then drives the dialog's tree and
// list, while the decode benchmark walks the same JPEG bytes held in memory. Both leave seconds
// per iteration in g_perIteration, from which main prints the ratio. The album needs the
// application object, the program folder and the message sink in place first, and main takes it
// down before the application object ends.
constexpr int kPictures = 500;
// Seconds per iteration, under the keys "fill" and "decode". The benchmark library may call a
// function several times with growing iteration counts; each call overwrites the entry, so the
// last one stands.
std::map<std::string, double> g_perIteration;

// The seed picks the background hue and the slope of the line: seed 10 gives hue 370 % 360 = 10
// and a line from y 10 to y 110. Seeds 360 apart give the same picture.
QByteArray Jpeg(int seed)
{
    QImage img(160, 120, QImage::Format_RGB32);
    img.fill(QColor::fromHsv(seed * 37 % 360, 140, 200));
    QPainter p(&img);
    p.setPen(QPen(Qt::white, 4));
    p.drawLine(0, seed % 120, 160, 120 - seed % 120);
    // Ended before the save, so that no painter is still active on the image when it is encoded.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "JPEG", 85);
    return bytes;
}

// An album under a temporary folder with one folder of 500 pictures and their
// thumbnail rows, registered in the profile, and the design dialog over it.
struct Album {
    QTemporaryDir dir;
    std::vector<QByteArray> thumbnails;
    std::unique_ptr<CDlgMakeTrump> dialog;
    QTreeWidgetItem* folderNode = nullptr;

    // Each step relies on the one before it: the database file, its desktop entry, the opened
    // desktop, the rows, then the dialog that shows them. Any failure aborts the program, since
    // there would be nothing meaningful to time.
    Album()
    {
        g_UserDataDir = dir.path() + QStringLiteral("/user/");
        QDir().mkpath(g_UserDataDir);
        const QString albumDir = dir.path() + QStringLiteral("/album");
        QDir().mkpath(albumDir + QStringLiteral("/pictures"));
        const QString dbPath = albumDir + QStringLiteral("/QF_desktop.mdb");
        if (CreateDesktopDB(dbPath, QStringLiteral("Local001.mdb")))
            qFatal("cannot make the album");
        DesktopEntry e;
        e.Path = dbPath;
        e.LocalDBName = QStringLiteral("Local001.mdb");
        e.Volume = albumDir;
        // The value returned is one below the number that OpenDesktop is given.
        const int number = g_DesktopManager.AddDesktopEntry(NK_LOCAL_ALBUM, e) + 1;
        WriteProfileString(QStringLiteral("Browser"), QStringLiteral("LocalDesktopPath0"), dbPath);
        WriteProfileString(QStringLiteral("Browser"), QStringLiteral("LocalDesktopVolume0"), albumDir);
        if (!g_DesktopManager.OpenDesktop(NK_LOCAL_ALBUM, number, false))
            qFatal("cannot open the album");
        CdbDatabase& db = g_DesktopManager.m_db;
        FolderData folder;
        folder.Path = QStringLiteral("pictures");
        folder.Label = folder.Path;
        // The row has to be added before the items, which take their FolderNo from it; in the same
        // way each thumbnail takes its ItemNo from an item already added.
        if (!db.AddFolder(folder))
            qFatal("no folder row");
        for (int i = 0; i < kPictures; ++i) {
            ItemData item;
            // Padded to four digits, p0000 to p0499, so that order by name is also order by
            // number.
            item.Title = QStringLiteral("p%1").arg(i, 4, 10, QLatin1Char('0'));
            item.Ext = QStringLiteral("jpg");
            item.ItemType = 5;
            item.FolderNo = folder.FolderNo;
            item.ItemDateTime = COleDateTime(2020, 1, 1, 0, 0, 0);
            if (!db.AddItem(item))
                qFatal("no item row");
            ThumbData t;
            t.ItemNo = item.ItemNo;
            t.ThumbSizeX = 160;
            t.ThumbSizeY = 120;
            t.ThumbData = Jpeg(i);
            // The stored row and the decode benchmark get the same bytes, which keeps the two
            // figures comparable.
            thumbnails.push_back(t.ThumbData);
            if (!db.AddThumbnail(t))
                qFatal("no thumbnail row");
        }
        dialog = std::make_unique<CDlgMakeTrump>();
        if (!dialog->OnInitDialog())
            qFatal("the dialog did not open");
        dialog->show();
        // Lets the events of the first showing run here, outside the timed loops.
        QApplication::processEvents();
        // The album is the first child of the first root, and its folders are the level below.
        // Without an album node the loop is skipped and the check after it aborts.
        QTreeWidgetItem* album = tree()->topLevelItem(0)->child(0);
        for (int i = 0; album && i < album->childCount(); ++i)
            if (album->child(i)->text(0) == QStringLiteral("pictures"))
                folderNode = album->child(i);
        if (!folderNode)
            qFatal("no folder node");
    }
    // The dialog goes first, while the database and the desktop entries it was opened over still
    // exist.
    ~Album()
    {
        dialog.reset();
        (void)g_DesktopManager.m_db.CloseDatabase(); // tearing down
        g_DesktopManager.FreeDesktopEntries();
    }
    QTreeWidget* tree() { return dialog->GetDlgItem<QTreeWidget>(1500); }
    QListWidget* list() { return dialog->GetDlgItem<QListWidget>(1504); }
};

// Made on first use and taken down before the application object goes.
std::unique_ptr<Album> g_album;

// Both benchmarks call this before their loops, so the cost of building the album stays out of the
// figures.
Album& TheAlbum()
{
    if (!g_album)
        g_album = std::make_unique<Album>();
    return *g_album;
}

// Takes the total in seconds. A run that made no iterations leaves the map untouched instead of
// dividing by zero.
void Record(benchmark::State& state, const char* name, double total)
{
    if (state.iterations() > 0)
        g_perIteration[name] = total / double(state.iterations());
}

void BM_FillPictureListToFirstPaint(benchmark::State& state)
{
    Album& a = TheAlbum();
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Needed in every round: setting the item that is already current signals no change in Qt,
        // so a second round would otherwise time nothing. The clock is paused because emptying the
        // list is not part of the figure.
        a.tree()->setCurrentItem(a.tree()->topLevelItem(0)); // a root empties the list
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        a.tree()->setCurrentItem(a.folderNode);
        // repaint() paints before it returns, whereas update() would only queue the paint and let
        // it fall outside the measured time.
        a.list()->viewport()->repaint();
        total += t.nsecsElapsed() / 1e9;
        if (a.list()->count() != kPictures)
            state.SkipWithError("the list is not full");
    }
    Record(state, "fill", total);
    state.SetItemsProcessed(state.iterations() * kPictures);
}
BENCHMARK(BM_FillPictureListToFirstPaint)->Unit(benchmark::kMillisecond);

void BM_DecodeThumbnailBytesAlone(benchmark::State& state)
{
    Album& a = TheAlbum();
    double total = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        for (const QByteArray& bytes : a.thumbnails) {
            QImage image;
            // Keeps the decoding from being optimised away, as its result is not used otherwise.
            benchmark::DoNotOptimize(image.loadFromData(bytes));
        }
        total += t.nsecsElapsed() / 1e9;
    }
    Record(state, "decode", total);
    state.SetItemsProcessed(state.iterations() * kPictures);
}
BENCHMARK(BM_DecodeThumbnailBytesAlone)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    // Set before the application object exists, so that settings kept under the XDG configuration
    // folder go to a temporary one. The folder is declared before the application and so outlives
    // it.
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QApplication app(argc, argv);
    // A binary in /b/bench gives /b/src/. absolutePath() returns no trailing slash, so one is
    // added.
    g_ProgramDir
        = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../src")).absolutePath() + u'/';
    // No box may wait for a click.
    struct Dismiss final : IMessageSink {
        int Show(const MessageRequest& r) override
        {
            std::fprintf(stderr, "box: %s\n", qPrintable(r.text));
            return IDOK;
        }
    };
    // Static because the registry is handed its address, which must stay valid through the
    // teardown of the album.
    static Dismiss dismiss;
    RegisterSeams(SeamSet().set<IMessageSink>(&dismiss));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A benchmark filter can leave one of the two out, so both keys are checked before operator[]
    // would insert a zero.
    if (g_perIteration.count("fill") && g_perIteration.count("decode") && g_perIteration["decode"] > 0)
        std::printf(
            "picture list of %d pictures to the first paint / loadFromData alone: %.4f s / %.4f s = %.2f\n",
            kPictures, g_perIteration["fill"], g_perIteration["decode"],
            g_perIteration["fill"] / g_perIteration["decode"]);
    std::fflush(stdout);
    // Left to the destruction of globals, the dialog's widgets would be deleted after the
    // application object, which ends with main.
    g_album.reset();
    return 0;
}
