// The printing run: 50 pictures of 4000 x 3000 pixels printed as a 6 x 4 index
// (three A4 pages) into a 600-dpi PDF, each picture reloaded from its file and
// handed over at device resolution, against a plain QPdfWriter program doing
// the same work: each picture read at the pixel size it takes on the page
// (QImageReader's scaled read, which decodes JPEG in eighths as ours does) and
// drawn at its part's place into a PDF of the same paper and resolution (it does
// not turn the landscape pictures that the index turns into its portrait cells,
// so it does a little less than ours). And the
// print dialog's sample page, against painting the same 24 sample pictures into
// an image of the sample's size. Both run in the same loop; the figures and
// their ratio are reported.
#include "platform/imaging/lead.h"
#include "print/control/vsprinter.h"
#include "print/engine/printengine.h"
#include "store/db/albumdbfiles.h"
#include "store/desktop/desktopmanager.h"
#include "store/system/userfolders.h"
#include "support/benchsupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using benchsupport::Report;

// An album with 50 large pictures in its top folder, open as the current one.
struct PrintFixture : benchsupport::PictureAlbum {
    std::vector<quint32> work;
    QStringList files;

    PrintFixture()
        : PictureAlbum(50, Pattern::Bands, 2)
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

// Where a picture goes on its page, in twips, and the pixels it is handed over at.
struct Placed {
    int page = 1;
    QRectF twips;
    QSize pixels;
};

void BM_PrintPage(benchmark::State& state)
{
    PrintFixture& f = TheFixture();
    if (!f.ok) {
        state.SkipWithError("album not made");
        return;
    }
    const QString pdf = f.dir.path() + QStringLiteral("/out.pdf");
    const QString plain = f.dir.path() + QStringLiteral("/plain.pdf");
    constexpr int kDpi = 600;
    qint64 project = 0, reference = 0;
    std::vector<Placed> placed;
    QPointF origin;
    int pages = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        {
            MainFrameSettings s;
            s.PrintPrnKind = PP_INDEX;
            s.PrintTateIdx = 4;
            s.PrintYokoIdx = 6;
            std::vector<quint32> work = f.work;
            CVSPrinter control;
            control.PageSetup().SetOutputFileName(pdf);
            control.PageSetup().SetResolution(kDpi);
            control.PageSetup().SetPaperSize(9);
            CPrintEngine engine(s, work);
            engine.TakeMargins();
            engine.TakeRowsAndColumns();
            engine.RebuildParts();
            engine.PlaceFromFileInformation(control, false);
            pages = engine.GetPageCount();
            if (!engine.PrintPages(control, 1, pages))
                state.SkipWithError("printing failed");
            placed.clear();
            for (int page = 1; page <= pages; ++page) {
                int first = 0, last = -1;
                engine.GetPageItemRange(page, &first, &last);
                for (int i = first; i <= last; ++i) {
                    const PicturePart& p = engine.m_pictures[size_t(i)];
                    placed.push_back({page, QRectF(p.left, p.top, p.width, p.height),
                        PrintBitmapSize(
                            p.width, p.height, control.PageSetup().TwipsPerPixelX(), kPrintBitmapLimit)});
                }
            }
        }
        project += t.nsecsElapsed();
        t.restart();
        {
            QPdfWriter writer(plain);
            writer.setResolution(kDpi);
            writer.setPageSize(QPageSize(QPageSize::A4));
            writer.setPageMargins(QMarginsF(0, 0, 0, 0));
            QPainter painter(&writer);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            const double scale = kDpi / 1440.0;
            int page = 1;
            for (size_t i = 0; i < placed.size() && i < size_t(f.files.size()); ++i) {
                while (placed[i].page > page) {
                    writer.newPage();
                    ++page;
                }
                QImageReader reader(f.files[int(i)]);
                reader.setScaledSize(placed[i].pixels);
                const QImage image = reader.read();
                const QRectF& r = placed[i].twips;
                painter.drawImage(
                    QRectF(r.left() * scale, r.top() * scale, r.width() * scale, r.height() * scale), image);
            }
            painter.end();
        }
        reference += t.nsecsElapsed();
    }
    state.counters["pages"] = pages;
    Report(state, project, reference);
}
BENCHMARK(BM_PrintPage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_DrawSamplePage(benchmark::State& state)
{
    MainFrameSettings s;
    std::vector<quint32> work{1, 2, 3};
    CVSPrinter control;
    control.resize(250, 330);
    control.PageSetup().SetPaperSize(9);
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
        const QImage shown = control.View().RenderPreview();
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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
