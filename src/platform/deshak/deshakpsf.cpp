/*
 * Builds the blur kernels of a straight shake, a defocus disc or both, as square grids of odd size
 * centred on the middle pixel, with values that sum to 1. MakePsf picks the shape by which
 * measures are usable: it draws a line or a disc, or convolves one with the other. The builders
 * gather raw weights and leave the scaling to Normalise; without a usable measure the result is a
 * single pixel of weight 1, which blurs nothing.
 */
#include "platform/deshak/deshakpsf.h"

#include <algorithm>
#include <cmath>

namespace deshak {

namespace {

void Normalise(Psf& p)
{
    double sum = 0;
    for (float v : p.values)
        sum += v;
    // Happens for a disc too small to catch a sample: radius 0.05 misses the nearest ones, about
    // 0.088 from the centre. The kernel keeps its size and becomes a single centre pixel.
    if (sum <= 0) {
        p.values.assign(size_t(p.size) * size_t(p.size), 0.0f);
        p.values[size_t(p.size / 2) * size_t(p.size) + size_t(p.size / 2)] = 1.0f;
        return;
    }
    for (float& v : p.values)
        v = float(v / sum);
}

Psf Delta()
{
    Psf p;
    p.size = 1;
    p.values = {1.0f};
    return p;
}

} // namespace

Psf MakeLinePsf(double length, double angleDegrees)
{
    // Written as a negation so that a NaN length is caught as well.
    if (!(length > 0) || !std::isfinite(length) || !std::isfinite(angleDegrees))
        return Delta();
    const double a = angleDegrees * M_PI / 180.0;
    const double dx = std::cos(a), dy = -std::sin(a); // y grows downwards
    // The extra pixel leaves room for the bilinear spread at the ends: length 5 gives half 4 and a
    // 9 x 9 grid.
    const int half = int(std::ceil(length / 2.0)) + 1;
    Psf p;
    p.size = 2 * half + 1;
    p.values.assign(size_t(p.size) * size_t(p.size), 0.0f);
    // Samples every 1/16 pixel along the path, each spread bilinearly.
    const int samples = std::max(2, int(std::ceil(length * 16)));
    for (int i = 0; i <= samples; ++i) {
        const double t = -length / 2 + length * i / samples;
        const double x = half + t * dx, y = half + t * dy;
        const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
        const double fx = x - x0, fy = y - y0;
        // The two end samples stand for half an interval each.
        const double w = (i == 0 || i == samples) ? 0.5 : 1.0;
        for (int k = 0; k < 4; ++k) {
            const int xi = x0 + (k & 1), yi = y0 + (k >> 1);
            if (xi < 0 || yi < 0 || xi >= p.size || yi >= p.size)
                continue;
            const double wk = ((k & 1) ? fx : 1 - fx) * ((k >> 1) ? fy : 1 - fy);
            p.values[size_t(yi) * size_t(p.size) + size_t(xi)] += float(w * wk);
        }
    }
    Normalise(p);
    return p;
}

Psf MakeDiscPsf(double radius)
{
    if (!(radius > 0) || !std::isfinite(radius))
        return Delta();
    const int half = int(std::ceil(radius)) + 1;
    Psf p;
    p.size = 2 * half + 1;
    p.values.assign(size_t(p.size) * size_t(p.size), 0.0f);
    constexpr int kSub = 8;
    const double r2 = radius * radius;
    for (int y = 0; y < p.size; ++y)
        for (int x = 0; x < p.size; ++x) {
            int inside = 0;
            for (int sy = 0; sy < kSub; ++sy)
                for (int sx = 0; sx < kSub; ++sx) {
                    // Sample centres within the pixel, measured from the kernel's centre; the
                    // middle pixel's run from -0.4375 to 0.4375.
                    const double px = x - half - 0.5 + (sx + 0.5) / kSub;
                    const double py = y - half - 0.5 + (sy + 0.5) / kSub;
                    inside += px * px + py * py <= r2;
                }
            p.values[size_t(y) * size_t(p.size) + size_t(x)] = float(inside);
        }
    Normalise(p);
    return p;
}

Psf Convolve(const Psf& a, const Psf& b)
{
    Psf c;
    // Two odd sizes give an odd one, so the centre stays in the middle: 9 and 7 make 15, with
    // centres 4 + 3 = 7.
    c.size = a.size + b.size - 1;
    std::vector<double> acc(size_t(c.size) * size_t(c.size), 0.0);
    for (int ay = 0; ay < a.size; ++ay)
        for (int ax = 0; ax < a.size; ++ax) {
            const double va = a.at(ax, ay);
            if (va == 0)
                continue;
            for (int by = 0; by < b.size; ++by)
                for (int bx = 0; bx < b.size; ++bx)
                    acc[size_t(ay + by) * size_t(c.size) + size_t(ax + bx)] += va * b.at(bx, by);
        }
    c.values.assign(acc.begin(), acc.end());
    Normalise(c);
    return c;
}

Psf MakePsf(double length, double angleDegrees, double radius)
{
    const bool line = length > 0 && std::isfinite(length);
    const bool disc = radius > 0 && std::isfinite(radius);
    if (line && disc)
        return Convolve(MakeLinePsf(length, angleDegrees), MakeDiscPsf(radius));
    if (line)
        return MakeLinePsf(length, angleDegrees);
    return MakeDiscPsf(radius);
}

} // namespace deshak
