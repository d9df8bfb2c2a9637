// Windows and OS/2 bitmaps, as files and as packed device-independent bitmaps
// (the header, the palette and the pixels without the file header). Depths 1, 4,
// 8, 16, 24 and 32, uncompressed, RLE and bit fields.
#include "platform/imaging/codecs_p.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace orrinda::imaging {

namespace {

// These are the values of the header's compression field, read and written as they stand, so they
// cannot be renumbered.
enum : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6 };

// What parseHeader learns from the bytes. BmpInspect and BmpDecode both work from it and use it
// only after kOk, since a failed parse leaves it half filled.
struct Header {
    size_t base = 0; // offset of the information header
    uint32_t headerSize = 0;
    int64_t width = 0;
    int64_t height = 0; // negative: rows top down
    int bpp = 0;
    uint32_t compression = kRgb;
    uint32_t masks[4] = {0, 0, 0, 0}; // red, green, blue, alpha
    int paletteEntries = 0;
    int entrySize = 4;
    size_t paletteOffset = 0;
    size_t pixelOffset = 0;
    int xres = 0, yres = 0;
    short format = 6;
};

// Pixels per metre to dots per inch: 3780 * 0.0254 = 96.01 gives 96. Zero and absurdly large
// values give 0, which stands for no resolution.
int dpi(uint32_t perMetre)
{
    const double v = double(perMetre) * 0.0254;
    return v > 0 && v < 100000 ? int(std::lround(v)) : 0;
}

