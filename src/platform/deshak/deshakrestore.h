#pragma once
// The restoration behind DeshakGetImage: a Wiener filter per colour channel in
// the frequency domain, after Wiener's "Extrapolation, interpolation and
// smoothing of stationary time series" (1949), with the blur's size taken as
// uncertain:
//
//     F = G conj(H) / (|H|^2 + Var[H] + Pn / Ps)
//
// G is the picture's spectrum, Pn the noise's power and Ps the sharp
// picture's. H is the transfer function of the blur at the measured size,
// and Var[H] the mean squared distance from it of the transfer functions at
// kSizeSpread smaller and larger (kDefocusSizeSpread for the defocus's part):
// the measures are known to a fraction of a pixel and a real path is seldom
// quite straight and even, and where the sizes disagree (past the first zero
// of a path's transfer function, whose side lobes change sign with the
// length, and far out on a defocus's) the filter holds back instead of raising
// what it cannot know into ringing. The measured size stays the filter's
// centre: a mean over the sizes would be ruled by the smallest where a
// defocus's transfer falls fast, and restore a smaller blur than the one read.
// The defocus's radius is read within about a tenth either way, tighter than a
// path's length can be trusted to hold one shape.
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
// Pn and Ps are read from the channel itself. The noise: its deviation by the
// median answer of a mask that planes and ramps do not answer (Immerkaer,
// "Fast noise variance estimation", 1996), never below kLeastNoise levels (the
// 8-bit rounding), or the power of the spectrum where the blur has left less
// than kFloorTransfer of the picture, from kFloorFrom cycles per pixel on,
// where that is more (a camera's JPEG takes the finest grain away, which the
// mask reads, and keeps the coarser, which the filter raises). The sharp
// picture: A / f^p, the way a picture's power falls with the frequency f,
// fitted channel by channel on the logarithms of (power - Pn) / |H|^2 over
// kModelBands log-spaced bands of kModelBand, each over the frequencies
// where |H|^2 is at least kModelTransfer and only where the band's power is
// kModelAboveNoise times the noise's. The fall differs from picture to picture
// and from channel to channel (a drawn edge falls as 1 / f^2, the fine detail
// of a photograph faster, a camera's noisier blue channel slower), and so does
// the regularisation each can bear. Where fewer than kModelLeastBands bands
// rise above the noise, A / f^2 is fitted to the power over kSignalBand,
// where the blur has left most of it, against |H|^2 / f^2, and the ratio
// weighed by kNoiseWeight for a photograph's faster fall. A stronger setting
// trusts the model further: the ratio is divided by (strength /
// kPlainStrength) to the power kTrustPower, so that kPlainStrength (the
// automatic correction's) is the plain estimate. The result is mixed over the
// source, kRestoredShare parts to the rest from the blend kPlainStrength x 0.1
// on (the callers pass strength x 0.1, so weaker settings restore in part; the
// tenth of the source kept takes back more of the overshoot at edges whose
// blur is not quite the model's than of the gain), and rounded into 0..255.
// Above twice kPlainStrength the setting also takes the measures as surer: the
// size spread shrinks as one over the strength and the source's tenth goes,
// all of it at strength 10.
//
// The picture is padded to sides made of the factors 2, 3, 5 and 7 (fast for
// FFTW) with mirrored borders that fade to the channel's mean over the padding,
// so that the transform's wrap-around meets no edge, and the padding is blurred
// by the kernel (a mirrored picture is blurred by the mirrored kernel, which
// the filter would otherwise take for detail to raise; a kernel that is its
// own mirror image is left as it is), so that the borders do not ring; the
// result is cropped back. Transforms are single-precision FFTW plans made once
// per size (FFTW_ESTIMATE). The channels run on up to three worker threads,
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
constexpr double kDefocusSizeSpread = 0.15;
constexpr double kModelBand[2] = {0.01, 0.5}; // cycles per pixel
constexpr int kModelBands = 16;
constexpr double kModelTransfer = 0.01;
constexpr double kModelAboveNoise = 3.0;
constexpr double kModelLeastBins = 8;
constexpr int kModelLeastBands = 3;
constexpr double kSlopeRange[2] = {1.0, 4.0};
constexpr double kFloorTransfer = 0.003;
constexpr double kFloorFrom = 0.05; // cycles per pixel
constexpr long long kFloorLeastBins = 1000;
constexpr double kRestoredShare = 0.9;
constexpr double kDefocusSpread = 1.4;
constexpr double kRingDip = 0.8; // a disc's first dark ring below its bright one
constexpr float kLeastRatio = 1e-4f; // keeps the filter finite at the zeros of H
// The constant noise-to-signal ratio of a plain Wiener filter at strength 1.
constexpr double kBaseNoise = 0.02;

// The smallest number >= n whose only prime factors are 2, 3, 5 and 7.
int SmoothSize(int n);

} // namespace deshak
