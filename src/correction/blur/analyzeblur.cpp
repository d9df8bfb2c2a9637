/*
 * Measures shake and defocus by describing a picture's rows to the blur library: first byte, row
 * step, pixel size and channel offsets. The picture is first checked for depth, size and
 * completeness, then converted only when its layout isn't one the library can be told about. The
 * library's status goes back to the caller. A separate helper locates the pixels in a packed
 * bitmap.
 */
#include "correction/blur/analyzeblur.h"

#include "correction/blur/blurprogress.h"
#include "platform/deshak/deshak.h"
#include "platform/imaging/lead.h"
#include "platform/ui/messagebox.h"
#include "store/services/progress.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstdint>
#include <cstring>

namespace {

uint32_t Le32(const char* p)
{
    // Copied byte by byte because a field in the buffer need not be aligned for its type.
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

uint16_t Le16(const char* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

void Tell(bool show, const char* text)
{
    if (show)
        ShowMessage(QString::fromUtf8(text), QString(), MB_OK | MB_ICONEXCLAMATION);
}

} // namespace

bool PackedDibPixels(const char* dib, long long size, const unsigned char** pixels, int* width, int* height)
{
    // The fields read below end at byte 20, so this length test has to come before them.
    if (!dib || size < 40)
        return false;
    const uint32_t header = Le32(dib);
    const int32_t w = int32_t(Le32(dib + 4));
    const int32_t h = int32_t(Le32(dib + 8));
    // A negative height marks a top-down bitmap and is refused along with zero.
    if (header < 40 || header > uint32_t(size) || w <= 0 || h <= 0 || Le16(dib + 14) != 24
        || Le32(dib + 16) != 0)
        return false;
    // Rows are padded to four bytes: a width of 5 gives 15 bytes, stored as 16.
    const int64_t stride = (int64_t(w) * 3 + 3) & ~int64_t(3);
    if (stride * int64_t(h) > int64_t(size) - int64_t(header))
        return false;
    *pixels = reinterpret_cast<const unsigned char*>(dib) + header;
    *width = w;
    *height = h;
    return true;
}

bool BlurPictureIsGrey(const CLead& image)
{
    return image.PictureBits() == 8 && image.IsGrayscale() != 0;
}

int AnalyzeBlur(CLead& image, IProgress* progress, double* shakeLength, double* shakeAngle,
    double* defocusRadius, bool showMessages)
{
    // Grey pictures (8 bits over a grey palette) are measured on their levels.
    const bool grey = BlurPictureIsGrey(image);
    if (image.PictureBits() != 24 && !grey) {
        Tell(
            showMessages, "この画像は24ビット画像ではないので手ぶれ・ピンぼけの解析を行うことができません。");
        return -1;
    }
    if (image.PictureWidth() < 20 || image.PictureHeight() < 20) {
        Tell(showMessages, "この画像は画像サイズが小さいので手ぶれ・ピンぼけの解析を行うことができません。");
        return -1;
    }
    // The rows of a file that ended early are partly filler: no measure of them
    // would be the picture's.
    if (image.PictureIsPartial()) {
        Tell(showMessages, "手ぶれ・ピンぼけの解析を行うことができませんでした。");
        return -1;
    }
    // The picture's rows are read where the control holds them.
    QImage pixels = image.PictureImage();
    DeshakRows rows;
    // The offsets follow the byte order in memory: RGB888 begins with red, while the 32-bit
    // formats are words whose lowest byte is blue.
    switch (pixels.format()) {
    case QImage::Format_RGB888:
        rows.bytesPerPixel = 3;
        rows.red = 0, rows.green = 1, rows.blue = 2;
        break;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
        rows.bytesPerPixel = 4;
        rows.red = 2, rows.green = 1, rows.blue = 0;
        break;
    case QImage::Format_Indexed8:
    case QImage::Format_Grayscale8:
        // Only a rising grey ramp is read as levels; other grey palettes are
        // turned into levels first.
        if (!grey || (pixels.format() == QImage::Format_Indexed8 && image.IsGrayscale() != 1))
            pixels = pixels.convertToFormat(QImage::Format_Grayscale8);
        rows.bytesPerPixel = 1;
        rows.red = rows.green = rows.blue = 0;
        break;
    default:
        pixels = pixels.convertToFormat(QImage::Format_RGB888);
        rows.bytesPerPixel = 3;
        rows.red = 0, rows.green = 1, rows.blue = 2;
        break;
    }
    // Tested after the switch so that a failed conversion is caught as well as a missing picture.
    if (pixels.isNull()) {
        Tell(showMessages, "手ぶれ・ピンぼけの解析を行うことができませんでした。");
        return DESHAK_E_MEMORY;
    }
    // The library reads through this pointer, so the image has to live until the call returns.
    rows.first = pixels.constBits();
    rows.step = pixels.bytesPerLine();
    if (progress)
        progress->SetText(QStringLiteral("手ぶれ・ピンぼけ解析中"));
    const int status = DeshakGetPSFRows(rows, pixels.width(), pixels.height(), shakeLength, shakeAngle,
        defocusRadius, progress ? BlurProgressTrampoline : nullptr, progress);
    // A stop is the user's own choice and is not reported as a failure.
    if (status != 0 && status != DESHAK_E_STOPPED)
        Tell(showMessages, "手ぶれ・ピンぼけの解析を行うことができませんでした。");
    return status;
}
