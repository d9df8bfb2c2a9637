/*
 * Validates a BMP block completely, keeps its bytes with the parsed header, palette and masks, and
 * decodes them to a picture only when Image or Draw first needs it. Every load frees the old
 * contents first and ends in load(), which writes members only after its last check. decode()
 * relies on those checks and reads rows without testing bounds again. An empty m_file marks the
 * empty object, for which sizes and Draw give 0.
 */
#include "shell/controls/dibfile.h"

#include "platform/fs/regularfile.h"

#include <QFile>
#include <QPainter>
#include <QtEndian>
#include <bit>
#include <climits>

namespace {

constexpr qint64 kFileHeaderSize = 14;
// The shortest info header accepted; of a longer one only these bytes and the channel masks are
// read.
constexpr qint64 kInfoHeaderSize = 40;
constexpr quint32 kBiRgb = 0;
constexpr quint32 kBiBitfields = 3;
// The decoded picture is kept as 32-bit pixels; a header that claims more than
// this is refused instead of exhausting memory.
constexpr qint64 kMaxPixels = qint64(1) << 26;

quint32 le32(const uchar* p)
{
    return qFromLittleEndian<quint32>(p);
}

// One colour channel of a packed pixel, widened to 8 bits by repeating its bits
// downwards, so that a full field gives 255 and an empty one 0.
int channel(quint32 value, quint32 mask)
{
    // An empty mask has no lowest bit: the shift below would be 32, which is undefined for a
    // 32-bit value.
    if (!mask)
        return 0;
    // For mask 0x03E0 the shift is 5 and the width 5.
    const int shift = std::countr_zero(mask);
    const int width = std::bit_width(mask >> shift);
    const quint32 v = (value & mask) >> shift;
    // Wide fields keep their top eight bits: a 10-bit 1023 becomes 255.
    if (width >= 8)
        return int(v >> (width - 8));
    quint32 r = 0;
    int filled = 0;
    while (filled < 8) {
        // A 5-bit 16 becomes 16, then 16 * 32 + 16 = 528 with 10 bits filled; dropping the lowest
        // two gives 132.
        r = (r << width) | v;
        filled += width;
    }
    return int(r >> (filled - 8)) & 0xFF;
}

} // namespace

CDibFile::~CDibFile() = default;

int CDibFile::LoadFromFile(const QString& path)
{
    // Done before opening, so that a failed open also leaves the object empty.
    Free();
    QFile file;
    if (!OpenRegularFile(file, path))
        return -1;
    const QByteArray bytes = file.readAll();
    // readAll returns what it got even after a failure, so the error has to be asked for
    // separately.
    if (file.error() != QFileDevice::NoError)
        return -2;
    return LoadFromMemory(bytes);
}

int CDibFile::LoadFromMemory(const void* data, qsizetype size)
{
    Free();
    if (!data || size <= 0)
        return -2;
    // This constructor copies the bytes, so the caller may release its block afterwards.
    return load(QByteArray(static_cast<const char*>(data), size));
}

int CDibFile::LoadFromMemory(const QByteArray& file)
{
    Free();
    return load(file);
}

