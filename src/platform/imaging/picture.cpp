// Pictures in memory: depth conversions and the few transforms that must keep a
// palette picture a palette picture.
#include "platform/imaging/codecs_p.h"

#include <QHash>
#include <QTransform>
#include <algorithm>
#include <cstring>

namespace orrinda::imaging {

namespace {
// SizeAcceptable measures against this limit; the conversions below never consult it, so a caller
// has to test a size before it makes the image.
qint64 g_pixelLimit = qint64(1) << 28; // 268 million pixels, about 1 GiB at 32 bits

// The weights add up to 100, so white gives exactly 255 and the result fits a byte. Division
// truncates: pure red gives 30 * 255 / 100 = 76. Alpha is ignored.
int luminance(QRgb c)
{
    return (30 * qRed(c) + 59 * qGreen(c) + 11 * qBlue(c)) / 100;
}

// An 8-bit index image from a 1-bit one, keeping the two palette entries.
QImage unpackMono(const QImage& mono)
{
    QImage out(mono.size(), QImage::Format_Indexed8);
    if (out.isNull())
        return out;
    QVector<QRgb> table = mono.colorTable();
    // A mono image may carry fewer than two entries; an empty table becomes black and white, and a
    // single entry gets white as its partner, so both pixel values have a colour.
    while (table.size() < 2)
        table << qRgb(table.isEmpty() ? 0 : 255, table.isEmpty() ? 0 : 255, table.isEmpty() ? 0 : 255);
    out.setColorTable(table);
    for (int y = 0; y < mono.height(); ++y) {
        const uchar* s = mono.constScanLine(y);
        uchar* d = out.scanLine(y);
        // The leftmost pixel is the highest bit of its byte: x = 10 reads byte 1 and shifts it
        // right by 5.
        for (int x = 0; x < mono.width(); ++x)
            d[x] = (s[x >> 3] >> (7 - (x & 7))) & 1;
    }
    return out;
}

// A 1-bit image from an 8-bit index image whose pixels are 0 or 1.
QImage packMono(const QImage& indexed)
{
    QImage out(indexed.size(), QImage::Format_Mono);
    if (out.isNull())
        return out;
    QVector<QRgb> table = indexed.colorTable().mid(0, 2);
    while (table.size() < 2)
        table << (table.isEmpty() ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    out.setColorTable(table);
    for (int y = 0; y < indexed.height(); ++y) {
        const uchar* s = indexed.constScanLine(y);
        uchar* d = out.scanLine(y);
        // A new QImage has undefined contents and the loop below only sets bits, so the row must
        // be zeroed first.
        std::memset(d, 0, size_t(out.bytesPerLine()));
        for (int x = 0; x < indexed.width(); ++x)
            if (s[x] & 1)
                d[x >> 3] |= uchar(0x80 >> (x & 7));
    }
    return out;
}

// Palette images only: any other format gives a null image, which MakePicture turns into a null
// Picture. An Indexed8 image comes back as it is, with its table and indexes.
QImage toIndexed8(const QImage& image)
{
    if (image.format() == QImage::Format_Indexed8)
        return image;
    if (image.format() == QImage::Format_Mono)
        return unpackMono(image);
    if (image.format() == QImage::Format_MonoLSB)
        return unpackMono(image.convertToFormat(QImage::Format_Mono));
    return QImage();
}

// The colour of pixel x of a row of a 32-bit or a 24-bit (red first) picture,
// opaque.
inline QRgb pixelAt(const uchar* row, int x, bool wide)
{
    if (wide) {
        const uchar* p = row + 3 * x;
        return qRgb(p[0], p[1], p[2]);
    }
    // Forcing the top byte makes pixels that differ only in alpha, or in the unused byte of RGB32,
    // compare equal, and matches what qRgb returns for the 24-bit case.
    return reinterpret_cast<const QRgb*>(row)[x] | 0xFF000000u;
}

// The picture's colours in the order met, or none when there are more than
// maxColors. Takes 32-bit and 24-bit pictures. Runs of one colour (a dark video
// frame is mostly one) are looked up once.
QVector<QRgb> exactPalette(const QImage& rgb, int maxColors)
{
    const bool wide = rgb.format() == QImage::Format_RGB888;
    QHash<QRgb, int> seen;
    QVector<QRgb> palette;
    bool any = false;
    QRgb last = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* s = rgb.constScanLine(y);
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb c = pixelAt(s, x, wide);
            if (any && c == last)
                continue;
            any = true;
            last = c;
            // The limit is tested only when a new colour turns up, so exactly maxColors colours
            // succeed and the next one ends the scan. With a limit of 256, the 257th distinct
            // colour gives the empty result that callers read as "too many".
            if (!seen.contains(c)) {
                if (palette.size() >= maxColors)
                    return {};
                seen.insert(c, int(palette.size()));
                palette << c;
            }
        }
    }
    return palette;
}

// Gives each pixel the index of its colour in the palette. Callers first make sure that every
// colour is present, since a missing one would silently become index 0. Of duplicate entries the
// first wins, and the palette may have at most 256 entries because indexes are stored in a byte.
QImage mapExact(const QImage& rgb, const QVector<QRgb>& palette)
{
    const bool wide = rgb.format() == QImage::Format_RGB888;
    QHash<QRgb, int> index;
    for (int i = 0; i < palette.size(); ++i)
        if (!index.contains(palette[i] | 0xFF000000u))
            index.insert(palette[i] | 0xFF000000u, i);
    QImage out(rgb.size(), QImage::Format_Indexed8);
    if (out.isNull())
        return out;
    out.setColorTable(palette);
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* s = rgb.constScanLine(y);
        uchar* d = out.scanLine(y);
        QRgb last = 0;
        uchar lastIndex = 0;
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb c = pixelAt(s, x, wide);
            // The remembered colour starts afresh with each row, so the first pixel has to be
            // looked up whatever its value.
            if (x == 0 || c != last) {
                last = c;
                lastIndex = uchar(index.value(c, 0));
            }
            d[x] = lastIndex;
        }
    }
    return out;
}

