// Palette reduction for the pictures stored as 8-bit PNG (thumbnails and video
// frames): a median cut over a 5-bit-per-channel colour histogram, then the
// picture mapped onto the palette with Floyd-Steinberg error diffusion. On a
// thumbnail this is one to three milliseconds of work, the most for noisy
// pictures whose pixels nearly all fall into cells of their own; the general
// quantiser of the rare-format library costs many times that whatever the
// picture size.
#include "platform/imaging/codecs_p.h"

#include <QtGlobal>
#include <algorithm>
#include <array>
#include <cstring>
#include <thread>
#include <vector>

namespace orrinda::imaging {

namespace {

constexpr int kBins = 32 * 32 * 32;
// Pictures larger than this take their palette from a quarter of their pixels,
// and are mapped onto it in so many bands side by side, whatever the machine:
// the bands decide the pixels, and a frame gives the same picture everywhere.
constexpr qint64 kSampledPixels = 1 << 20;
constexpr int kMaxBands = 4;

struct Entry {
    uchar c[3]; // the bin's 5-bit red, green and blue
    quint32 count;
};

// The bin of a colour: 5 bits of each channel.
inline int binOf(int r, int g, int b)
{
    return (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
}

struct Box {
    int begin, end; // entries [begin, end)
    quint64 count;
    int axis; // the channel with the widest range
    int range; // that range, in bin steps
};

void measure(const std::vector<Entry>& entries, Box* box)
{
    // The channels one by one in locals: a loop over them keeps the extremes in
    // memory, and each entry then waits on the stores of the one before.
    int lo0 = 31, lo1 = 31, lo2 = 31, hi0 = 0, hi1 = 0, hi2 = 0;
    quint64 count = 0;
    for (int i = box->begin; i < box->end; ++i) {
        const Entry& e = entries[size_t(i)];
        lo0 = std::min<int>(lo0, e.c[0]);
        hi0 = std::max<int>(hi0, e.c[0]);
        lo1 = std::min<int>(lo1, e.c[1]);
        hi1 = std::max<int>(hi1, e.c[1]);
        lo2 = std::min<int>(lo2, e.c[2]);
        hi2 = std::max<int>(hi2, e.c[2]);
        count += e.count;
    }
    const int lo[3] = {lo0, lo1, lo2}, hi[3] = {hi0, hi1, hi2};
    box->count = count;
    box->axis = 0;
    box->range = hi[0] - lo[0];
    for (int k = 1; k < 3; ++k)
        if (hi[k] - lo[k] > box->range) {
            box->axis = k;
            box->range = hi[k] - lo[k];
        }
}

// The box most worth splitting: many pixels over a wide range of colour.
int pickBox(const std::vector<Box>& boxes)
{
    int best = -1;
    quint64 bestScore = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
        const Box& b = boxes[i];
        if (b.end - b.begin < 2 || b.range == 0)
            continue;
        const quint64 score = b.count * quint64(b.range) * quint64(b.range);
        if (best < 0 || score > bestScore) {
            best = int(i);
            bestScore = score;
        }
    }
    return best;
}

std::vector<Box> medianCut(std::vector<Entry>& entries, int colors)
{
    std::vector<Box> boxes;
    Box all{0, int(entries.size()), 0, 0, 0};
    measure(entries, &all);
    boxes.push_back(all);
    while (int(boxes.size()) < colors) {
        const int pick = pickBox(boxes);
        if (pick < 0)
            break;
        Box& box = boxes[size_t(pick)];
        const int axis = box.axis;
        // The cut falls at the bin value where half of the box's pixels lie on
        // either side; every bin value of the box has its count first.
        quint64 perValue[32] = {};
        int lo = 31, hi = 0;
        for (int i = box.begin; i < box.end; ++i) {
            const Entry& e = entries[size_t(i)];
            perValue[e.c[axis]] += e.count;
            lo = std::min<int>(lo, e.c[axis]);
            hi = std::max<int>(hi, e.c[axis]);
        }
        int cutValue = lo; // entries up to this value go to the lower half
        quint64 seen = 0;
        for (int v = lo; v < hi; ++v) {
            seen += perValue[v];
            cutValue = v;
            if (seen * 2 >= box.count)
                break;
        }
        const auto middle = std::partition(entries.begin() + box.begin, entries.begin() + box.end,
            [axis, cutValue](const Entry& e) { return e.c[axis] <= cutValue; });
        const int cut = int(middle - entries.begin());
        Box upper{cut, box.end, 0, 0, 0};
        box.end = cut;
        measure(entries, &box);
        measure(entries, &upper);
        boxes.push_back(upper);
    }
    return boxes;
}

// The nearest palette entry of a colour, looked up once per 6-bit cell of the
// colour cube and remembered: error diffusion visits few cells. The middle of
// the cell stands for it, and the nearest entry is the one of the lowest index
// among those equally near.
//
// A cell met for the first time is looked up among the candidates of its coarse
// cell (an eighth of each channel's range): the entries that can be the nearest
// to some point of it, those no farther from its box at their nearest than the
// entry whose farthest point of the box is nearest. They are gathered at the
// first lookup in the coarse cell; a coarse cell has a few dozen of them instead
// of the whole palette.
//
// Both searches work on four entries at once. The squared distances are whole
// numbers below 2^24, which single precision holds exactly, so the vectors give
// the very entries one at a time would.
class NearestCache
{
public:
    explicit NearestCache(const QVector<QRgb>& palette)
        : m_cells(cells())
        , m_known(known())
        , m_pool(pool())
    {
        std::fill(m_known.begin(), m_known.end(), quint64(0));
        m_pool.clear();
        m_size = int(std::min<qsizetype>(palette.size(), 256));
        // Entries past the palette's end lie far outside the cube: never the
        // nearest, never a candidate.
        std::fill(std::begin(m_r), std::end(m_r), kFar);
        std::fill(std::begin(m_g), std::end(m_g), kFar);
        std::fill(std::begin(m_b), std::end(m_b), kFar);
        for (int i = 0; i < m_size; ++i) {
            m_r[i] = float(qRed(palette[i]));
            m_g[i] = float(qGreen(palette[i]));
            m_b[i] = float(qBlue(palette[i]));
        }
    }

