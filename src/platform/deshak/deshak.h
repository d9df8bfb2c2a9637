#pragma once
// The shake and defocus library: measures the blur of a picture and takes it
// out again. Pictures come as bottom-up rows of width x 3 bytes (B, G, R), each
// row padded to a multiple of 4 bytes.
//
// The measures are in pixels of the picture: L the length of a straight motion
// path, A its direction in degrees (0 <= A < 180, anticlockwise from the
// horizontal as the picture is seen) and D the radius of a uniform defocus disc;
// the blur is that line convolved with that disc (deshakpsf.h). Below the floor
// (L < 1, D < 0.5) a measure is exactly 0.
//
// Method of the analysis. The luminance is first reduced by whole pixel blocks
// to a working scale of at most 1600 pixels on the longer side, so that a
// picture's blur is judged against its own size whatever its pixel count, and
// the memory taken is bounded; the measures are given back in the picture's
// pixels. On the working picture, the power spectrum is averaged over
// Hann-windowed tiles (flat tiles left out). Natural pictures have a power
// spectrum falling close to 1 / f^2 in every direction, so the spectrum times
// f^2 is nearly flat up to the highest frequencies in a sharp picture; a blur
// bends it down from the frequency where its transfer function falls off, and
// that cut-off, read direction by direction against the spectrum's own level at
// low frequencies, decides whether the picture is sharp, defocused (all
// directions alike) or shaken (one direction cut off earlier), and gives the
// sizes (the line or disc that would fall off at the same frequency). A blur
// too wide for the working scale is measured again on the picture halved.
// Where the blur has the sharp zeros of a straight path or a uniform disc, the
// sizes are refined by their exact positions: the cepstrum after Cannon, "Blind
// deconvolution of spatially invariant image blurs with phase" (IEEE Trans.
// ASSP 24, 1976), puts a straight blur of length L as a negative peak at
// distance L in its direction, and a fit of the disc's transfer function to the
// spectrum's radial profile finds the first dark ring of a disc at 0.61/D
// cycles per pixel; a refinement far from the cut-off's reading is not taken.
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
// strength (0 leaves a copy) lowers the regularisation of the inverse filter and
// blend (0..1) mixes the restored picture over the source; see deshakrestore.h.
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
