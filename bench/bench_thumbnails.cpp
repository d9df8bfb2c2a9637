// Thumbnails of large camera-sized JPEGs that carry no EXIF thumbnail (so that the
// whole picture is decoded), against the vipsthumbnail tool on the same files,
// single thread each; and the thumbnail of a 1080p H.264 video against the grab
// of its frame alone. The ratios are printed at the end.
#include "pipeline/import/storageformat.h"
#include "pipeline/thumbnails/itemthumbnail.h"
#include "platform/video/videoframegrabber.h"
#include "store/records/records.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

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
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    PrintRatio("JPEG thumbnail against vipsthumbnail, per file", "BM_ItemThumbnailJpeg",
        "BM_VipsThumbnailJpeg", kFiles);
    PrintRatio(
        "video thumbnail against the frame grab", "BM_ItemThumbnailVideo1080p", "BM_FirstFrame1080p", 1);
    PrintCpuRatio(
        "video thumbnail against the frame grab", "BM_ItemThumbnailVideo1080p", "BM_FirstFrame1080p");
    return 0;
}
