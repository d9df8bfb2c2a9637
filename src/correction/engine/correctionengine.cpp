#include "correction/engine/correctionengine.h"

#include "platform/imaging/lead.h"

#include <QByteArray>
#include <QImage>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace {

bool HasPicture(const CLead* image)
{
    return image && image->PictureHandle() != 0 && image->PictureWidth() > 0 && image->PictureHeight() > 0;
}

// Switches the control's repainting off for an effect and on again when it
// ends, whichever way it ends.
class RepaintPause
{
public:
    explicit RepaintPause(CLead* image)
        : m_image(image)
    {
        m_image->View().SetAutoRepaint(false);
    }
    ~RepaintPause() { m_image->View().SetAutoRepaint(true); }
    RepaintPause(const RepaintPause&) = delete;
    RepaintPause& operator=(const RepaintPause&) = delete;

private:
    CLead* m_image;
};

std::array<qint32, 256> Histogram(CLead* image, short channel)
{
    std::array<qint32, 256> h{};
    if (image->ComputeHistogram(channel) != 0)
        return h;
    for (int i = 0; i < 256; ++i)
        h[size_t(i)] = image->HistogramEntry(i);
    return h;
}

void ApplyTable(CLead* image, const std::array<int, 256>& table, short channel)
{
    for (int i = 0; i < 256; ++i)
        image->SetRemapTable(i, short(std::clamp(table[size_t(i)], 0, 255)));
    (void)image->ApplyRemapTable(channel); // the picture is there: checked by every caller
}

// The upper cut point moved by how bright it lies: up by 10 for light
// pictures, kept for the middle, up by 10 and by 20 for dark and very dark
// ones. A point lowered for a dark channel would multiply its few levels into
// white (or, below the lower point, cut the whole channel to white), turning a
// colour cast into its opposite; raised, the stretch brightens dark pictures
// less and clips no more than the cut share of the pixels.
int AdjustUpperPoint(int h)
{
    int v = h;
    if (h >= 128)
        v = h + 10;
    else if (h >= 74)
        v = h;
    else if (h >= 52)
        v = h + 10;
    else
        v = h + 20;
    return std::min(v, 255);
}

int LowerLowerPoint(int lo)
{
    return std::max(lo - 10, 0);
}

// The strengths and slider values the dialogs hand over, held to their
// sliders' ranges: a value from elsewhere (a settings file, a caller's
// arithmetic) must neither overflow the level arithmetic nor wrap when it is
// passed on as a 16-bit filter value.
int EffectStrength(int strength)
{
    return std::clamp(strength, 0, 10);
}

} // namespace

LevelThresholds ComputeLevelThresholds(const CLead* image)
{
    LevelThresholds t;
    if (!HasPicture(image))
        return t;
    const double p = double(image->PictureWidth()) * double(image->PictureHeight());
    t.pixels = qint64(p);
    t.t1 = qint64(double(t.pixels) * 0.01);
    t.t2 = double(t.pixels) * 0.003;
    t.t3 = double(t.pixels) * 0.007;
    return t;
}

bool FindLowCutLevel(CLead* image, qint64 threshold, short channel, quint16* level)
{
    if (!HasPicture(image))
        return false;
    const auto h = Histogram(image, channel);
    qint64 total = 0;
    for (int i = 0; i < 256; ++i) {
        total += h[size_t(i)];
        if (total > threshold) {
            *level = quint16(i);
            return true;
        }
    }
    *level = 0;
    return true;
}

bool FindHighCutLevel(CLead* image, qint64 threshold, short channel, quint16* level)
{
    if (!HasPicture(image))
        return false;
    const auto h = Histogram(image, channel);
    qint64 total = 0;
    for (int i = 255; i >= 0; --i) {
        total += h[size_t(i)];
        if (total > threshold) {
            *level = quint16(i);
            return true;
        }
    }
    *level = 255;
    return true;
}

