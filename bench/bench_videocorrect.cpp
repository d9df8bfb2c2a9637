// Correcting a video: a 10-second 1080p H.264 video converted whole into Motion
// JPEG in AVI with "セピア" and with "ストロボ" by the video converter, against
// the ffmpeg tool with the same filter graph and JPEG quality; and the time to
// a ready preview sample (the first seconds under the conversion's progress
// dialog), against the ffmpeg tool converting the same seconds. The ratios are
// printed at the end.
#include "browser/rewrite/videoconversion.h"
#include "output/videoconvert/videoconverter.h"
#include "output/videoconvert/videoconverterfactory.h"
#include "platform/seams/seams.h"
#include "platform/ui/messagebox.h"
#include "store/system/userfolders.h"
#include "support/benchsupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

namespace {

std::map<std::string, double> g_seconds;
constexpr int kRate = 30;

// The converter itself, polled as the conversion polls it.
void Converter(benchmark::State& state, int effect, const char* key)
{
    const QString source = benchsupport::Clip1080p();
    if (source.isEmpty()) {
        state.SkipWithError("cannot make the video");
        return;
    }
    QTemporaryDir out;
    QElapsedTimer timer;
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        timer.start();
        CVideoConverter converter;
        if (!converter.Convert(source, out.path() + QStringLiteral("/%1.avi").arg(n++), 0, effect)) {
            state.SkipWithError("the conversion cannot be built");
            return;
        }
        converter.Run();
        while (!converter.PollComplete())
            QThread::msleep(5);
        if (!converter.ReachedEnd())
            state.SkipWithError("the conversion did not reach the end");
        converter.Cleanup();
        total += timer.nsecsElapsed() / 1e9;
    }
    g_seconds[key] = total / double(state.iterations());
}

// The ffmpeg tool with the converter's graph, JPEG quality and sound format;
// limit > 0 converts only that many seconds.
void Tool(benchmark::State& state, int effect, const char* key, int limit = 0)
{
    const QString source = benchsupport::Clip1080p();
    if (source.isEmpty()) {
        state.SkipWithError("cannot make the video");
        return;
    }
    const QString graph = QString::fromLatin1(CVideoConverter::EffectFilter(effect, kRate, 1));
    QTemporaryDir out;
    QElapsedTimer timer;
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        timer.start();
        if (!benchsupport::RunFfmpegToMjpegAvi(
                source, graph, limit, out.path() + QStringLiteral("/%1.avi").arg(n++)))
            state.SkipWithError("ffmpeg failed");
        total += timer.nsecsElapsed() / 1e9;
    }
    g_seconds[key] = total / double(state.iterations());
}

void BM_ConverterSepia(benchmark::State& state)
{
    Converter(state, 3, "sepia");
}
BENCHMARK(BM_ConverterSepia)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_FfmpegToolSepia(benchmark::State& state)
{
    Tool(state, 3, "sepia-ffmpeg");
}
BENCHMARK(BM_FfmpegToolSepia)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_ConverterStrobe(benchmark::State& state)
{
    Converter(state, 15, "strobe");
}
BENCHMARK(BM_ConverterStrobe)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_FfmpegToolStrobe(benchmark::State& state)
{
    Tool(state, 15, "strobe-ffmpeg");
}
BENCHMARK(BM_FfmpegToolStrobe)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The preview as the dialog builds it: the conversion of the first seconds
// under its own progress dialog, until the sample is ready.
void BM_PreviewSepia(benchmark::State& state)
{
    const QString source = benchsupport::Clip1080p();
    if (source.isEmpty()) {
        state.SkipWithError("cannot make the video");
        return;
    }
    VideoConverterFactory factory;
    ScopedSeams seams(SeamSet().set<IVideoConverterFactory>(&factory));
    QTemporaryDir out;
    QElapsedTimer timer;
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        timer.start();
        if (ConvertVideoFile(
                source, out.path() + QStringLiteral("/%1.avi").arg(n++), 0, 3, 1, QString(), nullptr)
            != 1)
            state.SkipWithError("the preview failed");
        total += timer.nsecsElapsed() / 1e9;
    }
    g_seconds["preview"] = total / double(state.iterations());
}
BENCHMARK(BM_PreviewSepia)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_FfmpegToolPreviewSepia(benchmark::State& state)
{
    Tool(state, 3, "preview-ffmpeg", 4);
}
BENCHMARK(BM_FfmpegToolPreviewSepia)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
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
    benchsupport::PrintSecondsRatio(
        g_seconds, "a 10 s 1080p video in sepia: converter / ffmpeg tool", "sepia", "sepia-ffmpeg");
    benchsupport::PrintSecondsRatio(
        g_seconds, "a 10 s 1080p video as strobe: converter / ffmpeg tool", "strobe", "strobe-ffmpeg");
    benchsupport::PrintSecondsRatio(g_seconds,
        "the preview sample in sepia, ready: conversion with its dialog / ffmpeg tool on 4 s", "preview",
        "preview-ffmpeg");
    return 0;
}
