#include "platform/deshak/deshak.h"
#include "platform/deshak/deshakanalysis_p.h"
#include "platform/deshak/deshakfft.h"
#include "platform/deshak/deshakpool.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

namespace deshak {

namespace {

std::atomic<int> g_threads{0};

constexpr double kFlatStd = 2.0; // grey levels; tiles below carry no blur
constexpr double kLineScore = 10.0; // the cepstral dip needed for a shake
constexpr double kDiscGain = 0.25; // the share of the misfit a disc must remove

// Bilinear value of the cepstrum at (x, y), indices wrapping.
double Sample(const std::vector<float>& c, int n, double x, double y)
{
    const double fx = std::floor(x), fy = std::floor(y);
    const int x0 = int(fx), y0 = int(fy);
    const double ax = x - fx, ay = y - fy;
    auto at = [&](int xi, int yi) {
        xi = ((xi % n) + n) % n;
        yi = ((yi % n) + n) % n;
        return double(c[size_t(yi) * size_t(n) + size_t(xi)]);
    };
    return (1 - ay) * ((1 - ax) * at(x0, y0) + ax * at(x0 + 1, y0))
        + ay * ((1 - ax) * at(x0, y0 + 1) + ax * at(x0 + 1, y0 + 1));
}

double Jinc(double x)
{
    if (std::fabs(x) < 1e-8)
        return 1.0;
    return 2.0 * std::cyl_bessel_j(1.0, x) / x;
}

double Sinc(double x)
{
    if (std::fabs(x) < 1e-8)
        return 1.0;
    return std::sin(x) / x;
}

// Least-squares misfit of r to a + b*log(rho) + c*rho + model.
double Misfit(const std::vector<double>& rho, const std::vector<double>& r, const std::vector<double>& w,
    const std::vector<double>& model)
{
    // Normal equations of the 3 baseline terms.
    double m[3][4] = {};
    const size_t k = rho.size();
    for (size_t i = 0; i < k; ++i) {
        const double f[3] = {1.0, std::log(rho[i]), rho[i]};
        const double y = r[i] - model[i];
        for (int a = 0; a < 3; ++a) {
            for (int b = 0; b < 3; ++b)
                m[a][b] += w[i] * f[a] * f[b];
            m[a][3] += w[i] * f[a] * y;
        }
    }
    for (int col = 0; col < 3; ++col) {
        int piv = col;
        for (int row = col + 1; row < 3; ++row)
            if (std::fabs(m[row][col]) > std::fabs(m[piv][col]))
                piv = row;
        for (int j = 0; j < 4; ++j)
            std::swap(m[col][j], m[piv][j]);
        if (std::fabs(m[col][col]) < 1e-12)
            return 1e300;
        for (int row = 0; row < 3; ++row) {
            if (row == col)
                continue;
            const double f = m[row][col] / m[col][col];
            for (int j = 0; j < 4; ++j)
                m[row][j] -= f * m[col][j];
        }
    }
    double coef[3];
    for (int a = 0; a < 3; ++a)
        coef[a] = m[a][3] / m[a][a];
    double sum = 0;
    for (size_t i = 0; i < k; ++i) {
        const double e = r[i] - model[i] - coef[0] - coef[1] * std::log(rho[i]) - coef[2] * rho[i];
        sum += w[i] * e * e;
    }
    return sum;
}

} // namespace

double VerdictLimit(int width, int height)
{
    const int m = std::max(width, height);
    return m <= 533 ? 4.0 : 0.0075 * m;
}

int TileSize(int width, int height)
{
    const int shorter = std::min(width, height);
    // Twice the verdict limit must fit well inside a tile's cepstrum.
    int n = 2 * VerdictLimit(width, height) > 40.0 ? 512 : 256;
    while (n > 16 && n > shorter)
        n /= 2;
    return n;
}

int WorkingFactor(int width, int height)
{
    const int longer = std::max(width, height), shorter = std::min(width, height);
    // A long strip keeps at least 20 working pixels across.
    return std::max(1, std::min((longer + kWorkingSide - 1) / kWorkingSide, shorter / 20));
}

int WorkingLuminance(const DeshakRows& rows, int width, int height, int factor, int threads,
    DeshakProgress progress, void* context, int progressEnd, std::vector<float>* out, int* outWidth,
    int* outHeight)
{
    factor = std::max(1, factor);
    const int w = std::max(1, width / factor), h = std::max(1, height / factor);
    out->assign(size_t(w) * size_t(h), 0.0f);
    *outWidth = w;
    *outHeight = h;
    const int bpp = rows.bytesPerPixel;
    const bool grey = bpp == 1;
    const float scale = 1.0f / float(factor * factor);
    // One working row from its block of picture rows, read in place: the block's
    // channels summed exactly in integers, then weighed once per working pixel.
    auto doRow = [&](int y) {
        float* o = out->data() + size_t(y) * size_t(w);
        const size_t wide = size_t(w);
        if (grey) {
            std::vector<int> sum(wide, 0);
            for (int dy = 0; dy < factor; ++dy) {
                const unsigned char* p = rows.first + (int64_t(y) * factor + dy) * rows.step;
                for (size_t x = 0; x < wide; ++x) {
                    const unsigned char* q = p + x * size_t(factor);
                    int s = 0;
                    for (int dx = 0; dx < factor; ++dx)
                        s += q[dx];
                    sum[x] += s;
                }
            }
            for (size_t x = 0; x < wide; ++x)
                o[x] = float(sum[x]) * scale;
            return;
        }
        std::vector<int> sums(3 * wide, 0);
        int* red = sums.data();
        int* green = red + wide;
        int* blue = green + wide;
        const int ro = rows.red, go = rows.green, bo = rows.blue;
        for (int dy = 0; dy < factor; ++dy) {
            const unsigned char* p = rows.first + (int64_t(y) * factor + dy) * rows.step;
            if (factor == 2 && bpp == 3) {
                // The usual case, a camera picture decoded at half its size or
                // more: two pixels of three bytes a block.
                for (size_t x = 0; x < wide; ++x) {
                    const unsigned char* q = p + 6 * x;
                    red[x] += q[ro] + q[ro + 3];
                    green[x] += q[go] + q[go + 3];
                    blue[x] += q[bo] + q[bo + 3];
                }
                continue;
            }
            for (size_t x = 0; x < wide; ++x) {
                const unsigned char* q = p + x * size_t(factor) * size_t(bpp);
                int r = 0, g = 0, b = 0;
                for (int dx = 0; dx < factor; ++dx, q += bpp) {
                    r += q[ro];
                    g += q[go];
                    b += q[bo];
                }
                red[x] += r;
                green[x] += g;
                blue[x] += b;
            }
        }
        for (size_t x = 0; x < wide; ++x)
            o[x] = (0.299f * float(red[x]) + 0.587f * float(green[x]) + 0.114f * float(blue[x])) * scale;
    };
    // Bands of rows on the worker threads; the progress is told between bands,
    // which each cost a few milliseconds.
    threads = std::max(1, threads);
    const int band = std::max(1, 16 / factor);
    for (int start = 0; start < h; start += band * threads) {
        const int bands = std::min(threads, (h - start + band - 1) / band);
        ParallelFor(bands, threads, [&](int t) {
            const int from = start + t * band;
            for (int y = from; y < std::min(h, from + band); ++y)
                doRow(y);
        });
        const int done = std::min(h, start + band * threads);
        if (progress && progress(context, int(int64_t(done) * progressEnd / h)) != 0)
            return DESHAK_E_STOPPED;
    }
    return DESHAK_OK;
}

int AverageSpectrum(const std::vector<float>& luma, int width, int height, int n, int threads,
    DeshakProgress progress, void* context, Spectrum* out, int progressFrom, int progressTo)
{
    const int half = n / 2 + 1;
    const size_t bins = size_t(n) * size_t(half);
    fftwf_plan plan = ForwardPlan(n);
    if (!plan)
        return DESHAK_E_MEMORY;
    std::vector<float> window(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        window[size_t(i)] = float(0.5 - 0.5 * std::cos(2 * M_PI * (i + 0.5) / n));
    // Tile origins, half overlapping, the last flush with the far edge.
    auto origins = [n](int side) {
        std::vector<int> o;
        for (int p = 0; p + n <= side; p += n / 2)
            o.push_back(p);
        if (o.empty() || o.back() + n < side)
            o.push_back(side - n);
        return o;
    };
    const std::vector<int> xs = origins(width), ys = origins(height);
    out->n = n;
    out->tiles = 0;
    out->power.assign(bins, 0.0);
    const int rows = int(ys.size());
    // Each row of tiles sums into its own array, on whatever thread; the rows are
    // then added in their order.
    std::vector<std::vector<double>> rowSums(static_cast<size_t>(rows));
    std::vector<int> rowTiles(static_cast<size_t>(rows), 0);
    std::atomic<bool> failed{false};
    auto doRow = [&](int r) {
        FloatBuffer tile(size_t(n) * size_t(n));
        FloatBuffer spec(bins * 2);
        if (!tile.ok() || !spec.ok()) {
            failed = true;
            return;
        }
        std::vector<double>& sum = rowSums[size_t(r)];
        sum.assign(bins, 0.0);
        const int y0 = ys[size_t(r)];
        for (const int x0 : xs) {
            // Four running sums, not one: the additions of one wait for no other.
            double sums[4] = {}, squares[4] = {};
            for (int y = 0; y < n; ++y) {
                const float* src = luma.data() + size_t(y0 + y) * size_t(width) + size_t(x0);
                for (int x = 0; x + 3 < n; x += 4) {
                    for (int k = 0; k < 4; ++k) {
                        const double v = src[x + k];
                        sums[k] += v;
                        squares[k] += v * v;
                    }
                }
            }
            double mean = (sums[0] + sums[1]) + (sums[2] + sums[3]);
            const double sq = (squares[0] + squares[1]) + (squares[2] + squares[3]);
            const double count = double(n) * n;
            mean /= count;
            const double var = sq / count - mean * mean;
            if (var < kFlatStd * kFlatStd)
                continue;
            // In single precision throughout, which the transform works in anyway.
            const float level = float(mean);
            for (int y = 0; y < n; ++y) {
                const float* src = luma.data() + size_t(y0 + y) * size_t(width) + size_t(x0);
                float* dst = tile.data() + size_t(y) * size_t(n);
                const float wy = window[size_t(y)];
                const float* wx = window.data();
                for (int x = 0; x < n; ++x)
                    dst[x] = (src[x] - level) * wy * wx[x];
            }
            Fftw().fftwf_execute_dft_r2c(plan, tile.data(), spec.complex());
            const fftwf_complex* c = spec.complex();
            for (size_t i = 0; i < bins; ++i)
                sum[i] += double(c[i][0]) * c[i][0] + double(c[i][1]) * c[i][1];
            ++rowTiles[size_t(r)];
        }
    };
    threads = std::max(1, threads);
    for (int start = 0; start < rows; start += threads) {
        const int end = std::min(rows, start + threads);
        ParallelFor(end - start, threads, [&](int k) { doRow(start + k); });
        if (failed)
            return DESHAK_E_MEMORY;
        for (int r = start; r < end; ++r) {
            for (size_t i = 0; i < bins; ++i)
                out->power[i] += rowSums[size_t(r)][i];
            out->tiles += rowTiles[size_t(r)];
            rowSums[size_t(r)].clear();
            rowSums[size_t(r)].shrink_to_fit();
            if (progress
                && progress(context, progressFrom + int(int64_t(r + 1) * (progressTo - progressFrom) / rows))
                    != 0)
                return DESHAK_E_STOPPED;
        }
    }
    if (out->tiles > 0)
        for (double& v : out->power)
            v /= out->tiles;
    return DESHAK_OK;
}

namespace {

struct DiscFit {
    double radius = 0;
    double gain = 0;
};

// The radial profile of the log spectrum, a shake's transfer function taken
// out, fitted with a smooth baseline alone and with each disc radius.
DiscFit FitDisc(const std::vector<double>& logPower, int n, double length, double angle, double dMax)
{
    const int half = n / 2 + 1;
    const int rings = n / 2;
    std::vector<double> profile(static_cast<size_t>(rings), 0.0), weight(static_cast<size_t>(rings), 0.0);
    const double ca = std::cos(angle * M_PI / 180.0), sa = std::sin(angle * M_PI / 180.0);
    for (int ky = 0; ky < n; ++ky) {
        const double fy = (ky <= n / 2 ? ky : ky - n) / double(n);
        for (int kx = 0; kx < half; ++kx) {
            const double fx = kx / double(n);
            const double rho = std::sqrt(fx * fx + fy * fy);
            const int ring = int(std::lround(rho * n));
            if (ring < 2 || ring >= rings)
                continue;
            double value = logPower[size_t(ky) * size_t(half) + size_t(kx)];
            if (length > 0) {
                // Frequency along the path (the picture's y axis points down).
                const double along = fx * ca - fy * sa;
                const double h = Sinc(M_PI * along * length);
                value -= std::log(h * h + 1e-3);
            }
            profile[size_t(ring)] += value;
            weight[size_t(ring)] += 1.0;
        }
    }
    std::vector<double> rho, r, w;
    for (int k = 2; k < rings; ++k) {
        if (weight[size_t(k)] <= 0)
            continue;
        rho.push_back(double(k) / n);
        r.push_back(profile[size_t(k)] / weight[size_t(k)]);
        w.push_back(1.0);
    }
    std::vector<double> model(rho.size(), 0.0);
    const double base = Misfit(rho, r, w, model);
    DiscFit fit;
    double bestFit = base;
    auto tryRadius = [&](double d) {
        for (size_t i = 0; i < rho.size(); ++i) {
            const double h = Jinc(2 * M_PI * rho[i] * d);
            model[i] = std::log(h * h + 1e-3);
        }
        const double misfit = Misfit(rho, r, w, model);
        if (misfit < bestFit) {
            bestFit = misfit;
            fit.radius = d;
        }
    };
    // Coarse steps of a quarter pixel, then twentieths around the best.
    for (int k = 0; 0.5 + 0.25 * k <= dMax + 1e-9; ++k)
        tryRadius(0.5 + 0.25 * k);
    if (fit.radius > 0) {
        const double coarse = fit.radius;
        for (int k = -5; k <= 5; ++k)
            if (k != 0 && coarse + 0.05 * k >= 0.5 && coarse + 0.05 * k <= dMax + 1e-9)
                tryRadius(coarse + 0.05 * k);
    }
    fit.gain = base > 0 ? 1.0 - bestFit / base : 0.0;
    return fit;
}

struct LineFit {
    double length = 0, angle = 0, score = 0;
};

// The deepest dip of the cepstrum of the log spectrum against the mean of its
// ring, in units of the rings' typical spread; only a dip inside the searched
// radii (not at their ends) counts.
LineFit FindLine(const std::vector<double>& logPower, int n, double rMax)
{
    LineFit fit;
    const int half = n / 2 + 1;
    const size_t bins = size_t(n) * size_t(half);
    FloatBuffer spec(bins * 2), cep(size_t(n) * size_t(n));
    fftwf_plan inverse = InversePlan(n);
    if (!spec.ok() || !cep.ok() || !inverse)
        return fit;
    for (size_t i = 0; i < bins; ++i) {
        spec.complex()[i][0] = float(logPower[i]);
        spec.complex()[i][1] = 0.0f;
    }
    Fftw().fftwf_execute_dft_c2r(inverse, spec.complex(), cep.data());
    std::vector<float> c(cep.data(), cep.data() + size_t(n) * size_t(n));
    for (float& v : c)
        v /= float(n) * float(n);

    const double rMin = 2.0;
    constexpr int kAngles = 360; // 0.5 degree
    constexpr double kStep = 0.25;
    const int radii = std::max(3, int((rMax - rMin) / kStep) + 1);
    // Each ring's centre and spread are its median and median absolute
    // deviation, which a dip a few degrees wide does not move.
    std::vector<double> v(size_t(kAngles) * size_t(radii));
    std::vector<double> ringMid(static_cast<size_t>(radii)), ringSpread(static_cast<size_t>(radii));
    std::vector<double> ring(static_cast<size_t>(kAngles));
    for (int j = 0; j < radii; ++j) {
        const double r = rMin + j * kStep;
        for (int i = 0; i < kAngles; ++i) {
            const double a = i * M_PI / kAngles;
            const double val = Sample(c, n, r * std::cos(a), -r * std::sin(a));
            v[size_t(i) * size_t(radii) + size_t(j)] = val;
            ring[size_t(i)] = val;
        }
        std::nth_element(ring.begin(), ring.begin() + kAngles / 2, ring.end());
        const double mid = ring[kAngles / 2];
        for (double& x : ring)
            x = std::fabs(x - mid);
        std::nth_element(ring.begin(), ring.begin() + kAngles / 2, ring.end());
        ringMid[size_t(j)] = mid;
        ringSpread[size_t(j)] = 1.4826 * ring[kAngles / 2];
    }
    std::vector<double> sorted = ringSpread;
    std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() / 2), sorted.end());
    const double typical = std::max(sorted[sorted.size() / 2], 1e-9);
    auto dip = [&](int i, int j) {
        i = ((i % kAngles) + kAngles) % kAngles;
        j = std::clamp(j, 0, radii - 1);
        const double spread = std::max(ringSpread[size_t(j)], typical);
        return (ringMid[size_t(j)] - v[size_t(i) * size_t(radii) + size_t(j)]) / spread;
    };
    int bi = -1, bj = -1;
    double best = -1e300;
    for (int i = 0; i < kAngles; ++i)
        for (int j = 1; j + 1 < radii; ++j) {
            const double score = dip(i, j);
            if (score > best && score >= dip(i, j - 1) && score >= dip(i, j + 1)) {
                best = score;
                bi = i;
                bj = j;
            }
        }
    if (bi < 0)
        return fit;
    // A path of length L leaves dips at L, 2L, 3L ...; the outer ones sit on
    // calmer rings and may score higher. A clear dip at a half or a third of the
    // radius, in the same direction, is the path's own.
    for (int k = 3; k >= 2; --k) {
        const double r = (rMin + bj * kStep) / k;
        const int j0 = int(std::lround((r - rMin) / kStep));
        int found = -1;
        double foundScore = 0;
        for (int j = std::max(1, j0 - 2); j <= std::min(radii - 2, j0 + 2); ++j)
            for (int di = -2; di <= 2; ++di) {
                const double score = dip(bi + di, j);
                if (score > foundScore && score >= dip(bi + di, j - 1) && score >= dip(bi + di, j + 1)) {
                    foundScore = score;
                    found = j;
                }
            }
        if (found >= 0 && foundScore >= std::max(0.5 * kLineScore, 0.3 * best)) {
            bj = found;
            best = std::max(best, foundScore);
            break;
        }
    }
    // Parabolic refinement in radius and angle.
    double dr = 0, da = 0;
    {
        const double a = dip(bi, bj - 1), b = dip(bi, bj), cc = dip(bi, bj + 1);
        const double den = a - 2 * b + cc;
        if (den < 0)
            dr = std::clamp(0.5 * (a - cc) / den, -0.5, 0.5);
    }
    {
        // The direction: the centroid of the dip's upper half over the three
        // rings around it (a short path leaves a wide dip).
        double sw = 0, sa = 0;
        for (int j = bj - 1; j <= bj + 1; ++j)
            for (int di = -16; di <= 16; ++di) {
                const double w = dip(bi + di, j) - 0.5 * best;
                if (w > 0) {
                    sw += w;
                    sa += w * di;
                }
            }
        if (sw > 0)
            da = sa / sw;
    }
    fit.score = best;
    fit.length = rMin + (bj + dr) * kStep;
    double angle = bi + da;
    // The dip at twice the length, when clear, gives the direction twice as
    // finely: the two are averaged by their scores.
    const int j2 = int(std::lround((2 * fit.length - rMin) / kStep));
    if (j2 + 1 < radii) {
        int b2 = -1;
        double s2 = 0;
        for (int di = -6; di <= 6; ++di)
            for (int j = j2 - 2; j <= j2 + 2; ++j) {
                const double score = dip(bi + di, j);
                if (score > s2) {
                    s2 = score;
                    b2 = bi + di;
                }
            }
        if (b2 >= bi - 5 && b2 <= bi + 5 && s2 >= 0.5 * kLineScore) {
            int jb = j2;
            for (int j = j2 - 2; j <= j2 + 2; ++j)
                if (dip(b2, j) > dip(b2, jb))
                    jb = j;
            const double a = dip(b2 - 1, jb), b = dip(b2, jb), cc = dip(b2 + 1, jb);
            const double den = a - 2 * b + cc;
            const double d2 = den < 0 ? std::clamp(0.5 * (a - cc) / den, -0.5, 0.5) : 0.0;
            angle = (angle * best + (b2 + d2) * s2) / (best + s2);
        }
    }
    fit.angle = std::fmod(angle * 180.0 / kAngles + 180.0, 180.0);
    return fit;
}

} // namespace

