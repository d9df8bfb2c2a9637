#pragma once
// The blur model of the shake and defocus library: a straight motion path of
// length L pixels at A degrees (anticlockwise from the horizontal as the picture
// is seen, 0 <= A < 180) convolved with a uniform disc of radius D pixels (the
// defocus). L = 0 or D = 0 drops that factor; the kernel sums to 1.
#include <cstddef>
#include <vector>

namespace deshak {

struct Psf {
    int size = 1; // odd; the centre is (size / 2, size / 2)
    std::vector<float> values; // size x size, top row first
    float at(int x, int y) const { return values[size_t(y) * size_t(size) + size_t(x)]; }
};

// Anti-aliased: the line is sampled finely and spread over its neighbours, the
// disc's edge pixels get their covered share.
Psf MakePsf(double length, double angleDegrees, double radius);

// The line alone and the disc alone.
Psf MakeLinePsf(double length, double angleDegrees);
Psf MakeDiscPsf(double radius);

// Full 2D convolution of two kernels (size a + b - 1).
Psf Convolve(const Psf& a, const Psf& b);

} // namespace deshak