bool GetMeanLevel(CLead* image, short channel, quint16* level)
{
    if (!HasPicture(image))
        return false;
    const qint64 p = ComputeLevelThresholds(image).pixels;
    const auto h = Histogram(image, channel);
    qint64 sum = 0;
    for (int i = 0; i < 256; ++i)
        sum += qint64(i) * h[size_t(i)];
    *level = p > 0 ? quint16(sum / p) : 0;
    return true;
}

bool StretchLevels(CLead* image, int lo, int hi, short channel)
{
    if (!HasPicture(image))
        return false;
    std::array<int, 256> table{};
    // An empty or inverted range has no levels to spread: everything from lo
    // (up to lo when the range is one level) is a cut to 0 or 255.
    const float factor = hi > lo ? 255.0f / float(hi - lo) : 0.0f;
    for (int i = 0; i < 256; ++i) {
        if (i < lo)
            table[size_t(i)] = 0;
        else if (i > hi)
            table[size_t(i)] = 255;
        else
            table[size_t(i)] = int(float(i - lo) * factor);
    }
    ApplyTable(image, table, channel);
    return true;
}

bool MapLevelsLinear(CLead* image, int lo, int hi, short channel)
{
    if (!HasPicture(image))
        return false;
    std::array<int, 256> table{};
    const float factor = float(hi - lo) * (1.0f / 255.0f);
    for (int i = 0; i < 256; ++i)
        table[size_t(i)] = int(float(i) * factor + float(lo));
    ApplyTable(image, table, channel);
    return true;
}

bool FindTwoPeaks(const qint32* histogram, double t2, HistogramPeak* first, HistogramPeak* second)
{
    HistogramPeak peaks[2];
    int found = 0;
    bool open = false;
    HistogramPeak current;
    for (int level = 0; level < 256 && found < 2; ++level) {
        const qint32 count = histogram[level];
        // A count equal to the threshold neither opens nor closes a peak.
        if (!open && double(count) > t2) {
            open = true;
            current = HistogramPeak();
            current.start = level;
        } else if (open && double(count) < t2) {
            current.end = level - 1;
            current.width = current.end - current.start;
            current.average = current.width != 0 ? current.total / current.width : current.total;
            peaks[found++] = current;
            open = false;
            continue;
        }
        if (open)
            current.total += count;
    }
    if (found < 2)
        return false;
    *first = peaks[0];
    *second = peaks[1];
    return true;
}

bool BuildGapTable(const qint32* histogram, double t2, double t3, short* table)
{
    HistogramPeak a, b;
    if (!FindTwoPeaks(histogram, t2, &a, &b))
        return false;
    const int gap = b.start - a.end;
    if (gap <= 50 || !(double(a.average) > t3) || !(double(b.average) > t3))
        return false;
    for (int i = 0; i < 256; ++i)
        table[i] = short(i);
    for (int k = 0; a.start + k <= a.end; ++k)
        table[a.start + k] = short(std::clamp(int(gap * 0.5 + a.start + k), 0, 255));
    for (int k = 0; a.end + 1 + k < b.start; ++k)
        table[a.end + 1 + k] = short(std::clamp(int((gap + k) * 0.5 + a.end), 0, 255));
    return true;
}

bool CloseHistogramGap(CLead* image, const LevelThresholds& thresholds)
{
    if (!HasPicture(image))
        return false;
    const auto h = Histogram(image, 0);
    short table[256];
    if (!BuildGapTable(h.data(), thresholds.t2, thresholds.t3, table))
        return false;
    for (int i = 0; i < 256; ++i)
        image->SetRemapTable(i, table[i]);
    (void)image->ApplyRemapTable(0);
    return true;
}

namespace {

// sRGB levels in linear light and back: a camera's white balance and
// exposure are gains on the light, not on the levels a file stores.
const std::array<double, 256>& LinearOfLevel()
{
    static const std::array<double, 256> table = [] {
        std::array<double, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const double x = i / 255.0;
            t[size_t(i)] = x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
        }
        return t;
    }();
    return table;
}

