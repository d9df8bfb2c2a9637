// The similar-image library: feature extraction from 4000 x 3000 camera-sized
// JPEGs (pictures per second), by the library alone and along the search run's
// path, against OpenCV's perceptual hash of the same files decoded at the same
// reduced scale as ours; and a search over 20,000 stored feature files, against
// a plain program that reads the same files and compares their histograms with
// OpenCV's intersection (and, for scale, that comparison over the histograms
// already held in memory).
//
// The pictures are made once into $TMPDIR/orrinda-bench-simrel (200 by default,
// ORRINDA_BENCH_SIMREL_PICTURES to change) and kept for later runs.
#include "platform/simrel/simrel.h"
#include "platform/simrel/simreldecode.h"
#include "platform/simrel/simrelfeature.h"
#include "platform/simrel/simrelfeaturefile.h"
#include "search/similar/similarsearch.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <opencv2/core.hpp>
#include <opencv2/img_hash.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kStoredFeatures = 20000;

int PictureCount()
{
    const int n = qEnvironmentVariableIntValue("ORRINDA_BENCH_SIMREL_PICTURES");
    return n > 0 ? n : 200;
}

QString CacheDir()
{
    return QDir::tempPath() + QStringLiteral("/orrinda-bench-simrel");
}

// Shapes of many sizes in random colours over a shaded ground with fine noise:
// the size and decoding cost of a photograph.
QImage MakePicture(int index)
{
    QRandomGenerator rng(quint32(1000 + index));
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    const QColor top = QColor::fromHsv(rng.bounded(360), 80 + rng.bounded(120), 120 + rng.bounded(120));
    const QColor bottom = QColor::fromHsv(rng.bounded(360), 60 + rng.bounded(120), 60 + rng.bounded(120));
    for (int y = 0; y < kHeight; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        const double t = double(y) / kHeight;
        const int r = int(top.red() * (1 - t) + bottom.red() * t);
        const int g = int(top.green() * (1 - t) + bottom.green() * t);
        const int b = int(top.blue() * (1 - t) + bottom.blue() * t);
        for (int x = 0; x < kWidth; ++x) {
            const int n = int(rng.bounded(16)) - 8;
            line[x] = qRgb(std::clamp(r + n, 0, 255), std::clamp(g + n, 0, 255), std::clamp(b + n, 0, 255));
        }
    }
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 60; ++i) {
        p.setBrush(QColor::fromHsv(rng.bounded(360), rng.bounded(256), rng.bounded(256)));
        const int s = 40 + rng.bounded(900);
        const QRect r(rng.bounded(kWidth), rng.bounded(kHeight), s, s * (1 + rng.bounded(3)) / 2);
        if (i % 2)
            p.drawEllipse(r);
        else
            p.drawRect(r);
    }
    p.end();
    return img;
}

