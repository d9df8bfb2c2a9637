// JPEG streams through libjpeg-turbo. A load that only needs a small picture
// decodes at a reduced DCT scale, so a thumbnail never costs a full decode.
#include "platform/imaging/codecs_p.h"
#include "platform/imaging/jpegmemory.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <jerror.h>
#include <jpeglib.h>
#include <memory>
#include <vector>

namespace orrinda::imaging {

namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
    bool ended = false; // the data ran out before the picture did
};

void errorExit(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::longjmp(err->jump, 1);
}

// Warnings are not shown; the one that matters is the data ending early, after
// which libjpeg fills the rest with grey: the file itself ends, or a scan's
// data ends at the next marker before its blocks do.
void silentMessage(j_common_ptr cinfo, int level)
{
    if (level < 0 && (cinfo->err->msg_code == JWRN_JPEG_EOF || cinfo->err->msg_code == JWRN_HIT_MARKER))
        reinterpret_cast<ErrorManager*>(cinfo->err)->ended = true;
}
void silentOutput(j_common_ptr) { }

// A stream that asks for an absurd number of scans is refused instead of being
// decoded for minutes.
void scanGuard(j_common_ptr cinfo)
{
    if (cinfo->is_decompressor) {
        auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
        if (d->input_scan_number > 500)
            errorExit(cinfo);
    }
}

void setupErrors(ErrorManager* err)
{
    jpeg_std_error(&err->pub);
    err->pub.error_exit = errorExit;
    err->pub.emit_message = silentMessage;
    err->pub.output_message = silentOutput;
}

// Resolution from the Exif block's first directory, for files without a JFIF
// density (most camera files). 0 when there is none.
void exifResolution(const uint8_t* data, size_t size, int* xres, int* yres)
{
    // data starts at "Exif\0\0".
    if (size < 14 || std::memcmp(data, "Exif\0\0", 6) != 0)
        return;
    const uint8_t* t = data + 6;
    const size_t n = size - 6;
    const bool le = t[0] == 'I' && t[1] == 'I';
    if (!le && !(t[0] == 'M' && t[1] == 'M'))
        return;
    auto u16 = [&](size_t o) -> uint32_t {
        return le ? uint32_t(t[o] | (t[o + 1] << 8)) : uint32_t((t[o] << 8) | t[o + 1]);
    };
    auto u32 = [&](size_t o) -> uint32_t {
        return le ? u16(o) | (u16(o + 2) << 16) : (u16(o) << 16) | u16(o + 2);
    };
    const uint32_t ifd = u32(4);
    if (ifd > n || n - ifd < 2)
        return;
    const uint32_t count = u16(ifd);
    double rx = 0, ry = 0;
    int unit = 2;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t e = size_t(ifd) + 2 + size_t(i) * 12;
        if (e > n || n - e < 12)
            break;
        const uint32_t tag = u16(e);
        const uint32_t type = u16(e + 2);
        if ((tag == 0x011A || tag == 0x011B) && type == 5) {
            const uint32_t off = u32(e + 8);
            if (off > n || n - off < 8)
                continue;
            const uint32_t num = u32(off);
            const uint32_t den = u32(off + 4);
            if (den == 0)
                continue;
            (tag == 0x011A ? rx : ry) = double(num) / double(den);
        } else if (tag == 0x0128 && type == 3) {
            unit = int(u16(e + 8));
        }
    }
    const double f = unit == 3 ? 2.54 : unit == 2 ? 1.0 : 0.0;
    if (f > 0 && rx > 0 && ry > 0 && rx * f < 100000 && ry * f < 100000) {
        *xres = int(rx * f + 0.5);
        *yres = int(ry * f + 0.5);
    }
}

void densityOf(j_decompress_ptr cinfo, int* xres, int* yres)
{
    *xres = *yres = 0;
    if (cinfo->saw_JFIF_marker && cinfo->density_unit == 1) {
        *xres = cinfo->X_density;
        *yres = cinfo->Y_density;
    } else if (cinfo->saw_JFIF_marker && cinfo->density_unit == 2) {
        *xres = int(cinfo->X_density * 2.54 + 0.5);
        *yres = int(cinfo->Y_density * 2.54 + 0.5);
    }
    if (*xres > 0 && *yres > 0)
        return;
    *xres = *yres = 0;
    for (jpeg_saved_marker_ptr m = cinfo->marker_list; m; m = m->next)
        if (m->marker == JPEG_APP0 + 1)
            exifResolution(m->data, m->data_length, xres, yres);
}

