#pragma once
// Decoding a JPEG file for the similar-image features: RGB output whatever the
// file's colour space (grey, YCbCr, CMYK), at a reduced DCT scale while the
// shorter side stays at least 128 pixels, rows handed out bottom-up.
//
// Errors never end the process: libjpeg's error exit jumps back here, and a
// stream that ends early (a work file cut short by a full disk) is a failure,
// not a picture padded with grey.
#include <cstdint>
#include <cstdio>
#include <vector>

struct SimrelDecoded {
    int width = 0;
    int height = 0;
    int64_t size = 0; // width x height x 3
    std::vector<unsigned char> pixels; // the last row of the picture first
};

// 0 with the picture; -1 when the stream cannot be decoded (the picture is then
// empty). The file stays open. The memory of a picture already in *out is used
// again.
int DecodeJpegForFeatures(FILE* file, SimrelDecoded* out);
