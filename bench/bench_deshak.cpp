// The shake and defocus analysis on 12 and 24 megapixel pictures with 1 and 8
// threads, against two references from the same run: OpenCV's variance of the
// Laplacian in 16-bit integers (the usual quick sharpness figure, as a script
// takes it) and one FFTW transform of the
// whole luminance; and of a 12 megapixel camera JPEG with its decode, against
// the same decode followed by the variance of the Laplacian; and of a
// photograph at 4000 x 3000 shaken along 150 pixels. The correction of
// a 12 megapixel picture (L 12, A 30, D 2) with 1 and 8 threads, against a plain
// FFTW Wiener deconvolution of the same blur on the same threads, with its peak
// memory above what it started at and the memory it cannot do without (the
// pictures, the filter and the planes of the channels in flight). The search's
// run over 200 unanalysed 4000 x 3000 JPEGs (pictures per second). The
// analysis, the decode with the analysis and the correction are also timed
// with their reference in alternate rounds of one run, whose ratios are the
// fair ones on a busy machine.
#include "../tests/support/camerafaults.h"
#include "correction/blur/analyzeblur.h"
#include "correction/blur/correctblur.h"
#include "platform/deshak/deshak.h"
#include "platform/deshak/deshakpsf.h"
#include "platform/deshak/deshakrestore.h"
#include "platform/imaging/leadex.h"
#include "search/blur/blursearch.h"
#include "support/decodelaplacian.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <fftw3.h>
#include <functional>
#include <map>
#include <sys/resource.h>
#include <thread>

namespace {

// Width and height of the two sizes (0: 12 MP, 1: 24 MP).
QSize SizeOf(int which)
{
    return which == 0 ? QSize(4000, 3000) : QSize(6000, 4000);
}

// Shapes of many sizes over noise, slightly shaken: a photograph's texture.
const QImage& Picture(int which)
{
    static QImage pictures[2];
    QImage& img = pictures[which];
    if (img.isNull()) {
        const QSize s = SizeOf(which);
        img = QImage(s, QImage::Format_RGB888);
        QRandomGenerator rng(42);
        for (int y = 0; y < s.height(); ++y) {
            uchar* line = img.scanLine(y);
            for (int x = 0; x < 3 * s.width(); ++x)
                line[x] = uchar(110 + rng.bounded(30));
        }
        QPainter p(&img);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < s.width() * s.height() / 2000; ++i) {
            const int g = rng.bounded(256);
            p.setBrush(QColor(g, rng.bounded(256), 255 - g));
            const int r = 4 + rng.bounded(120);
            p.drawEllipse(QPoint(rng.bounded(s.width()), rng.bounded(s.height())), r, r);
        }
    }
    return img;
}

// Resident memory now and at its peak since the last reset, in MiB.
double ResidentMiB(const char* field)
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    double kib = 0;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0)
            kib = std::atof(line + n + 1);
    std::fclose(f);
    return kib / 1024.0;
}

