#include "pipeline/sources/kezdraw.h"

#include "platform/fs/regularfile.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <new>

namespace {

// The largest picture taken, in bytes of BMP rows. A drawing is a page of a few MB;
// a header that asks for more is broken, and a few bytes of it must not make us
// reserve gigabytes. The fuzzing build lowers it so that each input stays quick.
#ifndef ORRINDA_KEZDRAW_MAX_IMAGE_BYTES
#define ORRINDA_KEZDRAW_MAX_IMAGE_BYTES (qint64(256) << 20)
#endif
constexpr qint64 kMaxImageBytes = ORRINDA_KEZDRAW_MAX_IMAGE_BYTES;

constexpr char kSignature[9] = {'K', 'e', 'z', ' ', 'D', 'r', 'a', 'w', '\0'};
constexpr qint64 kHeaderSize = 68;
constexpr qint64 kBmpHeaderSize = 62;

qint32 le32(const char* p)
{
    const auto* u = reinterpret_cast<const uchar*>(p);
    return qint32(quint32(u[0]) | (quint32(u[1]) << 8) | (quint32(u[2]) << 16) | (quint32(u[3]) << 24));
}

void put16(QByteArray& b, int offset, quint16 v)
{
    b[offset] = char(v & 0xFF);
    b[offset + 1] = char(v >> 8);
}

void put32(QByteArray& b, int offset, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[offset + i] = char((v >> (8 * i)) & 0xFF);
}

// Buffered byte reader over the file.
class ByteReader
{
public:
    explicit ByteReader(QFile& file)
        : m_file(file)
        , m_buf(1 << 16, '\0')
    {
    }

    // The next byte, or -1 at the end of the file.
    int get()
    {
        if (m_pos == m_len) {
            const qint64 n = m_file.read(m_buf.data(), m_buf.size());
            m_pos = 0;
            m_len = n > 0 ? n : 0;
            if (m_len == 0)
                return -1;
        }
        return uchar(m_buf[m_pos++]);
    }

private:
    QFile& m_file;
    QByteArray m_buf;
    qint64 m_pos = 0;
    qint64 m_len = 0;
};

// Lays the decoded byte stream (rows of `decodedRow` bytes) into the BMP's rows
// (of `bmpRow` bytes, zero-filled), never beyond the picture.
class RowSink
{
public:
    RowSink(char* rows, qint64 decodedRow, qint64 bmpRow, qint64 height)
        : m_rows(rows)
        , m_decodedRow(decodedRow)
        , m_bmpRow(bmpRow)
        , m_total(decodedRow * height)
    {
    }

    bool full() const { return m_done >= m_total; }

    // n bytes of the value; white (0) only advances, as the rows start white.
    void put(uchar value, qint64 n)
    {
        n = std::min(n, m_total - m_done);
        while (n > 0) {
            const qint64 row = m_done / m_decodedRow;
            const qint64 col = m_done % m_decodedRow;
            const qint64 k = std::min(n, m_decodedRow - col);
            if (value != 0)
                std::memset(m_rows + row * m_bmpRow + col, value, size_t(k));
            m_done += k;
            n -= k;
        }
    }

private:
    char* m_rows;
    qint64 m_decodedRow;
    qint64 m_bmpRow;
    qint64 m_total;
    qint64 m_done = 0;
};

} // namespace

int ReadKezDraw(QByteArray& block, qsizetype& size, const QString& path)
{
    QFile file;
    if (!OpenRegularFile(file, path))
        return KEZDRAW_CANNOT_OPEN;
    char head[kHeaderSize];
    const qint64 got = file.read(head, kHeaderSize);
    if (got < qint64(sizeof kSignature) || std::memcmp(head, kSignature, sizeof kSignature) != 0)
        return KEZDRAW_NOT_DRAWING;
    // A header cut short, or one without a picture in it, is no drawing we can read.
    if (got < kHeaderSize)
        return KEZDRAW_NOT_DRAWING;
    const qint32 width = le32(head + 24);
    const qint32 height = le32(head + 28);
    const qint32 dpi = le32(head + 32);
    if (width <= 0 || height <= 0)
        return KEZDRAW_NOT_DRAWING;

    const qint64 decodedRow = (qint64(width) + 15) / 16 * 2;
    const qint64 bmpRow = (qint64(width) + 31) / 32 * 4;
    if (bmpRow * height > kMaxImageBytes)
        return KEZDRAW_NO_MEMORY;
    const qint64 fileSize = bmpRow * height + kBmpHeaderSize;

    QByteArray bmp;
    try {
        bmp = QByteArray(qsizetype(fileSize), '\0');
    } catch (const std::bad_alloc&) {
        return KEZDRAW_NO_MEMORY;
    }
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(bmp, 2, quint32(fileSize));
    put32(bmp, 10, quint32(kBmpHeaderSize));
    put32(bmp, 14, 40);
    put32(bmp, 18, quint32(width));
    put32(bmp, 22, quint32(-height)); // negative: rows from the top
    put16(bmp, 26, 1);
    put16(bmp, 28, 1);
    // Dots per inch to pixels per metre; an unset or negative resolution stays 0.
    const double ppm = dpi > 0 ? double(dpi) * 39.37007874015748 : 0.0;
    const quint32 pelsPerMeter = quint32(std::min(ppm, 2147483647.0));
    put32(bmp, 38, pelsPerMeter);
    put32(bmp, 42, pelsPerMeter);
    put32(bmp, 46, 2);
    put32(bmp, 50, 2);
    // Palette: 0 white, 1 black.
    bmp[54] = char(0xFF);
    bmp[55] = char(0xFF);
    bmp[56] = char(0xFF);

    // 0x00 n and 0xFF n are runs of n bytes of that value, any other byte stands
    // for itself. A run marker in the file's last byte adds nothing.
    RowSink sink(bmp.data() + kBmpHeaderSize, decodedRow, bmpRow, height);
    ByteReader in(file);
    while (!sink.full()) {
        const int c = in.get();
        if (c < 0)
            break;
        if (c == 0x00 || c == 0xFF) {
            const int n = in.get();
            if (n < 0)
                break;
            sink.put(uchar(c), n);
        } else {
            sink.put(uchar(c), 1);
        }
    }

    block = std::move(bmp);
    size = block.size();
    return KEZDRAW_OK;
}
