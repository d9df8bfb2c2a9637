// Turning items: 20 camera JPEGs (4000 x 3000, the free photographs' detail
// with a sensor's grain) of an album turned by the data pane's rotation, per
// file, against ImageMagick's library turning the same files in this process;
// and a 10-second 1080p H.264 video turned into Motion JPEG in AVI by the video
// converter, against the ffmpeg tool with the same filter and JPEG quality.
// Each pair runs in turns, the first of them changing from round to round;
// the medians and ratios are printed at the end.
#include "../tests/support/camerafaults.h"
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

#include <Magick++.h>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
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

// A camera's picture: a photograph's own detail over 4000 x 3000 with the
// sensor's grain, as the camera's JPEG; one of each photograph.
QByteArray PhotoJpeg(int i)
{
    const char* const photos[] = {"astronaut.png", "chelsea.png", "coffee.png", "rocket.jpg", "camera.png",
        "brick.png", "grass.png", "gravel.png"};
    const QImage img = camerafaults::Picture4000(
        camerafaults::Picture640(QString::fromLatin1(photos[i % 8]), (i / 8) % 3));
    if (img.isNull())
        qFatal("bench pictures: the photographs of tests/data/photos cannot be read");
    return camerafaults::CameraJpeg(img, quint32(i + 1));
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

        db().m_pWorkspace->BeginTrans();
        for (int i = 0; i < kPictures; ++i) {
            const QByteArray jpeg = PhotoJpeg(i);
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

// The data pane's rotation of the 20 selected pictures (each file decoded,
// turned, written at its own quality, its thumbnail and rows made anew), in
// turns with ImageMagick's library doing the same turn of the same files in
// this process (read, rotate 90, written at quality 92, as "mogrify -rotate
// 90 -quality 92" would, without a process start), on one thread as ours.
void BM_RotateAgainstMagickAlternated(benchmark::State& state)
{
    Album& album = Pictures();
    CDataShowPane& pane = *album.view->DataPane();
    QTemporaryDir out;
    QStringList copies;
    for (int i = 0; i < album.files.size(); ++i)
        copies << out.path() + QStringLiteral("/%1.jpg").arg(i);
    Magick::ResourceLimits::thread(1);
    benchsupport::Alternate(state, "pictures",
        {[&] {
             itemcmd::RotateItems(pane, 90, -1);
             return album.boxes.count == 0;
         },
            [&] {
                for (const QString& copy : copies) {
                    Magick::Image image;
                    image.read(QFile::encodeName(copy).toStdString());
                    image.rotate(90);
                    image.quality(92);
                    image.write(QFile::encodeName(copy).toStdString());
                }
                return true;
            }},
        {[&] {
             QueueItemCommand(pane, itemcmd::SelectAll, 0);
             QApplication::processEvents();
         },
            [&] {
                for (int i = 0; i < album.files.size(); ++i) {
                    QFile::remove(copies[i]);
                    QFile::copy(album.files[i], copies[i]);
                }
            }});
}
BENCHMARK(BM_RotateAgainstMagickAlternated)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();

// The video converter against the ffmpeg tool with the same filter and
// quality, in turns.
void BM_ConvertVideoAgainstFfmpegAlternated(benchmark::State& state)
{
    const QString source = benchsupport::Clip1080p();
    if (source.isEmpty()) {
        state.SkipWithError("cannot make the video");
        return;
    }
    QTemporaryDir out;
    int n = 0;
    benchsupport::Alternate(state, "video",
        {[&] {
             CVideoConverter converter;
             if (!converter.Convert(source, out.path() + QStringLiteral("/%1.avi").arg(n++), 1, 0))
                 return false;
             converter.Run();
             while (!converter.PollComplete())
                 QThread::msleep(5);
             const bool reached = converter.ReachedEnd();
             converter.Cleanup();
             return reached;
         },
            [&] {
                return benchsupport::RunFfmpegToMjpegAvi(source, QStringLiteral("transpose=clock"), 0,
                    out.path() + QStringLiteral("/%1.avi").arg(n++));
            }});
}
BENCHMARK(BM_ConvertVideoAgainstFfmpegAlternated)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Magick::InitializeMagick(*argv);
    g_ProgramDir
        = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../src")).absolutePath() + u'/';
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    benchsupport::PrintAlternatedRatio(
        "turning a camera JPEG, per file: data pane / ImageMagick rotate in process", "pictures", 0, 1,
        kPictures);
    benchsupport::PrintAlternatedRatio(
        "turning a 10 s 1080p H.264 video: converter / ffmpeg tool", "video", 0, 1);
    return 0;
}