// The Orientation tag of the Exif block's first directory: how the stored rows
// are to be turned to be seen as they were taken. 1 (as stored) when the block
// names none or names a value outside 1 to 8.
int exifOrientation(const uint8_t* data, size_t size)
{
    if (size < 14 || std::memcmp(data, "Exif\0\0", 6) != 0)
        return 1;
    const uint8_t* t = data + 6;
    const size_t n = size - 6;
    const bool le = t[0] == 'I' && t[1] == 'I';
    if (!le && !(t[0] == 'M' && t[1] == 'M'))
        return 1;
    auto u16 = [&](size_t o) -> uint32_t {
        return le ? uint32_t(t[o] | (t[o + 1] << 8)) : uint32_t((t[o] << 8) | t[o + 1]);
    };
    const uint32_t ifd = le ? u16(4) | (u16(6) << 16) : (u16(4) << 16) | u16(6);
    if (ifd > n || n - ifd < 2)
        return 1;
    const uint32_t count = u16(ifd);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t e = size_t(ifd) + 2 + size_t(i) * 12;
        if (e > n || n - e < 12)
            break;
        if (u16(e) == 0x0112 && u16(e + 2) == 3) {
            const uint32_t v = u16(e + 8);
            return v >= 1 && v <= 8 ? int(v) : 1;
        }
    }
    return 1;
}

int orientationOf(j_decompress_ptr cinfo)
{
    for (jpeg_saved_marker_ptr m = cinfo->marker_list; m; m = m->next)
        if (m->marker == JPEG_APP0 + 1 && m->data_length >= 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0)
            return exifOrientation(m->data, m->data_length);
    return 1;
}

bool hasExifMarker(j_decompress_ptr cinfo)
{
    for (jpeg_saved_marker_ptr m = cinfo->marker_list; m; m = m->next)
        if (m->marker == JPEG_APP0 + 1 && m->data_length >= 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0)
            return true;
    return false;
}

// The format id from the sampling of the first component and the Exif block.
short formatOf(j_decompress_ptr cinfo, bool exif)
{
    int h = 1, v = 1;
    if (cinfo->num_components >= 3) {
        h = cinfo->comp_info[0].h_samp_factor;
        v = cinfo->comp_info[0].v_samp_factor;
    }
    const bool s411 = h == 2 && v == 2;
    const bool s422 = (h == 2 && v == 1) || (h == 1 && v == 2);
    if (exif)
        return s411 ? 101 : 98;
    return s411 ? 21 : s422 ? 23 : 10;
}

// Reads the header; the caller's setjmp must be in place.
void readHeader(j_decompress_ptr cinfo, const Bytes& bytes)
{
    jpeg_create_decompress(cinfo);
    cinfo->mem->max_memory_to_use = 1024L * 1024L * 1024L;
    jpeg_mem_src(cinfo, bytes.data, static_cast<unsigned long>(bytes.size));
    jpeg_save_markers(cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(cinfo, TRUE);
}

} // namespace

int JpegQualityFromFactor(int factor)
{
    // The control's factor runs from 2 (finest) to 255 (coarsest); 0 and 1 mean
    // the finest. Between the anchors the scale is linear.
    static const int anchors[][2] = {{2, 95}, {20, 85}, {50, 70}, {100, 50}, {120, 45}, {200, 25}, {255, 12}};
    if (factor <= 2)
        return 95;
    if (factor >= 255)
        return 12;
    for (size_t i = 1; i < std::size(anchors); ++i) {
        if (factor <= anchors[i][0]) {
            const int f0 = anchors[i - 1][0], q0 = anchors[i - 1][1];
            const int f1 = anchors[i][0], q1 = anchors[i][1];
            return q0 + (q1 - q0) * (factor - f0) / (f1 - f0);
        }
    }
    return 12;
}