int LevelOfLinear(double x)
{
    x = std::clamp(x, 0.0, 1.0);
    const double v = x <= 0.0031308 ? x * 12.92 : 1.055 * std::pow(x, 1.0 / 2.4) - 0.055;
    return std::clamp(int(std::lround(v * 255.0)), 0, 255);
}

// A level at or above which a channel may have been cut at white.
constexpr uchar kClippedLevel = 250;

double Median3(double a, double b, double c)
{
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

// The white-patch and grey-edge estimates from one pass over a grid of at most
// about a million samples: the white patch as the Minkowski 40-norm of the
// light of the pixels that may be grey (the bright parts without the noise of
// a single maximum), the grey edge as the 6-norm of each channel's gradient.
// Pixels at or near white in a channel are left out, since a channel cut at
// white says nothing about the light, as long as what is left is a fair
// sample of the picture. Where much of it is cut (a drawing of pure colours
// under a cast, cut in one channel or another nearly everywhere), what is
// left is a few odd colours that would put the light anywhere; the pixels cut
// at the top level then count after all, with the light they show, which
// errs only towards leaving a cast.
struct SampledEstimates {
    std::array<double, 3> whitePatch{};
    std::array<double, 3> greyEdge{};
};

SampledEstimates SampleEstimates(const QImage& picture)
{
    const QImage rgb = picture.format() == QImage::Format_RGB888
        ? picture
        : picture.convertToFormat(QImage::Format_RGB888);
    const auto& lin = LinearOfLevel();
    static const std::array<double, 256> power40 = [] {
        std::array<double, 256> t{};
        for (size_t i = 0; i < 256; ++i)
            t[i] = std::pow(LinearOfLevel()[i], 40.0);
        return t;
    }();
    const int w = rgb.width(), h = rgb.height();
    const int step = std::max(1, int(std::sqrt(double(w) * double(h) / 1.0e6)));
    // The white patch is a white or grey surface: a pixel with one channel
    // this far below its brightest is no grey under any light whose cast is
    // taken out, but a colour of its own (a pure red patch would otherwise
    // set the light's red alone).
    const double greyable = std::exp(-std::sqrt(2.0) * kWhiteBalanceLargestCast);
    // Sums over the samples clear of white, and over those cut at the top
    // level apart; samples near white but not cut count in neither.
    std::array<double, 3> patch{}, edge{}, cutPatch{}, cutEdge{};
    double clear = 0, cut = 0, samples = 0;
    for (int y = 0; y < h; y += step) {
        const uchar* row = rgb.constScanLine(y);
        const uchar* below = y + 1 < h ? rgb.constScanLine(y + 1) : nullptr;
        for (int x = 0; x < w; x += step) {
            const uchar* a = row + 3 * x;
            samples += 1;
            const uchar top = std::max({a[0], a[1], a[2]});
            if (top >= kClippedLevel && top < 255)
                continue;
            (top == 255 ? cut : clear) += 1;
            auto& patchSum = top == 255 ? cutPatch : patch;
            if (std::min({lin[a[0]], lin[a[1]], lin[a[2]]}) >= greyable * lin[top])
                for (size_t c = 0; c < 3; ++c)
                    patchSum[c] += power40[a[c]];
            if (!below || x + 1 >= w)
                continue;
            const uchar* r = a + 3;
            const uchar* d = below + 3 * x;
            const uchar edgeTop = std::max({top, r[0], r[1], r[2], d[0], d[1], d[2]});
            if (edgeTop >= kClippedLevel && edgeTop < 255)
                continue;
            auto& edgeSum = edgeTop == 255 ? cutEdge : edge;
            for (size_t c = 0; c < 3; ++c) {
                const double dx = lin[r[c]] - lin[a[c]];
                const double dy = lin[d[c]] - lin[a[c]];
                const double g2 = dx * dx + dy * dy;
                edgeSum[c] += g2 * g2 * g2;
            }
        }
    }
    // The cut pixels weigh nothing while up to a quarter of the picture is
    // cut, and in full from a half; a photograph, even an over-exposed one,
    // seldom has more than a fifth of it cut.
    const double weight = std::clamp((cut / std::max(1.0, samples) - 0.25) / 0.25, 0.0, 1.0);
    const double counted = clear + weight * cut;
    SampledEstimates e;
    for (size_t c = 0; c < 3; ++c) {
        e.whitePatch[c]
            = counted > 0 ? std::pow((patch[c] + weight * cutPatch[c]) / counted, 1.0 / 40.0) : 0.0;
        e.greyEdge[c] = std::pow(edge[c] + weight * cutEdge[c], 1.0 / 6.0);
    }
    return e;
}

} // namespace

