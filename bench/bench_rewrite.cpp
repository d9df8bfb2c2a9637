// Turning items: 20 camera-sized JPEGs (4000 x 3000) of an album turned by the
// data pane's rotation, per file, against the vips tool turning the same files;
// and a 10-second 1080p H.264 video turned into Motion JPEG in AVI by the video
// converter, against the ffmpeg tool with the same filter and JPEG quality. The
// ratios are printed at the end.
#include "browser/datapane/datashowpane.h"
#include "browser/datapane/itemcommand.h"
#include "browser/mainview/mainview.h"
#include "output/videoconvert/videoconverter.h"
#include "platform/dao/daoworkspace.h"
#include "platform/imaging/lead.h"
#include "platform/seams/seams.h"
#include "platform/ui/messagebox.h"
#include "shell/mainframe/mainframe.h"
#include "store/db/albumdbfiles.h"
#include "store/desktop/desktopmanager.h"
#include "store/system/userfolders.h"
#include "support/benchsupport.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

namespace {

constexpr int kPictures = 20;
std::map<std::string, double> g_seconds;

// Messages would block: the bench counts them instead.
class CountingSink final : public IMessageSink
{
public:
    int Show(const MessageRequest&) override
    {
        ++count;
        return IDOK;
    }
    int count = 0;
};

// A 4000 x 3000 picture with the shading and noise of a photograph, as JPEG.
QByteArray PhotoJpeg()
{
    constexpr int w = 4000, h = 3000;
    QImage img(w, h, QImage::Format_RGB32);
    QRandomGenerator rng(20240601);
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int n = int(rng.bounded(24)) - 12;
            const double s = std::sin(x / 180.0) * std::cos(y / 140.0);
            line[x] = qRgb(std::clamp(int(128 + 90 * s) + n, 0, 255), std::clamp(x * 255 / w + n, 0, 255),
                std::clamp(y * 255 / h + n, 0, 255));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "JPEG", 92);
    return bytes;
}

// The frame over an album of 20 pictures, all selected.
struct Album {
    QTemporaryDir dir;
    std::unique_ptr<CMainFrame> frame;
    CMainView* view = nullptr;
    std::unique_ptr<ScopedSeams> seams;
    CountingSink boxes;
    FolderData root;
    QString albumDir;
    QStringList files;

    Album()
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
        seams
            = std::make_unique<ScopedSeams>(SeamSet().set<IMainFrame>(frame.get()).set<IMessageSink>(&boxes));
        frame->resize(1100, 800);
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

        const QByteArray jpeg = PhotoJpeg();
        db().m_pWorkspace->BeginTrans();
        for (int i = 0; i < kPictures; ++i) {
            ItemData item;
            item.Title = QStringLiteral("IMG_%1").arg(i, 4, 10, QLatin1Char('0'));
            item.Ext = QStringLiteral("jpg");
            item.ItemType = IT_PICTURE;
            item.FolderNo = root.FolderNo;
            item.ItemDateTime = COleDateTime(2020, 1, 1, 10, 0, i);
            if (!db().AddItem(item) || !db().AddThumbPos({item.ItemNo, 0, 0}))
                qFatal("cannot add a row");
            const QString path = albumDir + u'/' + item.Title + QStringLiteral(".jpg");
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly) || f.write(jpeg) != jpeg.size())
                qFatal("cannot write a picture");
            files << path;
        }
        db().m_pWorkspace->CommitTrans();
        CDataShowPane& pane = *view->DataPane();
        pane.Modes().SetDisplayMode(DM_MEDIUM, false);
        view->RedisplayItems(root);
        QApplication::processEvents();
    }
    ~Album()
    {
        g_ItemArray.RemoveAll();
        frame.reset();
        (void)db().CloseDatabase(); // tearing down
        g_DesktopManager.FreeDesktopEntries();
    }
    static CdbDatabase& db() { return g_DesktopManager.m_db; }
};

