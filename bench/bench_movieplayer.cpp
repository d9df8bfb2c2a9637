// The movie player on a 10-second 1080p H.264 clip with sound: Open to the
// first painted picture, against the frame grabber's Open and first GrabFrame
// alone (the least any first picture costs); and ExportQtMovieToAvi of its
// first 3 seconds, against the ffmpeg tool writing the same Motion JPEG of the
// same quality with the same sound. The ratios are printed at the end.
// And the longest hold of the window's thread after the first paint of a
// folder whose current item is that clip: the program started afresh in such
// an album, its preview showing the movie, against a plain Qt program showing
// the same folder's thumbnails and previewing the same movie with a
// QMediaPlayer of its own, and the program in the same album without the movie
// (what the rest of the start holds the window for on this machine under its
// load), the three started in turns.
#include "output/movieplayer/movieplayerwnd.h"
#include "output/videoconvert/videoconverter.h"
#include "platform/seams/seams.h"
#include "platform/ui/messagebox.h"
#include "platform/video/mediabackend.h"
#include "platform/video/videoframegrabber.h"
#include "store/system/userfolders.h"
#include "support/benchsupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <map>

namespace {

std::map<std::string, double> g_seconds;

// The process's resident memory in MiB, from the kernel's own count.
double ResidentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Lets the player's events through until its first picture came; false after
// 10 s without one.
bool WaitForPicture(const CMoviePlayerWnd& player)
{
    QElapsedTimer waited;
    waited.start();
    while (player.GetCurrentFrame().isNull()) {
        if (waited.elapsed() > 10000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The longest the window's thread stands still while the first movie of the
// process opens to its first picture, as the preview opens it (in the
// background, argument 0) and as an Open on the window's thread does it
// (argument 1): the largest gap between the ticks of a 1 ms timer. Only the
// first movie of a process loads the libraries, so each mode is run in a
// process of its own (--benchmark_filter=BM_FirstMovieWindowHold/0).
void BM_FirstMovieWindowHold(benchmark::State& state)
{
    const QString clip = benchsupport::Clip1080p();
    if (clip.isEmpty()) {
        state.SkipWithError("cannot make the clip");
        return;
    }
    double longest = 0;
    const double before = ResidentMiB();
    for (auto _ : state) {
        CMoviePlayerWnd player;
        player.resize(960, 605);
        player.Reset();
        player.show();
        QCoreApplication::processEvents();
        // The fonts of the player's texts are read at their first paint, which
        // in the program came long before with the window's other texts.
        {
            QImage page(400, 40, QImage::Format_RGB32);
            QPainter painter(&page);
            painter.setFont(player.font());
            painter.drawText(page.rect(), QStringLiteral("花火.mp4【停止中】"));
        }
        QElapsedTimer sinceTick;
        QTimer ticks;
        ticks.setInterval(1);
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            longest = std::max(longest, sinceTick.nsecsElapsed() / 1e6);
            sinceTick.start();
        });
        sinceTick.start();
        ticks.start();
        QTimer::singleShot(0, [&] {
            if (state.range(0) == 0)
                player.OpenInBackground(clip, QStringLiteral("mp4"), false, true);
            else
                (void)player.Open(clip, QStringLiteral("mp4"), false, true);
        });
        if (!WaitForPicture(player)) {
            state.SkipWithError("no picture came");
            return;
        }
        ticks.stop();
    }
    state.counters["longest_hold_ms"] = longest;
    state.counters["rss_before_mib"] = before;
    state.counters["rss_after_mib"] = ResidentMiB();
    std::printf("longest hold of the window's thread (%s): %.1f ms\n",
        state.range(0) == 0 ? "background open" : "open on the window's thread", longest);
}
BENCHMARK(BM_FirstMovieWindowHold)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_PlayerOpenToFirstPicture(benchmark::State& state)
{
    const QString clip = benchsupport::Clip1080p();
    if (clip.isEmpty()) {
        state.SkipWithError("cannot make the clip");
        return;
    }
    CMoviePlayerWnd player;
    player.resize(960, 605);
    player.Reset();
    player.show();
    QElapsedTimer timer;
    double total = 0;
    for (auto _ : state) {
        timer.start();
        if (!player.Open(clip, QStringLiteral("mp4"), false, true)) {
            state.SkipWithError("the player refused the clip");
            return;
        }
        if (!WaitForPicture(player)) {
            state.SkipWithError("no picture came");
            return;
        }
        player.repaint();
        total += timer.nsecsElapsed() / 1e9;
        state.PauseTiming();
        player.Close();
        player.Reset();
        state.ResumeTiming();
    }
    g_seconds["open"] = total / double(state.iterations());
}
BENCHMARK(BM_PlayerOpenToFirstPicture)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void BM_GrabberFirstFrame(benchmark::State& state)
{
    const QString clip = benchsupport::Clip1080p();
    if (clip.isEmpty()) {
        state.SkipWithError("cannot make the clip");
        return;
    }
    QElapsedTimer timer;
    double total = 0;
    for (auto _ : state) {
        timer.start();
        CVideoFrameGrabber grabber;
        if (!grabber.Open(clip) || !grabber.GrabFrame(0)) {
            state.SkipWithError("no frame");
            return;
        }
        total += timer.nsecsElapsed() / 1e9;
    }
    g_seconds["grabber"] = total / double(state.iterations());
}
BENCHMARK(BM_GrabberFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void BM_ExportFirstThreeSeconds(benchmark::State& state)
{
    const QString clip = benchsupport::Clip1080p();
    if (clip.isEmpty()) {
        state.SkipWithError("cannot make the clip");
        return;
    }
    CMoviePlayerWnd player;
    player.resize(960, 605);
    player.Reset();
    if (!player.Open(clip, QStringLiteral("mp4"), false, true)) {
        state.SkipWithError("the player refused the clip");
        return;
    }
    QTemporaryDir out;
    QElapsedTimer timer;
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        timer.start();
        if (!player.ExportQtMovieToAvi(out.path() + QStringLiteral("/%1.avi").arg(n++), -1, 3)) {
            state.SkipWithError("the export failed");
            return;
        }
        total += timer.nsecsElapsed() / 1e9;
    }
    g_seconds["export"] = total / double(state.iterations());
}
BENCHMARK(BM_ExportFirstThreeSeconds)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_FfmpegToolFirstThreeSeconds(benchmark::State& state)
{
    const QString clip = benchsupport::Clip1080p();
    if (clip.isEmpty()) {
        state.SkipWithError("cannot make the clip");
        return;
    }
    QTemporaryDir out;
    QElapsedTimer timer;
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        timer.start();
        if (!benchsupport::RunFfmpegToMjpegAvi(
                clip, QString(), 3, out.path() + QStringLiteral("/%1.avi").arg(n++)))
            state.SkipWithError("ffmpeg failed");
        total += timer.nsecsElapsed() / 1e9;
    }
    g_seconds["ffmpeg"] = total / double(state.iterations());
}
BENCHMARK(BM_FfmpegToolFirstThreeSeconds)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The longest wait of the window's events over the three seconds after the
// first paint of a start (the probe's "settled" line), in milliseconds; -1
// when the program ended or stalled before it.
double HoldAfterFirstPaint(const QString& program, const QStringList& args, const QProcessEnvironment& extra)
{
    QProcessEnvironment env = benchsupport::TheProgramHome().env;
    env.insert(extra);
    env.insert(QStringLiteral("ORRINDA_PAINT_PROBE"), QStringLiteral("freeze"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    QByteArray pending;
    double hold = -1;
    while (hold < 0 && p.waitForReadyRead(120000)) {
        pending += p.readAllStandardOutput();
        for (qsizetype nl; (nl = pending.indexOf('\n')) >= 0; pending.remove(0, nl + 1)) {
            const QList<QByteArray> words = pending.left(nl).split(' ');
            if (words.value(0) == "settled" && words.size() > 3)
                hold = words[3].toLongLong() / 1e6;
        }
    }
    p.kill();
    p.waitForFinished(10000);
    return hold;
}

// Rounds of three starts each: the program in the album whose current item is
// the movie, the plain program previewing it, and the program in the same
// album without the movie (what the window's thread holds for everything but
// the movie, on this machine under its load); the side that goes first turns
// every round.
void BM_MovieFolderHoldAfterFirstPaint(benchmark::State& state)
{
    const QString clip = benchsupport::Clip1080p();
    if (clip.isEmpty()) {
        state.SkipWithError("cannot make the clip");
        return;
    }
    static const benchsupport::ProgramAlbum album(QStringLiteral("movieshown"), 200, clip);
    static const benchsupport::ProgramAlbum without(QStringLiteral("nomovie"), 200);
    if (!album.ok || !without.ok) {
        state.SkipWithError("the album was not made");
        return;
    }
    const QString ours = benchsupport::BuildDir() + QStringLiteral("/src/orrinda");
    const QString plain = benchsupport::BuildDir() + QStringLiteral("/bench/plainthumblist");
    QProcessEnvironment plainMovie;
    plainMovie.insert(QStringLiteral("ORRINDA_PLAIN_MOVIE"), album.movieFile);
    const auto runOurs = [&](const benchsupport::ProgramAlbum& in) {
        benchsupport::CloseAlbumAsTheProgramDoes(in.dbPath);
        benchsupport::StartProgramInAlbum(in.dbPath, in.localName, in.albumDir);
        return HoldAfterFirstPaint(ours, {}, {});
    };
    const std::function<double()> sides[3] = {
        [&] { return runOurs(album); },
        [&] {
            return HoldAfterFirstPaint(plain, {album.dbPath, QString::number(album.folderNo)}, plainMovie);
        },
        [&] { return runOurs(without); },
    };
    std::vector<double> held[3], loads;
    int round = 0;
    for (auto _ : state) {
        const int first = round++ % 3;
        const double load = benchsupport::LoadAverage();
        double ms[3] = {};
        for (int k = 0; k < 3; ++k) {
            const int side = (first + k) % 3;
            ms[side] = sides[side]();
            if (ms[side] < 0) {
                state.SkipWithError(
                    side == 1 ? "the plain program did not settle" : "the program did not settle");
                return;
            }
        }
        for (int side = 0; side < 3; ++side)
            held[side].push_back(ms[side]);
        loads.push_back(load);
        std::printf("  round %d (side %d first): program %.1f ms / plain Qt player %.1f ms / program without "
                    "the movie %.1f ms (load %.1f)\n",
            round, first, ms[0], ms[1], ms[2], load);
    }
    if (loads.empty())
        return;
    double longest[3], median[3];
    for (int side = 0; side < 3; ++side) {
        longest[side] = *std::max_element(held[side].begin(), held[side].end());
        median[side] = benchsupport::Median(held[side]);
    }
    state.counters["project_ms"] = longest[0];
    state.counters["reference_ms"] = longest[1];
    state.counters["without_movie_ms"] = longest[2];
    state.counters["project_median_ms"] = median[0];
    state.counters["reference_median_ms"] = median[1];
    state.counters["without_movie_median_ms"] = median[2];
    state.counters["load"] = benchsupport::Median(loads);
    std::printf(
        "longest hold of the window's thread after the first paint of a folder whose current item is a "
        "1080p movie, over %zu rounds: longest %.1f ms / plain Qt player %.1f ms = %.2f, median %.1f ms "
        "/ %.1f ms = %.2f; the program without the movie: longest %.1f ms, median %.1f ms (load %.1f to "
        "%.1f)\n",
        loads.size(), longest[0], longest[1], longest[1] > 0 ? longest[0] / longest[1] : 0.0, median[0],
        median[1], median[1] > 0 ? median[0] / median[1] : 0.0, longest[2], median[2],
        *std::min_element(loads.begin(), loads.end()), *std::max_element(loads.begin(), loads.end()));
}
BENCHMARK(BM_MovieFolderHoldAfterFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(9);

} // namespace

int main(int argc, char** argv)
{
    // The private home of the program's starts (and of this process's own
    // profile), in the environment before anything reads it.
    (void)benchsupport::TheProgramHome();
    UseDefaultMediaBackend();
    QApplication app(argc, argv);
    g_ProgramDir
        = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../src")).absolutePath() + u'/';
    GetUserDataFolder(&g_UserDataDir);
    QDir().mkpath(g_UserDataDir);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    benchsupport::PrintSecondsRatio(g_seconds,
        "1080p H.264 to its first picture: player Open / grabber Open + GrabFrame", "open", "grabber");
    benchsupport::PrintSecondsRatio(g_seconds,
        "first 3 s of 1080p H.264 to Motion JPEG AVI: ExportQtMovieToAvi / ffmpeg tool", "export", "ffmpeg");
    return 0;
}
