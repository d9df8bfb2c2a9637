// Thumbnails of camera JPEGs (4000 x 3000, the free photographs' detail with
// a sensor's grain) that carry no EXIF thumbnail (so that the whole picture is
// decoded), against the vipsthumbnail tool on the same files, single thread
// each; and the thumbnails of a folder of camera-like clips (1080p H.264 at
// 29.97 frames a second with stereo AAC sound, a key frame every second)
// against the ffmpeg command a user would run for them (one process for the
// folder, each clip's frame at one second scaled to the thumbnail's size,
// threads inside a frame as ours), and against the grabs of their frames
// alone. Ours and the reference run in alternate
// rounds of one benchmark, the order turned each round, so that both meet the
// same load; medians and ratios are printed at the end with the load average.
//
// And the first video thumbnail of a process against a warm one in that
// process and the ffmpeg command, made by the program itself started afresh in
// an album each time (bench/support: a private home and profile; the paint
// probe makes the thumbnails after the first paint): in an album without a
// movie, which loads nothing ahead, and in an album whose folder shown holds
// the clip, where the listing starts the video libraries' load before the
// paint and the rest of the warming follows the paint, with the thumbnail
// asked at once after the paint or a second later (each start says whether
// the libraries were loaded when its first thumbnail began); and the
// program's resident memory at the paint and three seconds later in both
// albums. Without the ffmpeg program the video benchmarks are skipped with a
// note.
#include "../tests/support/camerafaults.h"
#include "pipeline/import/storageformat.h"
#include "pipeline/thumbnails/itemthumbnail.h"
#include "platform/video/ffmpeglibs.h"
#include "platform/video/videoframegrabber.h"
#include "store/records/records.h"
#include "store/system/userfolders.h"
#include "support/benchsupport.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kFiles = 20;
// Clips whose thumbnails each side makes in one round.
constexpr int kClips = 10;

struct Fixture {
    QTemporaryDir dir;
    QStringList jpegs;
    QString video;
    QStringList clips;

