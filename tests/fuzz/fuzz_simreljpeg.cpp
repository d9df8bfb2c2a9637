// Feeds arbitrary bytes to the similar-image JPEG decoder as a file: it must
// end, refuse, or give a picture whose pixel count matches its sizes, read
// only from the stream it was given.
#include "platform/simrel/simreldecode.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_simreljpeg: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1 << 20))
        return 0;
    FILE* file = ::fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!file)
        return 0;
    SimrelDecoded picture;
    const int status = DecodeJpegForFeatures(file, &picture);
    std::fclose(file);
    if (status != 0) {
        if (!picture.pixels.empty())
            fail("a refused stream left pixels");
        return 0;
    }
    if (picture.width < 1 || picture.height < 1)
        fail("a decoded picture without a size");
    const int64_t expected = int64_t(picture.width) * picture.height * 3;
    if (picture.size != expected || int64_t(picture.pixels.size()) != expected)
        fail("the pixel count does not match the sizes");
    return 0;
}
