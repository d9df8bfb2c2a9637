#pragma once
// The shake and defocus library: measures the blur of a picture and takes it
// out again. Pictures come as bottom-up rows of width x 3 bytes (B, G, R), each
// row padded to a multiple of 4 bytes.
//
// The measures are in pixels of the picture: L the length of a straight motion
// path, A its direction in degrees (0 <= A < 180, anticlockwise from the
// horizontal as the picture is seen) and D the radius of a uniform defocus disc;
// the blur is that line convolved with that disc (deshakpsf.h). Below the floor
// (L < 1, D < 1) a measure is exactly 0.
//
// Method of the analysis. The power spectrum is averaged over Hann-windowed
// tiles (flat tiles left out) at several scales, finest first: at the
// picture's own size over tiles spread evenly across it, then on the luminance
// reduced by whole pixel blocks to a working scale of at most 1600 pixels on
// the longer side (which bounds the memory taken), then on that halved once or
// twice. Natural pictures have a power spectrum falling close to 1 / f^2 in
// every direction, so the spectrum times f^2 is nearly flat up to the highest
// frequencies in a sharp picture; a blur bends it down from the frequency where
// its transfer function falls off. That cut-off is read direction by direction
// against the spectrum's own level at low frequencies (a direction held to
// within a step of the least blurred one, as a long path lowers even those).
// The squared widths (one over the cut-off) are fitted over all directions by
// their mean and their part in twice the direction: a disc widens every
// direction alike, a path its own direction as cos^2, so the fit tells a
// defocus (no direction of its own) from a shake and gives both sizes, while a
// picture's own lines, which widen two or four directions by turns, hardly move
// it; where that one swing explains too little of how the widths differ (a
// brick wall's courses and joints, a mast), the differences are the picture's
// own and the width most directions share is read as the disc alone. The finest scale that sees a blur it can
// measure answers; a blur too wide for a scale bends its low frequencies too and is handed to the next; a
// picture no scale sees a blur in is sharp, and one whose blur is wider than
// the coarsest scale can measure (a smooth gradient) has nothing to judge by
// and counts as sharp too. The measures are given back in the picture's pixels.
// Where the blur has the sharp zeros of a straight path or a uniform disc, the
// sizes are refined by their exact positions: the cepstrum after Cannon, "Blind
// deconvolution of spatially invariant image blurs with phase" (IEEE Trans.
// ASSP 24, 1976), puts a straight blur of length L as a negative peak at
// distance L in its direction, and a fit of the disc's transfer function to the
// spectrum's radial profile finds the first dark ring of a disc at 0.61/D
// cycles per pixel; a refinement far from the cut-off's reading is not taken.
//
// A spectrum is fooled by what repeats or is flat: a chequerboard's or a page's
// own harmonics read as a blur, a blur wider than its tiles as none. So the
// widths of the picture's edges are measured too, direction by direction (the
// rise across each edge over its steepest slope, which only grows when a
// picture is blurred; flat areas and smooth shading have no such edge), on
// the working picture halved until its edges are a few pixels wide, and on a
// few tiles at the picture's own size when the blur is small. Their squares
// are fitted over the directions as the cut-offs' are, into a disc and a path.
// Where the spectrum reads a blur the edges do not show at all (unless the
// cepstrum finds a path's dip), or misses one they show clearly, the edges'
// reading is the measure.
//
// Each of these cues (the spectrum's reading per level with its status, the
// edges' widths of the brightness, of the detail tiles and of the colour, the
// cepstrum's line, the ends' dip) is measured once, with no decision in it,
// and only when the decision asks for it; one pure function then decides from
// an ordered table of named rules whose numbers live in one tuning structure
// (deshakdecide_p.h), and the verdict names the rule that set it.
//
// Transforms are FFTW's single precision; plans are made once per size under a
// lock (the planner is not thread-safe) and executed from worker threads. Sums
// run in a fixed order, so the measures do not depend on the number of threads.
#include <cstdint>

// Answers non-zero to stop the work; percent 0..100.
using DeshakProgress = int (*)(void* context, int percent);

enum DeshakStatus {
    DESHAK_OK = 0,
    DESHAK_E_ARGUMENT = -16001, // a null pointer
    DESHAK_E_STOPPED = -16002, // the progress callback asked to stop
    DESHAK_E_SIZE = -16003, // sides below 20 or the picture too large
    DESHAK_E_MEMORY = -16004, // memory or a transform plan could not be had
};

// The largest picture taken, in bytes of padded rows.
constexpr int64_t kDeshakMaxBytes = int64_t(1) << 31;

// Measures the blur: 0 with the three measures written.
int DeshakGetPSF(const unsigned char* pixels, int width, int height, double* length, double* angle,
    double* radius, DeshakProgress progress, void* context);

// Rows of pixels as a caller holds them, read in place: first is the top row's
// first pixel, step the bytes from a row to the one below it (negative for
// bottom-up rows), bytesPerPixel 1 (grey levels), 3 or 4, and red, green and
// blue the byte offsets of the channels within a pixel (all 0 for grey).
struct DeshakRows {
    const unsigned char* first = nullptr;
    long long step = 0;
    int bytesPerPixel = 3;
    int red = 2, green = 1, blue = 0;
};

// DeshakGetPSF on rows in any of those layouts; the same measures and results.
int DeshakGetPSFRows(const DeshakRows& rows, int width, int height, double* length, double* angle,
    double* radius, DeshakProgress progress, void* context);

// Worker threads of the analysis and the correction: 0 (the default) takes the
// machine's cores, at most 8.
void DeshakSetThreadCount(int threads);
int DeshakThreadCount();

// Takes the blur of the measures out of a picture: the corrected picture, of the
// source's size and layout, goes to target (which may not overlap the source).
// strength (0 leaves a copy) lowers the regularisation of the inverse filter
// below what the picture's own noise asks for at 3, and blend (0..1) mixes the
// restored picture over the source, up to nine tenths from 0.3 on; see
// deshakrestore.h.
// On a stop through the callback (-16002) or any failure the target is left as
// it was.
int DeshakGetImage(const unsigned char* source, unsigned char* target, int width, int height, double length,
    double angle, double radius, double strength, double blend, DeshakProgress progress, void* context);

// DeshakGetImage on rows in any of the layouts of DeshakRows (each colour
// channel, or the grey levels, restored on its own), into target rows of the
// same layout from target on, targetStep bytes apart; bytes of a pixel that are
// not a channel are left alone. The progress is told at least every tenth of a
// second, and a stop acts within the step each channel is at. On a stop or a
// failure the target rows may be partly written.
int DeshakGetImageRows(const DeshakRows& source, unsigned char* target, long long targetStep, int width,
    int height, double length, double angle, double radius, double strength, double blend,
    DeshakProgress progress, void* context);