int CDibFile::load(const QByteArray& file)
{
    const qsizetype size = file.size();
    // With 54 bytes present, all the fixed header fields below can be read without further checks.
    if (size < kFileHeaderSize + kInfoHeaderSize)
        return -2;
    const auto* p = reinterpret_cast<const uchar*>(file.constData());
    if (p[0] != 'B' || p[1] != 'M')
        return -2;
    const quint32 bitsOffset = le32(p + 10);
    const uchar* h = p + kFileHeaderSize;
    BITMAPINFOHEADER info;
    info.biSize = le32(h);
    // The masks or colour table are located from biSize, so the header it claims must end inside
    // the file.
    if (info.biSize < kInfoHeaderSize || qint64(info.biSize) > qint64(size) - kFileHeaderSize)
        return -2;
    info.biWidth = qFromLittleEndian<qint32>(h + 4);
    info.biHeight = qFromLittleEndian<qint32>(h + 8);
    info.biPlanes = qFromLittleEndian<quint16>(h + 12);
    info.biBitCount = qFromLittleEndian<quint16>(h + 14);
    info.biCompression = le32(h + 16);
    info.biSizeImage = le32(h + 20);
    info.biXPelsPerMeter = qFromLittleEndian<qint32>(h + 24);
    info.biYPelsPerMeter = qFromLittleEndian<qint32>(h + 28);
    info.biClrUsed = le32(h + 32);
    info.biClrImportant = le32(h + 36);

    const int bits = info.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return -2;
    // INT_MIN has no positive counterpart in 32 bits, and GetHeight negates negative heights.
    if (info.biWidth <= 0 || info.biHeight == 0 || info.biHeight == INT_MIN)
        return -2;
    const qint64 width = info.biWidth;
    // The sign gives only the row order: positive is stored bottom row first, negative top row
    // first.
    const qint64 height = info.biHeight < 0 ? -qint64(info.biHeight) : qint64(info.biHeight);
    // Both factors are 64-bit, so the product cannot overflow before it is compared.
    if (width * height > kMaxPixels)
        return -2;

    // Packed pixels take their channel masks from the header (after it for the
    // plain 40-byte header); without them the fixed 5-5-5 and 8-8-8 layouts hold.
    qint64 tableStart = kFileHeaderSize + info.biSize;
    quint32 masks[3] = {0, 0, 0};
    if (info.biCompression == kBiBitfields) {
        if (bits != 16 && bits != 32)
            return -2;
        const uchar* m = h + kInfoHeaderSize;
        // A header of 52 bytes or more holds the masks itself. After a 40-byte one they take file
        // bytes 54 to 65 and push the colour table to 66.
        if (info.biSize < kInfoHeaderSize + 12) {
            if (tableStart + 12 > size)
                return -2;
            tableStart += 12;
        }
        for (int i = 0; i < 3; ++i)
            masks[i] = le32(m + 4 * i);
    } else if (info.biCompression == kBiRgb) {
        if (bits == 16) {
            masks[0] = 0x7C00;
            masks[1] = 0x03E0;
            masks[2] = 0x001F;
        } else if (bits == 32) {
            masks[0] = 0xFF0000;
            masks[1] = 0x00FF00;
            masks[2] = 0x0000FF;
        }
    } else {
        return -2; // run-length and embedded JPEG/PNG pictures are not drawn
    }

    // The palette has as many entries as the header says it uses, or the full
    // table of the depth; every one must be inside the block.
    const qint64 entries = info.biClrUsed ? qint64(info.biClrUsed) : bits <= 8 ? (qint64(1) << bits) : 0;
    // Checked before the palette is resized, so a huge biClrUsed cannot cause a huge allocation.
    // Each entry takes four bytes.
    if (tableStart + 4 * entries > size)
        return -2;

    // Rows are padded to a multiple of four bytes: 5 pixels at 24 bits are 15 bytes of data in a
    // 16-byte row.
    const qint64 rowBytes = (qint64(bits) * width + 31) / 32 * 4;
    if (qint64(bitsOffset) < kFileHeaderSize || qint64(bitsOffset) + rowBytes * height > size)
        return -2;

    m_palette.resize(qsizetype(entries));
    for (qint64 i = 0; i < entries; ++i) {
        const uchar* e = p + tableStart + 4 * i;
        // Table entries are stored as blue, green, red and one byte not used here.
        m_palette[qsizetype(i)] = qRgb(e[2], e[1], e[0]);
    }
    // Nothing can fail from here on, so the members always describe one fully checked file.
    m_file = file;
    m_info = info;
    m_bitsOffset = bitsOffset;
    for (int i = 0; i < 3; ++i)
        m_masks[i] = masks[i];
    return 0;
}