// Reads the header, then the masks, then the palette, in the order they lie in the data; `after`
// moves past each part so that the next one is found. The checks on depth, compression and size
// come before the palette arithmetic, which relies on them. The pixels themselves are not checked
// here beyond their starting offset.
short parseHeader(const Bytes& b, bool packed, Header* h)
{
    h->base = packed ? 0 : 14;
    if (!packed && (!b.has(0, 14) || b.data[0] != 'B' || b.data[1] != 'M'))
        return kErrFileFormat;
    if (!b.has(h->base, 4))
        return kErrFileRead;
    h->headerSize = b.le32(h->base);
    if (h->headerSize < 12 || !b.has(h->base, h->headerSize))
        return kErrFileRead;
    const size_t o = h->base;
    // The 12-byte core header has unsigned 16-bit sizes, so its height is never negative and its
    // rows are always bottom up. Its palette entries take three bytes instead of four.
    if (h->headerSize == 12) {
        h->width = b.le16(o + 4);
        h->height = b.le16(o + 6);
        h->bpp = b.le16(o + 10);
        h->entrySize = 3;
        h->format = 14;
    } else if (h->headerSize >= 16) {
        // The cast to int32_t keeps the sign, which marks a top-down picture when the height is
        // negative.
        h->width = int32_t(b.le32(o + 4));
        h->height = int32_t(b.le32(o + 8));
        h->bpp = b.le16(o + 14);
        h->compression = h->headerSize >= 20 ? b.le32(o + 16) : kRgb;
        if (h->headerSize >= 32) {
            h->xres = dpi(b.le32(o + 24));
            h->yres = dpi(b.le32(o + 28));
        }
        // Capped before the conversion to int, so that a huge count cannot turn negative; the
        // depth narrows it further below.
        if (h->headerSize >= 36)
            h->paletteEntries = int(std::min<uint32_t>(b.le32(o + 32), 1u << 16));
        const bool windows = h->headerSize == 40 || h->headerSize == 52 || h->headerSize == 56
            || h->headerSize == 108 || h->headerSize == 124;
        if (!windows) {
            // The OS/2 2.x header: its compressions 3 and 4 are Huffman and RLE24.
            h->format = 74;
            if (h->compression == 3 || h->compression == 4)
                return kErrCompression;
        } else if (h->compression == kRle4 || h->compression == kRle8 || h->compression == kBitFields
            || h->compression == kAlphaBitFields) {
            h->format = 84;
        }
    } else {
        return kErrFileRead;
    }
    if (h->compression != kRgb && h->compression != kRle8 && h->compression != kRle4
        && h->compression != kBitFields && h->compression != kAlphaBitFields)
        return kErrCompression;
    if (h->compression == kRle8 && h->bpp != 8)
        return kErrFileRead;
    if (h->compression == kRle4 && h->bpp != 4)
        return kErrFileRead;
    if ((h->compression == kBitFields || h->compression == kAlphaBitFields) && h->bpp != 16 && h->bpp != 32)
        return kErrFileRead;
    if (h->bpp != 1 && h->bpp != 2 && h->bpp != 4 && h->bpp != 8 && h->bpp != 16 && h->bpp != 24
        && h->bpp != 32)
        return kErrFileRead;
    // The absolute value of this height does not fit an int, and both callers narrow it to one.
    if (h->height == INT32_MIN)
        return kErrFileRead;
    if (!SizeAcceptable(h->width, std::llabs(h->height)))
        return h->width > 0 && h->height != 0 ? kErrImageTooLarge : kErrFileRead;

    size_t after = o + h->headerSize;
    if (h->compression == kBitFields || h->compression == kAlphaBitFields) {
        const int count = h->compression == kAlphaBitFields ? 4 : 3;
        // From 52 bytes on, the masks are part of the header; a 52-byte header ends after blue, so
        // the loop leaves alpha at 0, and 56 bytes or more include it. With a shorter header the
        // masks follow it, and the palette or pixels begin 12 or 16 bytes later.
        if (h->headerSize >= 52) {
            for (int i = 0; i < 4 && 40 + 4 * size_t(i) + 4 <= h->headerSize; ++i)
                h->masks[i] = b.le32(o + 40 + 4 * size_t(i));
        } else {
            if (!b.has(after, 4 * size_t(count)))
                return kErrFileRead;
            for (int i = 0; i < count; ++i)
                h->masks[i] = b.le32(after + 4 * size_t(i));
            after += 4 * size_t(count);
        }
    } else if (h->bpp == 16) {
        // Without bit fields, 16-bit pixels have five bits per channel. Uncompressed 32-bit pixels
        // leave the masks at 0, which BmpDecode takes as no alpha.
        h->masks[0] = 0x7C00;
        h->masks[1] = 0x03E0;
        h->masks[2] = 0x001F;
    }
    if (h->bpp <= 8) {
        const int full = 1 << h->bpp;
        // A count of 0 means a full table, and a larger one is cut to what the depth can index: at
        // 4 bits both 0 and 20 become 16.
        h->paletteEntries = h->paletteEntries == 0 || h->paletteEntries > full ? full : h->paletteEntries;
        if (h->headerSize == 12 && !packed) {
            // The core header names no count: the table fills the gap before the bits.
            const size_t gap = b.le32(10) > after ? b.le32(10) - after : 0;
            // With pixels at offset 74 and the header ending at 26, the gap of 48 bytes holds 16
            // entries of three bytes.
            h->paletteEntries = int(std::min<size_t>(size_t(full), gap / 3));
        }
    } else {
        // Above 8 bits the colours are not used for decoding, but in a packed bitmap their bytes
        // still push the pixels back.
        h->paletteEntries = std::min(h->paletteEntries, 256);
    }
    h->paletteOffset = after;
    const size_t paletteBytes = size_t(h->paletteEntries) * size_t(h->entrySize);
    if (h->bpp <= 8 && !b.has(after, paletteBytes))
        return kErrFileRead;
    // A packed bitmap has no file header to name the offset, so the pixels start right behind the
    // palette.
    h->pixelOffset = packed ? after + paletteBytes : b.le32(10);
    if (h->pixelOffset > b.size)
        return kErrFileRead;
    return kOk;
}

