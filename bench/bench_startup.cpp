// Start-up with a big folder: from the start of the process to the first paint
// that shows every visible thumbnail, for the program over an album whose
// start-up folder holds 2,000 or 20,000 pictures with stored thumbnails,
// against a plain Qt program (bench/reference/plainthumblist.cpp) showing the
// same stored thumbnails in a QListView. Both run as child processes of this
// one, alternately, with the same private profile; each writes the monotonic
// clock at main() and at that paint. The time before main() (the libraries
// loaded at start) and each process's resident memory at the paint are
// printed too, and, scrolled page by page to the end of the folder, the
// resident memory after the scroll (the plain program scrolling as many pages
// as the program did). The plain program is given the size of
// the program's thumbnail view, the pitch of its cells and the size of its
// window, and each tells how many cells its first paint showed: both show the
// same cells in a window of the same size.
// After the first paint, each watches how long its window leaves a timer's
// events waiting over three seconds: the freeze the user would feel. Each of
// those starts finds the album closed as the program leaves it, so that the
// program's writes after the paint are the ones a user's start makes; a second
// case first removes 50 of the folder's files and adds 50 new pictures (over
// 2,000 items, a folder full already, 100 files go instead), so that the folder
// check after the paint has rows to remove and files to register.
#include "platform/dao/daodatabase.h"
#include "platform/dao/daoexception.h"
#include "platform/dao/daoworkspace.h"
#include "platform/settings/profile.h"
#include "store/db/albumdbfiles.h"
#include "store/desktop/desktopmanager.h"
#include "store/system/userfolders.h"
#include "support/benchsupport.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <map>
#include <unistd.h>

namespace {

qint64 MonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// An album whose top folder holds `count` pictures, each with a file (hard
// links of 16 small JPEGs) and a stored PNG thumbnail; closed again once made,
// since the program opens it exclusively.
struct StartAlbum : benchsupport::ProgramAlbum {
    explicit StartAlbum(int count)
        : ProgramAlbum(QStringLiteral("album%1").arg(count), count)
    {
    }

    // The album as the program leaves it at a normal end (see the shared
    // helper): each start is to find the album as a user's start finds it.
    void closeAsTheProgramDoes() const { benchsupport::CloseAlbumAsTheProgramDoes(dbPath); }

    // Other programs changed the folder since the last start: `count` of its
    // files are gone and as many new pictures came in. Each round takes other
    // files, so that every start finds as much to bring in step. false when
    // the disk could not be changed.
    // A folder past the limit of items a folder may hold (2,000 unless the user
    // lowers it) takes no new files: the program would tell the user so at
    // every start. There twice as many files go instead.
    bool changeOnDisk(int round, int count, int items) const
    {
        const bool full = items > 2000;
        const int gone = full ? 2 * count : count;
        for (int i = 0; i < gone; ++i) {
            const int no = items / 2 + round * gone + i;
            if (!QFile::remove(albumDir + QStringLiteral("/IMG_%1.jpg").arg(no, 5, 10, QLatin1Char('0'))))
                return false;
        }
        for (int i = 0; !full && i < count; ++i) {
            const QString added = albumDir + QStringLiteral("/NEW_%1_%2.jpg").arg(round).arg(i);
            const QString source = sources + QStringLiteral("/%1.jpg").arg(i % 16);
            if (!QFile::copy(source, added)) // a file of its own, as a camera's copy would be
                return false;
        }
        return true;
    }