// Black and white by luminance, with or without error diffusion.
QImage toBlackWhite(const QImage& rgb32, bool dither)
{
    const int w = rgb32.width();
    const int h = rgb32.height();
    QImage out(rgb32.size(), QImage::Format_Indexed8);
    if (out.isNull())
        return out;
    out.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    // Errors are kept in sixteenths, and slot x + 1 belongs to pixel x. The two spare slots let
    // the first pixel pass error to its left and the last to its right without bounds checks.
    std::vector<int> err(size_t(w) + 2, 0), next(size_t(w) + 2, 0);
    for (int y = 0; y < h; ++y) {
        const QRgb* s = reinterpret_cast<const QRgb*>(rgb32.constScanLine(y));
        uchar* d = out.scanLine(y);
        std::fill(next.begin(), next.end(), 0);
        for (int x = 0; x < w; ++x) {
            // Example with dithering: a grey of 100 turns black and leaves an error of 100. Its
            // right neighbour receives 700 / 16 = 43, so another 100 there becomes 143 and turns
            // white, passing on an error of -112.
            int v = luminance(s[x]) + (dither ? err[size_t(x) + 1] / 16 : 0);
            const int q = v >= 128 ? 255 : 0;
            d[x] = q ? 1 : 0;
            if (dither) {
                const int e = v - q;
                err[size_t(x) + 2] += e * 7;
                next[size_t(x)] += e * 3;
                next[size_t(x) + 1] += e * 5;
                next[size_t(x) + 2] += e;
            }
        }
        // The errors gathered for the row below become the current ones; the used-up buffer is
        // cleared at the top of the next pass.
        std::swap(err, next);
    }
    return out;
}
} // namespace

qint64 PixelLimit()
{
    return g_pixelLimit;
}

// The new limit applies to later SizeAcceptable calls; zero or a negative value makes them refuse
// every size.
void SetPixelLimit(qint64 pixels)
{
    g_pixelLimit = pixels;
}

bool SizeAcceptable(qint64 width, qint64 height)
{
    // The sides are checked before they are multiplied, so the product is formed only for positive
    // sides within kMaxSide. The limit itself is allowed: 16384 x 16384 is exactly the default.
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide
        && width * height <= g_pixelLimit;
}

// Evenly spaced greys from black to white; 4 entries give 0, 85, 170, 255. The clamp to at least 2
// also keeps the divisor from being zero.
QVector<QRgb> GreyRamp(int entries)
{
    QVector<QRgb> ramp;
    entries = std::clamp(entries, 2, 256);
    for (int i = 0; i < entries; ++i) {
        const int v = i * 255 / (entries - 1);
        ramp << qRgb(v, v, v);
    }
    return ramp;
}

