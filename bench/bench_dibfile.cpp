// Drawing a page of 2,000 stored 210 x 210 thumbnails from their BMP bytes, as the
// thumbnail rows of another medium arrive, against Qt's own BMP decoder drawing the
// same bytes; the ratio is printed at the end.
#include "shell/controls/dibfile.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <vector>

namespace {

constexpr int kThumbs = 2000;
constexpr int kSide = 210;

// Builds sixteen different pictures and encodes each with Qt's BMP writer. The index i shifts the
// red and green ramps, so no two share the same pixels.
std::vector<QByteArray> makeThumbs()
{
    std::vector<QByteArray> out;
    for (int i = 0; i < 16; ++i) {
        QImage img(kSide, kSide, QImage::Format_RGB32);
        for (int y = 0; y < kSide; ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < kSide; ++x)
                line[x] = qRgb((x + i * 13) % 256, (y * 3 + i) % 256, (x ^ y) & 0xFF);
        }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        img.save(&buffer, "BMP");
        out.push_back(bytes);
    }
    return out;
}

// The set is built on the first call and kept, so both benchmarks read the same bytes and the
// encoding stays outside the timed part.
const std::vector<QByteArray>& thumbs()
{
    static const std::vector<QByteArray> t = makeThumbs();
    return t;
}

// Seconds per iteration under each run's short name. The library may call a benchmark several
// times while it settles the iteration count; each call overwrites the entry, so the last one
// stands.
std::map<std::string, double> g_perIteration;

template <typename DrawOne> void run(benchmark::State& state, const char* name, DrawOne drawOne)
{
    const auto& t = thumbs();
    // Room for 10 x 2 cells, which later thumbnails paint over: number 37 goes to column 7, row 3
    // % 2 = 1, at (1470, 210).
    QImage canvas(10 * kSide, 2 * kSide, QImage::Format_RGB32);
    QElapsedTimer timer;
    double total = 0;
    for (auto _ : state) {
        timer.start();
        QPainter p(&canvas);
        for (int i = 0; i < kThumbs; ++i)
            drawOne(p, t[size_t(i) % t.size()], (i % 10) * kSide, ((i / 10) % 2) * kSide);
        // Ends the painter before the clock is read, so its setup and finish count in the total.
        p.end();
        total += double(timer.nsecsElapsed()) / 1e9;
        benchmark::DoNotOptimize(canvas.constBits());
    }
    state.SetItemsProcessed(state.iterations() * kThumbs);
    if (state.iterations() > 0)
        g_perIteration[name] = total / double(state.iterations());
}

void BM_DibFileDraw2000Thumbs(benchmark::State& state)
{
    run(state, "dib", [](QPainter& p, const QByteArray& bmp, int x, int y) {
        CDibFile dib;
        if (dib.LoadFromMemory(bmp) == 0)
            dib.Draw(&p, x, y, dib.GetWidth(), dib.GetHeight());
    });
}
BENCHMARK(BM_DibFileDraw2000Thumbs)->Unit(benchmark::kMillisecond);

void BM_QImageDecodeDraw2000Thumbs(benchmark::State& state)
{
    run(state, "qimage", [](QPainter& p, const QByteArray& bmp, int x, int y) {
        QImage img;
        if (img.loadFromData(bmp, "BMP"))
            p.drawImage(x, y, img);
    });
}
BENCHMARK(BM_QImageDecodeDraw2000Thumbs)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must come before the QApplication, which picks its platform plugin while being constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A command-line filter can leave out either benchmark, so the ratio needs both entries. Below
    // 1 means CDibFile took less time.
    if (g_perIteration.count("dib") && g_perIteration.count("qimage") && g_perIteration["qimage"] > 0)
        std::printf("CDibFile load + draw / QImage decode + draw: %.2f\n",
            g_perIteration["dib"] / g_perIteration["qimage"]);
    return 0;
}
