#pragma once
// What a deblur is judged against: the blurs of tests/support/camerafaults.h
// written out as kernels, slight sensor noise rounded to 8 bits, and a plain
// Wiener filter given the true kernel (FFTW in double precision, the picture
// mirrored into a periodic one of twice its sides so that its borders do not
// wrap), with the constant noise-to-signal ratio that serves the channel best
// of a range. PSNR of a channel over the inside of a picture and over its
// border band.
#include <QImage>
#include <QRandomGenerator>
#include <algorithm>
#include <array>
#include <cmath>
#include <fftw3.h>
#include <vector>

namespace wienerref {

// A blur kernel: weight at offset (dx, dy), the blurred pixel (x, y) being the
// sum of weight x sharp(x - dx, y - dy).
struct Kernel {
    int half = 0; // offsets run over -half..half
    std::vector<double> w; // (2 half + 1)^2, row dy = -half first
    double& at(int dx, int dy) { return w[size_t(dy + half) * size_t(2 * half + 1) + size_t(dx + half)]; }
    double at(int dx, int dy) const
    {
        return w[size_t(dy + half) * size_t(2 * half + 1) + size_t(dx + half)];
    }
};

inline Kernel Empty(int half)
{
    Kernel k;
    k.half = half;
    k.w.assign(size_t(2 * half + 1) * size_t(2 * half + 1), 0.0);
    return k;
}

// camerafaults::Defocus on the levels: a Gaussian of sigma cut at 3 sigma,
// along the rows and then the columns.
inline Kernel GaussianKernel(double sigma)
{
    const int r = int(std::ceil(3 * sigma));
    std::vector<double> g;
    double sum = 0;
    for (int k = -r; k <= r; ++k) {
        g.push_back(std::exp(-k * k / (2 * sigma * sigma)));
        sum += g.back();
    }
    Kernel out = Empty(r);
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
            out.at(dx, dy) = g[size_t(dx + r)] * g[size_t(dy + r)] / (sum * sum);
    return out;
}

// camerafaults::Shake on the levels: points every half pixel of a path of the
// length at the angle (anticlockwise as seen), centred, each shared among the
// four pixels around it.
inline Kernel ShakeKernel(double length, double angle)
{
    const double c = std::cos(angle * M_PI / 180), s = std::sin(angle * M_PI / 180);
    const int steps = int(std::ceil(length * 2));
    Kernel out = Empty(int(std::ceil(length / 2)) + 2);
    for (int i = 0; i <= steps; ++i) {
        const double t = -length / 2 + length * i / steps;
        const double x = t * c, y = -t * s, w = 1.0 / (steps + 1);
        const double fx = std::floor(x), fy = std::floor(y), ax = x - fx, ay = y - fy;
        out.at(int(fx), int(fy)) += w * (1 - ax) * (1 - ay);
        out.at(int(fx) + 1, int(fy)) += w * ax * (1 - ay);
        out.at(int(fx), int(fy) + 1) += w * (1 - ax) * ay;
        out.at(int(fx) + 1, int(fy) + 1) += w * ax * ay;
    }
    return out;
}

// Gaussian sensor noise of sigma levels, rounded back to 8 bits (RGB888 or
// grey as the picture is).
inline QImage WithNoise(const QImage& in, double sigma, quint32 seed)
{
    QImage out = in.copy();
    QRandomGenerator rng(seed);
    const int bytes = out.width() * (out.format() == QImage::Format_Grayscale8 ? 1 : 3);
    for (int y = 0; y < out.height(); ++y) {
        uchar* p = out.scanLine(y);
        for (int x = 0; x < bytes; ++x) {
            // Box-Muller.
            const double u1 = std::max(1e-12, rng.generateDouble()), u2 = rng.generateDouble();
            const double n = sigma * std::sqrt(-2 * std::log(u1)) * std::cos(2 * M_PI * u2);
            p[x] = uchar(std::clamp(int(std::lround(p[x] + n)), 0, 255));
        }
    }
    return out;
}

// One channel (0 red, 1 green, 2 blue; 0 for grey) as doubles, row by row.
inline std::vector<double> Plane(const QImage& img, int channel)
{
    const bool grey = img.format() == QImage::Format_Grayscale8;
    const int bpp = grey ? 1 : 3;
    std::vector<double> p(size_t(img.width()) * size_t(img.height()));
    for (int y = 0; y < img.height(); ++y) {
        const uchar* s = img.constScanLine(y);
        for (int x = 0; x < img.width(); ++x)
            p[size_t(y) * size_t(img.width()) + size_t(x)] = s[bpp * x + (grey ? 0 : channel)];
    }
    return p;
}

// The squared error of a plane against another, over the pixels within
// `border` of the picture's edge (inside = false) or the rest (inside = true).
inline double Psnr(
    const std::vector<double>& a, const std::vector<double>& b, int w, int h, int border, bool inside)
{
    double se = 0;
    size_t n = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool in = x >= border && y >= border && x < w - border && y < h - border;
            if (in != inside)
                continue;
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            // The levels as a picture holds them.
            const double d = std::clamp(std::round(a[i]), 0.0, 255.0) - b[i];
            se += d * d;
            ++n;
        }
    return se == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * double(n) / se);
}