bool EstimateWhiteBalance(CLead* image, double gains[3])
{
    gains[0] = gains[1] = gains[2] = 1.0;
    if (!HasPicture(image))
        return false;
    const LevelThresholds t = ComputeLevelThresholds(image);
    if (t.pixels <= 0 || t.t1 == 0)
        return false;
    const auto& lin = LinearOfLevel();
    // Three estimates of the light's colour, each fooled by other scenes: the
    // shades of grey (the 6-norm of the light) by a scene of one colour, the
    // white patch by coloured highlights, the grey edge by coloured texture.
    std::array<std::array<double, 3>, 3> estimate{};
    std::array<double, 3> mean{};
    for (int c = 0; c < 3; ++c) {
        const auto h = Histogram(image, short(c + 1));
        double sum = 0, sum6 = 0;
        for (size_t v = 0; v < 256; ++v) {
            const double x = lin[v], x3 = x * x * x;
            sum += x * h[v];
            sum6 += x3 * x3 * h[v];
        }
        mean[size_t(c)] = sum / double(t.pixels);
        estimate[0][size_t(c)] = std::pow(sum6 / double(t.pixels), 1.0 / 6.0);
    }
    const SampledEstimates sampled = SampleEstimates(image->PictureImage());
    estimate[1] = sampled.whitePatch;
    estimate[2] = sampled.greyEdge;
    for (const auto& e : estimate)
        if (!(e[0] > 0) || !(e[1] > 0) || !(e[2] > 0))
            return false;
    // Each estimate as the light's colour in the plane of red and blue against
    // green, as logarithms: there a wrong white balance moves every estimate
    // by the same step, of whatever hue, while a scene's own colour moves them
    // apart. Their median is the light's colour as seen.
    std::array<std::array<double, 2>, 3> point{};
    for (size_t i = 0; i < 3; ++i)
        point[i] = {std::log(estimate[i][0] / estimate[i][1]), std::log(estimate[i][2] / estimate[i][1])};
    const double seen[2]
        = {Median3(point[0][0], point[1][0], point[2][0]), Median3(point[0][1], point[1][1], point[2][1])};
    // A scene's own colour stays: as far from grey as the estimates lie apart
    // (and a little more) is taken as the scene's, and only the part of the
    // light beyond it as the cast. The estimates of a cast grey scene agree
    // and it comes back grey; those of a warm room disagree and its warmth
    // survives.
    double spread = 0;
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = i + 1; j < 3; ++j)
            spread = std::max(spread, std::hypot(point[i][0] - point[j][0], point[i][1] - point[j][1]));
    double sceneShare = kWhiteBalanceSceneShare + kWhiteBalanceSpreadShare * spread;
    const double distance = std::hypot(seen[0], seen[1]);
    // A warm light is often the scene's own, a lamp or a low sun the
    // photographer saw and wants kept; a cool one seldom is, and a blue cast
    // over a warm scene shows in the estimates as a light nearly grey. Where
    // every estimate sees the light on the cool side (blue up, red down),
    // less of it is left as the scene's, the more so the more squarely cool.
    double cool = 1.0;
    for (size_t i = 0; i < 3; ++i) {
        const double d = std::hypot(point[i][0], point[i][1]);
        cool = std::min(cool, d > 0 ? (point[i][1] - point[i][0]) / (std::sqrt(2.0) * d) : 0.0);
    }
    sceneShare *= 1.0 - (1.0 - kWhiteBalanceCoolShare) * std::max(0.0, cool);
    if (!(distance > sceneShare))
        return false;
    const double cast = std::min(distance - sceneShare, kWhiteBalanceLargestCast) / distance;
    const double g[3] = {std::exp(-seen[0] * cast), 1.0, std::exp(-seen[1] * cast)};
    // The brightness of the scene stays: the gains keep the mean luminance.
    const double before = 0.2126 * mean[0] + 0.7152 * mean[1] + 0.0722 * mean[2];
    const double after = 0.2126 * mean[0] * g[0] + 0.7152 * mean[1] * g[1] + 0.0722 * mean[2] * g[2];
    if (!(before > 0) || !(after > 0))
        return false;
    for (int c = 0; c < 3; ++c)
        gains[c] = g[c] * before / after;
    return true;
}

