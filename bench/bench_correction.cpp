// The correction engine on a camera's 4000 x 3000 photograph white-balanced
// for the wrong light: the automatic level and colour correction, sepia and
// the manual adjustments with all nine sliders set, each against what a user
// would otherwise run for the same job with Magick++ (auto-gamma and
// auto-level of each channel; sepiaTone; modulate, contrast, sharpen, levels
// and median filter). Ours and the reference run in turns within one
// benchmark, the first of them changing from round to round, so that both
// meet the same load of a busy machine; the medians, the load and the ratios
// are printed at the end.
#include "../tests/support/camerafaults.h"
#include "correction/engine/correctionengine.h"
#include "platform/imaging/lead.h"
#include "support/benchsupport.h"

#include <Magick++.h>
#include <QGuiApplication>
#include <QImage>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// ImageMagick's quantum macros name this type unqualified.
using MagickCore::Quantum;

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// A camera picture with a photograph's own detail and a white balance set for
// a cooler light than the scene's (an orange cast), so that the colour
// correction does its whole work: the white balance, then the levels.
const QImage& Photo()
{
    static const QImage img = [] {
        const QImage scene
            = camerafaults::Picture4000(camerafaults::Picture640(QStringLiteral("astronaut.png"), 1));
        return camerafaults::LightGain(scene, 1.35, 1.0, 0.65);
    }();
    return img;
}

// One side of a pair: a fresh copy of the picture made untimed, then the job
// timed on it.
struct Side {
    std::function<void()> prepare;
    std::function<void()> run;
};

void RunAlternated(benchmark::State& state, const char* key, const Side& ours, const Side& reference)
{
    benchsupport::Alternate(state, key,
        {[&ours] {
             ours.run();
             return true;
         },
            [&reference] {
                reference.run();
                return true;
            }},
        {ours.prepare, reference.prepare});
}

// Ours on a control holding a fresh copy of the picture.
Side Ours(CLead& lead, std::function<void(CLead&)> job)
{
    return {[&lead] { (void)lead.SetImage24(Photo().copy(), 0, 0); },
        [&lead, job] {
            job(lead);
            benchmark::DoNotOptimize(lead.PictureHandle());
        }};
}

// The reference on a fresh Magick++ copy of the whole picture.
Side Reference(Magick::Image& image, std::function<void(Magick::Image&)> job)
{
    return {[&image] {
                const QImage& img = Photo();
                image = Magick::Image(
                    size_t(img.width()), size_t(img.height()), "RGB", Magick::CharPixel, img.constBits());
            },
        [&image, job] {
            job(image);
            benchmark::DoNotOptimize(image.columns());
        }};
}

void BM_AutoCorrectLevelsAgainstAutoGammaAutoLevel(benchmark::State& state)
{
    CLead lead;
    Magick::Image image;
    RunAlternated(state, "levels", Ours(lead, [](CLead& l) { AutoCorrectLevels(&l); }),
        Reference(image, [](Magick::Image& m) {
            // Red, green and blue each on its own, unsynchronised, as a
            // user takes a cast out with "-channel RGB -auto-gamma -auto-level".
            const auto rgb
                = Magick::ChannelType(Magick::RedChannel | Magick::GreenChannel | Magick::BlueChannel);
            m.autoGammaChannel(rgb);
            m.autoLevelChannel(rgb);
        }));
}
BENCHMARK(BM_AutoCorrectLevelsAgainstAutoGammaAutoLevel)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(6)
    ->UseRealTime();

void BM_SepiaAgainstSepiaTone(benchmark::State& state)
{
    CLead lead;
    Magick::Image image;
    RunAlternated(state, "sepia", Ours(lead, [](CLead& l) { ApplyColorTone(&l, 2, 5); }),
        Reference(image, [](Magick::Image& m) { m.sepiaTone(QuantumRange * 0.8); }));
}
BENCHMARK(BM_SepiaAgainstSepiaTone)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();

void BM_ManualAdjustmentsAgainstMagick(benchmark::State& state)
{
    CLead lead;
    // The system's ImageMagick policy refuses the filter caches of the whole
    // picture, so the reference works on strips of 1000 rows, each with the
    // two rows its filters reach on either side: the same pixels, the same
    // work and a little more.
    constexpr int kStrip = 1000, kReach = 2;
    std::vector<Magick::Image> strips;
    const Side reference{[&strips] {
                             strips.clear();
                             const QImage& img = Photo();
                             for (int y0 = 0; y0 < kHeight; y0 += kStrip) {
                                 const int top = std::max(0, y0 - kReach);
                                 const int bottom = std::min(kHeight, y0 + kStrip + kReach);
                                 const QImage part = img.copy(0, top, kWidth, bottom - top);
                                 strips.emplace_back(size_t(kWidth), size_t(bottom - top), "RGB",
                                     Magick::CharPixel, part.constBits());
                             }
                         },
        [&strips] {
            for (Magick::Image& m : strips) {
                // Brightness, saturation and hue in one modulate; the three
                // level shifts as a per-channel level each; then contrast,
                // sharpen and the median.
                m.modulate(110.0, 130.0, 111.0);
                m.contrast(true);
                m.sharpen(0.0, 1.0);
                m.levelChannel(Magick::RedChannel, 0.0, QuantumRange * 0.94, 1.0);
                m.levelChannel(Magick::GreenChannel, QuantumRange * 0.04, QuantumRange, 1.0);
                m.levelChannel(Magick::BlueChannel, 0.0, QuantumRange * 0.98, 1.0);
                m.medianFilter(3.0);
                benchmark::DoNotOptimize(m.columns());
            }
        }};
    RunAlternated(state, "manual",
        Ours(lead,
            [](CLead& l) {
                ApplyManualAdjustments(&l,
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
            }),
        reference);
}
BENCHMARK(BM_ManualAdjustmentsAgainstMagick)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    Magick::InitializeMagick(*argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (Photo().isNull()) {
        std::fprintf(stderr, "the photograph cannot be read from %s\n", qPrintable(camerafaults::PhotoDir()));
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    benchsupport::PrintAlternatedRatio("automatic levels and colour, 4000 x 3000: AutoCorrectLevels / "
                                       "Magick++ auto-gamma and auto-level of each channel",
        "levels", 0, 1);
    benchsupport::PrintAlternatedRatio(
        "sepia, 4000 x 3000: ApplyColorTone / Magick++ sepiaTone", "sepia", 0, 1);
    benchsupport::PrintAlternatedRatio(
        "nine manual adjustments, 4000 x 3000: ApplyManualAdjustments / Magick++", "manual", 0, 1);
    return 0;
}
