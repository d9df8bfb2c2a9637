// Thumbnails of large camera-sized JPEGs that carry no EXIF thumbnail (so that the
// whole picture is decoded), against the vipsthumbnail tool on the same files,
// single thread each; and the thumbnail of a camera-like clip (1080p H.264 at
// 29.97 frames a second with stereo AAC sound, a key frame every second)
// against the ffmpeg command a user would run for one (a whole process:
// `ffmpeg -ss 1 -i video -frames:v 1`, scaled to the thumbnail's size), and
// against the grab of its frame alone. Ours and the reference run in alternate
// rounds of one benchmark, the order turned each round, so that both meet the
// same load; medians and ratios are printed at the end with the load average.
//
// And the first video thumbnail of a process, made in a fresh process each
// time (this program started again with --first-video-thumbnail), against a
// warm one in that process and the ffmpeg command: after the paint of a folder
// without a movie, which loads nothing ahead, and after the paint of a folder
// holding the clip, which loads the video libraries on a worker and decodes a
// frame of the clip there, with the thumbnail asked at once or a second later
// (each process says whether the libraries were loaded when its first
// thumbnail began). Without the ffmpeg program the video benchmarks are
// skipped with a note.
#include "pipeline/import/storageformat.h"
#include "pipeline/thumbnails/itemthumbnail.h"
#include "platform/video/ffmpeglibs.h"
#include "platform/video/videoframegrabber.h"
#include "store/records/records.h"
#include "support/benchsupport.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kFiles = 20;

struct Fixture {
    QTemporaryDir dir;
    QStringList jpegs;
    QString video;

