// The movie player on a 10-second 1080p H.264 clip with sound: Open to the
// first painted picture, against the frame grabber's Open and first GrabFrame
// alone (the least any first picture costs); and ExportQtMovieToAvi of its
// first 3 seconds, against the ffmpeg tool writing the same Motion JPEG of the
// same quality with the same sound. The ratios are printed at the end.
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
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

namespace {

std::map<std::string, double> g_seconds;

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

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    UseDefaultMediaBackend();
    QApplication app(argc, argv);
    g_ProgramDir
        = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../src")).absolutePath() + u'/';
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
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
