// PCX pictures and their multi-page container (DCX). A 1-bit PCX takes its two
// colours from the header's colour map as they stand; the class over the control
// repairs the maps that would show black on black.
#include "platform/imaging/codecs_p.h"

#include <algorithm>
#include <vector>

namespace orrinda::imaging {

namespace {

// The header's size is also the distance from a page's start to its coded pixels.
constexpr size_t kHeader = 128;
// One four-byte slot per page follows the container's magic number, so the longest table ends 4096
// bytes into the file.
constexpr int kMaxDcxPages = 1023;

// One page's layout, as parse() derives it. bpp and bytesPerLine count for a single plane, while
// bits is the depth of the whole pixel: bpp 8 with 3 planes gives bits 24. A resolution of 0 means
// that the header gave no usable one.
struct Header {
    int bpp = 0, planes = 0, bytesPerLine = 0;
    int width = 0, height = 0;
    int xres = 0, yres = 0;
    int bits = 0;
    bool rle = true;
};

// Checks the header at offset and fills h. On an error h may be partly filled, so callers must
// look at the status first.
short parse(const Bytes& b, size_t offset, Header* h)
{
    // This one check covers every header read below; it also refuses a container's page offset
    // that points past the end of the file.
    if (!b.has(offset, kHeader))
        return kErrFileRead;
    const uint8_t* p = b.data + offset;
    if (p[0] != 0x0A || p[2] > 1)
        return kErrFileFormat;
    h->rle = p[2] == 1;
    h->bpp = p[3];
    const int xmin = b.le16(offset + 4), ymin = b.le16(offset + 6);
    const int xmax = b.le16(offset + 8), ymax = b.le16(offset + 10);
    if (xmax < xmin || ymax < ymin)
        return kErrFileRead;
    // The header's corners are inclusive: 0 to 639 makes a width of 640.
    h->width = xmax - xmin + 1;
    h->height = ymax - ymin + 1;
    const int hdpi = b.le16(offset + 12), vdpi = b.le16(offset + 14);
    // Both values must lie in 1 to 9999, or neither is taken and the resolution stays 0.
    if (hdpi > 0 && vdpi > 0 && hdpi < 10000 && vdpi < 10000) {
        h->xres = hdpi;
        h->yres = vdpi;
    }
    h->planes = p[65];
    h->bytesPerLine = b.le16(offset + 66);
    const int total = h->bpp * h->planes;
    // Three layouts are accepted: one to four planes of single bits, one plane of 2, 4 or 8 bits,
    // and three or four planes of 8 bits. The decoder's loops rely on no others getting through.
    const bool planar1 = h->bpp == 1 && h->planes >= 1 && h->planes <= 4;
    const bool packed = (h->bpp == 2 || h->bpp == 4 || h->bpp == 8) && h->planes == 1;
    const bool rgb = h->bpp == 8 && (h->planes == 3 || h->planes == 4);
    if (!planar1 && !packed && !rgb)
        return kErrFileFormat;
    h->bits = rgb ? (h->planes == 4 ? 32 : 24) : total;
    // A plane's line may be padded but never shorter than its pixels: 100 pixels of 1 bit need at
    // least 13 bytes. The decoder indexes lines by x without further checks because of this.
    if (h->bytesPerLine < (h->width * h->bpp + 7) / 8)
        return kErrFileRead;
    if (!SizeAcceptable(h->width, h->height))
        return kErrImageTooLarge;
    return kOk;
}

// The end of the page's data: the next page of a container, or the file's end.
size_t pageEnd(const Bytes& b, size_t offset)
{
    // The table need not be in order, so the nearest larger offset is sought. With pages at 5000,
    // 1000 and 3000 in a file of 9000 bytes, the page at 1000 ends at 3000 and the one at 5000 at
    // 9000. A file that is no container yields an empty list, and its end is used.
    const QList<uint32_t> pages = DcxPageOffsets(b);
    size_t end = b.size;
    for (uint32_t o : pages)
        if (o > offset && o < end)
            end = o;
    return end;
}

} // namespace

QList<uint32_t> DcxPageOffsets(const Bytes& b)
{
    QList<uint32_t> pages;
    if (!b.has(0, 4) || b.le32(0) != kDcxMagic)
        return pages;
    // Slot 0 is the magic number, so pages count from 1. The table stops at a zero entry, at the
    // page limit or where the file runs out.
    for (int i = 1; i <= kMaxDcxPages && b.has(size_t(i) * 4, 4); ++i) {
        const uint32_t o = b.le32(size_t(i) * 4);
        if (o == 0)
            break;
        pages << o;
    }
    return pages;
}

// Reads the header only, so a picture with damaged pixel data can pass here and still fail in
// PcxDecode. info is untouched on failure.
short PcxInspect(const Bytes& b, size_t offset, FileInfo* info)
{
    Header h;
    const short status = parse(b, offset, &h);
    if (status != kOk)
        return status;
    info->format = 1;
    info->bits = short(h.bits);
    info->width = h.width;
    info->height = h.height;
    info->xres = h.xres;
    info->yres = h.yres;
    info->compression = h.rle ? QStringLiteral("RLE") : QStringLiteral("Uncompressed");
    return kOk;
}

// Unpacks all lines into one buffer, then turns them into indices or colours. out is assigned only
// on success.
short PcxDecode(const Bytes& b, size_t offset, Picture* out)
{
    Header h;
    const short status = parse(b, offset, &h);
    if (status != kOk)
        return status;
    const size_t end = pageEnd(b, offset);
    const size_t lineBytes = size_t(h.bytesPerLine) * size_t(h.planes);
    const size_t total = lineBytes * size_t(h.height);
    // Two bytes of a run give at most 63: data too short for the lines it
    // announces is refused before anything is allocated for them.
    const size_t available = end > offset + kHeader ? end - offset - kHeader : 0;
    // The extra 63 makes up for an odd last byte, which the halving drops.
    if (total > (h.rle ? available / 2 * 63 + 63 : available))
        return kErrFileRead;
    std::vector<uint8_t> data;
    try {
        data.assign(total, 0);
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
    size_t pos = offset + kHeader;
    size_t n = 0;
    // The data is one stream over all lines and planes, so a run that crosses a line's end is
    // accepted.
    while (n < total) {
        if (pos >= end)
            return kErrFileRead;
        const uint8_t c = b.u8(pos++);
        // Two high bits mark a run whose length is in the low six: C5 20 stands for five bytes of
        // 20. Other bytes stand for themselves, as all do in uncompressed data.
        if (h.rle && (c & 0xC0) == 0xC0) {
            if (pos >= end)
                return kErrFileRead;
            const uint8_t v = b.u8(pos++);
            // Cutting the run at the buffer's end keeps an overlong last run from writing past it.
            // A count of 0 writes nothing, but its two bytes are still consumed, so the loop moves
            // on.
            const size_t count = std::min<size_t>(c & 0x3F, total - n);
            std::fill_n(data.begin() + ptrdiff_t(n), count, v);
            n += count;
        } else {
            data[n++] = c;
        }
    }

    QImage image;
    if (h.bits <= 8) {
        image = QImage(h.width, h.height, QImage::Format_Indexed8);
        if (image.isNull())
            return kErrNoMemory;
        QVector<QRgb> table;
        const int entries = 1 << h.bits;
        if (h.bits == 8) {
            // The 256-entry palette after the data, marked by 12.
            if (end >= 769 && end - 769 >= offset + kHeader && b.u8(end - 769) == 0x0C) {
                for (int i = 0; i < 256; ++i) {
                    // The colours start one byte after the marker, counted back from the end of
                    // this page rather than of the whole file.
                    const size_t e = end - 768 + size_t(i) * 3;
                    table << qRgb(b.u8(e), b.u8(e + 1), b.u8(e + 2));
                }
            } else {
                table = GreyRamp(256);
            }
        } else {
            // Up to 4 bits the colours come from the header's own map, 16 entries of three bytes
            // from byte 16 on.
            for (int i = 0; i < entries && i < 16; ++i) {
                const size_t e = offset + 16 + size_t(i) * 3;
                table << qRgb(b.u8(e), b.u8(e + 1), b.u8(e + 2));
            }
        }
        image.setColorTable(table);
        for (int y = 0; y < h.height; ++y) {
            const uint8_t* line = data.data() + lineBytes * size_t(y);
            uchar* d = image.scanLine(y);
            for (int x = 0; x < h.width; ++x) {
                int v = 0;
                // Each plane gives one bit of the index, plane 0 the lowest. Pixel 10 is in byte 1
                // of each plane's line, shifted down by 5.
                if (h.bpp == 1) {
                    for (int p = 0; p < h.planes; ++p)
                        v |= ((line[size_t(p) * size_t(h.bytesPerLine) + size_t(x / 8)] >> (7 - x % 8)) & 1)
                            << p;
                } else {
                    // Packed pixels start at the high bits: at 4 bits, pixel 3 begins at bit 12,
                    // so byte 1 is shifted by 0 and masked with 15.
                    const size_t bit = size_t(x) * size_t(h.bpp);
                    v = (line[bit / 8] >> (8 - h.bpp - int(bit % 8))) & ((1 << h.bpp) - 1);
                }
                d[x] = uchar(v);
            }
        }
    } else {
        image = QImage(h.width, h.height, h.planes == 4 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (image.isNull())
            return kErrNoMemory;
        for (int y = 0; y < h.height; ++y) {
            const uint8_t* line = data.data() + lineBytes * size_t(y);
            QRgb* d = reinterpret_cast<QRgb*>(image.scanLine(y));
            // A line holds all its reds, then the greens, the blues and perhaps the alphas, each
            // part bytesPerLine long.
            const size_t bpl = size_t(h.bytesPerLine);
            for (int x = 0; x < h.width; ++x)
                d[x] = qRgba(line[size_t(x)], line[bpl + size_t(x)], line[2 * bpl + size_t(x)],
                    h.planes == 4 ? line[3 * bpl + size_t(x)] : 255);
        }
    }
    Picture p = MakePicture(image, h.bits);
    if (p.isNull())
        return kErrNoMemory;
    p.xres = h.xres;
    p.yres = h.yres;
    *out = p;
    return kOk;
}

short PcxEncode(const Picture& picture, QByteArray* out)
{
    // Depths of 2 to 4 bits are written as four one-bit planes, 5 to 8 as indexed bytes, and
    // anything deeper as three colour planes, which drops alpha.
    int bpp = 8, planes = 1, bits = 8;
    if (picture.bits == 1) {
        bpp = 1;
        bits = 1;
    } else if (picture.bits <= 4) {
        bpp = 1;
        planes = 4;
        bits = 4;
    } else if (picture.bits > 8) {
        planes = 3;
        bits = 24;
    }
    // The pixel loop below reads one index byte or three colour bytes per pixel, whatever the
    // depth being written.
    const Picture src = bits <= 8 ? MakePicture(picture.image, 8) : MakePicture(picture.image, 24);
    if (src.isNull())
        return kErrNoMemory;
    const int w = src.image.width();
    const int h = src.image.height();
    if (w > 65535 || h > 65535)
        return kErrImageTooLarge;
    // Rounded up to an even count: 100 pixels of 1 bit take 13 bytes, stored as 14.
    const int bytesPerLine = ((w * bpp + 7) / 8 + 1) & ~1;
    QByteArray head(int(kHeader), '\0');
    auto put16 = [&](int at, int v) {
        head[at] = char(v & 0xFF);
        head[at + 1] = char((v >> 8) & 0xFF);
    };
    head[0] = 0x0A;
    head[1] = 5;
    head[2] = 1;
    head[3] = char(bpp);
    // The upper left corner stays at the zeros the header was filled with, so the lower right one
    // is the size less one.
    put16(8, w - 1);
    put16(10, h - 1);
    put16(12, std::clamp(picture.xres, 0, 65535));
    put16(14, std::clamp(picture.yres, 0, 65535));
    const QVector<QRgb> table = bits <= 8 ? src.image.colorTable() : QVector<QRgb>();
    for (int i = 0; i < 16 && bits <= 4; ++i) {
        const QRgb c = i < table.size() ? table[i] : qRgb(0, 0, 0);
        head[16 + 3 * i] = char(qRed(c));
        head[17 + 3 * i] = char(qGreen(c));
        head[18 + 3 * i] = char(qBlue(c));
    }
    head[65] = char(planes);
    put16(66, bytesPerLine);
    put16(68, 1);

    QByteArray body;
    std::vector<uint8_t> line(size_t(bytesPerLine) * size_t(planes));
    for (int y = 0; y < h; ++y) {
        // Bits are only ever set below, so the last line's must be cleared; this also keeps the
        // padding zero.
        std::fill(line.begin(), line.end(), 0);
        const uchar* s = src.image.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            if (bits == 1) {
                if (s[x] & 1)
                    line[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
            } else if (bits == 4) {
                for (int p = 0; p < 4; ++p)
                    if ((s[x] >> p) & 1)
                        line[size_t(p) * size_t(bytesPerLine) + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
            } else if (bits == 8) {
                line[size_t(x)] = s[x];
            } else {
                for (int p = 0; p < 3; ++p)
                    line[size_t(p) * size_t(bytesPerLine) + size_t(x)] = s[3 * x + p];
            }
        }
        // Runs never cross a plane's line.
        for (int p = 0; p < planes; ++p) {
            const uint8_t* l = line.data() + size_t(p) * size_t(bytesPerLine);
            int x = 0;
            while (x < bytesPerLine) {
                int run = 1;
                // The count has six bits, hence the limit of 63: 100 equal bytes become a run of
                // 63 and one of 37.
                while (x + run < bytesPerLine && run < 63 && l[x + run] == l[x])
                    ++run;
                // A single byte with both high bits set would be read back as a count, so it is
                // written as a run of one: C5 becomes C1 C5.
                if (run > 1 || (l[x] & 0xC0) == 0xC0)
                    body.append(char(0xC0 | run));
                body.append(char(l[x]));
                x += run;
            }
        }
    }
    QByteArray result = head + body;
    // The marker and 768 colour bytes must come last, since the decoder looks for them 769 bytes
    // before the end. Unused entries are black.
    if (bits == 8) {
        result.append(char(0x0C));
        for (int i = 0; i < 256; ++i) {
            const QRgb c = i < table.size() ? table[i] : qRgb(0, 0, 0);
            result.append(char(qRed(c)));
            result.append(char(qGreen(c)));
            result.append(char(qBlue(c)));
        }
    }
    *out = result;
    return kOk;
}

} // namespace orrinda::imaging
