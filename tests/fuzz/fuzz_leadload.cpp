// Feeds arbitrary bytes to the imaging control as a picture file in memory: the
// file information, the plain load, the guarded load with its 1-bit repairs, the
// packed-DIB reader and the TIFF orientation reset must neither crash nor read
// outside the data, and a picture that loads must have a consistent depth.
#include "platform/imaging/codecs_p.h"
#include "platform/imaging/leadex.h"

#include <QByteArray>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_leadload: %s\n", what);
    std::abort();
}

void checkPicture(const CLead& control)
{
    const short bits = control.PictureBits();
    const bool valid = (bits >= 1 && bits <= 8) || bits == 16 || bits == 24 || bits == 32;
    if (!valid || control.PictureWidth() < 1 || control.PictureHeight() < 1)
        fail("a loaded picture without a valid size or depth");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Small enough that a header asking for a huge picture is refused quickly.
    orrinda::imaging::SetPixelLimit(4 * 1024 * 1024);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1 << 20))
        return 0;
    // The first byte chooses page and depth; the rest is the file.
    const int page = 1 + (data[0] & 3);
    static const short depths[] = {0, 1, 8, 24};
    const short bits = depths[(data[0] >> 2) & 3];
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    if (bytes.isEmpty())
        return 0;

    CLeadEx control;
    if (control.Info().ReadMemoryInfo(bytes, page, qint32(bytes.size())) == 0) {
        if (control.Info().InfoPageCount() < 1 || control.Info().InfoPage() < 1
            || control.Info().InfoPage() > control.Info().InfoPageCount())
            fail("inconsistent page information");
    }
    if (control.LoadMemory(bytes, bits, page, 1, qint32(bytes.size())) == 0) {
        checkPicture(control);
        if (bits != 0 && control.PictureBits() != bits)
            fail("a load at a depth gave another depth");
    }
    if (control.LoadImageFromMemoryGuarded(bytes, 0, page, 1, qint32(bytes.size())) == 0)
        checkPicture(control);
    // The size a caller names may exceed the block.
    control.LoadImageFromMemoryGuarded(bytes, 0, page, 1, qint32(bytes.size()) + 100);
    if (control.SetDIB(bytes) == 0)
        checkPicture(control);

    QByteArray copy = bytes;
    const int reset
        = CLeadEx::ResetTiffOrientation(reinterpret_cast<unsigned char*>(copy.data()), copy.size());
    if (reset < 0 || reset > 3)
        fail("orientation reset result out of range");
    if (reset != 0 && copy != bytes)
        fail("orientation reset changed bytes without success");
    return 0;
}