    Fixture()
    {
        QImage img(4000, 3000, QImage::Format_RGB32);
        for (int y = 0; y < img.height(); ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x)
                line[x] = qRgb((x * 255) / 3999, (y * 255) / 2999, ((x ^ y) & 0xFF));
        }
        for (int i = 0; i < kFiles; ++i) {
            QPainter p(&img);
            p.fillRect(100 + i * 50, 200, 800, 600, QColor(20 * i % 256, 90, 200));
            p.end();
            const QString path = dir.path() + QStringLiteral("/photo%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
            img.save(path, "JPEG", 90);
            jpegs << path;
        }
        video = dir.path() + QStringLiteral("/MOV_0001.mp4");
        QProcess p;
        p.start(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")),
            {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("testsrc2=s=1920x1080:r=30000/1001:d=10"), QStringLiteral("-f"),
                QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("sine=f=440:sample_rate=48000:d=10"), QStringLiteral("-ac"),
                QStringLiteral("2"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
                QStringLiteral("-preset"), QStringLiteral("veryfast"), QStringLiteral("-profile:v"),
                QStringLiteral("high"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                QStringLiteral("-g"), QStringLiteral("30"), QStringLiteral("-bf"), QStringLiteral("2"),
                QStringLiteral("-b:v"), QStringLiteral("16M"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                QStringLiteral("-b:a"), QStringLiteral("192k"), video});
        p.waitForFinished(120000);
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

bool OurJpegThumbnails(const QStringList& files)
{
    ItemData item;
    item.ItemNo = 1;
    item.ItemType = IT_PICTURE;
    item.Ext = QStringLiteral("jpg");
    for (const QString& path : files) {
        ThumbData thumb;
        InitThumbData(&thumb);
        if (!MakeItemThumbnail(1, &thumb, item, path, 0.0, false))
            return false;
        benchmark::DoNotOptimize(thumb.ThumbData.data());
    }
    return true;
}

// The reference a user would run for thumbnails of a folder of photographs:
// vipsthumbnail over the same files, on one thread as ours.
bool VipsThumbnails(const QString& tool, const QStringList& files, const QString& outDir)
{
    QStringList args{QStringLiteral("--size"), QStringLiteral("210"), QStringLiteral("-o"),
        outDir + QStringLiteral("/%s.png")};
    args += files;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VIPS_CONCURRENCY"), QStringLiteral("1"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(tool, args);
    return p.waitForFinished(300000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void BM_JpegThumbnailsAgainstVipsAlternated(benchmark::State& state)
{
    Fixture& f = fixture();
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("vipsthumbnail"));
    if (tool.isEmpty()) {
        state.SkipWithError("vipsthumbnail not installed");
        return;
    }
    const QString out = f.dir.path() + QStringLiteral("/vips");
    QDir().mkpath(out);
    benchsupport::Alternate(state, "jpeg",
        {[&] { return OurJpegThumbnails(f.jpegs); }, [&] { return VipsThumbnails(tool, f.jpegs, out); }});
}
BENCHMARK(BM_JpegThumbnailsAgainstVipsAlternated)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(8);

bool OurVideoThumbnail(const QString& video)
{
    ItemData item;
    item.ItemNo = 1;
    item.ItemType = IT_VIDEO;
    item.Ext = QStringLiteral("mpg"); // the frame-grabber route, whatever the container
    ThumbData thumb;
    InitThumbData(&thumb);
    if (!MakeItemThumbnail(1, &thumb, item, video, 0.0, false))
        return false;
    benchmark::DoNotOptimize(thumb.ThumbData.data());
    return true;
}

bool GrabFrame(const QString& video)
{
    CVideoFrameGrabber grabber;
    return grabber.Open(video) && grabber.GrabFrame(0);
}

// The reference: the ffmpeg program run as a user would for a thumbnail of the
// same video: its frame at one second, scaled to our thumbnail's longer side,
// written as a JPEG file.
bool FfmpegCommandThumbnail(const QString& tool, const QString& video, const QString& out)
{
    QProcess p;
    p.start(tool,
        {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
            QStringLiteral("-y"), QStringLiteral("-ss"), QStringLiteral("1"), QStringLiteral("-i"), video,
            QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-vf"),
            QStringLiteral("scale=210:-2"), out});
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Our thumbnail of the clip, in turns with the ffmpeg command and with the
// grab of the frame alone (the part of ours that is the library's work).
void BM_VideoThumbnailAgainstFfmpegAlternated(benchmark::State& state)
{
    Fixture& f = fixture();
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (tool.isEmpty() || !QFileInfo::exists(f.video)) {
        state.SkipWithError("the ffmpeg program is not installed");
        return;
    }
    // Warmed up first: the first grabs of a run start the decoder's threads cold.
    for (int i = 0; i < 3; ++i)
        if (!GrabFrame(f.video)) {
            state.SkipWithError("no frame");
            return;
        }
    const QString out = f.dir.path() + QStringLiteral("/ffmpeg-thumb.jpg");
    benchsupport::Alternate(state, "video",
        {[&] { return OurVideoThumbnail(f.video); },
            [&] { return FfmpegCommandThumbnail(tool, f.video, out); }, [&] { return GrabFrame(f.video); }});
}
BENCHMARK(BM_VideoThumbnailAgainstFfmpegAlternated)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(30);

// The first video thumbnail of a process and a warm one (the median of the
// last of several after it), made in a process of its own that has touched no
// video before: the child prints the two times, and the whole process's time
// is taken here.
struct FirstTimes {
    std::vector<double> firstMs, warmMs, processMs, ratio, ffmpegMs;
    double loadBefore = -1, loadAfter = -1; // one-minute load average around the processes
    int loadedBefore = 0; // processes whose libraries were loaded when the first thumbnail began
};
// By whether the folder painted holds a movie and the time the thumbnail is
// asked after that paint.
std::map<std::pair<bool, int>, FirstTimes> g_first;

const char kFirstVideoSwitch[] = "--first-video-thumbnail";

// The child's work: the first thumbnail of the video and a warm one, each
// timed, on stdout, with whether the libraries were loaded when the first
// began. The child first does what the program does once a folder is painted:
// for a folder holding the movie, load the libraries ahead and grab a frame of
// it; for a folder without one, nothing. It asks for the thumbnail lookMs
// later, its event loop running meanwhile as the program's does.
int RunFirstVideoThumbnail(const QString& video, bool movieShown, int lookMs)
{
    if (movieShown)
        LoadFfmpegAhead(video); // the folder's movie, as the program names it
    if (lookMs > 0) {
        QEventLoop loop;
        QTimer::singleShot(lookMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    const bool loadedBefore = IsFfmpegLoaded();
    ItemData item;
    item.ItemNo = 1;
    item.ItemType = IT_VIDEO;
    item.Ext = QStringLiteral("mpg");
    // The first, then the warm one: the median of the last of a few more, once
    // the decoder's threads, its memory and the file's pages are as they stay.
    // The one right after the first still pays for some of those.
    constexpr int kWarmUp = 3, kWarm = 5;
    std::vector<double> ms;
    for (int i = 0; i < 1 + kWarmUp + kWarm; ++i) {
        const double t0 = benchsupport::NowMs();
        ThumbData thumb;
        InitThumbData(&thumb);
        if (!MakeItemThumbnail(1, &thumb, item, video, 0.0, false))
            return 1;
        ms.push_back(benchsupport::NowMs() - t0);
    }
    const double warm = benchsupport::Median(std::vector<double>(ms.end() - kWarm, ms.end()));
    std::printf("%.3f %.3f %d\n", ms.front(), warm, loadedBefore ? 1 : 0);
    return 0;
}

void BM_FirstVideoThumbnailFreshProcess(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!QFileInfo::exists(f.video)) {
        state.SkipWithError("the ffmpeg program is not installed");
        return;
    }
    const bool movieShown = state.range(0) != 0;
    const int lookMs = int(state.range(1));
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    const QString out = fixture().dir.path() + QStringLiteral("/ffmpeg-first.jpg");
    FirstTimes& times = g_first[{movieShown, lookMs}];
    times = FirstTimes();
    times.loadBefore = benchsupport::LoadAverage();
    for (auto _ : state) {
        // The ffmpeg command in turn with each child, before it or after it:
        // a fresh process for one thumbnail too, under the same load.
        const auto reference = [&] {
            const double r0 = benchsupport::NowMs();
            if (FfmpegCommandThumbnail(tool, f.video, out))
                times.ffmpegMs.push_back(benchsupport::NowMs() - r0);
        };
        const bool referenceFirst = state.iterations() % 2 == 1;
        if (referenceFirst)
            reference();
        QProcess child;
        const double t0 = benchsupport::NowMs();
        child.start(QCoreApplication::applicationFilePath(),
            {QLatin1String(kFirstVideoSwitch), f.video, QString::number(int(movieShown)),
                QString::number(lookMs)});
        if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit
            || child.exitCode() != 0) {
            state.SkipWithError("the child made no thumbnail");
            return;
        }
        const double whole = benchsupport::NowMs() - t0;
        const QList<QByteArray> answer = child.readAllStandardOutput().trimmed().split(' ');
        const double first = answer.value(0).toDouble(), warm = answer.value(1).toDouble();
        if (first <= 0 || warm <= 0) {
            state.SkipWithError("the child's times cannot be read");
            return;
        }
        state.SetIterationTime(first / 1e3);
        times.firstMs.push_back(first);
        times.warmMs.push_back(warm);
        times.processMs.push_back(whole);
        times.ratio.push_back(first / warm);
        times.loadedBefore += answer.value(2) == "1" ? 1 : 0;
        if (!referenceFirst)
            reference();
    }
    times.loadAfter = benchsupport::LoadAverage();
}
// A folder without a movie painted (nothing is loaded ahead), the thumbnail
// asked a second later; a folder holding the movie painted, the thumbnail
// asked at once and a second later.
BENCHMARK(BM_FirstVideoThumbnailFreshProcess)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(8)
    ->Args({0, 1000})
    ->Args({1, 0})
    ->Args({1, 1000});

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // One thread for our side as for vipsthumbnail's: the palette reduction of
    // the 8-bit PNG would otherwise spread over every core.
    qputenv("MAGICK_THREAD_LIMIT", "1");
    qputenv("OMP_NUM_THREADS", "1");
    QApplication app(argc, argv);
    if (argc == 5 && std::strcmp(argv[1], kFirstVideoSwitch) == 0)
        return RunFirstVideoThumbnail(
            QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]) != 0, std::atoi(argv[4]));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    benchsupport::PrintAlternatedRatio(
        "JPEG thumbnail against vipsthumbnail, per file", "jpeg", 0, 1, kFiles);
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        std::printf("note: the ffmpeg program is not installed; the video thumbnail's reference (and its "
                    "video) are skipped\n");
    benchsupport::PrintAlternatedRatio(
        "video thumbnail against the ffmpeg command (-ss 1 -frames:v 1, a whole process)", "video", 0, 1, 1);
    benchsupport::PrintAlternatedRatio("video thumbnail against the frame grab alone", "video", 0, 2, 1);
    for (const auto& [shown, times] : g_first) {
        if (times.ratio.empty())
            continue;
        const QByteArray when = QByteArrayLiteral("asked ") + QByteArray::number(shown.second)
            + (shown.first ? QByteArrayLiteral(" ms after a movie folder's paint")
                           : QByteArrayLiteral(" ms after the paint of a folder without a movie"));
        const double first = benchsupport::Median(times.firstMs);
        std::printf(
            "first video thumbnail of a fresh process, %s (%zu processes, medians): first %.1f ms, the "
            "warm one in that process %.1f ms, ratio %.2f (paired median %.2f); the whole process "
            "%.1f ms; libraries loaded ahead of the first thumbnail in %d of %zu processes; load "
            "average %.1f before, %.1f after\n",
            when.constData(), times.ratio.size(), first, benchsupport::Median(times.warmMs),
            first / benchsupport::Median(times.warmMs), benchsupport::Median(times.ratio),
            benchsupport::Median(times.processMs), times.loadedBefore, times.ratio.size(), times.loadBefore,
            times.loadAfter);
        if (!times.ffmpegMs.empty())
            std::printf(
                "first video thumbnail of a fresh process, %s, against the ffmpeg command run in turn "
                "with each process: ours %.1f ms, ffmpeg %.1f ms, ratio %.2f\n",
                when.constData(), first, benchsupport::Median(times.ffmpegMs),
                first / benchsupport::Median(times.ffmpegMs));
    }
    return 0;
}
