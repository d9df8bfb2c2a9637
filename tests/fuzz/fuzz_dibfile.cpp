// Feeds arbitrary bytes, as a thumbnail row of another medium or a replaced splash
// picture could hold them, to the in-memory BMP: a refused block must leave it
// empty, and an accepted one must decode to exactly the size its header gives.
#include "shell/controls/dibfile.h"

#include <QImage>
#include <QPainter>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_dibfile: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CDibFile dib;
    QImage canvas(64, 64, QImage::Format_RGB32);
    canvas.fill(0);
    QPainter painter(&canvas);
    const int result = dib.LoadFromMemory(data, qsizetype(size));
    if (result != 0) {
        if (result != -2)
            fail("a refused block gives another code than -2");
        if (dib.GetWidth() != 0 || dib.GetHeight() != 0 || dib.Draw(&painter, 0, 0, 64, 64) != 0)
            fail("a refused block left something to draw");
        return 0;
    }
    if (dib.GetWidth() <= 0 || dib.GetHeight() <= 0)
        fail("an accepted block has no size");
    const QImage& image = dib.Image();
    if (image.width() != dib.GetWidth() || image.height() != dib.GetHeight())
        fail("decoded size differs from the header");
    if (dib.Draw(&painter, 0, 0, 64, 64) != qMin(64, dib.GetHeight()))
        fail("drew another number of lines than fit");
    return 0;
}
