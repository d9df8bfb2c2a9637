// The editor's hot paths, each beside its reference in the same run:
//  - a freehand stroke of 500 segments on a 6000 x 4000 picture shown at zoom
//    steps 20 and 40 (1000 and 2000 per mille) in a 1920 x 1080 canvas, each
//    segment drawn into the picture and the canvas repainted, the press (with
//    its undo copy) and the release included; against drawing the same 500
//    lines with the same pen into a QImage of that size; a stroke of one
//    segment shows the fixed part of a stroke (the undo copy and the picture
//    opened for drawing and kept);
//  - painting a 1920 x 1080 viewport with 50 annotations over it (markers,
//    fills, arrows, memos and URLs), against the same viewport without them.
#include "platform/imaging/leadex.h"
#include "viewer/annotation/annwnd.h"
#include "viewer/canvas/annotationeditor.h"
#include "viewer/canvas/imagecanvas.h"
#include "viewer/canvas/zoomtable.h"
#include "viewer/drawsetting/dlgdrawsetting.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <map>

namespace {

QImage Gradient(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgb(x * 255 / w, y * 255 / h, (x ^ y) & 0xFF);
    }
    return img;
}

class Host : public ICanvasHost
{
public:
    CDlgDrawSetting* bar = nullptr;
    int ViewerMode() const override { return 1; }
    int SlideshowState() const override { return 0; }
    bool TakeFirstStep() override { return false; }
    qint32 OpenedItemNo() const override { return 0; }
    void RequestEffects() override { }
    const CDlgDrawSetting* DrawSettings() const override { return bar; }
};

struct Editor {
    Host host;
    CDlgDrawSetting bar;
    CImageCanvas canvas{&host};
    Editor(int w, int h)
    {
        host.bar = &bar;
        canvas.resize(1920, 1080);
        canvas.show();
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        canvas.Picture().CreateBitmap(float(w), float(h), 24);
        QPainter* p = canvas.Picture().GetBitmapDC();
        p->drawImage(0, 0, Gradient(w, h));
        canvas.Picture().ReleaseBitmapDC();
        canvas.ResetView();
    }
    void zoomTo(int step)
    {
        while (canvas.GetZoomStep() > step && canvas.StepZoom(-1)) { }
        while (canvas.GetZoomStep() < step && canvas.StepZoom(+1)) { }
    }
    QWidget* control() { return canvas.Picture().View().GetWindow(); }
};

// 500 segments wandering over the visible part of the canvas.
std::vector<QPoint> StrokePoints()
{
    std::vector<QPoint> points;
    for (int i = 0; i <= 500; ++i) {
        const double t = i / 500.0 * 6.283185307;
        points.emplace_back(int(900 + 700 * std::cos(3 * t)), int(500 + 380 * std::sin(5 * t)));
    }
    return points;
}