// The plain Wiener filter conj(H) / (|H|^2 + K) of the true kernel on the
// blurred plane, for each K given; the restored planes in the same order.
inline std::vector<std::vector<double>> Wiener(
    const std::vector<double>& blurred, int w, int h, const Kernel& k, const std::vector<double>& ks)
{
    // Mirrored into 2w x 2h, which makes the picture periodic without a jump.
    const int W = 2 * w, H = 2 * h, C = W / 2 + 1;
    double* in = fftw_alloc_real(size_t(W) * size_t(H));
    fftw_complex* g = fftw_alloc_complex(size_t(H) * size_t(C));
    fftw_complex* hk = fftw_alloc_complex(size_t(H) * size_t(C));
    fftw_complex* f = fftw_alloc_complex(size_t(H) * size_t(C));
    const fftw_plan forward = fftw_plan_dft_r2c_2d(H, W, in, g, FFTW_ESTIMATE);
    const fftw_plan inverse = fftw_plan_dft_c2r_2d(H, W, f, in, FFTW_ESTIMATE);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int sx = x < w ? x : W - 1 - x, sy = y < h ? y : H - 1 - y;
            in[size_t(y) * size_t(W) + size_t(x)] = blurred[size_t(sy) * size_t(w) + size_t(sx)];
        }
    fftw_execute(forward);
    std::fill(in, in + size_t(W) * size_t(H), 0.0);
    for (int dy = -k.half; dy <= k.half; ++dy)
        for (int dx = -k.half; dx <= k.half; ++dx)
            in[size_t((dy + H) % H) * size_t(W) + size_t((dx + W) % W)] += k.at(dx, dy);
    fftw_execute_dft_r2c(forward, in, hk);
    std::vector<std::vector<double>> out;
    for (double K : ks) {
        for (size_t i = 0; i < size_t(H) * size_t(C); ++i) {
            const double hr = hk[i][0], hi = hk[i][1], gr = g[i][0], gi = g[i][1];
            const double den = (hr * hr + hi * hi + K) * double(W) * double(H);
            // G conj(H) / (|H|^2 + K), scaled for the unnormalised inverse.
            f[i][0] = (gr * hr + gi * hi) / den;
            f[i][1] = (gi * hr - gr * hi) / den;
        }
        fftw_execute(inverse);
        std::vector<double> r(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                r[size_t(y) * size_t(w) + size_t(x)] = in[size_t(y) * size_t(W) + size_t(x)];
        out.push_back(std::move(r));
    }
    fftw_destroy_plan(forward);
    fftw_destroy_plan(inverse);
    fftw_free(in);
    fftw_free(g);
    fftw_free(hk);
    fftw_free(f);
    return out;
}

// The noise-to-signal ratios the reference tries; it keeps the best.
inline const std::vector<double>& WienerRatios()
{
    static const std::vector<double> ks = {1e-4, 2e-4, 5e-4, 1e-3, 2e-3, 5e-3, 1e-2, 2e-2, 5e-2};
    return ks;
}

// The best PSNR over the inside that the Wiener filter of the true kernel
// reaches on the channel, judged against the sharp plane.
inline double BestWienerPsnr(const std::vector<double>& blurred, const std::vector<double>& sharp, int w,
    int h, const Kernel& k, int border)
{
    double best = -1;
    for (const std::vector<double>& r : Wiener(blurred, w, h, k, WienerRatios()))
        best = std::max(best, Psnr(r, sharp, w, h, border, true));
    return best;
}

} // namespace wienerref
