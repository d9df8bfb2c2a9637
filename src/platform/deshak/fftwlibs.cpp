/*
 * Loads FFTW and hands out its function table through one static object, built on first use and
 * shared by both public functions.
 */
#include "platform/deshak/fftwlibs.h"

namespace {

// The file name of the library's interface since version 3.
constexpr const char* kSoname = "libfftw3f.so.3";

// Its value, 0, is also kSoname's index in the list below.
enum { fftw3f };
#define ORRINDA_FFTW_ENTRY(lib, name) ORRINDA_LAZY_FUNCTION(FftwLibs, lib, name)

const LazyLibrary<FftwLibs>& TheLibrary()
{
    static const LazyLibrary<FftwLibs> library(
        {"FFTW", {kSoname}, {ORRINDA_FFTW_FUNCTIONS(ORRINDA_FFTW_ENTRY)},
            "手ぶれとピンぼけを調べることも補正することもできません"});
    return library;
}

} // namespace

bool LoadFftw(QString* error)
{
    return TheLibrary().Load(error);
}

const FftwLibs& Fftw()
{
    return TheLibrary().Functions();
}