bool ApplyWhiteBalance(CLead* image, const double gains[3])
{
    if (!HasPicture(image))
        return false;
    const auto& lin = LinearOfLevel();
    for (int c = 0; c < 3; ++c) {
        if (gains[c] == 1.0)
            continue;
        std::array<int, 256> table{};
        for (int v = 0; v < 256; ++v)
            table[size_t(v)] = LevelOfLinear(lin[size_t(v)] * gains[c]);
        ApplyTable(image, table, short(c + 1));
    }
    return true;
}

namespace {

// Every channel mean within 20 of the brightness mean, that mean strictly
// between 100 and 150, and the largest upper cut more than 230 above the
// smallest lower cut.
bool IsBalancedWideMidPicture(CLead* image, const LevelThresholds& t)
{
    quint16 m = 0;
    (void)GetMeanLevel(image, 0, &m);
    int mMax = 0, mMin = 255, hMax = 0, lMin = 255;
    for (int c = 1; c <= 3; ++c) {
        quint16 mc = 0, l = 0, u = 255;
        (void)GetMeanLevel(image, short(c), &mc);
        (void)FindLowCutLevel(image, t.t1, short(c), &l);
        (void)FindHighCutLevel(image, t.t1, short(c), &u);
        mMax = std::max(mMax, int(mc));
        mMin = std::min(mMin, int(mc));
        hMax = std::max(hMax, int(u));
        lMin = std::min(lMin, int(l));
    }
    const int mean = m;
    return std::abs(mMax - mean) <= 20 && std::abs(mMin - mean) <= 20 && mean > 100 && mean < 150
        && hMax - lMin > 230;
}

} // namespace

double BrightnessStrength(int upperCut)
{
    return std::clamp((160.0 - double(upperCut)) / 30.0, 0.0, 1.0);
}

