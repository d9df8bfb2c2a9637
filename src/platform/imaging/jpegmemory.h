#pragma once
// What a JPEG decode will hold, counted from the header before the decode
// starts. A baseline picture is decoded a band at a time, but a progressive one
// (or one whose colours come in separate scans) keeps every DCT coefficient of
// the whole picture until its last scan is read: two bytes for each of the 64
// coefficients of each 8 x 8 block of each component, at full size whatever the
// output scale. A header can claim that for a few kilobytes of file, so the
// pixel count alone does not bound a decode.
#include <cstdint>

struct jpeg_decompress_struct;

namespace orrinda::imaging {

// Bytes of the whole-picture coefficient buffers the decode will take (0 for a
// stream decoded a band at a time). Asked after jpeg_read_header.
int64_t JpegCoefficientBytes(const jpeg_decompress_struct* cinfo);

// Bytes of the output picture at the output size asked for (the scale set on
// the decompressor), `bytesPerPixel` a pixel.
int64_t JpegOutputBytes(jpeg_decompress_struct* cinfo, int bytesPerPixel);

// The most a decode of the imaging layer may hold, its output picture and its
// coefficient buffers together: the largest picture it loads (2^28 pixels at 3
// or 4 bytes) fits when decoded a band at a time.
constexpr int64_t kJpegDecodeBudget = int64_t(1) << 30;

// Whether a decode holding `outputBytes` of picture stays within `budget`;
// libjpeg's own allocations are then capped at what the picture leaves, so
// that a header read differently by libjpeg still cannot take more.
bool JpegDecodeFits(jpeg_decompress_struct* cinfo, int64_t outputBytes, int64_t budget);

} // namespace orrinda::imaging
