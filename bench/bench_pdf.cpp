// The PDF conversion: 50 pictures of 4000 x 3000 pixels (JPEG files of an album)
// written as one PDF, at their own size and reduced to 25%, against the tools a
// user would otherwise take for the same embedded work: djpeg | cjpeg -quality 50
// for each picture (with djpeg's own 1/4 scaling for the reduced run), then
// img2pdf of the results. Both run in the same loop; the figures and their ratio
// are reported.
#include "output/pdf/pdfconversion.h"
#include "store/db/albumdbfiles.h"
#include "store/desktop/desktopmanager.h"
#include "store/system/userfolders.h"
#include "support/benchsupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void Report(
    benchmark::State& state, qint64 projectNs, qint64 referenceNs, qint64 projectBytes, qint64 referenceBytes)
{
    const double n = double(state.iterations());
    state.counters["project_ms"] = double(projectNs) / n / 1e6;
    state.counters["reference_ms"] = double(referenceNs) / n / 1e6;
    state.counters["ratio"] = referenceNs ? double(projectNs) / double(referenceNs) : 0.0;
    state.counters["project_MB"] = double(projectBytes) / 1e6;
    state.counters["reference_MB"] = double(referenceBytes) / 1e6;
}

// An album with 50 large pictures in its top folder, open as the current one.
struct PdfFixture : benchsupport::PictureAlbum {
    PdfConversionJob job;

    PdfFixture()
        : PictureAlbum(50, Pattern::Textured, 2, 11811) // 300 dots per inch
    {
        job.itemNos = itemNos;
        job.paths = paths;
    }
};

PdfFixture& TheFixture()
{
    static PdfFixture f;
    return f;
}

// Each picture through djpeg and cjpeg at quality 50, then img2pdf of them all.
bool RunReference(const QStringList& files, const QString& work, bool quarter, const QString& pdf)
{
    QDir(work).removeRecursively();
    QDir().mkpath(work);
    QStringList outputs;
    QString script = QStringLiteral("set -e\n");
    for (int i = 0; i < files.size(); ++i) {
        const QString out = work + QStringLiteral("/%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
        script += QStringLiteral("djpeg %1'%2' | cjpeg -quality 50 > '%3'\n")
                      .arg(quarter ? QStringLiteral("-scale 1/4 ") : QString(), files[i], out);
        outputs << QStringLiteral("'%1'").arg(out);
    }
    script += QStringLiteral("img2pdf %1 -o '%2'\n").arg(outputs.join(u' '), pdf);
    QProcess p;
    p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
    return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void BM_PdfConversion(benchmark::State& state)
{
    PdfFixture& f = TheFixture();
    if (!f.ok) {
        state.SkipWithError("album not made");
        return;
    }
    for (const char* tool : {"djpeg", "cjpeg", "img2pdf"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            state.SkipWithError("a reference tool is missing (scripts/install-deps)");
            return;
        }
    const bool quarter = state.range(0) == 25;
    PdfConversionJob job = f.job;
    job.scale = quarter ? 0.25 : 1.0;
    job.outPath = f.dir.path() + QStringLiteral("/ours.pdf");
    const QString reference = f.dir.path() + QStringLiteral("/reference.pdf");
    qint64 project = 0, referenceNs = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        if (ConvertPicturesToPdf(job, nullptr) != PDF_WRITTEN) {
            state.SkipWithError("conversion failed");
            return;
        }
        project += t.nsecsElapsed();
        t.restart();
        if (!RunReference(job.paths, f.dir.path() + QStringLiteral("/reference"), quarter, reference)) {
            state.SkipWithError("the reference failed");
            return;
        }
        referenceNs += t.nsecsElapsed();
    }
    Report(state, project, referenceNs, QFileInfo(job.outPath).size(), QFileInfo(reference).size());
}
BENCHMARK(BM_PdfConversion)->Arg(100)->Arg(25)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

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