// The table must equal the ramp entry for entry, so a reversed one fails. A plain black and white
// table counts as a ramp of two.
bool IsGreyRamp(const QImage& image)
{
    const QVector<QRgb> table = image.colorTable();
    return table.size() >= 2 && table == GreyRamp(int(table.size()));
}

// Looser than IsGreyRamp: the greys may come in any order and spacing. An empty table is not grey.
bool PaletteIsGrey(const QImage& image)
{
    const QVector<QRgb> table = image.colorTable();
    if (table.isEmpty())
        return false;
    for (QRgb c : table)
        if (qRed(c) != qGreen(c) || qGreen(c) != qBlue(c))
            return false;
    return true;
}

// The smallest depth that holds n colours, from 1 to 8: 2 gives 1, 17 gives 5, and anything above
// 256 still gives 8.
int BitsForColors(int n)
{
    int bits = 1;
    while (bits < 8 && (1 << bits) < n)
        ++bits;
    return bits;
}

// Brings the image into the storage that goes with its depth: Mono for 1 bit, Indexed8 for 2 to 8,
// a 16-bit format, RGB888, or 32 bits for any other value. Depths up to 8 need an image that
// already has a palette; nothing is quantised here. Failure gives a null Picture. The resolution
// is not set, so callers copy it themselves.
Picture MakePicture(QImage image, int bits)
{
    Picture p;
    if (image.isNull())
        return p;
    if (bits <= 8) {
        QImage indexed = toIndexed8(image);
        if (indexed.isNull())
            return p;
        bits = std::clamp(bits, 1, 8);
        // The test counts table entries, not colours in use. At 4 bits, a 256-entry table of which
        // the pixels use 10 colours is rebuilt with those 10; with 20 in use the result is null.
        if (indexed.colorCount() > (1 << bits)) {
            // More entries than the depth holds: keep the ones in use when they fit.
            const QVector<QRgb> palette
                = exactPalette(indexed.convertToFormat(QImage::Format_RGB32), 1 << bits);
            if (palette.isEmpty())
                return p;
            indexed = mapExact(indexed.convertToFormat(QImage::Format_RGB32), palette);
        }
        // packMono keeps only the lowest bit of an index, which is enough because the table has at
        // most two entries by now.
        p.image = bits == 1 ? packMono(indexed) : indexed;
    } else if (bits == 16) {
        // Both 16-bit layouts are kept as they come; other formats become RGB555.
        p.image = image.format() == QImage::Format_RGB16 || image.format() == QImage::Format_RGB555
            ? image
            : image.convertToFormat(QImage::Format_RGB555);
    } else if (bits == 24) {
        p.image
            = image.format() == QImage::Format_RGB888 ? image : image.convertToFormat(QImage::Format_RGB888);
    } else {
        bits = 32;
        if (image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_RGB32)
            p.image = image;
        else
            p.image = image.convertToFormat(
                image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    }
    if (p.image.isNull())
        return Picture();
    p.bits = bits;
    return p;
}

QImage ToRgb32(const Picture& picture)
{
    if (picture.image.format() == QImage::Format_RGB32)
        return picture.image;
    return picture.image.convertToFormat(QImage::Format_RGB32);
}

// Alpha survives only from a picture already held as ARGB32; palette, 16-bit and 24-bit pictures
// come back as RGB32.
QImage ToArgb32(const Picture& picture)
{
    if (picture.image.format() == QImage::Format_ARGB32 || picture.image.format() == QImage::Format_RGB32)
        return picture.image;
    return picture.image.convertToFormat(QImage::Format_RGB32);
}

// Changes the depth with as little loss as possible: a palette given by the caller decides first,
// then a table that already fits is kept, then the exact colours are tried, and only then is the
// picture quantised. Depths above 8 other than 16, 24 and 32 give a null Picture.
Picture ConvertDepth(const Picture& picture, int bits, const QVector<QRgb>* palette, bool dither)
{
    Picture out;
    if (picture.isNull())
        return out;
    if (bits > 8) {
        if (bits != 16 && bits != 24 && bits != 32)
            return out;
        // Going from 32 to 32 bits copies the picture and so keeps its alpha; anything else bound
        // for 32 bits passes through RGB32.
        if (bits == 32 && picture.bits == 32)
            out = picture;
        else
            out = MakePicture(bits == 32 ? ToRgb32(picture) : picture.image, bits);
    } else {
        bits = std::max(bits, 1);
        const int maxColors = 1 << bits;
        if (palette && !palette->isEmpty()) {
            // The table is cut to what the depth holds, so MakePicture finds no surplus entries
            // and leaves the caller's order alone.
            QVector<QRgb> table = palette->mid(0, maxColors);
            const QImage rgb = ToRgb32(picture);
            QVector<QRgb> opaque;
            for (QRgb c : table)
                opaque << (c | 0xFF000000u);
            out = MakePicture(rgb.convertToFormat(QImage::Format_Indexed8, opaque,
                                  dither ? Qt::DiffuseDither : Qt::ThresholdDither),
                bits);
        } else if (picture.bits <= 8 && picture.image.colorCount() <= maxColors) {
            // Entries are counted rather than bits, so an 8-bit picture with a 12-entry table goes
            // to 4 bits with its indexes unchanged.
            out = MakePicture(picture.image, bits);
        } else {
            const QImage rgb = ToRgb32(picture);
            if (bits == 1) {
                out = MakePicture(toBlackWhite(rgb, dither), 1);
            } else {
                const QVector<QRgb> exact = exactPalette(rgb, maxColors);
                if (!exact.isEmpty())
                    out = MakePicture(mapExact(rgb, exact), bits);
                else
                    out = MakePicture(MagickQuantize(rgb, maxColors, dither), bits);
            }
        }
    }
    if (out.isNull())
        return Picture();
    out.xres = picture.xres;
    out.yres = picture.yres;
    return out;
}

// Tries the exact colours first, then QuantizeTo8, and falls back on ConvertDepth when that
// returns a null image. Pictures of 8 bits or less go straight to ConvertDepth.
Picture ReduceTo8ForPng(const Picture& picture)
{
    if (picture.isNull() || picture.bits <= 8)
        return ConvertDepth(picture, 8, nullptr, true);
    // A 24-bit picture is read as it is: widening a video frame to 32 bits first
    // would cost as much as the reduction.
    const QImage rgb = picture.image.format() == QImage::Format_RGB888 ? picture.image : ToRgb32(picture);
    Picture out;
    const QVector<QRgb> exact = exactPalette(rgb, 256);
    if (!exact.isEmpty()) {
        out = MakePicture(mapExact(rgb, exact), 8);
    } else {
        const QImage indexed = QuantizeTo8(rgb, 256, true);
        if (indexed.isNull())
            return ConvertDepth(picture, 8, nullptr, true);
        out = MakePicture(indexed, 8);
    }
    if (out.isNull())
        return Picture();
    out.xres = picture.xres;
    out.yres = picture.yres;
    return out;
}

Picture ToGrey(const Picture& picture)
{
    Picture out;
    if (picture.isNull())
        return out;
    // Only the full 256-entry ramp passes unchanged; a shorter one is redrawn so that index and
    // grey value agree.
    if (picture.bits == 8 && IsGreyRamp(picture.image) && picture.image.colorCount() == 256)
        return picture;
    const QImage rgb = ToRgb32(picture);
    QImage grey(rgb.size(), QImage::Format_Indexed8);
    if (grey.isNull())
        return out;
    grey.setColorTable(GreyRamp(256));
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb* s = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uchar* d = grey.scanLine(y);
        // In the 256-entry ramp entry i is the grey i, so the luminance can serve as the index
        // directly.
        for (int x = 0; x < rgb.width(); ++x)
            d[x] = uchar(luminance(s[x]));
    }
    out.image = grey;
    out.bits = 8;
    out.xres = picture.xres;
    out.yres = picture.yres;
    return out;
}