short JpegInspect(const Bytes& bytes, FileInfo* info)
{
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    setupErrors(&err);
    cinfo.err = &err.pub;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return kErrFileRead;
    }
    readHeader(&cinfo, bytes);
    const bool exif = hasExifMarker(&cinfo);
    info->format = formatOf(&cinfo, exif);
    info->bits = cinfo.num_components == 1 ? 8 : 24;
    info->width = int(cinfo.image_width);
    info->height = int(cinfo.image_height);
    info->hasExif = exif;
    densityOf(&cinfo, &info->xres, &info->yres);
    // The picture is described as it is shown: upright by its Exif orientation.
    if (OrientationSwapsSides(orientationOf(&cinfo))) {
        std::swap(info->width, info->height);
        std::swap(info->xres, info->yres);
    }
    info->compression = cinfo.progressive_mode ? QStringLiteral("JPEG progressive") : QStringLiteral("JPEG");
    jpeg_destroy_decompress(&cinfo);
    return info->width > 0 && info->height > 0 ? kOk : kErrFileRead;
}

namespace {

// Everything a decode changes after its setjmp lives here, reached through a
// pointer that stays the same, so that a jump back finds it as it was left.
struct DecodeState {
    jpeg_decompress_struct cinfo;
    jpeg_progress_mgr progress;
    ErrorManager err;
    QImage image;
    std::vector<uint8_t> row;
    short status = kOk;
};

short decodeInto(const Bytes& bytes, const LoadRequest& request, Picture* out, DecodeState* s)
{
    setupErrors(&s->err);
    s->cinfo.err = &s->err.pub;
    if (setjmp(s->err.jump)) {
        jpeg_destroy_decompress(&s->cinfo);
        return s->status != kOk ? s->status : short(kErrFileRead);
    }
    j_decompress_ptr cinfo = &s->cinfo;
    readHeader(cinfo, bytes);
    s->progress.progress_monitor = scanGuard;
    cinfo->progress = &s->progress;
    if (!SizeAcceptable(cinfo->image_width, cinfo->image_height)) {
        s->status = kErrImageTooLarge;
        errorExit(reinterpret_cast<j_common_ptr>(cinfo));
    }
    const bool grey = cinfo->num_components == 1;
    const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    // A colour picture asked for at 32 bits is decoded straight into that layout
    // (the fourth byte filled), not into 24 bits and converted as a whole copy.
    const bool wide = request.bits == 32 && !grey && !cmyk;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    const J_COLOR_SPACE wideSpace = JCS_EXT_BGRX;
#else
    const J_COLOR_SPACE wideSpace = JCS_EXT_XRGB;
#endif
    cinfo->out_color_space = grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : wide ? wideSpace : JCS_RGB;
    const int orientation = orientationOf(cinfo);
    if (request.minWidth > 0 || request.minHeight > 0) {
        // The sizes asked for are those of the upright picture.
        const bool swapped = OrientationSwapsSides(orientation);
        const int minWidth = swapped ? request.minHeight : request.minWidth;
        const int minHeight = swapped ? request.minWidth : request.minHeight;
        // The smallest eighth of the picture that is still large enough.
        for (unsigned num = 1; num <= 8; ++num) {
            cinfo->scale_num = num;
            cinfo->scale_denom = 8;
            jpeg_calc_output_dimensions(cinfo);
            if (int(cinfo->output_width) >= minWidth && int(cinfo->output_height) >= minHeight)
                break;
        }
        if (cinfo->scale_num < 8) {
            cinfo->dct_method = JDCT_IFAST;
            cinfo->do_fancy_upsampling = FALSE;
        }
    }
    // The picture and, for a progressive stream, the coefficients of the whole
    // picture at full size are what the decode holds: both are counted before
    // either is taken.
    const int outputBytesPerPixel = grey ? 1 : wide ? 4 : 3;
    const int64_t outputBytes = JpegOutputBytes(cinfo, outputBytesPerPixel);
    if (!JpegClaimFitsData(cinfo, int64_t(bytes.size), outputBytes)
        || !JpegDecodeFits(cinfo, outputBytes, kJpegDecodeBudget)) {
        s->status = kErrImageTooLarge;
        errorExit(reinterpret_cast<j_common_ptr>(cinfo));
    }
    jpeg_start_decompress(cinfo);
    const int w = int(cinfo->output_width);
    const int h = int(cinfo->output_height);
    s->image = QImage(w, h,
        grey       ? QImage::Format_Indexed8
            : wide ? QImage::Format_RGB32
                   : QImage::Format_RGB888);
    if (s->image.isNull()) {
        s->status = kErrNoMemory;
        errorExit(reinterpret_cast<j_common_ptr>(cinfo));
    }
    if (grey)
        s->image.setColorTable(GreyRamp(256));
    s->row.resize(size_t(w) * size_t(cinfo->output_components));
    const bool inverted = cmyk && cinfo->saw_Adobe_marker;
    while (cinfo->output_scanline < cinfo->output_height) {
        const int y = int(cinfo->output_scanline);
        if (!cmyk) {
            JSAMPROW dst = s->image.scanLine(y);
            jpeg_read_scanlines(cinfo, &dst, 1);
            continue;
        }
        JSAMPROW dst = s->row.data();
        jpeg_read_scanlines(cinfo, &dst, 1);
        uchar* d = s->image.scanLine(y);
        const uint8_t* r = s->row.data();
        for (int x = 0; x < w; ++x) {
            int c = r[size_t(x) * 4], m = r[size_t(x) * 4 + 1], yy = r[size_t(x) * 4 + 2],
                k = r[size_t(x) * 4 + 3];
            if (!inverted) {
                c = 255 - c;
                m = 255 - m;
                yy = 255 - yy;
                k = 255 - k;
            }
            d[x * 3] = uchar(c * k / 255);
            d[x * 3 + 1] = uchar(m * k / 255);
            d[x * 3 + 2] = uchar(yy * k / 255);
        }
    }
    // Every row is read: what follows the picture does not matter, so the stream
    // is not finished (which could still jump back).
    int xres = 0, yres = 0;
    densityOf(cinfo, &xres, &yres);
    jpeg_destroy_decompress(cinfo);
    Picture decoded;
    decoded.image = s->image;
    decoded.partial = s->err.ended;
    decoded.bits = grey ? 8 : wide ? 32 : 24;
    decoded.xres = xres;
    decoded.yres = yres;
    s->image = QImage();
    // Shown as taken: a camera held upright records its rows sideways and says so
    // in the Exif block. The file itself is left as it is.
    decoded = Oriented(decoded, orientation);
    if (decoded.isNull())
        return kErrNoMemory;
    *out = decoded;
    return kOk;
}

} // namespace

