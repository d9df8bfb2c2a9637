#pragma once
// The look of a picture as three normalised histograms, and how alike two looks
// are.
//
// - Shape: gradient-orientation histograms (8 unsigned directions, magnitude
//   weighted, soft-binned in direction and place) on a 4 x 4 grid of the
//   luminance reduced to 128 x 128, after Dalal and Triggs, "Histograms of
//   oriented gradients for human detection" (CVPR 2005), with one normalisation
//   over the whole grid so that a brighter or stronger picture keeps its shape.
// - Pattern: the uniform local binary patterns of the same luminance (8
//   neighbours at radius 1, 58 uniform codes and one for all others), after
//   Ojala, Pietikäinen and Mäenpää, "Multiresolution gray-scale and rotation
//   invariant texture classification with local binary patterns" (PAMI 2002).
//   A neighbour counts as brighter only by a margin, and pixels whose whole
//   neighbourhood lies inside the margin (flat areas, where compression noise
//   would decide the code) are left out.
// - Colour proportion: a hue x saturation x value histogram (12 x 2 x 4) of the
//   coloured pixels and 6 value bins for the grey ones, soft-binned, over the
//   colour picture reduced to 128 x 128.
//
// Each part's likeness is the histogram intersection of Swain and Ballard,
// "Color indexing" (IJCV 1991): the sum of the smaller of each pair of bins over
// the larger of the two sums, so that two equal histograms give exactly 1.0.
#include <array>
#include <cstdint>
#include <vector>

namespace simrel {

constexpr int kShapeBins = 4 * 4 * 8;
constexpr int kPatternBins = 60;
constexpr int kColourBins = 12 * 2 * 3 + 5;
constexpr int kPartCount = 3;
constexpr std::array<int, kPartCount> kPartSizes{kShapeBins, kPatternBins, kColourBins};
constexpr int kFeatureValues = kShapeBins + kPatternBins + kColourBins;

struct Feature {
    // The three parts one after the other in the weights' order; each part sums
    // to 1 (a part without any content is spread evenly).
    std::vector<float> values;
    const float* part(int i) const;
};

// Largest picture the library takes: sides up to 65535 and at most this many
// bytes of pixels.
constexpr int64_t kMaxPixelBytes = int64_t(3) << 28;

// Checks a picture handed over as bottom-up rows of width x 3 bytes (R, G, B):
// true when both sides are positive, within the limit and the buffer is present.
bool PictureFits(const unsigned char* pixels, int width, int height);

// The feature of such a picture; the picture must fit.
Feature Extract(const unsigned char* pixels, int width, int height);

// Likeness of one part, 0..1.
double Intersection(const float* a, const float* b, int n);
// Weighted likeness of two features: sum(w_i s_i) / sum(w_i). Weights below 0
// or not finite count as 0; all-zero weights give 0.
double Similarity(const Feature& a, const Feature& b, const float weights[3]);

} // namespace simrel
