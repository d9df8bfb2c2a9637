// The correction engine on a 6000 x 4000 picture: the automatic level
// correction, sepia and the manual adjustments with all nine sliders set, each
// against what Magick++ does for the same job (normalize; sepiaTone; modulate,
// contrast, sharpen and median filter) in the same run. The ratios are printed
// at the end.
#include "correction/engine/correctionengine.h"
#include "platform/imaging/lead.h"

#include <Magick++.h>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

// ImageMagick's quantum macros name this type unqualified.
using MagickCore::Quantum;

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
std::map<std::string, double> g_seconds;

// A photo-like picture: gradients, a dark and a light area and some texture,
// with a slight colour cast so that the level correction has work to do.
const QImage& Photo()
{
    static const QImage img = [] {
        QImage out(kWidth, kHeight, QImage::Format_RGB888);
        for (int y = 0; y < kHeight; ++y) {
            uchar* line = out.scanLine(y);
            for (int x = 0; x < kWidth; ++x) {
                const int t = ((x * 7 + y * 13) ^ (x >> 3)) & 15;
                const int base = 40 + (x * 140 / kWidth) + (y * 30 / kHeight);
                line[x * 3] = uchar(std::min(255, base + 25 + t));
                line[x * 3 + 1] = uchar(std::min(255, base + t));
                line[x * 3 + 2] = uchar(std::max(0, base - 20 + t));
            }
        }
        return out;
    }();
    return img;
}

Magick::Image MagickPhoto()
{
    const QImage& img = Photo();
    Magick::Image m(size_t(img.width()), size_t(img.height()), "RGB", Magick::CharPixel, img.constBits());
    return m;
}

template <typename F> void RunEngine(benchmark::State& state, const char* key, F&& f)
{
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CLead lead;
        (void)lead.SetImage24(Photo().copy(), 0, 0);
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        f(lead);
        total += timer.nsecsElapsed() / 1e9;
        benchmark::DoNotOptimize(lead.PictureHandle());
    }
    g_seconds[key] = total / double(state.iterations());
}

template <typename F> void RunMagick(benchmark::State& state, const char* key, F&& f)
{
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Magick::Image image = MagickPhoto();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        f(image);
        total += timer.nsecsElapsed() / 1e9;
        benchmark::DoNotOptimize(image.columns());
    }
    g_seconds[key] = total / double(state.iterations());
}

void BM_AutoCorrectLevels(benchmark::State& state)
{
    RunEngine(state, "levels", [](CLead& lead) { AutoCorrectLevels(&lead); });
}
BENCHMARK(BM_AutoCorrectLevels)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_MagickNormalize(benchmark::State& state)
{
    RunMagick(state, "normalize", [](Magick::Image& m) { m.normalize(); });
}
BENCHMARK(BM_MagickNormalize)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_Sepia(benchmark::State& state)
{
    RunEngine(state, "sepia", [](CLead& lead) { ApplyColorTone(&lead, 2, 5); });
}
BENCHMARK(BM_Sepia)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_MagickSepiaTone(benchmark::State& state)
{
    RunMagick(state, "sepiaTone", [](Magick::Image& m) { m.sepiaTone(QuantumRange * 0.8); });
}
BENCHMARK(BM_MagickSepiaTone)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ManualAdjustments(benchmark::State& state)
{
    RunEngine(state, "manual", [](CLead& lead) {
        ApplyManualAdjustments(&lead,
            ManualValues{.contrast = 200,
                .brightness = 100,
                .saturation = 300,
                .sharpness = 200,
                .hue = 20,
                .red = 15,
                .green = -10,
                .blue = 5,
                .noise = 3},
            kWidth, true);
    });
}
BENCHMARK(BM_ManualAdjustments)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_MagickAdjustments(benchmark::State& state)
{
    // The system's ImageMagick policy refuses the filter caches of the whole
    // picture, so the reference works on four strips of 1000 rows, each with
    // the two rows its filters reach on either side: the same pixels, the
    // same work and a little more.
    const QImage& img = Photo();
    constexpr int kStrip = 1000, kReach = 2;
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<Magick::Image> strips;
        for (int y0 = 0; y0 < kHeight; y0 += kStrip) {
            const int top = std::max(0, y0 - kReach), bottom = std::min(kHeight, y0 + kStrip + kReach);
            const QImage part = img.copy(0, top, kWidth, bottom - top);
            strips.emplace_back(
                size_t(kWidth), size_t(bottom - top), "RGB", Magick::CharPixel, part.constBits());
        }
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        for (Magick::Image& m : strips) {
            // Brightness, saturation and hue in one modulate; the three level
            // shifts as a per-channel level each; then contrast, sharpen and
            // the median.
            m.modulate(110.0, 130.0, 111.0);
            m.contrast(true);
            m.sharpen(0.0, 1.0);
            m.levelChannel(Magick::RedChannel, 0.0, QuantumRange * 0.94, 1.0);
            m.levelChannel(Magick::GreenChannel, QuantumRange * 0.04, QuantumRange, 1.0);
            m.levelChannel(Magick::BlueChannel, 0.0, QuantumRange * 0.98, 1.0);
            m.medianFilter(3.0);
            benchmark::DoNotOptimize(m.columns());
        }
        total += timer.nsecsElapsed() / 1e9;
    }
    g_seconds["magickManual"] = total / double(state.iterations());
}
BENCHMARK(BM_MagickAdjustments)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    Magick::InitializeMagick(*argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto ratio = [](const char* what, const char* a, const char* b) {
        if (g_seconds.count(a) && g_seconds.count(b) && g_seconds[b] > 0)
            std::printf("%s: %.1f ms / %.1f ms = %.2f\n", what, g_seconds[a] * 1e3, g_seconds[b] * 1e3,
                g_seconds[a] / g_seconds[b]);
    };
    ratio("automatic levels, 6000 x 4000: AutoCorrectLevels / Magick++ normalize", "levels", "normalize");
    ratio("sepia, 6000 x 4000: ApplyColorTone / Magick++ sepiaTone", "sepia", "sepiaTone");
    ratio(
        "nine manual adjustments, 6000 x 4000: ApplyManualAdjustments / Magick++", "manual", "magickManual");
    return 0;
}
