// Feeds arbitrary bytes to the frame grabber as a video file: the open and a
// grab must end, refuse or give a frame whose rows fit the buffer it names, and
// a header's claimed frame size alone must take no memory.
#include "platform/video/videoframegrabber.h"
#include "support/peakmemory.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_videoframe: %s\n", what);
    std::abort();
}

// What an open may take beyond the libraries' own state: a few frames that
// the probe decodes, never a frame the header merely claims.
constexpr double kOpenMiB = 256;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1 << 20))
        return 0;
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/fuzz_videoframe-XXXXXX.avi"));
    if (!file.open())
        return 0;
    file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.flush();
    CVideoFrameGrabber grabber;
    bool opened = false;
    if (testsupport::PeakGrowthMiB([&] { opened = grabber.Open(file.fileName()); }) > kOpenMiB)
        fail("the open took memory for a frame size that no frame has shown yet");
    if (!opened)
        return 0;
    const unsigned char* bits = grabber.GrabFrame(0);
    if (!bits)
        return 0;
    const VfgBitmapInfoHeader& h = grabber.m_VideoFormat.bmiHeader;
    const int64_t rows = int64_t(h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight);
    const int64_t stride = (3 * int64_t(h.biWidth) + 3) & ~int64_t(3);
    if (h.biWidth <= 0 || rows <= 0 || stride * rows != int64_t(h.biSizeImage)
        || int64_t(h.biSizeImage) > int64_t(grabber.m_nFrameBufferSize))
        fail("a frame whose rows do not fit its buffer");
    // Every byte of the rows is readable.
    unsigned sum = 0;
    for (int64_t i = 0; i < int64_t(h.biSizeImage); i += 4096)
        sum += bits[i];
    volatile unsigned sink = sum;
    (void)sink;
    return 0;
}
