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

// Whether `streamBytes` of file can hold the picture its header claims closely
// enough for a decode to take memory for it. Every 8 x 8 block of every
// component costs the stream at least a bit (a progressive stream's first scan
// of the block's DC value; a sequential stream spends two, the DC value and the
// end of the block), so a few bytes claiming a gigapixel are mostly filler.
// Refused: coefficient buffers of the whole picture (held however small the
// output) for more blocks than the data can code, and an output picture for
// more than 64 times as many (a file cut short keeps its rows shown grey, but
// not when its data could fill less than a sixty-fourth of them). Whatever
// stays under kJpegFreeBytes is let through: decoding that much costs little.
constexpr int64_t kJpegFreeBytes = int64_t(32) << 20;
bool JpegClaimFitsData(jpeg_decompress_struct* cinfo, int64_t streamBytes, int64_t outputBytes);

// Whether a decode holding `outputBytes` of picture stays within `budget`;
// libjpeg's own allocations are then capped at what the picture leaves, so
// that a header read differently by libjpeg still cannot take more.
bool JpegDecodeFits(jpeg_decompress_struct* cinfo, int64_t outputBytes, int64_t budget);

} // namespace orrinda::imaging
