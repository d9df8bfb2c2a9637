// What a user waits for when an album of 200 photographs of 3 MB each is backed
// up, restored and made into a disc image, each set against the tool a user
// would otherwise run on the same folder: bsdtar -c and -x for the backup and the
// restore, xorriso -as mkisofs -R -J for the image. The ratios (ours over the
// reference) are printed at the end.
#include "platform/archive/discimage.h"
#include "platform/archive/odbarchive.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// Times three operations on one generated photo folder and the command-line tool that does the
// same job for each. The folder is made once on first use and shared by all six benchmarks, which
// write their output beside it in the same temporary directory. The create benchmarks leave
// archives that the extract benchmarks reuse, or make themselves if absent. The reporter collects
// the times by function name, and main prints the ratios once all runs are over.
constexpr int kPictures = 200;

std::map<std::string, double> g_ms;

// Keeps times under the bare function name, without the iteration and real-time suffixes the
// library adds to the displayed name, so printRatio can look them up by plain names.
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

// One folder of 200 JPEGs of about 3 MB in two sub-folders, made once: a single
// noise picture is encoded (noise keeps the file near its raw size, as a
// photograph's detail does), and each copy differs in its comment segment.
struct Album {
    // Removed with everything in it when the static album is destroyed at exit, including the
    // archives, images and extracted copies.
    QTemporaryDir dir;
    QString folder;
    qint64 bytes = 0;
    Album()
    {
        // The folder and file names are Japanese, so each archive and image writer has to store
        // names outside ASCII.
        folder = dir.path() + QStringLiteral("/アルバム");
        QImage picture(1736, 1302, QImage::Format_RGB32);
        // The fixed seed gives the same noise, and so the same picture, in every run.
        QRandomGenerator gen(7);
        // Filled line by line. RGB32 takes four bytes per pixel, so one 32-bit random value covers
        // one pixel and width() values cover a line.
        for (int y = 0; y < picture.height(); ++y)
            gen.fillRange(reinterpret_cast<quint32*>(picture.scanLine(y)), picture.width());
        QByteArray jpeg;
        {
            // The inner block ends the buffer's life before the encoded bytes are read.
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, "JPEG", 97);
        }
        for (int i = 0; i < kPictures; ++i) {
            // Odd numbers go to one sub-folder and even numbers to the other, 100 pictures in
            // each.
            const QString sub = folder + (i % 2 ? QStringLiteral("/旅行") : QStringLiteral("/家族"));
            QDir().mkpath(sub);
            // A comment segment right after the start of image makes each file its own.
            const QByteArray comment = QStringLiteral("写真 %1").arg(i).toUtf8();
            // The first two bytes are the start-of-image marker, which must stay in front. The new
            // segment goes between it and the rest of the file.
            QByteArray file = jpeg.left(2);
            // FF FE is the JPEG marker for a comment segment, which decoders skip.
            file += char(0xFF);
            file += char(0xFE);
            // The segment length is stored high byte first and counts its own two bytes, hence the
            // + 2. The text for picture 0 is 8 bytes in UTF-8, so the length is 10, stored as 00
            // 0A.
            file += char((comment.size() + 2) >> 8);
            file += char((comment.size() + 2) & 0xFF);
            file += comment;
            file += jpeg.mid(2);
            QFile out(sub + QStringLiteral("/写真%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
            if (out.open(QIODevice::WriteOnly))
                out.write(file);
            bytes += file.size();
        }
    }
};

Album& album()
{
    // Made on the first call. The benchmarks call this before their loops, so generating the files
    // is not timed.
    static Album a;
    return a;
}

// The page cache's dirty data written out before a timed run, so that one
// run does not pay for the writes of the one before.
void settle(benchmark::State& state)
{
    // The timer is stopped because the sync can take long. Pausing works only inside the benchmark
    // loop, so this must be called from there.
    state.PauseTiming();
    ::sync();
    state.ResumeTiming();
}

// Runs a tool to its end and returns true only for a normal exit with code 0. A tool that cannot
// start, crashes or takes more than 600,000 ms, ten minutes, gives false.
bool run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool have(const char* tool)
{
    // Searches the PATH and returns an empty string when the tool is not found.
    return !QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty();
}

// The restore passes the same title, and the count 200 as a number, so these values have to be
// changed together with the ones there.
const OdbManifest kManifest{QStringLiteral("Orrindav.2.0"), QStringLiteral("200"), QString()};

void BM_Backup(benchmark::State& state)
{
    Album& a = album();
    // BM_Restore looks for its archive under this same name, so the two paths must stay equal.
    const QString target = a.dir.path() + QStringLiteral("/ours.odb");
    for (auto _ : state) {
        settle(state);
        if (!WriteOdbArchive(OdbBackupSource{a.folder, {}}, kManifest, target, nullptr).ok()) {
            state.SkipWithError("backup failed");
            break;
        }
    }
    // The library divides the total by the elapsed time to show a throughput, which counts the
    // source pictures, not the size of the archive.
    state.SetBytesProcessed(state.iterations() * a.bytes);
    // Shows the average picture size in units of a million bytes, a check that the files come out
    // near the intended 3 MB.
    state.counters["MB_per_picture"] = double(a.bytes) / kPictures / 1e6;
}

void BM_BsdtarCreate(benchmark::State& state)
{
    Album& a = album();
    if (!have("bsdtar")) {
        state.SkipWithError("bsdtar is not installed");
        return;
    }
    // The archive lies beside the album folder, not in it, so bsdtar does not meet its own output
    // while reading.
    const QString target = a.dir.path() + QStringLiteral("/bsdtar.tar");
    for (auto _ : state) {
        settle(state);
        // With -C and "." the entries are stored relative to the album folder. Starting the
        // process is part of the measured time.
        if (!run(QStringLiteral("bsdtar"),
                {QStringLiteral("-c"), QStringLiteral("-f"), target, QStringLiteral("-C"), a.folder,
                    QStringLiteral(".")})) {
            state.SkipWithError("bsdtar -c failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * a.bytes);
}

void BM_Restore(benchmark::State& state)
{
    Album& a = album();
    const QString archive = a.dir.path() + QStringLiteral("/ours.odb");
    // Uses the archive BM_Backup left behind. When a filter has excluded that benchmark, the
    // archive is made here, before the timing starts.
    if (!QFile::exists(archive)
        && !WriteOdbArchive(OdbBackupSource{a.folder, {}}, kManifest, archive, nullptr).ok()) {
        state.SkipWithError("no backup to restore");
        return;
    }
    const QString target = a.dir.path() + QStringLiteral("/restored");
    for (auto _ : state) {
        state.PauseTiming();
        // Each round restores into a folder that does not exist. The earlier copy is deleted and
        // the disk synced while the timer is stopped.
        QDir(target).removeRecursively();
        ::sync();
        state.ResumeTiming();
        if (!ExtractOdbArchive(archive, target, kManifest.title, 200, nullptr).ok()) {
            state.SkipWithError("restore failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * a.bytes);
}

void BM_BsdtarExtract(benchmark::State& state)
{
    Album& a = album();
    const QString archive = a.dir.path() + QStringLiteral("/bsdtar.tar");
    // The tool is looked for first, so it is never started when it is missing. An archive left by
    // BM_BsdtarCreate is reused, otherwise one is made untimed.
    if (!have("bsdtar")
        || (!QFile::exists(archive)
            && !run(QStringLiteral("bsdtar"),
                {QStringLiteral("-c"), QStringLiteral("-f"), archive, QStringLiteral("-C"), a.folder,
                    QStringLiteral(".")}))) {
        state.SkipWithError("bsdtar is not installed");
        return;
    }
    const QString target = a.dir.path() + QStringLiteral("/extracted");
    for (auto _ : state) {
        state.PauseTiming();
        QDir(target).removeRecursively();
        // bsdtar changes into the -C directory and does not create it, so the emptied target has
        // to be made again.
        QDir().mkpath(target);
        ::sync();
        state.ResumeTiming();
        if (!run(QStringLiteral("bsdtar"),
                {QStringLiteral("-x"), QStringLiteral("-f"), archive, QStringLiteral("-C"), target})) {
            state.SkipWithError("bsdtar -x failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * a.bytes);
}

void BM_DiscImage(benchmark::State& state)
{
    Album& a = album();
    // Every round writes to the same path, with only the sync of settle() kept out of the timing.
    const QString image = a.dir.path() + QStringLiteral("/ours.iso");
    for (auto _ : state) {
        settle(state);
        if (!WriteDiscImage(a.folder, image, nullptr).ok()) {
            state.SkipWithError("image failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * a.bytes);
}

void BM_XorrisoMkisofs(benchmark::State& state)
{
    Album& a = album();
    if (!have("xorriso")) {
        state.SkipWithError("xorriso is not installed");
        return;
    }
    const QString image = a.dir.path() + QStringLiteral("/xorriso.iso");
    for (auto _ : state) {
        state.PauseTiming();
        // The image of the round before is removed with the timer stopped, so xorriso starts
        // without a file at its output path.
        QFile::remove(image);
        ::sync();
        state.ResumeTiming();
        // -R adds Rock Ridge and -J adds Joliet names, as the printed label says.
        if (!run(QStringLiteral("xorriso"),
                {QStringLiteral("-as"), QStringLiteral("mkisofs"), QStringLiteral("-R"), QStringLiteral("-J"),
                    QStringLiteral("-quiet"), QStringLiteral("-o"), image, a.folder})) {
            state.SkipWithError("xorriso failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * a.bytes);
}

void printRatio(const char* what, const char* ours, const char* reference)
{
    // Prints nothing when either benchmark did not run or the reference time is zero. With 900 ms
    // against 600 ms the ratio is 1.50, so a value below 1 means ours was faster.
    const auto o = g_ms.find(ours), r = g_ms.find(reference);
    if (o != g_ms.end() && r != g_ms.end() && r->second > 0)
        std::printf("%s: ours %.0f ms, reference %.0f ms, ratio %.2f\n", what, o->second, r->second,
            o->second / r->second);
}

} // namespace

// Benchmarks run in the order of registration, so each archive is written before the benchmark
// that extracts it. Real time matters here, since the work of a child process does not count as
// CPU time of this one.
BENCHMARK(BM_Backup)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_BsdtarCreate)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Restore)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_BsdtarExtract)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_DiscImage)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_XorrisoMkisofs)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Passed to the run below so that the map is filled. The ratios can only be printed after that
    // call returns.
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatio("backup of 200 JPEGs of 3 MB against bsdtar -c", "BM_Backup", "BM_BsdtarCreate");
    printRatio("restore against bsdtar -x", "BM_Restore", "BM_BsdtarExtract");
    printRatio("disc image against xorriso -as mkisofs -R -J", "BM_DiscImage", "BM_XorrisoMkisofs");
    // A skipped benchmark does not change the exit code, so failures have to be read from the
    // output.
    return 0;
}
