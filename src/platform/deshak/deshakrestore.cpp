#include "platform/deshak/deshakrestore.h"

#include "platform/deshak/deshak.h"
#include "platform/deshak/deshakfft.h"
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

// What the channels of one correction share: the padded geometry, the filter
// and where each padded column and row comes from.
struct Layout {
    int width = 0, height = 0, padW = 0, padH = 0, margin = 0;
    std::vector<int> srcX, srcY; // the mirrored source column / row of each padded one
    std::vector<int> distX, distY; // its distance outside the picture (0 inside)
    std::vector<float> fade; // weight of the mirrored picture at each distance
    const fftwf_complex* filter = nullptr;
    float mix = 1.0f;
};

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
    Fftw().fftwf_execute_dft_r2c(forward, buf.data(), spec.complex());
    if (stop)
        return true;
    fftwf_complex* c = spec.complex();
    for (size_t i = 0; i < cplx; ++i) {
        const float re = c[i][0], im = c[i][1];
        const float fr = l.filter[i][0], fi = l.filter[i][1];
        c[i][0] = re * fr - im * fi;
        c[i][1] = re * fi + im * fr;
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
        const Psf psf = MakePsf(length >= 1.0 ? length : 0.0, angle, radius >= 0.5 ? radius : 0.0);
        Layout l;
        l.width = width;
        l.height = height;
        l.margin = std::max(16, psf.size * 2);
        l.padW = SmoothSize(width + 2 * l.margin);
        l.padH = SmoothSize(height + 2 * l.margin);
        l.mix = float(std::min(1.0, blend));
        const size_t cplx = size_t(l.padH) * size_t(l.padW / 2 + 1);

        // The filter conj(H) / (|H|^2 + K), H the transform of the kernel centred
        // on (0, 0), in one complex array all channels read.
        FloatBuffer filter(cplx * 2);
        {
            FloatBuffer k(size_t(l.padW) * size_t(l.padH));
            fftwf_plan forward = ForwardPlan(l.padH, l.padW);
            if (!k.ok() || !filter.ok() || !forward)
                return DESHAK_E_MEMORY;
            std::fill(k.data(), k.data() + size_t(l.padW) * size_t(l.padH), 0.0f);
            const int half = psf.size / 2;
            for (int y = 0; y < psf.size; ++y)
                for (int x = 0; x < psf.size; ++x) {
                    const int ky = ((y - half) % l.padH + l.padH) % l.padH;
                    const int kx = ((x - half) % l.padW + l.padW) % l.padW;
                    k.data()[size_t(ky) * size_t(l.padW) + size_t(kx)] += psf.at(x, y);
                }
            Fftw().fftwf_execute_dft_r2c(forward, k.data(), filter.complex());
            // The regularisation follows the picture's own signal, which falls
            // as 1 / f^2 in a photograph while noise and JPEG errors stay flat:
            // above kPriorFrequency it grows with f^2, so that frequencies the
            // blur left almost nothing of are not raised into ringing when the
            // real blur is not quite the model's line or disc.
            const float noise = float(kBaseNoise / strength);
            const int halfW = l.padW / 2 + 1;
            fftwf_complex* f = filter.complex();
            for (int ky = 0; ky < l.padH; ++ky) {
                const float fy = float(ky <= l.padH / 2 ? ky : ky - l.padH) / float(l.padH);
                for (int kx = 0; kx < halfW; ++kx) {
                    const float fx = float(kx) / float(l.padW);
                    const float prior
                        = std::max(1.0f, (fx * fx + fy * fy) / float(kPriorFrequency * kPriorFrequency));
                    fftwf_complex& c = f[size_t(ky) * size_t(halfW) + size_t(kx)];
                    const float re = c[0], im = c[1];
                    const float den = re * re + im * im + noise * prior;
                    c[0] = re / den;
                    c[1] = -im / den;
                }
            }
        }
        l.filter = filter.complex();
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
