// The PDF conversion: 50 pictures of 4000 x 3000 pixels (JPEG files of an album)
// written as one PDF, at their own size and reduced to 25%, against the tools a
// user would otherwise take for the same embedded work: djpeg | cjpeg -quality 50
// for each picture (with djpeg's own 1/4 scaling for the reduced run), then
// img2pdf of the results. Both run in the same loop; the figures and their ratio
// are reported, for the time on the clock and for the processor time: ours
// spreads the pictures over threads while the reference's pipes run one
// picture at a time, so the wall-clock ratio alone flatters ours.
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
#include <cstdio>
#include <sys/resource.h>

namespace {

// Processor time (user and system) of this process's threads, or of its
// children that have been waited for, in nanoseconds.
qint64 CpuNs(int who)
{
    rusage usage{};
    if (::getrusage(who, &usage) != 0)
        return 0;
    auto ns = [](const timeval& t) { return qint64(t.tv_sec) * 1000000000LL + qint64(t.tv_usec) * 1000; };
    return ns(usage.ru_utime) + ns(usage.ru_stime);
}

struct Times {
    qint64 wall = 0;
    qint64 cpu = 0;
};

void Report(benchmark::State& state, const Times& project, const Times& reference, qint64 projectBytes,
    qint64 referenceBytes)
{
    const double n = double(state.iterations());
    state.counters["project_ms"] = double(project.wall) / n / 1e6;
    state.counters["reference_ms"] = double(reference.wall) / n / 1e6;
    state.counters["ratio"] = reference.wall ? double(project.wall) / double(reference.wall) : 0.0;
    state.counters["project_cpu_ms"] = double(project.cpu) / n / 1e6;
    state.counters["reference_cpu_ms"] = double(reference.cpu) / n / 1e6;
    state.counters["cpu_ratio"] = reference.cpu ? double(project.cpu) / double(reference.cpu) : 0.0;
    state.counters["project_MB"] = double(projectBytes) / 1e6;
    state.counters["reference_MB"] = double(referenceBytes) / 1e6;
    std::printf(
        "PDF of 50 pictures at %lld%%: wall %.0f ms / %.0f ms = %.2f, processor %.0f ms / %.0f ms = %.2f\n",
        static_cast<long long>(state.range(0)), double(project.wall) / n / 1e6,
        double(reference.wall) / n / 1e6,
        reference.wall ? double(project.wall) / double(reference.wall) : 0.0, double(project.cpu) / n / 1e6,
        double(reference.cpu) / n / 1e6, reference.cpu ? double(project.cpu) / double(reference.cpu) : 0.0);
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
    Times project, referenceTimes;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const qint64 ownCpu = CpuNs(RUSAGE_SELF);
        if (ConvertPicturesToPdf(job, nullptr) != PDF_WRITTEN) {
            state.SkipWithError("conversion failed");
            return;
        }
        project.wall += t.nsecsElapsed();
        project.cpu += CpuNs(RUSAGE_SELF) - ownCpu;
        t.restart();
        // The shell waits for each of its pipes: their time is the shell's
        // children's, which comes to this process when the shell is waited for.
        const qint64 childCpu = CpuNs(RUSAGE_CHILDREN);
        if (!RunReference(job.paths, f.dir.path() + QStringLiteral("/reference"), quarter, reference)) {
            state.SkipWithError("the reference failed");
            return;
        }
        referenceTimes.wall += t.nsecsElapsed();
        referenceTimes.cpu += CpuNs(RUSAGE_CHILDREN) - childCpu;
    }
    Report(state, project, referenceTimes, QFileInfo(job.outPath).size(), QFileInfo(reference).size());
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
