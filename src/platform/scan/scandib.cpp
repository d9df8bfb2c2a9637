/*
 * Converts between scanner frames and packed DIBs in memory. MakePackedDib first checks the frames
 * and settles size and depth, then allocates the block, writes header and palette, and copies the
 * samples bottom-up. One SampleReader per frame hides sample depth and channel layout from the
 * copying loops; it checks no bounds, so checkFrame and rowsOf must have limited width and height
 * beforehand. ReadDibInfo goes the other way and recomputes the layout from a header with the same
 * row and palette rules.
 */
#include "platform/scan/scandib.h"

#include <QtEndian>
#include <array>
#include <cstring>

namespace {

constexpr int kHeaderSize = 40;

void put16(uchar* p, quint16 v)
{
    qToLittleEndian(v, p);
}
void put32(uchar* p, quint32 v)
{
    qToLittleEndian(v, p);
}

// Returns false so that a check can report and leave in one statement.
bool fail(QString* error, const char* text)
{
    if (error)
        *error = QString::fromLatin1(text);
    return false;
}

// The counterpart of fail() for functions that return a DIB; the empty array marks the failure.
QByteArray refuse(QString* error, const char* text)
{
    fail(error, text);
    return {};
}

// Reads one sample of a frame as an 8-bit value (0 = none, 255 = full).
struct SampleReader {
    const uchar* data;
    int bytesPerLine;
    int depth;
    int channels;

    uchar operator()(int row, int x, int channel) const
    {
        const uchar* line = data + qint64(row) * bytesPerLine;
        // Counts samples, not bytes. For 1-bit RGB, x = 3 and channel 1 give sample 10, which is
        // byte 1, bit 5, because the leftmost sample sits in the highest bit.
        const qint64 index = qint64(x) * channels + channel;
        switch (depth) {
        case 1:
            return (line[index / 8] >> (7 - index % 8)) & 1 ? 255 : 0;
        case 8:
            return line[index];
        default: {
            quint16 v;
            // Copied rather than read through a cast pointer, as the line may start at an odd
            // address. A sample of 0xABCD becomes 0xAB.
            std::memcpy(&v, line + index * 2, 2); // host byte order
            return uchar(v >> 8);
        }
        }
    }
};

bool checkFrame(const ScanFrame& f, int channels, QString* error)
{
    if (f.depth != 1 && f.depth != 8 && f.depth != 16)
        return fail(error, "unsupported sample depth");
    if (f.pixelsPerLine <= 0 || f.bytesPerLine <= 0)
        return fail(error, "empty line");
    // Bits rounded up to whole bytes: 10 pixels of 1-bit RGB are 30 bits and need 4 bytes. The
    // 64-bit product keeps very wide lines from overflowing.
    const qint64 needed = (qint64(f.pixelsPerLine) * channels * f.depth + 7) / 8;
    if (f.bytesPerLine < needed)
        return fail(error, "line shorter than its pixels");
    return true;
}

int rowsOf(const ScanFrame& f)
{
    // Divides by bytesPerLine, so checkFrame must have passed first. A last line cut short is
    // dropped: 1000 bytes at 300 per line make 3 rows. An announced line count can lower this
    // number but not raise it.
    const qint64 complete = f.data.size() / f.bytesPerLine;
    return int(f.lines >= 0 ? qMin<qint64>(f.lines, complete) : complete);
}

} // namespace

