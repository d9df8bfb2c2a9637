#include "platform/deshak/deshak.h"
#include "platform/deshak/deshakanalysis_p.h"
#include "platform/deshak/deshakfft.h"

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

std::vector<float> Luminance(const unsigned char* pixels, int width, int height)
{
    const int64_t stride = (int64_t(width) * 3 + 3) & ~int64_t(3);
    std::vector<float> y(size_t(width) * size_t(height));
    for (int row = 0; row < height; ++row) {
        const unsigned char* p = pixels + int64_t(height - 1 - row) * stride;
        float* out = y.data() + size_t(row) * size_t(width);
        for (int x = 0; x < width; ++x)
            out[x] = 0.114f * p[3 * x] + 0.587f * p[3 * x + 1] + 0.299f * p[3 * x + 2];
    }
    return y;
}

int AverageSpectrum(const std::vector<float>& luma, int width, int height, int n, int threads,
    DeshakProgress progress, void* context, Spectrum* out)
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
            double mean = 0, sq = 0;
            for (int y = 0; y < n; ++y) {
                const float* src = luma.data() + size_t(y0 + y) * size_t(width) + size_t(x0);
                for (int x = 0; x < n; ++x) {
                    mean += src[x];
                    sq += double(src[x]) * src[x];
                }
            }
            const double count = double(n) * n;
            mean /= count;
            const double var = sq / count - mean * mean;
            if (var < kFlatStd * kFlatStd)
                continue;
            for (int y = 0; y < n; ++y) {
                const float* src = luma.data() + size_t(y0 + y) * size_t(width) + size_t(x0);
                float* dst = tile.data() + size_t(y) * size_t(n);
                const float wy = window[size_t(y)];
                for (int x = 0; x < n; ++x)
                    dst[x] = float(src[x] - mean) * wy * window[size_t(x)];
            }
            fftwf_execute_dft_r2c(plan, tile.data(), spec.complex());
            const fftwf_complex* c = spec.complex();
            for (size_t i = 0; i < bins; ++i)
                sum[i] += double(c[i][0]) * c[i][0] + double(c[i][1]) * c[i][1];
            ++rowTiles[size_t(r)];
        }
    };
    threads = std::max(1, threads);
    for (int start = 0; start < rows; start += threads) {
        const int end = std::min(rows, start + threads);
        std::vector<std::thread> pool;
        for (int r = start + 1; r < end; ++r)
            pool.emplace_back(doRow, r);
        doRow(start);
        for (std::thread& t : pool)
            t.join();
        if (failed)
            return DESHAK_E_MEMORY;
        for (int r = start; r < end; ++r) {
            for (size_t i = 0; i < bins; ++i)
                out->power[i] += rowSums[size_t(r)][i];
            out->tiles += rowTiles[size_t(r)];
            rowSums[size_t(r)].clear();
            rowSums[size_t(r)].shrink_to_fit();
            if (progress && progress(context, int(int64_t(r + 1) * 90 / rows)) != 0)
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
    fftwf_execute_dft_c2r(inverse, spec.complex(), cep.data());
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

Measures Estimate(const Spectrum& s, double limit)
{
    Measures m;
    if (s.tiles == 0)
        return m;
    const int n = s.n;
    const size_t bins = size_t(n) * size_t(n / 2 + 1);
    // The log spectrum, with a floor far below the picture's own power.
    double meanPower = 0;
    for (double v : s.power)
        meanPower += v;
    meanPower /= double(bins);
    const double floor = std::max(meanPower * 1e-7, 1e-12);
    std::vector<double> logPower(bins);
    for (size_t i = 0; i < bins; ++i)
        logPower[i] = std::log(s.power[i] + floor);

    const double dMax = std::min(n / 6.0, std::max(2.0 * limit, 6.0));
    const double rMax = std::min(n / 2.0 - 3.0, std::max(4.0 * limit, 30.0));
    // A disc's dark rings are not perfectly round on the pixel grid and would
    // pass for a shake in the cepstrum: a disc found first is taken out of the
    // spectrum before the shake is looked for, and the disc is then fitted again
    // with the shake taken out.
    const DiscFit first = FitDisc(logPower, n, 0, 0, dMax);
    std::vector<double> withoutDisc = logPower;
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
    const LineFit line = FindLine(withoutDisc, n, rMax);
    m.lineScore = line.score;
    const bool shake = line.score >= kLineScore;
    const double length = shake ? line.length : 0.0;
    const double angle = shake ? line.angle : 0.0;
    const DiscFit disc = FitDisc(logPower, n, length, angle, dMax);
    m.discGain = disc.gain;
    const double radius = disc.gain >= kDiscGain ? disc.radius : 0.0;

    m.length = length >= 1.0 ? length : 0.0;
    m.angle = m.length > 0 ? angle : 0.0;
    m.radius = radius >= 0.5 ? radius : 0.0;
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
    if (!pixels || !length || !angle || !radius)
        return DESHAK_E_ARGUMENT;
    if (width < 20 || height < 20)
        return DESHAK_E_SIZE;
    const int64_t stride = (int64_t(width) * 3 + 3) & ~int64_t(3);
    if (stride * int64_t(height) > kDeshakMaxBytes)
        return DESHAK_E_SIZE;
    if (progress && progress(context, 0) != 0)
        return DESHAK_E_STOPPED;
    std::vector<float> luma;
    try {
        luma = deshak::Luminance(pixels, width, height);
    } catch (const std::bad_alloc&) {
        return DESHAK_E_MEMORY;
    }
    deshak::Spectrum spectrum;
    const int n = deshak::TileSize(width, height);
    const int status
        = deshak::AverageSpectrum(luma, width, height, n, DeshakThreadCount(), progress, context, &spectrum);
    if (status != DESHAK_OK)
        return status;
    const deshak::Measures m = deshak::Estimate(spectrum, deshak::VerdictLimit(width, height));
    if (progress && progress(context, 100) != 0)
        return DESHAK_E_STOPPED;
    *length = m.length;
    *angle = m.angle;
    *radius = m.radius;
    return DESHAK_OK;
}
