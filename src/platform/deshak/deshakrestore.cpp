#include "platform/deshak/deshakrestore.h"

#include "platform/deshak/deshak.h"
#include "platform/deshak/deshakfft.h"
#include "platform/deshak/deshakpool.h"
#include "platform/deshak/deshakpsf.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace deshak {

int SmoothSize(int n)
{
    for (int m = std::max(n, 1);; ++m) {
        int r = m;
        for (int p : {2, 3, 5, 7})
            while (r % p == 0)
                r /= p;
        if (r == 1)
            return m;
    }
}

namespace {

// Mirrors an index into 0..n-1 (edge pixel not repeated).
int Mirror(int i, int n)
{
    if (n == 1)
        return 0;
    const int period = 2 * (n - 1);
    i %= period;
    if (i < 0)
        i += period;
    return i < n ? i : period - i;
}

// The standard deviation of the channel's noise in levels, after Immerkaer,
// "Fast noise variance estimation" (CVIU 64, 1996): the mask
//     1 -2  1
//    -2  4 -2
//     1 -2  1
// answers a plane or a ramp with 0 and white noise of sigma with sigma x 6;
// the median of its size (times 1.4826, a normal distribution's median
// absolute deviation) leaves out the edges and textures that answer it
// too, which a blurred picture has few of anyway. Every other row is looked at.
double NoiseSigma(const DeshakRows& source, int offset, int width, int height)
{
    const int bpp = source.bytesPerPixel;
    // The answers are whole numbers within 16 x 255.
    std::vector<int64_t> histogram(16 * 255 + 1, 0);
    int64_t count = 0;
    auto row = [&](int y) { return source.first + int64_t(y) * source.step + offset; };
    for (int y = 1; y + 1 < height; y += 2) {
        const unsigned char *a = row(y - 1), *b = row(y), *c = row(y + 1);
        for (int x = 1; x + 1 < width; ++x) {
            const size_t l = size_t(x - 1) * size_t(bpp), m = size_t(x) * size_t(bpp),
                         r = size_t(x + 1) * size_t(bpp);
            const int v = a[l] - 2 * a[m] + a[r] - 2 * (b[l] - 2 * b[m] + b[r]) + c[l] - 2 * c[m] + c[r];
            ++histogram[size_t(v < 0 ? -v : v)];
            ++count;
        }
    }
    if (count == 0)
        return 0;
    // The median, taking each whole answer k as spread over k - 1/2 .. k + 1/2.
    const double half = double(count) / 2;
    int64_t below = 0;
    for (size_t k = 0; k < histogram.size(); ++k) {
        if (double(below + histogram[k]) >= half) {
            const double within = (half - double(below)) / double(histogram[k]);
            const double median = k == 0 ? within * 0.5 : double(k) - 0.5 + within;
            return 1.4826 * median / 6.0;
        }
        below += histogram[k];
    }
    return 0;
}

// The kernel the restoration takes out: the measured path convolved with the
// defocus as a lens gives it, a Gaussian of deviation radius / kDefocusSpread
// cut at three deviations (see deshakrestore.h).
Psf RestorationPsf(double length, double angle, double radius)
{
    if (radius <= 0)
        return MakePsf(length, angle, 0.0);
    const double sigma = radius / kDefocusSpread;
    const int half = int(std::ceil(3 * sigma));
    Psf g;
    g.size = 2 * half + 1;
    g.values.resize(size_t(g.size) * size_t(g.size));
    double sum = 0;
    for (int y = -half; y <= half; ++y)
        for (int x = -half; x <= half; ++x) {
            const double v = std::exp(-(x * x + y * y) / (2 * sigma * sigma));
            g.values[size_t(y + half) * size_t(g.size) + size_t(x + half)] = float(v);
            sum += v;
        }
    for (float& v : g.values)
        v = float(v / sum);
    return length > 0 ? Convolve(MakeLinePsf(length, angle), g) : g;
}

// Whether the defocus is a uniform disc rather than a lens's softer spread: a
// disc's transfer function falls to dark rings, the first at 0.61 / radius
// cycles per pixel and a bright one (13 % of the light) after it at 0.81 /
// radius, where the Gaussian's only goes on falling, and a picture's power
// falls with the frequency too. So the power rising again past the first ring
// tells a disc. Read on the radial power of a Hann-windowed tile from the
// middle of the picture (green, or the grey levels); a picture too small for
// a tile, or a disc whose rings lie beyond what the pixels hold, keeps the
// lens's spread.
bool DefocusIsDisc(const DeshakRows& rows, int width, int height, double radius)
{
    const int n = std::min(512, std::min(width, height)) & ~1;
    if (n < 64)
        return false;
    const int offset = rows.bytesPerPixel == 1 ? 0 : rows.green;
    const int x0 = (width - n) / 2, y0 = (height - n) / 2;
    FloatBuffer plane(size_t(n) * size_t(n)), spec(size_t(n) * size_t(n / 2 + 1) * 2);
    fftwf_plan forward = ForwardPlan(n);
    if (!plane.ok() || !spec.ok() || !forward)
        return false;
    std::vector<float> hann(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        hann[size_t(i)] = float(0.5 - 0.5 * std::cos(2 * M_PI * (i + 0.5) / n));
    double mean = 0;
    for (int y = 0; y < n; ++y) {
        const unsigned char* p = rows.first + int64_t(y0 + y) * rows.step + offset;
        for (int x = 0; x < n; ++x)
            mean += p[size_t(x0 + x) * size_t(rows.bytesPerPixel)];
    }
    mean /= double(n) * n;
    for (int y = 0; y < n; ++y) {
        const unsigned char* p = rows.first + int64_t(y0 + y) * rows.step + offset;
        float* d = plane.data() + size_t(y) * size_t(n);
        for (int x = 0; x < n; ++x)
            d[x] = float(
                (p[size_t(x0 + x) * size_t(rows.bytesPerPixel)] - mean) * hann[size_t(x)] * hann[size_t(y)]);
    }
    Fftw().fftwf_execute_dft_r2c(forward, plane.data(), spec.complex());
    // Radial bins one frequency step wide.
    const int bins = n / 2;
    std::vector<double> power(size_t(bins), 0), count(size_t(bins), 0);
    const int halfW = n / 2 + 1;
    const fftwf_complex* c = spec.complex();
    for (int ky = 0; ky < n; ++ky) {
        const int j = ky <= n / 2 ? ky : ky - n;
        for (int kx = 0; kx < halfW; ++kx) {
            const int b = int(std::sqrt(double(kx) * kx + double(j) * j));
            if (b >= bins)
                continue;
            const fftwf_complex& g = c[size_t(ky) * size_t(halfW) + size_t(kx)];
            power[size_t(b)] += double(g[0]) * g[0] + double(g[1]) * g[1];
            count[size_t(b)] += 1;
        }
    }
    // The power over the first dark ring and over the bright ring after it.
    auto band = [&](double from, double to) {
        double sum = 0, k = 0;
        for (int b = 1; b < bins; ++b) {
            const double f = (b + 0.5) / n;
            if (f >= from / radius && f <= to / radius) {
                sum += power[size_t(b)];
                k += count[size_t(b)];
            }
        }
        return k > 0 ? sum / k : -1.0;
    };
    const double dark = band(0.56, 0.66), bright = band(0.75, 0.90);
    return dark >= 0 && bright > 0 && dark < kRingDip * bright;
}

// A kernel's transfer function on a small grid, read at any frequency by
// bilinear interpolation. The kernel spans `size` pixels, so its transform
// changes over about 1 / size cycles per pixel; kTransferOversample steps of
// the small grid within that keep the interpolation's error near
// (pi / kTransferOversample)^2 / 8 of |H|, well within the filter's
// regularisation.
constexpr int kTransferOversample = 16;

class SmallTransfer
{
public:
    explicit SmallTransfer(const Psf& psf)
        : m_n(SmoothSize(std::max(64, kTransferOversample * psf.size)))
        , m_cols(m_n / 2 + 1)
        , m_table(size_t(m_n) * size_t(m_cols + 1) * 2)
    {
        FloatBuffer k(size_t(m_n) * size_t(m_n)), spec(size_t(m_n) * size_t(m_cols) * 2);
        fftwf_plan forward = ForwardPlan(m_n);
        if (!k.ok() || !spec.ok() || !forward)
            return;
        std::fill(k.data(), k.data() + size_t(m_n) * size_t(m_n), 0.0f);
        const int half = psf.size / 2;
        for (int y = 0; y < psf.size; ++y)
            for (int x = 0; x < psf.size; ++x)
                k.data()[size_t((y - half + m_n) % m_n) * size_t(m_n) + size_t((x - half + m_n) % m_n)]
                    += psf.at(x, y);
        Fftw().fftwf_execute_dft_r2c(forward, k.data(), spec.complex());
        // One column past the half, from the transform's symmetry, so that
        // every cell's four corners are in the table.
        for (int ky = 0; ky < m_n; ++ky) {
            for (int kx = 0; kx <= m_cols; ++kx) {
                float re, im;
                if (kx < m_cols) {
                    const fftwf_complex& c = spec.complex()[size_t(ky) * size_t(m_cols) + size_t(kx)];
                    re = c[0], im = c[1];
                } else {
                    const fftwf_complex& c
                        = spec.complex()[size_t((m_n - ky) % m_n) * size_t(m_cols) + size_t(m_n - kx)];
                    re = c[0], im = -c[1];
                }
                float* t = m_table.data() + (size_t(ky) * size_t(m_cols + 1) + size_t(kx)) * 2;
                t[0] = re, t[1] = im;
            }
        }
        m_ok = true;
    }
    bool ok() const { return m_ok; }

    // H at fx in 0..1/2 and fy in -1/2..1/2 cycles per pixel.
    void at(double fx, double fy, float& re, float& im) const
    {
        const double u = fx * m_n, v = (fy < 0 ? fy + 1 : fy) * m_n;
        const int x0 = std::min(int(u), m_cols - 1), y0 = std::min(int(v), m_n - 1);
        const int y1 = y0 + 1 == m_n ? 0 : y0 + 1;
        const float ax = float(u - x0), ay = float(v - y0);
        const float* a = m_table.data() + (size_t(y0) * size_t(m_cols + 1) + size_t(x0)) * 2;
        const float* b = m_table.data() + (size_t(y1) * size_t(m_cols + 1) + size_t(x0)) * 2;
        const float top0 = a[0] + ax * (a[2] - a[0]), top1 = a[1] + ax * (a[3] - a[1]);
        const float bot0 = b[0] + ax * (b[2] - b[0]), bot1 = b[1] + ax * (b[3] - b[1]);
        re = top0 + ay * (bot0 - top0);
        im = top1 + ay * (bot1 - top1);
    }

private:
    int m_n, m_cols;
    std::vector<float> m_table; // m_n rows of m_cols + 1 complex values
    bool m_ok = false;
};

// What the channels of one correction share: the padded geometry, the filter
// and where each padded column and row comes from.
struct Layout {
    int width = 0, height = 0, padW = 0, padH = 0, margin = 0;
    std::vector<int> srcX, srcY; // the mirrored source column / row of each padded one
    std::vector<int> distX, distY; // its distance outside the picture (0 inside)
    std::vector<float> fade; // weight of the mirrored picture at each distance
    struct Tap {
        int dx, dy;
        float w;
    };
    std::vector<Tap> taps; // the kernel: blurred(x, y) = sum w sharp(x - dx, y - dy)
    const fftwf_complex* transfer = nullptr; // H of the blur model, centred on (0, 0)
    const float* variance = nullptr;
    std::vector<float> fx2, fy2; // squared frequency (cycles per pixel) of each column / row
    float trust = 1.0f; // strength / kPlainStrength: divides the noise-to-signal ratio
    float mix = 1.0f;
    bool mirrorSymmetric = false; // the kernel is its own mirror image left-right and up-down
};

// The regularisation of one channel's filter: the noise-to-signal ratio at
// frequency f is ratio x f^slope.
struct SignalModel {
    double ratio = 0, slope = 2;
};

// Reads the channel's noise power per frequency and its sharp picture's power
// from its spectrum c (see deshakrestore.h). whiteNoise is the power the
// pixels' noise deviation gives.
SignalModel ModelChannel(const fftwf_complex* c, const Layout& l, double whiteNoise)
{
    const int halfW = l.padW / 2 + 1;
    const double n = double(l.padW) * double(l.padH);
    // Powers where the blur has left next to nothing, as a histogram for the
    // median: the exponent and the first four bits of a float's mantissa, 16
    // steps an octave in the order of the values; and the power and |H|^2
    // summed over log-spaced bands of frequency where it has left enough to
    // read the picture by (each frequency's band found from its neighbour's).
    constexpr int kMantissaBits = 4;
    std::vector<int64_t> floorCount(size_t(1) << (8 + kMantissaBits), 0);
    int64_t floorTotal = 0;
    std::vector<double> bandPower(size_t(kModelBands), 0), bandTransfer(size_t(kModelBands), 0),
        bandF2(size_t(kModelBands), 0), bandCount(size_t(kModelBands), 0);
    const double lo2 = kModelBand[0] * kModelBand[0], hi2 = kModelBand[1] * kModelBand[1];
    const double floorFrom2 = kFloorFrom * kFloorFrom;
    std::vector<double> edge(size_t(kModelBands) + 1);
    for (int b = 0; b <= kModelBands; ++b)
        edge[size_t(b)] = lo2 * std::pow(hi2 / lo2, double(b) / kModelBands);
    edge.front() = lo2, edge.back() = hi2;
    int band = 0;
    for (int ky = 0; ky < l.padH; ++ky) {
        const fftwf_complex* g = c + size_t(ky) * size_t(halfW);
        const fftwf_complex* h = l.transfer + size_t(ky) * size_t(halfW);
        const float* var = l.variance + size_t(ky) * size_t(halfW);
        for (int kx = 0; kx < halfW; ++kx) {
            const double f2 = double(l.fx2[size_t(kx)]) + double(l.fy2[size_t(ky)]);
            if (f2 < lo2 && f2 < floorFrom2)
                continue;
            const double h2 = double(h[kx][0]) * h[kx][0] + double(h[kx][1]) * h[kx][1] + var[kx];
            const double g2 = (double(g[kx][0]) * g[kx][0] + double(g[kx][1]) * g[kx][1]) / n;
            if (h2 < kFloorTransfer && f2 >= floorFrom2) {
                uint32_t bits;
                const float v = float(g2);
                std::memcpy(&bits, &v, sizeof bits);
                ++floorCount[bits >> (23 - kMantissaBits)];
                ++floorTotal;
            }
            if (h2 >= kModelTransfer && f2 >= lo2 && f2 < hi2) {
                while (f2 >= edge[size_t(band) + 1])
                    ++band;
                while (f2 < edge[size_t(band)])
                    --band;
                bandPower[size_t(band)] += g2;
                bandTransfer[size_t(band)] += h2;
                bandF2[size_t(band)] += f2;
                bandCount[size_t(band)] += 1;
            }
        }
    }
    // The noise: the white noise the pixels show, or more where the spectrum
    // shows it where the blur left nothing (the median of an exponentially
    // spread power is ln 2 times its mean); a camera's JPEG takes the finest
    // grain away, which the pixels' estimate reads, and leaves the coarser
    // that the filter would raise.
    double noise = whiteNoise;
    if (floorTotal >= kFloorLeastBins) {
        int64_t below = 0;
        for (size_t k = 0; k < floorCount.size(); ++k) {
            if (2 * (below + floorCount[k]) >= floorTotal) {
                const double within = (0.5 * double(floorTotal) - double(below)) / double(floorCount[k]);
                const int exponent = int(k >> kMantissaBits) - 127;
                const double mantissa
                    = 1.0 + (double(k & ((1u << kMantissaBits) - 1)) + within) / double(1 << kMantissaBits);
                noise = std::max(noise, std::ldexp(mantissa, exponent) / std::log(2.0));
                break;
            }
            below += floorCount[k];
        }
    }
    // The sharp picture's power in each band the noise does not drown,
    // (power - noise) / |H|^2, and A / f^p fitted to them by least squares on
    // the logarithms, each band weighed by its number of frequencies.
    double sw = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    int bands = 0;
    for (size_t b = 0; b < size_t(kModelBands); ++b) {
        if (bandCount[b] < kModelLeastBins || bandPower[b] < kModelAboveNoise * noise * bandCount[b])
            continue;
        const double x = 0.5 * std::log(bandF2[b] / bandCount[b]);
        const double y = std::log((bandPower[b] - noise * bandCount[b]) / bandTransfer[b]);
        const double w = bandCount[b];
        sw += w, sx += w * x, sy += w * y, sxx += w * x * x, sxy += w * x * y;
        ++bands;
    }
    SignalModel m;
    const double det = sw * sxx - sx * sx;
    if (bands >= kModelLeastBands && det > 0) {
        const double fitted = -(sw * sxy - sx * sy) / det;
        m.slope = std::clamp(fitted, kSlopeRange[0], kSlopeRange[1]);
        // The amplitude at the mean log frequency, kept there when the slope
        // is held within its range.
        const double meanX = sx / sw, logA = sy / sw + m.slope * meanX;
        m.ratio = noise / std::exp(logA);
        return m;
    }
    // Too little of the picture above the noise to read its fall: A / f^2
    // fitted where the blur has left most of it, weighed for the faster fall
    // of a photograph's power.
    double num = 0, den = 0;
    const int kyMax = int(kSignalBand[1] * l.padH) + 1, kxMax = int(kSignalBand[1] * l.padW) + 1;
    for (int j = -kyMax; j <= kyMax; ++j) {
        const int ky = (j + l.padH) % l.padH;
        for (int kx = 0; kx <= std::min(kxMax, halfW - 1); ++kx) {
            const double f2 = double(l.fx2[size_t(kx)]) + double(l.fy2[size_t(ky)]);
            if (f2 < kSignalBand[0] * kSignalBand[0] || f2 > kSignalBand[1] * kSignalBand[1])
                continue;
            const size_t i = size_t(ky) * size_t(halfW) + size_t(kx);
            const double h2
                = double(l.transfer[i][0]) * l.transfer[i][0] + double(l.transfer[i][1]) * l.transfer[i][1];
            const double g2 = (double(c[i][0]) * c[i][0] + double(c[i][1]) * c[i][1]) / n;
            num += g2 * h2 / f2;
            den += (h2 / f2) * (h2 / f2);
        }
    }
    const double signal = den > 0 ? num / den : 0;
    m.slope = 2;
    m.ratio = signal > 0 ? kNoiseWeight * noise / signal : 0;
    return m;
}

// One channel restored from its source rows into its target rows: the picture
// at (margin, margin) of the padded plane, mirrored outwards and faded to its
// mean across the margin (the rest of the padding is the mean), transformed,
// filtered, transformed back and mixed over the source. `stop` is looked at
// between the steps.
bool RestoreChannel(const DeshakRows& source, unsigned char* target, long long targetStep, int offset,
    const Layout& l, const std::atomic<bool>& stop)
{
    const size_t realCount = size_t(l.padW) * size_t(l.padH);
    const size_t cplx = size_t(l.padH) * size_t(l.padW / 2 + 1);
    FloatBuffer buf(realCount), spec(cplx * 2);
    fftwf_plan forward = ForwardPlan(l.padH, l.padW);
    fftwf_plan inverse = InversePlan(l.padH, l.padW);
    if (!buf.ok() || !spec.ok() || !forward || !inverse)
        return false;
    const int bpp = source.bytesPerPixel;
    auto sourceRow = [&](int y) { return source.first + int64_t(y) * source.step + offset; };
    double mean = 0;
    for (int y = 0; y < l.height; ++y) {
        const unsigned char* p = sourceRow(y);
        int64_t sum = 0;
        for (int x = 0; x < l.width; ++x)
            sum += p[size_t(x) * size_t(bpp)];
        mean += double(sum);
    }
    mean /= double(l.width) * double(l.height);
    const float m = float(mean);
    for (int y = 0; y < l.padH; ++y) {
        float* dst = buf.data() + size_t(y) * size_t(l.padW);
        const int dy = l.distY[size_t(y)];
        if (dy >= l.margin) {
            std::fill(dst, dst + l.padW, m);
            continue;
        }
        const unsigned char* p = sourceRow(l.srcY[size_t(y)]);
        for (int x = 0; x < l.padW; ++x) {
            const int d = std::max(dy, l.distX[size_t(x)]);
            if (d >= l.margin) {
                dst[x] = m;
            } else {
                const float v = float(p[size_t(l.srcX[size_t(x)]) * size_t(bpp)]);
                const float w = l.fade[size_t(d)];
                dst[x] = d == 0 ? v : w * v + (1 - w) * m;
            }
        }
    }
    if (stop)
        return true;
    // The padding is blurred by the kernel too, so that it holds nothing at
    // the frequencies the blur takes away: the mirrored picture is blurred by
    // the mirrored kernel (a shake at 30 degrees mirrors into one at 150), and
    // the filter would raise what that left at the zeros of H into ringing
    // that reaches into the picture. A kernel that is its own mirror image (a
    // defocus alone) already blurs the mirrored picture as it blurred the
    // picture, and blurring it again would only make the padding blurrier
    // than the picture it continues, a step the filter raises at the border.
    if (!l.taps.empty() && !l.mirrorSymmetric) {
        // Each run of padding pixels gathers its taps as whole runs of a
        // source row (one multiply-add per pixel and tap that the compiler
        // keeps in vector registers), the taps of one kernel row sharing
        // their source row; the results wait in `padding` until every run is
        // read, as the runs read each other.
        std::vector<float> padding(realCount - size_t(l.width) * size_t(l.height), 0.0f);
        size_t next = 0;
        auto eachRun = [&](auto&& run) {
            for (int y = 0; y < l.padH; ++y) {
                if (l.distY[size_t(y)] > 0) {
                    run(y, 0, l.padW);
                } else {
                    run(y, 0, l.margin);
                    run(y, l.margin + l.width, l.padW);
                }
            }
        };
        eachRun([&](int y, int x0, int x1) {
            float* acc = padding.data() + next;
            next += size_t(x1 - x0);
            for (const Layout::Tap& t : l.taps) {
                int sy = y - t.dy;
                sy += sy < 0 ? l.padH : (sy >= l.padH ? -l.padH : 0);
                const float* src = buf.data() + size_t(sy) * size_t(l.padW);
                const float w = t.w;
                // x - dx wraps round the plane only at its two ends.
                int x = x0;
                for (; x < x1 && x - t.dx < 0; ++x)
                    acc[x - x0] += w * src[x - t.dx + l.padW];
                const int inner = std::min(x1, l.padW + t.dx);
                const float* s = src + (x - t.dx);
                float* a = acc + (x - x0);
                for (int i = 0, n = std::max(0, inner - x); i < n; ++i)
                    a[i] += w * s[i];
                for (x = std::max(x, inner); x < x1; ++x)
                    acc[x - x0] += w * src[x - t.dx - l.padW];
            }
        });
        next = 0;
        eachRun([&](int y, int x0, int x1) {
            float* row = buf.data() + size_t(y) * size_t(l.padW);
            std::copy(padding.data() + next, padding.data() + next + (x1 - x0), row + x0);
            next += size_t(x1 - x0);
        });
    }
    if (stop)
        return true;
    const double sigma = std::max(kLeastNoise, NoiseSigma(source, offset, l.width, l.height));
    Fftw().fftwf_execute_dft_r2c(forward, buf.data(), spec.complex());
    if (stop)
        return true;
    fftwf_complex* c = spec.complex();
    const int halfW = l.padW / 2 + 1;
    const double n = double(realCount);
    const double pictureShare = double(l.width) * double(l.height) / n;
    const SignalModel model = ModelChannel(c, l, sigma * sigma * pictureShare);
    if (stop)
        return true;
    // ratio x f^slope, from a table over f (linear between its steps; near
    // f = 0, where the steps are coarsest for it, the ratio is below
    // kLeastRatio anyway).
    constexpr int kFallSteps = 4096;
    const float fMax = std::sqrt(l.fx2.back() + 0.25f) * 1.0001f, stepsPerF = kFallSteps / fMax;
    std::vector<float> fall(size_t(kFallSteps) + 2);
    for (size_t k = 0; k < fall.size(); ++k)
        fall[k] = float(model.ratio / double(l.trust) * std::pow(double(k) / stepsPerF, model.slope));
    for (int ky = 0; ky < l.padH; ++ky) {
        const float fy2 = l.fy2[size_t(ky)];
        fftwf_complex* row = c + size_t(ky) * size_t(halfW);
        const fftwf_complex* h = l.transfer + size_t(ky) * size_t(halfW);
        const float* var = l.variance + size_t(ky) * size_t(halfW);
        for (int kx = 0; kx < halfW; ++kx) {
            const float hr = h[kx][0], hi = h[kx][1];
            const float at = std::sqrt(l.fx2[size_t(kx)] + fy2) * stepsPerF;
            const int k = int(at);
            const float nsr = std::max(
                kLeastRatio, fall[size_t(k)] + (at - float(k)) * (fall[size_t(k) + 1] - fall[size_t(k)]));
            const float d = hr * hr + hi * hi + nsr + var[kx];
            // G conj(H) / (|H|^2 + NSR)
            const float re = row[kx][0], im = row[kx][1];
            row[kx][0] = (re * hr + im * hi) / d;
            row[kx][1] = (im * hr - re * hi) / d;
        }
    }
    Fftw().fftwf_execute_dft_c2r(inverse, spec.complex(), buf.data());
    if (stop)
        return true;
    const float scale = 1.0f / float(realCount);
    const float mix = l.mix;
    for (int y = 0; y < l.height; ++y) {
        const unsigned char* p = sourceRow(y);
        unsigned char* t = target + int64_t(y) * targetStep + offset;
        const float* r = buf.data() + size_t(y + l.margin) * size_t(l.padW) + size_t(l.margin);
        for (int x = 0; x < l.width; ++x) {
            const float s = float(p[size_t(x) * size_t(bpp)]);
            const float v = mix * r[x] * scale + (1 - mix) * s;
            t[size_t(x) * size_t(bpp)] = (unsigned char)std::clamp(int(std::lround(v)), 0, 255);
        }
    }
    return true;
}

} // namespace

} // namespace deshak

