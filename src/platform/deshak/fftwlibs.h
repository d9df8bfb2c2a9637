#pragma once
// FFTW (single precision), loaded when the blur library first analyses or
// restores a picture rather than at the program's start (see
// platform/loader/sharedlibrary.h). The blur library calls it through this
// table, whose entries have the exact types of FFTW's own declarations.
#include "platform/loader/sharedlibrary.h"

#include <QString>
#include <fftw3.h>

#define ORRINDA_FFTW_FUNCTIONS(X)                                                                            \
    X(fftw3f, fftwf_alloc_complex)                                                                           \
    X(fftw3f, fftwf_alloc_real)                                                                              \
    X(fftw3f, fftwf_execute_dft_c2r)                                                                         \
    X(fftw3f, fftwf_execute_dft_r2c)                                                                         \
    X(fftw3f, fftwf_free)                                                                                    \
    X(fftw3f, fftwf_plan_dft_c2r_2d)                                                                         \
    X(fftw3f, fftwf_plan_dft_r2c_2d)

struct FftwLibs {
    ORRINDA_FFTW_FUNCTIONS(ORRINDA_LAZY_MEMBER)
};

// Loads the library on the first call (later calls return the first outcome);
// false when it cannot be loaded, with the reason in *error and, once, told
// to the user.
bool LoadFftw(QString* error = nullptr);

// The loaded table; only after LoadFftw() returned true.
const FftwLibs& Fftw();
