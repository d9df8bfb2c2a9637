// PNG through libpng. Palette and grey pictures of 1, 2, 4 and 8 bits stay what
// they are; 16-bit samples are reduced to 8.
#include "platform/imaging/codecs_p.h"

#include <QThread>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <png.h>
#include <thread>
#include <vector>
#include <zlib.h>

namespace orrinda::imaging {

namespace {

// Reads PNG headers and pixels through libpng and writes pictures back as PNG, with memory on both
// sides: Reader is the cursor over the input, a QByteArray takes the output. An error in libpng
// comes back as a long jump to the setjmp of the running function, so what changes after that
// setjmp and is needed later lives on the heap in DecodeState or EncodeState. PngEncode has two
// ways out: big 8-bit palette pictures are put together by encodeIndexedInBands with zlib and
// threads, and the rest, or a failed banded attempt, goes row by row through libpng.
constexpr qint64 kFastDeflatePixels = 512 * 512;
// Palette pictures larger than this (video frames) are deflated in bands side by side.
constexpr qint64 kBandedDeflatePixels = 1 << 20;

struct Reader {
    const Bytes* bytes;
    size_t pos;
};

// libpng's read callback has no way to report a short read, so it either delivers exactly count
// bytes or leaves through png_error. That call does not return, so the copy below runs just for
// ranges that has() accepted.
void readData(png_structp png, png_bytep out, png_size_t count)
{
    auto* r = static_cast<Reader*>(png_get_io_ptr(png));
    if (!r->bytes->has(r->pos, count))
        png_error(png, "truncated");
    std::copy_n(r->bytes->data + r->pos, count, out);
    r->pos += count;
}

void writeData(png_structp png, png_bytep data, png_size_t count)
{
    auto* out = static_cast<QByteArray*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), qsizetype(count));
}

void flushData(png_structp) { }
void warningSink(png_structp, png_const_charp) { }
// libpng requires that an error handler does not return. This one drops the message and jumps to
// the setjmp of the function that made the call, which cleans up and picks the error code.
void errorSink(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

// An inch is 0.0254 m, so 2835 pixels per metre give 72.009, rounded to 72, and 3780 give 96.
int dpiOf(png_uint_32 perMetre)
{
    return int(std::lround(perMetre * 0.0254));
}

struct Header {
    png_uint_32 width = 0, height = 0;
    int depth = 0, colorType = 0, interlace = 0;
};

// Gives the depth of the picture in memory, not in the file: 16-bit grey counts as 8 and 16-bit
// RGB as 24, because decodeInto strips the low bytes. Grey with alpha and RGBA both end in the
// default case as 32.
short bitsOf(const Header& h)
{
    switch (h.colorType) {
    case PNG_COLOR_TYPE_PALETTE:
        return short(h.depth);
    case PNG_COLOR_TYPE_GRAY:
        return short(std::min(h.depth, 8));
    case PNG_COLOR_TYPE_RGB:
        return 24;
    default:
        return 32;
    }
}

} // namespace

// Stops after the chunks in front of the image data, so no pixel is inflated. The fields of info
// are first written after png_read_info has succeeded, and the resolution stays as the caller left
// it when the file names none in metres.
short PngInspect(const Bytes& bytes, FileInfo* info)
{
    Reader reader{&bytes, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, errorSink, warningSink);
    if (!png)
        return kErrNoMemory;
    png_infop pinfo = png_create_info_struct(png);
    if (!pinfo) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return kErrNoMemory;
    }
    // An error in a later libpng call returns here a second time with a non-zero value. png and
    // pinfo were set before the setjmp and are not changed between it and such a jump, so they are
    // still valid for the cleanup.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &pinfo, nullptr);
        return kErrFileRead;
    }
    png_set_read_fn(png, &reader, readData);
    png_set_user_limits(png, kMaxSide, kMaxSide);
    png_read_info(png, pinfo);
    Header h;
    png_get_IHDR(png, pinfo, &h.width, &h.height, &h.depth, &h.colorType, &h.interlace, nullptr, nullptr);
    info->format = 75;
    info->bits = bitsOf(h);
    info->width = int(h.width);
    info->height = int(h.height);
    png_uint_32 rx = 0, ry = 0;
    int unit = 0;
    // Without the metre unit, pHYs gives just the shape of a pixel, from which no dpi can be
    // worked out.
    if (png_get_pHYs(png, pinfo, &rx, &ry, &unit) && unit == PNG_RESOLUTION_METER) {
        info->xres = dpiOf(rx);
        info->yres = dpiOf(ry);
    }
    info->compression = QStringLiteral("Deflate");
    png_destroy_read_struct(&png, &pinfo, nullptr);
    return kOk;
}

