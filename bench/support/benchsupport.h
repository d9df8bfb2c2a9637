#pragma once
// What several benchmarks share: an album of generated camera-sized pictures
// open as the current one, the counters that put our time beside the
// reference's, and the ffmpeg tool run as the reference of a video conversion.
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace benchsupport {

// A local album in a temporary folder, registered and open as the current
// album, whose top folder holds count JPEGs (quality 85) of 4000 x 3000
// pixels, each an item titled "p" and its number with titleDigits digits.
// ok is false when any step failed.
struct PictureAlbum {
    enum class Pattern {
        Bands, // smooth colour bands: compresses well
        Textured, // with a fine pattern across the bands: a photograph's size
    };
    PictureAlbum(int count, Pattern pattern, int titleDigits, int dotsPerMetre = 0);

    QTemporaryDir dir;
    QStringList paths;
    std::vector<qint32> itemNos;
    bool ok = false;
};

// A 10-second 1080p H.264 video at 30 frames a second with AAC sound, made
// once by the ffmpeg tool for the whole run; empty when it cannot be made.
QString Clip1080p();

// The private home of the program started as a child: profile, user data,
// runtime and documents folders, and an offscreen screen larger than its
// window. Set in this process's environment as well, before the application
// object is made, so that the profile this process writes is the one the
// child reads; env is the child's environment.
struct ProgramHome {
    ProgramHome();
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
};
ProgramHome& TheProgramHome();
// Opens and closes the album's file so that the next start finds it as the
// program leaves it at a normal end.
void CloseAlbumAsTheProgramDoes(const QString& dbPath);
// Writes the profile that makes the program start in that local album's top
// folder, its window 1280 x 800.
void StartProgramInAlbum(const QString& dbPath, const QString& localName, const QString& albumDir);
// A stored thumbnail as the import makes one: a 160 x 120 PNG of a few
// colours, a line and a circle, different for each seed.
QByteArray ThumbnailPng(int seed);

// A local album for the program to start in, under the program's home in a
// folder of that name: its top folder holds `count` pictures, each with a
// file (hard links of 16 small JPEGs) and a stored PNG thumbnail, and, when a
// movie is named, first of all a link to that file as a movie item with a
// stored thumbnail, in the top folder or in the album's folder movieFolder.
// Closed again once made, since the program opens it exclusively; ok is false
// when any step failed.
struct ProgramAlbum {
    ProgramAlbum(const QString& name, int count, const QString& movie = QString(),
        const QString& movieFolder = QString());
    QString albumDir, dbPath, localName, sources;
    QString movieFile; // the movie item's file, when there is one
    qint32 folderNo = 0;
    bool ok = false;
};

// The build tree's top folder (the program is src/orrinda there).
QString BuildDir();

// Our time and the reference's per iteration, and their ratio, as counters.
void Report(benchmark::State& state, qint64 projectNs, qint64 referenceNs);

// The ffmpeg tool converting source into Motion JPEG at the converter's quality
// with 16-bit PCM sound in an AVI, through the video filter graph filter (the
// pixel format appended), the first seconds only when seconds > 0.
bool RunFfmpegToMjpegAvi(const QString& source, const QString& filter, double seconds, const QString& out);

// "what: a s / b s = ratio" of two entries of seconds, when both were measured.
void PrintSecondsRatio(
    const std::map<std::string, double>& seconds, const char* what, const char* ours, const char* reference);

// Milliseconds of the monotonic clock.
double NowMs();
// The machine's one-minute load average, -1 when it cannot be read.
double LoadAverage();
double Median(std::vector<double> values);

// Our side and the references run in turns within one benchmark: each
// iteration runs every side once, the first of them turning from one iteration
// to the next, so that all meet the same load of a busy machine and none always
// finds the caches warm. Kept by name: milliseconds of each round by side, and
// the load average after each iteration.
struct Alternation {
    std::vector<std::vector<double>> ms;
    std::vector<double> load;
};
// Runs the sides (a side answers false when it failed, which ends the
// benchmark with an error), keeps the rounds under `name` and sets the ratio
// of side 0's median to each other side's as counters. A side's entry in
// `prepare`, when there is one, runs untimed just before it (a fresh copy of
// the input that the side changes in place).
void Alternate(benchmark::State& state, const std::string& name,
    const std::vector<std::function<bool()>>& sides, const std::vector<std::function<void()>>& prepare = {});
// The rounds kept under `name`; null when none ran.
const Alternation* Alternated(const std::string& name);
// "what (n alternated rounds, medians): ours a ms, reference b ms, ratio r;
// load average l", side `ours` over side `reference`, both divided by perItem.
void PrintAlternatedRatio(
    const char* what, const std::string& name, size_t ours, size_t reference, double perItem = 1);

} // namespace benchsupport
