#include "platform/simrel/simrelfeature.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace simrel {

namespace {

constexpr int kSide = 128;
constexpr float kPi = 3.14159265358979f;

// The picture reduced to kSide x kSide by averaging the input pixels that fall
// into each cell, top row first; three planes.
struct Reduced {
    std::vector<float> r, g, b, y;
};

// The working memory of one extraction, kept by each thread from one picture
// to the next. A run takes the features of a whole folder: memory taken afresh
// for every picture is handed back to the system and faulted in again each
// time, which cost as much as the arithmetic itself.
struct Scratch {
    std::vector<uint32_t> sr, sg, sb, count;
    std::vector<int> colStart;
    Reduced reduced;
    std::vector<float> smoothTmp, smoothed;
};

Scratch& ThreadScratch()
{
    thread_local Scratch scratch;
    return scratch;
}

void Reduce(const unsigned char* pixels, int width, int height, Scratch& s)
{
    const int n = kSide * kSide;
    // Whole sums of 8-bit values: exact, as the average below needs, for any
    // picture PictureFits lets in (fewer than 2^24 pixels to a cell).
    s.sr.assign(n, 0);
    s.sg.assign(n, 0);
    s.sb.assign(n, 0);
    s.count.assign(n, 0);
    // Column x falls into cell x * kSide / width: cell c takes the run of
    // columns from colStart[c] up to colStart[c + 1], empty in a picture
    // narrower than the grid.
    s.colStart.resize(kSide + 1);
    int* colStart = s.colStart.data();
    for (int c = 0; c <= kSide; ++c)
        colStart[c] = int((int64_t(c) * width + kSide - 1) / kSide);
    const int64_t stride = int64_t(width) * 3;
    for (int y = 0; y < height; ++y) {
        // Row y from the top is the buffer's row height - 1 - y.
        const unsigned char* row = pixels + int64_t(height - 1 - y) * stride;
        const int cy = int(int64_t(y) * kSide / height);
        uint32_t* pr = s.sr.data() + cy * kSide;
        uint32_t* pg = s.sg.data() + cy * kSide;
        uint32_t* pb = s.sb.data() + cy * kSide;
        uint32_t* pc = s.count.data() + cy * kSide;
        for (int c = 0; c < kSide; ++c) {
            uint32_t r = 0, g = 0, b = 0;
            for (int x = colStart[c]; x < colStart[c + 1]; ++x) {
                r += row[3 * x];
                g += row[3 * x + 1];
                b += row[3 * x + 2];
            }
            pr[c] += r;
            pg[c] += g;
            pb[c] += b;
            pc[c] += uint32_t(colStart[c + 1] - colStart[c]);
        }
    }
    Reduced& out = s.reduced;
    out.r.resize(n);
    out.g.resize(n);
    out.b.resize(n);
    out.y.resize(n);
    // A picture smaller than the grid leaves cells without pixels: they take the
    // cell of the nearest input pixel.
    for (int cy = 0; cy < kSide; ++cy) {
        for (int cx = 0; cx < kSide; ++cx) {
            const int i = cy * kSide + cx;
            int src = i;
            if (s.count[src] == 0) {
                const int64_t fx = int64_t(cx) * width / kSide;
                const int64_t fy = int64_t(cy) * height / kSide;
                src = int(fy * kSide / height) * kSide + int(fx * kSide / width);
            }
            const double k = s.count[src] ? 1.0 / s.count[src] : 0.0;
            out.r[i] = float(double(s.sr[src]) * k);
            out.g[i] = float(double(s.sg[src]) * k);
            out.b[i] = float(double(s.sb[src]) * k);
            out.y[i] = 0.299f * out.r[i] + 0.587f * out.g[i] + 0.114f * out.b[i];
        }
    }
}

// A [1 2 1] smoothing in both directions, edges repeated.
const std::vector<float>& Smooth(const std::vector<float>& in, Scratch& s)
{
    std::vector<float>& tmp = s.smoothTmp;
    std::vector<float>& out = s.smoothed;
    tmp.resize(in.size());
    out.resize(in.size());
    auto at = [](int v) { return std::clamp(v, 0, kSide - 1); };
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            tmp[y * kSide + x]
                = 0.25f * (in[y * kSide + at(x - 1)] + 2 * in[y * kSide + x] + in[y * kSide + at(x + 1)]);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            out[y * kSide + x]
                = 0.25f * (tmp[at(y - 1) * kSide + x] + 2 * tmp[y * kSide + x] + tmp[at(y + 1) * kSide + x]);
    return out;
}

// Makes the histogram sum to 1; an empty one is spread evenly.
void Normalise(float* h, int n)
{
    double sum = 0;
    for (int i = 0; i < n; ++i)
        sum += h[i];
    if (sum <= 1e-9) {
        std::fill(h, h + n, 1.0f / float(n));
        return;
    }
    for (int i = 0; i < n; ++i)
        h[i] = float(h[i] / sum);
}

void ShapePart(const std::vector<float>& y, float* h)
{
    constexpr int kGrid = 4;
    constexpr int kBins = 8;
    constexpr float kCell = float(kSide) / kGrid;
    std::vector<double> acc(kShapeBins, 0.0);
    for (int py = 1; py < kSide - 1; ++py) {
        for (int px = 1; px < kSide - 1; ++px) {
            const float gx = y[py * kSide + px + 1] - y[py * kSide + px - 1];
            const float gy = y[(py + 1) * kSide + px] - y[(py - 1) * kSide + px];
            const float m = std::sqrt(gx * gx + gy * gy);
            if (m < 1e-3f)
                continue;
            float a = std::atan2(gy, gx);
            if (a < 0)
                a += kPi;
            if (a >= kPi)
                a -= kPi;
            // Soft binning in direction (circular over 180 degrees) and place.
            const float fb = a / kPi * kBins - 0.5f;
            int b0 = int(std::floor(fb));
            const float wb = fb - float(b0);
            const int b1 = (b0 + 1 + kBins) % kBins;
            b0 = (b0 + kBins) % kBins;
            const float fx = (float(px) + 0.5f) / kCell - 0.5f;
            const float fy = (float(py) + 0.5f) / kCell - 0.5f;
            const int x0 = int(std::floor(fx));
            const int y0 = int(std::floor(fy));
            const float wx = fx - float(x0);
            const float wy = fy - float(y0);
            for (int dy = 0; dy < 2; ++dy) {
                const int cy = y0 + dy;
                if (cy < 0 || cy >= kGrid)
                    continue;
                const float vy = dy ? wy : 1 - wy;
                for (int dx = 0; dx < 2; ++dx) {
                    const int cx = x0 + dx;
                    if (cx < 0 || cx >= kGrid)
                        continue;
                    const float v = m * vy * (dx ? wx : 1 - wx);
                    double* cell = acc.data() + (cy * kGrid + cx) * kBins;
                    cell[b0] += v * (1 - wb);
                    cell[b1] += v * wb;
                }
            }
        }
    }
    for (int i = 0; i < kShapeBins; ++i)
        h[i] = float(acc[i]);
    Normalise(h, kShapeBins);
}

// The bin of each 8-bit code: 0..57 for the 58 uniform codes (at most two 0/1
// changes around the circle), 58 for the rest.
std::array<int, 256> UniformTable()
{
    std::array<int, 256> t{};
    int next = 0;
    for (int c = 0; c < 256; ++c) {
        int changes = 0;
        for (int b = 0; b < 8; ++b)
            changes += ((c >> b) & 1) != ((c >> ((b + 1) % 8)) & 1);
        t[c] = changes <= 2 ? next++ : 58;
    }
    return t;
}

void PatternPart(const std::vector<float>& y, float* h)
{
    static const std::array<int, 256> table = UniformTable();
    constexpr float kMargin = 2.5f;
    static const int dx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
    static const int dy[8] = {0, -1, -1, -1, 0, 1, 1, 1};
    std::vector<double> acc(kPatternBins, 0.0);
    for (int py = 1; py < kSide - 1; ++py) {
        for (int px = 1; px < kSide - 1; ++px) {
            const float c = y[py * kSide + px];
            int code = 0;
            bool flat = true;
            for (int k = 0; k < 8; ++k) {
                const float d = y[(py + dy[k]) * kSide + px + dx[k]] - c;
                if (d >= kMargin)
                    code |= 1 << k;
                if (std::fabs(d) >= kMargin)
                    flat = false;
            }
            acc[flat ? kPatternBins - 1 : table[code]] += 1.0;
        }
    }
    for (int i = 0; i < kPatternBins; ++i)
        h[i] = float(acc[i]);
    Normalise(h, kPatternBins);
}

// Linear soft binning of v in [0, 1] over n bins whose centres lie evenly from
// 0 to 1; adds weight w to the two neighbours.
template <class Add> void SoftLinear(float v, int n, Add add)
{
    const float f = std::clamp(v, 0.0f, 1.0f) * float(n - 1);
    const int i0 = std::min(int(f), n - 1);
    const int i1 = std::min(i0 + 1, n - 1);
    const float w = f - float(i0);
    add(i0, 1 - w);
    if (i1 != i0)
        add(i1, w);
}

void ColourPart(const Reduced& p, float* h)
{
    constexpr int kHue = 12, kSat = 2, kVal = 3, kGrey = 5;
    std::vector<double> acc(kColourBins, 0.0);
    const int n = kSide * kSide;
    for (int i = 0; i < n; ++i) {
        const float r = p.r[i] / 255.0f, g = p.g[i] / 255.0f, b = p.b[i] / 255.0f;
        const float mx = std::max({r, g, b});
        const float mn = std::min({r, g, b});
        const float chroma = mx - mn;
        const float v = mx;
        const float s = mx > 1e-6f ? chroma / mx : 0.0f;
        // Weakly coloured or dark pixels count as grey, with a soft change.
        const float colourShare
            = std::clamp((s - 0.10f) / 0.15f, 0.0f, 1.0f) * std::clamp((v - 0.08f) / 0.10f, 0.0f, 1.0f);
        if (colourShare < 1.0f) {
            const double w = 1.0 - colourShare;
            SoftLinear(v, kGrey, [&](int k, float kw) { acc[kHue * kSat * kVal + k] += w * kw; });
        }
        if (colourShare <= 0.0f)
            continue;
        float hue; // 0..6
        if (mx == r)
            hue = (g - b) / chroma;
        else if (mx == g)
            hue = 2.0f + (b - r) / chroma;
        else
            hue = 4.0f + (r - g) / chroma;
        if (hue < 0)
            hue += 6.0f;
        const float fh = hue / 6.0f * kHue - 0.5f;
        int h0 = int(std::floor(fh));
        const float wh = fh - float(h0);
        const int h1 = (h0 + 1 + kHue) % kHue;
        h0 = (h0 + kHue) % kHue;
        SoftLinear(s, kSat, [&](int si, float sw) {
            SoftLinear(v, kVal, [&](int vi, float vw) {
                const double w = double(colourShare) * sw * vw;
                acc[(h0 * kSat + si) * kVal + vi] += w * (1 - wh);
                acc[(h1 * kSat + si) * kVal + vi] += w * wh;
            });
        });
    }
    for (int i = 0; i < kColourBins; ++i)
        h[i] = float(acc[i]);
    Normalise(h, kColourBins);
}

} // namespace

