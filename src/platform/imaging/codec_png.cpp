// PNG through libpng. Palette and grey pictures of 1, 2, 4 and 8 bits stay what
// they are; 16-bit samples are reduced to 8.
#include "platform/imaging/codecs_p.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <png.h>
#include <vector>
#include <zlib.h>

namespace orrinda::imaging {

namespace {

constexpr qint64 kFastDeflatePixels = 512 * 512;

struct Reader {
    const Bytes* bytes;
    size_t pos;
};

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
void errorSink(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

int dpiOf(png_uint_32 perMetre)
{
    return int(std::lround(perMetre * 0.0254));
}

struct Header {
    png_uint_32 width = 0, height = 0;
    int depth = 0, colorType = 0, interlace = 0;
};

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
    std::vector<png_bytep> rows;
    short status = kOk;
    short bits = 0;
    bool pixelsRead = false; // a broken chunk after the pixels costs nothing
    png_structp png = nullptr;
    png_infop info = nullptr;
};

short decodeInto(const Bytes& bytes, Picture* out, DecodeState* s)
{
    Reader reader{&bytes, 0};
    if (setjmp(png_jmpbuf(s->png))) {
        png_destroy_read_struct(&s->png, &s->info, nullptr);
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
    png_set_chunk_malloc_max(png, 8 * 1024 * 1024);
    png_read_info(png, pinfo);
    Header h;
    png_get_IHDR(png, pinfo, &h.width, &h.height, &h.depth, &h.colorType, &h.interlace, nullptr, nullptr);
    if (!SizeAcceptable(h.width, h.height)) {
        s->status = kErrImageTooLarge;
        png_error(png, "too large");
    }
    s->bits = bitsOf(h);
    QImage::Format fmt = QImage::Format_ARGB32;
    if (h.depth == 16)
        png_set_strip_16(png);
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
    png_read_update_info(png, pinfo);
    s->image = QImage(int(h.width), int(h.height), fmt);
    if (s->image.isNull()) {
        s->status = kErrNoMemory;
        png_error(png, "no memory");
    }
    if (fmt == QImage::Format_Indexed8) {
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
    s->rows.resize(h.height);
    for (png_uint_32 y = 0; y < h.height; ++y)
        s->rows[y] = s->image.scanLine(int(y));
    png_read_image(png, s->rows.data());
    s->pixelsRead = true;
    png_read_end(png, nullptr);
    png_uint_32 rx = 0, ry = 0;
    int unit = 0;
    const bool dpi = png_get_pHYs(png, pinfo, &rx, &ry, &unit) && unit == PNG_RESOLUTION_METER;
    png_destroy_read_struct(&s->png, &s->info, nullptr);
    // No library call can jump back from here on.
    out->image = s->image;
    out->bits = s->bits;
    out->xres = dpi ? dpiOf(rx) : 0;
    out->yres = dpi ? dpiOf(ry) : 0;
    return kOk;
}

struct EncodeState {
    QByteArray bytes;
    std::vector<png_byte> row;
    std::vector<png_color> palette;
};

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
        depth = src.bits <= 1 ? 1 : src.bits <= 2 ? 2 : src.bits <= 4 ? 4 : 8;
        const bool grey = IsGreyRamp(src.image) && src.image.colorCount() == (1 << depth);
        colorType = grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_PALETTE;
        if (src.bits == 1)
            src = MakePicture(src.image, 8); // unpacked indices, packed again below
    } else if (src.bits == 32) {
        colorType = src.image.format() == QImage::Format_ARGB32 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB;
    }
    QImage rgb;
    if (colorType == PNG_COLOR_TYPE_RGB)
        rgb = src.image.format() == QImage::Format_RGB888 ? src.image
                                                          : src.image.convertToFormat(QImage::Format_RGB888);
    else if (colorType == PNG_COLOR_TYPE_RGBA)
        rgb = src.image.convertToFormat(QImage::Format_RGBA8888);
    else
        rgb = src.image;
    if (rgb.isNull())
        return kErrNoMemory;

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
