#pragma once
// The steps of the blur analysis, apart so that they can be looked at one by one.
#include "platform/deshak/deshak.h"

#include <vector>

namespace deshak {

// The longer side of the working picture, at most.
constexpr int kWorkingSide = 1600;

// The side of the pixel blocks averaged into one working pixel: the smallest
// that brings the longer side to kWorkingSide or below (a long strip keeping 20
// working pixels across).
int WorkingFactor(int width, int height);

// The luminance of the rows averaged over factor x factor blocks (a part block at
// the right or bottom edge left out), top row first, into *out of *outWidth x
// *outHeight. Progress runs from 0 to progressEnd in steps of a few rows, so a
// stop is seen soon on any picture.
int WorkingLuminance(const DeshakRows& rows, int width, int height, int factor, int threads,
    DeshakProgress progress, void* context, int progressEnd, std::vector<float>* out, int* outWidth,
    int* outHeight);

// The mean power spectrum of Hann-windowed n x n tiles (half overlapping) of the
// luminance, rows of n / 2 + 1 values; flat tiles are left out. Progress is
// reported once per row of tiles, from progressFrom to progressTo.
struct Spectrum {
    int n = 0;
    int tiles = 0;
    std::vector<double> power; // n x (n / 2 + 1), frequency (0, 0) first
};
int AverageSpectrum(const std::vector<float>& luma, int width, int height, int n, int threads,
    DeshakProgress progress, void* context, Spectrum* out, int progressFrom = 0, int progressTo = 90);

// The mean power spectrum of up to maxTiles n x n tiles of the picture at its
// own size (side by side, Hann-windowed, spread evenly over it), the tiles flat
// on the working picture luma (w x h, `factor` picture pixels a side) left out.
// A small blur of a big picture is read here, where the working picture has
// already averaged it away.
constexpr int kDetailTile = 256;
constexpr int kDetailTiles = 32;
int DetailSpectrum(const DeshakRows& rows, int width, int height, const std::vector<float>& luma, int w,
    int h, int factor, int n, int maxTiles, int threads, Spectrum* out);

// Where the spectrum times f^2 falls a fixed step below its own low-frequency
// level, direction by direction (kCutoffDirections over 180 degrees, direction i
// at i x 180 / kCutoffDirections degrees of a path in the picture), in cycles
// per pixel; 0.5 where it never does.
constexpr int kCutoffDirections = 36;
// The lowest cut-off a spectrum of n x n tiles measures: below it the blur
// bends the low frequencies the cut-offs are read against.
double LowestMeasurableCut(int n);
std::vector<double> DirectionalCutoffs(const Spectrum& spectrum);

struct Measures {
    double length = 0, angle = 0, radius = 0;
    // What the decisions were made on.
    double lineScore = 0;
    bool lineTaken = false; // the length is the cepstrum's dip
    double lineLength = 0, lineAngle = 0; // the cepstrum's deepest dip, taken or not
    double discGain = 0;
    double sharpestCutoff = 0.5, bluntestCutoff = 0.5;
    double anisotropy = 0;
    double twoFold = 1; // the share of the widths' spread the swing explains
};
// The measures from the cut-offs of a working picture's spectrum (in its
// pixels), refined, where they agree, by the exact line and disc fits of the
// spectrum `fine`, whose pixels are `fineScale` times smaller; `wide` when the
// cut-offs were read on a level the blur is too wide for (a path then may be
// up to three times the cut-offs' length).
Measures Estimate(
    const std::vector<double>& cutoffs, const Spectrum& fine, double fineScale, bool wide = false);

// A straight shake of length L spreads every edge of the picture into a ramp
// L long, whose slope along the path starts and stops L apart: the
// derivative along the path correlates negatively with itself at the lag L,
// whatever the picture's content. The deepest such dip, as a share of the
// derivative's own power, over the directions within `span` degrees of
// `angle` and the lags rMin..rMax (in the spectrum's pixels), placed exactly
// on the second derivative's dip; and the correlation across the path at the
// same lag.
struct PathDip {
    double length = 0, angle = 0;
    double depth = 0; // the correlation at the dip, -0.5 for a pure path
    double across = 0;
};
PathDip FindPathDip(const Spectrum& spectrum, double angle, double span, double rMin, double rMax);
// The deepest a path's dip goes, less what the estimate may err by: a
// path's two ends correlate at no less than -0.5 of the derivative's power
// as long as the picture correlates with itself no more at twice the path's
// length than at its length. A deeper dip is a picture that repeats at twice
// the lag (a page's lines, a board's squares), not a path.
constexpr double kDeepestPathDip = -0.55;

// Below these a measure is exactly 0 (in the picture's pixels).
constexpr double kLengthFloor = 1.0;
constexpr double kRadiusFloor = 1.0;

// The widths of the picture's edges, by the direction across them: at each
// edge (a local maximum of the gradient along its own direction, strong
// enough and with a contrast of its own) the rise from the dark to the light
// side, followed as long as it keeps rising, over the steepest slope. A step
// blurred along a path of length L across it rises over exactly L; a disc of
// radius D spreads it over pi D / 2; a sharp step over about a pixel. Unlike a
// spectrum's fall-off this only grows when a picture is blurred, whatever its
// content: regular patterns, flat areas and smooth shading give no edge, or
// no edge with an end, and are left out.
constexpr int kEdgeDirections = 12;
struct EdgeWidths {
    int samples = 0; // edges measured
    int candidates = 0; // steepest points looked at
    double width[kEdgeDirections] = {}; // median by direction across, i x 180 / kEdgeDirections degrees
    int count[kEdgeDirections] = {};
    std::vector<float> raw[kEdgeDirections]; // every edge's width by direction
    // Each edge's rise, where the medians are weighed by it (empty where not).
    std::vector<float> rise[kEdgeDirections];
};
// byRise: the medians weighed by each edge's rise, so that a shake's ramps,
// which keep their whole rise, outweigh the sides of thin lines, which it
// makes faint.
EdgeWidths MeasureEdgeWidths(
    const std::vector<float>& luma, int width, int height, int threads, bool byRise = false);
// The counts and medians from the raw widths.
void SummariseEdgeWidths(EdgeWidths* widths);

// The shake and the defocus (in the picture's pixels) that widen the edges as
// measured at a level `scale` picture pixels a pixel; sharp edges' own width
// taken out.
struct EdgeBlur {
    bool valid = false;
    double length = 0, angle = 0, radius = 0;
    double total() const { return length + 2 * radius; }
    // The blur the narrowest edges read (the same fit of the widths below
    // which a tenth of each direction's edges lie, picture pixels): a blur
    // widens every edge it crosses, so it is no wider than this; a sharp
    // picture's soft shapes and shading widen the median, never its sharp
    // edges.
    double narrowest = 0;
};
// The share of each direction's edges whose width the narrowest reading takes.
constexpr double kNarrowShare = 0.1;
EdgeBlur EdgeEstimate(const EdgeWidths& widths, double scale);

// The edge blur of the working picture luma (w x h, `factor` picture pixels a
// pixel), read at the level, halved as often as needed, where its edges are
// a few pixels wide.
EdgeBlur EdgeBlurOfWorking(const std::vector<float>& luma, int w, int h, int factor, int threads);
// The edge blur of the colour differences red - green and (red + green) / 2 -
// blue of the picture, on its working size: a grey line drawn along a
// coloured step vanishes there, where in the luminance its own steep sides
// hide the step's ramp. Invalid for a grey picture.
EdgeBlur EdgeBlurOfColour(const DeshakRows& rows, int width, int height, int factor, int threads);
// The edge blur of the picture at its own size, read on a few tiles spread
// over it: a blur of a few pixels of a big picture is gone from the working
// picture.
EdgeBlur EdgeBlurOfDetail(const DeshakRows& rows, int width, int height, int threads);

// The verdict limit of a picture: 0.0075 x the longer side, or 4.0 up to 533.
double VerdictLimit(int width, int height);
// The tile side used for a picture.
int TileSize(int width, int height);

} // namespace deshak