// Starts a new peak of resident memory (VmHWM) at the present size.
void ResetPeak()
{
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

// The padded side a correction of this blur transforms.
QSize PaddedSize(const QSize& picture, double length, double angle, double radius)
{
    const int margin = std::max(16, 2 * deshak::MakePsf(length, angle, radius).size);
    return QSize(
        deshak::SmoothSize(picture.width() + 2 * margin), deshak::SmoothSize(picture.height() + 2 * margin));
}

// The memory a correction cannot do without: the source and the result picture,
// the filter, and for each channel in flight its padded plane and spectrum.
double NeededMiB(const QSize& picture, const QSize& padded, int inFlight)
{
    const double pictureBytes = 3.0 * picture.width() * picture.height();
    const double spectrum = 8.0 * padded.height() * (padded.width() / 2 + 1);
    const double plane = 4.0 * padded.width() * padded.height();
    return (2 * pictureBytes + spectrum + inFlight * (plane + spectrum)) / (1024.0 * 1024.0);
}

constexpr double kL = 12, kA = 30, kD = 2;

void BM_CorrectBlur(benchmark::State& state)
{
    CLead source, target;
    if (source.SetImage24(Picture(0), 0, 0) != 0) {
        state.SkipWithError("no picture");
        return;
    }
    DeshakSetThreadCount(int(state.range(0)));
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        target.SetPictureHandle(0);
        const double before = ResidentMiB("VmRSS");
        ResetPeak();
        state.ResumeTiming();
        if (CorrectBlur(source, target, nullptr, kL, kA, kD, 3.0, false) != 0)
            state.SkipWithError("correction failed");
        state.PauseTiming();
        peak = std::max(peak, ResidentMiB("VmHWM") - before);
        state.ResumeTiming();
    }
    const int inFlight = std::min(3, DeshakThreadCount());
    DeshakSetThreadCount(0);
    const double needed = NeededMiB(SizeOf(0), PaddedSize(SizeOf(0), kL, kA, kD), inFlight);
    state.counters["peak MiB"] = peak;
    state.counters["needed MiB"] = needed;
    state.counters["peak/needed"] = needed > 0 ? peak / needed : 0;
}
BENCHMARK(BM_CorrectBlur)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference of the correction: a plain FFTW Wiener deconvolution of the same
// blur with the same kernel, on the same number of threads (one channel each, as
// ours), doing all its work within the timing as ours does: the arrays and the
// plans made (FFTW_ESTIMATE, as ours), the picture zero-padded to the same size,
// the kernel's transform and the filter conj(H) / (|H|^2 + K) made, each
// channel transformed, filtered, transformed back and rounded into a new picture.
class WienerReference
{
public:
    WienerReference(const QImage& img, int threads)
        : m_img(img)
        , m_pad(PaddedSize(img.size(), kL, kA, kD))
        , m_psf(deshak::MakePsf(kL, kA, kD))
        , m_threads(std::min(3, threads))
    {
    }

    QImage run()
    {
        const int w = m_pad.width(), h = m_pad.height();
        const size_t real = size_t(w) * size_t(h), cplx = size_t(h) * size_t(w / 2 + 1);
        QImage out(m_img.size(), QImage::Format_RGB888);
        float* kernel = fftwf_alloc_real(real);
        fftwf_complex* filter = fftwf_alloc_complex(cplx);
        float* planes[3];
        fftwf_complex* spectra[3];
        fftwf_plan forward[3], inverse[3];
        // FFTW's planner is not thread-safe: the plans are made here.
        const fftwf_plan kernelPlan = fftwf_plan_dft_r2c_2d(h, w, kernel, filter, FFTW_ESTIMATE);
        for (int c = 0; c < 3; ++c) {
            planes[c] = fftwf_alloc_real(real);
            spectra[c] = fftwf_alloc_complex(cplx);
            forward[c] = fftwf_plan_dft_r2c_2d(h, w, planes[c], spectra[c], FFTW_ESTIMATE);
            inverse[c] = fftwf_plan_dft_c2r_2d(h, w, spectra[c], planes[c], FFTW_ESTIMATE);
        }
        std::fill(kernel, kernel + real, 0.0f);
        const int half = m_psf.size / 2;
        for (int y = 0; y < m_psf.size; ++y)
            for (int x = 0; x < m_psf.size; ++x)
                kernel[size_t((y - half + h) % h) * size_t(w) + size_t((x - half + w) % w)] += m_psf.at(x, y);
        fftwf_execute(kernelPlan);
        const float k = float(deshak::kBaseNoise / 3.0);
        for (size_t i = 0; i < cplx; ++i) {
            const float re = filter[i][0], im = filter[i][1], den = re * re + im * im + k;
            filter[i][0] = re / den;
            filter[i][1] = -im / den;
        }
        auto channel = [&](int c) {
            float* p = planes[c];
            std::fill(p, p + real, 0.0f);
            for (int y = 0; y < m_img.height(); ++y) {
                const uchar* line = m_img.constScanLine(y);
                for (int x = 0; x < m_img.width(); ++x)
                    p[size_t(y) * size_t(w) + size_t(x)] = line[3 * x + c];
            }
            fftwf_execute(forward[c]);
            fftwf_complex* s = spectra[c];
            for (size_t i = 0; i < cplx; ++i) {
                const float re = s[i][0], im = s[i][1];
                s[i][0] = re * filter[i][0] - im * filter[i][1];
                s[i][1] = re * filter[i][1] + im * filter[i][0];
            }
            fftwf_execute(inverse[c]);
            const float scale = 1.0f / float(real);
            for (int y = 0; y < m_img.height(); ++y) {
                uchar* line = out.scanLine(y);
                for (int x = 0; x < m_img.width(); ++x)
                    line[3 * x + c] = uchar(
                        std::clamp(int(std::lround(p[size_t(y) * size_t(w) + size_t(x)] * scale)), 0, 255));
            }
        };
        for (int c = 0; c < 3; c += m_threads) {
            std::vector<std::thread> pool;
            for (int t = c + 1; t < std::min(3, c + m_threads); ++t)
                pool.emplace_back(channel, t);
            channel(c);
            for (std::thread& t : pool)
                t.join();
        }
        for (int c = 0; c < 3; ++c) {
            fftwf_destroy_plan(forward[c]);
            fftwf_destroy_plan(inverse[c]);
            fftwf_free(planes[c]);
            fftwf_free(spectra[c]);
        }
        fftwf_destroy_plan(kernelPlan);
        fftwf_free(kernel);
        fftwf_free(filter);
        return out;
    }

private:
    const QImage& m_img;
    QSize m_pad;
    deshak::Psf m_psf;
    int m_threads;
};