QImage CDibFile::decode() const
{
    const int width = m_info.biWidth;
    const bool bottomUp = m_info.biHeight > 0;
    const int height = GetHeight();
    const int bits = m_info.biBitCount;
    // Must stay the same formula as in load(), whose bounds check covers exactly these rows.
    const qint64 rowBytes = (qint64(bits) * width + 31) / 32 * 4;
    QImage image(width, height, QImage::Format_RGB32);
    // Allocation can fail; the null picture is not taken as cached, so Image tries again on its
    // next call.
    if (image.isNull())
        return image;
    const auto* base = reinterpret_cast<const uchar*>(m_file.constData()) + m_bitsOffset;
    const qsizetype paletteSize = m_palette.size();
    // An index past the palette's end reads a zeroed entry: black.
    auto colour = [&](int index) { return index < paletteSize ? m_palette[index] : qRgb(0, 0, 0); };
    for (int y = 0; y < height; ++y) {
        // In a bottom-up picture of height 3, y = 0 reads stored row 2.
        const uchar* src = base + rowBytes * (bottomUp ? height - 1 - y : y);
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
        switch (bits) {
        case 1:
            // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
            for (int x = 0; x < width; ++x)
                dst[x] = colour((src[x >> 3] >> (7 - (x & 7))) & 1);
            break;
        case 4:
            // Two pixels share a byte, the even x in the high half.
            for (int x = 0; x < width; ++x)
                dst[x] = colour((x & 1) ? src[x >> 1] & 0x0F : src[x >> 1] >> 4);
            break;
        case 8:
            for (int x = 0; x < width; ++x)
                dst[x] = colour(src[x]);
            break;
        case 16:
            for (int x = 0; x < width; ++x) {
                const quint32 v = qFromLittleEndian<quint16>(src + 2 * x);
                dst[x] = qRgb(channel(v, m_masks[0]), channel(v, m_masks[1]), channel(v, m_masks[2]));
            }
            break;
        case 24:
            for (int x = 0; x < width; ++x)
                dst[x] = qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
            break;
        case 32:
            // The common layout already matches QRgb, so the pixel is copied whole instead of
            // channel by channel. Its top byte is forced to 0xFF, as Format_RGB32 expects.
            if (m_masks[0] == 0xFF0000 && m_masks[1] == 0xFF00 && m_masks[2] == 0xFF) {
                for (int x = 0; x < width; ++x)
                    dst[x] = 0xFF000000u | (le32(src + 4 * x) & 0xFFFFFFu);
            } else {
                for (int x = 0; x < width; ++x) {
                    const quint32 v = le32(src + 4 * x);
                    dst[x] = qRgb(channel(v, m_masks[0]), channel(v, m_masks[1]), channel(v, m_masks[2]));
                }
            }
            break;
        }
    }
    return image;
}

const QImage& CDibFile::Image()
{
    if (m_image.isNull() && !m_file.isEmpty())
        m_image = decode();
    return m_image;
}

int CDibFile::Draw(QPainter* dc, int x, int y, int width, int height)
{
    if (!dc || m_file.isEmpty() || width <= 0 || height <= 0)
        return 0;
    const QImage& image = Image();
    if (image.isNull())
        return 0;
    // Clips and never scales: a 100 x 80 picture drawn into 60 x 200 shows its left 60 columns and
    // returns 80.
    const QRect source(0, 0, qMin(width, image.width()), qMin(height, image.height()));
    dc->drawImage(QPoint(x, y), image, source);
    return source.height();
}

int CDibFile::GetWidth() const
{
    return m_file.isEmpty() ? 0 : m_info.biWidth;
}

int CDibFile::GetHeight() const
{
    if (m_file.isEmpty())
        return 0;
    return m_info.biHeight < 0 ? -m_info.biHeight : m_info.biHeight;
}

void CDibFile::Free()
{
    m_file.clear();
    m_palette.clear();
    // Has to go together with the bytes, because Image returns any picture still cached without
    // looking at the file.
    m_image = QImage();
    m_info = BITMAPINFOHEADER();
    m_bitsOffset = 0;
    m_masks[0] = m_masks[1] = m_masks[2] = 0;
}