Album& Pictures()
{
    static Album* album = new Album;
    return *album;
}

void BM_RotateSelection20Pictures(benchmark::State& state)
{
    Album& album = Pictures();
    CDataShowPane& pane = *album.view->DataPane();
    QElapsedTimer timer;
    double total = 0;
    for (auto _ : state) {
        QueueItemCommand(pane, itemcmd::SelectAll, 0);
        QApplication::processEvents();
        timer.start();
        itemcmd::RotateItems(pane, 90, -1);
        total += timer.nsecsElapsed() / 1e9;
    }
    if (album.boxes.count)
        state.SkipWithError("the rotation showed a message");
    g_seconds["pane"] = total / double(state.iterations()) / kPictures;
    state.SetItemsProcessed(state.iterations() * kPictures);
}
BENCHMARK(BM_RotateSelection20Pictures)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_VipsRot20Pictures(benchmark::State& state)
{
    const QString vips = QStandardPaths::findExecutable(QStringLiteral("vips"));
    if (vips.isEmpty()) {
        state.SkipWithError("vips is not installed");
        return;
    }
    Album& album = Pictures();
    QTemporaryDir out;
    QElapsedTimer timer;
    double total = 0;
    for (auto _ : state) {
        timer.start();
        for (int i = 0; i < album.files.size(); ++i) {
            QProcess p;
            p.start(vips,
                {QStringLiteral("rot"), album.files[i], out.path() + QStringLiteral("/%1.jpg[Q=92]").arg(i),
                    QStringLiteral("d90")});
            if (!p.waitForFinished(120000) || p.exitCode() != 0)
                state.SkipWithError("vips failed");
        }
        total += timer.nsecsElapsed() / 1e9;
    }
    g_seconds["vips"] = total / double(state.iterations()) / kPictures;
}
BENCHMARK(BM_VipsRot20Pictures)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ConvertVideo(benchmark::State& state)
{
    const QString source = benchsupport::Clip1080p();
    if (source.isEmpty()) {
        state.SkipWithError("cannot make the video");
        return;
    }
    QTemporaryDir out;
    QElapsedTimer timer;
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        timer.start();
        CVideoConverter converter;
        if (!converter.Convert(source, out.path() + QStringLiteral("/%1.avi").arg(n++), 1, 0)) {
            state.SkipWithError("the conversion cannot be built");
            return;
        }
        converter.Run();
        while (!converter.PollComplete())
            QThread::msleep(5);
        if (!converter.ReachedEnd())
            state.SkipWithError("the conversion did not reach the end");
        converter.Cleanup();
        total += timer.nsecsElapsed() / 1e9;
    }
    g_seconds["converter"] = total / double(state.iterations());
}
BENCHMARK(BM_ConvertVideo)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_FfmpegToolVideo(benchmark::State& state)
{
    const QString source = benchsupport::Clip1080p();
    if (source.isEmpty()) {
        state.SkipWithError("cannot make the video");
        return;
    }
    QTemporaryDir out;
    QElapsedTimer timer;
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        timer.start();
        if (!benchsupport::RunFfmpegToMjpegAvi(source, QStringLiteral("transpose=clock"), 0,
                out.path() + QStringLiteral("/%1.avi").arg(n++)))
            state.SkipWithError("ffmpeg failed");
        total += timer.nsecsElapsed() / 1e9;
    }
    g_seconds["ffmpeg"] = total / double(state.iterations());
}
BENCHMARK(BM_FfmpegToolVideo)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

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
    benchsupport::PrintSecondsRatio(
        g_seconds, "turning a 4000 x 3000 JPEG, per file: data pane / vips rot", "pane", "vips");
    benchsupport::PrintSecondsRatio(
        g_seconds, "turning a 10 s 1080p H.264 video: converter / ffmpeg tool", "converter", "ffmpeg");
    return 0;
}
