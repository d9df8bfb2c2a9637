// The manual layout's pages: the first showing of a 4 x 6 page of 24 pictures
// of 4000 x 3000 pixels (each loaded, reduced to 400 pixels and drawn as the
// page fills), against vipsthumbnail making 400-pixel thumbnails of the same
// files in a child process; and the redrawing of that page once its pictures
// are loaded (what every release of a drag does), against painting the 24
// reduced pictures into an image of the window's size. The figures of both and
// their ratio are reported from the same loop.
#include "platform/imaging/leadex.h"
#include "print/control/vsprinter.h"
#include "print/dialog/dlgprint.h"
#include "print/manuallayout/dlgmanuallayout.h"
#include "store/db/albumdbfiles.h"
#include "store/desktop/desktopmanager.h"
#include "store/system/userfolders.h"
#include "support/benchsupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using benchsupport::Report;

// An album of 24 large pictures, open as the current one.
struct LayoutFixture : benchsupport::PictureAlbum {
    std::vector<quint32> work;
    QStringList files;

    LayoutFixture()
        : PictureAlbum(24, Pattern::Bands, 2)
    {
        for (const qint32 no : itemNos)
            work.push_back(quint32(no));
        files = paths;
    }
};

LayoutFixture& TheFixture()
{
    static LayoutFixture f;
    return f;
}

// The print dialog over the pictures and its manual layout, shown at a
// window's size; the page not drawn yet.
struct Window {
    MainFrameSettings settings;
    std::vector<quint32> work;
    std::unique_ptr<CDlgPrint> print;
    explicit Window(const std::vector<quint32>& items)
        : work(items)
    {
        settings.PrintPaperSize = 9;
        settings.PrintAutoDirection = 0;
        print = std::make_unique<CDlgPrint>(settings, work);
        print->SampleControl()->PageSetup().SetOutputFileName(
            QDir::tempPath() + QStringLiteral("/bench-manuallayout.pdf"));
        print->OnInitDialog();
        CDlgManualLayout& ml = print->ManualLayout();
        ml.m_nMode = 1;
        ml.OnInitDialog();
        ml.resize(1280, 960);
    }
};

void BM_FirstShowPage(benchmark::State& state)
{
    LayoutFixture& f = TheFixture();
    const QString vips = QStandardPaths::findExecutable(QStringLiteral("vipsthumbnail"));
    if (!f.ok || vips.isEmpty()) {
        state.SkipWithError(f.ok ? "vipsthumbnail not installed" : "album not made");
        return;
    }
    const QString out = f.dir.path() + QStringLiteral("/thumbs");
    QDir().mkpath(out);
    qint64 project = 0, reference = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Window w(f.work);
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        w.print->ManualLayout().ShowPage(1);
        const QImage shown = w.print->ManualLayout().Control().View().RenderPreview();
        benchmark::DoNotOptimize(shown.constBits());
        project += t.nsecsElapsed();
        if (!w.print->Engine().m_pictures[23].loaded)
            state.SkipWithError("the page did not load");
        t.restart();
        QProcess p;
        p.start(vips,
            QStringList{QStringLiteral("--size"), QStringLiteral("400"), QStringLiteral("-o"),
                out + QStringLiteral("/%s.jpg")}
                + f.files);
        if (!p.waitForFinished(300000) || p.exitCode() != 0)
            state.SkipWithError("vipsthumbnail failed");
        reference += t.nsecsElapsed();
    }
    Report(state, project, reference);
}
BENCHMARK(BM_FirstShowPage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_DragStepRedraw(benchmark::State& state)
{
    LayoutFixture& f = TheFixture();
    if (!f.ok) {
        state.SkipWithError("album not made");
        return;
    }
    Window w(f.work);
    CDlgManualLayout& ml = w.print->ManualLayout();
    ml.ShowPage(1);
    CVSPrinter& control = ml.Control();
    std::vector<QImage> ready;
    for (const PicturePart& part : w.print->Engine().m_pictures)
        ready.push_back(part.image->ToImage());
    qint64 project = 0, reference = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        (void)control.StartDoc();
        w.print->Engine().RedrawPage(control, 1, DM_LAYOUT);
        (void)control.EndDoc();
        const QImage shown = control.View().RenderPreview();
        benchmark::DoNotOptimize(shown.constBits());
        project += t.nsecsElapsed();
        t.restart();
        QImage image(control.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        const double cw = image.width() / 6.0, ch = image.height() / 4.0;
        for (int i = 0; i < 24; ++i)
            p.drawImage(QRectF((i % 6) * cw, (i / 6) * ch, cw - 4, ch - 4), ready[size_t(i)]);
        p.end();
        benchmark::DoNotOptimize(image.constBits());
        reference += t.nsecsElapsed();
    }
    Report(state, project, reference);
}
BENCHMARK(BM_DragStepRedraw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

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