int shiftOf(uint32_t mask)
{
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

// Counts the unbroken run of set bits from the lowest one: 0x07E0 is shifted by 5 and gives 6. An
// empty mask gives 0.
int widthOf(uint32_t mask)
{
    mask >>= shiftOf(mask);
    int w = 0;
    while (mask & 1) {
        mask >>= 1;
        ++w;
    }
    return w;
}

// Brings a masked field to 0..255. Fields of eight bits or more keep their top eight; narrower
// ones are scaled with rounding, so that full stays full: for five bits 31 gives 255 and 16 gives
// (16 * 255 + 15) / 31 = 132.
int channel(uint32_t v, uint32_t mask)
{
    if (!mask)
        return 0;
    const int width = widthOf(mask);
    const uint32_t raw = (v & mask) >> shiftOf(mask);
    if (width >= 8)
        return int(raw >> (width - 8));
    const uint32_t max = (1u << width) - 1;
    return int((raw * 255 + max / 2) / max);
}

// RLE4 and RLE8 into one index per byte; rows bottom up as the file has them.
bool decodeRle(const Bytes& b, size_t pos, int w, int h, int bpp, std::vector<uint8_t>* out)
{
    // Pixels that the data skips, by a delta or an early end of line, keep index 0.
    out->assign(size_t(w) * size_t(h), 0);
    int x = 0, y = 0;
    while (true) {
        if (!b.has(pos, 2))
            return y > 0; // a missing end marker after the pixels is tolerated
        const uint8_t count = b.u8(pos), value = b.u8(pos + 1);
        pos += 2;
        if (count > 0) {
            for (int i = 0; i < count; ++i, ++x) {
                // In RLE4 a run alternates between the two halves of its byte, high half first: 03
                // 12 gives 1, 2, 1.
                const uint8_t v = bpp == 8 ? value : ((i & 1) ? value & 0x0F : value >> 4);
                // A run may go past the row's end; the excess is dropped and not carried into the
                // next row, which starts only at an end-of-line code.
                if (x < w && y < h)
                    (*out)[size_t(y) * size_t(w) + size_t(x)] = v;
            }
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            if (++y >= h)
                return true;
        } else if (value == 1) { // end of bitmap
            return true;
        } else if (value == 2) { // delta
            if (!b.has(pos, 2))
                return false;
            x += b.u8(pos);
            y += b.u8(pos + 1);
            pos += 2;
            if (y >= h)
                return true;
        } else { // a literal run
            // Literal runs hold at least three pixels, since 0, 1 and 2 are the codes above. They
            // are padded to an even length: five RLE4 pixels take three bytes and one of padding.
            const size_t bytes = bpp == 8 ? value : (size_t(value) + 1) / 2;
            if (!b.has(pos, bytes))
                return false;
            for (int i = 0; i < value; ++i, ++x) {
                const uint8_t byte = b.u8(pos + (bpp == 8 ? size_t(i) : size_t(i) / 2));
                const uint8_t v = bpp == 8 ? byte : ((i & 1) ? byte & 0x0F : byte >> 4);
                if (x < w && y < h)
                    (*out)[size_t(y) * size_t(w) + size_t(x)] = v;
            }
            pos += bytes + (bytes & 1);
        }
    }
}

void put16(QByteArray& a, uint16_t v)
{
    a.append(char(v & 0xFF));
    a.append(char(v >> 8));
}

// Low half first, so the output is little-endian whatever the host: 0x12345678 becomes 78 56 34
// 12.
void put32(QByteArray& a, uint32_t v)
{
    put16(a, uint16_t(v & 0xFFFF));
    put16(a, uint16_t(v >> 16));
}

uint32_t perMetre(int dpiValue)
{
    return dpiValue > 0 ? uint32_t(std::lround(dpiValue / 0.0254)) : 0;
}

// Writes one row as runs and literal stretches, then the end-of-line code. The indices 5 5 5 7 8 9
// become 03 05, then 00 03 07 08 09 with a padding 00, then 00 00.
void encodeRle8Row(const uchar* s, int w, QByteArray* out)
{
    int x = 0;
    while (x < w) {
        int run = 1;
        while (x + run < w && run < 255 && s[x + run] == s[x])
            ++run;
        if (run >= 2) {
            out->append(char(run));
            out->append(char(s[x]));
            x += run;
            continue;
        }
        // A literal stretch up to the next pair of equal pixels.
        int n = 1;
        while (x + n < w && n < 255 && !(x + n + 1 < w && s[x + n] == s[x + n + 1]))
            ++n;
        // One or two pixels cannot be a literal stretch, because those counts mean end of bitmap
        // and delta; they go out as runs of one.
        if (n < 3) {
            for (int i = 0; i < n; ++i) {
                out->append(char(1));
                out->append(char(s[x + i]));
            }
        } else {
            out->append(char(0));
            out->append(char(n));
            out->append(reinterpret_cast<const char*>(s + x), n);
            if (n & 1)
                out->append(char(0));
        }
        x += n;
    }
    out->append(char(0));
    out->append(char(0));
}

// Uses runs alone, with the index in both halves of the byte, so the alternation between halves
// has no effect. A lone pixel costs two bytes.
void encodeRle4Row(const uchar* s, int w, QByteArray* out)
{
    int x = 0;
    while (x < w) {
        int run = 1;
        while (x + run < w && run < 255 && s[x + run] == s[x])
            ++run;
        out->append(char(run));
        out->append(char(((s[x] & 0x0F) << 4) | (s[x] & 0x0F)));
        x += run;
    }
    out->append(char(0));
    out->append(char(0));
}

} // namespace