void BM_WienerReference(benchmark::State& state)
{
    WienerReference wiener(Picture(0), int(state.range(0)));
    for (auto _ : state) {
        const QImage out = wiener.run();
        benchmark::DoNotOptimize(out.constBits());
    }
}
BENCHMARK(BM_WienerReference)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AnalyzeBlur(benchmark::State& state)
{
    const int which = int(state.range(0));
    const int threads = int(state.range(1));
    CLead lead;
    if (lead.SetImage24(Picture(which), 0, 0) != 0) {
        state.SkipWithError("no picture");
        return;
    }
    DeshakSetThreadCount(threads);
    for (auto _ : state) {
        double l = 0, a = 0, d = 0;
        if (AnalyzeBlur(lead, nullptr, &l, &a, &d, false) != 0)
            state.SkipWithError("analysis failed");
        benchmark::DoNotOptimize(l);
    }
    DeshakSetThreadCount(0);
}
BENCHMARK(BM_AnalyzeBlur)
    ->Args({0, 1})
    ->Args({0, 8})
    ->Args({1, 1})
    ->Args({1, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_LaplacianVariance(benchmark::State& state)
{
    const QImage& img = Picture(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(benchsupport::LaplacianVariance(img));
}
BENCHMARK(BM_LaplacianVariance)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WholeLuminanceFft(benchmark::State& state)
{
    const QSize s = SizeOf(int(state.range(0)));
    float* in = fftwf_alloc_real(size_t(s.width()) * size_t(s.height()));
    fftwf_complex* out = fftwf_alloc_complex(size_t(s.height()) * size_t(s.width() / 2 + 1));
    const fftwf_plan plan = fftwf_plan_dft_r2c_2d(s.height(), s.width(), in, out, FFTW_ESTIMATE);
    const QImage& img = Picture(int(state.range(0)));
    for (int y = 0; y < s.height(); ++y) {
        const uchar* line = img.constScanLine(y);
        for (int x = 0; x < s.width(); ++x)
            in[size_t(y) * size_t(s.width()) + size_t(x)]
                = 0.299f * line[3 * x] + 0.587f * line[3 * x + 1] + 0.114f * line[3 * x + 2];
    }
    for (auto _ : state) {
        fftwf_execute(plan);
        benchmark::DoNotOptimize(out[1][0]);
    }
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
}
BENCHMARK(BM_WholeLuminanceFft)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 12 megapixel camera JPEG of the textured picture, made once.
QString CameraFile()
{
    const QString path = QDir::tempPath() + QStringLiteral("/orrinda-bench-deshak-12mp.jpg");
    if (!QFile::exists(path)) {
        const QString part = path + QStringLiteral(".part");
        if (!Picture(0).save(part, "JPEG", 90) || !QFile::rename(part, path))
            return QString();
    }
    return path;
}

// The decode both sides share: the file loaded as the search loads it for its
// analysis (whole: a camera picture's small blurs are only seen in its own
// pixels).
bool DecodeForAnalysis(CLeadEx& control, const QString& path)
{
    return control.LoadImageGuarded(path, 0, 1, 1, 1) == 0;
}

void BM_AnalyzeBlurFile(benchmark::State& state)
{
    const QString path = CameraFile();
    CLeadEx control;
    DeshakSetThreadCount(int(state.range(0)));
    for (auto _ : state) {
        double l = 0, a = 0, d = 0;
        if (!DecodeForAnalysis(control, path) || AnalyzeBlur(control, nullptr, &l, &a, &d, false) != 0)
            state.SkipWithError("analysis failed");
        benchmark::DoNotOptimize(l);
        control.SetPictureHandle(0);
    }
    DeshakSetThreadCount(0);
}
BENCHMARK(BM_AnalyzeBlurFile)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LaplacianVarianceFile(benchmark::State& state)
{
    const QString path = CameraFile();
    CLeadEx control;
    for (auto _ : state) {
        const double variance = benchsupport::DecodeLaplacianVariance(control, path);
        if (variance < 0) {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(variance);
    }
}
BENCHMARK(BM_LaplacianVarianceFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// Ours and the reference in alternate rounds of one run, so that both meet the
// same load of a busy machine, each round turning which goes first (a cache
// or a core's clock warmed by the first side must not favour the second),
// and both on the same number of threads (OpenCV's own pool set to ours);
// the figures are of all rounds together.
std::map<std::string, std::pair<double, double>> g_alternated; // ms of ours, of the reference

void Alternated(benchmark::State& state, const std::string& key, const std::function<bool()>& ours,
    const std::function<bool()>& reference, int threads = 1)
{
    const int openCvThreads = cv::getNumThreads();
    cv::setNumThreads(std::max(1, threads));
    long long oursNs = 0, referenceNs = 0;
    long long round = 0;
    for (auto _ : state) {
        bool ok = true;
        auto runOurs = [&] { oursNs += benchsupport::NanosecondsOf([&] { ok = ours() && ok; }); };
        auto runReference
            = [&] { referenceNs += benchsupport::NanosecondsOf([&] { ok = reference() && ok; }); };
        if (round++ % 2 == 0) {
            runOurs();
            runReference();
        } else {
            runReference();
            runOurs();
        }
        if (!ok) {
            state.SkipWithError("a round failed");
            cv::setNumThreads(openCvThreads);
            return;
        }
    }
    cv::setNumThreads(openCvThreads);
    const double rounds = double(state.iterations());
    g_alternated[key] = {double(oursNs) / 1e6 / rounds, double(referenceNs) / 1e6 / rounds};
    state.counters["ours ms"] = double(oursNs) / 1e6 / rounds;
    state.counters["reference ms"] = double(referenceNs) / 1e6 / rounds;
    state.counters["ratio"] = referenceNs > 0 ? double(oursNs) / double(referenceNs) : 0;
}

// AnalyzeBlur on the picture in memory against the variance of its Laplacian.
void BM_AnalyzeBlurAlternated(benchmark::State& state)
{
    const int which = int(state.range(0)), threads = int(state.range(1));
    CLead lead;
    if (lead.SetImage24(Picture(which), 0, 0) != 0) {
        state.SkipWithError("no picture");
        return;
    }
    DeshakSetThreadCount(threads);
    Alternated(
        state, "analyse " + std::to_string(which) + "/" + std::to_string(threads),
        [&] {
            double l = 0, a = 0, d = 0;
            return AnalyzeBlur(lead, nullptr, &l, &a, &d, false) == 0;
        },
        [&] { return benchsupport::LaplacianVariance(Picture(which)) >= 0; }, threads);
    DeshakSetThreadCount(0);
}
BENCHMARK(BM_AnalyzeBlurAlternated)
    ->Args({0, 1})
    ->Args({0, 8})
    ->Args({1, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(6);

// The camera JPEG decoded and analysed against decoded and its Laplacian's
// variance taken.
void BM_AnalyzeBlurFileAlternated(benchmark::State& state)
{
    const QString path = CameraFile();
    CLeadEx control;
    DeshakSetThreadCount(int(state.range(0)));
    Alternated(
        state, "file " + std::to_string(state.range(0)),
        [&] {
            double l = 0, a = 0, d = 0;
            const bool ok
                = DecodeForAnalysis(control, path) && AnalyzeBlur(control, nullptr, &l, &a, &d, false) == 0;
            control.SetPictureHandle(0);
            return ok;
        },
        [&] { return benchsupport::DecodeLaplacianVariance(control, path) >= 0; }, int(state.range(0)));
    DeshakSetThreadCount(0);
}
BENCHMARK(BM_AnalyzeBlurFileAlternated)
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(6);

// A photograph at 800 x 600 saved as a camera's JPEG: decoded and analysed
// against decoded and its Laplacian's variance taken; on a small picture the
// analysis's fixed costs (its levels, its edges) weigh most.
QString SmallCameraFile()
{
    const QString path = QDir::tempPath() + QStringLiteral("/orrinda-bench-deshak-800.jpg");
    if (!QFile::exists(path)) {
        const QImage small = camerafaults::Picture640(QStringLiteral("chelsea.png"), 1)
                                 .scaled(800, 600, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QByteArray jpeg = camerafaults::CameraJpeg(small, 7);
        const QString part = path + QStringLiteral(".part");
        QFile out(part);
        if (jpeg.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(jpeg) != jpeg.size())
            return QString();
        out.close();
        if (!QFile::rename(part, path))
            return QString();
    }
    return path;
}

void BM_AnalyzeSmallFileAlternated(benchmark::State& state)
{
    const QString path = SmallCameraFile();
    CLeadEx control;
    const int threads = int(state.range(0));
    DeshakSetThreadCount(threads);
    Alternated(
        state, "800x600 file " + std::to_string(threads),
        [&] {
            double l = 0, a = 0, d = 0;
            const bool ok
                = DecodeForAnalysis(control, path) && AnalyzeBlur(control, nullptr, &l, &a, &d, false) == 0;
            control.SetPictureHandle(0);
            return ok;
        },
        [&] { return benchsupport::DecodeLaplacianVariance(control, path) >= 0; }, threads);
    DeshakSetThreadCount(0);
}
BENCHMARK(BM_AnalyzeSmallFileAlternated)
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);

// A photograph at a camera's 4000 x 3000 shaken along 150 pixels, whose
// length is measured on the derivative's correlation as well: the analysis
// against the variance of its Laplacian.
void BM_AnalyzeLongShakeAlternated(benchmark::State& state)
{
    static const QImage shaken = camerafaults::Shake(
        camerafaults::Picture4000(camerafaults::Picture640(QStringLiteral("coffee.png"), 1)), 150, 60);
    CLead lead;
    if (shaken.isNull() || lead.SetImage24(shaken, 0, 0) != 0) {
        state.SkipWithError("no picture");
        return;
    }
    DeshakSetThreadCount(int(state.range(0)));
    double length = 0;
    Alternated(
        state, "long shake " + std::to_string(state.range(0)),
        [&] {
            double a = 0, d = 0;
            return AnalyzeBlur(lead, nullptr, &length, &a, &d, false) == 0;
        },
        [&] { return benchsupport::LaplacianVariance(shaken) >= 0; }, int(state.range(0)));
    state.counters["length read"] = length;
    DeshakSetThreadCount(0);
}
BENCHMARK(BM_AnalyzeLongShakeAlternated)
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(6);

// The correction against the plain Wiener deconvolution of the same blur.
void BM_CorrectBlurAlternated(benchmark::State& state)
{
    CLead source, target;
    if (source.SetImage24(Picture(0), 0, 0) != 0) {
        state.SkipWithError("no picture");
        return;
    }
    const int threads = int(state.range(0));
    DeshakSetThreadCount(threads);
    WienerReference wiener(Picture(0), threads);
    Alternated(
        state, "correct " + std::to_string(threads),
        [&] {
            target.SetPictureHandle(0);
            return CorrectBlur(source, target, nullptr, kL, kA, kD, 3.0, false) == 0;
        },
        [&] { return !wiener.run().isNull(); }, threads);
    DeshakSetThreadCount(0);
}
BENCHMARK(BM_CorrectBlurAlternated)
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(4);

int RunPictureCount()
{
    const int n = qEnvironmentVariableIntValue("ORRINDA_BENCH_DESHAK_PICTURES");
    return n > 0 ? n : 200;
}

// Unanalysed camera-sized JPEGs for the search's run, made once into
// $TMPDIR/orrinda-bench-deshak and kept for later runs: the textured picture
// with a mark of its own on each.
QStringList RunPictures()
{
    static QStringList files;
    if (!files.isEmpty())
        return files;
    const QString dir = QDir::tempPath() + QStringLiteral("/orrinda-bench-deshak");
    QDir().mkpath(dir);
    for (int i = 0; i < RunPictureCount(); ++i) {
        const QString path = dir + QStringLiteral("/picture%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
        if (!QFile::exists(path)) {
            QImage img = Picture(0).copy();
            QPainter p(&img);
            p.fillRect(QRect(40 * (i % 90), 30 * (i / 90), 200, 150), QColor::fromHsv(i * 7 % 360, 200, 200));
            p.end();
            const QString part = path + QStringLiteral(".part");
            if (!img.save(part, "JPEG", 90) || !QFile::rename(part, path))
                return {};
        }
        files << path;
    }
    return files;
}

// What the shake and defocus search does for each picture without measures:
// the file's size read, the picture loaded, analysed with messages off, and
// its blur value taken.
void BM_BlurSearchRun(benchmark::State& state)
{
    const QStringList files = RunPictures();
    if (files.isEmpty()) {
        state.SkipWithError("cannot make the pictures");
        return;
    }
    CLeadEx control;
    for (auto _ : state) {
        for (const QString& f : files) {
            double l = 0, a = 0, d = 0;
            if (control.Info().ReadFileInfo(f, 0, 0) != 0 || control.LoadImageGuarded(f, 0, 1, 1, 1) != 0
                || AnalyzeBlur(control, nullptr, &l, &a, &d, false) != 0)
                state.SkipWithError("analysis failed");
            benchmark::DoNotOptimize(
                BlurValue(control.Info().InfoWidth(), control.Info().InfoHeight(), l, d));
            control.SetPictureHandle(0);
        }
    }
    state.counters["pictures/s"]
        = benchmark::Counter(double(files.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BlurSearchRun)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            m_ms[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (int t : {1, 8}) {
            Ratio("BM_CorrectBlur/" + std::to_string(t) + "/real_time",
                "BM_WienerReference/" + std::to_string(t) + "/real_time",
                "CorrectBlur 12 MP, " + std::to_string(t) + " thread(s) / FFTW Wiener deconvolution");
            Ratio("BM_AnalyzeBlurFile/" + std::to_string(t) + "/real_time",
                "BM_LaplacianVarianceFile/real_time",
                "decode + AnalyzeBlur 12 MP JPEG, " + std::to_string(t)
                    + " thread(s) / decode + Laplacian variance");
        }
        for (const auto& [key, ms] : g_alternated)
            printf("alternated %s: ours %.1f ms, reference %.1f ms, ratio %.2f\n", key.c_str(), ms.first,
                ms.second, ms.second > 0 ? ms.first / ms.second : 0.0);
        const char* sizes[2] = {"12 MP", "24 MP"};
        for (int s = 0; s < 2; ++s)
            for (int t : {1, 8}) {
                const std::string ours
                    = "BM_AnalyzeBlur/" + std::to_string(s) + "/" + std::to_string(t) + "/real_time";
                Ratio(ours, "BM_LaplacianVariance/" + std::to_string(s) + "/real_time",
                    std::string("AnalyzeBlur ") + sizes[s] + ", " + std::to_string(t)
                        + " thread(s) / Laplacian variance");
                Ratio(ours, "BM_WholeLuminanceFft/" + std::to_string(s) + "/real_time",
                    std::string("AnalyzeBlur ") + sizes[s] + ", " + std::to_string(t)
                        + " thread(s) / one whole FFT");
            }
    }

private:
    void Ratio(const std::string& ours, const std::string& reference, const std::string& what)
    {
        if (m_ms.count(ours) && m_ms.count(reference) && m_ms[reference] > 0)
            printf("ratio %s: %.2f\n", what.c_str(), m_ms[ours] / m_ms[reference]);
    }
    std::map<std::string, double> m_ms;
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
