// Photoshop files are written here as one flat, uncompressed picture, grey or
// RGB. (ImageMagick reads them; its own writer makes black-and-white files that
// it reads back wrong, and its reader refuses indexed files, so a palette
// picture is written as RGB.)
#include "platform/imaging/codecs_p.h"

namespace orrinda::imaging {

short PsdEncode(const Picture& picture, QByteArray* out)
{
    enum : int { kGrey = 1, kRgb = 3 };
    const bool grey = picture.bits <= 8 && IsGreyRamp(picture.image);
    const int mode = grey ? kGrey : kRgb;
    const Picture src = mode == kRgb ? MakePicture(ToRgb32(picture), 32) : ToGrey(picture);
    if (src.isNull())
        return kErrNoMemory;
    const int w = src.image.width(), h = src.image.height();
    if (w > 30000 || h > 30000)
        return kErrImageTooLarge;
    QByteArray b;
    auto u16 = [&](int v) {
        b.append(char((v >> 8) & 0xFF));
        b.append(char(v & 0xFF));
    };
    auto u32 = [&](quint32 v) {
        u16(int(v >> 16));
        u16(int(v & 0xFFFF));
    };
    b.append("8BPS");
    u16(1);
    b.append(QByteArray(6, '\0'));
    u16(mode == kRgb ? 3 : 1);
    u32(quint32(h));
    u32(quint32(w));
    u16(8);
    u16(mode);
    u32(0); // colour mode data
    u32(0); // image resources
    u32(0); // layers and masks
    u16(0); // raw data, one plane after the other
    if (mode == kRgb) {
        for (int channel = 0; channel < 3; ++channel)
            for (int y = 0; y < h; ++y) {
                const QRgb* s = reinterpret_cast<const QRgb*>(src.image.constScanLine(y));
                for (int x = 0; x < w; ++x)
                    b.append(char(channel == 0 ? qRed(s[x]) : channel == 1 ? qGreen(s[x]) : qBlue(s[x])));
            }
    } else {
        for (int y = 0; y < h; ++y)
            b.append(reinterpret_cast<const char*>(src.image.constScanLine(y)), w);
    }
    *out = b;
    return kOk;
}

} // namespace orrinda::imaging
