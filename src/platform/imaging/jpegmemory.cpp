#include "platform/imaging/jpegmemory.h"

#include <algorithm>
#include <cstdio>
#include <jpeglib.h>

namespace orrinda::imaging {

namespace {

constexpr int64_t kLibjpegTables = int64_t(16) << 20;

int64_t roundUp(int64_t value, int64_t step)
{
    return step > 0 ? (value + step - 1) / step * step : value;
}

} // namespace

int64_t JpegCoefficientBytes(const jpeg_decompress_struct* cinfo)
{
    // libjpeg keeps the whole picture's coefficients when the stream needs more
    // than one pass over the picture: a progressive stream, or components sent
    // in scans of their own.
    const bool wholePicture
        = cinfo->progressive_mode || cinfo->buffered_image || cinfo->comps_in_scan < cinfo->num_components;
    if (!wholePicture)
        return 0;
    int64_t bytes = 0;
    for (int c = 0; c < cinfo->num_components; ++c) {
        const jpeg_component_info& comp = cinfo->comp_info[c];
        // As libjpeg sizes the buffers: whole sampling groups of blocks.
        const int64_t wide = roundUp(int64_t(comp.width_in_blocks), comp.h_samp_factor);
        const int64_t high = roundUp(int64_t(comp.height_in_blocks), comp.v_samp_factor);
        bytes += wide * high * int64_t(DCTSIZE2) * int64_t(sizeof(JCOEF));
    }
    return bytes;
}

int64_t JpegOutputBytes(jpeg_decompress_struct* cinfo, int bytesPerPixel)
{
    jpeg_calc_output_dimensions(cinfo);
    return int64_t(cinfo->output_width) * int64_t(cinfo->output_height) * bytesPerPixel;
}

bool JpegClaimFitsData(jpeg_decompress_struct* cinfo, int64_t streamBytes, int64_t outputBytes)
{
    int64_t blocks = 0;
    for (int c = 0; c < cinfo->num_components; ++c)
        blocks
            += int64_t(cinfo->comp_info[c].width_in_blocks) * int64_t(cinfo->comp_info[c].height_in_blocks);
    const int64_t coded = std::clamp<int64_t>(streamBytes, 0, int64_t(1) << 40) * 8;
    if (JpegCoefficientBytes(cinfo) > kJpegFreeBytes && blocks > coded)
        return false;
    return outputBytes <= kJpegFreeBytes || blocks <= coded * 64;
}

bool JpegDecodeFits(jpeg_decompress_struct* cinfo, int64_t outputBytes, int64_t budget)
{
    const int64_t held = JpegCoefficientBytes(cinfo) + outputBytes;
    if (outputBytes < 0 || held > budget)
        return false;
    // What is left for libjpeg: its coefficients, its few rows of work and its
    // tables, which a little room beyond the count covers.
    cinfo->mem->max_memory_to_use = long(budget - outputBytes + kLibjpegTables);
    return true;
}

} // namespace orrinda::imaging