    int find(int r, int g, int b)
    {
        const size_t cell = size_t((r >> 2) << 12 | (g >> 2) << 6 | (b >> 2));
        // Neighbouring pixels mostly fall into the same cell, in flat areas
        // even with the error added: the last answer is given again without
        // the loads of the tables.
        if (cell == m_lastCell)
            return m_lastIndex;
        m_lastCell = cell;
        m_lastIndex = m_known[cell >> 6] >> (cell & 63) & 1 ? m_cells[cell] : search(cell, r, g, b);
        return m_lastIndex;
    }

private:
    typedef float Lanes __attribute__((vector_size(16)));
    static constexpr int kLanes = 4;
    static constexpr float kFar = 4096.0f;

    // One candidate group of four entries: their colours and palette indices.
    struct Group {
        Lanes r, g, b;
        quint8 index[kLanes];
    };

    int m_size = 0;
    size_t m_lastCell = ~size_t(0);
    int m_lastIndex = 0;
    alignas(16) float m_r[256], m_g[256], m_b[256];
    // Where each coarse cell's groups lie in the pool; count 0: not gathered.
    std::array<quint32, 512> m_first{};
    std::array<quint16, 512> m_groups{};
    std::vector<quint8>& m_cells; // the palette index of a cell found before
    std::vector<quint64>& m_known; // one bit per cell: found before
    std::vector<Group>& m_pool;

    static Lanes splat(float v) { return Lanes{v, v, v, v}; }
    static Lanes lanesMin(Lanes a, Lanes b) { return a < b ? a : b; }
    static Lanes lanesMax(Lanes a, Lanes b) { return a > b ? a : b; }
    static float smallest(Lanes v) { return std::min(std::min(v[0], v[1]), std::min(v[2], v[3])); }