    Fixture()
    {
        // Camera pictures: a photograph's own detail over 4000 x 3000, the
        // sensor's grain and a camera's JPEG.
        const char* const photos[] = {"astronaut.png", "chelsea.png", "coffee.png", "rocket.jpg",
            "camera.png", "brick.png", "grass.png", "gravel.png"};
        for (int i = 0; i < kFiles; ++i) {
            const QImage img = camerafaults::Picture4000(
                camerafaults::Picture640(QString::fromLatin1(photos[i % 8]), (i / 8) % 3));
            if (img.isNull())
                qFatal("bench pictures: the photographs of tests/data/photos cannot be read");
            const QString path = dir.path() + QStringLiteral("/photo%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly) || f.write(camerafaults::CameraJpeg(img, quint32(i + 1))) <= 0)
                qFatal("bench pictures: cannot write %s", qPrintable(path));
            jpegs << path;
        }
        video = dir.path() + QStringLiteral("/MOV_0001.mp4");
        QProcess p;
        p.start(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")),
            {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("testsrc2=s=1920x1080:r=30000/1001:d=10"), QStringLiteral("-f"),
                QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("sine=f=440:sample_rate=48000:d=10"), QStringLiteral("-ac"),
                QStringLiteral("2"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
                QStringLiteral("-preset"), QStringLiteral("veryfast"), QStringLiteral("-profile:v"),
                QStringLiteral("high"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                QStringLiteral("-g"), QStringLiteral("30"), QStringLiteral("-bf"), QStringLiteral("2"),
                QStringLiteral("-b:v"), QStringLiteral("16M"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                QStringLiteral("-b:a"), QStringLiteral("192k"), video});
        p.waitForFinished(120000);
        // The clip under several names, as a folder of a camera's clips.
        for (int i = 0; i < kClips; ++i) {
            const QString name
                = dir.path() + QStringLiteral("/MOV_%1.mp4").arg(i + 2, 4, 10, QLatin1Char('0'));
            QFile::link(video, name);
            clips << name;
        }
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

bool OurJpegThumbnails(const QStringList& files)
{
    ItemData item;
    item.ItemNo = 1;
    item.ItemType = IT_PICTURE;
    item.Ext = QStringLiteral("jpg");
    for (const QString& path : files) {
        ThumbData thumb;
        InitThumbData(&thumb);
        if (!MakeItemThumbnail(1, &thumb, item, path, 0.0, false))
            return false;
        benchmark::DoNotOptimize(thumb.ThumbData.data());
    }
    return true;
}

// The reference a user would run for thumbnails of a folder of photographs:
// vipsthumbnail over the same files, on one thread as ours.
bool VipsThumbnails(const QString& tool, const QStringList& files, const QString& outDir)
{
    QStringList args{QStringLiteral("--size"), QStringLiteral("210"), QStringLiteral("-o"),
        outDir + QStringLiteral("/%s.png")};
    args += files;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VIPS_CONCURRENCY"), QStringLiteral("1"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(tool, args);
    return p.waitForFinished(300000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void BM_JpegThumbnailsAgainstVipsAlternated(benchmark::State& state)
{
    Fixture& f = fixture();
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("vipsthumbnail"));
    if (tool.isEmpty()) {
        state.SkipWithError("vipsthumbnail not installed");
        return;
    }
    const QString out = f.dir.path() + QStringLiteral("/vips");
    QDir().mkpath(out);
    benchsupport::Alternate(state, "jpeg",
        {[&] { return OurJpegThumbnails(f.jpegs); }, [&] { return VipsThumbnails(tool, f.jpegs, out); }});
}
BENCHMARK(BM_JpegThumbnailsAgainstVipsAlternated)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(8);

bool OurVideoThumbnail(const QString& video)
{
    ItemData item;
    item.ItemNo = 1;
    item.ItemType = IT_VIDEO;
    item.Ext = QStringLiteral("mpg"); // the frame-grabber route, whatever the container
    ThumbData thumb;
    InitThumbData(&thumb);
    if (!MakeItemThumbnail(1, &thumb, item, video, 0.0, false))
        return false;
    benchmark::DoNotOptimize(thumb.ThumbData.data());
    return true;
}

bool GrabFrame(const QString& video)
{
    CVideoFrameGrabber grabber;
    return grabber.Open(video) && grabber.GrabFrame(0);
}

// The ffmpeg program run as a user would for a thumbnail of one video, a whole
// process: the reference of the program's own first thumbnail, itself
// started afresh.
bool FfmpegCommandThumbnail(const QString& tool, const QString& video, const QString& out)
{
    QProcess p;
    p.start(tool,
        {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
            QStringLiteral("-y"), QStringLiteral("-ss"), QStringLiteral("1"), QStringLiteral("-i"), video,
            QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-vf"),
            QStringLiteral("scale=210:-2"), out});
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The reference: the ffmpeg program run as a user would for the thumbnails of
// a folder of clips, one process for them all (so that its start is shared as
// our program's is): each clip's frame at one second, scaled to our
// thumbnail's longer side, written as a JPEG file; its decoders use threads
// inside a frame only, as the frame grabber's do for a frame near a key frame.
// Each input is read for a tenth of a second past the seek: the tool goes on
// reading every input until the last output is done, which would otherwise
// decode the whole of each clip.
bool FfmpegCommandThumbnails(const QString& tool, const QStringList& clips, const QString& outDir)
{
    QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
        QStringLiteral("-y")};
    for (const QString& clip : clips)
        args << QStringLiteral("-ss") << QStringLiteral("1") << QStringLiteral("-t") << QStringLiteral("0.1")
             << QStringLiteral("-thread_type") << QStringLiteral("slice") << QStringLiteral("-i") << clip;
    for (int i = 0; i < clips.size(); ++i)
        args << QStringLiteral("-map") << QStringLiteral("%1:v:0").arg(i) << QStringLiteral("-frames:v")
             << QStringLiteral("1") << QStringLiteral("-vf") << QStringLiteral("scale=210:-2")
             << outDir + QStringLiteral("/%1.jpg").arg(i);
    QProcess p;
    p.start(tool, args);
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Our thumbnails of the clips, in turns with the ffmpeg command making the
// same thumbnails and with the grabs of their frames alone (the part of ours
// that is the library's work).
void BM_VideoThumbnailAgainstFfmpegAlternated(benchmark::State& state)
{
    Fixture& f = fixture();
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (tool.isEmpty() || !QFileInfo::exists(f.video)) {
        state.SkipWithError("the ffmpeg program is not installed");
        return;
    }
    // Warmed up first: the first grabs of a run start the decoder's threads cold.
    for (int i = 0; i < 3; ++i)
        if (!GrabFrame(f.video)) {
            state.SkipWithError("no frame");
            return;
        }
    const QString out = f.dir.path() + QStringLiteral("/ffmpeg-thumbs");
    QDir().mkpath(out);
    const auto each = [&f](const std::function<bool(const QString&)>& one) {
        for (const QString& clip : f.clips)
            if (!one(clip))
                return false;
        return true;
    };
    benchsupport::Alternate(state, "video",
        {[&] { return each(OurVideoThumbnail); }, [&] { return FfmpegCommandThumbnails(tool, f.clips, out); },
            [&] { return each(GrabFrame); }});
}
BENCHMARK(BM_VideoThumbnailAgainstFfmpegAlternated)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

// The first video thumbnail of a process and a warm one (the median of the
// last of several after it), made by the program itself, started afresh each
// time in an album's top folder: its paint probe makes the thumbnails after
// the first paint that shows every visible cell's picture and writes their
// times, so that everything the program does from its start to that paint
// (the album opened, the folder listed, the video libraries loaded ahead when
// the listing finds a movie) runs as it does for a user.
struct FirstTimes {
    std::vector<double> firstMs, warmMs, paintMs, ratio, ffmpegMs;
    double loadBefore = -1, loadAfter = -1; // one-minute load average around the processes
    int loadedBefore = 0; // processes whose libraries were loaded when the first thumbnail began
};
// Where the album holds the movie (MovieIn) and the time the thumbnail is
// asked after the paint.
enum MovieIn { kNoMovie, kFolderShown, kOtherFolder };
std::map<std::pair<int, int>, FirstTimes> g_first;

// The albums the program starts in: 200 pictures in the top folder shown, and
// the clip as the first item there, in another folder or not at all.
benchsupport::ProgramAlbum& StartAlbum(int movieIn)
{
    static std::map<int, std::unique_ptr<benchsupport::ProgramAlbum>> albums;
    auto& album = albums[movieIn];
    if (!album)
        album = std::make_unique<benchsupport::ProgramAlbum>(QStringLiteral("album%1").arg(movieIn), 200,
            movieIn == kNoMovie ? QString() : fixture().video,
            movieIn == kOtherFolder ? QStringLiteral("movies") : QString());
    return *album;
}

// The words of the probe's lines, by their first word, up to the line `until`;
// empty when the program ended or stalled before it.
std::map<QByteArray, QList<QByteArray>> RunProgram(
    const benchsupport::ProgramAlbum& album, const QProcessEnvironment& extra, const QByteArray& until)
{
    benchsupport::CloseAlbumAsTheProgramDoes(album.dbPath);
    benchsupport::StartProgramInAlbum(album.dbPath, album.localName, album.albumDir);
    QProcessEnvironment env = benchsupport::TheProgramHome().env;
    env.insert(extra);
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    std::map<QByteArray, QList<QByteArray>> lines;
    lines["spawn"] = {QByteArray::number(qint64(benchsupport::NowMs() * 1e6))};
    p.start(benchsupport::BuildDir() + QStringLiteral("/src/orrinda"), {});
    QByteArray pending;
    while (!lines.contains(until) && p.waitForReadyRead(120000)) {
        pending += p.readAllStandardOutput();
        for (qsizetype nl; (nl = pending.indexOf('\n')) >= 0; pending.remove(0, nl + 1)) {
            const QList<QByteArray> words = pending.left(nl).split(' ');
            lines[words.value(0)] = words.mid(1);
        }
    }
    p.kill();
    p.waitForFinished(10000);
    if (!lines.contains(until))
        lines.clear();
    return lines;
}

void BM_FirstVideoThumbnailFreshProcess(benchmark::State& state)
{
    Fixture& f = fixture();
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (tool.isEmpty() || !QFileInfo::exists(f.video)) {
        state.SkipWithError("the ffmpeg program is not installed");
        return;
    }
    const int movieIn = int(state.range(0));
    const int lookMs = int(state.range(1));
    const benchsupport::ProgramAlbum& album = StartAlbum(movieIn);
    if (!album.ok) {
        state.SkipWithError("the album was not made");
        return;
    }
    // The album's movie, or the clip from outside an album without one (as
    // an import would make its thumbnail).
    QProcessEnvironment probe;
    probe.insert(QStringLiteral("ORRINDA_PAINT_PROBE"), QStringLiteral("video"));
    probe.insert(QStringLiteral("ORRINDA_PROBE_VIDEO"), movieIn == kNoMovie ? f.video : album.movieFile);
    probe.insert(QStringLiteral("ORRINDA_PROBE_VIDEO_AFTER_MS"), QString::number(lookMs));
    const QString out = f.dir.path() + QStringLiteral("/ffmpeg-first.jpg");
    FirstTimes& times = g_first[{movieIn, lookMs}];
    times = FirstTimes();
    times.loadBefore = benchsupport::LoadAverage();
    for (auto _ : state) {
        // The ffmpeg command in turn with each start, before it or after it:
        // a fresh process for one thumbnail too, under the same load.
        const auto reference = [&] {
            const double r0 = benchsupport::NowMs();
            if (FfmpegCommandThumbnail(tool, f.video, out))
                times.ffmpegMs.push_back(benchsupport::NowMs() - r0);
        };
        const bool referenceFirst = state.iterations() % 2 == 1;
        if (referenceFirst)
            reference();
        const auto lines = RunProgram(album, probe, "video");
        if (lines.empty() || !lines.contains("painted")) {
            state.SkipWithError("the program made no thumbnail after its paint");
            return;
        }
        const QList<QByteArray>& video = lines.at("video");
        const double first = video.value(2).toDouble(), warm = video.value(3).toDouble();
        if (first <= 0 || warm <= 0) {
            state.SkipWithError("the program's thumbnail failed");
            return;
        }
        state.SetIterationTime(first / 1e3);
        times.firstMs.push_back(first);
        times.warmMs.push_back(warm);
        times.paintMs.push_back(
            double(lines.at("painted").value(0).toLongLong() - lines.at("spawn").value(0).toLongLong())
            / 1e6);
        times.ratio.push_back(first / warm);
        times.loadedBefore += video.value(4) == "1" ? 1 : 0;
        if (!referenceFirst)
            reference();
    }
    times.loadAfter = benchsupport::LoadAverage();
}
// An album without a movie shown (nothing is loaded ahead), the clip's
// thumbnail asked a second after the paint; an album whose folder shown holds
// the movie, its thumbnail asked at the turn of the event loop right after the
// paint and a second later; an album holding the movie in another folder than
// the one shown, its thumbnail asked a second after the paint.
BENCHMARK(BM_FirstVideoThumbnailFreshProcess)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(8)
    ->Args({kNoMovie, 1000})
    ->Args({kFolderShown, 0})
    ->Args({kFolderShown, 1000})
    ->Args({kOtherFolder, 1000});

// The program's resident memory at its first paint and three seconds later,
// started in the album without a movie and in the one holding it: what the
// video libraries cost where a video may be asked for, and that nothing is
// loaded where none can.
std::map<int, std::pair<std::vector<double>, std::vector<double>>> g_resident;

void BM_ResidentAfterPaint(benchmark::State& state)
{
    const int movieIn = int(state.range(0));
    if (movieIn != kNoMovie && !QFileInfo::exists(fixture().video)) {
        state.SkipWithError("the ffmpeg program is not installed");
        return;
    }
    const benchsupport::ProgramAlbum& album = StartAlbum(movieIn);
    if (!album.ok) {
        state.SkipWithError("the album was not made");
        return;
    }
    QProcessEnvironment probe;
    probe.insert(QStringLiteral("ORRINDA_PAINT_PROBE"), QStringLiteral("freeze"));
    auto& [atPaint, later] = g_resident[movieIn];
    for (auto _ : state) {
        const auto lines = RunProgram(album, probe, "settled");
        if (lines.empty() || !lines.contains("painted")) {
            state.SkipWithError("the program did not settle after its paint");
            return;
        }
        atPaint.push_back(lines.at("painted").value(1).toDouble() / 1024);
        later.push_back(lines.at("settled").value(1).toDouble() / 1024);
    }
}
BENCHMARK(BM_ResidentAfterPaint)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Arg(kNoMovie)
    ->Arg(kFolderShown)
    ->Arg(kOtherFolder);

const char* WhereTheMovieIs(int movieIn)
{
    return movieIn == kNoMovie    ? "an album without a movie"
        : movieIn == kFolderShown ? "an album folder holding the movie"
                                  : "an album folder of pictures, the movie in another folder";
}

} // namespace

int main(int argc, char** argv)
{
    // The program's private home for its starts, in the environment before
    // anything reads it.
    (void)benchsupport::TheProgramHome();
    // One thread for our side as for vipsthumbnail's: the palette reduction of
    // the 8-bit PNG would otherwise spread over every core.
    qputenv("MAGICK_THREAD_LIMIT", "1");
    qputenv("OMP_NUM_THREADS", "1");
    QApplication app(argc, argv);
    g_ProgramDir = QDir(benchsupport::BuildDir() + QStringLiteral("/src")).absolutePath() + u'/';
    GetUserDataFolder(&g_UserDataDir);
    QDir().mkpath(g_UserDataDir);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    benchsupport::PrintAlternatedRatio(
        "JPEG thumbnail against vipsthumbnail, per file", "jpeg", 0, 1, kFiles);
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        std::printf("note: the ffmpeg program is not installed; the video thumbnail's reference (and its "
                    "video) are skipped\n");
    benchsupport::PrintAlternatedRatio(
        "video thumbnail against the ffmpeg command making the same clips' thumbnails in one process, per "
        "clip",
        "video", 0, 1, kClips);
    benchsupport::PrintAlternatedRatio(
        "video thumbnail against the frame grab alone, per clip", "video", 0, 2, kClips);
    for (const auto& [shown, times] : g_first) {
        if (times.ratio.empty())
            continue;
        const QByteArray when = QByteArrayLiteral("asked ") + QByteArray::number(shown.second)
            + QByteArrayLiteral(" ms after the paint of ") + WhereTheMovieIs(shown.first);
        const double first = benchsupport::Median(times.firstMs);
        std::printf(
            "first video thumbnail of the program started afresh, %s (%zu starts, medians): first %.1f ms, "
            "the warm one in that process %.1f ms, ratio %.2f (paired median %.2f); start to paint "
            "%.1f ms; libraries loaded ahead of the first thumbnail in %d of %zu starts; load average "
            "%.1f before, %.1f after\n",
            when.constData(), times.ratio.size(), first, benchsupport::Median(times.warmMs),
            first / benchsupport::Median(times.warmMs), benchsupport::Median(times.ratio),
            benchsupport::Median(times.paintMs), times.loadedBefore, times.ratio.size(), times.loadBefore,
            times.loadAfter);
        if (!times.ffmpegMs.empty())
            std::printf(
                "first video thumbnail of the program started afresh, %s, against the ffmpeg command run in "
                "turn with each start: ours %.1f ms, ffmpeg %.1f ms, ratio %.2f\n",
                when.constData(), first, benchsupport::Median(times.ffmpegMs),
                first / benchsupport::Median(times.ffmpegMs));
    }
    for (const auto& [movieIn, resident] : g_resident)
        if (!resident.first.empty())
            std::printf("resident memory of the program started in %s (%zu starts, medians): %.1f MiB "
                        "at the first paint, %.1f MiB three seconds later\n",
                WhereTheMovieIs(movieIn), resident.first.size(), benchsupport::Median(resident.first),
                benchsupport::Median(resident.second));
    return 0;
}
