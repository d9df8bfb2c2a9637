#pragma once
// The steps of the blur analysis, apart so that they can be looked at one by one.
#include "platform/deshak/deshak.h"

#include <vector>

namespace deshak {

// The luminance of a picture as DeshakGetPSF receives it, top row first.
std::vector<float> Luminance(const unsigned char* pixels, int width, int height);

// The mean power spectrum of Hann-windowed n x n tiles (half overlapping) of the
// luminance, rows of n / 2 + 1 values; flat tiles are left out. Progress is
// reported once per row of tiles.
struct Spectrum {
    int n = 0;
    int tiles = 0;
    std::vector<double> power; // n x (n / 2 + 1), frequency (0, 0) first
};
int AverageSpectrum(const std::vector<float>& luma, int width, int height, int n, int threads,
    DeshakProgress progress, void* context, Spectrum* out);

struct Measures {
    double length = 0, angle = 0, radius = 0;
    // What the decisions were made on.
    double lineScore = 0;
    double discGain = 0;
};
// The measures from a spectrum; limit is the verdict limit of the picture's size.
Measures Estimate(const Spectrum& spectrum, double limit);

// The verdict limit of a picture: 0.0075 x the longer side, or 4.0 up to 533.
double VerdictLimit(int width, int height);
// The tile side used for a picture.
int TileSize(int width, int height);

} // namespace deshak
