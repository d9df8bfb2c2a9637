// The similar-image library: feature extraction from 4000 x 3000 camera-sized
// JPEGs, by the library alone and along the search run's path, against
// OpenCV's perceptual hash of the same files decoded at the same reduced scale
// as ours; and a search over 20,000 stored feature files, against a plain
// program that reads the same files and compares their histograms with
// OpenCV's intersection (and, for scale, that comparison over the histograms
// already held in memory). Ours and the references run in alternate rounds of
// one benchmark, each round's order turned, so that both meet the same load;
// the medians and their ratio are printed at the end with the load average.
//
// The pictures are made once into $TMPDIR/orrinda-bench-simrel (200 by default,
// ORRINDA_BENCH_SIMREL_PICTURES to change) and kept for later runs.
#include "platform/simrel/simrel.h"
#include "platform/simrel/simreldecode.h"
#include "platform/simrel/simrelfeature.h"
#include "platform/simrel/simrelfeaturefile.h"
#include "search/similar/similarsearch.h"
#include "support/benchsupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <opencv2/core.hpp>
#include <opencv2/img_hash.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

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
struct LibraryExtraction {
    SimrelEnv* env = nullptr;
    SimrelExtractor* ext = nullptr;
    SimrelDecoded d; // one picture's memory for all, as the search run keeps it
    LibraryExtraction()
    {
        const QString featDir = CacheDir() + QStringLiteral("/lib.feat");
        QDir().mkpath(featDir);
        SimrelEnvInit(&env);
        SimrelExtFeatInit(env, &ext);
        SimrelExtFeatSetCodePath(ext, featDir);
    }
    ~LibraryExtraction()
    {
        SimrelExtFeatPost(ext);
        SimrelEnvFinish(env);
    }
    bool run(const QStringList& files)
    {
        int no = 1;
        for (const QString& f : files) {
            FILE* fp = fopen(QFile::encodeName(f).constData(), "rb");
            const int status = DecodeJpegForFeatures(fp, &d);
            if (fp)
                fclose(fp);
            if (status != 0 || SimrelExtFeature(ext, d.pixels.data(), d.width, d.height, no++) != 0)
                return false;
        }
        return true;
    }
};

// The run's path for each candidate without a feature: the file's stamp, the
// check of a feature file, the picture read as the run reads it, the feature
// written with its stamp.
struct RunPathExtraction {
    SimrelEnv* env = nullptr;
    SimrelExtractor* ext = nullptr;
    const QString featDir = CacheDir() + QStringLiteral("/run.feat");
    const QString work = CacheDir() + QStringLiteral("/work.jpg");
    RunPathExtraction()
    {
        SimrelEnvInit(&env);
        SimrelExtFeatInit(env, &ext);
    }
    ~RunPathExtraction()
    {
        SimrelExtFeatPost(ext);
        SimrelEnvFinish(env);
    }
    bool run(const QStringList& files)
    {
        // Every candidate without its feature, as in a first search.
        QDir(featDir).removeRecursively();
        QDir().mkpath(featDir);
        SimrelExtFeatSetCodePath(ext, featDir);
        int no = 1;
        SimrelDecoded d;
        for (const QString& f : files) {
            const simrel::SourceStamp stamp = simrel::StampOf(f);
            QString from;
            if (SimrelFeatFileCurrent(featDir, no, stamp.size, stamp.time) == 0
                || !DecodeForFeatures(f, work, &d, &from)
                || SimrelExtFeatSetSource(ext, stamp.size, stamp.time) != 0
                || SimrelExtFeature(ext, d.pixels.data(), d.width, d.height, no) != 0)
                return false;
            ++no;
        }
        return true;
    }
};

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

// The reference a user would reach for to find like pictures: OpenCV reads
// each file at our decoder's scale and takes its perceptual hash.
bool PHashRound(const QStringList& files)
{
    static cv::Ptr<cv::img_hash::PHash> hash = cv::img_hash::PHash::create();
    const int flag = ReducedReadFlag(kWidth, kHeight);
    for (const QString& f : files) {
        const cv::Mat img = cv::imread(QFile::encodeName(f).toStdString(), flag);
        if (img.empty())
            return false;
        cv::Mat out;
        hash->compute(img, out);
        benchmark::DoNotOptimize(out.data);
    }
    return true;
}

