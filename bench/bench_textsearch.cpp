// The text search's whole run over a generated album of 20,000 items in 40
// folders (titles, creators and comments of kanji, kana and ASCII) with a 3-word
// query, its 3,333 hits stored in the album's hit table, against what the album
// database alone would do: one SQLite query with LIKE on title, creator and
// comment for the same words over the same rows. The ratio is ours over the
// reference.
#include "platform/dao/daorecordset.h"
#include "platform/seams/seams.h"
#include "platform/ui/messagebox.h"
#include "search/textsearch/textsearch.h"
#include "store/db/albumdbfiles.h"
#include "store/db/dbdatabase.h"
#include "store/db/storedtext.h"
#include "store/desktop/desktopmanager.h"
#include "store/services/progress.h"
#include "store/system/userfolders.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <random>
#include <string>

namespace {

constexpr int kItems = 20000;
constexpr int kFolders = 40;

// Keyed by the bare function name and filled while the benchmarks run; main reads it afterwards
// for the ratio.
std::map<std::string, double> g_ms;

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // With repetitions the single runs are reported before their aggregates, so the median
        // overwrites them under the same key; without repetitions the one iteration run stays.
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                g_ms[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

// Answers at once with IDOK, so a message raised during a run cannot hold it up waiting for a
// click.
struct SilentSink final : IMessageSink {
    int Show(const MessageRequest&) override { return IDOK; }
};

struct QuietProgress final : IProgress {
    void SetRange(int, int) override { }
    void SetPos(int) override { }
    void SetText(const QString&) override { }
    int CheckCancel() override { return 0; }
    void SetWindowText(const QString&) override { }
};

// No piece, nor any joining of pieces, spells one of the kWords, so a hit can come only from a
// word inserted on purpose.
const char* const kPieces[] = {"東京", "京都", "旅行", "写真", "家族", "誕生日", "運動会", "桜", "海", "の",
    "と", "カメラ", "アルバム", "パーティー", "ｶﾒﾗ", "IMG_", "DSC", "2005", "photo", "Trip", " "};
const char* const kWords[] = {"夕焼け", "Sunset", "ｻﾝｾｯﾄ"};

struct Album {
    QTemporaryDir root{QDir::tempPath() + QStringLiteral("/orrinda-bench-XXXXXX")};
    bool ok = false;
    Album()
    {
        // The program directory is found from the running binary, not the working directory:
        // /b/bench/x gives /b/src/, with the trailing slash added by hand.
        const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
        g_ProgramDir = QDir(QFileInfo(exe).absolutePath() + QStringLiteral("/../src")).absolutePath() + u'/';
        g_UserDataDir = root.path() + QStringLiteral("/user/");
        QDir().mkpath(g_UserDataDir);
        const QString path = root.path() + QStringLiteral("/QF_desktop.mdb");
        if (CreateDesktopDB(path, QStringLiteral("Local001.mdb")))
            return;
        DesktopEntry e;
        e.Path = path;
        e.LocalDBName = QStringLiteral("Local001.mdb");
        const int no = g_DesktopManager.AddDesktopEntry(NK_LOCAL_ALBUM, e) + 1;
        g_DesktopManager.SetCurrentDesktop(NK_LOCAL_ALBUM, no, true);
        CdbDatabase& db = g_DesktopManager.m_db;
        if (!db.OpenDatabase(
                QStringLiteral("bench:user"), LocalDBPath(QStringLiteral("Local001.mdb")), path, false))
            return;
        // The fixed seed repeats the same album on each run with the same standard library. The
        // order of the text() calls matters too, since they all draw from this one generator.
        std::mt19937 rng(42);
        std::uniform_int_distribution<int> piece(0, int(std::size(kPieces)) - 1);
        auto text = [&](int pieces) {
            QString t;
            for (int i = 0; i < pieces; ++i)
                t += QString::fromUtf8(kPieces[piece(rng)]);
            return t;
        };
        // One transaction around all the inserts; otherwise SQLite would commit each of the 20,000
        // rows by itself.
        db.m_pWorkspace->BeginTrans();
        // The root row and the 39 after it make the 40 folders. The items below refer to them as 1
        // to 40 without reading any key back.
        db.Execute(QStringLiteral("INSERT INTO FolderMST (Path, Label, Desktop) VALUES ('', 'root', 1)"));
        for (int f = 1; f < kFolders; ++f)
            db.Execute(QStringLiteral("INSERT INTO FolderMST (Path, Label) VALUES (?, ?)"),
                DaoParams{QStringLiteral("folder%1").arg(f), QStringLiteral("folder%1").arg(f)});
        for (int i = 1; i <= kItems; ++i) {
            // Comments run from 4 to 23 pieces. Of the items divisible by six, 6 gets word 1, 12
            // gets word 2 and 18 gets word 0, then the cycle repeats.
            QString comment = text(4 + i % 20);
            // One item in six carries one of the words.
            if (i % 6 == 0)
                comment.insert(int(comment.size()) / 2, QString::fromUtf8(kWords[i % 18 / 6]));
            // Item 39 goes to folder 40 and item 40 to folder 1, which leaves 500 items in each
            // folder.
            db.Execute(
                QStringLiteral("INSERT INTO ItemMST (FolderNo, Title, ItemType, Ext, ItemDateTime, Creator, "
                               "Comment) VALUES (?, ?, 5, 'jpg', ?, ?, ?)"),
                DaoParams{1 + i % kFolders, EncodeDbText(text(2)), 45000.0 + i / 100.0, EncodeDbText(text(1)),
                    EncodeDbText(comment)});
        }
        db.m_pWorkspace->CommitTrans();
        // Reached only after the commit; the early returns above leave it false, and both
        // benchmarks then skip.
        ok = true;
    }
};

// Built on the first call and shared by both benchmarks, so they read the same rows. The temporary
// directory goes only at program exit, after main has closed the database.
Album& album()
{
    static Album a;
    return a;
}

SearchConditionData condition()
{
    SearchConditionData c;
    c.scope = 1;
    c.conditions = SearchConditionData::ConditionTitle | SearchConditionData::ConditionCreator
        | SearchConditionData::ConditionComment;
    for (const char* w : kWords)
        c.words << QString::fromUtf8(w);
    // Lists every folder that items were put in, so the search covers the same rows as the
    // reference, which has no folder filter.
    for (int f = 1; f <= kFolders; ++f)
        c.folderNos << quint32(f);
    return c;
}

int hitCount()
{
    CDaoRecordset rs(&g_DesktopManager.m_db);
    rs.Open(dbOpenSnapshot, QStringLiteral("SELECT count(*) FROM SearchHit"));
    return int(rs.GetFieldValue(0).ToInt64());
}

void BM_RunTextSearch(benchmark::State& state)
{
    // This first call may build the whole album; it stays ahead of the timed loop so that its cost
    // is not measured.
    if (!album().ok) {
        state.SkipWithError("cannot make the album");
        return;
    }
    const SearchConditionData c = condition();
    QuietProgress progress;
    for (auto _ : state)
        RunTextSearch(c, &progress);
    state.counters["hits"] = hitCount();
    // Items handled over all iterations divided by elapsed time: 10 iterations in 2 seconds would
    // show 100,000.
    state.counters["items/s"]
        = benchmark::Counter(double(state.iterations()) * kItems, benchmark::Counter::kIsRate);
}

void BM_SqliteLikeReference(benchmark::State& state)
{
    if (!album().ok) {
        state.SkipWithError("cannot make the album");
        return;
    }
    // Three words over three columns give nine LIKE terms joined by OR. Each pattern is appended
    // along with its term, which keeps the parameters in the order of the question marks.
    QString where;
    DaoParams params;
    for (const char* w : kWords) {
        for (const char* column : {"Title", "Creator", "Comment"}) {
            if (!where.isEmpty())
                where += QStringLiteral(" OR ");
            where += QString::fromLatin1(column) + QStringLiteral(" LIKE ?");
            params << (u'%' + QString::fromUtf8(w) + u'%');
        }
    }
    int hits = 0;
    for (auto _ : state) {
        // Opened inside the loop, so each iteration pays for running the query and fetching its
        // count.
        CDaoRecordset rs(&g_DesktopManager.m_db);
        rs.Open(dbOpenSnapshot, QStringLiteral("SELECT count(*) FROM ItemMST WHERE ") + where, params);
        hits = int(rs.GetFieldValue(0).ToInt64());
    }
    state.counters["hits"] = hits;
    state.counters["items/s"]
        = benchmark::Counter(double(state.iterations()) * kItems, benchmark::Counter::kIsRate);
}

} // namespace

// The unit set here is the one the reporter stores and main prints as ms. Renaming either function
// means changing the lookup strings in main.
BENCHMARK(BM_RunTextSearch)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SqliteLikeReference)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    // Runs as built, on a machine without a display too.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    static SilentSink sink;
    // Must come before the benchmarks run, as the album is first made inside them.
    RegisterSeams(SeamSet().set<IMessageSink>(&sink));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A benchmark filter can leave either name out, and a reference time of zero would break the
    // division; no ratio is printed then.
    const auto o = g_ms.find("BM_RunTextSearch"), r = g_ms.find("BM_SqliteLikeReference");
    if (o != g_ms.end() && r != g_ms.end() && r->second > 0)
        std::printf("text search of 20,000 items for 3 words with its hits stored, against one SQLite LIKE "
                    "query over the same rows: ours %.1f ms, reference %.1f ms, ratio %.2f\n",
            o->second, r->second, o->second / r->second);
    (void)g_DesktopManager.m_db.CloseDatabase();
    return 0;
}
