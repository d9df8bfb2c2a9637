#include "platform/deshak/deshak.h"
#include "platform/deshak/deshakanalysis_p.h"
#include "platform/deshak/deshakdecide_p.h"
#include "platform/deshak/deshakfft.h"
#include "platform/deshak/deshakpool.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <optional>
#include <thread>

namespace deshak {

namespace {

std::atomic<int> g_threads{0};

// A level of w x h pixels halved, each pixel the mean of a block of two by
// two.
std::vector<float> Halved(const std::vector<float>& level, int w, int h)
{
    std::vector<float> halved(size_t(w / 2) * size_t(h / 2));
    for (int y = 0; y < h / 2; ++y)
        for (int x = 0; x < w / 2; ++x) {
            const float* p = level.data() + size_t(2 * y) * size_t(w) + size_t(2 * x);
            halved[size_t(y) * size_t(w / 2) + size_t(x)] = 0.25f * (p[0] + p[1] + p[w] + p[w + 1]);
        }
    return halved;
}

void Halve(std::vector<float>* level, int w, int h)
{
    *level = Halved(*level, w, h);
}

// How far apart two directions of a line lie, in degrees (0 to 90).
double DirectionsApart(double a, double b)
{
    return std::fabs(std::fmod(a - b + 270.0, 180.0) - 90.0);
}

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

// Adds a weighted row to the normal equations of a three-term least-squares
// fit, and solves them (false when they are singular).
void AddRow(double m[3][4], const double f[3], double y, double w)
{
    for (int a = 0; a < 3; ++a) {
        for (int b = 0; b < 3; ++b)
            m[a][b] += w * f[a] * f[b];
        m[a][3] += w * f[a] * y;
    }
}

bool Solve(double m[3][4], double coef[3])
{
    for (int col = 0; col < 3; ++col) {
        int piv = col;
        for (int row = col + 1; row < 3; ++row)
            if (std::fabs(m[row][col]) > std::fabs(m[piv][col]))
                piv = row;
        for (int j = 0; j < 4; ++j)
            std::swap(m[col][j], m[piv][j]);
        if (std::fabs(m[col][col]) < 1e-12)
            return false;
        for (int row = 0; row < 3; ++row) {
            if (row == col)
                continue;
            const double f = m[row][col] / m[col][col];
            for (int j = 0; j < 4; ++j)
                m[row][j] -= f * m[col][j];
        }
    }
    for (int a = 0; a < 3; ++a)
        coef[a] = m[a][3] / m[a][a];
    return true;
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
        AddRow(m, f, r[i] - model[i], w[i]);
    }
    double coef[3];
    if (!Solve(m, coef))
        return 1e300;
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

namespace {

// The channels of working row y summed exactly over its blocks of factor x
// factor picture pixels, read in place; rows of three or four bytes a pixel.
void BlockChannelSums(const DeshakRows& rows, int y, int factor, size_t wide, int* red, int* green, int* blue)
{
    std::fill(red, red + wide, 0);
    std::fill(green, green + wide, 0);
    std::fill(blue, blue + wide, 0);
    const int bpp = rows.bytesPerPixel;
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
}

} // namespace

int WorkingLuminance(const DeshakRows& rows, int width, int height, int factor, int threads,
    DeshakProgress progress, void* context, int progressEnd, std::vector<float>* out, int* outWidth,
    int* outHeight, ColourSums* colour)
{
    factor = std::max(1, factor);
    const int w = std::max(1, width / factor), h = std::max(1, height / factor);
    out->assign(size_t(w) * size_t(h), 0.0f);
    if (rows.bytesPerPixel == 1)
        colour = nullptr;
    if (colour) {
        colour->w = w / 2;
        colour->h = h / 2;
        const size_t blocks = size_t(colour->w) * size_t(colour->h);
        colour->red.assign(blocks, 0);
        colour->green.assign(blocks, 0);
        colour->blue.assign(blocks, 0);
    }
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
        std::vector<int> sums(3 * wide);
        int* red = sums.data();
        int* green = red + wide;
        int* blue = green + wide;
        BlockChannelSums(rows, y, factor, wide, red, green, blue);
        for (size_t x = 0; x < wide; ++x)
            o[x] = (0.299f * float(red[x]) + 0.587f * float(green[x]) + 0.114f * float(blue[x])) * scale;
        // Both rows of a colour block lie in one band (the bands' rows are
        // even in number), so no other thread adds to its row.
        if (colour && y / 2 < colour->h) {
            const size_t at = size_t(y / 2) * size_t(colour->w);
            int* cr = colour->red.data() + at;
            int* cg = colour->green.data() + at;
            int* cb = colour->blue.data() + at;
            for (size_t x = 0; x < size_t(colour->w); ++x) {
                cr[x] += red[2 * x] + red[2 * x + 1];
                cg[x] += green[2 * x] + green[2 * x + 1];
                cb[x] += blue[2 * x] + blue[2 * x + 1];
            }
        }
    };
    // Bands of rows on the worker threads; the progress is told between bands,
    // which each cost a few milliseconds.
    threads = std::max(1, threads);
    int band = std::max(1, 16 / factor);
    if (colour)
        band += band % 2;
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
    DeshakProgress progress, void* context, Spectrum* out, int progressFrom, int progressTo,
    const BlurTuning& tuning)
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
            if (var < tuning.flatContrast * tuning.flatContrast)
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

int DetailSpectrum(const DeshakRows& rows, int width, int height, const std::vector<float>& luma, int w,
    int h, int factor, int n, int maxTiles, int threads, Spectrum* out, const BlurTuning& tuning)
{
    const int half = n / 2 + 1;
    const size_t bins = size_t(n) * size_t(half);
    out->n = n;
    out->tiles = 0;
    out->power.assign(bins, 0.0);
    if (width < n || height < n)
        return DESHAK_OK;
    fftwf_plan plan = ForwardPlan(n);
    if (!plan)
        return DESHAK_E_MEMORY;
    // Tiles side by side over the picture; those flat on the working picture
    // (a clear sky, a blown highlight) carry no blur and are left out.
    struct Candidate {
        int x0, y0;
    };
    std::vector<Candidate> candidates;
    const int cols = width / n, rowsOfTiles = height / n;
    const int offX = (width - cols * n) / 2, offY = (height - rowsOfTiles * n) / 2;
    for (int ty = 0; ty < rowsOfTiles; ++ty)
        for (int tx = 0; tx < cols; ++tx) {
            const int x0 = offX + tx * n, y0 = offY + ty * n;
            const int wx0 = x0 / factor, wy0 = y0 / factor;
            const int wx1 = std::min(w, (x0 + n) / factor), wy1 = std::min(h, (y0 + n) / factor);
            double sum = 0, squares = 0;
            int count = 0;
            for (int y = wy0; y < wy1; ++y) {
                const float* p = luma.data() + size_t(y) * size_t(w);
                for (int x = wx0; x < wx1; ++x) {
                    sum += p[x];
                    squares += double(p[x]) * p[x];
                    ++count;
                }
            }
            if (count == 0)
                continue;
            const double mean = sum / count;
            if (squares / count - mean * mean < tuning.flatContrast * tuning.flatContrast)
                continue;
            candidates.push_back({x0, y0});
        }
    // At most maxTiles, spread evenly over the picture, as the working
    // picture's tiles cover all of it: a picture is judged the same at any
    // size, and its most contrasted edges (often a soft subject's outline)
    // do not outvote its fine texture.
    if (int(candidates.size()) > maxTiles) {
        std::vector<Candidate> picked;
        for (int i = 0; i < maxTiles; ++i)
            picked.push_back(candidates[size_t(int64_t(i) * int64_t(candidates.size()) / maxTiles)]);
        candidates.swap(picked);
    }
    std::vector<float> window(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        window[size_t(i)] = float(0.5 - 0.5 * std::cos(2 * M_PI * (i + 0.5) / n));
    const int count = int(candidates.size());
    std::vector<std::vector<double>> powers(static_cast<size_t>(count));
    std::atomic<bool> failed{false};
    const int bpp = rows.bytesPerPixel;
    auto doTile = [&](int k) {
        FloatBuffer tile(size_t(n) * size_t(n));
        FloatBuffer spec(bins * 2);
        if (!tile.ok() || !spec.ok()) {
            failed = true;
            return;
        }
        const Candidate& c = candidates[size_t(k)];
        double sum = 0;
        for (int y = 0; y < n; ++y) {
            const unsigned char* p = rows.first + int64_t(c.y0 + y) * rows.step + int64_t(c.x0) * bpp;
            float* dst = tile.data() + size_t(y) * size_t(n);
            if (bpp == 1) {
                for (int x = 0; x < n; ++x)
                    dst[x] = p[x];
            } else {
                for (int x = 0; x < n; ++x, p += bpp)
                    dst[x] = 0.299f * p[rows.red] + 0.587f * p[rows.green] + 0.114f * p[rows.blue];
            }
            for (int x = 0; x < n; ++x)
                sum += dst[x];
        }
        const float level = float(sum / (double(n) * n));
        for (int y = 0; y < n; ++y) {
            float* dst = tile.data() + size_t(y) * size_t(n);
            const float wy = window[size_t(y)];
            for (int x = 0; x < n; ++x)
                dst[x] = (dst[x] - level) * wy * window[size_t(x)];
        }
        Fftw().fftwf_execute_dft_r2c(plan, tile.data(), spec.complex());
        const fftwf_complex* s = spec.complex();
        std::vector<double>& power = powers[size_t(k)];
        power.resize(bins);
        for (size_t i = 0; i < bins; ++i)
            power[i] = double(s[i][0]) * s[i][0] + double(s[i][1]) * s[i][1];
    };
    ParallelFor(count, std::max(1, threads), doTile);
    if (failed)
        return DESHAK_E_MEMORY;
    for (const std::vector<double>& power : powers)
        for (size_t i = 0; i < bins; ++i)
            out->power[i] += power[i];
    out->tiles = count;
    if (count > 0)
        for (double& v : out->power)
            v /= count;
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
LineFit FindLine(const std::vector<double>& logPower, int n, double rMax, const BlurTuning& tuning)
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
        if (found >= 0
            && foundScore >= std::max(tuning.lineConfirm * tuning.lineScore, tuning.lineHarmonic * best)) {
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
        if (b2 >= bi - 5 && b2 <= bi + 5 && s2 >= tuning.lineConfirm * tuning.lineScore) {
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

// The autocorrelation of the picture's first or second derivative along a
// direction, from the mean tile spectrum: (f . u)^order spreads over order + 1
// planes, the terms fx^(order - k) fy^k, from which any direction is read.
struct DerivativeCorrelation {
    int n = 0, order = 0;
    std::vector<float> planes[5];
    bool ok() const { return n > 0; }
    double At(double degrees, double r) const
    {
        const double t = degrees * M_PI / 180.0, c = std::cos(t), s = std::sin(t);
        const double x = r * c, y = -r * s;
        // The binomial terms of (c fx + s fy)^order.
        static constexpr double kBinomial[2][5] = {{1, 2, 1, 0, 0}, {1, 4, 6, 4, 1}};
        double cs[5], sk[5];
        cs[0] = sk[0] = 1;
        for (int k = 1; k <= order; ++k) {
            cs[k] = cs[k - 1] * c;
            sk[k] = sk[k - 1] * s;
        }
        double v = 0;
        for (int k = 0; k <= order; ++k)
            v += kBinomial[order / 2 - 1][k] * cs[order - k] * sk[k] * Sample(planes[k], n, x, y);
        return v;
    }
};

constexpr double kTaper = 0.2; // cycles per pixel

DerivativeCorrelation Correlate(const Spectrum& spectrum, int order)
{
    DerivativeCorrelation out;
    const int n = spectrum.n;
    if (spectrum.tiles == 0 || n < 16)
        return out;
    const int half = n / 2 + 1;
    const size_t bins = size_t(n) * size_t(half);
    FloatBuffer spec(bins * 2), plane(size_t(n) * size_t(n));
    fftwf_plan inverse = InversePlan(n);
    if (!spec.ok() || !plane.ok() || !inverse)
        return out;
    // The power weighed once by its taper; each plane then by its terms.
    std::vector<double> weighed(bins);
    for (int ky = 0; ky < n; ++ky) {
        const double fy = (ky <= n / 2 ? ky : ky - n) / double(n);
        for (int kx = 0; kx < half; ++kx) {
            const double fx = kx / double(n);
            const size_t i = size_t(ky) * size_t(half) + size_t(kx);
            // The second derivative without the frequencies near the limit,
            // where the working picture's averaging leaves aliases.
            weighed[i]
                = spectrum.power[i] * (order > 2 ? std::exp(-(fx * fx + fy * fy) / (kTaper * kTaper)) : 1.0);
        }
    }
    for (int part = 0; part <= order; ++part) {
        for (int ky = 0; ky < n; ++ky) {
            // Rows run down the picture; the derivative is taken upwards.
            const double fy = -(ky <= n / 2 ? ky : ky - n) / double(n);
            double fyPower = 1;
            for (int k = 0; k < part; ++k)
                fyPower *= fy;
            for (int kx = 0; kx < half; ++kx) {
                const double fx = kx / double(n);
                double term = fyPower;
                for (int k = part; k < order; ++k)
                    term *= fx;
                const size_t i = size_t(ky) * size_t(half) + size_t(kx);
                spec.complex()[i][0] = float(weighed[i] * term);
                spec.complex()[i][1] = 0.0f;
            }
        }
        Fftw().fftwf_execute_dft_c2r(inverse, spec.complex(), plane.data());
        out.planes[part].assign(plane.data(), plane.data() + size_t(n) * size_t(n));
    }
    out.n = n;
    out.order = order;
    return out;
}

} // namespace

PathDip FindPathDip(const Spectrum& spectrum, double angle, double span, double rMin, double rMax)
{
    PathDip dip;
    // Found on the first derivative, whose correlation at the lag of a path
    // is about -0.5 of its power whatever the picture; placed on the second,
    // whose dip a smooth picture's own long correlation does not push out.
    const DerivativeCorrelation first = Correlate(spectrum, 2);
    if (!first.ok())
        return dip;
    rMax = std::min(rMax, 0.45 * first.n);
    if (rMax <= rMin + 1)
        return dip;
    constexpr double kStep = 0.25;
    double best = 0;
    for (double da = -span; da <= span + 1e-9; da += 0.5) {
        const double t = angle + da;
        const double zero = first.At(t, 0);
        if (!(zero > 0))
            continue;
        for (double r = rMin; r <= rMax; r += kStep) {
            const double v = first.At(t, r) / zero;
            if (v < best) {
                best = v;
                dip.length = r;
                dip.angle = t;
            }
        }
    }
    if (dip.length <= 0)
        return dip;
    dip.depth = best;
    const double across = first.At(dip.angle + 90.0, 0);
    dip.across = across > 0 ? first.At(dip.angle + 90.0, dip.length) / across : 0.0;
    const DerivativeCorrelation second = Correlate(spectrum, 4);
    double low = 1e300, at = dip.length, angleAt = dip.angle;
    for (double da = -3; da <= 3 + 1e-9; da += 0.5)
        for (double r = std::max(rMin, 0.6 * dip.length); r <= std::min(rMax, 1.05 * dip.length + 1);
             r += kStep) {
            const double v = second.At(dip.angle + da, r);
            if (v < low) {
                low = v;
                at = r;
                angleAt = dip.angle + da;
            }
        }
    // Parabolic refinement of the lag.
    const double lo = second.At(angleAt, at - kStep), hi = second.At(angleAt, at + kStep);
    const double den = lo - 2 * low + hi;
    if (den > 0)
        at += kStep * std::clamp(0.5 * (lo - hi) / den, -0.5, 0.5);
    dip.length = at;
    dip.angle = std::fmod(angleAt + 360.0, 180.0);
    return dip;
}

namespace {

constexpr double kDrop = -2.0; // log power below the low-frequency level that counts as cut off
constexpr double kBaseSpread = 1.0; // log power by which a picture's directions may differ at low frequencies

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

double LowestMeasurableCut(int n, const BlurTuning& tuning)
{
    // Two rings past the low-frequency level the cut-offs are read against.
    const int base0 = std::max(3, n / 64), base1 = std::max(base0 + 3, n / 25);
    return std::max(tuning.coarseCut, (base1 + 2.0) / n);
}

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
    std::vector<double> bases(kCutoffDirections, 0.0);
    for (int i = 0; i < kCutoffDirections; ++i) {
        double base = 0, count = 0;
        for (int di = -3; di <= 3; ++di)
            for (int ring = base0; ring <= base1; ++ring) {
                base += profile(i + di, ring);
                count += 1;
            }
        bases[size_t(i)] = base / count;
    }
    // A long path lowers even the low frequencies along it: a direction is
    // held to the level of the least blurred one, less what a picture's own
    // content makes directions differ by.
    const double top = *std::max_element(bases.begin(), bases.end());
    for (int i = 0; i < kCutoffDirections; ++i) {
        const double base = std::max(bases[size_t(i)], top - kBaseSpread);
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
    // A blur's cut-off changes smoothly with the direction; one direction far
    // below both its neighbours is a line of the picture itself (a mast, a
    // horizon), whose own spectrum falls off there.
    std::vector<double> smoothed(cut.size());
    for (int i = 0; i < kCutoffDirections; ++i) {
        double three[3] = {cut[size_t((i + kCutoffDirections - 1) % kCutoffDirections)], cut[size_t(i)],
            cut[size_t((i + 1) % kCutoffDirections)]};
        std::sort(three, three + 3);
        smoothed[size_t(i)] = three[1];
    }
    return smoothed;
}

Measures Estimate(const std::vector<double>& cutoffs, const Spectrum& fine, double fineScale, bool wide,
    const BlurTuning& t)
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
    if (fMin >= t.sharpCut)
        return m;
    // Widths (one over the cut-off) by direction. Their squares add, near
    // enough, for a path and a disc together: a disc widens every direction
    // alike, a path its own direction as the square of the cosine of the angle
    // to it. The squares' mean and their part in twice the direction, fitted
    // over all directions, give both; a picture's own lines (lettering, bricks)
    // widen two or four directions by turns, which that part hardly sees, where
    // the single narrowest and widest directions would.
    double mean = 0, cx = 0, sy = 0;
    for (int i = 0; i < kCutoffDirections; ++i) {
        const double width2 = 1.0 / (cutoffs[size_t(i)] * cutoffs[size_t(i)]);
        const double t = 2 * M_PI * i / kCutoffDirections;
        mean += width2;
        cx += width2 * std::cos(t);
        sy += width2 * std::sin(t);
    }
    mean /= kCutoffDirections;
    cx *= 2.0 / kCutoffDirections;
    sy *= 2.0 / kCutoffDirections;
    const double swing = std::hypot(cx, sy);
    m.anisotropy = swing / mean;
    // How much of the widths' spread that swing explains (a harmonic's mean
    // square is half its amplitude's square).
    double spread = 0;
    for (int i = 0; i < kCutoffDirections; ++i) {
        const double width2 = 1.0 / (cutoffs[size_t(i)] * cutoffs[size_t(i)]);
        spread += (width2 - mean) * (width2 - mean);
    }
    spread /= kCutoffDirections;
    m.twoFold = spread > 0 ? 0.5 * swing * swing / spread : 1.0;
    const double across = std::sqrt(std::max(mean - swing, 0.0)), along = std::sqrt(mean + swing);
    const double fAcross = across > 2.0 ? 1.0 / across : 0.5, fAlong = 1.0 / along;
    if (fAlong >= t.sharpCut)
        return m;
    // The disc of the width across the path: the blur all directions share.
    double radius = fAcross < t.sharpCut ? discDrop / (2 * M_PI * fAcross) : 0.0;
    double length = 0, angle = 0;
    // Directions that differ by more than a path's one smooth swing are a
    // shake only where the cepstrum finds the path's own dip; otherwise they
    // are the picture's own lines (a wall's courses and joints, a mast, a
    // horizon), sharp or soft along them whatever the camera did, and what
    // most directions share is the disc.
    const bool doubtful = m.anisotropy >= t.anisotropy && m.twoFold < t.twoFold;
    double lineRadius = 0;
    if (doubtful) {
        std::vector<double> widths2(kCutoffDirections);
        for (int i = 0; i < kCutoffDirections; ++i)
            widths2[size_t(i)] = 1.0 / (cutoffs[size_t(i)] * cutoffs[size_t(i)]);
        std::nth_element(widths2.begin(), widths2.begin() + kCutoffDirections / 2, widths2.end());
        const double typical = std::sqrt(widths2[size_t(kCutoffDirections / 2)]);
        lineRadius = typical > 1.0 / t.sharpCut ? discDrop / (2 * M_PI / typical) * fineScale : 0.0;
    }
    bool confirmed = false;
    if (m.anisotropy >= t.anisotropy) {
        // The path that, with that disc, falls off where the direction along
        // it does.
        const double discPart
            = radius > 0 ? 2 * std::log(std::max(Jinc(2 * M_PI * fAlong * radius), 1e-6)) : 0.0;
        const double need = kDrop - discPart;
        double lo = 0.0, hi = M_PI * 0.999;
        for (int i = 0; i < 60; ++i) {
            const double mid = 0.5 * (lo + hi);
            (2 * std::log(std::max(Sinc(mid), 1e-12)) > need ? lo : hi) = mid;
        }
        length = std::max(0.5 * (lo + hi), 0.0) / (M_PI * fAlong);
        angle = std::atan2(sy, cx) / 2 * 180.0 / M_PI;
        if (angle < 0)
            angle += 180.0;
        if (angle >= 180.0)
            angle -= 180.0;
    } else {
        // No direction of its own: all of it is the disc.
        radius = discDrop / (2 * M_PI * 1.0 / std::sqrt(mean));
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
                if (first.gain >= t.discGain) {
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
            // A reading too wide for its level falls short of the path: its
            // exact length is looked for up to the spectrum's reach.
            const double reach = wide ? t.lineReachWide : t.lineReach;
            const double rMax = std::min(n / 2.0 - 3.0, std::max((reach + 0.1) * length + 4, 12.0));
            const LineFit line = FindLine(withoutDisc, n, rMax, t);
            m.lineScore = line.score;
            m.lineLength = line.length;
            m.lineAngle = line.angle;
            const double da = DirectionsApart(line.angle, angle);
            const bool along = da <= t.lineOffPath && line.length >= t.lineWithin * length
                && line.length <= reach * length;
            if (line.score >= t.lineScore && along) {
                length = line.length;
                angle = line.angle;
                m.lineTaken = true;
            }
            // A doubtful path needs a dip of its own, if a fainter one: a
            // picture's own lines leave hardly any.
            confirmed = line.score >= t.lineConfirm * t.lineScore && along;
        }
        if (doubtful && !confirmed) {
            length = angle = 0;
            radius = lineRadius;
        }
        if (radius > 0) {
            const DiscFit disc = FitDisc(logPower, n, length, angle, std::min(n / 6.0, 1.6 * radius + 1));
            m.discGain = disc.gain;
            // A disc's power has fallen by kDrop well before its first dark
            // ring, so a cut-off measured at its level reads the disc's own
            // radius: rings further in than that are the picture's own (a
            // shading drawn of tents has the tents' zeros), which a further
            // blur only steepens the fall to, without moving them. A blur
            // too wide for its level falls off short of its rings, and is
            // taken up to theirs.
            const double widest = wide ? t.discBeyondWide : t.discBeyondCut;
            if (disc.gain >= t.discGain && disc.radius >= t.discWithin * radius
                && disc.radius <= widest * radius)
                radius = disc.radius;
        }
    }
    if (doubtful && fine.tiles == 0) {
        length = angle = 0;
        radius = lineRadius;
    }
    m.length = length;
    m.angle = angle;
    m.radius = radius;
    return m;
}

namespace {

// Bilinear value of the picture at (x, y); false outside it.
bool At(const std::vector<float>& luma, int width, int height, double x, double y, float* v)
{
    if (!(x >= 0 && y >= 0 && x <= width - 1.001 && y <= height - 1.001))
        return false;
    const int x0 = int(x), y0 = int(y);
    const float ax = float(x - x0), ay = float(y - y0);
    const float* p = luma.data() + size_t(y0) * size_t(width) + size_t(x0);
    *v = (1 - ay) * ((1 - ax) * p[0] + ax * p[1]) + ay * ((1 - ax) * p[width] + ax * p[width + 1]);
    return true;
}

bool AtPlane(const float* plane, int width, int height, double x, double y, float* v)
{
    if (!(x >= 0 && y >= 0 && x <= width - 1.001 && y <= height - 1.001))
        return false;
    const int x0 = int(x), y0 = int(y);
    const float ax = float(x - x0), ay = float(y - y0);
    const float* p = plane + size_t(y0) * size_t(width) + size_t(x0);
    *v = (1 - ay) * ((1 - ax) * p[0] + ax * p[1]) + ay * ((1 - ax) * p[width] + ax * p[width + 1]);
    return true;
}

// The values passed from a point along (dx, dy) while the picture keeps
// rising (sign 1) or falling (sign -1) by more than `step` a pixel (one
// smaller step forgiven, as grain leaves), in order, into *run; false when the
// run has no end within `reach` (a smooth shading, the picture's border).
bool Run(const std::vector<float>& luma, int width, int height, double x, double y, double dx, double dy,
    int sign, float start, double step, int reach, std::vector<float>* run)
{
    run->clear();
    float last = start;
    for (int t = 1; t <= reach; ++t) {
        float v;
        if (!At(luma, width, height, x + t * dx, y + t * dy, &v))
            return false;
        if (sign * (v - last) > step) {
            run->push_back(v);
            last = v;
            continue;
        }
        float further;
        if (!At(luma, width, height, x + (t + 1) * dx, y + (t + 1) * dy, &further))
            return false;
        if (sign * (further - last) > 2 * step) {
            run->push_back(v);
            run->push_back(further);
            last = further;
            ++t;
            continue;
        }
        return true;
    }
    return false;
}

constexpr int kEdgeReach = 48; // level pixels an edge may rise over at most
constexpr int kEdgeSamples = 40000; // edges measured at most

} // namespace

EdgeWidths MeasureEdgeWidths(
    const std::vector<float>& picture, int width, int height, int threads, bool byRise, const BlurTuning& t)
{
    EdgeWidths out;
    if (width < 8 || height < 8)
        return out;
    const float slope = float(t.edgeSlope);
    const std::vector<float>& luma = picture;
    threads = std::max(1, threads);
    // The direction across an edge, in kEdgeDirections steps over 180
    // degrees (step i centred on i x 180 / kEdgeDirections degrees, as seen
    // with rows running down): the gradient folded into the upper half plane
    // and placed among the steps' borders by the sign of its cross product
    // with each, instead of by its angle.
    static const auto borders = [] {
        std::array<std::pair<float, float>, kEdgeDirections> b{};
        for (int k = 0; k < kEdgeDirections; ++k) {
            const double a = (k + 0.5) * M_PI / kEdgeDirections;
            b[size_t(k)] = {float(std::cos(a)), float(std::sin(a))};
        }
        return b;
    }();
    auto directionOf = [&](float gx, float gy) {
        float vx = gx, vy = -gy;
        if (vy < 0 || (vy == 0 && vx < 0)) {
            vx = -vx;
            vy = -vy;
        }
        int d = 0;
        for (const auto& [bx, by] : borders)
            d += bx * vy - by * vx > 0 ? 1 : 0;
        return d % kEdgeDirections;
    };
    // The Sobel gradient at an inner pixel, over 8.
    auto gradient = [&](int x, int y, float* gx, float* gy) {
        const float* up = luma.data() + size_t(y - 1) * size_t(width);
        const float* mid = up + width;
        const float* down = mid + width;
        *gx = ((up[x + 1] - up[x - 1]) + 2 * (mid[x + 1] - mid[x - 1]) + (down[x + 1] - down[x - 1])) / 8;
        *gy = ((down[x - 1] - up[x - 1]) + 2 * (down[x] - up[x]) + (down[x + 1] - up[x + 1])) / 8;
    };
    // Edges: the steepest point across each, found along the gradient's own
    // direction (a ramp's first steepest pixel where the slope is even), with
    // the direction across it and the slope there. Each band of rows
    // takes the gradient's magnitude of its own rows and the two around them
    // (0 on the picture's border rows and columns, which no edge is looked
    // for on but the bilinear look-ups near them touch) into a small plane
    // of its own, which stays in the cache, instead of the whole picture's.
    struct Edge {
        int at;
        float g, gx, gy;
        int direction;
    };
    const int band = 32;
    const int bands = (height + band - 1) / band;
    // The bands' lists of edges are the calling thread's own and kept from
    // call to call, emptied but not given back: a photograph's bands hold
    // more steepest points than any fair guess reserves, and lists grown
    // afresh on every call cost their pages and their copies each time.
    // (Named through a reference: the worker threads fill the caller's.)
    thread_local std::vector<std::vector<Edge>> keptFound;
    std::vector<std::vector<Edge>>& found = keptFound;
    if (found.size() < size_t(bands))
        found.resize(size_t(bands));
    for (std::vector<Edge>& f : found)
        f.clear();
    ParallelFor(bands, threads, [&](int b) {
        const int y0 = std::max(2, b * band), y1 = std::min(height - 2, (b + 1) * band);
        if (y0 >= y1)
            return;
        const int top = y0 - 2, bottom = std::min(height - 1, y1 + 2); // rows held, inclusive
        // The gradient's two parts are kept beside its magnitude for the
        // band's own rows, so that a steepest point does not take them again.
        // The planes are each thread's own and kept from call to call: taken
        // afresh, a band's few hundred kilobytes come from the system each
        // time, page by page. Every value read is written first below.
        const size_t bandSize = size_t(bottom - top + 1) * size_t(width);
        thread_local std::vector<float> magBand;
        if (magBand.size() < 3 * bandSize)
            magBand.resize(3 * bandSize);
        float* const gxBand = magBand.data() + bandSize;
        float* const gyBand = gxBand + bandSize;
        for (int y = top; y <= bottom; ++y) {
            const size_t row = size_t(y - top) * size_t(width);
            float* m = magBand.data() + row;
            if (y == 0 || y == height - 1) {
                std::fill_n(m, width, 0.0f);
                continue;
            }
            m[0] = m[width - 1] = 0.0f;
            for (int x = 1; x + 1 < width; ++x) {
                float gx, gy;
                gradient(x, y, &gx, &gy);
                m[x] = std::sqrt(gx * gx + gy * gy);
                gxBand[row + size_t(x)] = gx;
                gyBand[row + size_t(x)] = gy;
            }
        }
        // The band's plane seen as the picture's: row y at magBand's row y - top.
        const float* plane = magBand.data() - int64_t(top) * width;
        std::vector<Edge>& mine = found[size_t(b)];
        for (int y = y0; y < y1; ++y)
            for (int x = 2; x + 2 < width; ++x) {
                const float g = plane[int64_t(y) * width + x];
                if (g < slope)
                    continue;
                const size_t at = size_t(y - top) * size_t(width) + size_t(x);
                const float gx = gxBand[at], gy = gyBand[at];
                const float ux = gx / g, uy = gy / g;
                float before, after;
                if (!AtPlane(plane, width, height, x - ux, y - uy, &before)
                    || !AtPlane(plane, width, height, x + ux, y + uy, &after))
                    continue;
                if (g > before && g >= after)
                    mine.push_back(
                        {int(size_t(y) * size_t(width) + size_t(x)), g, gx, gy, directionOf(gx, gy)});
            }
    });
    size_t total = 0;
    for (const std::vector<Edge>& f : found)
        total += f.size();
    if (total == 0)
        return out;
    // Weak edges among strong ones are mostly grain; taken by the direction
    // across them, as a shake weakens the edges across its path alone.
    float floorSlope[kEdgeDirections];
    {
        size_t counts[kEdgeDirections] = {};
        for (const std::vector<Edge>& f : found)
            for (const Edge& e : f)
                ++counts[e.direction];
        std::vector<std::vector<float>> strengths(kEdgeDirections);
        for (int d = 0; d < kEdgeDirections; ++d)
            strengths[size_t(d)].reserve(counts[d]);
        for (const std::vector<Edge>& f : found)
            for (const Edge& e : f)
                strengths[size_t(e.direction)].push_back(e.g);
        for (int d = 0; d < kEdgeDirections; ++d) {
            std::vector<float>& v = strengths[size_t(d)];
            floorSlope[d] = slope;
            if (v.empty())
                continue;
            const size_t top = v.size() * size_t(t.grainPercentile) / 100;
            std::nth_element(v.begin(), v.begin() + long(top), v.end());
            floorSlope[d] = std::max(slope, float(t.grainShare) * v[top]);
        }
    }
    // The strong edges, in their order over the picture: all of them, or at
    // most kEdgeSamples spread evenly over them.
    auto isStrong = [&](const Edge& e) { return e.g >= floorSlope[e.direction]; };
    int64_t strongCount = 0;
    for (const std::vector<Edge>& f : found)
        strongCount += std::count_if(f.begin(), f.end(), isStrong);
    thread_local std::vector<Edge> keptStrong;
    std::vector<Edge>& strong = keptStrong;
    strong.clear();
    strong.reserve(size_t(std::min<int64_t>(strongCount, kEdgeSamples)));
    int64_t index = 0, next = 0, taken = 0;
    for (const std::vector<Edge>& f : found)
        for (const Edge& e : f) {
            if (!isStrong(e))
                continue;
            if (strongCount <= kEdgeSamples)
                strong.push_back(e);
            else if (index == next) {
                strong.push_back(e);
                ++taken;
                next = taken < kEdgeSamples ? taken * strongCount / kEdgeSamples : -1;
            }
            ++index;
        }
    const int n = int(strong.size());
    std::vector<float> widths(static_cast<size_t>(n), -1.0f), rises(static_cast<size_t>(n), 0.0f);
    const int chunk = 512;
    ParallelFor((n + chunk - 1) / chunk, threads, [&](int c) {
        std::vector<float> up, down;
        for (int k = c * chunk; k < std::min(n, (c + 1) * chunk); ++k) {
            const Edge& e = strong[size_t(k)];
            const size_t i = size_t(e.at);
            const int x = int(i % size_t(width)), y = int(i / size_t(width));
            const float gx = e.gx, gy = e.gy;
            const double g = e.g;
            const double ux = gx / g, uy = gy / g;
            const float centre = luma[i];
            if (!Run(luma, width, height, x, y, ux, uy, 1, centre, t.runStep * g, kEdgeReach, &up)
                || !Run(luma, width, height, x, y, -ux, -uy, -1, centre, t.runStep * g, kEdgeReach, &down))
                continue;
            const double rise
                = double(up.empty() ? centre : up.back()) - (down.empty() ? centre : down.back());
            if (rise < t.edgeContrast)
                continue;
            widths[size_t(k)] = float(rise / g);
            rises[size_t(k)] = float(rise);
        }
    });
    for (int k = 0; k < n; ++k)
        if (widths[size_t(k)] >= 0) {
            const size_t d = size_t(strong[size_t(k)].direction);
            out.raw[d].push_back(widths[size_t(k)]);
            if (byRise)
                out.rise[d].push_back(rises[size_t(k)]);
        }
    out.candidates = n;
    SummariseEdgeWidths(&out);
    return out;
}

void SummariseEdgeWidths(EdgeWidths* widths)
{
    auto median = [](std::vector<float> v) {
        std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
        return double(v[v.size() / 2]);
    };
    // The width below which half the edges' rise lies.
    auto weighed = [](const std::vector<float>& v, const std::vector<float>& w) {
        std::vector<std::pair<float, float>> p(v.size());
        double total = 0;
        for (size_t i = 0; i < v.size(); ++i) {
            p[i] = {v[i], w[i]};
            total += w[i];
        }
        std::sort(p.begin(), p.end());
        double below = 0;
        for (const auto& [width, rise] : p) {
            below += rise;
            if (below >= total / 2)
                return double(width);
        }
        return double(p.back().first);
    };
    widths->samples = 0;
    for (int d = 0; d < kEdgeDirections; ++d) {
        const std::vector<float>& raw = widths->raw[size_t(d)];
        const std::vector<float>& rise = widths->rise[size_t(d)];
        widths->samples += int(raw.size());
        widths->count[d] = int(raw.size());
        widths->width[d] = raw.empty() ? 0.0 : rise.size() == raw.size() ? weighed(raw, rise) : median(raw);
    }
}

namespace {

// Adds the edges of one part of a picture (a tile, a plane) to those pooled
// so far; summarised once all are in.
void PoolEdgeWidths(EdgeWidths* total, const EdgeWidths& part)
{
    total->candidates += part.candidates;
    for (int d = 0; d < kEdgeDirections; ++d) {
        total->raw[size_t(d)].insert(
            total->raw[size_t(d)].end(), part.raw[size_t(d)].begin(), part.raw[size_t(d)].end());
        total->rise[size_t(d)].insert(
            total->rise[size_t(d)].end(), part.rise[size_t(d)].begin(), part.rise[size_t(d)].end());
    }
}

} // namespace

EdgeBlur EdgeBlurOfDetail(
    const DeshakRows& rows, int width, int height, int threads, const BlurTuning& tuning)
{
    // Up to three by three tiles spread evenly over the picture.
    constexpr int kSide = 512;
    const int tw = std::min(kSide, width), th = std::min(kSide, height);
    EdgeWidths total;
    std::vector<float> tile(size_t(tw) * size_t(th));
    const int bpp = rows.bytesPerPixel;
    for (int ty = 0; ty < 3; ++ty)
        for (int tx = 0; tx < 3; ++tx) {
            const int x0 = (width - tw) * (2 * tx + 1) / 6, y0 = (height - th) * (2 * ty + 1) / 6;
            for (int y = 0; y < th; ++y) {
                const unsigned char* p = rows.first + int64_t(y0 + y) * rows.step + int64_t(x0) * bpp;
                float* o = tile.data() + size_t(y) * size_t(tw);
                for (int x = 0; x < tw; ++x, p += bpp)
                    o[x] = bpp == 1 ? p[0]
                                    : 0.299f * p[rows.red] + 0.587f * p[rows.green] + 0.114f * p[rows.blue];
            }
            PoolEdgeWidths(&total, MeasureEdgeWidths(tile, tw, th, threads, false, tuning));
        }
    SummariseEdgeWidths(&total);
    return EdgeEstimate(total, 1.0, tuning);
}

namespace {

// A disc of radius D spreads a step over pi D / 2.
constexpr double kDiscWidth = M_PI / 2;

struct PathAlone {
    double length = 0, angle = 0; // in the level's pixels; degrees
};

// The path that best widens the edges' squared widths beyond a sharp edge's
// own, as the square of the cosine between it and the direction across each
// edge, over the directions with enough edges; weighted as the fit above.
PathAlone FitPathAlone(const EdgeWidths& widths, int enough, double own)
{
    PathAlone best;
    double bestMisfit = 1e300;
    for (int step = 0; step < 360; ++step) {
        const double phi = step * 0.5;
        double cc = 0, cy = 0, yy = 0;
        for (int d = 0; d < kEdgeDirections; ++d) {
            if (widths.count[d] < enough)
                continue;
            const double c = std::cos((d * 180.0 / kEdgeDirections - phi) * M_PI / 180.0);
            const double w = std::sqrt(double(widths.count[d]));
            const double y = widths.width[d] * widths.width[d] - own;
            cc += w * c * c * c * c;
            cy += w * c * c * y;
            yy += w * y * y;
        }
        if (cc <= 0)
            continue;
        const double l2 = std::max(cy / cc, 0.0);
        const double misfit = yy - 2 * l2 * cy + l2 * l2 * cc;
        if (misfit < bestMisfit) {
            bestMisfit = misfit;
            best.length = std::sqrt(l2);
            best.angle = phi;
        }
    }
    return best;
}

} // namespace

namespace {

EdgeBlur EdgeFit(const EdgeWidths& widths, double scale, const BlurTuning& t);

} // namespace

EdgeBlur EdgeEstimate(const EdgeWidths& widths, double scale, const BlurTuning& t)
{
    EdgeBlur e = EdgeFit(widths, scale, t);
    if (!e.valid)
        return e;
    // The same fit of the narrowest edges of each direction.
    EdgeWidths narrow;
    narrow.samples = widths.samples;
    narrow.candidates = widths.candidates;
    for (int d = 0; d < kEdgeDirections; ++d) {
        narrow.count[d] = widths.count[d];
        std::vector<float> v = widths.raw[size_t(d)];
        if (v.empty())
            continue;
        const size_t k = size_t(double(v.size()) * t.narrowShare);
        std::nth_element(v.begin(), v.begin() + long(k), v.end());
        narrow.width[d] = v[k];
    }
    const EdgeBlur n = EdgeFit(narrow, scale, t);
    e.narrowest = n.valid ? n.total() : 0.0;
    return e;
}

namespace {

EdgeBlur EdgeFit(const EdgeWidths& widths, double scale, const BlurTuning& t)
{
    EdgeBlur e;
    // Most steepest points of a picture with edges lie on an edge with two
    // ends; on a smooth shading most rises run on out of reach, and the few
    // that end are grain.
    if (widths.samples < t.edgeMinSamples || widths.samples < int(widths.candidates * t.edgeEnded))
        return e;
    // Squared widths add, near enough, for a path and a disc together: the
    // path's part grows as the square of the cosine between it and the
    // direction across the edge, the disc's is the same in all; fitted over
    // the directions by their mean and their part in twice the direction.
    const int enough = std::max(t.edgeDirectionMin, widths.samples / t.edgeDirectionShare);
    double m[3][4] = {};
    int used = 0;
    for (int d = 0; d < kEdgeDirections; ++d) {
        if (widths.count[d] < enough)
            continue;
        ++used;
        const double t = 2 * M_PI * d / kEdgeDirections;
        const double f[3] = {1.0, std::cos(t), std::sin(t)};
        AddRow(m, f, widths.width[d] * widths.width[d], std::sqrt(double(widths.count[d])));
    }
    if (used == 0)
        return e;
    // Directions no edge runs across leave the swing open: the least one
    // that fits.
    const double ridge = 1e-3 * m[0][0];
    m[1][1] += ridge;
    m[2][2] += ridge;
    double coef[3];
    if (!Solve(m, coef))
        return e;
    const double mean = coef[0], cx = coef[1], sy = coef[2];
    const double own = t.sharpEdge * t.sharpEdge;
    if (mean < std::hypot(cx, sy) && mean <= own) {
        // The directions measured lie close together (a picture of upright
        // bars) and the fit runs away beyond them, to a negative squared
        // width across some direction and a mean no wider than a sharp
        // edge's, which would read nothing however wide the edges are. A
        // path alone, through the sharp edges' own width, fits them.
        const PathAlone path = FitPathAlone(widths, enough, own);
        e.valid = true;
        e.length = path.length * scale;
        e.angle = path.angle;
        return e;
    }
    const double swing = std::min(std::hypot(cx, sy), std::max(mean, 0.0));
    const double across2 = std::max(mean - swing - own, 0.0), along2 = std::max(mean + swing - own, 0.0);
    e.valid = true;
    if (mean > 0 && swing / mean >= t.edgeSwing && along2 > across2) {
        e.length = std::sqrt(along2 - across2) * scale;
        double a = std::atan2(sy, cx) / 2 * 180.0 / M_PI;
        if (a < 0)
            a += 180.0;
        e.angle = a >= 180.0 ? a - 180.0 : a;
        e.radius = std::sqrt(across2) / kDiscWidth * scale;
    } else {
        e.radius = std::sqrt(std::max(mean - own, 0.0)) / kDiscWidth * scale;
    }
    return e;
}

} // namespace

namespace {

// The edge blur of one or more planes of a level `factor` picture pixels a
// pixel, their edges pooled, read at the level, halved as often as needed,
// where the edges are a few pixels wide; where they give no reading, halved
// again only when `halveUnread`.
EdgeBlur EdgeBlurOfPlanes(const std::vector<const std::vector<float>*>& given, int w, int h, int factor,
    int threads, bool byRise, bool halveUnread, const BlurTuning& t)
{
    // The planes as given, read in place; halved copies of them once halved.
    std::vector<std::vector<float>> halved;
    auto plane
        = [&](size_t k) -> const std::vector<float>& { return halved.empty() ? *given[k] : halved[k]; };
    double scale = factor;
    EdgeBlur best;
    for (int halvings = 0;; ++halvings) {
        EdgeWidths widths;
        for (size_t k = 0; k < given.size(); ++k)
            PoolEdgeWidths(&widths, MeasureEdgeWidths(plane(k), w, h, threads, byRise, t));
        SummariseEdgeWidths(&widths);
        const EdgeBlur reading = EdgeEstimate(widths, scale, t);
        if (reading.valid) {
            // The narrowest edges bound the blur at every level they are
            // read at; a finer level sees a sharp picture's small sharp
            // shapes that halving merges away.
            const double narrowest
                = best.valid ? std::min(best.narrowest, reading.narrowest) : reading.narrowest;
            best = reading;
            best.narrowest = narrowest;
        }
        // Edges wider than a few pixels in some direction are read again at
        // half the size, where their ends lie within reach and grain matters
        // less.
        double widest = 0;
        for (int d = 0; d < kEdgeDirections; ++d)
            if (widths.count[d] >= std::max(t.edgeDirectionMin, widths.samples / t.edgeDirectionShare))
                widest = std::max(widest, widths.width[d]);
        const bool again = reading.valid ? widest > t.halveWider : halveUnread;
        if (!again || halvings == t.edgeHalvings || std::min(w, h) < t.halveMinSide)
            return best;
        if (halved.empty())
            for (const std::vector<float>* level : given)
                halved.push_back(Halved(*level, w, h));
        else
            for (std::vector<float>& level : halved)
                Halve(&level, w, h);
        w /= 2;
        h /= 2;
        scale *= 2;
    }
}

} // namespace

EdgeBlur EdgeBlurOfWorking(
    const std::vector<float>& luma, int w, int h, int factor, int threads, const BlurTuning& tuning)
{
    return EdgeBlurOfPlanes({&luma}, w, h, factor, threads, false, true, tuning);
}

EdgeBlur EdgeBlurOfColour(
    const DeshakRows& rows, int width, int height, int factor, int threads, const BlurTuning& tuning)
{
    const int bpp = rows.bytesPerPixel;
    if (bpp == 1)
        return EdgeBlur();
    factor = std::max(1, factor);
    const int w = std::max(1, width / factor), h = std::max(1, height / factor);
    std::vector<std::vector<float>> planes(2, std::vector<float>(size_t(w) * size_t(h)));
    const float scale = 1.0f / float(factor * factor);
    const int band = 16;
    ParallelFor((h + band - 1) / band, std::max(1, threads), [&](int k) {
        std::vector<int> sums(3 * size_t(w));
        int* red = sums.data();
        int* green = red + w;
        int* blue = green + w;
        for (int y = k * band; y < std::min(h, (k + 1) * band); ++y) {
            BlockChannelSums(rows, y, factor, size_t(w), red, green, blue);
            for (int x = 0; x < w; ++x) {
                const float r = float(red[x]), g = float(green[x]), b = float(blue[x]);
                const size_t i = size_t(y) * size_t(w) + size_t(x);
                planes[0][i] = (r - g) * scale;
                planes[1][i] = (0.5f * (r + g) - b) * scale;
            }
        }
    });
    // What is looked for is a drawing's colour steps, which have ends at the
    // working size: colour that gives no reading there is not read again
    // halved.
    return EdgeBlurOfPlanes({&planes[0], &planes[1]}, w, h, factor, threads, true, false, tuning);
}

EdgeBlur EdgeBlurOfColour(const ColourSums& sums, int factor, int threads, const BlurTuning& tuning)
{
    const int w = sums.w, h = sums.h;
    if (w < 1 || h < 1)
        return EdgeBlur();
    std::vector<std::vector<float>> planes(2, std::vector<float>(size_t(w) * size_t(h)));
    const float scale = 1.0f / float(factor * factor);
    for (size_t i = 0; i < planes[0].size(); ++i) {
        const float r = float(sums.red[i]), g = float(sums.green[i]), b = float(sums.blue[i]);
        planes[0][i] = (r - g) * scale;
        planes[1][i] = (0.5f * (r + g) - b) * scale;
    }
    return EdgeBlurOfPlanes({&planes[0], &planes[1]}, w, h, factor, threads, true, false, tuning);
}

int AnalyseBlur(const DeshakRows& rows, int width, int height, DeshakProgress progress, void* context,
    BlurVerdict* verdict, BlurCues* cuesOut)
{
    if (progress && progress(context, 0) != 0)
        return DESHAK_E_STOPPED;
    try {
        const BlurTuning tuning;
        const int threads = DeshakThreadCount();
        const int factor = WorkingFactor(width, height);
        std::vector<float> luma;
        int w = 0, h = 0;
        // A reduced colour picture's colour is read at half its working
        // size: its blocks' sums are taken in the same pass as the luminance.
        ColourSums colour;
        const bool colourKept = factor > 1 && rows.bytesPerPixel != 1;
        int status = WorkingLuminance(rows, width, height, factor, threads, progress, context, 40, &luma, &w,
            &h, colourKept ? &colour : nullptr);
        if (status != DESHAK_OK)
            return status;
        BlurCues cues;
        cues.factor = factor;
        cues.grey = rows.bytesPerPixel == 1;
        cues.edges = EdgeBlurOfWorking(luma, w, h, factor, threads, tuning);
        // The spectrum's levels, finest first: at the picture's own size on
        // its most detailed tiles (when the working picture is reduced; a
        // blur of a few pixels of a big picture is only seen there), on the
        // working picture, and on it halved once or twice (while 128 pixels
        // are left across). The detail tiles are read first whatever comes,
        // as every coarser level's reading is refined on them.
        std::vector<Spectrum> spectra;
        if (factor > 1) {
            Spectrum detail;
            status = DetailSpectrum(
                rows, width, height, luma, w, h, factor, kDetailTile, kDetailTiles, threads, &detail, tuning);
            if (status != DESHAK_OK)
                return status;
            if (detail.tiles > 0) {
                spectra.push_back(std::move(detail));
                cues.levels.push_back(LevelCue{1.0, LevelStatus::Empty, {}, 1.0});
                cues.detailLevel = true;
            }
            if (progress && progress(context, 50) != 0)
                return DESHAK_E_STOPPED;
        }
        int halvingsPossible = 0;
        for (int sw = w, sh = h; halvingsPossible < 2 && std::min(sw, sh) >= 128; sw /= 2, sh /= 2)
            ++halvingsPossible;
        cues.levelsPossible = int(cues.levels.size()) + 1 + halvingsPossible;
        int halvings = 0;
        // Reads the level just added.
        auto read = [&](size_t k) {
            LevelCue& level = cues.levels[k];
            const Spectrum& spectrum = spectra[k];
            if (spectrum.tiles == 0)
                return;
            const std::vector<double> cutoffs = DirectionalCutoffs(spectrum);
            const double cut = *std::min_element(cutoffs.begin(), cutoffs.end());
            // The exact refinements on the finest spectrum of the same kind:
            // the detail tiles for their own reading, else the working picture.
            const size_t refine = cues.detailLevel && k > 0 ? 1 : 0;
            const bool measurable = cut >= LowestMeasurableCut(spectrum.n, tuning);
            level.refineScale = cues.levels[refine].scale;
            level.reading = cut >= tuning.sharpCut
                ? Measures()
                : Estimate(cutoffs, spectra[refine], level.scale / level.refineScale, !measurable, tuning);
            level.status = level.reading.length <= 0 && level.reading.radius <= 0 ? LevelStatus::NoBlur
                : measurable                                                      ? LevelStatus::Measured
                                                                                  : LevelStatus::TooWide;
        };
        if (cues.detailLevel)
            read(0);
        bool reported = false;
        for (;;) {
            BlurVerdict v = DecideBlur(cues, tuning);
            if (v.need != BlurNeed::None && v.need != BlurNeed::NextLevel && !reported) {
                // The spectrum's walk is over; what is left is quick.
                reported = true;
                if (progress && progress(context, 100) != 0)
                    return DESHAK_E_STOPPED;
            }
            switch (v.need) {
            case BlurNeed::None:
                if (!reported && progress && progress(context, 100) != 0)
                    return DESHAK_E_STOPPED;
                *verdict = std::move(v);
                if (cuesOut)
                    *cuesOut = std::move(cues);
                return DESHAK_OK;
            case BlurNeed::NextLevel: {
                Spectrum spectrum;
                double scale = factor;
                if (cues.workingLevel < 0) {
                    status = AverageSpectrum(
                        luma, w, h, TileSize(w, h), threads, progress, context, &spectrum, 50, 75, tuning);
                    cues.workingLevel = int(cues.levels.size());
                } else {
                    ++halvings;
                    Halve(&luma, w, h);
                    w /= 2;
                    h /= 2;
                    scale = cues.levels.back().scale * 2.0;
                    status = AverageSpectrum(luma, w, h, TileSize(w, h), threads, progress, context,
                        &spectrum, 70 + 10 * halvings, 75 + 10 * halvings, tuning);
                }
                if (status != DESHAK_OK)
                    return status;
                spectra.push_back(std::move(spectrum));
                cues.levels.push_back(LevelCue{scale, LevelStatus::Empty, {}, scale});
                read(cues.levels.size() - 1);
                break;
            }
            case BlurNeed::DetailEdges:
                cues.detailEdges = EdgeBlurOfDetail(rows, width, height, threads, tuning);
                break;
            case BlurNeed::EndsNear:
            case BlurNeed::EndsAny: {
                EndsCue e = v.ask;
                e.dip = FindPathDip(spectra[size_t(cues.workingLevel)], e.angle, e.span, e.rMin, e.rMax);
                (v.need == BlurNeed::EndsNear ? cues.endsNear : cues.endsAny) = e;
                break;
            }
            case BlurNeed::ColourEdges:
                // A picture reduced for its working level has its colour
                // read at half that again: a drawing's colour steps span
                // the colour path in picture pixels at either, and their
                // planes cost a quarter.
                cues.colourEdges = colourKept
                    ? EdgeBlurOfColour(colour, 2 * factor, threads, tuning)
                    : EdgeBlurOfColour(rows, width, height, factor, threads, tuning);
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        return DESHAK_E_MEMORY;
    }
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
    deshak::BlurVerdict verdict;
    const int status = deshak::AnalyseBlur(rows, width, height, progress, context, &verdict);
    if (status != DESHAK_OK)
        return status;
    *length = verdict.length;
    *angle = verdict.angle;
    *radius = verdict.radius;
    return DESHAK_OK;
}