void AutoCorrectLevels(CLead* image)
{
    if (!HasPicture(image))
        return;
    {
        const auto h = Histogram(image, 0);
        int nonzero = 0;
        for (int i = 0; i < 256; ++i)
            if (h[size_t(i)] != 0)
                ++nonzero;
        if (nonzero < 5)
            return;
    }
    const LevelThresholds t = ComputeLevelThresholds(image);
    if (t.pixels <= 0 || t.t1 == 0)
        return;

    // The colour first, as a white balance in linear light: a cast is the
    // light's colour times the scene's, which a stretch of each channel on
    // its own cannot undo without pushing a colourful photograph past grey.
    // It comes before the test of balanced levels below, which a cast of
    // blue, weighing little in the brightness, passes as often as not.
    double gains[3];
    if (EstimateWhiteBalance(image, gains))
        (void)ApplyWhiteBalance(image, gains);

    // A picture of balanced colours, mid brightness and channels over nearly
    // all the levels needs no more.
    if (IsBalancedWideMidPicture(image, t))
        return;

    quint16 lo = 0, hi = 255, m = 0;
    (void)GetMeanLevel(image, 0, &m);
    int mean = m;
    (void)FindLowCutLevel(image, t.t1, 0, &lo);
    (void)FindHighCutLevel(image, t.t1, 0, &hi);

    if (CloseHistogramGap(image, t)) {
        (void)GetMeanLevel(image, 0, &m);
        mean = m;
        (void)FindLowCutLevel(image, t.t1, 0, &lo);
        (void)FindHighCutLevel(image, t.t1, 0, &hi);
    }

    // A picture that already spans the levels keeps them: mapping it onto
    // 0..235 or 20..255 greys its blacks or its whites and moves every
    // channel by up to 20 levels.
    if (int(hi) - int(lo) > 225)
        return;

    int los[3], his[3];
    for (int c = 0; c < 3; ++c) {
        quint16 l = 0, u = 255;
        (void)FindLowCutLevel(image, t.t1, short(c + 1), &l);
        (void)FindHighCutLevel(image, t.t1, short(c + 1), &u);
        los[c] = l;
        his[c] = u;
    }
    const int hMax = *std::max_element(his, his + 3);
    const int lMin = *std::min_element(los, los + 3);
    if (mean > 100 && mean < 150 && hMax - lMin > 230)
        return;

    // The stretch brightens a picture without highlights (an under-exposed
    // one) and leaves an exposed photograph, whose lack of white is its own
    // (a cat in a dim room), nearly as it is. Its upper point is at least the
    // brightest channel's, so a coloured picture's strongest channel is not
    // cut to white.
    double strength = BrightnessStrength(hi);
    if (strength <= 0)
        return;
    const int lo2 = LowerLowerPoint(lo);
    const int hi2 = std::max(AdjustUpperPoint(hi), std::min(hMax, 255));
    if (hi2 - lo2 >= 240)
        return;
    std::array<int, 256> full{};
    const float factor = hi2 > lo2 ? 255.0f / float(hi2 - lo2) : 0.0f;
    for (int i = 0; i < 256; ++i)
        full[size_t(i)] = i < lo2 ? 0 : i > hi2 ? 255 : int(float(i - lo2) * factor);
    // A dark picture is brightened up to the middle level at most: a scene
    // without white of its own (a dim room) would otherwise come out brighter
    // than it was taken.
    const auto h = Histogram(image, 0);
    double stretched = 0;
    for (int i = 0; i < 256; ++i)
        stretched += double(full[size_t(i)]) * h[size_t(i)];
    stretched /= double(t.pixels);
    const double target = std::max(double(kBrightenedMean), double(mean));
    const double reached = mean + strength * (stretched - mean);
    if (reached > target && stretched > mean)
        strength = (target - mean) / (stretched - mean);
    std::array<int, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[size_t(i)] = int(std::lround(i + strength * (full[size_t(i)] - i)));
    ApplyTable(image, table, 0);
}

int ScaleFilterSize(double pictureWidth, int n, bool absolute, double referenceWidth)
{
    if (absolute)
        return n;
    if (!(referenceWidth > 0) || !(pictureWidth > 0))
        return 0;
    const double v = pictureWidth * double(n) / referenceWidth;
    if (!(v < 32767.0))
        return 32767;
    int size = int(v);
    if (v - double(size) >= 0.5)
        ++size;
    return size;
}

// ---- Scene effects

namespace {

// Sepia (mode 2) or monotone (mode 3) on the pixels of a 24- or 32-bit packed
// bitmap, in place.
void TonePixels(QByteArray& dib, int mode)
{
    if (dib.size() < 16)
        return;
    uchar* base = reinterpret_cast<uchar*>(dib.data());
    const quint32 headerSize = qFromLittleEndian<quint32>(base);
    const qint32 width = qFromLittleEndian<qint32>(base + 4);
    const qint32 height = std::abs(qFromLittleEndian<qint32>(base + 8));
    const int bpp = qFromLittleEndian<quint16>(base + 14);
    if ((bpp != 24 && bpp != 32) || width <= 0 || headerSize > quint32(dib.size()))
        return;
    const int bytesPerPixel = bpp / 8;
    const qint64 stride = (qint64(width) * bytesPerPixel + 3) / 4 * 4;
    // Bit-field masks of a 32-bit bitmap follow the header.
    const quint32 compression = headerSize >= 20 ? qFromLittleEndian<quint32>(base + 16) : 0;
    const qint64 offset = qint64(headerSize) + (compression == 3 && headerSize == 40 ? 12 : 0);
    if (offset + stride * height > dib.size())
        return;
    for (qint32 y = 0; y < height; ++y) {
        uchar* p = base + offset + stride * y;
        for (qint32 x = 0; x < width; ++x, p += bytesPerPixel) {
            const int blue = p[0], green = p[1], red = p[2];
            const int lum = (11 * blue + 59 * green + 30 * red) / 100;
            if (mode == 2) {
                p[0] = uchar(lum * 123 / 255);
                p[1] = uchar(lum * 189 / 255);
                p[2] = uchar(lum);
            } else {
                p[0] = p[1] = p[2] = uchar(lum);
            }
        }
    }
}

} // namespace

