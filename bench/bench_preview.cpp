// The preview's picture display: the quick and the resampled render of a
// 6000 x 4000 picture at several zooms, each against the reference a user would
// reach for, QImage::scaled with smoothing of the whole picture to the same
// zoom. Both run in the same loop; the figures and their ratio are reported.
#include "browser/preview/previewhost.h"
#include "browser/preview/previewpane.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void Report(benchmark::State& state, qint64 projectNs, qint64 referenceNs)
{
    const double n = double(state.iterations());
    state.counters["project_ms"] = double(projectNs) / n / 1e6;
    state.counters["reference_ms"] = double(referenceNs) / n / 1e6;
    state.counters["ratio"] = referenceNs ? double(projectNs) / double(referenceNs) : 0.0;
}

struct QuietHost : IPreviewHost {
    bool IsPreviewPaneShown() const override { return true; }
    int FirstSelectedIndex() const override { return -1; }
    void ShowItemStatus(int) override { }
    void SetZoomStatusText(const QString&) override { }
    void MoveThumbSelection(int) override { }
    void PostDataPaneOperation(int, int) override { }
    void OpenItemForEditing(int) override { }
};

QImage MakeLargePicture()
{
    QImage img(6000, 4000, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            line[x] = qRgb(x * 255 / 5999, y * 255 / 3999, (x ^ y) & 0xFF);
    }
    return img;
}

// The pane with the picture loaded in smooth mode, made once for every run.
struct Fixture {
    QTemporaryDir dir;
    QImage picture = MakeLargePicture();
    QuietHost host;
    CPreviewPane pane{host};
    Fixture()
    {
        const QString path = dir.path() + QStringLiteral("/large.bmp");
        picture.save(path, "BMP");
        pane.resize(1000, 700);
        pane.show();
        pane.ShowFile(path, 5, QStringLiteral("bmp"));
    }
};

Fixture& TheFixture()
{
    static Fixture f;
    return f;
}

void BM_PreviewRender(benchmark::State& state)
{
    Fixture& f = TheFixture();
    if (!f.pane.HasImage()) {
        state.SkipWithError("picture not loaded");
        return;
    }
    const int percent = int(state.range(0));
    const bool resample = state.range(1) != 0;
    const double scale = percent / 100.0;
    const QSize target(int(6000 * scale), int(4000 * scale));
    qint64 project = 0, reference = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        f.pane.RenderSmooth(percent, scale, 0, 0, resample);
        project += t.nsecsElapsed();
        t.restart();
        const QImage scaled = f.picture.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        benchmark::DoNotOptimize(scaled.constBits());
        reference += t.nsecsElapsed();
    }
    Report(state, project, reference);
}
BENCHMARK(BM_PreviewRender)
    ->ArgNames({"zoom", "resample"})
    ->ArgsProduct({{10, 25, 50, 150}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