namespace {

// What a decode changes after its setjmp, reached through an unchanging pointer.
struct DecodeState {
    QImage image;
    // One pointer per picture row into the pixels of image; they hold as long as image is neither
    // replaced nor detached.
    std::vector<png_bytep> rows;
    // Set right before decodeInto raises an error of its own. If it is still kOk at the jump,
    // libpng found the fault and the result is kErrFileRead.
    short status = kOk;
    short bits = 0;
    bool pixelsRead = false; // a broken chunk after the pixels costs nothing
    png_structp png = nullptr;
    png_infop info = nullptr;
};

// Takes over s->png and s->info and destroys them on both ways out, by error or by success. *out
// is written on success alone, so a failed decode leaves the caller's picture as it was.
short decodeInto(const Bytes& bytes, Picture* out, DecodeState* s)
{
    Reader reader{&bytes, 0};
    if (setjmp(png_jmpbuf(s->png))) {
        png_destroy_read_struct(&s->png, &s->info, nullptr);
        // Once the rows are complete, an error in png_read_end still yields a picture. A file that
        // breaks off before its IEND chunk ends up here and returns kOk, with a resolution of 0.
        if (!s->pixelsRead)
            return s->status != kOk ? s->status : short(kErrFileRead);
        out->image = s->image;
        out->bits = s->bits;
        out->xres = out->yres = 0;
        return kOk;
    }
    png_structp png = s->png;
    png_infop pinfo = s->info;
    png_set_read_fn(png, &reader, readData);
    png_set_user_limits(png, kMaxSide, kMaxSide);
    // Limits what one chunk may take in memory to 8 MiB. It has to be set before png_read_info,
    // which already reads and stores chunks.
    png_set_chunk_malloc_max(png, 8 * 1024 * 1024);
    png_read_info(png, pinfo);
    Header h;
    png_get_IHDR(png, pinfo, &h.width, &h.height, &h.depth, &h.colorType, &h.interlace, nullptr, nullptr);
    // The user limits above bound each side alone; this check looks at width and height together,
    // before the image is allocated.
    if (!SizeAcceptable(h.width, h.height)) {
        s->status = kErrImageTooLarge;
        png_error(png, "too large");
    }
    s->bits = bitsOf(h);
    QImage::Format fmt = QImage::Format_ARGB32;
    if (h.depth == 16)
        png_set_strip_16(png);
    // Packing spreads samples of 1, 2 or 4 bits to one byte each without scaling them: a 2-bit 3
    // stays 3. That is what Indexed8 needs, as the value is then looked up in the colour table.
    if (h.colorType == PNG_COLOR_TYPE_PALETTE || h.colorType == PNG_COLOR_TYPE_GRAY) {
        if (h.depth < 8)
            png_set_packing(png);
        fmt = QImage::Format_Indexed8;
    } else if (h.colorType == PNG_COLOR_TYPE_RGB) {
        fmt = QImage::Format_RGB888;
    } else {
        if (h.colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
            png_set_gray_to_rgb(png);
        png_set_bgr(png); // QImage's 32-bit layout is B, G, R, A in memory
    }
    if (h.interlace != PNG_INTERLACE_NONE)
        png_set_interlace_handling(png);
    // Works out the row layout from the transformations requested above, so it must follow all of
    // them and precede the reading of rows. The rows then have 1, 3 or 4 bytes per pixel, matching
    // fmt.
    png_read_update_info(png, pinfo);
    s->image = QImage(int(h.width), int(h.height), fmt);
    // Raising the error through png_error leads to the one cleanup at the setjmp instead of a
    // second copy of it here.
    if (s->image.isNull()) {
        s->status = kErrNoMemory;
        png_error(png, "no memory");
    }
    if (fmt == QImage::Format_Indexed8) {
        // 16-bit grey would give 65536 entries here. Its samples have been cut to 8 bits, hence
        // the limit of 256 for the ramp.
        const int entries = 1 << h.depth;
        QVector<QRgb> table;
        if (h.colorType == PNG_COLOR_TYPE_GRAY) {
            table = GreyRamp(std::min(entries, 256));
        } else {
            png_colorp palette = nullptr;
            int count = 0;
            if (png_get_PLTE(png, pinfo, &palette, &count))
                for (int i = 0; i < count && i < entries; ++i)
                    table << qRgb(palette[i].red, palette[i].green, palette[i].blue);
            // Indices beyond a short palette show black instead of reading past it.
            while (table.size() < entries)
                table << qRgb(0, 0, 0);
        }
        s->image.setColorTable(table);
    }
    // QImage pads its scan lines to four bytes, so libpng gets a pointer for every row rather than
    // one block. An interlaced file goes over the same rows in several passes, which is why they
    // must all be there at once.
    s->rows.resize(h.height);
    for (png_uint_32 y = 0; y < h.height; ++y)
        s->rows[y] = s->image.scanLine(int(y));
    png_read_image(png, s->rows.data());
    // Must stay between the two calls: set earlier, a half-read picture would pass as whole; set
    // later, damage behind the pixels would lose the picture.
    s->pixelsRead = true;
    png_read_end(png, nullptr);
    png_uint_32 rx = 0, ry = 0;
    int unit = 0;
    // The values are copied out before the destroy call below frees the info struct they come
    // from.
    const bool dpi = png_get_pHYs(png, pinfo, &rx, &ry, &unit) && unit == PNG_RESOLUTION_METER;
    png_destroy_read_struct(&s->png, &s->info, nullptr);
    // No library call can jump back from here on.
    out->image = s->image;
    out->bits = s->bits;
    out->xres = dpi ? dpiOf(rx) : 0;
    out->yres = dpi ? dpiOf(ry) : 0;
    return kOk;
}

// Buffers that grow after the setjmp in PngEncode. They sit behind a pointer set before it, so
// they are intact after a jump and freed by the unique_ptr.
struct EncodeState {
    QByteArray bytes;
    std::vector<png_byte> row;
    std::vector<png_color> palette;
};

// A chunk of a PNG file: length, type, data and the CRC of type and data.
void appendChunk(QByteArray* out, const char type[4], const uchar* data, qsizetype size)
{
    // The length counts the data alone, while the CRC also covers the type. An IHDR with 13 data
    // bytes thus takes 8 + 13 + 4 = 25 bytes, and an IEND without data takes 12.
    uchar head[8];
    qToBigEndian<quint32>(quint32(size), head);
    std::memcpy(head + 4, type, 4);
    out->append(reinterpret_cast<const char*>(head), 8);
    out->append(reinterpret_cast<const char*>(data), size);
    uLong crc = crc32(0L, head + 4, 4);
    if (size > 0) // a null buffer would start the sum afresh
        crc = crc32_z(crc, data, z_size_t(size));
    uchar tail[4];
    qToBigEndian<quint32>(quint32(crc), tail);
    out->append(reinterpret_cast<const char*>(tail), 4);
}

// One band of rows of an 8-bit picture as raw deflate data (each row behind
// its filter byte 0, "none"), ended by a flush to a byte boundary or, for the
// last band, by the final block; and the Adler-32 of the band's bytes.
struct DeflatedBand {
    QByteArray bytes;
    uLong adler = 1;
    // Bytes before compression, filter bytes included; adler32_combine needs it to join the sums.
    z_off_t length = 0;
    // Stays false when deflateBand gives up early, so a band that never ran to its end cannot pass
    // for a finished one.
    bool ok = false;
};

// Deflates rows y0 up to, but not including, y1. It runs on several threads at once: the image is
// only read, through constScanLine, which does not detach, and each call writes to its own band.
void deflateBand(const QImage& image, int y0, int y1, bool last, DeflatedBand* band)
{
    z_stream z{};
    // The negative window size asks for raw deflate data with a 32K window. The zlib header and
    // checksum must appear once for the whole stream, so encodeIndexedInBands adds them.
    if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return;
    const int w = image.width();
    std::vector<uchar> row(size_t(w) + 1, 0);
    // Room for the worst case from the start, so deflate never has to wait for output space. The
    // extra 64 bytes leave room for the flush at the end of a band.
    band->bytes.resize(qsizetype(deflateBound(&z, uLong(row.size()) * uLong(y1 - y0))) + 64);
    z.next_out = reinterpret_cast<Bytef*>(band->bytes.data());
    z.avail_out = uInt(band->bytes.size());
    bool ok = true;
    for (int y = y0; y < y1 && ok; ++y) {
        std::memcpy(row.data() + 1, image.constScanLine(y), size_t(w));
        band->adler = adler32_z(band->adler, row.data(), row.size());
        band->length += z_off_t(row.size());
        z.next_in = row.data();
        z.avail_in = uInt(row.size());
        // Only the last row of a band flushes. With rows 0 to 269 in the first of four bands, rows
        // 0 to 268 pass without a flush, row 269 gets Z_SYNC_FLUSH, and the last row of the last
        // band gets Z_FINISH.
        const int flush = y + 1 < y1 ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
        const int rc = deflate(&z, flush);
        // The row buffer is filled anew for the next row, so deflate must have taken all of this
        // one. Z_BUF_ERROR is no failure as long as that holds.
        ok = z.avail_in == 0
            && (rc == Z_OK || rc == Z_BUF_ERROR || (flush == Z_FINISH && rc == Z_STREAM_END));
        if (flush == Z_FINISH)
            ok = ok && rc == Z_STREAM_END;
    }
    // Without rows the loop never asks for Z_FINISH, yet the stream still needs its final block.
    if (y0 == y1 && last)
        ok = deflate(&z, Z_FINISH) == Z_STREAM_END;
    band->bytes.truncate(qsizetype(z.total_out));
    deflateEnd(&z);
    band->ok = ok;
}

// An 8-bit palette picture of video-frame size written as PNG with its image
// data deflated in bands side by side, as one zlib stream: each band ends on a
// byte boundary and the next starts a fresh block, so the bands join into the
// stream one deflater would have made, only without matches across a seam.
// One deflater alone takes longer than the rest of a video thumbnail.
bool encodeIndexedInBands(const Picture& src, QByteArray* out)
{
    const QImage& image = src.image;
    const int w = image.width(), h = image.height();
    const int bands = std::clamp(QThread::idealThreadCount(), 1, 4);
    // Sized before any thread starts and not resized later, because the workers keep pointers to
    // its elements.
    std::vector<DeflatedBand> parts(static_cast<size_t>(bands));
    std::vector<std::thread> workers;
    // One band's end and the next one's start come from the same formula, so no row is lost or
    // doubled: 1081 rows in 4 bands split at 270, 540 and 810. The calling thread does band 0
    // itself.
    for (int i = 1; i < bands; ++i)
        workers.emplace_back([&, i] {
            deflateBand(image, int(qint64(h) * i / bands), int(qint64(h) * (i + 1) / bands), i + 1 == bands,
                &parts[size_t(i)]);
        });
    deflateBand(image, 0, int(qint64(h) / bands), bands == 1, &parts[0]);
    // All threads must be joined before parts is read and before any return, since destroying a
    // joinable std::thread ends the program.
    for (std::thread& worker : workers)
        worker.join();

    QByteArray idat;
    // Two bytes of zlib header and four of Adler-32.
    qsizetype total = 6;
    for (const DeflatedBand& part : parts) {
        // *out is still untouched here, so PngEncode can go on with libpng.
        if (!part.ok)
            return false;
        total += part.bytes.size();
    }
    idat.reserve(total);
    // zlib demands that the two header bytes, read as one number, divide by 31: 0x7801 is 30721,
    // or 31 * 991.
    idat.append(char(0x78)).append(char(0x01)); // deflate, 32K window, fastest level
    uLong adler = 1;
    for (const DeflatedBand& part : parts) {
        idat.append(part.bytes);
        adler = adler32_combine(adler, part.adler, part.length);
    }
    uchar check[4];
    qToBigEndian<quint32>(quint32(adler), check);
    idat.append(reinterpret_cast<const char*>(check), 4);

    QByteArray file;
    file.reserve(idat.size() + 1024);
    static const char kSignature[8] = {char(0x89), 'P', 'N', 'G', '\r', '\n', char(0x1A), '\n'};
    file.append(kSignature, 8);
    uchar ihdr[13];
    qToBigEndian<quint32>(quint32(w), ihdr);
    qToBigEndian<quint32>(quint32(h), ihdr + 4);
    ihdr[8] = 8; // bits per index
    ihdr[9] = 3; // palette
    ihdr[10] = ihdr[11] = ihdr[12] = 0; // deflate, adaptive filtering, not interlaced
    appendChunk(&file, "IHDR", ihdr, 13);
    std::vector<uchar> plte;
    for (QRgb c : image.colorTable())
        plte.insert(plte.end(), {uchar(qRed(c)), uchar(qGreen(c)), uchar(qBlue(c))});
    // A palette picture must have a PLTE chunk with at least one colour, so an empty table becomes
    // a single black entry.
    if (plte.empty())
        plte.assign(3, 0);
    appendChunk(&file, "PLTE", plte.data(), qsizetype(plte.size()));
    if (src.xres > 0 && src.yres > 0) {
        uchar phys[9];
        qToBigEndian<quint32>(quint32(std::lround(src.xres / 0.0254)), phys);
        qToBigEndian<quint32>(quint32(std::lround(src.yres / 0.0254)), phys + 4);
        phys[8] = 1; // per metre
        appendChunk(&file, "pHYs", phys, 9);
    }
    appendChunk(&file, "IDAT", reinterpret_cast<const uchar*>(idat.constData()), idat.size());
    appendChunk(&file, "IEND", nullptr, 0);
    *out = file;
    return true;
}

} // namespace

short PngDecode(const Bytes& bytes, Picture* out)
{
    auto state = std::make_unique<DecodeState>();
    state->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, errorSink, warningSink);
    if (!state->png)
        return kErrNoMemory;
    state->info = png_create_info_struct(state->png);
    if (!state->info) {
        png_destroy_read_struct(&state->png, nullptr, nullptr);
        return kErrNoMemory;
    }
    return decodeInto(bytes, out, state.get());
}

