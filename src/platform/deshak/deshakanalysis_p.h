#pragma once
// The steps of the blur analysis, apart so that they can be looked at one by one.
#include "platform/deshak/deshak.h"

#include <vector>

namespace deshak {

// The longer side of the working picture, at most.
constexpr int kWorkingSide = 1600;

// The deepest a path's dip goes, less what the estimate may err by: a
// path's two ends correlate at no less than -0.5 of the derivative's power
// as long as the picture correlates with itself no more at twice the path's
// length than at its length. A deeper dip is a picture that repeats at twice
// the lag (a page's lines, a board's squares), not a path.
constexpr double kDeepestPathDip = -0.55;

// Below these a measure is exactly 0 (in the picture's pixels).
constexpr double kLengthFloor = 1.0;
constexpr double kRadiusFloor = 1.0;

// Every number that decides, in the measures and in the verdict, with its
// unit and its source; what is left in the measuring code are its sizes
// (windows, tiles, transforms, steps) and the definition of what it measures.
struct BlurTuning {
    // ---- What the measures take in and give up on.
    // A tile whose brightness varies less than this (standard deviation,
    // grey levels) is flat: a clear sky, a blown highlight carry no blur.
    double flatContrast = 2.0;
    // A spectrum falling off at no direction below this (cycles per pixel)
    // is sharp at its level: a blur of a pixel and a half or less, which a
    // camera's own lens and demosaicking leave on every picture.
    double sharpCut = 0.21;
    // Below this cut-off (cycles per pixel) a blur bends even the low
    // frequencies the cut-offs are read against: the level is too fine for
    // it and a coarser one measures it.
    double coarseCut = 0.08;
    // The widths' part in twice the direction over their mean from which a
    // shake is read: a path widens one direction as the square of the
    // cosine, a disc all alike; a sharp picture's directions differ by less.
    double anisotropy = 0.35;
    // The share of the widths' spread over the directions that a path's one
    // swing in twice the direction explains at least, unless the cepstrum
    // confirms the path: a path widens every direction by the square of its
    // cosine, smoothly, where a picture's own lines widen two directions, or
    // a narrow few, by turns.
    double twoFold = 0.33;
    // The share of the radial profile's misfit a disc must remove to be
    // taken (an exact disc removes most of it; a picture's own shading
    // about a tenth).
    double discGain = 0.25;
    // How far a disc's rings may put its radius beyond the cut-off's reading
    // of it, where that is measured well (the cut-off's own uncertainty),
    // and where the level is too fine for the blur and the cut-off reads
    // short of it; and how far within it (a picture's own rings lie further
    // in than a blur's).
    double discBeyondCut = 1.1, discBeyondWide = 1.6, discWithin = 0.6;
    // The cepstral dip of a path: taken where it lies within lineOffPath of
    // the cut-offs' direction, from lineWithin of their length up to
    // lineReach times it (lineReachWide where the level is too fine for the
    // blur, which the fall-off then reads short of); a shake the cut-offs
    // alone make doubtful needs a dip of lineConfirm times lineScore.
    double lineWithin = 0.6, lineReach = 1.6, lineReachWide = 3.0, lineConfirm = 0.5;
    // A dip at a half or a third of the deepest, in its direction, is the
    // path's own (the outer ones lie on calmer rings) from this share of the
    // deepest's score (and lineConfirm times lineScore).
    double lineHarmonic = 0.3;
    // A steepest point counts from this slope (grey levels a pixel); among
    // strong edges one weaker than grainShare of the grainPercentile-th
    // percentile of its direction's slopes is grain.
    double edgeSlope = 0.5, grainShare = 0.1;
    int grainPercentile = 99;
    // An edge's rise ends where the picture rises by less than this share
    // of the steepest slope a pixel: a ramp's end, not grain on a plateau.
    double runStep = 0.05;
    // Grey levels an edge must rise by to be measured.
    double edgeContrast = 12.0;
    // Fewer edges than this, or fewer than edgeEnded of the steepest points
    // ending within reach (a smooth shading's rises run on), are no reading.
    int edgeMinSamples = 60;
    double edgeEnded = 0.25;
    // A direction's median counts with at least edgeDirectionMin edges and
    // one in edgeDirectionShare of all.
    int edgeDirectionMin = 10, edgeDirectionShare = 100;
    // The width of a camera's sharp step, level pixels: the floor every
    // edge's width is read above.
    double sharpEdge = 2.6;
    // The widths' swing over their mean that a path needs.
    double edgeSwing = 0.2;
    // The share of each direction's edges whose width the narrowest reading
    // takes.
    double narrowShare = 0.1;
    // Edges wider than this (level pixels) are read again at half the size,
    // where their ends lie within reach and grain matters less, at most
    // edgeHalvings times and while halveMinSide pixels are left across.
    double halveWider = 12.0;
    int edgeHalvings = 3, halveMinSide = 160;

