// The shake and defocus analysis on 12 and 24 megapixel pictures with 1 and 8
// threads, against two references from the same run: OpenCV's variance of the
// Laplacian (the usual quick sharpness figure) and one FFTW transform of the
// whole luminance; and of a 12 megapixel camera JPEG with its decode, against
// the same decode followed by the variance of the Laplacian. The correction of
// a 12 megapixel picture (L 12, A 30, D 2) with 1 and 8 threads, against a plain
// FFTW Wiener deconvolution of the same blur on the same threads, with its peak
// memory above what it started at and the memory it cannot do without (the
// pictures, the filter and the planes of the channels in flight). The search's
// run over 200 unanalysed 4000 x 3000 JPEGs (pictures per second).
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
#include <map>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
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
// ours): the picture zero-padded to the same size, the kernel's transform and
// the filter conj(H) / (|H|^2 + K) made, each channel transformed, filtered,
// transformed back and rounded into a new picture.
void BM_WienerReference(benchmark::State& state)
{
    const QImage& img = Picture(0);
    const QSize pad = PaddedSize(img.size(), kL, kA, kD);
    const int w = pad.width(), h = pad.height();
    const size_t real = size_t(w) * size_t(h), cplx = size_t(h) * size_t(w / 2 + 1);
    const deshak::Psf psf = deshak::MakePsf(kL, kA, kD);
    const int threads = std::min(3, int(state.range(0)));
    float* kernel = fftwf_alloc_real(real);
    fftwf_complex* filter = fftwf_alloc_complex(cplx);
    const fftwf_plan kernelPlan = fftwf_plan_dft_r2c_2d(h, w, kernel, filter, FFTW_ESTIMATE);
    std::vector<float*> planes(3);
    std::vector<fftwf_complex*> spectra(3);
    std::vector<fftwf_plan> forward(3), inverse(3);
    for (int c = 0; c < 3; ++c) {
        planes[size_t(c)] = fftwf_alloc_real(real);
        spectra[size_t(c)] = fftwf_alloc_complex(cplx);
        forward[size_t(c)]
            = fftwf_plan_dft_r2c_2d(h, w, planes[size_t(c)], spectra[size_t(c)], FFTW_ESTIMATE);
        inverse[size_t(c)]
            = fftwf_plan_dft_c2r_2d(h, w, spectra[size_t(c)], planes[size_t(c)], FFTW_ESTIMATE);
    }
    for (auto _ : state) {
        QImage out(img.size(), QImage::Format_RGB888);
        std::fill(kernel, kernel + real, 0.0f);
        const int half = psf.size / 2;
        for (int y = 0; y < psf.size; ++y)
            for (int x = 0; x < psf.size; ++x)
                kernel[size_t((y - half + h) % h) * size_t(w) + size_t((x - half + w) % w)] += psf.at(x, y);
        fftwf_execute(kernelPlan);
        const float k = float(deshak::kBaseNoise / 3.0);
        for (size_t i = 0; i < cplx; ++i) {
            const float re = filter[i][0], im = filter[i][1], den = re * re + im * im + k;
            filter[i][0] = re / den;
            filter[i][1] = -im / den;
        }
        auto channel = [&](int c) {
            float* p = planes[size_t(c)];
            std::fill(p, p + real, 0.0f);
            for (int y = 0; y < img.height(); ++y) {
                const uchar* line = img.constScanLine(y);
                for (int x = 0; x < img.width(); ++x)
                    p[size_t(y) * size_t(w) + size_t(x)] = line[3 * x + c];
            }
            fftwf_execute(forward[size_t(c)]);
            fftwf_complex* s = spectra[size_t(c)];
            for (size_t i = 0; i < cplx; ++i) {
                const float re = s[i][0], im = s[i][1];
                s[i][0] = re * filter[i][0] - im * filter[i][1];
                s[i][1] = re * filter[i][1] + im * filter[i][0];
            }
            fftwf_execute(inverse[size_t(c)]);
            const float scale = 1.0f / float(real);
            for (int y = 0; y < img.height(); ++y) {
                uchar* line = out.scanLine(y);
                for (int x = 0; x < img.width(); ++x)
                    line[3 * x + c] = uchar(
                        std::clamp(int(std::lround(p[size_t(y) * size_t(w) + size_t(x)] * scale)), 0, 255));
            }
        };
        for (int c = 0; c < 3; c += threads) {
            std::vector<std::thread> pool;
            for (int t = c + 1; t < std::min(3, c + threads); ++t)
                pool.emplace_back(channel, t);
            channel(c);
            for (std::thread& t : pool)
                t.join();
        }
        benchmark::DoNotOptimize(out.constBits());
    }
    for (int c = 0; c < 3; ++c) {
        fftwf_destroy_plan(forward[size_t(c)]);
        fftwf_destroy_plan(inverse[size_t(c)]);
        fftwf_free(planes[size_t(c)]);
        fftwf_free(spectra[size_t(c)]);
    }
    fftwf_destroy_plan(kernelPlan);
    fftwf_free(kernel);
    fftwf_free(filter);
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
    const cv::Mat rgb(
        img.height(), img.width(), CV_8UC3, const_cast<uchar*>(img.constBits()), size_t(img.bytesPerLine()));
    for (auto _ : state) {
        cv::Mat grey, lap;
        cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);
        cv::Laplacian(grey, lap, CV_64F);
        cv::Scalar mean, dev;
        cv::meanStdDev(lap, mean, dev);
        benchmark::DoNotOptimize(dev[0]);
    }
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
