// The card printing: ComposeCardPages of 54 card faces, each with its own
// 4000 x 3000 JPEG, into a 600-dpi PDF on the shipped 2 x 5 label paper, against
// Magick++'s montageImages of the same files on the same grid at the pages' pixel
// size, a page at a time, written as PNG (Debian's ImageMagick policy refuses to
// write PDF). Both run in the same loop; the figures, their ratio and the peak
// resident memory are reported.
#include "platform/seams/seams.h"
#include "platform/ui/messagebox.h"
#include "print/cards/dlgmaketrump.h"
#include "print/cards/dlgmaketrumpprint.h"
#include "print/control/vsprinter.h"
#include "store/system/userfolders.h"

#include <Magick++.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRadioButton>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

// Composes the same card pictures in two ways and adds up the time of each. The fixture writes the
// JPEGs once; the print dialog is built over a design that names them, and its first paper sets
// the grid and the cell size that the Magick++ side uses too. In each round the job is prepared,
// the pages are composed, and then the montage is made sheet by sheet. main must set up the
// application, Magick++ and the message sink before that.
constexpr int kCards = 54;

// Reads the VmHWM line, the high-water mark of resident memory that Linux keeps for the process.
// From "VmHWM:   123456 kB" the six characters of the label are dropped, the blanks trimmed and
// the first word, 123456, returned. The result is -1 if the file cannot be opened or has no such
// line.
long PeakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The pictures live in a temporary folder that is deleted with this object. If one cannot be saved
// the constructor returns early and ok stays false, so files may then hold fewer than kCards
// paths.
struct Fixture {
    QTemporaryDir dir;
    QStringList files;
    bool ok = false;

