// The keyword engine: compiling a 30-word query with both variant options, and
// matching 20,000 item texts (40 to 1,023 bytes of kanji, kana and ASCII) against
// a 3-word query. The reference is what a Qt program would otherwise do: the same
// texts in UTF-16 searched with QString::contains(..., Qt::CaseInsensitive) for
// every spelling the engine expanded the words into. The ratio is ours over the
// reference (below 1 means faster).
#include "platform/text/cp932.h"
#include "search/keyword/kwengine.h"

#include <QString>
#include <QStringList>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Both matching benchmarks read one shared corpus that holds each text as CP932 bytes and as a
// QString. They also compile the same query, one to run the engine and the other only to obtain
// the spellings to search for. The reporter stores each benchmark's time in g_ns while the library
// runs, and main reads the two matching times back afterwards, so the ratio can only be printed
// once the run is over. The compile benchmark stands apart and uses neither the corpus nor the
// ratio.
constexpr int kTexts = 20000;

// Keyed by the bare function name. The values are in the unit each benchmark was registered with,
// so two entries can be compared only if their units agree.
std::map<std::string, double> g_ns;

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // With repetitions, the single runs overwrite one another and the median, reported after
        // them, is what stays.
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                g_ns[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

const char* const kPieces[] = {
    "東京",
    "京都",
    "旅行",
    "写真",
    "家族",
    "誕生日",
    "運動会",
    "桜",
    "海",
    "山",
    "の",
    "と",
    "で",
    "は",
    "カメラ",
    "デジカメ",
    "アルバム",
    "パーティー",
    "キャンプ",
    "ｶﾒﾗ",
    "ｽﾅｯﾌﾟ",
    "IMG_",
    "DSC",
    "2005",
    "photo",
    "Trip",
    " ",
    "、",
    "。",
    "（",
    "）",
    "ー",
    "夏休み",
    "花火",
    "ドライブ",
    "子供",
    "犬",
    "猫",
};

struct Corpus {
    std::vector<std::string> cp932;
    std::vector<QString> utf16;
    qint64 bytes = 0;
    Corpus()
    {
        // The fixed seed gives the same texts on every run, so timings and hit counts can be
        // compared between runs.
        std::mt19937 rng(41);
        std::uniform_int_distribution<int> length(40, 1023);
        // The distribution includes its upper bound, hence the minus one.
        std::uniform_int_distribution<int> piece(0, int(std::size(kPieces)) - 1);
        for (int i = 0; i < kTexts; ++i) {
            const int want = length(rng);
            QString text;
            std::string bytes;
            for (;;) {
                const QString p = QString::fromUtf8(kPieces[piece(rng)]);
                const QByteArray b = cp932::encode(p);
                // The first piece that would overshoot ends the text, so a text may be shorter
                // than the length drawn for it.
                if (int(bytes.size() + size_t(b.size())) > want)
                    break;
                text += p;
                bytes.append(b.constData(), size_t(b.size()));
            }
            // A third of the texts carry one of the searched words somewhere.
            if (i % 3 == 0) {
                static const char* const words[] = {"Sunset", "ｻﾝｾｯﾄ", "夕焼け"};
                // Here i % 9 is 0, 3 or 6, which gives index 0, 1 or 2, so the three words take
                // turns.
                const QString w = QString::fromUtf8(words[i % 9 / 3]);
                const QByteArray b = cp932::encode(w);
                // The loop leaves cut at the last character start before the middle. For three
                // two-byte characters, at is 3, k goes 0, 2, 4 and cut is 2, whereas cutting at 3
                // would split the second character.
                const size_t at = bytes.size() / 2;
                size_t cut = 0;
                // Insert between whole characters.
                for (size_t k = 0; k < bytes.size() && k < at;
                     k += cp932::isLeadByte(static_cast<unsigned char>(bytes[k])) ? 2 : 1)
                    cut = k;
                bytes.insert(cut, b.constData(), size_t(b.size()));
                // Decoding the finished bytes keeps the UTF-16 copy equal to the CP932 one after
                // the insertion.
                text = cp932::decode(bytes.data(), qsizetype(bytes.size()));
            }
            // The size must be added before the next line moves the string away.
            this->bytes += qint64(bytes.size());
            cp932.push_back(std::move(bytes));
            utf16.push_back(text);
        }
    }
};

const Corpus& corpus()
{
    // Built on the first call, which both benchmarks make before their timed loops, and then
    // reused however often the library calls them again.
    static const Corpus c;
    return c;
}

const char* kThreeWords = "sunset #OR# ｻﾝｾｯﾄ #OR# 夕焼け";

std::string sjis(const char* utf8)
{
    return cp932::encode(QString::fromUtf8(utf8)).toStdString();
}

std::unique_ptr<KwEngine> compiledEngine(const std::string& query)
{
    auto e = std::make_unique<KwEngine>();
    e->setOptions(0, 0, 128, 3, 1, 1, 100);
    e->addChar(13, 0);
    e->addChar(10, 0);
    e->compile(query.c_str(), nullptr, nullptr, nullptr);
    return e;
}

void BM_CompileThirtyWords(benchmark::State& state)
{
    QStringList words;
    // The number keeps words distinct when the first 20 pieces come round again: i = 0 gives 東京0,
    // i = 1 gives 京都1abc and i = 20 gives 東京20.
    for (int i = 0; i < 30; ++i)
        words << QString::fromUtf8(kPieces[i % 20]) + QString::number(i)
                + (i % 2 ? QStringLiteral("abc") : QString());
    const std::string query = cp932::encode(words.join(QStringLiteral(" #OR# "))).toStdString();
    auto e = std::make_unique<KwEngine>();
    e->setOptions(0, 0, 128, 3, 1, 1, 100);
    int terms = 0;
    for (auto _ : state) {
        // The same engine is compiled again in every iteration, so the time includes replacing the
        // previous query.
        benchmark::DoNotOptimize(e->compile(query.c_str(), nullptr, nullptr, nullptr));
        terms = e->termCount(0);
    }
    state.counters["terms"] = terms;
}

void BM_KeywordMatch(benchmark::State& state)
{
    const Corpus& c = corpus();
    auto e = compiledEngine(sjis(kThreeWords));
    int hits = 0;
    KwHitRecord hit;
    for (auto _ : state) {
        // Reset for each pass, so the counter shows the hits of one pass whatever the iteration
        // count.
        hits = 0;
        for (const std::string& t : c.cp932) {
            e->beginText(1, 1);
            hits += e->matchText(t.c_str(), &hit);
            e->endText();
        }
    }
    state.counters["hits"] = hits;
    // The rate divides by elapsed time: 10 iterations of 50 ms give 200,000 texts in 0.5 s, or
    // 400,000 per second.
    state.counters["texts/s"]
        = benchmark::Counter(double(state.iterations()) * kTexts, benchmark::Counter::kIsRate);
    state.SetBytesProcessed(state.iterations() * c.bytes);
}

void BM_QStringContainsReference(benchmark::State& state)
{
    const Corpus& c = corpus();
    auto e = compiledEngine(sjis(kThreeWords));
    QStringList variants;
    // The spellings are decoded before timing starts, so the reference pays only for searching.
    for (int k = 0; k < e->termCount(0); ++k)
        variants << cp932::decode(e->term(0, k).text, qsizetype(strlen(e->term(0, k).text)));
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const QString& t : c.utf16) {
            for (const QString& v : variants) {
                if (t.contains(v, Qt::CaseInsensitive)) {
                    ++hits;
                    // A text counts once however many spellings it contains; a text without a hit
                    // costs a search for every spelling.
                    break;
                }
            }
        }
    }
    state.counters["hits"] = hits;
    state.counters["variants"] = int(variants.size());
    state.counters["texts/s"]
        = benchmark::Counter(double(state.iterations()) * kTexts, benchmark::Counter::kIsRate);
    // Counts the CP932 bytes although UTF-16 is searched, so both throughputs refer to the same
    // amount of text.
    state.SetBytesProcessed(state.iterations() * c.bytes);
}

void printRatio(const char* what, const char* ours, const char* reference)
{
    const auto o = g_ns.find(ours), r = g_ns.find(reference);
    // Prints nothing if either benchmark was filtered out or has no positive reference time. The
    // ms labels rely on both being registered in milliseconds.
    if (o != g_ns.end() && r != g_ns.end() && r->second > 0)
        std::printf("%s: ours %.1f ms, reference %.1f ms, ratio %.2f\n", what, o->second, r->second,
            o->second / r->second);
}

} // namespace

BENCHMARK(BM_CompileThirtyWords)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeywordMatch)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QStringContainsReference)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatio("matching 20,000 texts against 3 words with their variants, against QString::contains",
        "BM_KeywordMatch", "BM_QStringContainsReference");
    return 0;
}