void ApplyColorTone(CLead* image, int mode, int strength)
{
    strength = EffectStrength(strength);
    if (!HasPicture(image))
        return;
    switch (mode) {
    case 0:
        (void)MapLevelsLinear(image, 0, (50 - strength) * 5, 2);
        return;
    case 1:
        (void)MapLevelsLinear(image, 5 * strength + 5, 255, 1);
        return;
    case 2:
    case 3:
        break;
    default:
        return;
    }
    const short oldBits = image->PictureBits();
    if (oldBits < 24 && image->SetColorResolution(24, 0, 0, 0) != 0)
        return;
    QByteArray dib = image->GetDIB();
    if (dib.isEmpty())
        return;
    TonePixels(dib, mode);
    if (image->SetDIB(dib) != 0)
        return;
    if (oldBits < 24)
        (void)image->SetColorResolution(oldBits, 2, 0, 0);
}

void ApplyNightSceneEffect(CLead* image, int strength)
{
    strength = EffectStrength(strength);
    if (!HasPicture(image))
        return;
    RepaintPause pause(image);
    const LevelThresholds t = ComputeLevelThresholds(image);
    if (t.t1 == 0)
        return;
    quint16 lo = 0;
    (void)FindLowCutLevel(image, t.t1, 0, &lo);
    const int lo2 = std::clamp(int(lo) + 10 * strength - 50, 0, 245);
    (void)StretchLevels(image, lo2, 255, 0);
}

namespace {

// The sea-and-sky and greenery effects: the channel's upper cut point comes
// down by a third of its range, less as the strength grows.
void StretchChannelTop(CLead* image, int strength, short channel)
{
    strength = EffectStrength(strength);
    if (!HasPicture(image))
        return;
    RepaintPause pause(image);
    const LevelThresholds t = ComputeLevelThresholds(image);
    if (t.t1 == 0)
        return;
    quint16 lo = 0, hi = 255;
    (void)FindLowCutLevel(image, t.t1, channel, &lo);
    (void)FindHighCutLevel(image, t.t1, channel, &hi);
    const int third = (int(hi) - int(lo)) / 3;
    const int hi2 = int(lo) + 2 * third + (third / 10) * (10 - strength);
    (void)StretchLevels(image, 0, hi2, channel);
}

// The stretch of the flower and portrait effects: the brightness cut points
// widened by 10 on each side.
bool WideStretch(CLead* image, const LevelThresholds& t)
{
    if (t.t1 == 0)
        return false;
    quint16 lo = 0, hi = 255;
    (void)FindLowCutLevel(image, t.t1, 0, &lo);
    (void)FindHighCutLevel(image, t.t1, 0, &hi);
    (void)StretchLevels(image, std::max(int(lo) - 10, 0), std::min(int(hi) + 10, 255), 0);
    return true;
}

} // namespace

void ApplySeaSkyEffect(CLead* image, int strength)
{
    StretchChannelTop(image, strength, 3);
}

void ApplyGreeneryEffect(CLead* image, int strength)
{
    StretchChannelTop(image, strength, 2);
}