QStringList Pictures()
{
    static QStringList files;
    if (!files.isEmpty())
        return files;
    QDir().mkpath(CacheDir());
    for (int i = 0; i < PictureCount(); ++i) {
        const QString path = CacheDir() + QStringLiteral("/picture%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
        if (!QFile::exists(path)) {
            const QString part = path + QStringLiteral(".part");
            if (!MakePicture(i).save(part, "JPEG", 90) || !QFile::rename(part, path))
                return {};
        }
        files << path;
    }
    return files;
}

// The library alone: decoding for the features and the feature file.
void BM_ExtractLibrary(benchmark::State& state)
{
    const QStringList files = Pictures();
    if (files.isEmpty()) {
        state.SkipWithError("cannot make the pictures");
        return;
    }
    const QString featDir = CacheDir() + QStringLiteral("/lib.feat");
    QDir().mkpath(featDir);
    SimrelEnv* env = nullptr;
    SimrelExtractor* ext = nullptr;
    SimrelEnvInit(&env);
    SimrelExtFeatInit(env, &ext);
    SimrelExtFeatSetCodePath(ext, featDir);
    SimrelDecoded d; // one picture's memory for all, as the search run keeps it
    for (auto _ : state) {
        int no = 1;
        for (const QString& f : files) {
            FILE* fp = fopen(QFile::encodeName(f).constData(), "rb");
            const int status = DecodeJpegForFeatures(fp, &d);
            if (fp)
                fclose(fp);
            if (status != 0 || SimrelExtFeature(ext, d.pixels.data(), d.width, d.height, no++) != 0)
                state.SkipWithError("extraction failed");
        }
    }
    state.counters["pictures/s"]
        = benchmark::Counter(double(files.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
    SimrelExtFeatPost(ext);
    SimrelEnvFinish(env);
}
BENCHMARK(BM_ExtractLibrary)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The run's path for each candidate without a feature: the file's stamp, the
// check of a feature file, the picture read as the run reads it, the feature
// written with its stamp.
void BM_ExtractRunPath(benchmark::State& state)
{
    const QStringList files = Pictures();
    if (files.isEmpty()) {
        state.SkipWithError("cannot make the pictures");
        return;
    }
    const QString featDir = CacheDir() + QStringLiteral("/run.feat");
    const QString work = CacheDir() + QStringLiteral("/work.jpg");
    SimrelEnv* env = nullptr;
    SimrelExtractor* ext = nullptr;
    SimrelEnvInit(&env);
    SimrelExtFeatInit(env, &ext);
    for (auto _ : state) {
        state.PauseTiming();
        QDir(featDir).removeRecursively();
        QDir().mkpath(featDir);
        SimrelExtFeatSetCodePath(ext, featDir);
        state.ResumeTiming();
        int no = 1;
        SimrelDecoded d;
        for (const QString& f : files) {
            const simrel::SourceStamp stamp = simrel::StampOf(f);
            QString from;
            if (SimrelFeatFileCurrent(featDir, no, stamp.size, stamp.time) == 0
                || !DecodeForFeatures(f, work, &d, &from)
                || SimrelExtFeatSetSource(ext, stamp.size, stamp.time) != 0
                || SimrelExtFeature(ext, d.pixels.data(), d.width, d.height, no) != 0)
                state.SkipWithError("extraction failed");
            ++no;
        }
    }
    state.counters["pictures/s"]
        = benchmark::Counter(double(files.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
    SimrelExtFeatPost(ext);
    SimrelEnvFinish(env);
}
BENCHMARK(BM_ExtractRunPath)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// OpenCV's reduced-colour read for the scale our decoder takes: the largest of
// 1/8, 1/4 and 1/2 that keeps the shorter side at 128 pixels or more, so that
// both sides decode the same number of pixels.
int ReducedReadFlag(int width, int height)
{
    const int shorter = std::min(width, height);
    if (shorter / 8 >= 128)
        return cv::IMREAD_REDUCED_COLOR_8;
    if (shorter / 4 >= 128)
        return cv::IMREAD_REDUCED_COLOR_4;
    if (shorter / 2 >= 128)
        return cv::IMREAD_REDUCED_COLOR_2;
    return cv::IMREAD_COLOR;
}

// The reference: OpenCV reads each file at our decoder's scale and takes its
// perceptual hash.
void BM_PHashReference(benchmark::State& state)
{
    const QStringList files = Pictures();
    if (files.isEmpty()) {
        state.SkipWithError("cannot make the pictures");
        return;
    }
    cv::Ptr<cv::img_hash::PHash> hash = cv::img_hash::PHash::create();
    const int flag = ReducedReadFlag(kWidth, kHeight);
    for (auto _ : state) {
        for (const QString& f : files) {
            const cv::Mat img = cv::imread(QFile::encodeName(f).toStdString(), flag);
            if (img.empty()) {
                state.SkipWithError("OpenCV cannot read the picture");
                return;
            }
            cv::Mat out;
            hash->compute(img, out);
            benchmark::DoNotOptimize(out.data);
        }
    }
    state.counters["pictures/s"]
        = benchmark::Counter(double(files.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PHashReference)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// 20,000 feature files of varied small pictures, made once.
QString StoredFeatures(std::vector<simrel::Feature>* features)
{
    const QString dir = CacheDir() + QStringLiteral("/search.feat");
    QDir().mkpath(dir);
    features->clear();
    QRandomGenerator rng(77);
    std::vector<unsigned char> pixels(size_t(64) * 48 * 3);
    for (int i = 1; i <= kStoredFeatures; ++i) {
        const QString path = dir + QLatin1Char('/') + QString::number(i);
        simrel::Feature f;
        if (simrel::ReadFeatureFile(path, &f, nullptr) != simrel::FeatureFileStatus::Ok) {
            for (unsigned char& p : pixels)
                p = (unsigned char)rng.bounded(256);
            f = simrel::Extract(pixels.data(), 64, 48);
            if (!simrel::WriteFeatureFile(path, f, {i, i}))
                return {};
        }
        features->push_back(std::move(f));
    }
    return dir;
}

void BM_Search20000(benchmark::State& state)
{
    std::vector<simrel::Feature> features;
    const QString dir = StoredFeatures(&features);
    if (dir.isEmpty()) {
        state.SkipWithError("cannot write the feature files");
        return;
    }
    std::vector<int32_t> list(kStoredFeatures);
    for (int i = 0; i < kStoredFeatures; ++i)
        list[size_t(i)] = i + 1;
    SimrelEnv* env = nullptr;
    SimrelExtractor* ext = nullptr;
    SimrelNormaliser* norm = nullptr;
    SimrelSearch* search = nullptr;
    SimrelEnvInit(&env);
    SimrelExtFeatInit(env, &ext);
    SimrelImageNormInit(env, &norm);
    SimrelImageNormSetCodePath(norm, dir);
    SimrelImageNormSetIndex(norm, list.data(), int(list.size()));
    const float weights[3] = {1, 1, 1};
    SimrelImageNormSetWeight(norm, weights);
    SimrelSearchInit(env, &search);
    std::vector<unsigned char> query(size_t(640) * 480 * 3, 128);
    SimrelExtFeatSearch(ext, search, query.data(), 640, 480);
    for (auto _ : state) {
        int n = 0;
        if (SimrelSearchSimilarity(search, norm, list.data(), int(list.size())) != 0
            || SimrelSearchResultSort(search, 0) != 0 || SimrelSearchResultNum(search, &n) != 0
            || n != kStoredFeatures)
            state.SkipWithError("search failed");
    }
    SimrelSearchPost(search);
    SimrelImageNormPost(norm);
    SimrelExtFeatPost(ext);
    SimrelEnvFinish(env);
}
BENCHMARK(BM_Search20000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: a plain program reads each of the same 20,000 files whole
// with stdio, takes the values after the header as its histograms and compares
// them with the query's by OpenCV's intersection part by part.
void BM_ReadAndCompareHistReference(benchmark::State& state)
{
    std::vector<simrel::Feature> features;
    const QString dir = StoredFeatures(&features);
    if (dir.isEmpty()) {
        state.SkipWithError("cannot write the feature files");
        return;
    }
    std::vector<std::string> paths(features.size());
    for (size_t i = 0; i < features.size(); ++i)
        paths[i] = QFile::encodeName(dir + QLatin1Char('/') + QString::number(i + 1)).toStdString();
    std::array<cv::Mat, 3> query;
    for (int p = 0; p < 3; ++p)
        query[size_t(p)]
            = cv::Mat(simrel::kPartSizes[size_t(p)], 1, CV_32F, const_cast<float*>(features[0].part(p)));
    std::vector<unsigned char> bytes(simrel::kFeatureFileSize);
    std::vector<double> result(features.size());
    for (auto _ : state) {
        for (size_t i = 0; i < paths.size(); ++i) {
            FILE* fp = std::fopen(paths[i].c_str(), "rb");
            const size_t got = fp ? std::fread(bytes.data(), 1, bytes.size(), fp) : 0;
            if (fp)
                std::fclose(fp);
            if (got != bytes.size()) {
                state.SkipWithError("cannot read a feature file");
                return;
            }
            float* values = reinterpret_cast<float*>(bytes.data() + simrel::kFeatureFileHeader);
            double s = 0;
            for (size_t p = 0; p < 3; ++p) {
                const cv::Mat part(simrel::kPartSizes[p], 1, CV_32F, values);
                s += cv::compareHist(query[p], part, cv::HISTCMP_INTERSECT);
                values += simrel::kPartSizes[p];
            }
            result[i] = s / 3;
        }
        benchmark::DoNotOptimize(result.data());
    }
}
BENCHMARK(BM_ReadAndCompareHistReference)->Unit(benchmark::kMillisecond)->UseRealTime();

// For scale: the same histograms already in memory, compared with OpenCV's
// intersection part by part (no files read).
void BM_CompareHistReference(benchmark::State& state)
{
    std::vector<simrel::Feature> features;
    if (StoredFeatures(&features).isEmpty()) {
        state.SkipWithError("cannot write the feature files");
        return;
    }
    std::vector<std::array<cv::Mat, 3>> mats(features.size());
    for (size_t i = 0; i < features.size(); ++i)
        for (int p = 0; p < 3; ++p)
            mats[i][size_t(p)]
                = cv::Mat(simrel::kPartSizes[size_t(p)], 1, CV_32F, const_cast<float*>(features[i].part(p)));
    const std::array<cv::Mat, 3>& query = mats[0];
    std::vector<double> result(features.size());
    for (auto _ : state) {
        for (size_t i = 0; i < mats.size(); ++i) {
            double s = 0;
            for (size_t p = 0; p < 3; ++p)
                s += cv::compareHist(query[p], mats[i][p], cv::HISTCMP_INTERSECT);
            result[i] = s / 3;
        }
        benchmark::DoNotOptimize(result.data());
    }
}
BENCHMARK(BM_CompareHistReference)->Unit(benchmark::kMillisecond)->UseRealTime();

// Prints the table and then our figure over the reference's.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            m_seconds[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        Ratio("BM_ExtractLibrary/iterations:1/real_time", "BM_PHashReference/iterations:1/real_time",
            "extraction time, library / OpenCV pHash");
        Ratio("BM_ExtractRunPath/iterations:1/real_time", "BM_PHashReference/iterations:1/real_time",
            "extraction time, the run's path / OpenCV pHash");
        Ratio("BM_Search20000/real_time", "BM_ReadAndCompareHistReference/real_time",
            "search time, 20,000 files / the same files read and compared by compareHist");
        Ratio("BM_Search20000/real_time", "BM_CompareHistReference/real_time",
            "search time, 20,000 files / compareHist in memory");
    }

private:
    void Ratio(const std::string& ours, const std::string& reference, const char* what)
    {
        if (m_seconds.count(ours) && m_seconds.count(reference) && m_seconds[reference] > 0)
            printf("ratio %s: ours %.1f ms, reference %.1f ms, ratio %.2f\n", what, m_seconds[ours],
                m_seconds[reference], m_seconds[ours] / m_seconds[reference]);
    }
    std::map<std::string, double> m_seconds; // in each run's unit: milliseconds here
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