// Returns the result of work done in 32 bits to the depth of the picture it came from and, where
// possible, to its palette, along with its resolution.
Picture FromRgb32Like(const QImage& rgb, const Picture& like)
{
    Picture out;
    if (like.bits > 8) {
        // Using the format of the original keeps an RGB16 picture from turning into RGB555.
        if (like.bits == 16)
            out = MakePicture(rgb.convertToFormat(like.image.format()), 16);
        else if (like.bits == 24)
            out = MakePicture(rgb, 24);
        else
            out = MakePicture(rgb.convertToFormat(like.image.format()), 32);
    } else {
        const QImage src
            = rgb.format() == QImage::Format_RGB32 ? rgb : rgb.convertToFormat(QImage::Format_RGB32);
        const int maxColors = 1 << like.bits;
        QVector<QRgb> palette = like.image.colorTable();
        const QVector<QRgb> exact = exactPalette(src, maxColors);
        // An empty list means too many colours, and the loop below would find nothing to object to
        // in it, so it has to count as a mismatch from the start.
        bool inPalette = !exact.isEmpty();
        for (QRgb c : exact)
            inPalette = inPalette && palette.contains(c);
        // The order matters: a grey palette is kept, with colours moved to entries it has, even
        // when the new colours would fit a table of their own. Only a coloured palette is replaced
        // by the exact colours, and it is kept when there are too many of them.
        if (inPalette)
            out = MakePicture(mapExact(src, palette), like.bits);
        else if (IsGreyRamp(like.image) || PaletteIsGrey(like.image))
            out = MakePicture(
                src.convertToFormat(QImage::Format_Indexed8, palette, Qt::ThresholdDither), like.bits);
        else if (!exact.isEmpty())
            out = MakePicture(mapExact(src, exact), like.bits);
        else
            out = MakePicture(
                src.convertToFormat(QImage::Format_Indexed8, palette, Qt::ThresholdDither), like.bits);
    }
    out.xres = like.xres;
    out.yres = like.yres;
    return out;
}

