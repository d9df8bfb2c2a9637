#include "platform/simrel/simreldecode.h"

#include "platform/imaging/jpegmemory.h"
#include "platform/imaging/lead.h"
#include "platform/simrel/simrelfeature.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <jerror.h>
#include <jpeglib.h>
#include <limits>
#include <sys/stat.h>

namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
    bool truncated = false;
};

[[noreturn]] void ErrorExit(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

void EmitMessage(j_common_ptr cinfo, int level)
{
    // Level -1 is a warning; the ones that matter say the data ended early: the
    // file itself, or a scan's data at the next marker before its blocks did.
    if (level < 0 && (cinfo->err->msg_code == JWRN_JPEG_EOF || cinfo->err->msg_code == JWRN_HIT_MARKER))
        reinterpret_cast<ErrorManager*>(cinfo->err)->truncated = true;
}

void OutputMessage(j_common_ptr) { }

// A progressive stream that asks for an absurd number of scans is refused
// instead of being decoded for minutes.
void ScanGuard(j_common_ptr cinfo)
{
    if (cinfo->is_decompressor && reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > 500)
        ErrorExit(cinfo);
}

// The most one feature decode may hold. Its output is small (an eighth of the
// sides at most), but a progressive stream keeps the whole picture's
// coefficients at full size: 256 MiB takes a progressive camera picture of
// some 80 megapixels, and the decode runs for every picture of an album.
constexpr int64_t kFeatureDecodeBudget = int64_t(256) << 20;

// Empties the picture but keeps its memory: a caller that decodes picture after
// picture into the same object writes each into memory already in use instead
// of memory the system must fault in again.
void Empty(SimrelDecoded* out)
{
    out->width = 0;
    out->height = 0;
    out->size = 0;
    out->pixels.clear();
}

// The bytes of the stream from where the decode starts reading to its end.
int64_t StreamBytes(FILE* file)
{
    const long here = std::ftell(file);
    struct stat st {
    };
    if (const int fd = ::fileno(file); fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        return here >= 0 ? std::max<int64_t>(int64_t(st.st_size) - here, 0) : int64_t(st.st_size);
    // Memory or a stream without a size: its end is sought and the place kept.
    // One that cannot be sought is bounded by the decode's budget alone.
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0)
        return std::numeric_limits<int64_t>::max();
    const long end = std::ftell(file);
    std::fseek(file, here, SEEK_SET);
    return end > here ? int64_t(end - here) : 0;
}

} // namespace

int DecodeJpegForFeatures(FILE* file, SimrelDecoded* out)
{
    if (!out)
        return -1;
    Empty(out);
    if (!file)
        return -1;
    const int64_t streamBytes = StreamBytes(file);
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = ErrorExit;
    err.pub.emit_message = EmitMessage;
    err.pub.output_message = OutputMessage;
    // Everything the jump must see after a longjmp lives outside this frame's
    // registers: the buffer is out's own vector.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        Empty(out);
        return -1;
    }
    jpeg_create_decompress(&cinfo);
    // Until the header is counted, libjpeg takes no more than the budget.
    cinfo.mem->max_memory_to_use = long(kFeatureDecodeBudget);
    jpeg_progress_mgr guard{};
    guard.progress_monitor = ScanGuard;
    cinfo.progress = &guard;
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    if (!PictureSizeLoadable(cinfo.image_width, cinfo.image_height)) {
        jpeg_destroy_decompress(&cinfo);
        return -1;
    }
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    const unsigned shorter = std::min(cinfo.image_width, cinfo.image_height);
    cinfo.scale_num = 1;
    cinfo.scale_denom = 1;
    for (unsigned d = 8; d > 1; d /= 2) {
        if (shorter / d >= 128) {
            cinfo.scale_denom = d;
            break;
        }
    }
    // A progressive stream keeps all its coefficients while it decodes: what the
    // header claims decides the memory, so it is counted, with the picture kept,
    // before any of it is taken, and against what the file's bytes can code.
    const int64_t outputBytes = orrinda::imaging::JpegOutputBytes(&cinfo, 3);
    if (!orrinda::imaging::JpegClaimFitsData(&cinfo, streamBytes, outputBytes)
        || !orrinda::imaging::JpegDecodeFits(&cinfo, outputBytes, kFeatureDecodeBudget)) {
        jpeg_destroy_decompress(&cinfo);
        return -1;
    }
    jpeg_start_decompress(&cinfo);
    // A stream of several scans is read whole by the start: data that ended
    // early is known now, before the picture is made of filler.
    if (err.truncated) {
        jpeg_destroy_decompress(&cinfo);
        return -1;
    }
    const int width = int(cinfo.output_width);
    const int height = int(cinfo.output_height);
    const int components = cinfo.output_components;
    if (!simrel::PictureFits(reinterpret_cast<const unsigned char*>(""), width, height)
        || components != (cmyk ? 4 : 3)) {
        jpeg_destroy_decompress(&cinfo);
        return -1;
    }
    const size_t rowBytes = size_t(width) * 3;
    out->pixels.assign(rowBytes * size_t(height), 0);
    // The scan line belongs to the decompressor, so a jump out frees it too.
    JSAMPARRAY scan = (*cinfo.mem->alloc_sarray)(
        reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE, JDIMENSION(width * components), 1);
    while (cinfo.output_scanline < cinfo.output_height) {
        const int y = int(cinfo.output_scanline);
        unsigned char* dst = out->pixels.data() + size_t(height - 1 - y) * rowBytes;
        // RGB rows are decoded straight into their place.
        JSAMPROW into = dst;
        if (jpeg_read_scanlines(&cinfo, cmyk ? scan : &into, 1) != 1)
            break;
        if (cmyk) {
            // Adobe's files store CMYK inverted: each value is already 255 - ink,
            // so the colour is the product of a channel with K.
            for (int x = 0; x < width; ++x) {
                const unsigned char* s = scan[0] + 4 * x;
                const unsigned k = s[3];
                dst[3 * x] = (unsigned char)(s[0] * k / 255);
                dst[3 * x + 1] = (unsigned char)(s[1] * k / 255);
                dst[3 * x + 2] = (unsigned char)(s[2] * k / 255);
            }
        }
    }
    if (err.truncated || cinfo.output_scanline < cinfo.output_height) {
        jpeg_destroy_decompress(&cinfo);
        Empty(out);
        return -1;
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    if (err.truncated) {
        Empty(out);
        return -1;
    }
    out->width = width;
    out->height = height;
    out->size = int64_t(width) * height * 3;
    return 0;
}
