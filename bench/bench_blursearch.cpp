// The whole shake and defocus search over an album folder of 12 megapixel
// photographs (sharp, defocused and shaken camera JPEGs made from the free
// photographs of tests/data/photos) with its measures and hits stored, against
// what a user would otherwise run over the same files: each decoded and its
// variance of the Laplacian taken with OpenCV in 16-bit integers. Both are
// also timed in alternate rounds of one run, so that they meet the same load.
#include "../tests/support/camerafaults.h"
#include "browser/launch/blurservices.h"
#include "correction/blur/bluranalysisservice.h"
#include "platform/dao/daorecordset.h"
#include "platform/imaging/leadex.h"
#include "platform/seams/seams.h"
#include "platform/ui/messagebox.h"
#include "search/blur/blursearch.h"
#include "store/db/dbdatabase.h"
#include "store/desktop/desktopmanager.h"
#include "store/records/records.h"
#include "store/services/progress.h"
#include "store/services/textsearchdata.h"
#include "support/benchsupport.h"
#include "support/decodelaplacian.h"

#include <QApplication>
#include <QFile>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

std::map<std::string, double> g_ms;

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            g_ms[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

struct SilentSink final : IMessageSink {
    int Show(const MessageRequest&) override { return IDOK; }
};

// Counts the bar's moves, as the dialog would show them.
struct CountingProgress final : IProgress {
    void SetRange(int, int high) override { range = high; }
    void SetPos(int pos) override { last = pos; }
    void SetText(const QString&) override { }
    int CheckCancel() override { return 0; }
    void SetWindowText(const QString&) override { }
    int range = 0, last = 0;
};

int PictureCount()
{
    const int n = qEnvironmentVariableIntValue("ORRINDA_BENCH_BLURSEARCH_PICTURES");
    return n > 0 ? n : 12;
}

// The album, its pictures replaced by the photographs: every third sharp,
// defocused (sigma 3) or shaken (15 pixels at an angle of its own).
benchsupport::PictureAlbum& Album()
{
    static std::unique_ptr<benchsupport::PictureAlbum> album;
    if (!album) {
        album = std::make_unique<benchsupport::PictureAlbum>(
            PictureCount(), benchsupport::PictureAlbum::Pattern::Bands, 3);
        const char* photos[] = {"astronaut.png", "camera.png", "coffee.png", "grass.png", "gravel.png",
            "rocket.jpg", "brick.png", "chelsea.png"};
        for (qsizetype i = 0; album->ok && i < album->paths.size(); ++i) {
            QImage picture
                = camerafaults::Picture4000(camerafaults::Picture640(QString::fromLatin1(photos[i % 8]), 1));
            if (i % 3 == 1)
                picture = camerafaults::Defocus(picture, 3.0);
            else if (i % 3 == 2)
                picture = camerafaults::Shake(picture, 15.0, 30.0 * double(i));
            QFile file(album->paths[i]);
            album->ok = !picture.isNull() && file.open(QIODevice::WriteOnly)
                && file.write(camerafaults::CameraJpeg(picture, quint32(i + 1))) > 0;
        }
    }
    return *album;
}

// Every picture back to "not analysed", so that each run measures them all.
bool ForgetMeasures()
{
    for (const qint32 no : Album().itemNos) {
        ItemData item;
        item.ItemNo = no;
        if (!g_DesktopManager.m_db.GetItem(item))
            return false;
        item.TebureLen = item.TebureAngle = item.PinbokeRadius = -1.0f;
        if (!g_DesktopManager.m_db.UpdateItem(CdbDatabase::UPD_BLUR, item))
            return false;
    }
    return true;
}

void BM_BlurSearchFolder(benchmark::State& state)
{
    if (!Album().ok) {
        state.SkipWithError("cannot make the album");
        return;
    }
    CountingProgress progress;
    for (auto _ : state) {
        state.PauseTiming();
        const bool forgot = ForgetMeasures();
        state.ResumeTiming();
        if (!forgot || !RunBlurSearch(SearchTargetData(), &progress)) {
            state.SkipWithError("search failed");
            break;
        }
    }
    CDaoRecordset rs(&g_DesktopManager.m_db);
    rs.Open(dbOpenSnapshot, QStringLiteral("SELECT count(*) FROM SearchHit"));
    state.counters["hits"] = double(rs.GetFieldValue(0).ToInt64());
    state.counters["bar"] = progress.last;
    state.counters["pictures/s"] = benchmark::Counter(
        double(Album().paths.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BlurSearchFolder)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The reference: each file decoded whole as the search decodes it and its
// variance of the Laplacian taken.
void BM_DecodeLaplacianFolder(benchmark::State& state)
{
    if (!Album().ok) {
        state.SkipWithError("cannot make the album");
        return;
    }
    CLeadEx control;
    for (auto _ : state) {
        for (const QString& path : Album().paths) {
            const double variance = benchsupport::DecodeLaplacianVariance(control, path);
            if (variance < 0) {
                state.SkipWithError("decode failed");
                return;
            }
            benchmark::DoNotOptimize(variance);
        }
    }
    state.counters["pictures/s"] = benchmark::Counter(
        double(Album().paths.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeLaplacianFolder)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The search and the reference in alternate rounds; the figures are of all
// rounds together.
double g_altOurs = 0, g_altReference = 0;

void BM_BlurSearchAgainstLaplacianAlternated(benchmark::State& state)
{
    if (!Album().ok) {
        state.SkipWithError("cannot make the album");
        return;
    }
    CountingProgress progress;
    CLeadEx control;
    long long oursNs = 0, referenceNs = 0;
    for (auto _ : state) {
        if (!ForgetMeasures()) {
            state.SkipWithError("cannot reset the measures");
            return;
        }
        bool ok = true;
        oursNs += benchsupport::NanosecondsOf([&] { ok = RunBlurSearch(SearchTargetData(), &progress); });
        referenceNs += benchsupport::NanosecondsOf([&] {
            for (const QString& path : Album().paths)
                ok = benchsupport::DecodeLaplacianVariance(control, path) >= 0 && ok;
        });
        if (!ok) {
            state.SkipWithError("a round failed");
            return;
        }
    }
    const double rounds = double(state.iterations());
    g_altOurs = double(oursNs) / 1e6 / rounds;
    g_altReference = double(referenceNs) / 1e6 / rounds;
    state.counters["ours ms"] = g_altOurs;
    state.counters["reference ms"] = g_altReference;
    state.counters["ratio"] = referenceNs > 0 ? double(oursNs) / double(referenceNs) : 0;
}
BENCHMARK(BM_BlurSearchAgainstLaplacianAlternated)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(6);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    static SilentSink sink;
    static CBlurAnalysisService analysis;
    RegisterSeams(SeamSet().set<IMessageSink>(&sink).set<IBlurAnalysis>(&analysis));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto o = g_ms.find("BM_BlurSearchFolder"), r = g_ms.find("BM_DecodeLaplacianFolder");
    if (o != g_ms.end() && r != g_ms.end() && r->second > 0)
        std::printf(
            "shake and defocus search over %d pictures of 12 MP with measures and hits stored, against "
            "decode + variance of the Laplacian (OpenCV) of the same files: ours %.0f ms, reference "
            "%.0f ms, ratio %.2f\n",
            int(Album().paths.size()), o->second, r->second, o->second / r->second);
    if (g_altReference > 0)
        std::printf("the same in %d alternate rounds: ours %.0f ms, reference %.0f ms, ratio %.2f\n", 6,
            g_altOurs, g_altReference, g_altOurs / g_altReference);
    (void)g_DesktopManager.m_db.CloseDatabase();
    return 0;
}