// Feature extraction, the library alone and along the run's path, each in
// turns with OpenCV's pHash of the same files.
void BM_ExtractAgainstPHashAlternated(benchmark::State& state)
{
    const QStringList files = Pictures();
    if (files.isEmpty()) {
        state.SkipWithError("cannot make the pictures");
        return;
    }
    LibraryExtraction library;
    RunPathExtraction runPath;
    benchsupport::Alternate(state, "extract",
        {[&] { return library.run(files); }, [&] { return runPath.run(files); },
            [&] { return PHashRound(files); }});
}
BENCHMARK(BM_ExtractAgainstPHashAlternated)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();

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

// A search over the 20,000 files; in turns with a plain program that reads
// each of the same files whole with stdio, takes the values after the header
// as its histograms and compares them with the query's by OpenCV's
// intersection part by part; and, for scale, that comparison over the
// histograms already held in memory.
void BM_SearchAgainstCompareHistAlternated(benchmark::State& state)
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
    std::vector<unsigned char> queryPixels(size_t(640) * 480 * 3, 128);
    SimrelExtFeatSearch(ext, search, queryPixels.data(), 640, 480);
    const auto ours = [&] {
        int n = 0;
        return SimrelSearchSimilarity(search, norm, list.data(), int(list.size())) == 0
            && SimrelSearchResultSort(search, 0) == 0 && SimrelSearchResultNum(search, &n) == 0
            && n == kStoredFeatures;
    };

    std::vector<std::string> paths(features.size());
    for (size_t i = 0; i < features.size(); ++i)
        paths[i] = QFile::encodeName(dir + QLatin1Char('/') + QString::number(i + 1)).toStdString();
    std::vector<std::array<cv::Mat, 3>> mats(features.size());
    for (size_t i = 0; i < features.size(); ++i)
        for (int p = 0; p < 3; ++p)
            mats[i][size_t(p)]
                = cv::Mat(simrel::kPartSizes[size_t(p)], 1, CV_32F, const_cast<float*>(features[i].part(p)));
    const std::array<cv::Mat, 3>& query = mats[0];
    std::vector<unsigned char> bytes(simrel::kFeatureFileSize);
    std::vector<double> result(features.size());
    const auto readAndCompare = [&] {
        for (size_t i = 0; i < paths.size(); ++i) {
            FILE* fp = std::fopen(paths[i].c_str(), "rb");
            const size_t got = fp ? std::fread(bytes.data(), 1, bytes.size(), fp) : 0;
            if (fp)
                std::fclose(fp);
            if (got != bytes.size())
                return false;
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
        return true;
    };
    const auto compareInMemory = [&] {
        for (size_t i = 0; i < mats.size(); ++i) {
            double s = 0;
            for (size_t p = 0; p < 3; ++p)
                s += cv::compareHist(query[p], mats[i][p], cv::HISTCMP_INTERSECT);
            result[i] = s / 3;
        }
        benchmark::DoNotOptimize(result.data());
        return true;
    };
    benchsupport::Alternate(state, "search", {ours, readAndCompare, compareInMemory});
    SimrelSearchPost(search);
    SimrelImageNormPost(norm);
    SimrelExtFeatPost(ext);
    SimrelEnvFinish(env);
}
BENCHMARK(BM_SearchAgainstCompareHistAlternated)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    benchsupport::PrintAlternatedRatio("extraction time, library / OpenCV pHash", "extract", 0, 2);
    benchsupport::PrintAlternatedRatio("extraction time, the run's path / OpenCV pHash", "extract", 1, 2);
    benchsupport::PrintAlternatedRatio(
        "search time, 20,000 files / the same files read and compared by compareHist", "search", 0, 1);
    benchsupport::PrintAlternatedRatio("search time, 20,000 files / compareHist in memory", "search", 0, 2);
    return 0;
}
