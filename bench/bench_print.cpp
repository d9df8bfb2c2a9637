// The printing run: one 4 x 6 index page of 24 pictures of 4000 x 3000 pixels
// printed into a 600-dpi PDF (each picture reloaded from its file and handed
// over at device resolution), against Magick++'s montage of the same files on the
// same grid at the page's pixel size, written as PNG (Debian's ImageMagick policy
// refuses to write PDF). And the print dialog's sample page, against painting the
// same 24 sample pictures into an image of the sample's size. Both run in the
// same loop; the figures and their ratio are reported.
#include "platform/imaging/lead.h"
#include "print/control/vsprinter.h"
#include "print/engine/printengine.h"
#include "store/db/albumdbfiles.h"
#include "store/desktop/desktopmanager.h"
#include "store/system/userfolders.h"
#include "support/benchsupport.h"

#include <Magick++.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using benchsupport::Report;

// An album with 24 large pictures in its top folder, open as the current one.
struct PrintFixture : benchsupport::PictureAlbum {
    std::vector<quint32> work;
    QStringList files;

    PrintFixture()
        : PictureAlbum(24, Pattern::Bands, 2)
    {
        for (const qint32 no : itemNos)
            work.push_back(quint32(no));
        files = paths;
    }
};

PrintFixture& TheFixture()
{
    static PrintFixture f;
    return f;
}

void BM_PrintPage(benchmark::State& state)
{
    PrintFixture& f = TheFixture();
    if (!f.ok) {
        state.SkipWithError("album not made");
        return;
    }
    const QString pdf = f.dir.path() + QStringLiteral("/out.pdf");
    const QString png = f.dir.path() + QStringLiteral("/montage.png");
    qint64 project = 0, reference = 0;
    QSize cell;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        {
            MainFrameSettings s;
            std::vector<quint32> work = f.work;
            CVSPrinter control;
            control.SetOutputFileName(pdf);
            control.SetResolution(600);
            control.SetPaperSize(9);
            CPrintEngine engine(s, work);
            engine.TakeMargins();
            engine.TakeRowsAndColumns();
            engine.RebuildParts();
            engine.PlaceFromFileInformation(control, false);
            if (!engine.PrintPages(control, 1, 1))
                state.SkipWithError("printing failed");
            double cw = 0, ch = 0;
            engine.ComputeCellSize(control, &cw, &ch);
            cell = QSize(int(cw / control.TwipsPerPixelX()), int(ch / control.TwipsPerPixelX()));
        }
        project += t.nsecsElapsed();
        t.restart();
        try {
            std::vector<Magick::Image> images;
            for (const QString& file : f.files) {
                Magick::Image image;
                // The decoder may stop at the cell's size, as ours does.
                image.defineValue("jpeg", "size",
                    QStringLiteral("%1x%2").arg(cell.width()).arg(cell.height()).toStdString());
                image.read(file.toStdString());
                // Scaled to the cell at once, as ours is, so the 24 pictures fit
                // within ImageMagick's memory policy.
                image.resize(Magick::Geometry(size_t(cell.width()), size_t(cell.height())));
                images.push_back(image);
            }
            Magick::Montage options;
            options.tile(Magick::Geometry(6, 4));
            options.geometry(Magick::Geometry(size_t(cell.width()), size_t(cell.height()), 0, 0));
            std::vector<Magick::Image> montage;
            Magick::montageImages(&montage, images.begin(), images.end(), options);
            if (!montage.empty())
                montage.front().write(png.toStdString());
        } catch (const Magick::Exception& e) {
            state.SkipWithError(e.what());
            return;
        }
        reference += t.nsecsElapsed();
    }
    Report(state, project, reference);
}
BENCHMARK(BM_PrintPage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_DrawSamplePage(benchmark::State& state)
{
    MainFrameSettings s;
    std::vector<quint32> work{1, 2, 3};
    CVSPrinter control;
    control.resize(250, 330);
    control.SetPaperSize(9);
    CPrintEngine engine(s, work);
    engine.TakeMargins();
    engine.TakeRowsAndColumns();
    engine.RebuildParts();
    const QImage sample = SamplePicture(false, false);
    qint64 project = 0, reference = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        engine.DrawSamplePage(control);
        const QImage shown = control.RenderPreview();
        benchmark::DoNotOptimize(shown.constBits());
        project += t.nsecsElapsed();
        t.restart();
        QImage image(250, 330, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        for (int i = 0; i < 24; ++i)
            p.drawImage(QRectF(8 + (i % 6) * 39, 8 + (i / 6) * 78, 38, 29), SamplePicture(false, false));
        p.end();
        benchmark::DoNotOptimize(image.constBits());
        reference += t.nsecsElapsed();
    }
    Report(state, project, reference);
}
BENCHMARK(BM_DrawSamplePage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Magick::InitializeMagick(argv[0]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