// Describes the bitmap from its header without reading the pixels, so a truncated picture can pass
// here and still fail in BmpDecode. On failure `info` is left untouched.
short BmpInspect(const Bytes& bytes, bool packed, FileInfo* info)
{
    Header h;
    const short status = parseHeader(bytes, packed, &h);
    if (status != kOk)
        return status;
    info->format = h.format;
    info->bits = short(h.bpp);
    info->width = int(h.width);
    info->height = int(std::llabs(h.height));
    info->xres = h.xres;
    info->yres = h.yres;
    info->compression = h.compression == kRle8 || h.compression == kRle4 ? QStringLiteral("RLE")
        : h.compression == kRgb                                          ? QStringLiteral("Uncompressed")
                                                                         : QStringLiteral("Bit fields");
    return kOk;
}

// Decodes up to 8 bits into one index per byte and deeper pixels into a direct-colour image. `out`
// is set only on success.
short BmpDecode(const Bytes& b, bool packed, Picture* out)
{
    Header h;
    const short status = parseHeader(b, packed, &h);
    if (status != kOk)
        return status;
    const int w = int(h.width);
    const int rows = int(std::llabs(h.height));
    const bool topDown = h.height < 0;
    QImage image;
    const int bits = h.bpp;
    if (h.bpp <= 8) {
        image = QImage(w, rows, QImage::Format_Indexed8);
        if (image.isNull())
            return kErrNoMemory;
        QVector<QRgb> table;
        for (int i = 0; i < h.paletteEntries; ++i) {
            const size_t e = h.paletteOffset + size_t(i) * size_t(h.entrySize);
            table << qRgb(b.u8(e + 2), b.u8(e + 1), b.u8(e));
        }
        const int full = 1 << h.bpp;
        while (table.size() < full) // indices beyond a short table show black
            table << qRgb(0, 0, 0);
        image.setColorTable(table);
        if (h.compression == kRle8 || h.compression == kRle4) {
            std::vector<uint8_t> pixels;
            if (!decodeRle(b, h.pixelOffset, w, rows, h.bpp, &pixels))
                return kErrFileRead;
            // decodeRle returns the rows in file order, so a bottom-up picture is turned over
            // here.
            for (int y = 0; y < rows; ++y)
                std::memcpy(image.scanLine(topDown ? y : rows - 1 - y), pixels.data() + size_t(y) * size_t(w),
                    size_t(w));
        } else {
            // Rows are padded to four bytes: ten pixels of 4 bits need five bytes and take eight.
            // The last row is checked without its padding, so data that ends right after the last
            // pixel is accepted.
            const size_t stride = ((size_t(w) * size_t(h.bpp) + 31) / 32) * 4;
            const size_t last = (size_t(w) * size_t(h.bpp) + 7) / 8;
            if (!b.has(h.pixelOffset, stride * size_t(rows - 1) + last))
                return kErrFileRead;
            const int mask = (1 << h.bpp) - 1;
            for (int y = 0; y < rows; ++y) {
                const uint8_t* s = b.data + h.pixelOffset + stride * size_t(y);
                uchar* d = image.scanLine(topDown ? y : rows - 1 - y);
                for (int x = 0; x < w; ++x) {
                    const size_t bit = size_t(x) * size_t(h.bpp);
                    // The leftmost pixel sits in the highest bits: at 4 bits, pixel 0 is shifted
                    // by 4 and pixel 1 by 0.
                    d[x] = uchar((s[bit / 8] >> (8 - h.bpp - int(bit % 8))) & mask);
                }
            }
        }
    } else {
        const int bytesPerPixel = h.bpp / 8;
        const size_t stride = ((size_t(w) * size_t(h.bpp) + 31) / 32) * 4;
        if (!b.has(h.pixelOffset, stride * size_t(rows - 1) + size_t(w) * size_t(bytesPerPixel)))
            return kErrFileRead;
        const bool alpha = h.bpp == 32 && h.masks[3] != 0;
        // The two usual 16-bit layouts match a QImage format and are copied row by row; other
        // masks are expanded to 32 bits through channel().
        const bool plain555
            = h.bpp == 16 && h.masks[0] == 0x7C00 && h.masks[1] == 0x03E0 && h.masks[2] == 0x001F;
        const bool plain565
            = h.bpp == 16 && h.masks[0] == 0xF800 && h.masks[1] == 0x07E0 && h.masks[2] == 0x001F;
        // Here the fourth byte is ignored and the pixels come out opaque; with an alpha mask they
        // take the masked path below.
        const bool plain32 = h.bpp == 32
            && (h.compression == kRgb
                || (h.masks[0] == 0xFF0000 && h.masks[1] == 0xFF00 && h.masks[2] == 0xFF && !alpha));
        QImage::Format fmt = h.bpp == 24 ? QImage::Format_RGB888
            : plain555                   ? QImage::Format_RGB555
            : plain565                   ? QImage::Format_RGB16
            : h.bpp == 16                ? QImage::Format_RGB32
            : alpha                      ? QImage::Format_ARGB32
                                         : QImage::Format_RGB32;
        image = QImage(w, rows, fmt);
        if (image.isNull())
            return kErrNoMemory;
        for (int y = 0; y < rows; ++y) {
            const uint8_t* s = b.data + h.pixelOffset + stride * size_t(y);
            uchar* d = image.scanLine(topDown ? y : rows - 1 - y);
            if (h.bpp == 24) {
                for (int x = 0; x < w; ++x) {
                    d[3 * x] = s[3 * x + 2];
                    d[3 * x + 1] = s[3 * x + 1];
                    d[3 * x + 2] = s[3 * x];
                }
            } else if (plain555 || plain565) {
                std::memcpy(d, s, size_t(w) * 2);
            } else if (plain32) {
                QRgb* p = reinterpret_cast<QRgb*>(d);
                for (int x = 0; x < w; ++x)
                    p[x] = qRgb(s[4 * x + 2], s[4 * x + 1], s[4 * x]);
            } else {
                QRgb* p = reinterpret_cast<QRgb*>(d);
                for (int x = 0; x < w; ++x) {
                    const uint32_t v = h.bpp == 16
                        ? uint32_t(s[2 * x] | (s[2 * x + 1] << 8))
                        : uint32_t(s[4 * x] | (s[4 * x + 1] << 8) | (s[4 * x + 2] << 16)
                            | (uint32_t(s[4 * x + 3]) << 24));
                    p[x] = qRgba(channel(v, h.masks[0]), channel(v, h.masks[1]), channel(v, h.masks[2]),
                        alpha ? channel(v, h.masks[3]) : 255);
                }
            }
        }
    }
    Picture p = MakePicture(image, bits);
    if (p.isNull())
        return kErrNoMemory;
    // MakePicture gets only the pixels and the depth, so the resolution is added afterwards.
    p.xres = h.xres;
    p.yres = h.yres;
    *out = p;
    return kOk;
}

