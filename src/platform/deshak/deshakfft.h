#pragma once
// FFTW plans shared by the threads of the blur library. FFTW's planner is not
// thread-safe, so plans are made (and kept, one per kind and size) under one
// lock; executing a plan on other arrays of the same size and alignment is.
#include "platform/deshak/fftwlibs.h"

namespace deshak {

// A real-to-complex plan of n x n (rows of n / 2 + 1 outputs) and its inverse;
// null when FFTW cannot make one.
fftwf_plan ForwardPlan(int n);
fftwf_plan InversePlan(int n);
// The same for a rectangle of rows x cols (FFTW_ESTIMATE).
fftwf_plan ForwardPlan(int rows, int cols);
fftwf_plan InversePlan(int rows, int cols);

// FFTW-aligned float buffer.
class FloatBuffer
{
public:
    explicit FloatBuffer(size_t count);
    ~FloatBuffer();
    FloatBuffer(const FloatBuffer&) = delete;
    FloatBuffer& operator=(const FloatBuffer&) = delete;
    float* data() const { return m_data; }
    fftwf_complex* complex() const { return reinterpret_cast<fftwf_complex*>(m_data); }
    bool ok() const { return m_data != nullptr; }

private:
    float* m_data;
};

} // namespace deshak
