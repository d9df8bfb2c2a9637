// Sun raster files. A 1-bit raster without a colour map is read with its bits as
// palette indices (0 black, 1 white); the class over the control turns such
// pictures the right way round after loading.
#include "platform/imaging/codecs_p.h"

#include <algorithm>
#include <vector>

namespace orrinda::imaging {

namespace {

// Reads and writes Sun raster files: a header of eight big-endian 32-bit words, an optional colour
// map, then rows padded to 16 bits. SunInspect and SunDecode both start with parse, which checks
// the header and that the map lies within the data, so the code after it can read the map without
// further tests. SunDecode first brings the pixels, run-length coded or not, into one plain buffer
// and then turns that into a QImage. SunEncode writes the same layout, without compression.
constexpr uint32_t kMagic = 0x59A66A95;
enum : uint32_t { kOld = 0, kStandard = 1, kEncoded = 2, kRgbOrder = 3 };

struct Header {
    uint32_t width = 0, height = 0, depth = 0, length = 0, type = 0, mapType = 0, mapLength = 0;
};

// Fills h and accepts just the depths, types and map types that SunDecode has a branch for. After
// kOk the sides are neither zero nor too large, and mapLength bytes are present behind the header.
short parse(const Bytes& b, Header* h)
{
    if (!b.has(0, 32) || b.be32(0) != kMagic)
        return kErrFileFormat;
    h->width = b.be32(4);
    h->height = b.be32(8);
    h->depth = b.be32(12);
    h->length = b.be32(16);
    h->type = b.be32(20);
    h->mapType = b.be32(24);
    h->mapLength = b.be32(28);
    if (h->depth != 1 && h->depth != 8 && h->depth != 24 && h->depth != 32)
        return kErrFileFormat;
    if (h->type > kRgbOrder || h->mapType > 2)
        return kErrFileFormat;
    // A side of zero is reported as a damaged file, any other refused size as too large.
    if (!SizeAcceptable(h->width, h->height))
        return h->width && h->height ? kErrImageTooLarge : kErrFileRead;
    if (!b.has(32, h->mapLength))
        return kErrFileRead;
    return kOk;
}

} // namespace

short SunInspect(const Bytes& b, FileInfo* info)
{
    Header h;
    const short status = parse(b, &h);
    if (status != kOk)
        return status;
    info->format = 55;
    info->bits = short(h.depth);
    info->width = int(h.width);
    info->height = int(h.height);
    info->compression = h.type == kEncoded ? QStringLiteral("RLE") : QStringLiteral("Uncompressed");
    return kOk;
}

short SunDecode(const Bytes& b, Picture* out)
{
    Header h;
    const short status = parse(b, &h);
    if (status != kOk)
        return status;
    const size_t w = h.width, rows = h.height;
    // Rows are padded to 16 bits: 17 pixels of 1 bit take 4 bytes, and 3 pixels of 24 bits take
    // 10, of which 9 are used. All sizes below come from this value, not from the length field of
    // the header.
    const size_t lineBytes = ((w * h.depth + 15) / 16) * 2;
    const size_t total = lineBytes * rows;
    size_t pos = 32 + size_t(h.mapLength);
    // Three bytes of a run give at most 256: data too short for the rows it
    // announces is refused before anything is allocated for them.
    const size_t available = b.size > pos ? b.size - pos : 0;
    // The extra 256 makes up for the division rounding down. For example, 30 coded bytes allow at
    // most 10 * 256 + 256 = 2816 bytes of rows.
    if (total > (h.type == kEncoded ? available / 3 * 256 + 256 : available))
        return kErrFileRead;
    std::vector<uint8_t> data;
    try {
        data.assign(total, 0);
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
    if (h.type == kEncoded) {
        size_t n = 0;
        while (n < total) {
            if (!b.has(pos, 1))
                return kErrFileRead;
            const uint8_t c = b.u8(pos++);
            // 0x80 is the escape byte. Followed by 0 it stands for one 0x80; followed by a count
            // and a value it gives count + 1 copies, so 80 04 FF makes five FF. Runs may go on
            // across the end of a row, as n counts through the whole picture.
            if (c != 0x80) {
                data[n++] = c;
                continue;
            }
            if (!b.has(pos, 1))
                return kErrFileRead;
            const uint8_t count = b.u8(pos++);
            if (count == 0) {
                data[n++] = 0x80;
                continue;
            }
            if (!b.has(pos, 1))
                return kErrFileRead;
            const uint8_t v = b.u8(pos++);
            // A last run that is longer than the room left is cut off, which keeps the fill inside
            // data.
            const size_t run = std::min<size_t>(size_t(count) + 1, total - n);
            std::fill_n(data.begin() + ptrdiff_t(n), run, v);
            n += run;
        }
    } else {
        if (!b.has(pos, total))
            return kErrFileRead;
        std::copy_n(b.data + pos, total, data.begin());
    }

    QImage image;
    int bits = int(h.depth);
    if (h.depth <= 8) {
        image = QImage(int(w), int(rows), QImage::Format_Indexed8);
        if (image.isNull())
            return kErrNoMemory;
        QVector<QRgb> table;
        // The map holds all reds, then all greens, then all blues. With 6 map bytes there are 2
        // colours, and colour 1 has its parts at offsets 33, 35 and 37. Map types other than 1 are
        // ignored in favour of a grey ramp.
        const size_t entries = h.mapType == 1 ? h.mapLength / 3 : 0;
        if (entries > 0) {
            for (size_t i = 0; i < entries && i < 256; ++i)
                table << qRgb(b.u8(32 + i), b.u8(32 + entries + i), b.u8(32 + 2 * entries + i));
        } else {
            table = GreyRamp(1 << h.depth);
        }
        // Fills up a short map with black so that every index the depth allows has a colour.
        while (table.size() < (1 << h.depth))
            table << qRgb(0, 0, 0);
        if (h.depth == 1)
            table.resize(2);
        image.setColorTable(table);
        for (size_t y = 0; y < rows; ++y) {
            const uint8_t* s = data.data() + lineBytes * y;
            uchar* d = image.scanLine(int(y));
            // In a 1-bit row the highest bit of a byte is the leftmost pixel: pixel 9 is bit 6 of
            // byte 1.
            for (size_t x = 0; x < w; ++x)
                d[x] = h.depth == 8 ? s[x] : uchar((s[x / 8] >> (7 - x % 8)) & 1);
        }
    } else {
        image = QImage(int(w), int(rows), QImage::Format_RGB32);
        if (image.isNull())
            return kErrNoMemory;
        const bool rgbOrder = h.type == kRgbOrder;
        const size_t step = h.depth / 8;
        for (size_t y = 0; y < rows; ++y) {
            const uint8_t* s = data.data() + lineBytes * y;
            QRgb* d = reinterpret_cast<QRgb*>(image.scanLine(int(y)));
            for (size_t x = 0; x < w; ++x) {
                const uint8_t* p = s + x * step + (step == 4 ? 1 : 0); // 32 bits: a pad byte first
                // Apart from kRgbOrder, the files keep blue first.
                d[x] = rgbOrder ? qRgb(p[0], p[1], p[2]) : qRgb(p[2], p[1], p[0]);
            }
        }
    }
    Picture p = MakePicture(image, bits);
    if (p.isNull())
        return kErrNoMemory;
    *out = p;
    return kOk;
}

short SunEncode(const Picture& picture, QByteArray* out)
{
    // 1-bit pictures carry their two colours in a map, so no reader has to guess
    // which value is black; 2 to 8 bits are written as 8 bits with a map.
    const int depth = picture.bits == 1 ? 1 : picture.bits <= 8 ? 8 : picture.bits == 32 ? 32 : 24;
    // Depth 1 also asks for 8 bits here, so that the row loop finds one index per byte and can
    // pack the bits itself.
    const Picture src = depth <= 8 ? MakePicture(picture.image, 8)
        : depth == 24              ? MakePicture(picture.image, 24)
                                   : MakePicture(ToRgb32(picture), 32);
    if (src.isNull())
        return kErrNoMemory;
    const uint32_t w = uint32_t(src.image.width()), rows = uint32_t(src.image.height());
    const size_t lineBytes = ((size_t(w) * size_t(depth) + 15) / 16) * 2;
    QByteArray map;
    if (depth <= 8) {
        const QVector<QRgb> table = src.image.colorTable();
        // A 1-bit file gets exactly two map entries, and an 8-bit one at least one; colours the
        // table lacks are written as black.
        const int entries = depth == 1 ? 2 : std::max(int(table.size()), 1);
        // Channel outside, entry inside: this gives the order SunDecode expects, all reds first.
        for (int channel = 0; channel < 3; ++channel)
            for (int i = 0; i < entries; ++i) {
                const QRgb c = i < table.size() ? table[i] : qRgb(0, 0, 0);
                map.append(char(channel == 0 ? qRed(c) : channel == 1 ? qGreen(c) : qBlue(c)));
            }
    }
    QByteArray bytes;
    auto put32 = [&](uint32_t v) {
        bytes.append(char(v >> 24));
        bytes.append(char((v >> 16) & 0xFF));
        bytes.append(char((v >> 8) & 0xFF));
        bytes.append(char(v & 0xFF));
    };
    put32(kMagic);
    put32(w);
    put32(rows);
    put32(uint32_t(depth));
    put32(uint32_t(lineBytes * rows));
    // This type stands for plain rows with blue first, so the 24- and 32-bit branches below have
    // to swap the channels.
    put32(kStandard);
    put32(map.isEmpty() ? 0 : 1);
    put32(uint32_t(map.size()));
    bytes += map;
    std::vector<uint8_t> line(lineBytes);
    for (uint32_t y = 0; y < rows; ++y) {
        // The bits of a 1-bit row are ORed in, and the padding at the end is never written, so old
        // content must go first.
        std::fill(line.begin(), line.end(), 0);
        const uchar* s = src.image.constScanLine(int(y));
        for (uint32_t x = 0; x < w; ++x) {
            if (depth == 1) {
                if (s[x] & 1)
                    line[x / 8] |= uint8_t(0x80 >> (x % 8));
            } else if (depth == 8) {
                line[x] = s[x];
            } else if (depth == 24) {
                line[3 * x] = s[3 * x + 2];
                line[3 * x + 1] = s[3 * x + 1];
                line[3 * x + 2] = s[3 * x];
            } else {
                const QRgb c = reinterpret_cast<const QRgb*>(s)[x];
                line[4 * x] = 0;
                line[4 * x + 1] = uint8_t(qBlue(c));
                line[4 * x + 2] = uint8_t(qGreen(c));
                line[4 * x + 3] = uint8_t(qRed(c));
            }
        }
        bytes.append(reinterpret_cast<const char*>(line.data()), qsizetype(lineBytes));
    }
    *out = bytes;
    return kOk;
}

} // namespace orrinda::imaging
