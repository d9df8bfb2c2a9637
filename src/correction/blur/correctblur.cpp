/*
 * Takes a blur of known measures out of one picture and stores the result in another control. The
 * source is brought to one of two layouts, grey levels or RGB bytes, and the library writes into a
 * separate image of the same size and format. Only a finished result reaches the target: colour
 * directly, grey through a packed bitmap built here.
 */
#include "correction/blur/correctblur.h"

#include "correction/blur/analyzeblur.h"
#include "correction/blur/blurprogress.h"
#include "platform/deshak/deshak.h"
#include "platform/imaging/lead.h"
#include "platform/ui/messagebox.h"
#include "store/services/progress.h"

#include <QByteArray>
#include <QImage>
#include <cmath>
#include <cstring>
#include <new>

namespace {

void Tell(bool show, const char* text)
{
    if (show)
        ShowMessage(QString::fromUtf8(text), QString(), MB_OK | MB_ICONEXCLAMATION);
}

} // namespace

namespace {

// A packed 8-bit bitmap over a rising grey ramp holding the levels, at the
// given resolution (dots per inch).
QByteArray GreyDib(const QImage& levels, int xres, int yres)
{
    const int w = levels.width(), h = levels.height();
    // Rows are padded to four bytes, so a width of 21 takes 24.
    const int stride = (w + 3) & ~3;
    // The rows start after the 40-byte header and 256 palette entries of four bytes, at 1064.
    const qsizetype header = 40 + 256 * 4;
    // The zero fill also supplies what is not written below: the compression field, the fourth
    // byte of each palette entry and the row padding.
    QByteArray dib(header + qsizetype(stride) * h, '\0');
    uchar* d = reinterpret_cast<uchar*>(dib.data());
    // Writes the low byte first, whatever the byte order of the machine.
    auto put32 = [](uchar* p, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            p[i] = uchar(v >> (8 * i));
    };
    put32(d, 40);
    put32(d + 4, uint32_t(w));
    put32(d + 8, uint32_t(h));
    d[12] = 1; // planes
    d[14] = 8; // bits
    put32(d + 20, uint32_t(stride) * uint32_t(h));
    // The header wants dots per metre: 96 dpi / 0.0254 is 3779.5, stored as 3780.
    put32(d + 24, uint32_t(std::lround(xres / 0.0254)));
    put32(d + 28, uint32_t(std::lround(yres / 0.0254)));
    put32(d + 32, 256);
    for (int i = 0; i < 256; ++i) {
        uchar* e = d + 40 + 4 * i;
        e[0] = e[1] = e[2] = uchar(i);
    }
    // The bitmap is stored bottom-up, so row 0 of the image lands last. Only the width is copied,
    // since the image's own row step may differ.
    for (int y = 0; y < h; ++y)
        std::memcpy(d + header + qsizetype(h - 1 - y) * stride, levels.constScanLine(y), size_t(w));
    return dib;
}

} // namespace

int CorrectBlur(CLead& source, CLead& target, IProgress* progress, double shakeLength, double shakeAngle,
    double defocusRadius, double strength, bool showMessages)
{
    // Grey pictures are corrected on their levels and stay grey.
    const bool grey = BlurPictureIsGrey(source);
    if (source.PictureBits() != 24 && !grey) {
        Tell(
            showMessages, "この画像は24ビット画像ではないので手ぶれ・ピンぼけの修整を行うことができません。");
        return -1;
    }
    if (source.PictureWidth() < 20 || source.PictureHeight() < 20) {
        Tell(showMessages, "この画像は画像サイズが小さいので手ぶれ・ピンぼけの解析を行うことができません。");
        return -1;
    }
    // The source's rows are read where the control holds them, and the result
    // is written straight into the target's new picture: every colour channel
    // restored, each on its own.
    QImage pixels = source.PictureImage();
    // The conversion replaces palette indices by their levels, so a palette in another order is
    // handled too.
    if (grey)
        pixels = pixels.convertToFormat(QImage::Format_Grayscale8);
    else if (pixels.format() != QImage::Format_RGB888)
        pixels = pixels.convertToFormat(QImage::Format_RGB888);
    QImage out;
    try {
        // Running out of memory may throw or give a null image; both end in the null test below.
        out = QImage(pixels.size(), pixels.format());
    } catch (const std::bad_alloc&) {
    }
    if (pixels.isNull() || out.isNull()) {
        Tell(showMessages, "手ぶれ・ピンぼけの修整を行うことができませんでした。");
        return DESHAK_E_MEMORY;
    }
    DeshakRows rows;
    rows.first = pixels.constBits();
    rows.step = pixels.bytesPerLine();
    if (grey) {
        rows.bytesPerPixel = 1;
        rows.red = rows.green = rows.blue = 0;
    } else {
        rows.bytesPerPixel = 3;
        rows.red = 0, rows.green = 1, rows.blue = 2;
    }
    if (progress)
        progress->SetText(QStringLiteral("手ぶれ・ピンぼけ処理準備中"));
    const int status = DeshakGetImageRows(rows, out.bits(), out.bytesPerLine(), pixels.width(),
        pixels.height(), shakeLength, shakeAngle, defocusRadius, strength, strength * 0.1,
        progress ? BlurProgressTrampoline : nullptr, progress);
    // A stopped or failed run may have left a partial result in the local image, which is dropped
    // without touching the target.
    if (status == 0) {
        const short set = grey ? target.SetDIB(GreyDib(out, source.XResolution(), source.YResolution()))
                               : target.SetImage24(out, source.XResolution(), source.YResolution());
        if (set != 0) {
            Tell(showMessages, "手ぶれ・ピンぼけの修整を行うことができませんでした。");
            return DESHAK_E_MEMORY;
        }
        return 0;
    }
    if (status != DESHAK_E_STOPPED)
        Tell(showMessages, "手ぶれ・ピンぼけの修整を行うことができませんでした。");
    return status;
}