// Mirrors left to right first and turns clockwise afterwards; Oriented depends on that order.
// Palette pictures are moved index by index so that their table stays as it is.
Picture Transformed(const Picture& picture, int quarterTurnsClockwise, bool mirror)
{
    Picture out = picture;
    // Brings any count into 0 to 3, negative ones included: -1 becomes 3 and 5 becomes 1.
    const int q = ((quarterTurnsClockwise % 4) + 4) % 4;
    if (picture.bits <= 8) {
        QImage src = toIndexed8(picture.image);
        if (mirror)
            src = src.mirrored(true, false);
        const int w = src.width();
        const int h = src.height();
        QImage dst = (q % 2) ? QImage(h, w, QImage::Format_Indexed8) : QImage(w, h, QImage::Format_Indexed8);
        if (dst.isNull())
            return Picture();
        dst.setColorTable(src.colorTable());
        for (int y = 0; y < h; ++y) {
            const uchar* s = src.constScanLine(y);
            for (int x = 0; x < w; ++x) {
                // For one turn of a picture 3 wide and 2 high, the top left pixel (0, 0) goes to
                // (1, 0), the top right corner of the 2 x 3 result.
                int dx = x, dy = y;
                if (q == 1) {
                    dx = h - 1 - y;
                    dy = x;
                } else if (q == 2) {
                    dx = w - 1 - x;
                    dy = h - 1 - y;
                } else if (q == 3) {
                    dx = y;
                    dy = w - 1 - x;
                }
                dst.scanLine(dy)[dx] = s[x];
            }
        }
        out.image = picture.bits == 1 ? packMono(dst) : dst;
    } else {
        QImage src = mirror ? picture.image.mirrored(true, false) : picture.image;
        out.image = q ? src.transformed(QTransform().rotate(90.0 * q)) : src;
        // QImage may return a rotated picture in another format; converting it back keeps the
        // pixels in step with the depth recorded in bits.
        if (out.image.format() != picture.image.format())
            out.image = out.image.convertToFormat(picture.image.format());
    }
    if (out.image.isNull())
        return Picture();
    // After an odd number of quarter turns the old horizontal resolution runs vertically.
    if (q % 2)
        std::swap(out.xres, out.yres);
    return out;
}

Picture FlippedVertically(const Picture& picture)
{
    Picture out = picture;
    out.image = picture.image.mirrored(false, true);
    return out;
}

// Takes the orientation number 1 to 8 used by TIFF and EXIF and returns the picture upright; 1 and
// unknown values leave it unchanged.
Picture Oriented(const Picture& picture, int orientation)
{
    switch (orientation) {
    case 2:
        return Transformed(picture, 0, true);
    case 3:
        return Transformed(picture, 2, false);
    case 4:
        return FlippedVertically(picture);
    case 5: // transposed: the stored first row is the left column, read downwards
        // The mirror and the three turns together send pixel (x, y) to (y, x).
        return Transformed(picture, 3, true);
    case 6:
        return Transformed(picture, 1, false);
    case 7: // transversed: the stored first row is the right column, read upwards
        // Here pixel (x, y) ends at (h - 1 - y, w - 1 - x), with w and h the stored size.
        return Transformed(picture, 1, true);
    case 8:
        return Transformed(picture, 3, false);
    default:
        return picture;
    }
}

} // namespace orrinda::imaging