short PngEncode(const Picture& picture, QByteArray* out)
{
    Picture src = picture;
    int depth = 8;
    int colorType = PNG_COLOR_TYPE_RGB;
    if (src.bits <= 8) {
        // Rounds up to the next depth PNG knows for indices: 3 bits become 4, and 5 become 8.
        depth = src.bits <= 1 ? 1 : src.bits <= 2 ? 2 : src.bits <= 4 ? 4 : 8;
        // A grey PNG stores no palette; its depth alone fixes what each value means. So the ramp
        // must fill the depth exactly: a 4-bit picture with 10 greys is written with a palette.
        const bool grey = IsGreyRamp(src.image) && src.image.colorCount() == (1 << depth);
        colorType = grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_PALETTE;
        if (src.bits == 1)
            src = MakePicture(src.image, 8); // unpacked indices, packed again below
    } else if (src.bits == 32) {
        colorType = src.image.format() == QImage::Format_ARGB32 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB;
    }
    QImage rgb;
    // RGB888 and RGBA8888 lie in memory in the byte order PNG stores, so the rows need no swapping
    // on their way out.
    if (colorType == PNG_COLOR_TYPE_RGB)
        rgb = src.image.format() == QImage::Format_RGB888 ? src.image
                                                          : src.image.convertToFormat(QImage::Format_RGB888);
    else if (colorType == PNG_COLOR_TYPE_RGBA)
        rgb = src.image.convertToFormat(QImage::Format_RGBA8888);
    else
        rgb = src.image;
    if (rgb.isNull())
        return kErrNoMemory;
    // For palette pictures rgb and src.image are the same image, so the tests on rgb hold for the
    // src handed over. If the bands fail, the code below writes the picture from the start.
    if (colorType == PNG_COLOR_TYPE_PALETTE && depth == 8 && rgb.format() == QImage::Format_Indexed8
        && qint64(rgb.width()) * rgb.height() > kBandedDeflatePixels && rgb.colorCount() <= 256
        && encodeIndexedInBands(src, out))
        return kOk;

    auto state = std::make_unique<EncodeState>();
    EncodeState* st = state.get();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, errorSink, warningSink);
    if (!png)
        return kErrNoMemory;
    png_infop pinfo = png_create_info_struct(png);
    if (!pinfo) {
        png_destroy_write_struct(&png, nullptr);
        return kErrNoMemory;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &pinfo);
        return kErrFileWrite;
    }
    png_set_write_fn(png, &st->bytes, writeData, flushData);
    const int w = rgb.width();
    const int h = rgb.height();
    png_set_IHDR(png, pinfo, png_uint_32(w), png_uint_32(h), depth, colorType, PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // A picture of video-frame size is deflated at the fastest level: the default
    // level costs several times as long there for a file a little smaller.
    if (qint64(w) * h > kFastDeflatePixels)
        png_set_compression_level(png, Z_BEST_SPEED);
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        for (QRgb c : rgb.colorTable())
            st->palette.push_back(png_color{png_byte(qRed(c)), png_byte(qGreen(c)), png_byte(qBlue(c))});
        if (st->palette.empty())
            st->palette.push_back(png_color{0, 0, 0});
        png_set_PLTE(png, pinfo, st->palette.data(), int(st->palette.size()));
    }
    if (src.xres > 0 && src.yres > 0)
        png_set_pHYs(png, pinfo, png_uint_32(std::lround(src.xres / 0.0254)),
            png_uint_32(std::lround(src.yres / 0.0254)), PNG_RESOLUTION_METER);
    // Writes the header, palette and resolution, so everything set above, the compression level
    // included, has to be in place by now.
    png_write_info(png, pinfo);
    if (colorType == PNG_COLOR_TYPE_PALETTE || colorType == PNG_COLOR_TYPE_GRAY) {
        st->row.assign(size_t((w * depth + 7) / 8), 0);
        for (int y = 0; y < h; ++y) {
            const uchar* s = rgb.constScanLine(y);
            if (depth == 8) {
                // Whole-byte indices are the row as it is.
                png_write_row(png, const_cast<png_bytep>(s));
                continue;
            }
            std::fill(st->row.begin(), st->row.end(), 0);
            for (int x = 0; x < w; ++x) {
                const int bit = x * depth;
                // The first pixel takes the highest bits. At depth 2, pixel 5 starts at bit 10, so
                // it goes into byte 1 shifted left by 8 - 2 - 2 = 4. The mask keeps a too large
                // index out of its neighbours, and the OR relies on the row having been cleared.
                st->row[size_t(bit / 8)] |= png_byte((s[x] & ((1 << depth) - 1)) << (8 - depth - bit % 8));
            }
            png_write_row(png, st->row.data());
        }
    } else {
        for (int y = 0; y < h; ++y)
            png_write_row(png, const_cast<png_bytep>(rgb.constScanLine(y)));
    }
    png_write_end(png, pinfo);
    png_destroy_write_struct(&png, &pinfo);
    *out = st->bytes;
    return kOk;
}

} // namespace orrinda::imaging