int DeshakGetImageRows(const DeshakRows& source, unsigned char* target, long long targetStep, int width,
    int height, double length, double angle, double radius, double strength, double blend,
    DeshakProgress progress, void* context)
{
    using namespace deshak;
    if (!source.first || !target)
        return DESHAK_E_ARGUMENT;
    if (width < 20 || height < 20)
        return DESHAK_E_SIZE;
    const int bpp = source.bytesPerPixel;
    if ((bpp != 1 && bpp != 3 && bpp != 4) || std::max({source.red, source.green, source.blue}) >= bpp
        || std::min({source.red, source.green, source.blue}) < 0
        || std::llabs(source.step) < int64_t(width) * bpp || std::llabs(targetStep) < int64_t(width) * bpp)
        return DESHAK_E_ARGUMENT;
    if (std::llabs(source.step) * int64_t(height) > 2 * kDeshakMaxBytes)
        return DESHAK_E_SIZE;
    if (!std::isfinite(length) || !std::isfinite(angle) || !std::isfinite(radius) || !std::isfinite(strength)
        || !std::isfinite(blend))
        return DESHAK_E_ARGUMENT;
    if (progress && progress(context, 0) != 0)
        return DESHAK_E_STOPPED;
    // Nothing to take out, or no strength: the source as it is.
    if (strength <= 0 || blend <= 0 || (length < 1.0 && radius < 0.5)) {
        for (int y = 0; y < height; ++y)
            std::memmove(target + int64_t(y) * targetStep, source.first + int64_t(y) * source.step,
                size_t(width) * size_t(bpp));
        if (progress && progress(context, 100) != 0)
            return DESHAK_E_STOPPED;
        return DESHAK_OK;
    }
    try {
        const double l0 = length >= 1.0 ? length : 0.0, d0 = radius >= 0.5 ? radius : 0.0;
        const bool disc = d0 > 0 && DefocusIsDisc(source, width, height, d0);
        const Psf psf = disc ? MakePsf(l0, angle, d0) : RestorationPsf(l0, angle, d0);
        Layout l;
        l.width = width;
        l.height = height;
        l.margin = std::max(16, psf.size * 2 + 8);
        l.padW = SmoothSize(width + 2 * l.margin);
        l.padH = SmoothSize(height + 2 * l.margin);
        // Up to the plain strength the restored share grows with the blend;
        // from twice it the source's tenth goes, all of it at a blend of 1.
        const double plainBlend = kPlainStrength * 0.1, surerBlend = 2 * plainBlend;
        l.mix = float(blend <= plainBlend ? kRestoredShare * blend / plainBlend
                : blend <= surerBlend
                ? kRestoredShare
                : std::min(
                    1.0, kRestoredShare + (1 - kRestoredShare) * (blend - surerBlend) / (1 - surerBlend)));
        const size_t cplx = size_t(l.padH) * size_t(l.padW / 2 + 1);

        // H of the measured size and the sizes' spread around it, one
        // complex and one real array all channels read. Each kernel is
        // transformed on a small grid of kTransferOversample x its size (its
        // transform holds no detail finer than one over its size, so the
        // padded grid's values are read between the small grid's), and the
        // padded grid filled row by row on the worker threads: no transform
        // and no fill of the padded size before the channels start.
        FloatBuffer transfer(cplx * 2), variance(cplx);
        if (!transfer.ok() || !variance.ok())
            return DESHAK_E_MEMORY;
        {
            // The far end of the strength takes the measures as surer.
            const double surer = std::min(1.0, 2 * kPlainStrength / strength);
            const double spread = kSizeSpread * surer, defocusSpread = kDefocusSizeSpread * surer;
            std::vector<SmallTransfer> sizes;
            for (int e : {0, -1, 1}) {
                const double f = 1.0 + e * spread, fd = 1.0 + e * defocusSpread;
                sizes.push_back(SmallTransfer(
                    disc ? MakePsf(l0 * f, angle, d0 * fd) : RestorationPsf(l0 * f, angle, d0 * fd)));
                if (!sizes.back().ok())
                    return DESHAK_E_MEMORY;
            }
            const int halfW = l.padW / 2 + 1;
            constexpr int kRowsPerStep = 16;
            const int steps = (l.padH + kRowsPerStep - 1) / kRowsPerStep;
            ParallelFor(steps, std::max(1, DeshakThreadCount()), [&](int step) {
                const int y1 = std::min(l.padH, (step + 1) * kRowsPerStep);
                for (int ky = step * kRowsPerStep; ky < y1; ++ky) {
                    const double fy = double(ky <= l.padH / 2 ? ky : ky - l.padH) / double(l.padH);
                    fftwf_complex* h = transfer.complex() + size_t(ky) * size_t(halfW);
                    float* var = variance.data() + size_t(ky) * size_t(halfW);
                    for (int kx = 0; kx < halfW; ++kx) {
                        const double fx = double(kx) / double(l.padW);
                        float h0r, h0i;
                        sizes[0].at(fx, fy, h0r, h0i);
                        float v = 0;
                        for (size_t e = 1; e < sizes.size(); ++e) {
                            float r, i;
                            sizes[e].at(fx, fy, r, i);
                            v += (r - h0r) * (r - h0r) + (i - h0i) * (i - h0i);
                        }
                        // The mean squared distance over the three sizes (the
                        // measured one's own being 0).
                        h[kx][0] = h0r;
                        h[kx][1] = h0i;
                        var[kx] = v / 3.0f;
                    }
                }
            });
        }
        l.transfer = transfer.complex();
        l.variance = variance.data();
        l.mirrorSymmetric = true;
        for (int y = 0; y < psf.size; ++y)
            for (int x = 0; x < psf.size; ++x) {
                if (psf.at(x, y) > 0)
                    l.taps.push_back({x - psf.size / 2, y - psf.size / 2, psf.at(x, y)});
                const float v = psf.at(x, y), tolerance = 1e-6f * psf.at(psf.size / 2, psf.size / 2);
                if (std::abs(v - psf.at(psf.size - 1 - x, y)) > tolerance
                    || std::abs(v - psf.at(x, psf.size - 1 - y)) > tolerance)
                    l.mirrorSymmetric = false;
            }
        l.trust = float(std::pow(strength / kPlainStrength, kTrustPower));
        l.fx2.resize(size_t(l.padW / 2 + 1));
        for (int kx = 0; kx <= l.padW / 2; ++kx)
            l.fx2[size_t(kx)] = float(kx) * float(kx) / (float(l.padW) * float(l.padW));
        l.fy2.resize(size_t(l.padH));
        for (int ky = 0; ky < l.padH; ++ky) {
            const float fy = float(ky <= l.padH / 2 ? ky : ky - l.padH) / float(l.padH);
            l.fy2[size_t(ky)] = fy * fy;
        }
        l.srcX.resize(size_t(l.padW));
        l.distX.resize(size_t(l.padW));
        for (int x = 0; x < l.padW; ++x) {
            const int sx = x - l.margin;
            l.srcX[size_t(x)] = Mirror(sx, width);
            l.distX[size_t(x)] = sx < 0 ? -sx : (sx >= width ? sx - width + 1 : 0);
        }
        l.srcY.resize(size_t(l.padH));
        l.distY.resize(size_t(l.padH));
        for (int y = 0; y < l.padH; ++y) {
            const int sy = y - l.margin;
            l.srcY[size_t(y)] = Mirror(sy, height);
            l.distY[size_t(y)] = sy < 0 ? -sy : (sy >= height ? sy - height + 1 : 0);
        }
        l.fade.resize(size_t(l.margin) + 1);
        for (int d = 0; d <= l.margin; ++d)
            l.fade[size_t(d)] = 0.5f * (1.0f + std::cos(float(M_PI) * float(d) / float(l.margin)));
        if (progress && progress(context, 10) != 0)
            return DESHAK_E_STOPPED;

        // The channels on worker threads; this thread tells the progress every
        // tenth of a second, so a stop is seen at once and acted on at the
        // workers' next step.
        std::vector<int> offsets;
        if (bpp == 1)
            offsets = {0};
        else
            offsets = {source.blue, source.green, source.red};
        const int threads = std::clamp(DeshakThreadCount(), 1, int(offsets.size()));
        std::atomic<bool> stop{false}, failed{false};
        std::atomic<int> next{0}, done{0};
        auto worker = [&] {
            for (;;) {
                const int i = next++;
                if (i >= int(offsets.size()) || stop)
                    return;
                try {
                    if (!RestoreChannel(source, target, targetStep, offsets[size_t(i)], l, stop))
                        failed = true;
                } catch (const std::bad_alloc&) {
                    failed = true;
                }
                ++done;
            }
        };
        std::vector<std::thread> pool;
        try {
            for (int t = 0; t < threads; ++t)
                pool.emplace_back(worker);
        } catch (const std::system_error&) {
            // No thread to be had: the channels run here.
            if (pool.empty())
                worker();
        }
        int told = -1;
        while (done < int(offsets.size()) && !failed) {
            std::this_thread::sleep_for(std::chrono::milliseconds(told < 0 ? 0 : 20));
            const int now = done;
            if (progress && progress(context, 10 + 80 * now / int(offsets.size())) != 0) {
                stop = true;
                break;
            }
            told = now;
        }
        for (std::thread& t : pool)
            t.join();
        if (stop)
            return DESHAK_E_STOPPED;
        if (failed)
            return DESHAK_E_MEMORY;
        if (progress && progress(context, 100) != 0)
            return DESHAK_E_STOPPED;
        return DESHAK_OK;
    } catch (const std::bad_alloc&) {
        return DESHAK_E_MEMORY;
    }
}

