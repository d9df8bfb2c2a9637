// Feeds arbitrary frame descriptions and sample bytes, as a scanner driver could
// deliver them, to the page builder: it must refuse what does not make a page and
// give, for what it accepts, a DIB whose header describes exactly its bytes.
#include "platform/scan/scandib.h"

#include <QByteArray>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_scandib: %s\n", what);
    std::abort();
}

int takeInt(const uint8_t*& data, size_t& size, int modulo, int offset)
{
    if (size < 2)
        return offset;
    const int v = (data[0] << 8 | data[1]) % modulo + offset;
    data += 2;
    size -= 2;
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int frameCount = takeInt(data, size, 3, 1);
    std::vector<ScanFrame> frames;
    for (int i = 0; i < frameCount; ++i) {
        ScanFrame f;
        f.format = takeInt(data, size, 7, -1);
        f.depth = takeInt(data, size, 20, -1);
        f.pixelsPerLine = takeInt(data, size, 300, -2);
        f.bytesPerLine = takeInt(data, size, 1000, -2);
        f.lines = takeInt(data, size, 300, -2);
        const size_t n = std::min<size_t>(size, size_t(takeInt(data, size, 4096, 0)));
        f.data = QByteArray(reinterpret_cast<const char*>(data), qsizetype(n));
        data += n;
        size -= n;
        frames.push_back(f);
    }
    const QByteArray dib = MakePackedDib(frames, 300);
    if (dib.isEmpty())
        return 0;
    DibInfo info;
    if (!ReadDibInfo(dib, &info))
        fail("built a DIB its own reader refuses");
    if (info.width <= 0 || info.height <= 0)
        fail("built an empty DIB");
    if (info.pixelOffset + info.rowBytes * info.height != dib.size())
        fail("DIB header does not describe its bytes");
    return 0;
}
