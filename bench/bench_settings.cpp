// Loading and saving every setting of the main frame (about 230 values of the
// profile section "Browser"), against plain QSettings reading and writing the same
// keys of the same file; the ratios are printed at the end.
#include "platform/settings/profile.h"
#include "platform/ui/messagebox.h"
#include "shell/settings/framesettings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>

namespace {

const QString kBrowser = QStringLiteral("Browser");

// Seconds per iteration under the names "load", "plainRead", "save" and "plainWrite"; main forms
// the ratios from these after the benchmarks have run.
std::map<std::string, double> g_perIteration;

// The library may call a benchmark function several times with growing iteration counts. Each call
// overwrites the entry, so the last run's figure stays: 0.5 s over 1000 iterations is kept as
// 0.0005.
void Record(benchmark::State& state, const char* name, double seconds)
{
    if (state.iterations() > 0)
        g_perIteration[name] = seconds / double(state.iterations());
}

// The keys a close writes, with the texts stored for them.
const std::vector<std::pair<QString, QVariant>>& storedKeys()
{
    // Filled once, by the first call; later calls return the same list, even after the save
    // benchmarks have changed the file.
    static const std::vector<std::pair<QString, QVariant>> keys = [] {
        MainFrameSettings s;
        LoadFrameSettings(s);
        // A new profile has no file yet, so the settings just loaded are saved first to give the
        // reader below keys to find.
        SaveFrameSettings(s);
        QSettings raw(Profile().fileName(), QSettings::IniFormat);
        raw.beginGroup(kBrowser);
        std::vector<std::pair<QString, QVariant>> out;
        // Inside the group the names come without their section, so it is put back: ExportComp
        // becomes Browser/ExportComp, which a QSettings with no open group can look up.
        for (const QString& k : raw.childKeys())
            out.emplace_back(kBrowser + u'/' + k, raw.value(k));
        return out;
    }();
    return keys;
}

void BM_LoadAllGroups(benchmark::State& state)
{
    // Called for its side effect: the file is filled before the timer runs.
    storedKeys();
    QElapsedTimer timer;
    double total = 0;
    for (auto _ : state) {
        timer.start();
        MainFrameSettings s;
        LoadFrameSettings(s);
        benchmark::DoNotOptimize(s);
        total += timer.nsecsElapsed() / 1e9;
    }
    Record(state, "load", total);
}

void BM_PlainQSettingsRead(benchmark::State& state)
{
    const auto& keys = storedKeys();
    // Opened once outside the timed part, so each round counts the lookups and conversions but not
    // the construction.
    QSettings plain(Profile().fileName(), QSettings::IniFormat);
    QElapsedTimer timer;
    double total = 0;
    for (auto _ : state) {
        timer.start();
        int sum = 0;
        for (const auto& [key, value] : keys) {
            const QVariant v = plain.value(key);
            bool ok = false;
            // Parsing each text as a number stands in for the conversion a typed load needs; a
            // text that is no number adds 0.
            sum += v.toString().toInt(&ok);
            benchmark::DoNotOptimize(ok);
        }
        benchmark::DoNotOptimize(sum);
        total += timer.nsecsElapsed() / 1e9;
    }
    Record(state, "plainRead", total);
}

void BM_SaveAllGroups(benchmark::State& state)
{
    storedKeys();
    MainFrameSettings s;
    LoadFrameSettings(s);
    QElapsedTimer timer;
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        // A changed value, so that every round really writes the file.
        s.ExportComp = ++n;
        timer.start();
        benchmark::DoNotOptimize(SaveFrameSettings(s));
        total += timer.nsecsElapsed() / 1e9;
    }
    Record(state, "save", total);
}

void BM_PlainQSettingsWrite(benchmark::State& state)
{
    const auto& keys = storedKeys();
    QSettings plain(Profile().fileName(), QSettings::IniFormat);
    QElapsedTimer timer;
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        timer.start();
        for (const auto& [key, value] : keys)
            plain.setValue(key, value);
        // Set after the loop, so that an ExportComp among the stored keys cannot put the old value
        // back over the count.
        plain.setValue(kBrowser + QStringLiteral("/ExportComp"), ++n);
        // setValue only changes memory; without sync the write to disk would fall outside the
        // timed part.
        plain.sync();
        total += timer.nsecsElapsed() / 1e9;
    }
    Record(state, "plainWrite", total);
}

BENCHMARK(BM_LoadAllGroups)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainQSettingsRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveAllGroups)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainQSettingsWrite)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // A private settings folder: the measurement never touches the user's profile.
    QTemporaryDir home;
    // These variables must be set before QApplication is constructed and the profile is first
    // used, as they are read then.
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TZ", "JST-9");
    QApplication app(argc, argv);
    // No box may wait for a click in a measurement.
    struct Dismiss final : IMessageSink {
        int Show(const MessageRequest&) override { return IDOK; }
    };
    static Dismiss dismiss;
    RegisterSeams(SeamSet().set<IMessageSink>(&dismiss));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A benchmark left out by a filter has no entry and counts as 0.0, which also keeps the
    // divisions below from dividing by zero.
    const auto at = [](const char* k) { return g_perIteration.count(k) ? g_perIteration[k] : 0.0; };
    std::printf("keys: %zu\n", storedKeys().size());
    if (at("plainRead") > 0)
        std::printf("load of all groups / plain QSettings reads:  %.2f\n", at("load") / at("plainRead"));
    if (at("plainWrite") > 0)
        std::printf("save of all groups / plain QSettings writes: %.2f\n", at("save") / at("plainWrite"));
    return 0;
}
