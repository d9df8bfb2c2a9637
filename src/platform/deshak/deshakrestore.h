#pragma once
// The restoration behind DeshakGetImage: a regularised inverse (Wiener-type)
// filter per colour channel in the frequency domain, after Wiener's "Extrapolation,
// interpolation and smoothing of stationary time series" (1949) in the
// constant noise-to-signal form of Gonzalez and Woods, "Digital image
// processing", chapter 5:
//
//     F = G conj(H) / (|H|^2 + K)
//
// with H the transfer function of the blur model (deshakpsf.h), G the picture's
// spectrum and K = kBaseNoise / strength, so that a stronger setting trusts the
// model further. Above kPriorFrequency cycles per pixel K grows with f^2, as the
// noise-to-signal ratio of a photograph does (its power falls as 1 / f^2). The result is then mixed over the
// source, blend parts to 1 - blend (the callers pass strength x 0.1), and rounded into 0..255.
//
// The picture is padded to sides made of the factors 2, 3, 5 and 7 (fast for
// FFTW) with mirrored borders that fade to the channel's mean over the padding,
// so that the transform's wrap-around meets no edge and the borders do not ring;
// the result is cropped back. Transforms are single-precision FFTW plans made
// once per size (FFTW_ESTIMATE). The channels run on up to three worker threads,
// each reading its channel straight from the source rows into its own padded
// plane and writing its result straight into the target rows, so no picture-
// sized copy of a channel is kept and the result does not depend on the number
// of threads; the calling thread meanwhile tells the progress and passes a stop
// on to the workers.
#include <cstddef>

namespace deshak {

constexpr double kBaseNoise = 0.02;
constexpr double kPriorFrequency = 0.15;

// The smallest number >= n whose only prime factors are 2, 3, 5 and 7.
int SmoothSize(int n);

} // namespace deshak