    Fixture()
    {
        for (int i = 0; i < kCards; ++i) {
            QImage img(4000, 3000, QImage::Format_RGB32);
            // Red steps every 16 columns and green every 12 rows, and the card number shifts red
            // and blue, so the cards differ. At x 160, y 120 card 3 gets red 10 + 30 = 40, green
            // 10 and blue 111. The masks wrap values above 255.
            for (int y = 0; y < img.height(); ++y) {
                QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
                for (int x = 0; x < img.width(); ++x)
                    line[x] = qRgb((x / 16 + i * 10) & 0xFF, (y / 12) & 0xFF, (i * 37) & 0xFF);
            }
            const QString path = dir.path() + QStringLiteral("/card%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
            if (!img.save(path, "JPEG", 85))
                return;
            files << path;
        }
        ok = true;
    }
};

void BM_ComposeCardPages(benchmark::State& state)
{
    // Made on the first call and before the loop, so writing the pictures is not timed.
    static Fixture f;
    if (!f.ok) {
        state.SkipWithError("pictures not made");
        return;
    }
    const QString pdf = f.dir.path() + QStringLiteral("/cards.pdf");
    const QString png = f.dir.path() + QStringLiteral("/montage.png");
    CDlgMakeTrump design;
    design.GetDlgItem<QRadioButton>(1213)->setChecked(true);
    // The design gets its pictures before the print dialog is constructed from it.
    for (int i = 0; i < kCards; ++i)
        design.MutableDesign().pictures[size_t(i)] = f.files[i];
    CDlgMakeTrumpPrint print(design);
    print.Control().PageSetup().SetOutputFileName(pdf);
    // The cell size below is worked out for the same 600 dpi; change both together, or the two
    // sides no longer work at one pixel size.
    print.Control().PageSetup().SetResolution(600);
    // Answers that there are no printers, so that the run does not depend on those of the machine.
    print.m_printerCount = [] { return 0; };
    print.OnInitDialog();
    // Checked after OnInitDialog and before front(), which is undefined on an empty list.
    if (print.Papers().isEmpty()) {
        state.SkipWithError("no paper table");
        return;
    }
    const CardPaperInfo paper = print.Papers().front();
    // Millimetres to pixels at 600 dpi, cut to whole pixels: a card 91 mm wide gives 91 / 25.4 *
    // 600 = 2149.6, so 2149.
    const QSize cell(int(paper.CardSizeW / 25.4 * 600), int(paper.CardSizeH / 25.4 * 600));
    qint64 project = 0, reference = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        if (!print.PrepareCardJob(print.Control(), false)) {
            state.SkipWithError("no job");
            return;
        }
        // Preview is off and the printing flag on for the composition alone. A failed composition
        // does not return at once, so both are still put back.
        print.Control().SetPreview(false);
        print.SetPrinting(true);
        if (!print.ComposeCardPages(print.Control()))
            state.SkipWithError("composition failed");
        print.SetPrinting(false);
        print.Control().SetPreview(true);
        project += t.nsecsElapsed();
        t.restart();
        try {
            const int perPage = paper.LabelsPerSheet();
            // One montage per sheet. With 10 labels a sheet the 54 cards start sheets at 0, 10,
            // 20, 30, 40 and 50, the last holding 4. The step must be above zero or the loop would
            // not advance.
            for (int first = 0; first < kCards; first += perPage) {
                std::vector<Magick::Image> images;
                for (int i = first; i < std::min(kCards, first + perPage); ++i) {
                    Magick::Image image;
                    // Has to be set before read(): it lets the JPEG decoder work at a reduced
                    // scale near the cell size instead of decoding all 12 megapixels.
                    image.defineValue("jpeg", "size",
                        QStringLiteral("%1x%2").arg(cell.width()).arg(cell.height()).toStdString());
                    image.read(f.files[i].toStdString());
                    // Such a geometry keeps the proportions and fits the picture inside the cell:
                    // 4000 x 3000 in a cell of 2149 x 1299 becomes 1732 x 1299.
                    image.resize(Magick::Geometry(size_t(cell.width()), size_t(cell.height())));
                    images.push_back(image);
                }
                Magick::Montage options;
                options.tile(Magick::Geometry(size_t(paper.PaperMatrixW), size_t(paper.PaperMatrixH)));
                // The zero offsets leave no border between the cells.
                options.geometry(Magick::Geometry(size_t(cell.width()), size_t(cell.height()), 0, 0));
                std::vector<Magick::Image> montage;
                Magick::montageImages(&montage, images.begin(), images.end(), options);
                if (!montage.empty())
                    montage.front().write(png.toStdString());
            }
        } catch (const Magick::Exception& e) {
            // Magick++ reports failures by throwing; one ends the benchmark before any figures are
            // set.
            state.SkipWithError(e.what());
            return;
        }
        reference += t.nsecsElapsed();
    }
    // The sums are in nanoseconds: 1e6 turns them into milliseconds for the counters, 1e9 into
    // seconds for the printed line.
    const double n = double(state.iterations());
    state.counters["project_ms"] = double(project) / n / 1e6;
    state.counters["reference_ms"] = double(reference) / n / 1e6;
    state.counters["ratio"] = reference ? double(project) / double(reference) : 0.0;
    std::printf(
        "ComposeCardPages of %d faces into a 600-dpi PDF / montageImages to PNG: %.3f s / %.3f s = %.2f\n",
        kCards, double(project) / n / 1e9, double(reference) / n / 1e9,
        reference ? double(project) / double(reference) : 0.0);
}
// One fixed round, in place of a count chosen by the library, as each round handles all 54 large
// pictures twice.
BENCHMARK(BM_ComposeCardPages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    g_ProgramDir = QCoreApplication::applicationDirPath() + QStringLiteral("/../src/");
    // Magick++ has to be initialised before its first use; the program path helps it find its
    // installed files.
    Magick::InitializeMagick(argv[0]);
    struct Dismiss final : IMessageSink {
        int Show(const MessageRequest& r) override
        {
            std::fprintf(stderr, "box: %s\n", qPrintable(r.text));
            return IDOK;
        }
    };
    static Dismiss dismiss;
    RegisterSeams(SeamSet().set<IMessageSink>(&dismiss));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The mark never falls, so the figure covers the whole process: the making of the pictures,
    // the composition and the montage together.
    std::printf("peak resident memory: %ld KiB\n", PeakResidentKiB());
    return 0;
}
