// Palette reduction for the pictures stored as 8-bit PNG (thumbnails and video
// frames): a median cut over a 5-bit-per-channel colour histogram, then the
// picture mapped onto the palette with Floyd-Steinberg error diffusion. On a
// thumbnail this is well under a millisecond of work; the general quantiser of
// the rare-format library costs a hundred times that whatever the picture size.
#include "platform/imaging/codecs_p.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace orrinda::imaging {

namespace {

constexpr int kBins = 32 * 32 * 32;

struct Entry {
    uchar c[3]; // the bin's 5-bit red, green and blue
    quint32 count;
    quint64 sum[3]; // the sums of the 8-bit values of the pixels in the bin
};

struct Box {
    int begin, end; // entries [begin, end)
    quint64 count;
    int axis; // the channel with the widest range
    int range; // that range, in bin steps
};

void measure(const std::vector<Entry>& entries, Box* box)
{
    int lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
    quint64 count = 0;
    for (int i = box->begin; i < box->end; ++i) {
        const Entry& e = entries[size_t(i)];
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min<int>(lo[k], e.c[k]);
            hi[k] = std::max<int>(hi[k], e.c[k]);
        }
        count += e.count;
    }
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

QVector<QRgb> medianCut(std::vector<Entry>& entries, int colors)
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
    QVector<QRgb> palette;
    palette.reserve(int(boxes.size()));
    for (const Box& b : boxes) {
        quint64 sum[3] = {0, 0, 0};
        quint64 count = 0;
        for (int i = b.begin; i < b.end; ++i) {
            const Entry& e = entries[size_t(i)];
            for (int k = 0; k < 3; ++k)
                sum[k] += e.sum[k];
            count += e.count;
        }
        if (count == 0)
            continue;
        palette << qRgb(int((sum[0] + count / 2) / count), int((sum[1] + count / 2) / count),
            int((sum[2] + count / 2) / count));
    }
    return palette;
}

// The nearest palette entry of a colour, looked up once per 6-bit cell of the
// colour cube and remembered: error diffusion visits few cells. The search walks
// the palette sorted by green outwards from the colour's green and stops where
// the green difference alone exceeds the best distance found.
class NearestCache
{
public:
    explicit NearestCache(const QVector<QRgb>& palette)
        : m_cells(cells())
    {
        std::fill(m_cells.begin(), m_cells.end(), qint16(-1));
        for (int i = 0; i < palette.size(); ++i)
            m_sorted.push_back({qGreen(palette[i]), qRed(palette[i]), qBlue(palette[i]), i});
        std::sort(m_sorted.begin(), m_sorted.end());
    }

    int find(int r, int g, int b)
    {
        const size_t cell = size_t((r >> 2) << 12 | (g >> 2) << 6 | (b >> 2));
        int index = m_cells[cell];
        if (index >= 0)
            return index;
        // The middle of the cell stands for it.
        const int cr = (r & ~3) + 2, cg = (g & ~3) + 2, cb = (b & ~3) + 2;
        const auto start
            = std::lower_bound(m_sorted.begin(), m_sorted.end(), std::array<int, 4>{cg, 0, 0, 0});
        int bestDistance = INT32_MAX;
        int best = 0;
        auto consider = [&](const std::array<int, 4>& p) {
            const int dg = p[0] - cg;
            if (dg * dg >= bestDistance)
                return false;
            const int dr = p[1] - cr, db = p[2] - cb;
            const int d = dr * dr + dg * dg + db * db;
            if (d < bestDistance || (d == bestDistance && p[3] < best)) {
                bestDistance = d;
                best = p[3];
            }
            return true;
        };
        for (auto it = start; it != m_sorted.end() && consider(*it); ++it) { }
        for (auto it = start; it != m_sorted.begin() && consider(*(it - 1)); --it) { }
        m_cells[cell] = qint16(best);
        return best;
    }

private:
    std::vector<std::array<int, 4>> m_sorted; // green, red, blue, palette index
    std::vector<qint16>& m_cells;

    // The table is kept from call to call: fresh pages for it on every thumbnail
    // would cost more than the search.
    static std::vector<qint16>& cells()
    {
        thread_local std::vector<qint16> table(size_t(64 * 64 * 64));
        return table;
    }
};

} // namespace

QImage QuantizeTo8(const QImage& source, int colors, bool dither)
{
    colors = std::clamp(colors, 2, 256);
    const QImage rgb = source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32
        ? source
        : source.convertToFormat(QImage::Format_RGB32);
    if (rgb.isNull())
        return QImage();
    const int w = rgb.width();
    const int h = rgb.height();

    std::vector<Entry> entries;
    {
        // Kept from call to call for the same reason as the nearest-entry table.
        thread_local std::vector<Entry> all(kBins);
        std::fill(all.begin(), all.end(), Entry{});
        for (int y = 0; y < h; ++y) {
            const QRgb* s = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
            for (int x = 0; x < w; ++x) {
                const QRgb c = s[x];
                const int r = qRed(c), g = qGreen(c), b = qBlue(c);
                Entry& e = all[size_t((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3))];
                ++e.count;
                e.sum[0] += quint64(r);
                e.sum[1] += quint64(g);
                e.sum[2] += quint64(b);
            }
        }
        for (int i = 0; i < kBins; ++i) {
            Entry& e = all[size_t(i)];
            if (e.count == 0)
                continue;
            e.c[0] = uchar(i >> 10);
            e.c[1] = uchar((i >> 5) & 31);
            e.c[2] = uchar(i & 31);
            entries.push_back(e);
        }
    }
    const QVector<QRgb> palette = medianCut(entries, colors);
    if (palette.isEmpty())
        return QImage();

    QImage out(w, h, QImage::Format_Indexed8);
    if (out.isNull())
        return out;
    out.setColorTable(palette);
    NearestCache nearest(palette);
    // Floyd-Steinberg: the error of each pixel goes 7/16 to the right, 3/16 below
    // left, 5/16 below and 1/16 below right. Errors are kept in sixteenths.
    std::vector<int> errThis(size_t(w + 2) * 3, 0), errNext(size_t(w + 2) * 3, 0);
    for (int y = 0; y < h; ++y) {
        const QRgb* s = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uchar* d = out.scanLine(y);
        std::fill(errNext.begin(), errNext.end(), 0);
        for (int x = 0; x < w; ++x) {
            const QRgb c = s[x];
            int v[3] = {qRed(c), qGreen(c), qBlue(c)};
            if (dither)
                for (int k = 0; k < 3; ++k)
                    v[k] = std::clamp(v[k] + (errThis[size_t(x + 1) * 3 + size_t(k)] + 8) / 16, 0, 255);
            const int index = nearest.find(v[0], v[1], v[2]);
            d[x] = uchar(index);
            if (!dither)
                continue;
            const QRgb p = palette[index];
            const int e[3] = {v[0] - qRed(p), v[1] - qGreen(p), v[2] - qBlue(p)};
            for (int k = 0; k < 3; ++k) {
                errThis[size_t(x + 2) * 3 + size_t(k)] += e[k] * 7;
                errNext[size_t(x) * 3 + size_t(k)] += e[k] * 3;
                errNext[size_t(x + 1) * 3 + size_t(k)] += e[k] * 5;
                errNext[size_t(x + 2) * 3 + size_t(k)] += e[k];
            }
        }
        std::swap(errThis, errNext);
    }
    return out;
}

} // namespace orrinda::imaging