void Mouse(QWidget* w, QEvent::Type type, QPoint at)
{
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton,
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void Freehand(benchmark::State& state, int step, size_t segments = 500)
{
    Editor e(6000, 4000);
    e.zoomTo(step);
    e.canvas.SetToolMode(3067);
    e.bar.m_outColor = 0x0000FF;
    qobject_cast<QComboBox*>(e.bar.Control(CDlgDrawSetting::IDC_WIDTH))->setCurrentIndex(2);
    std::vector<QPoint> points = StrokePoints();
    points.resize(segments + 1);
    QWidget* c = e.control();
    for (auto _ : state) {
        Mouse(c, QEvent::MouseButtonPress, points[0]);
        for (size_t i = 1; i < points.size(); ++i) {
            Mouse(c, QEvent::MouseMove, points[i]);
            // The canvas is repainted where the segment went, as the event loop
            // would before the next movement.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        }
        Mouse(c, QEvent::MouseButtonRelease, points.back());
    }
    state.counters["zoom_permille"] = e.canvas.GetZoom();
}

void BM_Freehand500Step20(benchmark::State& s)
{
    Freehand(s, 20);
}
void BM_Freehand500Step40(benchmark::State& s)
{
    Freehand(s, 40);
}
// The stroke's fixed part: the press with its undo copy and the picture opened
// for drawing, one segment, the release that keeps the drawing.
void BM_Freehand1Step20(benchmark::State& s)
{
    Freehand(s, 20, 1);
}

// The same lines, in picture pixels at each step, into a QImage.
void FreehandReference(benchmark::State& state, int step)
{
    QImage image = Gradient(6000, 4000);
    const double k = 1000.0 / ZoomStepToPermille(step);
    const std::vector<QPoint> points = StrokePoints();
    for (auto _ : state) {
        QPainter p(&image);
        p.setPen(QPen(QColor(255, 0, 0), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        for (size_t i = 1; i < points.size(); ++i)
            p.drawLine(QPointF(points[i - 1]) * k, QPointF(points[i]) * k);
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
void BM_FreehandQImageStep20(benchmark::State& s)
{
    FreehandReference(s, 20);
}
void BM_FreehandQImageStep40(benchmark::State& s)
{
    FreehandReference(s, 40);
}
BENCHMARK(BM_FreehandQImageStep20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Freehand500Step20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FreehandQImageStep40)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Freehand500Step40)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Freehand1Step20)->Unit(benchmark::kMillisecond)->UseRealTime();

std::vector<AnnotationData> FiftyAnnotations()
{
    std::vector<AnnotationData> out;
    for (int i = 0; i < 50; ++i) {
        AnnotationData a;
        a.Kind = i % 5;
        a.Left = 30 + (i % 10) * 185;
        a.Top = 30 + (i / 10) * 205;
        a.Right = a.Left + 160;
        a.Bottom = a.Top + 120;
        a.Color = 0x00FFFF - i * 0x10;
        a.BackColor = 0xFFFFFF;
        a.PointSize = 160;
        a.LineWidth = 3;
        a.Flags = a.Kind == AnnPointer ? 1 + i % 4 : AnnMemoFrame;
        a.Font.lfWeight = 400;
        a.Font.lfFaceName = QStringLiteral("ＭＳ 明朝");
        a.Text = a.Kind == AnnURL ? QStringLiteral("https://example.invalid/%1").arg(i)
                                  : QStringLiteral("メモ %1\nアノテーションの文字").arg(i);
        out.push_back(a);
    }
    return out;
}

void Viewport(benchmark::State& state, bool annotations)
{
    Editor e(1920, 1080);
    e.zoomTo(20);
    if (annotations) {
        e.canvas.AnnotationEditor().SetAnnotations(FiftyAnnotations());
        e.canvas.AnnotationEditor().CreateAnnotationWindows();
    }
    QImage target(e.control()->size(), QImage::Format_RGB32);
    e.control()->render(&target);
    for (auto _ : state) {
        e.control()->render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["annotations"] = e.canvas.AnnotationEditor().AnnotationCount();
}
void BM_Viewport1080pWith50Annotations(benchmark::State& s)
{
    Viewport(s, true);
}
void BM_Viewport1080pWithout(benchmark::State& s)
{
    Viewport(s, false);
}
BENCHMARK(BM_Viewport1080pWithout)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Viewport1080pWith50Annotations)->Unit(benchmark::kMillisecond)->UseRealTime();

std::map<std::string, double> g_ms;

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                g_ms[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

void PrintRatio(const char* label, const char* ours, const char* reference)
{
    const auto a = g_ms.find(ours);
    const auto b = g_ms.find(reference);
    if (a == g_ms.end() || b == g_ms.end() || b->second <= 0)
        return;
    std::printf("%s: ours %.2f ms, reference %.2f ms, ratio %.2f\n", label, a->second, b->second,
        a->second / b->second);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    PrintRatio(
        "500 freehand segments on 6000x4000 at step 20, each repainted, against the lines into a QImage",
        "BM_Freehand500Step20", "BM_FreehandQImageStep20");
    PrintRatio(
        "500 freehand segments on 6000x4000 at step 40, each repainted, against the lines into a QImage",
        "BM_Freehand500Step40", "BM_FreehandQImageStep40");
    const auto one = g_ms.find("BM_Freehand1Step20");
    const auto all = g_ms.find("BM_Freehand500Step20");
    if (one != g_ms.end() && all != g_ms.end())
        std::printf("  of which the press and release of one stroke: %.2f ms; each further segment with its "
                    "repaint: %.3f ms\n",
            one->second, (all->second - one->second) / 499.0);
    PrintRatio("1920x1080 viewport with 50 annotations against the viewport without them",
        "BM_Viewport1080pWith50Annotations", "BM_Viewport1080pWithout");
    std::fflush(stdout);
    return 0;
}