void ApplyFlowerEffect(CLead* image, int strength)
{
    strength = EffectStrength(strength);
    if (!HasPicture(image))
        return;
    RepaintPause pause(image);
    if (!WideStretch(image, ComputeLevelThresholds(image)))
        return;
    (void)image->Saturation(short(100 * strength));
}

void ApplyPortraitEffect(CLead* image, bool absolute, int strength, double referenceWidth)
{
    strength = EffectStrength(strength);
    if (!HasPicture(image))
        return;
    RepaintPause pause(image);
    if (!WideStretch(image, ComputeLevelThresholds(image)))
        return;
    (void)image->Brightness(short(10 * strength));
    const int size = ScaleFilterSize(image->PictureWidth(), strength + 1, absolute, referenceWidth);
    if (size > 0)
        (void)image->RemoveNoise(short(size));
}

void ApplyBacklightEffect(CLead* image, int strength)
{
    strength = EffectStrength(strength);
    if (!HasPicture(image))
        return;
    RepaintPause pause(image);
    const LevelThresholds t = ComputeLevelThresholds(image);
    (void)CloseHistogramGap(image, t);
    if (t.t1 == 0)
        return;
    quint16 lo = 0, hi = 255;
    (void)FindLowCutLevel(image, t.t1, 0, &lo);
    (void)FindHighCutLevel(image, t.t1, 0, &hi);
    const int lo2 = std::max(int(lo) - 10, 0);
    int hi2 = int(hi) + (5 - strength) * 10;
    if (hi2 < lo2 + 10)
        hi2 = lo2 + 10;
    hi2 = std::min(hi2, 255);
    (void)StretchLevels(image, lo2, hi2, 0);
}

void ApplyPaintEffect(CLead* image, bool absolute, int strength, double referenceWidth)
{
    strength = EffectStrength(strength);
    if (!HasPicture(image))
        return;
    RepaintPause pause(image);
    const int size = ScaleFilterSize(image->PictureWidth(), strength + 3, absolute, referenceWidth);
    if (size > 0)
        (void)image->PaintFilter(short(size));
}

int LevelShiftEntry(int level, int shift)
{
    shift = std::clamp(shift, -255, 255);
    if (shift > 0)
        return int(double(level) * double(255 - shift) / 255.0 + double(shift));
    if (shift < 0)
        return int(double(level) * double(shift + 255) / 255.0);
    return level;
}

void ApplyManualAdjustments(CLead* image, const ManualValues& values, double referenceWidth, bool absolute)
{
    if (!HasPicture(image))
        return;
    const int contrast = std::clamp(values.contrast, -1000, 1000);
    const int brightness = std::clamp(values.brightness, -1000, 1000);
    const int saturation = std::clamp(values.saturation, -1000, 1000);
    const int sharpness = std::clamp(values.sharpness, -1000, 1000);
    const int hue = std::clamp(values.hue, -180, 180);
    const int red = std::clamp(values.red, -255, 255);
    const int green = std::clamp(values.green, -255, 255);
    const int blue = std::clamp(values.blue, -255, 255);
    const int noise = std::clamp(values.noise, 0, 11);
    if (saturation != 0)
        (void)image->Saturation(short(saturation));
    if (contrast != 0)
        (void)image->Contrast(short(contrast));
    if (brightness != 0)
        (void)image->Brightness(short(brightness));
    if (sharpness != 0)
        (void)image->Sharpen(short(sharpness));
    if (hue != 0)
        (void)image->Hue(short(hue));
    const int shifts[3] = {red, green, blue};
    for (int c = 0; c < 3; ++c) {
        if (shifts[c] == 0)
            continue;
        std::array<int, 256> table{};
        for (int i = 0; i < 256; ++i)
            table[size_t(i)] = LevelShiftEntry(i, shifts[c]);
        ApplyTable(image, table, short(c + 1));
    }
    if (noise > 1) {
        const int size = ScaleFilterSize(image->PictureWidth(), noise, absolute, referenceWidth);
        if (size > 0)
            (void)image->RemoveNoise(short(size));
    }
}
