#include "platform/deshak/deshakrestore.h"

#include "platform/deshak/deshak.h"
#include "platform/deshak/deshakfft.h"
#include "platform/deshak/deshakpsf.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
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

// One channel restored in place: plane holds the channel (width x height) and
// gets the restored values.
bool RestoreChannel(std::vector<float>& plane, int width, int height, int padW, int padH, int margin,
    const std::vector<float>& filterRe, const std::vector<float>& filterIm)
{
    const size_t realCount = size_t(padW) * size_t(padH);
    const size_t cplx = size_t(padH) * size_t(padW / 2 + 1);
    FloatBuffer buf(realCount), spec(cplx * 2);
    fftwf_plan forward = ForwardPlan(padH, padW);
    fftwf_plan inverse = InversePlan(padH, padW);
    if (!buf.ok() || !spec.ok() || !forward || !inverse)
        return false;
    double mean = 0;
    for (float v : plane)
        mean += v;
    mean /= double(plane.size());
    // The picture at (margin, margin), mirrored outwards and faded to the mean
    // across the margin; the rest of the padding is the mean.
    for (int y = 0; y < padH; ++y) {
        const int sy = y - margin;
        const int dy = sy < 0 ? -sy : (sy >= height ? sy - height + 1 : 0);
        for (int x = 0; x < padW; ++x) {
            const int sx = x - margin;
            const int dx = sx < 0 ? -sx : (sx >= width ? sx - width + 1 : 0);
            const int d = std::max(dx, dy);
            float v;
            if (d >= margin) {
                v = float(mean);
            } else {
                const float src
                    = plane[size_t(Mirror(sy, height)) * size_t(width) + size_t(Mirror(sx, width))];
                if (d == 0) {
                    v = src;
                } else {
                    const float w = 0.5f * (1.0f + std::cos(float(M_PI) * float(d) / float(margin)));
                    v = w * src + (1 - w) * float(mean);
                }
            }
            buf.data()[size_t(y) * size_t(padW) + size_t(x)] = v;
        }
    }
    fftwf_execute_dft_r2c(forward, buf.data(), spec.complex());
    fftwf_complex* c = spec.complex();
    for (size_t i = 0; i < cplx; ++i) {
        const float re = c[i][0], im = c[i][1];
        c[i][0] = re * filterRe[i] - im * filterIm[i];
        c[i][1] = re * filterIm[i] + im * filterRe[i];
    }
    fftwf_execute_dft_c2r(inverse, spec.complex(), buf.data());
    const float scale = 1.0f / float(realCount);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            plane[size_t(y) * size_t(width) + size_t(x)]
                = buf.data()[size_t(y + margin) * size_t(padW) + size_t(x + margin)] * scale;
    return true;
}

} // namespace

} // namespace deshak