namespace {

constexpr double kDrop = -2.0; // log power below the low-frequency level that counts as cut off
constexpr double kSharpCut = 0.25; // cycles per working pixel: a cut-off above it is no blur
constexpr double kAnisotropy = 0.7; // one direction cut off this much earlier is a shake
constexpr double kCoarseCut = 0.08; // below it the low frequencies are bent too: halve the picture

// The argument where a transfer function, falling from 1 at 0, first drops to
// e^(kDrop / 2) (its power to e^kDrop).
double DropPoint(double (*h)(double))
{
    const double target = std::exp(kDrop / 2);
    double lo = 0.0, hi = 3.0;
    for (int i = 0; i < 60; ++i) {
        const double mid = 0.5 * (lo + hi);
        (h(mid) > target ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

double DiscTransfer(double x) // x = 2 pi f D
{
    return Jinc(x);
}

} // namespace

std::vector<double> DirectionalCutoffs(const Spectrum& s)
{
    std::vector<double> cut(kCutoffDirections, 0.5);
    if (s.tiles == 0)
        return cut;
    const int n = s.n;
    const int half = n / 2 + 1;
    const int rings = n / 2;
    // The spectrum times f^2 (in logs), gathered by direction and ring; a bin
    // goes to its two nearest directions by its distance to them.
    std::vector<double> sum(size_t(kCutoffDirections) * size_t(rings), 0.0);
    std::vector<double> weight(sum.size(), 0.0);
    double meanPower = 0;
    for (double v : s.power)
        meanPower += v;
    meanPower /= double(s.power.size());
    const double floor = std::max(meanPower * 1e-9, 1e-20);
    for (int ky = 0; ky < n; ++ky) {
        const int fy = ky <= n / 2 ? ky : ky - n;
        for (int kx = 0; kx < half; ++kx) {
            const double r = std::sqrt(double(kx) * kx + double(fy) * fy);
            const int ring = int(std::lround(r));
            if (ring < 2 || ring >= rings)
                continue;
            // A path at angle a (anticlockwise as seen, rows running down) cuts
            // the frequencies along (cos a, -sin a).
            double a = std::atan2(-double(fy), double(kx));
            if (a < 0)
                a += M_PI;
            const double d = a / M_PI * kCutoffDirections;
            const int i0 = int(std::floor(d)) % kCutoffDirections;
            const int i1 = (i0 + 1) % kCutoffDirections;
            const double w1 = d - std::floor(d), w0 = 1.0 - w1;
            const double v
                = std::log(s.power[size_t(ky) * size_t(half) + size_t(kx)] + floor) + 2.0 * std::log(r / n);
            sum[size_t(i0) * size_t(rings) + size_t(ring)] += w0 * v;
            weight[size_t(i0) * size_t(rings) + size_t(ring)] += w0;
            sum[size_t(i1) * size_t(rings) + size_t(ring)] += w1 * v;
            weight[size_t(i1) * size_t(rings) + size_t(ring)] += w1;
        }
    }
    auto profile = [&](int i, int ring) {
        i = ((i % kCutoffDirections) + kCutoffDirections) % kCutoffDirections;
        const size_t k = size_t(i) * size_t(rings) + size_t(ring);
        return weight[k] > 0 ? sum[k] / weight[k] : 0.0;
    };
    // The level at low frequencies over a few neighbouring directions (few bins
    // lie there), the profile smoothed over three rings and three directions.
    const int base0 = std::max(3, n / 64), base1 = std::max(base0 + 3, n / 25);
    for (int i = 0; i < kCutoffDirections; ++i) {
        double base = 0, count = 0;
        for (int di = -3; di <= 3; ++di)
            for (int ring = base0; ring <= base1; ++ring) {
                base += profile(i + di, ring);
                count += 1;
            }
        base /= count;
        auto smooth = [&](int ring) {
            double v = 0;
            int c = 0;
            for (int dr = -1; dr <= 1; ++dr) {
                const int rr = ring + dr;
                if (rr < 2 || rr >= rings)
                    continue;
                for (int di = -1; di <= 1; ++di) {
                    v += profile(i + di, rr) * (di == 0 ? 2.0 : 1.0);
                    c += di == 0 ? 2 : 1;
                }
            }
            return v / c - base;
        };
        double previous = smooth(base1);
        for (int ring = base1 + 1; ring + 1 < rings; ++ring) {
            const double v = smooth(ring);
            // Cut off where it falls below the step and stays below for the next
            // ring too; the crossing is placed between the rings.
            if (v < kDrop && smooth(ring + 1) < kDrop) {
                const double t = previous > v ? (previous - kDrop) / (previous - v) : 1.0;
                cut[size_t(i)] = (ring - 1 + std::clamp(t, 0.0, 1.0)) / n;
                break;
            }
            previous = v;
        }
    }
    return cut;
}

Measures Estimate(const std::vector<double>& cutoffs, const Spectrum& fine, double fineScale)
{
    Measures m;
    if (cutoffs.size() != size_t(kCutoffDirections))
        return m;
    static const double discDrop = DropPoint(DiscTransfer);
    int iMin = 0, iMax = 0;
    for (int i = 1; i < kCutoffDirections; ++i) {
        if (cutoffs[size_t(i)] < cutoffs[size_t(iMin)])
            iMin = i;
        if (cutoffs[size_t(i)] > cutoffs[size_t(iMax)])
            iMax = i;
    }
    const double fMin = cutoffs[size_t(iMin)], fMax = cutoffs[size_t(iMax)];
    m.sharpestCutoff = fMax;
    m.bluntestCutoff = fMin;
    if (fMin >= kSharpCut)
        return m;
    // The disc that falls off where the least cut direction does: the blur all
    // directions share.
    double radius = fMax < kSharpCut ? discDrop / (2 * M_PI * fMax) : 0.0;
    double length = 0, angle = 0;
    if (fMin < kAnisotropy * fMax) {
        // The path that, with that disc, falls off where the most cut direction
        // does.
        const double discPart
            = radius > 0 ? 2 * std::log(std::max(Jinc(2 * M_PI * fMin * radius), 1e-6)) : 0.0;
        const double need = kDrop - discPart;
        double lo = 0.0, hi = M_PI * 0.999;
        for (int i = 0; i < 60; ++i) {
            const double mid = 0.5 * (lo + hi);
            (2 * std::log(std::max(Sinc(mid), 1e-12)) > need ? lo : hi) = mid;
        }
        length = std::max(0.5 * (lo + hi), 0.0) / (M_PI * fMin);
        // The direction from all directions at once: a path's width seen at an
        // angle t to it goes as |cos t|, whose part in twice the direction
        // points along the path; the single lowest cut-off is too flat a
        // minimum to place it.
        double cx = 0, sy = 0;
        for (int i = 0; i < kCutoffDirections; ++i) {
            const double width = 1.0 / cutoffs[size_t(i)];
            const double t = 2 * M_PI * i / kCutoffDirections;
            cx += width * std::cos(t);
            sy += width * std::sin(t);
        }
        angle = std::atan2(sy, cx) / 2 * 180.0 / M_PI;
        if (angle < 0)
            angle += 180.0;
        if (angle >= 180.0)
            angle -= 180.0;
    }
    // In the picture's own working pixels.
    length *= fineScale;
    radius *= fineScale;

    // Refinements by the exact zeros, taken only near the cut-off's reading.
    if (fine.tiles > 0) {
        const int n = fine.n;
        const size_t bins = size_t(n) * size_t(n / 2 + 1);
        double meanPower = 0;
        for (double v : fine.power)
            meanPower += v;
        meanPower /= double(bins);
        const double floor = std::max(meanPower * 1e-7, 1e-12);
        std::vector<double> logPower(bins);
        for (size_t i = 0; i < bins; ++i)
            logPower[i] = std::log(fine.power[i] + floor);
        if (length > 0) {
            std::vector<double> withoutDisc = logPower;
            if (radius > 0) {
                const DiscFit first = FitDisc(logPower, n, 0, 0, std::min(n / 6.0, 1.6 * radius + 1));
                if (first.gain >= kDiscGain) {
                    const int half = n / 2 + 1;
                    for (int ky = 0; ky < n; ++ky) {
                        const double fy = (ky <= n / 2 ? ky : ky - n) / double(n);
                        for (int kx = 0; kx < half; ++kx) {
                            const double fx = kx / double(n);
                            const double h = Jinc(2 * M_PI * std::sqrt(fx * fx + fy * fy) * first.radius);
                            withoutDisc[size_t(ky) * size_t(half) + size_t(kx)] -= std::log(h * h + 1e-3);
                        }
                    }
                }
            }
            const double rMax = std::min(n / 2.0 - 3.0, std::max(1.7 * length + 4, 12.0));
            const LineFit line = FindLine(withoutDisc, n, rMax);
            m.lineScore = line.score;
            const double da = std::fabs(std::fmod(line.angle - angle + 270.0, 180.0) - 90.0);
            if (line.score >= kLineScore && da <= 20.0 && line.length >= 0.6 * length
                && line.length <= 1.6 * length) {
                length = line.length;
                angle = line.angle;
            }
        }
        if (radius > 0) {
            const DiscFit disc = FitDisc(logPower, n, length, angle, std::min(n / 6.0, 1.6 * radius + 1));
            m.discGain = disc.gain;
            if (disc.gain >= kDiscGain && disc.radius >= 0.6 * radius && disc.radius <= 1.6 * radius)
                radius = disc.radius;
        }
    }
    m.length = length;
    m.angle = angle;
    m.radius = radius;
    return m;
}

} // namespace deshak

void DeshakSetThreadCount(int threads)
{
    deshak::g_threads = std::max(0, threads);
}

int DeshakThreadCount()
{
    const int set = deshak::g_threads;
    if (set > 0)
        return set;
    return std::clamp(int(std::thread::hardware_concurrency()), 1, 8);
}

int DeshakGetPSF(const unsigned char* pixels, int width, int height, double* length, double* angle,
    double* radius, DeshakProgress progress, void* context)
{
    if (!pixels)
        return DESHAK_E_ARGUMENT;
    if (width < 20 || height < 20)
        return DESHAK_E_SIZE;
    const int64_t stride = (int64_t(width) * 3 + 3) & ~int64_t(3);
    if (stride * int64_t(height) > kDeshakMaxBytes)
        return DESHAK_E_SIZE;
    DeshakRows rows;
    rows.first = pixels + int64_t(height - 1) * stride;
    rows.step = -stride;
    return DeshakGetPSFRows(rows, width, height, length, angle, radius, progress, context);
}

int DeshakGetPSFRows(const DeshakRows& rows, int width, int height, double* length, double* angle,
    double* radius, DeshakProgress progress, void* context)
{
    if (!rows.first || !length || !angle || !radius)
        return DESHAK_E_ARGUMENT;
    if (width < 20 || height < 20)
        return DESHAK_E_SIZE;
    const int bpp = rows.bytesPerPixel;
    if ((bpp != 1 && bpp != 3 && bpp != 4) || std::max({rows.red, rows.green, rows.blue}) >= bpp
        || std::min({rows.red, rows.green, rows.blue}) < 0 || std::llabs(rows.step) < int64_t(width) * bpp)
        return DESHAK_E_ARGUMENT;
    if (std::llabs(rows.step) * int64_t(height) > 2 * kDeshakMaxBytes)
        return DESHAK_E_SIZE;
    if (progress && progress(context, 0) != 0)
        return DESHAK_E_STOPPED;
    try {
        const int threads = DeshakThreadCount();
        const int factor = deshak::WorkingFactor(width, height);
        std::vector<float> luma;
        int w = 0, h = 0;
        int status = deshak::WorkingLuminance(
            rows, width, height, factor, threads, progress, context, 40, &luma, &w, &h);
        if (status != DESHAK_OK)
            return status;
        // The working picture's spectrum, kept for the exact refinements, and
        // the cut-offs read on it or, for a blur too wide for it, on the picture
        // halved once or twice.
        deshak::Spectrum fine;
        status = deshak::AverageSpectrum(
            luma, w, h, deshak::TileSize(w, h), threads, progress, context, &fine, 40, 75);
        if (status != DESHAK_OK)
            return status;
        std::vector<double> cutoffs = deshak::DirectionalCutoffs(fine);
        double scale = 1.0;
        for (int level = 1; level <= 2; ++level) {
            if (*std::min_element(cutoffs.begin(), cutoffs.end()) >= deshak::kCoarseCut
                || std::min(w, h) < 128)
                break;
            std::vector<float> halved(size_t(w / 2) * size_t(h / 2));
            for (int y = 0; y < h / 2; ++y)
                for (int x = 0; x < w / 2; ++x) {
                    const float* p = luma.data() + size_t(2 * y) * size_t(w) + size_t(2 * x);
                    halved[size_t(y) * size_t(w / 2) + size_t(x)] = 0.25f * (p[0] + p[1] + p[w] + p[w + 1]);
                }
            luma.swap(halved);
            w /= 2;
            h /= 2;
            scale *= 2.0;
            deshak::Spectrum coarse;
            status = deshak::AverageSpectrum(luma, w, h, deshak::TileSize(w, h), threads, progress, context,
                &coarse, 75 + 5 * (level - 1), 80 + 5 * (level - 1));
            if (status != DESHAK_OK)
                return status;
            cutoffs = deshak::DirectionalCutoffs(coarse);
        }
        const deshak::Measures m = deshak::Estimate(cutoffs, fine, scale);
        if (progress && progress(context, 100) != 0)
            return DESHAK_E_STOPPED;
        // In the picture's pixels; below the floor a measure is exactly 0.
        const double l = m.length * factor, d = m.radius * factor;
        *length = l >= 1.0 ? l : 0.0;
        *angle = *length > 0 ? m.angle : 0.0;
        *radius = d >= 0.5 ? d : 0.0;
        return DESHAK_OK;
    } catch (const std::bad_alloc&) {
        return DESHAK_E_MEMORY;
    }
}
