// The imaging control on a 4000 x 3000 camera-like JPEG: its file information,
// and a thumbnail-sized load that decodes at a reduced scale, against a full
// decode of the same file.
#include "platform/imaging/formattables.h"
#include "platform/imaging/lead.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// Smooth shading with fine noise, so that the file has the size and the decoding
// cost of a photograph. Saved as a 4:2:2 JPEG at the finest quality factor.
QString makeJpeg(const QTemporaryDir& dir)
{
    const QString path = dir.path() + QStringLiteral("/photo.jpg");
    if (QFile::exists(path))
        return path;
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    QRandomGenerator rng(20240601);
    for (int y = 0; y < kHeight; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            const int n = int(rng.bounded(24)) - 12;
            const double s = std::sin(x / 180.0) * std::cos(y / 140.0);
            line[x] = qRgb(std::clamp(int(128 + 90 * s) + n, 0, 255),
                std::clamp(x * 255 / kWidth + n, 0, 255), std::clamp(y * 255 / kHeight + n, 0, 255));
        }
    }
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "BMP");
    CLead control;
    if (control.LoadMemory(bmp, 0, 1, 1, 0) != 0)
        return QString();
    control.SetXResolution(72);
    control.SetYResolution(72);
    if (control.SaveFile(path, 23, 24, 2, 0) != 0)
        return QString();
    std::fprintf(stderr, "bench file %s: %lld bytes\n", qPrintable(path), QFile(path).size());
    return path;
}

QTemporaryDir& benchDir()
{
    static QTemporaryDir dir;
    return dir;
}

void BM_FileInformation(benchmark::State& state)
{
    const QString path = makeJpeg(benchDir());
    if (path.isEmpty()) {
        state.SkipWithError("cannot make the JPEG");
        return;
    }
    CLead control;
    for (auto _ : state) {
        if (control.Info().ReadFileInfo(path, 1, 0) != 0 || control.Info().InfoWidth() != kWidth)
            state.SkipWithError("file information failed");
        benchmark::DoNotOptimize(control.Info().InfoFormat());
    }
}
BENCHMARK(BM_FileInformation)->Unit(benchmark::kMillisecond);

// What a thumbnail needs: the file information, the thumbnail size, a load at the
// smallest scale that still covers it, and the resampling to that size.
void BM_ThumbnailLoad(benchmark::State& state)
{
    const QString path = makeJpeg(benchDir());
    if (path.isEmpty()) {
        state.SkipWithError("cannot make the JPEG");
        return;
    }
    CLead control;
    for (auto _ : state) {
        control.Info().ReadFileInfo(path, 1, 0);
        int w = 0, h = 0;
        ComputeThumbSize(int(control.Info().InfoWidth()), int(control.Info().InfoHeight()),
            control.Info().InfoXResolution(), control.Info().InfoYResolution(), &w, &h);
        control.SetLoadSizeHint(w, h);
        if (control.LoadFile(path, 0, 1, 1) != 0
            || control.ResizePicture(float(w), float(h), IMG_RESIZE_RESAMPLE) != 0)
            state.SkipWithError("thumbnail load failed");
        benchmark::DoNotOptimize(control.PictureWidth());
    }
}
BENCHMARK(BM_ThumbnailLoad)->Unit(benchmark::kMillisecond);

// The same with the thumbnail written as a PNG file, as the thumbnail rows keep it.
void BM_ThumbnailToPng(benchmark::State& state)
{
    const QString path = makeJpeg(benchDir());
    if (path.isEmpty()) {
        state.SkipWithError("cannot make the JPEG");
        return;
    }
    const QString out = benchDir().path() + QStringLiteral("/thumb.png");
    CLead control;
    for (auto _ : state) {
        control.Info().ReadFileInfo(path, 1, 0);
        int w = 0, h = 0;
        ComputeThumbSize(int(control.Info().InfoWidth()), int(control.Info().InfoHeight()),
            control.Info().InfoXResolution(), control.Info().InfoYResolution(), &w, &h);
        control.SetLoadSizeHint(w, h);
        if (control.LoadFile(path, 0, 1, 1) != 0
            || control.ResizePicture(float(w), float(h), IMG_RESIZE_RESAMPLE) != 0
            || control.SaveFile(out, 75, 24, 0, 0) != 0)
            state.SkipWithError("thumbnail failed");
    }
}
BENCHMARK(BM_ThumbnailToPng)->Unit(benchmark::kMillisecond);

// For comparison: the full decode that a reduced load avoids.
void BM_FullLoad(benchmark::State& state)
{
    const QString path = makeJpeg(benchDir());
    if (path.isEmpty()) {
        state.SkipWithError("cannot make the JPEG");
        return;
    }
    CLead control;
    for (auto _ : state) {
        if (control.LoadFile(path, 0, 1, 1) != 0)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(control.PictureWidth());
    }
}
BENCHMARK(BM_FullLoad)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
