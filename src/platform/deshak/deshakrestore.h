#pragma once
// The restoration behind DeshakGetImage: a Wiener filter per colour channel in
// the frequency domain, after Wiener's "Extrapolation, interpolation and
// smoothing of stationary time series" (1949), with the blur's size taken as
// uncertain:
//
//     F = G conj(E[H]) / (|E[H]|^2 + Var[H] + Pn / Ps)
//
// G is the picture's spectrum, Pn the noise's power and Ps the sharp
// picture's. H is the transfer function of the blur at the measured size and
// at kSizeSpread smaller and larger (mean and variance over the three): the
// measures are known to a fraction of a pixel and a real path is seldom quite
// straight and even, and where the sizes disagree (past the first zero of a
// path's transfer function, whose side lobes change sign with the length) the
// filter holds back instead of raising what it cannot know into ringing.
//
// The blur is the measured path (deshakpsf.h) convolved with the defocus as a
// camera makes it: a lens's aberrations, diffraction and the sensor soften the
// edge of the uniform disc into something close to a Gaussian, which the
// analysis reads as a disc of radius about kDefocusSpread deviations; restoring
// a hard disc there would leave most of the blur, as the disc's transfer
// function stays high where the Gaussian's has fallen. A blur whose power rises
// again past the disc's first dark ring is a true disc (a picture of a very
// bright scene far out of focus) and is restored as one.
//
// Pn and Ps are read from the channel itself: the noise's deviation by the
// median answer of a mask that planes and ramps do not answer (Immerkaer,
// "Fast noise variance estimation", 1996), never below kLeastNoise levels (the
// 8-bit rounding and a camera's JPEG); the sharp picture's power as A / f^2,
// the way a photograph's falls with the frequency f, A fitted to the picture's
// power over kSignalBand, where the blur has left most of it, against
// |E[H]|^2 / f^2. The ratio is weighed by kNoiseWeight: a photograph's power
// falls faster than 1 / f^2 above that band, which asks for more
// regularisation than the noise alone (the weight is the one that served real
// photographs, defocused and shaken, best). A stronger setting trusts the
// model further: the ratio is divided by (strength / kPlainStrength) to the
// power kTrustPower, so that kPlainStrength (the automatic correction's) is the
// plain estimate. The result is mixed over the source, kRestoredShare parts to
// the rest from the blend kPlainStrength x 0.1 on (the callers pass strength x
// 0.1, so weaker settings restore in part; the tenth of the source kept takes
// back more of the overshoot at edges whose blur is not quite the model's than
// of the gain), and rounded into 0..255. Above twice kPlainStrength the
// setting also takes the measures as surer: the size spread shrinks as one
// over the strength and the source's tenth goes, all of it at strength 10.
//
// The picture is padded to sides made of the factors 2, 3, 5 and 7 (fast for
// FFTW) with mirrored borders that fade to the channel's mean over the padding,
// so that the transform's wrap-around meets no edge, and the padding is blurred
// by the kernel (a mirrored picture is blurred by the mirrored kernel, which
// the filter would otherwise take for detail to raise), so that the borders do
// not ring; the result is cropped back. Transforms are single-precision FFTW plans made
// once per size (FFTW_ESTIMATE). The channels run on up to three worker threads,
// each reading its channel straight from the source rows into its own padded
// plane and writing its result straight into the target rows, so no picture-
// sized copy of a channel is kept and the result does not depend on the number
// of threads; the calling thread meanwhile tells the progress and passes a stop
// on to the workers.
#include <cstddef>

namespace deshak {

constexpr double kPlainStrength = 3.0;
constexpr double kLeastNoise = 0.5; // levels
constexpr double kSignalBand[2] = {0.01, 0.04}; // cycles per pixel
constexpr double kNoiseWeight = 10.0;
constexpr double kTrustPower = 0.25;
constexpr double kSizeSpread = 0.2;
constexpr double kRestoredShare = 0.9;
constexpr double kDefocusSpread = 1.4;
constexpr double kRingDip = 0.8; // a disc's first dark ring below its bright one
constexpr float kLeastRatio = 1e-4f; // keeps the filter finite at the zeros of H
// The constant noise-to-signal ratio of a plain Wiener filter at strength 1.
constexpr double kBaseNoise = 0.02;

// The smallest number >= n whose only prime factors are 2, 3, 5 and 7.
int SmoothSize(int n);

} // namespace deshak