int DeshakGetImage(const unsigned char* source, unsigned char* target, int width, int height, double length,
    double angle, double radius, double strength, double blend, DeshakProgress progress, void* context)
{
    using namespace deshak;
    if (!source || !target)
        return DESHAK_E_ARGUMENT;
    if (width < 20 || height < 20)
        return DESHAK_E_SIZE;
    const int64_t stride = (int64_t(width) * 3 + 3) & ~int64_t(3);
    if (stride * int64_t(height) > kDeshakMaxBytes)
        return DESHAK_E_SIZE;
    if (!std::isfinite(length) || !std::isfinite(angle) || !std::isfinite(radius) || !std::isfinite(strength)
        || !std::isfinite(blend))
        return DESHAK_E_ARGUMENT;
    const size_t bytes = size_t(stride) * size_t(height);
    if (progress && progress(context, 0) != 0)
        return DESHAK_E_STOPPED;
    // Nothing to take out, or no strength: the source as it is.
    if (strength <= 0 || blend <= 0 || (length < 1.0 && radius < 0.5)) {
        std::memmove(target, source, bytes);
        if (progress && progress(context, 100) != 0)
            return DESHAK_E_STOPPED;
        return DESHAK_OK;
    }
    try {
        const Psf psf = MakePsf(length >= 1.0 ? length : 0.0, angle, radius >= 0.5 ? radius : 0.0);
        const int margin = std::max(16, psf.size * 2);
        const int padW = SmoothSize(width + 2 * margin);
        const int padH = SmoothSize(height + 2 * margin);
        const size_t cplx = size_t(padH) * size_t(padW / 2 + 1);

        // The filter conj(H) / (|H|^2 + K), H the transform of the kernel centred
        // on (0, 0).
        std::vector<float> filterRe(cplx), filterIm(cplx);
        {
            FloatBuffer k(size_t(padW) * size_t(padH)), spec(cplx * 2);
            fftwf_plan forward = ForwardPlan(padH, padW);
            if (!k.ok() || !spec.ok() || !forward)
                return DESHAK_E_MEMORY;
            std::fill(k.data(), k.data() + size_t(padW) * size_t(padH), 0.0f);
            // The kernel's rows run top down, the picture's rows bottom up: its
            // rows go in mirrored.
            const int half = psf.size / 2;
            for (int y = 0; y < psf.size; ++y)
                for (int x = 0; x < psf.size; ++x) {
                    const int ky = ((half - y) % padH + padH) % padH;
                    const int kx = ((x - half) % padW + padW) % padW;
                    k.data()[size_t(ky) * size_t(padW) + size_t(kx)] += psf.at(x, y);
                }
            fftwf_execute_dft_r2c(forward, k.data(), spec.complex());
            const float noise = float(kBaseNoise / strength);
            for (size_t i = 0; i < cplx; ++i) {
                const float re = spec.complex()[i][0], im = spec.complex()[i][1];
                const float den = re * re + im * im + noise;
                filterRe[i] = re / den;
                filterIm[i] = -im / den;
            }
        }
        if (progress && progress(context, 10) != 0)
            return DESHAK_E_STOPPED;

        // The three channels (B, G, R in the rows), each restored on its own.
        std::vector<std::vector<float>> planes(3, std::vector<float>(size_t(width) * size_t(height)));
        for (int y = 0; y < height; ++y) {
            const unsigned char* row = source + int64_t(y) * stride;
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c)
                    planes[size_t(c)][size_t(y) * size_t(width) + size_t(x)] = row[3 * x + c];
        }
        std::atomic<bool> failed{false};
        auto run = [&](int c) {
            try {
                if (!RestoreChannel(planes[size_t(c)], width, height, padW, padH, margin, filterRe, filterIm))
                    failed = true;
            } catch (const std::bad_alloc&) {
                failed = true;
            }
        };
        const int threads = std::min(3, DeshakThreadCount());
        for (int c = 0; c < 3; c += threads) {
            std::vector<std::thread> pool;
            for (int k = c + 1; k < std::min(3, c + threads); ++k)
                pool.emplace_back(run, k);
            run(c);
            for (std::thread& t : pool)
                t.join();
            if (failed)
                return DESHAK_E_MEMORY;
            if (progress && progress(context, 10 + 80 * std::min(3, c + threads) / 3) != 0)
                return DESHAK_E_STOPPED;
        }

        // Mixed over the source and rounded; the padding bytes stay the source's.
        const float mix = float(std::min(1.0, blend));
        std::vector<unsigned char> out(source, source + bytes);
        for (int y = 0; y < height; ++y) {
            unsigned char* row = out.data() + int64_t(y) * stride;
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c) {
                    const float restored = planes[size_t(c)][size_t(y) * size_t(width) + size_t(x)];
                    const float v = mix * restored + (1 - mix) * float(row[3 * x + c]);
                    row[3 * x + c] = (unsigned char)std::clamp(int(std::lround(v)), 0, 255);
                }
        }
        if (progress && progress(context, 100) != 0)
            return DESHAK_E_STOPPED;
        std::memcpy(target, out.data(), bytes);
        return DESHAK_OK;
    } catch (const std::bad_alloc&) {
        return DESHAK_E_MEMORY;
    }
}
