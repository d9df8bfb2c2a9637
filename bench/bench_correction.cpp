// The correction engine on a camera's 4000 x 3000 photograph white-balanced
// for the wrong light: the automatic level and colour correction from the
// camera's JPEG file to a written JPEG, sepia and the manual adjustments with
// all nine sliders set, each against what a user would otherwise run for the
// same job with Magick++ with as many threads (-auto-level with the same read
// and write; sepiaTone; modulate, contrast, sharpen, levels and median
// filter). Ours and the reference run in turns within one
// benchmark, the first of them changing from round to round, so that both
// meet the same load of a busy machine; the medians, the load and the ratios
// are printed at the end.
#include "../tests/support/camerafaults.h"
#include "correction/engine/correctionengine.h"
#include "platform/imaging/lead.h"
#include "support/benchsupport.h"

#include <Magick++.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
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

// The camera's JPEG of the photograph with the cast, on disk, as the user's
// file the automatic correction opens and saves.
const QString& CastJpegFile()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.path() + QStringLiteral("/IMG_0001.jpg");
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(camerafaults::CameraJpeg(Photo(), 1)) <= 0)
            qFatal("cannot write the camera's JPEG");
        return file;
    }();
    return path;
}

// The whole job a user asks for: the camera's file read, the levels and
// colour corrected, the result written as a JPEG of quality 85; against
// ImageMagick's "-auto-level" (one stretch of the three channels together)
// doing the same read and write.
void BM_AutoCorrectLevelsAgainstAutoLevel(benchmark::State& state)
{
    const QString& in = CastJpegFile();
    const QString ours = QFileInfo(in).dir().filePath(QStringLiteral("ours.jpg"));
    const std::string theirs
        = QFile::encodeName(QFileInfo(in).dir().filePath(QStringLiteral("magick.jpg"))).toStdString();
    const std::string source = QFile::encodeName(in).toStdString();
    benchsupport::Alternate(state, "levels",
        {[&] {
             CLead lead;
             if (lead.LoadFile(in, 0, 1, 1) != 0)
                 return false;
             AutoCorrectLevels(&lead);
             // Factor 20 is the JPEG library's quality 85.
             return lead.SaveFile(ours, 10, 24, 20, 0) == 0;
         },
            [&] {
                Magick::Image image;
                image.read(source);
                image.autoLevel();
                image.quality(85);
                image.write(theirs);
                return true;
            }});
}
BENCHMARK(BM_AutoCorrectLevelsAgainstAutoLevel)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();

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
    // ImageMagick works with as many threads as the engine's bands of rows
    // (one per core, at most eight).
    Magick::ResourceLimits::thread(
        Magick::MagickSizeType(std::clamp(int(std::thread::hardware_concurrency()), 1, 8)));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (Photo().isNull()) {
        std::fprintf(stderr, "the photograph cannot be read from %s\n", qPrintable(camerafaults::PhotoDir()));
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    benchsupport::PrintAlternatedRatio("camera JPEG 4000 x 3000 read, automatic levels and colour, written: "
                                       "AutoCorrectLevels / Magick++ -auto-level, with as many threads",
        "levels", 0, 1);
    benchsupport::PrintAlternatedRatio(
        "sepia, 4000 x 3000: ApplyColorTone / Magick++ sepiaTone", "sepia", 0, 1);
    benchsupport::PrintAlternatedRatio(
        "nine manual adjustments, 4000 x 3000: ApplyManualAdjustments / Magick++", "manual", 0, 1);
    return 0;
}