    // The profile that makes the program start in this album's top folder.
    void makeCurrent() const { benchsupport::StartProgramInAlbum(dbPath, localName, albumDir); }
};

StartAlbum& AlbumOf(int count)
{
    static std::map<int, std::unique_ptr<StartAlbum>> albums;
    auto& a = albums[count];
    if (!a)
        a = std::make_unique<StartAlbum>(count);
    return *a;
}

// One start: the times from the spawn to "main" and to the last line asked
// for, and the resident memory on that line.
struct Start {
    qint64 toMainNs = 0, toLineNs = 0;
    long residentKiB = 0;
    // The longest delay of the window's events after the first paint.
    qint64 freezeNs = 0;
    // The pages scrolled to the end of the folder.
    int pages = -1;
    // What the paint showed: the cells in sight, then the view's width and
    // height, the cells' pitch across and down, and the window's width and
    // height.
    QStringList shown;
    bool ok = false;
};

Start RunOnce(
    const QString& program, const QStringList& args, const char* probe, const char* until, int pages = -1)
{
    QProcess p;
    QProcessEnvironment env = benchsupport::TheProgramHome().env;
    env.insert(QStringLiteral("ORRINDA_PAINT_PROBE"), QLatin1String(probe));
    if (pages >= 0)
        env.insert(QStringLiteral("ORRINDA_SCROLL_PAGES"), QString::number(pages));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    Start s;
    const qint64 spawn = MonotonicNs();
    p.start(program, args);
    QByteArray pending;
    while (p.waitForReadyRead(60000)) {
        pending += p.readAllStandardOutput();
        bool done = false;
        qsizetype nl = 0;
        while ((nl = pending.indexOf('\n')) >= 0) {
            const QList<QByteArray> words = pending.left(nl).split(' ');
            pending.remove(0, nl + 1);
            if (words.size() < 3)
                continue;
            const qint64 at = words[1].toLongLong();
            if (words[0] == "main")
                s.toMainNs = at - spawn;
            if (words[0] == "painted")
                for (qsizetype i = 3; i < words.size(); ++i)
                    s.shown << QString::fromLatin1(words[i]);
            if (words[0] == "settled" && words.size() > 3)
                s.freezeNs = words[3].toLongLong();
            if (words[0] == "scrolled" && words.size() > 3)
                s.pages = words[3].toInt();
            if (words[0] == until) {
                s.toLineNs = at - spawn;
                s.residentKiB = words[2].toLong();
                s.ok = true;
                done = true;
            }
        }
        if (done)
            break;
    }
    p.kill();
    p.waitForFinished(10000);
    return s;
}

void StartUp(benchmark::State& state, const char* probe, const char* until)
{
    const int count = int(state.range(0));
    StartAlbum& album = AlbumOf(count);
    if (!album.ok) {
        state.SkipWithError("album not made");
        return;
    }
    album.makeCurrent();
    const QString ours = benchsupport::BuildDir() + QStringLiteral("/src/orrinda");
    const QString plain = benchsupport::BuildDir() + QStringLiteral("/bench/plainthumblist");
    qint64 project = 0, reference = 0, projectMain = 0, referenceMain = 0;
    long projectKiB = 0, referenceKiB = 0;
    QString projectCells, referenceCells;
    int pages = -1;
    // The two take turns at going first, so that neither always finds the
    // caches warm or always meets the other's leftovers: the plain view takes
    // the size and the pages of ours from the round before when it goes first
    // (the first round has ours first, to learn them). An even number of
    // rounds gives each side first place as often.
    QStringList lastShown;
    int lastPages = -1;
    int round = 0;
    for (auto _ : state) {
        const bool plainFirst = round++ % 2 == 1 && lastPages >= 0;
        const auto plainRun = [&](const QStringList& shown, int scrolled) {
            // The plain view at the size of ours, with cells at the same pitch,
            // in a window of the size of ours, scrolling as many pages.
            return RunOnce(plain, QStringList{album.dbPath, QString::number(album.folderNo)} + shown.mid(1),
                probe, until, scrolled);
        };
        Start a, b;
        if (plainFirst) {
            b = plainRun(lastShown, lastPages);
            a = RunOnce(ours, {}, probe, until);
        } else {
            a = RunOnce(ours, {}, probe, until);
            b = plainRun(a.shown, a.pages);
        }
        lastShown = a.shown;
        lastPages = a.pages;
        if (!a.ok || !b.ok) {
            state.SkipWithError(a.ok ? "the plain program did not paint" : "the program did not paint");
            return;
        }
        if (a.pages != b.pages) {
            std::printf("pages scrolled: %d / %d\n", a.pages, b.pages);
            state.SkipWithError("the plain program did not scroll as many pages");
            return;
        }
        pages = a.pages;
        if (!a.shown.isEmpty()
            && (a.shown.size() != 7 || b.shown.value(0) != a.shown.value(0)
                || b.shown.mid(5) != a.shown.mid(5))) {
            std::printf("shown: %s / %s\n", qPrintable(a.shown.join(u' ')), qPrintable(b.shown.join(u' ')));
            state.SkipWithError("the plain program did not show the same cells in a window of the same size");
            return;
        }
        projectCells = a.shown.join(u' ');
        referenceCells = b.shown.join(u' ');
        project += a.toLineNs;
        reference += b.toLineNs;
        projectMain += a.toMainNs;
        referenceMain += b.toMainNs;
        projectKiB = std::max(projectKiB, a.residentKiB);
        referenceKiB = std::max(referenceKiB, b.residentKiB);
    }
    benchsupport::Report(state, project, reference);
    const double n = double(state.iterations());
    state.counters["project_main_ms"] = double(projectMain) / n / 1e6;
    state.counters["reference_main_ms"] = double(referenceMain) / n / 1e6;
    state.counters["project_MiB"] = double(projectKiB) / 1024.0;
    state.counters["reference_MiB"] = double(referenceKiB) / 1024.0;
    std::printf(
        "%s %d items: %.3f s / %.3f s = %.2f (before main %.0f / %.0f ms; resident %.0f / %.0f MiB)\n", until,
        count, double(project) / n / 1e9, double(reference) / n / 1e9,
        reference ? double(project) / double(reference) : 0.0, double(projectMain) / n / 1e6,
        double(referenceMain) / n / 1e6, projectKiB / 1024.0, referenceKiB / 1024.0);
    if (!projectCells.isEmpty())
        std::printf("shown (cells, view width and height, cell pitch, window width and height): %s / %s\n",
            qPrintable(projectCells), qPrintable(referenceCells));
    if (pages >= 0)
        std::printf("pages scrolled by each: %d\n", pages);
}

void BM_StartToVisibleThumbnails(benchmark::State& state)
{
    StartUp(state, "1", "painted");
}
BENCHMARK(BM_StartToVisibleThumbnails)
    ->Arg(2000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(6);

// From the start to the end of the folder scrolled page by page: the time is
// mostly the scroll, the memory what the scroll leaves resident.
void BM_StartAndScrollThrough(benchmark::State& state)
{
    StartUp(state, "scroll", "scrolled");
}
// The one-minute load average of the machine, as /proc/loadavg tells it.
double LoadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return -1.0;
    return file.readLine().split(' ').value(0).toDouble();
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// The window right after its first paint: the longest wait of a timer asked for
// every 5 ms over the next three seconds, against the plain program's from the
// same run. Each round starts both, one after the other, and prints both waits
// with the load they met; the end prints the median and the longest of each,
// as a machine's other work makes single rounds vary a lot. The time is the
// longest wait.
void FreezeAfterFirstPaint(benchmark::State& state, int changedFiles)
{
    const int count = int(state.range(0));
    StartAlbum& album = AlbumOf(count);
    if (!album.ok) {
        state.SkipWithError("album not made");
        return;
    }
    album.makeCurrent();
    const QString ours = benchsupport::BuildDir() + QStringLiteral("/src/orrinda");
    const QString plain = benchsupport::BuildDir() + QStringLiteral("/bench/plainthumblist");
    const QString what = changedFiles == 0 ? QString()
        : count > 2000                     ? QStringLiteral(", %1 files gone").arg(2 * changedFiles)
                                           : QStringLiteral(", %1 files gone and %1 new").arg(changedFiles);
    std::vector<double> project, reference, loads;
    static std::map<int, int> rounds; // per album, over every run of this process
    // Turns at going first as in StartUp; the plain view takes the size of
    // ours from the round before when it goes first.
    QStringList lastShown;
    int round = 0;
    for (auto _ : state) {
        if (changedFiles > 0 && !album.changeOnDisk(rounds[count]++, changedFiles, count)) {
            state.SkipWithError("the folder could not be changed");
            return;
        }
        const bool plainFirst = round++ % 2 == 1 && !lastShown.isEmpty();
        const auto plainRun = [&](const QStringList& shown) {
            album.closeAsTheProgramDoes();
            return RunOnce(plain, QStringList{album.dbPath, QString::number(album.folderNo)} + shown.mid(1),
                "freeze", "settled");
        };
        const double load = LoadAverage();
        Start a, b;
        if (plainFirst)
            b = plainRun(lastShown);
        album.closeAsTheProgramDoes();
        a = RunOnce(ours, {}, "freeze", "settled");
        if (!plainFirst)
            b = plainRun(a.shown);
        lastShown = a.shown;
        if (!a.ok || !b.ok) {
            state.SkipWithError(a.ok ? "the plain program did not settle" : "the program did not settle");
            return;
        }
        project.push_back(double(a.freezeNs) / 1e6);
        reference.push_back(double(b.freezeNs) / 1e6);
        loads.push_back(load);
        std::printf("  round %zu, %d items%s: %.1f ms / plain %.1f ms (load %.1f)\n", project.size(), count,
            qPrintable(what), project.back(), reference.back(), load);
    }
    if (project.empty())
        return;
    const double projectMax = *std::max_element(project.begin(), project.end());
    const double referenceMax = *std::max_element(reference.begin(), reference.end());
    const double projectMedian = Median(project), referenceMedian = Median(reference);
    state.counters["project_ms"] = projectMax;
    state.counters["reference_ms"] = referenceMax;
    state.counters["project_median_ms"] = projectMedian;
    state.counters["reference_median_ms"] = referenceMedian;
    state.counters["load"] = Median(loads);
    std::printf("freeze after the first paint, %d items%s over %zu rounds: longest %.1f ms / %.1f ms = %.2f, "
                "median %.1f ms / %.1f ms = %.2f (load %.1f to %.1f)\n",
        count, qPrintable(what), project.size(), projectMax, referenceMax,
        referenceMax > 0 ? projectMax / referenceMax : 0.0, projectMedian, referenceMedian,
        referenceMedian > 0 ? projectMedian / referenceMedian : 0.0,
        *std::min_element(loads.begin(), loads.end()), *std::max_element(loads.begin(), loads.end()));
}

void BM_FreezeAfterFirstPaint(benchmark::State& state)
{
    FreezeAfterFirstPaint(state, 0);
}
BENCHMARK(BM_FreezeAfterFirstPaint)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(6);

// The same start over a folder that other programs changed since the last one:
// the check after the paint removes the rows of the files that are gone and
// registers the new files, writing to the album while the window is shown.
void BM_FreezeAfterFirstPaintFolderChanged(benchmark::State& state)
{
    FreezeAfterFirstPaint(state, 50);
}
BENCHMARK(BM_FreezeAfterFirstPaintFolderChanged)
    ->Arg(2000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(6);

BENCHMARK(BM_StartAndScrollThrough)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    (void)benchsupport::TheProgramHome(); // the environment before anything reads it
    QApplication app(argc, argv);
    g_ProgramDir = QDir(benchsupport::BuildDir() + QStringLiteral("/src")).absolutePath() + u'/';
    GetUserDataFolder(&g_UserDataDir);
    QDir().mkpath(g_UserDataDir);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
