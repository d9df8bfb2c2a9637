// Thumbnails of large camera-sized JPEGs that carry no EXIF thumbnail (so that the
// whole picture is decoded), against the vipsthumbnail tool on the same files,
// single thread each; and the thumbnail of a 1080p H.264 video against the
// ffmpeg command a user would run for one (a whole process: `ffmpeg -ss 1 -i
// video -frames:v 1`, scaled to the thumbnail's size), and against the grab of
// its frame alone, measured apart and in pairs; and the first video thumbnail
// of a process, made in a fresh process each time (this program started again
// with --first-video-thumbnail), against a warm one in that process and the
// ffmpeg command; once the program has shown a folder holding a movie, which
// starts loading the video libraries on a worker after its paint and then
// decodes a frame of that movie there, with the thumbnail asked at once or a
// second later; and once it has shown a folder without one, which loads the
// libraries the same way a moment after the paint, with the thumbnail asked a
// second after the paint (each process says whether the
// libraries were loaded when its first thumbnail began). The ratios are printed at the end. Without
// the ffmpeg program the video benchmarks are skipped with a note.
#include "pipeline/import/storageformat.h"
#include "pipeline/thumbnails/itemthumbnail.h"
#include "platform/video/ffmpeglibs.h"
#include "platform/video/videoframegrabber.h"
#include "store/records/records.h"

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
#include <ctime>
#include <map>
#include <sys/resource.h>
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
        video = dir.path() + QStringLiteral("/hd.mp4");
        QProcess p;
        p.start(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")),
            {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("testsrc2=s=1920x1080:r=30:d=4"), QStringLiteral("-c:v"),
                QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), video});
        p.waitForFinished(120000);
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_ItemThumbnailJpeg(benchmark::State& state)
{
    Fixture& f = fixture();
    ItemData item;
    item.ItemNo = 1;
    item.ItemType = IT_PICTURE;
    item.Ext = QStringLiteral("jpg");
    for (auto _ : state) {
        for (const QString& path : f.jpegs) {
            ThumbData thumb;
            InitThumbData(&thumb);
            if (!MakeItemThumbnail(1, &thumb, item, path, 0.0, false)) {
                state.SkipWithError("no thumbnail");
                return;
            }
            benchmark::DoNotOptimize(thumb.ThumbData.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_ItemThumbnailJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VipsThumbnailJpeg(benchmark::State& state)
{
    Fixture& f = fixture();
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("vipsthumbnail"));
    if (tool.isEmpty()) {
        state.SkipWithError("vipsthumbnail not installed");
        return;
    }
    QDir().mkpath(f.dir.path() + QStringLiteral("/vips"));
    QStringList args{QStringLiteral("--size"), QStringLiteral("210"), QStringLiteral("-o"),
        f.dir.path() + QStringLiteral("/vips/%s.png")};
    args += f.jpegs;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VIPS_CONCURRENCY"), QStringLiteral("1"));
    for (auto _ : state) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(tool, args);
        if (!p.waitForFinished(300000) || p.exitCode() != 0) {
            state.SkipWithError("vipsthumbnail failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}
BENCHMARK(BM_VipsThumbnailJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FirstFrame1080p(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        CVideoFrameGrabber grabber;
        if (!grabber.Open(f.video) || !grabber.GrabFrame(0)) {
            state.SkipWithError("no frame");
            return;
        }
    }
}
// The decoder works on several threads: the CPU time of the whole process is
// what compares on a loaded machine. Warmed up (the first grabs of a run start
// the decoder's threads cold) and repeated, so that the median is steady.
BENCHMARK(BM_FirstFrame1080p)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->MinWarmUpTime(0.5)
    ->MinTime(1.0)
    ->Repetitions(5);

void BM_ItemThumbnailVideo1080p(benchmark::State& state)
{
    Fixture& f = fixture();
    ItemData item;
    item.ItemNo = 1;
    item.ItemType = IT_VIDEO;
    item.Ext = QStringLiteral("mpg"); // the frame-grabber route, whatever the container
    for (auto _ : state) {
        ThumbData thumb;
        InitThumbData(&thumb);
        if (!MakeItemThumbnail(1, &thumb, item, f.video, 0.0, false)) {
            state.SkipWithError("no thumbnail");
            return;
        }
        benchmark::DoNotOptimize(thumb.ThumbData.data());
    }
}
BENCHMARK(BM_ItemThumbnailVideo1080p)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->MinWarmUpTime(0.5)
    ->MinTime(1.0)
    ->Repetitions(5);

double ChildCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// CPU time of the ffmpeg processes per run, for its CPU ratio (the process's
// own CPU time does not count its children).
double g_ffmpegCpuMs = -1;

// The reference: the ffmpeg program run as a user would for a thumbnail of the
// same video: its frame at one second, scaled to our thumbnail's longer side,
// written as a JPEG file.
void BM_FfmpegCommandThumbnail1080p(benchmark::State& state)
{
    Fixture& f = fixture();
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (tool.isEmpty() || !QFileInfo::exists(f.video)) {
        state.SkipWithError("the ffmpeg program is not installed");
        return;
    }
    const QString out = f.dir.path() + QStringLiteral("/ffmpeg-thumb.jpg");
    const QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
        QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-ss"), QStringLiteral("1"),
        QStringLiteral("-i"), f.video, QStringLiteral("-frames:v"), QStringLiteral("1"),
        QStringLiteral("-vf"), QStringLiteral("scale=210:-2"), out};
    const double cpu0 = ChildCpuMs();
    for (auto _ : state) {
        QProcess p;
        p.start(tool, args);
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
    }
    if (state.iterations() > 0)
        g_ffmpegCpuMs = (ChildCpuMs() - cpu0) / double(state.iterations());
}
BENCHMARK(BM_FfmpegCommandThumbnail1080p)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// The thumbnail and the grab alone, one after the other in each iteration, so
// that both meet the same load of a shared machine: the ratio of each pair is
// taken, and their median printed at the end with the median times. Measured
// apart, minutes between them, the two drift with the machine's load.
struct PairTimes {
    std::vector<double> grabMs, thumbMs, grabCpuMs, thumbCpuMs, ratio, cpuRatio;
};
PairTimes g_pairs;

double NowMs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The machine's one-minute load average, -1 when it cannot be read.
double LoadAverage()
{
    double load[1] = {-1};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void BM_VideoThumbnailAgainstGrabPaired(benchmark::State& state)
{
    Fixture& f = fixture();
    ItemData item;
    item.ItemNo = 1;
    item.ItemType = IT_VIDEO;
    item.Ext = QStringLiteral("mpg");
    g_pairs = PairTimes();
    // Warmed up first: the first grabs of a run start the decoder's threads cold.
    for (int i = 0; i < 3; ++i) {
        CVideoFrameGrabber grabber;
        if (!grabber.Open(f.video) || !grabber.GrabFrame(0)) {
            state.SkipWithError("no frame");
            return;
        }
    }
    for (auto _ : state) {
        // Which one goes first alternates, so that neither always finds the
        // caches warm.
        double grab = 0, thumb = 0, grabCpu = 0, thumbCpu = 0;
        for (int turn = 0; turn < 2; ++turn) {
            const bool grabNow = (turn == 0) == (state.iterations() % 2 == 0);
            const double wall0 = NowMs(CLOCK_MONOTONIC), cpu0 = NowMs(CLOCK_PROCESS_CPUTIME_ID);
            if (grabNow) {
                CVideoFrameGrabber grabber;
                if (!grabber.Open(f.video) || !grabber.GrabFrame(0)) {
                    state.SkipWithError("no frame");
                    return;
                }
            } else {
                ThumbData t;
                InitThumbData(&t);
                if (!MakeItemThumbnail(1, &t, item, f.video, 0.0, false)) {
                    state.SkipWithError("no thumbnail");
                    return;
                }
                benchmark::DoNotOptimize(t.ThumbData.data());
            }
            const double wall = NowMs(CLOCK_MONOTONIC) - wall0, cpu = NowMs(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
            (grabNow ? grab : thumb) = wall;
            (grabNow ? grabCpu : thumbCpu) = cpu;
        }
        g_pairs.grabMs.push_back(grab);
        g_pairs.thumbMs.push_back(thumb);
        g_pairs.grabCpuMs.push_back(grabCpu);
        g_pairs.thumbCpuMs.push_back(thumbCpu);
        g_pairs.ratio.push_back(grab > 0 ? thumb / grab : 0);
        g_pairs.cpuRatio.push_back(grabCpu > 0 ? thumbCpu / grabCpu : 0);
    }
    state.counters["ratio_median"] = Median(g_pairs.ratio);
    state.counters["cpu_ratio_median"] = Median(g_pairs.cpuRatio);
}
BENCHMARK(BM_VideoThumbnailAgainstGrabPaired)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);

// The first video thumbnail of a process and a warm one (the median of the
// last of several after it), made in a process of its own that has touched no
// video before: the child prints the two times, and the whole process's time
// is taken here.
struct FirstTimes {
    std::vector<double> firstMs, warmMs, processMs, ratio;
    double loadBefore = -1, loadAfter = -1; // one-minute load average around the processes
    int loadedBefore = 0; // processes whose libraries were loaded when the first thumbnail began
};
// By whether the folder painted holds a movie and the time the thumbnail is
// asked after that paint.
std::map<std::pair<bool, int>, FirstTimes> g_first;

const char kFirstVideoSwitch[] = "--first-video-thumbnail";

// The child's work: the first thumbnail of the video and a warm one, each
// timed, on stdout, with
// whether the libraries were loaded when the first began. The child first
// does what the program does once a folder is painted, with a movie or
// without, and asks for the thumbnail lookMs later, its event loop running
// meanwhile as the program's does.
int RunFirstVideoThumbnail(const QString& video, bool movieShown, int lookMs)
{
    if (movieShown)
        LoadFfmpegAhead(video); // the folder's movie, as the program names it
    else
        QTimer::singleShot(kFfmpegWarmUpWithoutMovieMs, [] { LoadFfmpegAhead(); });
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
        const double t0 = NowMs(CLOCK_MONOTONIC);
        ThumbData thumb;
        InitThumbData(&thumb);
        if (!MakeItemThumbnail(1, &thumb, item, video, 0.0, false))
            return 1;
        ms.push_back(NowMs(CLOCK_MONOTONIC) - t0);
    }
    const double warm = Median(std::vector<double>(ms.end() - kWarm, ms.end()));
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
    FirstTimes& times = g_first[{movieShown, lookMs}];
    times = FirstTimes();
    times.loadBefore = LoadAverage();
    for (auto _ : state) {
        QProcess child;
        const double t0 = NowMs(CLOCK_MONOTONIC);
        child.start(QCoreApplication::applicationFilePath(),
            {QLatin1String(kFirstVideoSwitch), f.video, QString::number(int(movieShown)),
                QString::number(lookMs)});
        if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit
            || child.exitCode() != 0) {
            state.SkipWithError("the child made no thumbnail");
            return;
        }
        const double whole = NowMs(CLOCK_MONOTONIC) - t0;
        const QList<QByteArray> out = child.readAllStandardOutput().trimmed().split(' ');
        const double first = out.value(0).toDouble(), warm = out.value(1).toDouble();
        if (first <= 0 || warm <= 0) {
            state.SkipWithError("the child's times cannot be read");
            return;
        }
        state.SetIterationTime(first / 1e3);
        times.firstMs.push_back(first);
        times.warmMs.push_back(warm);
        times.processMs.push_back(whole);
        times.ratio.push_back(first / warm);
        times.loadedBefore += out.value(2) == "1" ? 1 : 0;
    }
    times.loadAfter = LoadAverage();
}
// A folder without a movie painted, the thumbnail asked a second later; a
// folder holding a movie painted, the thumbnail asked at once and a second
// later.
BENCHMARK(BM_FirstVideoThumbnailFreshProcess)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(8)
    ->Args({0, 1000})
    ->Args({1, 0})
    ->Args({1, 1000});

// Each benchmark's real and CPU time per iteration (the median when repeated),
// for the ratios.
std::map<std::string, double> g_ms;
std::map<std::string, double> g_cpuMs;

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median") {
                g_ms[run.run_name.function_name] = run.GetAdjustedRealTime();
                g_cpuMs[run.run_name.function_name] = run.GetAdjustedCPUTime();
            }
        ConsoleReporter::ReportRuns(runs);
    }
};

void PrintRatio(const char* label, const char* ours, const char* reference, double perItem)
{
    const auto a = g_ms.find(ours);
    const auto b = g_ms.find(reference);
    if (a == g_ms.end() || b == g_ms.end() || b->second <= 0)
        return;
    std::printf("%s: ours %.1f ms, reference %.1f ms, ratio %.2f\n", label, a->second / perItem,
        b->second / perItem, a->second / b->second);
}

// The same by CPU time, for the pairs measured with the whole process's CPU time.
void PrintCpuRatio(const char* label, const char* ours, const char* reference)
{
    const auto a = g_cpuMs.find(ours);
    const auto b = g_cpuMs.find(reference);
    if (a == g_cpuMs.end() || b == g_cpuMs.end() || b->second <= 0)
        return;
    std::printf("%s, CPU time: ours %.1f ms, reference %.1f ms, ratio %.2f\n", label, a->second, b->second,
        a->second / b->second);
}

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
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    PrintRatio("JPEG thumbnail against vipsthumbnail, per file", "BM_ItemThumbnailJpeg",
        "BM_VipsThumbnailJpeg", kFiles);
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        std::printf("note: the ffmpeg program is not installed; the video thumbnail's reference (and its "
                    "video) are skipped\n");
    PrintRatio("video thumbnail against the ffmpeg command (-ss 1 -frames:v 1, a whole process)",
        "BM_ItemThumbnailVideo1080p", "BM_FfmpegCommandThumbnail1080p", 1);
    if (const auto ours = g_cpuMs.find("BM_ItemThumbnailVideo1080p");
        ours != g_cpuMs.end() && g_ffmpegCpuMs > 0)
        std::printf("video thumbnail against the ffmpeg command, CPU time: ours %.1f ms, ffmpeg %.1f ms, "
                    "ratio %.2f\n",
            ours->second, g_ffmpegCpuMs, ours->second / g_ffmpegCpuMs);
    PrintRatio(
        "video thumbnail against the frame grab", "BM_ItemThumbnailVideo1080p", "BM_FirstFrame1080p", 1);
    PrintCpuRatio(
        "video thumbnail against the frame grab", "BM_ItemThumbnailVideo1080p", "BM_FirstFrame1080p");
    if (!g_pairs.ratio.empty())
        std::printf("video thumbnail against the frame grab, paired (%zu pairs, medians): ours %.1f ms, "
                    "reference %.1f ms, ratio %.2f; CPU time: ours %.1f ms, reference %.1f ms, ratio %.2f\n",
            g_pairs.ratio.size(), Median(g_pairs.thumbMs), Median(g_pairs.grabMs), Median(g_pairs.ratio),
            Median(g_pairs.thumbCpuMs), Median(g_pairs.grabCpuMs), Median(g_pairs.cpuRatio));
    for (const auto& [shown, times] : g_first) {
        if (times.ratio.empty())
            continue;
        const QByteArray when = QByteArrayLiteral("asked ") + QByteArray::number(shown.second)
            + (shown.first ? QByteArrayLiteral(" ms after a movie folder's paint")
                           : QByteArrayLiteral(" ms after the paint of a folder without a movie"));
        const double first = Median(times.firstMs);
        std::printf(
            "first video thumbnail of a fresh process, %s (%zu processes, medians): first %.1f ms, the "
            "warm one in that process %.1f ms, ratio %.2f (paired median %.2f); the whole process "
            "%.1f ms; libraries loaded ahead of the first thumbnail in %d of %zu processes; load "
            "average %.1f before, %.1f after\n",
            when.constData(), times.ratio.size(), first, Median(times.warmMs), first / Median(times.warmMs),
            Median(times.ratio), Median(times.processMs), times.loadedBefore, times.ratio.size(),
            times.loadBefore, times.loadAfter);
        if (const auto ffmpeg = g_ms.find("BM_FfmpegCommandThumbnail1080p"); ffmpeg != g_ms.end())
            std::printf(
                "first video thumbnail of a fresh process, %s, against the ffmpeg command: ours %.1f ms, "
                "ffmpeg %.1f ms, ratio %.2f\n",
                when.constData(), first, ffmpeg->second, first / ffmpeg->second);
    }
    return 0;
}
