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
// Method of the analysis: the power spectrum of the luminance averaged over
// Hann-windowed tiles (flat tiles left out), and its cepstrum, after Cannon,
// "Blind deconvolution of spatially invariant image blurs with phase" (IEEE
// Trans. ASSP 24, 1976): a straight blur of length L puts zeros into the
// spectrum every 1/L cycles per pixel along its direction, which the cepstrum
// shows as a negative peak at distance L in that direction; a disc of radius D
// puts its first dark ring at 0.61/D cycles per pixel, which a fit of the disc's
// transfer function to the spectrum's radial profile finds.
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