// Writes format 14 with the core header, 74 with the 64-byte one and others with the 40-byte one.
// Rows are always stored bottom up with a positive height. The pixels are built before the
// headers, which need their size.
short BmpEncode(const Picture& picture, short format, bool packed, QByteArray* out)
{
    const bool os2v1 = format == 14;
    const bool os2v2 = format == 74;
    const bool rleOrFields = format == 84;
    // Depths are rounded up to one that is written: 2 becomes 4, although the decoder also reads
    // 2.
    int bpp = picture.bits <= 1 ? 1 : picture.bits <= 4 ? 4 : picture.bits <= 8 ? 8 : picture.bits;
    if (os2v1 || os2v2) {
        if (bpp == 16 || bpp == 32)
            bpp = 24;
    }
    uint32_t compression = kRgb;
    // Format 84 means RLE or bit fields, so depths with neither, 1 and 24, are refused.
    if (rleOrFields) {
        if (bpp == 4)
            compression = kRle4;
        else if (bpp == 8)
            compression = kRle8;
        else if (bpp == 16 || bpp == 32)
            compression = kBitFields;
        else
            return kErrBitsNotSupported;
    }
    Picture src = picture;
    if (bpp <= 8)
        src = MakePicture(picture.image, 8); // one index per byte
    else if (bpp == 24)
        src = MakePicture(picture.image, 24);
    else if (bpp == 16 && compression == kRgb && src.image.format() != QImage::Format_RGB555)
        src.image = src.image.convertToFormat(QImage::Format_RGB555);
    if (src.isNull())
        return kErrNoMemory;
    const int w = src.image.width();
    const int h = src.image.height();
    // The masks must describe the 16-bit words exactly as the image holds them, since the rows are
    // copied unchanged.
    const bool fields565
        = compression == kBitFields && bpp == 16 && src.image.format() == QImage::Format_RGB16;
    const uint32_t masks[3] = {bpp == 32 ? 0xFF0000u
            : fields565                  ? 0xF800u
                                         : 0x7C00u,
        bpp == 32       ? 0xFF00u
            : fields565 ? 0x07E0u
                        : 0x03E0u,
        bpp == 32 ? 0xFFu : 0x1Fu};

    QByteArray pal;
    int entries = 0;
    if (bpp <= 8) {
        const QVector<QRgb> table = src.image.colorTable();
        // The table is always full, padded with black. A packed core header has neither a count
        // nor an offset, and parseHeader assumes a full table there.
        entries = 1 << bpp;
        for (int i = 0; i < entries; ++i) {
            const QRgb c = i < table.size() ? table[i] : qRgb(0, 0, 0);
            pal.append(char(qBlue(c)));
            pal.append(char(qGreen(c)));
            pal.append(char(qRed(c)));
            if (!os2v1)
                pal.append(char(0));
        }
    } else if (compression == kBitFields) {
        // The masks take the palette's place between header and pixels, while `entries` stays 0;
        // parseHeader looks for them there after a 40-byte header.
        for (uint32_t m : masks)
            put32(pal, m);
    }

    QByteArray bits;
    const size_t stride = ((size_t(w) * size_t(bpp) + 31) / 32) * 4;
    if (compression == kRle8 || compression == kRle4) {
        for (int y = h - 1; y >= 0; --y)
            (compression == kRle8 ? encodeRle8Row : encodeRle4Row)(src.image.constScanLine(y), w, &bits);
        bits.append(char(0));
        bits.append(char(1));
    } else {
        bits.resize(qsizetype(stride * size_t(h)));
        // The zeros are needed for the row padding and because pixels below 8 bits are ORed in.
        bits.fill(0);
        for (int y = 0; y < h; ++y) {
            uchar* d = reinterpret_cast<uchar*>(bits.data()) + stride * size_t(h - 1 - y);
            const uchar* s = src.image.constScanLine(y);
            if (bpp <= 8) {
                for (int x = 0; x < w; ++x) {
                    const size_t bit = size_t(x) * size_t(bpp);
                    d[bit / 8] |= uchar((s[x] & ((1 << bpp) - 1)) << (8 - bpp - int(bit % 8)));
                }
            } else if (bpp == 16) {
                std::memcpy(d, s, size_t(w) * 2);
            } else if (bpp == 24) {
                for (int x = 0; x < w; ++x) {
                    d[3 * x] = s[3 * x + 2];
                    d[3 * x + 1] = s[3 * x + 1];
                    d[3 * x + 2] = s[3 * x];
                }
            } else {
                const QRgb* p = reinterpret_cast<const QRgb*>(s);
                for (int x = 0; x < w; ++x) {
                    d[4 * x] = uchar(qBlue(p[x]));
                    d[4 * x + 1] = uchar(qGreen(p[x]));
                    d[4 * x + 2] = uchar(qRed(p[x]));
                    // No alpha mask is written, so transparency is not kept.
                    d[4 * x + 3] = 0;
                }
            }
        }
    }

    QByteArray info;
    if (os2v1) {
        // The core header stores each side in 16 bits.
        if (w > 65535 || h > 65535)
            return kErrImageTooLarge;
        put32(info, 12);
        put16(info, uint16_t(w));
        put16(info, uint16_t(h));
        put16(info, 1);
        put16(info, uint16_t(bpp));
    } else {
        put32(info, os2v2 ? 64 : 40);
        put32(info, uint32_t(w));
        put32(info, uint32_t(h));
        put16(info, 1);
        put16(info, uint16_t(bpp));
        put32(info, compression);
        put32(info, uint32_t(bits.size()));
        put32(info, perMetre(src.xres));
        put32(info, perMetre(src.yres));
        put32(info, uint32_t(entries));
        put32(info, 0);
        // Zeros fill the 40 bytes written so far up to the 64 announced.
        if (os2v2)
            info.append(QByteArray(24, '\0'));
    }
    QByteArray result;
    if (!packed) {
        // File header, information header and palette come before the pixels: 14 + 40 + 1024 =
        // 1078 for a Windows bitmap of 8 bits.
        const uint32_t offBits = uint32_t(14 + info.size() + pal.size());
        result.append("BM");
        put32(result, offBits + uint32_t(bits.size()));
        put32(result, 0);
        put32(result, offBits);
    }
    result += info;
    result += pal;
    result += bits;
    *out = result;
    return kOk;
}

} // namespace orrinda::imaging