    // ---- The verdict.
    // The cepstral dip score (dip depth over its neighbourhood's spread) of a
    // path so clear that no picture's own lines leave one like it: twice the
    // score Estimate takes a dip at.
    double clearPathScore = 20.0;
    // The cepstral score from which the dip is a path's at all (Estimate's own).
    double lineScore = 10.0;
    // Degrees a cepstral dip may lie from the cut-offs' path direction and
    // still be that path (half the cut-off fit's spread on a plain shake).
    double lineOffPath = 20.0;
    // Degrees the dip may lie from the edges' direction to give the length
    // of a path the edges see too faintly to measure.
    double lineAlongEdges = 10.0;
    // The edges' own spread, working pixels: the edges' reading of a sharp
    // picture scatters by about this much above the floor.
    double edgeMargin = 2.5;
    // A spectrum reading is denied by the edges when it is wider than this
    // many times what they read (plus this many margins): a blur widens
    // every edge it crosses by at least a third of its extent.
    double denyRatio = 3.0, denyMargins = 0.6;
    // Edges wider than this (picture pixels at the picture's own size, else
    // working pixels times the factor) are a blur the spectrum may miss;
    // below, a soft picture's own edges may be that wide.
    double missedWidthOwnSize = 4.0, missedWidthReduced = 8.0;
    // The spectrum misses a blur when it reads less than this share of the
    // edges' width (less the margin) or, where the edges alone can tell,
    // less than this many pixels.
    double missedShare = 0.5, nothingRead = 0.5;
    // The least edge width (in units of the disc floor) a faint reading of
    // the edges alone counts from, where the spectrum abstained; the
    // narrowest edges must read a blur of that much too for the edges to
    // stand against a spectrum that sees none, as a blur widens every edge.
    double faintFloors = 2.0;
    // Below this total (working pixels times the factor) the working
    // picture's edges are read again on tiles at the picture's own size.
    double detailBelow = 4.0;
    // The ends' dip: looked for within this many degrees of the direction
    // read, else in any direction (a reading of the edges alone may have its
    // direction wrong too).
    double endsNearSpan = 15.0, endsAnySpan = 90.0;
    // The lags searched, as shares of the reading: from nearShare (anyShare)
    // of it and at least endsMinLag working pixels, to nearReach times it
    // plus endsSlack (any: without end).
    double endsNearShare = 0.5, endsAnyShare = 0.25, endsMinLag = 3.0, endsNearReach = 3.5, endsSlack = 4.0;
    // A dip counts from this depth (share of the derivative's power; a pure
    // path gives -0.5) down to kDeepestPathDip, and only where it is this
    // much deeper along the path than across it.
    double endsDepth = -0.2, endsDeepest = kDeepestPathDip, endsAcross = 0.1;
    // A path read in the colour counts from this many working pixels (times
    // the factor): a file's halved colour spreads a sharp drawing's colour
    // steps nearly that far.
    double colourPath = 4.0;
    // Below these a measure is exactly 0, picture pixels.
    double lengthFloor = kLengthFloor, radiusFloor = kRadiusFloor;
};

// The side of the pixel blocks averaged into one working pixel: the smallest
// that brings the longer side to kWorkingSide or below (a long strip keeping 20
// working pixels across).
int WorkingFactor(int width, int height);

// The luminance of the rows averaged over factor x factor blocks (a part block at
// the right or bottom edge left out), top row first, into *out of *outWidth x
// *outHeight. Progress runs from 0 to progressEnd in steps of a few rows, so a
// stop is seen soon on any picture.
// When `colour` is given (a colour picture), the channels' sums over blocks
// of twice the factor are kept there too, for the colour's edges read at
// half the working size, so that they need no second pass over the picture.
struct ColourSums {
    int w = 0, h = 0; // blocks across and down
    std::vector<int> red, green, blue;
};
int WorkingLuminance(const DeshakRows& rows, int width, int height, int factor, int threads,
    DeshakProgress progress, void* context, int progressEnd, std::vector<float>* out, int* outWidth,
    int* outHeight, ColourSums* colour = nullptr);

// The mean power spectrum of Hann-windowed n x n tiles (half overlapping) of the
// luminance, rows of n / 2 + 1 values; flat tiles are left out. Progress is
// reported once per row of tiles, from progressFrom to progressTo.
struct Spectrum {
    int n = 0;
    int tiles = 0;
    std::vector<double> power; // n x (n / 2 + 1), frequency (0, 0) first
};
int AverageSpectrum(const std::vector<float>& luma, int width, int height, int n, int threads,
    DeshakProgress progress, void* context, Spectrum* out, int progressFrom = 0, int progressTo = 90,
    const BlurTuning& tuning = BlurTuning());

// The mean power spectrum of up to maxTiles n x n tiles of the picture at its
// own size (side by side, Hann-windowed, spread evenly over it), the tiles flat
// on the working picture luma (w x h, `factor` picture pixels a side) left out.
// A small blur of a big picture is read here, where the working picture has
// already averaged it away.
constexpr int kDetailTile = 256;
constexpr int kDetailTiles = 32;
int DetailSpectrum(const DeshakRows& rows, int width, int height, const std::vector<float>& luma, int w,
    int h, int factor, int n, int maxTiles, int threads, Spectrum* out,
    const BlurTuning& tuning = BlurTuning());

// Where the spectrum times f^2 falls a fixed step below its own low-frequency
// level, direction by direction (kCutoffDirections over 180 degrees, direction i
// at i x 180 / kCutoffDirections degrees of a path in the picture), in cycles
// per pixel; 0.5 where it never does.
constexpr int kCutoffDirections = 36;
// The lowest cut-off a spectrum of n x n tiles measures: below it the blur
// bends the low frequencies the cut-offs are read against.
double LowestMeasurableCut(int n, const BlurTuning& tuning = BlurTuning());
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
Measures Estimate(const std::vector<double>& cutoffs, const Spectrum& fine, double fineScale,
    bool wide = false, const BlurTuning& tuning = BlurTuning());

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
EdgeWidths MeasureEdgeWidths(const std::vector<float>& luma, int width, int height, int threads,
    bool byRise = false, const BlurTuning& tuning = BlurTuning());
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
EdgeBlur EdgeEstimate(const EdgeWidths& widths, double scale, const BlurTuning& tuning = BlurTuning());

// The edge blur of the working picture luma (w x h, `factor` picture pixels a
// pixel), read at the level, halved as often as needed, where its edges are
// a few pixels wide.
EdgeBlur EdgeBlurOfWorking(const std::vector<float>& luma, int w, int h, int factor, int threads,
    const BlurTuning& tuning = BlurTuning());
// The edge blur of the colour differences red - green and (red + green) / 2 -
// blue of the picture, on its working size: a grey line drawn along a
// coloured step vanishes there, where in the luminance its own steep sides
// hide the step's ramp. Invalid for a grey picture.
EdgeBlur EdgeBlurOfColour(const DeshakRows& rows, int width, int height, int factor, int threads,
    const BlurTuning& tuning = BlurTuning());
// The same from the channels' sums over blocks of `factor` picture pixels.
EdgeBlur EdgeBlurOfColour(
    const ColourSums& sums, int factor, int threads, const BlurTuning& tuning = BlurTuning());
// The edge blur of the picture at its own size, read on a few tiles spread
// over it: a blur of a few pixels of a big picture is gone from the working
// picture.
EdgeBlur EdgeBlurOfDetail(
    const DeshakRows& rows, int width, int height, int threads, const BlurTuning& tuning = BlurTuning());

// The verdict limit of a picture: 0.0075 x the longer side, or 4.0 up to 533.
double VerdictLimit(int width, int height);
// The tile side used for a picture.
int TileSize(int width, int height);

} // namespace deshak