const float* Feature::part(int i) const
{
    int offset = 0;
    for (int k = 0; k < i; ++k)
        offset += kPartSizes[k];
    return values.data() + offset;
}

bool PictureFits(const unsigned char* pixels, int width, int height)
{
    if (!pixels || width <= 0 || height <= 0 || width > 65535 || height > 65535)
        return false;
    return int64_t(width) * int64_t(height) * 3 <= kMaxPixelBytes;
}

Feature Extract(const unsigned char* pixels, int width, int height)
{
    Scratch& scratch = ThreadScratch();
    Reduce(pixels, width, height, scratch);
    const Reduced& reduced = scratch.reduced;
    const std::vector<float>& y = Smooth(reduced.y, scratch);
    Feature f;
    f.values.assign(kFeatureValues, 0.0f);
    ShapePart(y, f.values.data());
    PatternPart(y, f.values.data() + kShapeBins);
    ColourPart(reduced, f.values.data() + kShapeBins + kPatternBins);
    return f;
}

double Intersection(const float* a, const float* b, int n)
{
    double common = 0, sa = 0, sb = 0;
    for (int i = 0; i < n; ++i) {
        common += std::min(a[i], b[i]);
        sa += a[i];
        sb += b[i];
    }
    const double larger = std::max(sa, sb);
    return larger > 0 ? std::clamp(common / larger, 0.0, 1.0) : 1.0;
}

double Similarity(const Feature& a, const Feature& b, const float weights[3])
{
    double sum = 0, wsum = 0;
    for (int i = 0; i < kPartCount; ++i) {
        const double w = std::isfinite(weights[i]) && weights[i] > 0 ? weights[i] : 0.0;
        if (w == 0)
            continue;
        sum += w * Intersection(a.part(i), b.part(i), kPartSizes[i]);
        wsum += w;
    }
    return wsum > 0 ? sum / wsum : 0.0;
}

} // namespace simrel
