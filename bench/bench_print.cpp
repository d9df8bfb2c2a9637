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

#include <Magick++.h>
#include <QApplication>
#include <QDir>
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

// An album with 24 large pictures in its top folder, open as the current one.
struct PrintFixture {
    QTemporaryDir dir;
    std::vector<quint32> work;
    QStringList files;
    bool ok = false;

    PrintFixture()
    {
        g_UserDataDir = dir.path() + QStringLiteral("/user/");
        g_ProgramDir = QCoreApplication::applicationDirPath() + QStringLiteral("/../src/");
        const QString album = dir.path() + QStringLiteral("/album");
        QDir().mkpath(album);
        QDir().mkpath(g_UserDataDir);
        const QString db = album + QStringLiteral("/QF_desktop.mdb");
        if (CreateDesktopDB(db, QStringLiteral("Local001.mdb")))
            return;
        DesktopEntry e;
        e.Path = db;
        e.LocalDBName = QStringLiteral("Local001.mdb");
        const int number = g_DesktopManager.AddDesktopEntry(NK_LOCAL_ALBUM, e) + 1;
        if (!g_DesktopManager.OpenDesktop(NK_LOCAL_ALBUM, number, false))
            return;
        FolderData root;
        root.Desktop = true;
        root.Kind = NK_LOCAL_ALBUM;
        root.DesktopNo = number;
        if (g_DesktopManager.LookupFolder(&g_DesktopManager.m_db, root, false))
            return;
        for (int i = 0; i < 24; ++i) {
            QImage img(4000, 3000, QImage::Format_RGB32);
            for (int y = 0; y < img.height(); ++y) {
                QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
                for (int x = 0; x < img.width(); ++x)
                    line[x] = qRgb((x / 16 + i * 10) & 0xFF, (y / 12) & 0xFF, (i * 37) & 0xFF);
            }
            ItemData item;
            item.Title = QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0'));
            item.Ext = QStringLiteral("jpg");
            item.ItemType = IT_PICTURE;
            item.FolderNo = root.FolderNo;
            const QString path = album + u'/' + item.Title + QStringLiteral(".jpg");
            if (!img.save(path, "JPEG", 85) || !g_DesktopManager.m_db.AddItem(item))
                return;
            work.push_back(quint32(item.ItemNo));
            files << path;
        }
        ok = true;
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