    void gather(int coarse)
    {
        // The middles of the cells of the coarse cell, per channel.
        const float lr = float(((coarse >> 6) & 7) * 32 + 2), lg = float(((coarse >> 3) & 7) * 32 + 2),
                    lb = float((coarse & 7) * 32 + 2);
        const Lanes vlr = splat(lr), vlg = splat(lg), vlb = splat(lb);
        const Lanes vhr = splat(lr + 28), vhg = splat(lg + 28), vhb = splat(lb + 28);
        const Lanes zero = splat(0);
        const int count = (m_size + kLanes - 1) / kLanes * kLanes;
        // The squared distance of each entry from the box at its nearest; the
        // bound is the smallest squared distance at the farthest.
        alignas(16) float nearest[256];
        Lanes bound = splat(3 * kFar * kFar);
        for (int i = 0; i < count; i += kLanes) {
            Lanes r, g, b;
            std::memcpy(&r, m_r + i, sizeof r);
            std::memcpy(&g, m_g + i, sizeof g);
            std::memcpy(&b, m_b + i, sizeof b);
            const Lanes fr = lanesMax((r - vlr) * (r - vlr), (r - vhr) * (r - vhr));
            const Lanes fg = lanesMax((g - vlg) * (g - vlg), (g - vhg) * (g - vhg));
            const Lanes fb = lanesMax((b - vlb) * (b - vlb), (b - vhb) * (b - vhb));
            bound = lanesMin(bound, fr + fg + fb);
            const Lanes nr = lanesMax(lanesMax(vlr - r, r - vhr), zero);
            const Lanes ng = lanesMax(lanesMax(vlg - g, g - vhg), zero);
            const Lanes nb = lanesMax(lanesMax(vlb - b, b - vhb), zero);
            const Lanes n = nr * nr + ng * ng + nb * nb;
            std::memcpy(nearest + i, &n, sizeof n);
        }
        const float limit = smallest(bound);
        // The candidates in index order, four to a group; the last group is
        // filled up with entries far away.
        const size_t first = m_pool.size();
        int lane = kLanes;
        for (int i = 0; i < m_size; ++i) {
            if (nearest[i] > limit)
                continue;
            if (lane == kLanes) {
                Group fresh;
                fresh.r = fresh.g = fresh.b = splat(kFar);
                std::fill(std::begin(fresh.index), std::end(fresh.index), quint8(0));
                m_pool.push_back(fresh);
                lane = 0;
            }
            Group& group = m_pool.back();
            group.r[lane] = m_r[i];
            group.g[lane] = m_g[i];
            group.b[lane] = m_b[i];
            group.index[lane] = quint8(i);
            ++lane;
        }
        m_first[size_t(coarse)] = quint32(first);
        m_groups[size_t(coarse)] = quint16(m_pool.size() - first);
    }

    // Cells are met for the first time rarely (a few ten thousand times on a
    // video frame of two million pixels): kept out of the pixel loop.
    Q_NEVER_INLINE int search(size_t cell, int r, int g, int b)
    {
        const int coarse = (r >> 5) << 6 | (g >> 5) << 3 | (b >> 5);
        if (m_groups[size_t(coarse)] == 0)
            gather(coarse);
        const Lanes cr = splat(float((r & ~3) + 2)), cg = splat(float((g & ~3) + 2)),
                    cb = splat(float((b & ~3) + 2));
        const Group* groups = m_pool.data() + m_first[size_t(coarse)];
        const int n = m_groups[size_t(coarse)];
        alignas(16) float distance[256];
        Lanes best = splat(3 * kFar * kFar);
        for (int k = 0; k < n; ++k) {
            const Lanes dr = groups[k].r - cr, dg = groups[k].g - cg, db = groups[k].b - cb;
            const Lanes d = dr * dr + dg * dg + db * db;
            best = lanesMin(best, d);
            std::memcpy(distance + k * kLanes, &d, sizeof d);
        }
        // The first of the equally near, in index order.
        const float least = smallest(best);
        int at = 0;
        while (distance[at] != least)
            ++at;
        const int found = groups[at / kLanes].index[at % kLanes];
        m_cells[cell] = quint8(found);
        m_known[cell >> 6] |= quint64(1) << (cell & 63);
        return found;
    }

