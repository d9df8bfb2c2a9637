// The shake and defocus analysis on 12 and 24 megapixel pictures with 1 and 8
// threads, against two references from the same run: OpenCV's variance of the
// Laplacian (the usual quick sharpness figure) and one FFTW transform of the
// whole luminance. The correction of a 12 megapixel picture (L 12, D 2) with 1
// and 8 threads, against its floor: the bare forward and inverse transforms of
// the same padded size for the three channels; the process's peak memory is
// shown after it (the correction runs first). The search's run over 200
// unanalysed 4000 x 3000 JPEGs (pictures per second).
#include "correction/blur/analyzeblur.h"
#include "correction/blur/correctblur.h"
#include "platform/deshak/deshak.h"
#include "platform/deshak/deshakpsf.h"
#include "platform/deshak/deshakrestore.h"
#include "platform/imaging/leadex.h"
#include "search/blur/blursearch.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fftw3.h>
#include <map>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <sys/resource.h>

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

void BM_CorrectBlur(benchmark::State& state)
{
    CLead source, target;
    if (source.SetImage24(Picture(0), 0, 0) != 0) {
        state.SkipWithError("no picture");
        return;
    }
    DeshakSetThreadCount(int(state.range(0)));
    for (auto _ : state) {
        if (CorrectBlur(source, target, nullptr, 12, 30, 2, 3.0, false) != 0)
            state.SkipWithError("correction failed");
    }
    DeshakSetThreadCount(0);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak MB"] = double(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_CorrectBlur)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor of the correction: forward and inverse transforms of the padded size
// (the correction pads by twice the kernel's side) for three channels.
void BM_CorrectionFloor(benchmark::State& state)
{
    const int margin = std::max(16, 2 * deshak::MakePsf(12, 30, 2).size);
    const int w = deshak::SmoothSize(4000 + 2 * margin), h = deshak::SmoothSize(3000 + 2 * margin);
    float* real = fftwf_alloc_real(size_t(w) * size_t(h));
    fftwf_complex* cplx = fftwf_alloc_complex(size_t(h) * size_t(w / 2 + 1));
    const fftwf_plan forward = fftwf_plan_dft_r2c_2d(h, w, real, cplx, FFTW_ESTIMATE);
    const fftwf_plan inverse = fftwf_plan_dft_c2r_2d(h, w, cplx, real, FFTW_ESTIMATE);
    std::fill(real, real + size_t(w) * size_t(h), 1.0f);
    for (auto _ : state)
        for (int c = 0; c < 3; ++c) {
            fftwf_execute(forward);
            fftwf_execute(inverse);
        }
    fftwf_destroy_plan(forward);
    fftwf_destroy_plan(inverse);
    fftwf_free(real);
    fftwf_free(cplx);
}
BENCHMARK(BM_CorrectionFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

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
            if (control.ReadFileInfo(f, 0, 0) != 0 || control.LoadImageGuarded(f, 0, 1, 1, 1) != 0
                || AnalyzeBlur(control, nullptr, &l, &a, &d, false) != 0)
                state.SkipWithError("analysis failed");
            benchmark::DoNotOptimize(BlurValue(control.InfoWidth(), control.InfoHeight(), l, d));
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
