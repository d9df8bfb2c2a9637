#include "platform/imaging/reducedcopy.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// The part of the picture as an image over the picture's own rows, without a
// copy; 1-bit rows do not start on a byte, so those are copied (an eighth of a
// byte a pixel).
QImage PartInPlace(const QImage& source, const QRect& part)
{
    if (source.depth() < 8)
        return source.copy(part);
    const int bytes = source.depth() / 8;
    QImage view(source.constScanLine(part.top()) + qsizetype(part.left()) * bytes, part.width(),
        part.height(), source.bytesPerLine(), source.format());
    if (source.colorCount() > 0)
        view.setColorTable(source.colorTable());
    return view;
}

// The 32-bit pixels of the part's span of one row: read in place when the picture
// is held at 32 bits, else that row converted alone.
class RowReader
{
public:
    RowReader(const QImage& source, const QRect& part)
        : m_source(source)
        , m_left(part.left())
        , m_direct(source.format() == QImage::Format_RGB32)
        , m_table(source.colorTable())
    {
    }
    const QRgb* row(int y)
    {
        if (m_direct)
            return reinterpret_cast<const QRgb*>(m_source.constScanLine(y)) + m_left;
        QImage line(
            m_source.constScanLine(y), m_source.width(), 1, m_source.bytesPerLine(), m_source.format());
        if (!m_table.isEmpty())
            line.setColorTable(m_table);
        m_converted = line.convertToFormat(QImage::Format_RGB32);
        return reinterpret_cast<const QRgb*>(m_converted.constScanLine(0)) + m_left;
    }

private:
    const QImage& m_source;
    int m_left;
    bool m_direct;
    QList<QRgb> m_table;
    QImage m_converted;
};

// Where each target pixel's source pixels begin along one side (one entry more
// than the target has, the last the source's length): source pixel i belongs to
// target pixel floor(i * target / source).
std::vector<int> Starts(int source, int target)
{
    std::vector<int> starts(size_t(target) + 1);
    for (int i = 0; i <= target; ++i)
        starts[size_t(i)] = int((qint64(i) * source + target - 1) / target);
    return starts;
}

// Every target pixel the rounded average of the source pixels of its area; the
// part is read once, row by row, and never held in another form.
QImage AverageRows(const QImage& source, const QRect& part, const QSize& size)
{
    QImage out(size, QImage::Format_RGB32);
    if (out.isNull())
        return out;
    const int w = size.width(), h = size.height();
    const std::vector<int> xs = Starts(part.width(), w), ys = Starts(part.height(), h);
    std::vector<uint64_t> sums(size_t(w) * 3);
    const bool packed24 = source.format() == QImage::Format_RGB888;
    RowReader reader(source, part);
    for (int oy = 0; oy < h; ++oy) {
        std::fill(sums.begin(), sums.end(), 0);
        for (int y = ys[size_t(oy)]; y < ys[size_t(oy) + 1]; ++y) {
            const int sy = part.top() + y;
            uint64_t* sum = sums.data();
            // Within one row a target pixel takes at most 65,500 source pixels: the
            // row's sums fit 32 bits.
            if (packed24) {
                const uchar* line = source.constScanLine(sy) + qsizetype(part.left()) * 3;
                for (int ox = 0; ox < w; ++ox, sum += 3) {
                    uint32_t r = 0, g = 0, b = 0;
                    for (int x = xs[size_t(ox)], end = xs[size_t(ox) + 1]; x < end; ++x) {
                        r += line[x * 3];
                        g += line[x * 3 + 1];
                        b += line[x * 3 + 2];
                    }
                    sum[0] += r;
                    sum[1] += g;
                    sum[2] += b;
                }
            } else {
                const QRgb* line = reader.row(sy);
                for (int ox = 0; ox < w; ++ox, sum += 3) {
                    uint32_t r = 0, g = 0, b = 0;
                    for (int x = xs[size_t(ox)], end = xs[size_t(ox) + 1]; x < end; ++x) {
                        r += uint32_t(qRed(line[x]));
                        g += uint32_t(qGreen(line[x]));
                        b += uint32_t(qBlue(line[x]));
                    }
                    sum[0] += r;
                    sum[1] += g;
                    sum[2] += b;
                }
            }
        }
        const uint64_t rows = uint64_t(ys[size_t(oy) + 1] - ys[size_t(oy)]);
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(oy));
        const uint64_t* sum = sums.data();
        for (int ox = 0; ox < w; ++ox, sum += 3) {
            const uint64_t n = rows * uint64_t(xs[size_t(ox) + 1] - xs[size_t(ox)]);
            dst[ox] = qRgb(int((sum[0] + n / 2) / n), int((sum[1] + n / 2) / n), int((sum[2] + n / 2) / n));
        }
    }
    return out;
}

} // namespace

bool FarReduction(const QSize& part, const QSize& size)
{
    const qint64 pixels = qint64(part.width()) * part.height();
    return part.width() >= size.width() && part.height() >= size.height()
        && pixels > 16 * qint64(size.width()) * size.height() && pixels > (qint64(1) << 24);
}

QImage AveragedCopy(const QImage& source, const QRect& part, const QSize& size)
{
    const QRect clipped = part & source.rect();
    if (source.isNull() || clipped.isEmpty() || size.isEmpty() || clipped.width() < size.width()
        || clipped.height() < size.height())
        return QImage();
    return AverageRows(source, clipped, size);
}

QImage PartAsRgb32(const QImage& source, const QRect& part)
{
    const QRect clipped = part & source.rect();
    if (source.isNull() || clipped.isEmpty())
        return QImage();
    // Read in place, the piece must become a copy of its own; converted, it is one.
    const QImage piece = PartInPlace(source, clipped);
    return piece.format() == QImage::Format_RGB32 ? piece.copy()
                                                  : piece.convertToFormat(QImage::Format_RGB32);
}

QImage ReducedCopy(const QImage& source, const QRect& part, const QSize& size)
{
    const QRect clipped = part & source.rect();
    if (source.isNull() || clipped.isEmpty() || size.isEmpty())
        return QImage();
    if (FarReduction(clipped.size(), size))
        return AverageRows(source, clipped, size);
    // Near the size shown the part is at most a few windows' worth of pixels.
    const QImage piece = PartInPlace(source, clipped).convertToFormat(QImage::Format_RGB32);
    if (piece.size() == size)
        return piece.copy();
    return piece.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