short JpegDecode(const Bytes& bytes, const LoadRequest& request, Picture* out)
{
    auto state = std::make_unique<DecodeState>();
    return decodeInto(bytes, request, out, state.get());
}

short JpegEncode(const Picture& picture, short format, int quality, QByteArray* out)
{
    // Grey for 8 bits and less, colour otherwise.
    const bool grey = picture.bits <= 8;
    const Picture src = grey ? ToGrey(picture) : MakePicture(picture.image, 24);
    if (src.isNull())
        return kErrNoMemory;
    const int w = src.image.width();
    const int h = src.image.height();
    if (w > 65500 || h > 65500)
        return kErrImageTooLarge;

    jpeg_compress_struct cinfo;
    ErrorManager err;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    setupErrors(&err);
    cinfo.err = &err.pub;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        return kErrFileWrite;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(w);
    cinfo.image_height = JDIMENSION(h);
    cinfo.input_components = grey ? 1 : 3;
    cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, JpegQualityFromFactor(quality), TRUE);
    const bool exif = format == 98 || format == 101;
    if (!grey) {
        int hs = 1, vs = 1;
        if (format == 21 || format == 101)
            hs = vs = 2;
        else if (format == 23 || format == 98)
            hs = 2;
        cinfo.comp_info[0].h_samp_factor = hs;
        cinfo.comp_info[0].v_samp_factor = vs;
        for (int c = 1; c < 3; ++c)
            cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
    }
    cinfo.write_JFIF_header = exif ? FALSE : TRUE;
    if (src.xres > 0 && src.yres > 0 && src.xres <= 65535 && src.yres <= 65535) {
        cinfo.density_unit = 1;
        cinfo.X_density = UINT16(src.xres);
        cinfo.Y_density = UINT16(src.yres);
    }
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(src.image.constScanLine(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    *out = QByteArray(reinterpret_cast<const char*>(buffer), qsizetype(size));
    std::free(buffer);
    return kOk;
}

} // namespace orrinda::imaging