QByteArray MakePackedDib(const std::vector<ScanFrame>& frames, int dotsPerInch, QString* error)
{
    // Which frame holds which colour: one grey or RGB frame, or three planes.
    const ScanFrame* planes[3] = {nullptr, nullptr, nullptr};
    bool grey = false;
    if (frames.size() == 1) {
        const ScanFrame& f = frames.front();
        if (f.format != SCAN_FRAME_GRAY && f.format != SCAN_FRAME_RGB)
            return refuse(error, "single frame of one colour");
        grey = f.format == SCAN_FRAME_GRAY;
        if (!checkFrame(f, grey ? 1 : 3, error))
            return {};
    } else if (frames.size() == 3) {
        for (const ScanFrame& f : frames) {
            // Red, green and blue become 0, 1 and 2. A slot already taken means a colour came
            // twice, so three accepted frames are sure to fill the three slots.
            const int c = f.format - SCAN_FRAME_RED;
            if (c < 0 || c > 2 || planes[c])
                return refuse(error, "three frames that are not red, green and blue");
            if (!checkFrame(f, 1, error))
                return {};
            // Line counts and line lengths in bytes may differ between the planes: the height is
            // cut to the shortest below, and each plane is read with its own bytesPerLine.
            if (f.pixelsPerLine != frames[0].pixelsPerLine || f.depth != frames[0].depth)
                return refuse(error, "colour planes of different sizes");
            planes[c] = &f;
        }
    } else {
        return refuse(error, "a page needs one or three frames");
    }

    const ScanFrame& first = frames.front();
    const int width = first.pixelsPerLine;
    int height = rowsOf(first);
    for (const ScanFrame& f : frames)
        height = qMin(height, rowsOf(f));
    if (height <= 0)
        return refuse(error, "no complete line");

    // Grey samples of 16 bits also end as 8-bit pixels.
    const int bitCount = grey ? (first.depth == 1 ? 1 : 8) : 24;
    const int paletteEntries = bitCount == 1 ? 2 : bitCount == 8 ? 256 : 0;
    // Rows are padded to four bytes: 10 pixels at 24 bits are 240 bits, which gives 32 bytes.
    const qint64 stride = (qint64(bitCount) * width + 31) / 32 * 4;
    // Tested before the allocation; the limit covers the pixel rows without header and palette.
    if (stride * height > kMaxScanDibBytes)
        return refuse(error, "page too large");
    const qint64 pixelOffset = kHeaderSize + 4 * paletteEntries;

    // The zero fill matters: the 1-bit loop only sets bits, and the row padding and the fourth
    // palette bytes are not written later.
    QByteArray dib(pixelOffset + stride * height, '\0');
    uchar* out = reinterpret_cast<uchar*>(dib.data());
    // Dots per inch times 10000/254, rounded: 300 dpi gives 11811 per metre. An unknown resolution
    // is written as 0.
    const quint32 pelsPerMeter = dotsPerInch > 0 ? quint32((dotsPerInch * 10000 + 127) / 254) : 0;
    put32(out + 0, kHeaderSize);
    put32(out + 4, quint32(width));
    put32(out + 8, quint32(height)); // positive: rows bottom-up
    put16(out + 12, 1);
    put16(out + 14, quint16(bitCount));
    put32(out + 16, 0); // uncompressed
    put32(out + 20, quint32(stride * height));
    put32(out + 24, pelsPerMeter);
    put32(out + 28, pelsPerMeter);
    put32(out + 32, 0);
    put32(out + 36, 0);
    for (int i = 0; i < paletteEntries; ++i) {
        // Two entries give 0 and 255, that is black and white; 256 entries give the grey ramp.
        const uchar v = paletteEntries == 2 ? uchar(i * 255) : uchar(i);
        uchar* e = out + kHeaderSize + 4 * i;
        e[0] = e[1] = e[2] = v;
    }

    uchar* pixels = out + pixelOffset;
    if (grey) {
        const SampleReader read{
            reinterpret_cast<const uchar*>(first.data.constData()), first.bytesPerLine, first.depth, 1};
        for (int y = 0; y < height; ++y) {
            // Scanner row 0 is the top of the page and goes to the last row of the DIB.
            uchar* row = pixels + (height - 1 - y) * stride;
            if (bitCount == 1) {
                // The scanner sets a bit for black; palette entry 1 is white.
                for (int x = 0; x < width; ++x)
                    if (!read(y, x, 0))
                        row[x / 8] |= uchar(0x80 >> (x % 8));
            } else {
                for (int x = 0; x < width; ++x)
                    row[x] = read(y, x, 0);
            }
        }
    } else if (!planes[0]) {
        // No plane was recorded, so this is the single interleaved frame. A DIB pixel is stored as
        // blue, green, red, hence the reversed channels.
        const SampleReader read{
            reinterpret_cast<const uchar*>(first.data.constData()), first.bytesPerLine, first.depth, 3};
        for (int y = 0; y < height; ++y) {
            uchar* row = pixels + (height - 1 - y) * stride;
            for (int x = 0; x < width; ++x) {
                row[3 * x + 0] = read(y, x, 2);
                row[3 * x + 1] = read(y, x, 1);
                row[3 * x + 2] = read(y, x, 0);
            }
        }
    } else {
        std::array<SampleReader, 3> read;
        for (int c = 0; c < 3; ++c)
            read[c] = {reinterpret_cast<const uchar*>(planes[c]->data.constData()), planes[c]->bytesPerLine,
                planes[c]->depth, 1};
        for (int y = 0; y < height; ++y) {
            uchar* row = pixels + (height - 1 - y) * stride;
            for (int x = 0; x < width; ++x) {
                row[3 * x + 0] = read[2](y, x, 0);
                row[3 * x + 1] = read[1](y, x, 0);
                row[3 * x + 2] = read[0](y, x, 0);
            }
        }
    }
    return dib;
}

bool ReadDibInfo(const QByteArray& dib, DibInfo* info)
{
    if (dib.size() < kHeaderSize)
        return false;
    const uchar* p = reinterpret_cast<const uchar*>(dib.constData());
    if (qFromLittleEndian<quint32>(p) != kHeaderSize)
        return false;
    const qint32 width = qFromLittleEndian<qint32>(p + 4);
    const qint32 height = qFromLittleEndian<qint32>(p + 8);
    const int bitCount = qFromLittleEndian<quint16>(p + 14);
    const quint32 used = qFromLittleEndian<quint32>(p + 32);
    // INT32_MIN has no positive counterpart, so it must be refused before the sign is removed
    // below.
    if (width <= 0 || height == 0 || height == INT32_MIN || bitCount == 0 || bitCount > 32 || used > 256)
        return false;
    DibInfo r;
    r.width = width;
    // A negative height marks a top-down DIB; only the size is passed on, not the direction.
    r.height = height < 0 ? -height : height;
    r.bitCount = bitCount;
    // For 1 and 8 bits the full palette is assumed whatever the header's count says; other depths
    // use that count.
    r.paletteEntries = bitCount == 1 ? 2 : bitCount == 8 ? 256 : int(used);
    r.rowBytes = (qint64(bitCount) * width + 31) / 32 * 4;
    r.pixelOffset = kHeaderSize + 4 * r.paletteEntries;
    // Extra bytes after the rows are accepted, missing ones are not. *info is written only once
    // the checks have passed.
    if (r.pixelOffset + r.rowBytes * r.height > dib.size())
        return false;
    if (info)
        *info = r;
    return true;
}
