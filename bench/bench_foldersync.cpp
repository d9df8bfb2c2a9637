// The folder check that runs at every click on an album folder: an unchanged
// folder of 2,000 registered pictures, the same folder with 100 new files to
// register, and the unchanged folder again once the album around it holds
// 10,000 items (registered in four more folders outside the measured part). All
// are set against listing the folder with its file details, in process (what
// "ls -l" does: read the folder and stat every entry) and as the "ls -l" program
// itself; the ratios are printed at the end.
#include "pipeline/sync/foldersync.h"
#include "platform/ui/messagebox.h"
#include "store/db/albumdbfiles.h"
#include "store/db/dbdatabase.h"
#include "store/desktop/desktopmanager.h"
#include "store/records/records.h"
#include "store/system/userfolders.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr int kFiles = 2000;
constexpr int kNew = 100;

QByteArray SmallJpeg(int shade)
{
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(qRgb(shade % 256, 100, 180));
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    image.save(&out, "JPEG", 85);
    return bytes;
}

void Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

struct Fixture {
    QTemporaryDir dir;
    QString album, dbPath, sub;
    FolderData root, subNode;
    int albumNo = 0;
    bool grown = false;
    Fixture()
    {
        g_ProgramDir
            = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../src")).absolutePath() + u'/';
        g_UserDataDir = dir.path() + QStringLiteral("/user/");
        QDir().mkpath(g_UserDataDir);
        album = dir.path() + QStringLiteral("/album");
        QDir().mkpath(album);
        dbPath = album + QStringLiteral("/QF_desktop.mdb");
        CreateDesktopDB(dbPath, QStringLiteral("Local001.mdb"));
        DesktopEntry e;
        e.Path = dbPath;
        e.LocalDBName = QStringLiteral("Local001.mdb");
        albumNo = g_DesktopManager.AddDesktopEntry(NK_LOCAL_ALBUM, e) + 1;
        g_DesktopManager.SetCurrentDesktop(NK_LOCAL_ALBUM, albumNo, false);
        if (!g_DesktopManager.m_db.OpenDatabase(
                QStringLiteral("host:bench"), LocalDBPath(QStringLiteral("Local001.mdb")), dbPath, false))
            qFatal("bench album: %s", qPrintable(g_DesktopManager.m_db.m_strError));
        root.Desktop = true;
        root.Kind = NK_LOCAL_ALBUM;
        root.DesktopNo = albumNo;
        g_DesktopManager.LookupFolder(&g_DesktopManager.m_db, root, false);
        for (int i = 0; i < kFiles; ++i)
            Write(album + QStringLiteral("/IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0')), SmallJpeg(i));
        FolderData node = root;
        CheckFolderChanges(nullptr, node); // registers the 2,000 once
        // A second folder of 1,900: with 100 new files it reaches the limit of
        // 2,000 and no further.
        sub = album + QStringLiteral("/sub");
        QDir().mkpath(sub);
        for (int i = 0; i < kFiles - kNew; ++i)
            Write(sub + QStringLiteral("/IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0')), SmallJpeg(i));
        subNode.Path = QStringLiteral("sub");
        subNode.Kind = NK_LOCAL_FOLDER;
        subNode.DesktopNo = albumNo;
        node = subNode;
        CheckFolderChanges(nullptr, node);
    }

    // Three more folders of 2,000 and one of 100: with the 2,000 and the 1,900
    // above, 10,000 items, all registered by the folder check itself.
    void growTo10000()
    {
        if (grown)
            return;
        grown = true;
        const int sizes[] = {kFiles, kFiles, kFiles, kNew};
        for (int n = 0; n < 4; ++n) {
            const QString name = QStringLiteral("more%1").arg(n);
            const QString path = album + u'/' + name;
            QDir().mkpath(path);
            for (int i = 0; i < sizes[n]; ++i)
                Write(path + QStringLiteral("/IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0')), SmallJpeg(i + n));
            FolderData node;
            node.Path = name;
            node.Kind = NK_LOCAL_FOLDER;
            node.DesktopNo = albumNo;
            CheckFolderChanges(nullptr, node);
        }
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

std::map<std::string, double> g_perIteration;

void Record(benchmark::State& state, const char* name, double seconds)
{
    if (state.iterations() > 0)
        g_perIteration[name] = seconds / double(state.iterations());
}

void BM_CheckUnchangedFolder(benchmark::State& state)
{
    Fixture& f = fixture();
    QElapsedTimer timer;
    double total = 0;
    for (auto _ : state) {
        timer.start();
        FolderData node = f.root;
        benchmark::DoNotOptimize(CheckFolderChanges(nullptr, node));
        total += timer.nsecsElapsed() / 1e9;
    }
    Record(state, "unchanged", total);
}

// The same check once the album holds 10,000 items: it should cost the same.
void BM_CheckUnchangedFolderIn10000ItemAlbum(benchmark::State& state)
{
    Fixture& f = fixture();
    f.growTo10000();
    QElapsedTimer timer;
    double total = 0;
    for (auto _ : state) {
        timer.start();
        FolderData node = f.root;
        benchmark::DoNotOptimize(CheckFolderChanges(nullptr, node));
        total += timer.nsecsElapsed() / 1e9;
    }
    Record(state, "unchanged10000", total);
}

void BM_CheckFolderWith100NewFiles(benchmark::State& state)
{
    Fixture& f = fixture();
    const QByteArray jpeg = SmallJpeg(33);
    QElapsedTimer timer;
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < kNew; ++i)
            Write(f.sub + QStringLiteral("/NEW_%1.jpg").arg(i), jpeg);
        state.ResumeTiming();
        timer.start();
        FolderData node = f.subNode;
        benchmark::DoNotOptimize(CheckFolderChanges(nullptr, node));
        total += timer.nsecsElapsed() / 1e9;
        state.PauseTiming();
        // Take them away again: the next round starts from the 2,000.
        for (int i = 0; i < kNew; ++i)
            QFile::remove(f.sub + QStringLiteral("/NEW_%1.jpg").arg(i));
        node = f.subNode;
        CheckFolderChanges(nullptr, node);
        state.ResumeTiming();
    }
    Record(state, "new100", total);
}

void BM_ListFolderWithDetails(benchmark::State& state)
{
    Fixture& f = fixture();
    QElapsedTimer timer;
    double total = 0;
    for (auto _ : state) {
        timer.start();
        qint64 bytes = 0;
        const QFileInfoList entries
            = QDir(f.album).entryInfoList(QDir::AllEntries | QDir::Hidden, QDir::Name);
        for (const QFileInfo& info : entries)
            bytes += info.size() + info.lastModified().toSecsSinceEpoch();
        benchmark::DoNotOptimize(bytes);
        total += timer.nsecsElapsed() / 1e9;
    }
    Record(state, "list", total);
}

void BM_LsDashL(benchmark::State& state)
{
    Fixture& f = fixture();
    QElapsedTimer timer;
    double total = 0;
    for (auto _ : state) {
        timer.start();
        QProcess ls;
        ls.setStandardOutputFile(QProcess::nullDevice());
        ls.start(QStringLiteral("ls"), {QStringLiteral("-l"), f.album});
        ls.waitForFinished(-1);
        total += timer.nsecsElapsed() / 1e9;
    }
    Record(state, "ls", total);
}

BENCHMARK(BM_CheckUnchangedFolder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckFolderWith100NewFiles)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ListFolderWithDetails)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LsDashL)->Unit(benchmark::kMillisecond);
// Last: the album stays at 10,000 items from here on.
BENCHMARK(BM_CheckUnchangedFolderIn10000ItemAlbum)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TZ", "JST-9");
    QApplication app(argc, argv);
    // No box may wait for a click in a measurement.
    struct Dismiss final : IMessageSink {
        int Show(const MessageRequest&) override { return IDOK; }
    };
    static Dismiss dismiss;
    RegisterSeams(SeamSet().set<IMessageSink>(&dismiss));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto at = [](const char* k) { return g_perIteration.count(k) ? g_perIteration[k] : 0.0; };
    if (at("list") > 0 && at("ls") > 0) {
        std::printf("unchanged check / in-process listing: %.1f\n", at("unchanged") / at("list"));
        std::printf("unchanged check / ls -l:              %.1f (ours %.2f ms, ls -l %.2f ms)\n",
            at("unchanged") / at("ls"), at("unchanged") * 1e3, at("ls") * 1e3);
        if (at("new100") > 0)
            std::printf("100 new files check / ls -l:          %.1f\n", at("new100") / at("ls"));
        if (at("unchanged10000") > 0)
            std::printf("unchanged check in a 10,000-item album: ours %.2f ms, ls -l %.2f ms, ratio %.2f\n",
                at("unchanged10000") * 1e3, at("ls") * 1e3, at("unchanged10000") / at("ls"));
    }
    return 0;
}