    // The tables are kept from call to call: fresh pages for them on every
    // thumbnail would cost more than the search.
    // Indices of one byte and a bitmap of the cells found, rather than one
    // table with a mark for "not yet": the pixel loop waits on these loads, and
    // the smaller they are the more of them the processor's caches hold.
    static std::vector<quint8>& cells()
    {
        thread_local std::vector<quint8> table(size_t(64 * 64 * 64));
        return table;
    }
    static std::vector<quint64>& known()
    {
        thread_local std::vector<quint64> bits(size_t(64 * 64 * 64 / 64));
        return bits;
    }
    static std::vector<Group>& pool()
    {
        thread_local std::vector<Group> groups;
        return groups;
    }
};

// Pixel readers of the two layouts the quantiser takes as they are: 32-bit
// pixels, and the three bytes of a 24-bit picture (red first), so that a 24-bit
// picture as large as a video frame is not widened first.
struct Rgb32Pixels {
    static void read(const uchar* row, int x, int* r, int* g, int* b)
    {
        const QRgb c = reinterpret_cast<const QRgb*>(row)[x];
        *r = qRed(c);
        *g = qGreen(c);
        *b = qBlue(c);
    }
};

struct Rgb888Pixels {
    static void read(const uchar* row, int x, int* r, int* g, int* b)
    {
        const uchar* p = row + 3 * x;
        *r = p[0];
        *g = p[1];
        *b = p[2];
    }
};

// The number of pixels in each bin, as entries of the bins that have any. Only
// the counts: a table of them stays in the processor's caches where one with
// the bins' colour sums would not; the sums are taken per box afterwards.
template <typename Pixels> void histogram(const QImage& source, int step, std::vector<Entry>* entries)
{
    // Kept from call to call for the same reason as the nearest-entry table.
    thread_local std::vector<quint32> counts(kBins);
    std::fill(counts.begin(), counts.end(), 0u);
    const int w = source.width();
    const int h = source.height();
    for (int y = 0; y < h; y += step) {
        const uchar* s = source.constScanLine(y);
        for (int x = 0; x < w; x += step) {
            int r, g, b;
            Pixels::read(s, x, &r, &g, &b);
            ++counts[size_t(binOf(r, g, b))];
        }
    }
    for (int i = 0; i < kBins; ++i) {
        if (counts[size_t(i)] == 0)
            continue;
        Entry e;
        e.c[0] = uchar(i >> 10);
        e.c[1] = uchar((i >> 5) & 31);
        e.c[2] = uchar(i & 31);
        e.count = counts[size_t(i)];
        entries->push_back(e);
    }
}

// The palette: the mean colour of the pixels of each box, rounded.
template <typename Pixels>
QVector<QRgb> boxMeans(
    const QImage& source, int step, const std::vector<Entry>& entries, const std::vector<Box>& boxes)
{
    thread_local std::vector<quint8> boxOfBin(kBins);
    for (size_t i = 0; i < boxes.size(); ++i)
        for (int k = boxes[i].begin; k < boxes[i].end; ++k) {
            const Entry& e = entries[size_t(k)];
            boxOfBin[size_t(e.c[0] << 10 | e.c[1] << 5 | e.c[2])] = quint8(i);
        }
    std::vector<std::array<quint64, 4>> sums(boxes.size(), {0, 0, 0, 0});
    const int w = source.width();
    const int h = source.height();
    for (int y = 0; y < h; y += step) {
        const uchar* s = source.constScanLine(y);
        for (int x = 0; x < w; x += step) {
            int r, g, b;
            Pixels::read(s, x, &r, &g, &b);
            std::array<quint64, 4>& sum = sums[boxOfBin[size_t(binOf(r, g, b))]];
            sum[0] += quint64(r);
            sum[1] += quint64(g);
            sum[2] += quint64(b);
            ++sum[3];
        }
    }
    QVector<QRgb> palette;
    palette.reserve(int(boxes.size()));
    for (const std::array<quint64, 4>& sum : sums) {
        const quint64 count = sum[3];
        if (count == 0)
            continue;
        palette << qRgb(int((sum[0] + count / 2) / count), int((sum[1] + count / 2) / count),
            int((sum[2] + count / 2) / count));
    }
    return palette;
}

// Maps the picture onto the palette. With `dither`, Floyd-Steinberg: the error
// of each pixel goes 7/16 to the right, 3/16 below left, 5/16 below and 1/16
// below right, kept in sixteenths. The error to the right and the two partial
// sums of the next row's slots are carried in locals, so that each slot of the
// next row is written once, complete.
template <typename Pixels>
void mapRows(const QImage& source, const QVector<QRgb>& palette, bool dither, uchar* outBits,
    qsizetype outLine, int y0, int y1)
{
    const int w = source.width();
    int pr[256], pg[256], pb[256];
    for (int i = 0; i < palette.size(); ++i) {
        pr[i] = qRed(palette[i]);
        pg[i] = qGreen(palette[i]);
        pb[i] = qBlue(palette[i]);
    }
    NearestCache nearest(palette);
    if (!dither) {
        for (int y = y0; y < y1; ++y) {
            const uchar* s = source.constScanLine(y);
            uchar* d = outBits + outLine * y;
            for (int x = 0; x < w; ++x) {
                int r, g, b;
                Pixels::read(s, x, &r, &g, &b);
                d[x] = uchar(nearest.find(r, g, b));
            }
        }
        return;
    }
    // Slot x + 1 of a row holds the error that pixel x receives from the row
    // above.
    thread_local std::vector<int> errThis, errNext;
    errThis.assign(size_t(w + 2) * 3, 0);
    errNext.assign(size_t(w + 2) * 3, 0);
    for (int y = y0; y < y1; ++y) {
        const uchar* s = source.constScanLine(y);
        uchar* d = outBits + outLine * y;
        const int* above = errThis.data();
        int* below = errNext.data();
        int rightR = 0, rightG = 0, rightB = 0; // 7/16 of the pixel to the left
        int p1R = 0, p1G = 0, p1B = 0; // the partial sum of slot x
        int p2R = 0, p2G = 0, p2B = 0; // the partial sum of slot x + 1
        for (int x = 0; x < w; ++x) {
            int r, g, b;
            Pixels::read(s, x, &r, &g, &b);
            const int* a = above + size_t(x + 1) * 3;
            r = std::clamp(r + (a[0] + rightR + 8) / 16, 0, 255);
            g = std::clamp(g + (a[1] + rightG + 8) / 16, 0, 255);
            b = std::clamp(b + (a[2] + rightB + 8) / 16, 0, 255);
            const int index = nearest.find(r, g, b);
            d[x] = uchar(index);
            const int eR = r - pr[index], eG = g - pg[index], eB = b - pb[index];
            rightR = eR * 7;
            rightG = eG * 7;
            rightB = eB * 7;
            int* slot = below + size_t(x) * 3;
            slot[0] = p1R + eR * 3;
            slot[1] = p1G + eG * 3;
            slot[2] = p1B + eB * 3;
            p1R = p2R + eR * 5;
            p1G = p2G + eG * 5;
            p1B = p2B + eB * 5;
            p2R = eR;
            p2G = eG;
            p2B = eB;
        }
        int* last = below + size_t(w) * 3;
        last[0] = p1R;
        last[1] = p1G;
        last[2] = p1B;
        std::swap(errThis, errNext);
    }
}

// A picture of more than a million pixels (a video frame) is mapped in bands of
// rows side by side, each diffusing its own error from its first row on, as the
// picture's first row does: the bands' seams do not show, and the thumbnail of
// a video takes a fraction of the time the one chain of errors would. Smaller
// pictures are mapped in one band.
template <typename Pixels>
void mapOnto(const QImage& source, const QVector<QRgb>& palette, bool dither, QImage* out)
{
    const int h = source.height();
    uchar* bits = out->bits();
    const qsizetype line = out->bytesPerLine();
    const int bands = qint64(source.width()) * h > kSampledPixels ? kMaxBands : 1;
    std::vector<std::thread> workers;
    for (int band = 1; band < bands; ++band) {
        const int y0 = int(qint64(h) * band / bands), y1 = int(qint64(h) * (band + 1) / bands);
        workers.emplace_back([&, y0, y1] { mapRows<Pixels>(source, palette, dither, bits, line, y0, y1); });
    }
    mapRows<Pixels>(source, palette, dither, bits, line, 0, int(qint64(h) / bands));
    for (std::thread& worker : workers)
        worker.join();
}

// The 8-bit result, in a buffer kept from call to call while no caller holds the
// previous result any more: a video frame's two megabytes of fresh pages would
// cost about as much as mapping it.
// It is written through the kept image itself, which nobody else shares then.
QImage& indexedBuffer(int w, int h)
{
    thread_local QImage kept;
    if (kept.width() != w || kept.height() != h || !kept.isDetached())
        kept = QImage(w, h, QImage::Format_Indexed8);
    return kept;
}

} // namespace

QImage QuantizeTo8(const QImage& source, int colors, bool dither)
{
    colors = std::clamp(colors, 2, 256);
    const QImage::Format format = source.format();
    const bool wide = format == QImage::Format_RGB888;
    const QImage rgb = wide || format == QImage::Format_RGB32 || format == QImage::Format_ARGB32
        ? source
        : source.convertToFormat(QImage::Format_RGB32);
    if (rgb.isNull())
        return QImage();

    // The palette of a picture of more than a million pixels (a video frame)
    // comes from every other pixel of every other row: the same colours in
    // nearly the same shares, in a quarter of the time; every pixel is mapped.
    const int step = qint64(rgb.width()) * rgb.height() > kSampledPixels ? 2 : 1;
    std::vector<Entry> entries;
    if (wide)
        histogram<Rgb888Pixels>(rgb, step, &entries);
    else
        histogram<Rgb32Pixels>(rgb, step, &entries);
    const std::vector<Box> boxes = medianCut(entries, colors);
    const QVector<QRgb> palette = wide ? boxMeans<Rgb888Pixels>(rgb, step, entries, boxes)
                                       : boxMeans<Rgb32Pixels>(rgb, step, entries, boxes);
    if (palette.isEmpty())
        return QImage();

    QImage& out = indexedBuffer(rgb.width(), rgb.height());
    if (out.isNull())
        return QImage();
    out.setColorTable(palette);
    if (wide)
        mapOnto<Rgb888Pixels>(rgb, palette, dither, &out);
    else
        mapOnto<Rgb32Pixels>(rgb, palette, dither, &out);
    return out;
}

} // namespace orrinda::imaging