int DeshakGetImage(const unsigned char* source, unsigned char* target, int width, int height, double length,
    double angle, double radius, double strength, double blend, DeshakProgress progress, void* context)
{
    if (!source || !target)
        return DESHAK_E_ARGUMENT;
    if (width < 20 || height < 20)
        return DESHAK_E_SIZE;
    const int64_t stride = (int64_t(width) * 3 + 3) & ~int64_t(3);
    if (stride * int64_t(height) > kDeshakMaxBytes)
        return DESHAK_E_SIZE;
    const size_t bytes = size_t(stride) * size_t(height);
    // The result goes to a buffer of its own first, so that a stop or a failure
    // leaves the target as it was; the padding bytes stay the source's.
    std::vector<unsigned char> out;
    try {
        out.assign(source, source + bytes);
    } catch (const std::bad_alloc&) {
        return DESHAK_E_MEMORY;
    }
    // Bottom-up rows, read from the top row down.
    DeshakRows rows;
    rows.first = source + (height - 1) * stride;
    rows.step = -stride;
    const int status = DeshakGetImageRows(rows, out.data() + (height - 1) * stride, -stride, width, height,
        length, angle, radius, strength, blend, progress, context);
    if (status == DESHAK_OK)
        std::memcpy(target, out.data(), bytes);
    return status;
}
