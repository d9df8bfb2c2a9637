// The rarer formats, colour quantisation and two filters through ImageMagick,
// which the ImageMagick module does (magickmodule.h); this side checks what
// the module is given and brings what it returns into pictures. Every read
// names the coder to use: nothing here lets ImageMagick guess a format from
// the bytes.
#include "platform/imaging/codecs_p.h"
#include "platform/imaging/magickmodule.h"
#include "platform/loader/sharedlibrary.h"

#include <QHash>
#include <algorithm>
#include <cstring>
#include <memory>

namespace orrinda::imaging {

namespace {

// The module, or null; a read through it then fails as for an unreadable file.
IMagickModule* magick()
{
    return LoadMagickModule(nullptr);
}

const char* coderOf(short format)
{
    switch (format) {
    case 4:
        return "TGA";
    case 16:
        return "EPS";
    case 51:
        return "MAC";
    case 52:
        return "GEM";
    case 66:
        return "FAX";
    case 15:
        return "WMF";
    case 50:
        return "CALS";
    case 54:
        return "WPG";
    case 56:
        return "PICT";
    case 57:
        return "PCD";
    case 76:
        return "PSD";
    case 89:
    case 90:
        return "DCM";
    case 91:
        return "ICO";
    default:
        return nullptr;
    }
}

bool writable(short format)
{
    return format == 4 || format == 50 || format == 56 || format == 91;
}

int pagesOf(const Bytes& b, short format)
{
    if (format == 91 && b.has(0, 6))
        return std::max<int>(1, b.le16(4));
    return 1;
}

// The largest pictures handed to ImageMagick: beyond its own limits it stops the
// process instead of reporting an error.
bool magickCanHold(const QImage& image)
{
    return image.width() <= 16000 && image.height() <= 16000
        && qint64(image.width()) * image.height() <= 100'000'000;
}

// A fixed palette of at most `colors` entries: a colour cube, then greys.
QVector<QRgb> fixedPalette(int colors)
{
    int levels = 1;
    while ((levels + 1) * (levels + 1) * (levels + 1) <= colors)
        ++levels;
    QVector<QRgb> palette;
    if (levels >= 2)
        for (int r = 0; r < levels; ++r)
            for (int g = 0; g < levels; ++g)
                for (int b = 0; b < levels; ++b)
                    palette << qRgb(r * 255 / (levels - 1), g * 255 / (levels - 1), b * 255 / (levels - 1));
    for (int i = 0; palette.size() < colors; ++i) {
        const int v = (i * 255) / std::max(colors - int(palette.size()) + i, 1);
        palette << qRgb(v, v, v);
    }
    return palette;
}

int bitsOf(const IMagickPicture& image)
{
    switch (image.Colours()) {
    case MagickColours::Bilevel:
        return 1;
    case MagickColours::Grey:
        return 8;
    case MagickColours::Palette:
        return std::clamp<int>(BitsForColors(std::max(image.PaletteSize(), 2)), 1, 8);
    case MagickColours::Alpha:
        return 32;
    default:
        return 24;
    }
}

// A MacPaint file inside a MacBinary wrapper: the wrapper's 128-byte header
// names the file type "PNTG".
bool isMacBinaryPaint(const Bytes& b)
{
    return b.has(0, 128) && b.u8(0) == 0 && b.u8(1) >= 1 && b.u8(1) <= 63
        && std::memcmp(b.data + 65, "PNTG", 4) == 0 && b.u8(74) == 0 && b.u8(82) == 0;
}

// Whether MacPaint's bitmap starts at that offset: a version number of 0, 2 or
// 3 and a 512-byte header, then 720 rows of 72 bytes, each row packed on its
// own with PackBits, within the file. Packed rows that end exactly on row
// boundaries, 720 times over, tell a MacPaint file from bytes that merely
// begin with a small number.
bool holdsMacPaint(const Bytes& b, size_t start)
{
    if (!b.has(start, 512))
        return false;
    const uint32_t version = b.be32(start);
    if (version != 0 && version != 2 && version != 3)
        return false;
    size_t at = start + 512;
    for (int row = 0; row < 720; ++row) {
        int filled = 0;
        while (filled < 72) {
            if (!b.has(at, 1))
                return false;
            const int n = b.u8(at++);
            if (n < 128) {
                if (!b.has(at, size_t(n) + 1))
                    return false;
                at += size_t(n) + 1;
                filled += n + 1;
            } else if (n > 128) {
                if (!b.has(at, 1))
                    return false;
                at += 1;
                filled += 257 - n;
            }
        }
        if (filled != 72)
            return false;
    }
    return true;
}

// The bit at a position (the first bit is the high bit of the first byte).
bool bitAt(const Bytes& b, size_t bit)
{
    return (b.u8(bit / 8) >> (7 - bit % 8)) & 1;
}

// The position after the next end-of-line code (at least eleven zero bits,
// then a one) at or after a bit; 0 when none comes before the limit.
size_t nextEndOfLine(const Bytes& b, size_t bit, size_t limit)
{
    size_t zeros = 0;
    for (; bit < limit; ++bit) {
        if (!bitAt(b, bit)) {
            ++zeros;
        } else if (zeros >= 11) {
            return bit + 1;
        } else {
            zeros = 0;
        }
    }
    return 0;
}

// Raw fax data (one-dimensional group 3) carries no signature. A page begins
// with an end-of-line code, after at most a byte of fill, and every coded line
// ends at the next one; the codes of a line never hold eleven zeros in a row,
// and the shortest line of a page is 17 bits long. A page is taken for one
// when its first four lines have that shape.
bool isRawFax(const Bytes& b)
{
    if (!b.has(0, 8) || b.u8(0) != 0)
        return false;
    const size_t limit = std::min<size_t>(b.size, 8192) * 8;
    size_t at = nextEndOfLine(b, 0, std::min<size_t>(limit, 20));
    if (at == 0)
        return false;
    for (int line = 0; line < 4; ++line) {
        // The line's codes, then the fill zeros and the next end-of-line code.
        size_t codeEnd = at;
        for (size_t bit = at, zeros = 0; bit < limit && zeros < 11; ++bit) {
            zeros = bitAt(b, bit) ? 0 : zeros + 1;
            if (zeros == 0)
                codeEnd = bit + 1;
        }
        const size_t next = nextEndOfLine(b, at, limit);
        if (next == 0 || codeEnd - at < 17)
            return false;
        at = next;
    }
    return true;
}

// A GEM raster picture: a header of at least eight big-endian words (version
// 1, its own length in words, planes, pattern length, the pixel's width and
// height in micrometres, the line width in pixels and the line count), then
// the coded lines.
bool isGemRaster(const Bytes& b)
{
    if (!b.has(0, 16) || b.be16(0) != 1)
        return false;
    const int words = b.be16(2), planes = b.be16(4), pattern = b.be16(6);
    const int width = b.be16(12), lines = b.be16(14);
    return words >= 8 && words <= 64 && b.has(0, size_t(words) * 2 + 1) && planes >= 1 && planes <= 8
        && pattern >= 1 && pattern <= 8 && width > 0 && lines > 0 && b.be16(8) > 0 && b.be16(10) > 0;
}

// The bytes ImageMagick's reader of the format takes. A bare MacPaint file is
// read as if wrapped: the reader passes over a MacBinary header first. Fax
// data is given the end of page (six end-of-line codes), which the reader
// needs and which data cut from a fax page may lack.
QByteArray preparedFor(const Bytes& b, short format)
{
    if (format == 51 && !isMacBinaryPaint(b))
        return QByteArray(128, '\0') + QByteArray(reinterpret_cast<const char*>(b.data), qsizetype(b.size));
    if (format == 66)
        return QByteArray(reinterpret_cast<const char*>(b.data), qsizetype(b.size))
            + QByteArray("\x00\x10\x01\x00\x10\x01\x00\x10\x01", 9);
    return QByteArray();
}

short read(const Bytes& b, short format, int page, std::unique_ptr<IMagickPicture>* image)
{
    const char* coder = coderOf(format);
    if (!coder)
        return kErrFileFormat;
    IMagickModule* module = magick();
    if (!module)
        return kErrFileRead;
    const QByteArray prepared = preparedFor(b, format);
    const short status = prepared.isEmpty()
        ? module->Read(b.data, b.size, coder, page, image)
        : module->Read(reinterpret_cast<const uint8_t*>(prepared.constData()), size_t(prepared.size()), coder,
            page, image);
    if (status != kOk)
        return status;
    if (!SizeAcceptable(qint64((*image)->Width()), qint64((*image)->Height())))
        return kErrImageTooLarge;
    return kOk;
}

// Whether the data after a TARGA header can hold the pixels the header
// declares: a raw picture needs every pixel's bytes, a run-length one at least
// one packet (a count and a pixel) per 128 pixels. A few bytes that claim a
// picture of billions of pixels are no picture, whichever way they are read.
bool targaDataCanHold(const Bytes& b, bool mapped, bool runLength)
{
    const quint64 width = b.le16(12), height = b.le16(14);
    if (!SizeAcceptable(qint64(width), qint64(height)))
        return false;
    const quint64 pixelBytes = (quint64(b.u8(16)) + 7) / 8;
    const quint64 mapBytes = mapped ? quint64(b.le16(5)) * ((quint64(b.u8(7)) + 7) / 8) : 0;
    const quint64 header = 18 + quint64(b.u8(0)) + mapBytes;
    if (b.size < header)
        return false;
    const quint64 data = b.size - header;
    const quint64 pixels = width * height;
    const quint64 needed = runLength ? (pixels + 127) / 128 * (1 + pixelBytes) : pixels * pixelBytes;
    return data >= needed;
}

} // namespace

short MagickFormatOf(const Bytes& b)
{
    auto at = [&](size_t o, const char* text) {
        const size_t n = std::strlen(text);
        return b.has(o, n) && std::memcmp(b.data + o, text, n) == 0;
    };
    if (at(0, "8BPS"))
        return 76;
    if (b.has(0, 6) && b.le16(0) == 0 && b.le16(2) == 1 && b.le16(4) > 0)
        return 91;
    if (b.has(0, 4) && b.le32(0) == 0x9AC6CDD7)
        return 15;
    if (b.has(0, 6) && (b.le16(0) == 1 || b.le16(0) == 2) && b.le16(2) == 9
        && (b.le16(4) == 0x0100 || b.le16(4) == 0x0300))
        return 15;
    if (b.has(0, 4) && b.u8(0) == 0xFF && at(1, "WPC"))
        return 54;
    if (at(128, "DICM"))
        return 89;
    if (at(2048, "PCD_IPI"))
        return 57;
    if (at(0, "srcdocid:") || at(0, "rorient:") || at(0, "rpelcnt:") || at(0, "version: MIL-STD-1840"))
        return 50;
    if (b.has(522, 4)
        && ((b.u8(522) == 0x00 && b.u8(523) == 0x11 && b.u8(524) == 0x02 && b.u8(525) == 0xFF)
            || (b.u8(522) == 0x11 && b.u8(523) == 0x01)))
        return 56;
    if ((isMacBinaryPaint(b) && holdsMacPaint(b, 128)) || holdsMacPaint(b, 0))
        return 51;
    if (isGemRaster(b))
        return 52;
    // TARGA has no signature: a plausible header decides.
    if (b.has(0, 18)) {
        const int mapType = b.u8(1), type = b.u8(2), depth = b.u8(16);
        const int mapDepth = b.u8(7);
        const bool mapped = type == 1 || type == 9;
        const bool typeOk = mapped || type == 2 || type == 3 || type == 10 || type == 11;
        const bool mapOk = mapped
            ? mapType == 1 && (mapDepth == 15 || mapDepth == 16 || mapDepth == 24 || mapDepth == 32)
            : mapType == 0;
        const bool depthOk = depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
        if (typeOk && mapOk && depthOk && b.le16(12) > 0 && b.le16(14) > 0
            && targaDataCanHold(b, mapped, type >= 9))
            return 4;
    }
    if (isRawFax(b))
        return 66;
    return 0;
}

short MagickInspect(const Bytes& b, short format, int page, FileInfo* info)
{
    const int pages = pagesOf(b, format);
    page = std::clamp(page, 1, pages);
    std::unique_ptr<IMagickPicture> image;
    const short status = read(b, format, page, &image);
    if (status != kOk)
        return status;
    info->format = format;
    info->width = image->Width();
    info->height = image->Height();
    info->bits = short(bitsOf(*image));
    // For a PostScript picture 8 bits name grey, as for a JPEG: one drawn in a
    // few colours is a colour picture, whatever palette would hold it.
    if (format == 16 && image->Colours() != MagickColours::Grey && image->Colours() != MagickColours::Bilevel)
        info->bits = 24;
    if (format == 89)
        info->format
            = image->Colours() == MagickColours::Grey || image->Colours() == MagickColours::Bilevel ? 89 : 90;
    info->xres = image->XResolution();
    info->yres = image->YResolution();
    info->pageCount = pages;
    info->page = page;
    info->compression = image->Coder();
    return kOk;
}

short MagickDecode(const Bytes& b, short format, int page, Picture* out)
{
    std::unique_ptr<IMagickPicture> image;
    const short status = read(b, format, std::clamp(page, 1, pagesOf(b, format)), &image);
    if (status != kOk)
        return status;
    const int bits = bitsOf(*image);
    const QImage argb = image->Pixels();
    if (argb.isNull())
        return kErrNoMemory;
    Picture p;
    if (bits == 8 && image->Colours() == MagickColours::Grey)
        p = ToGrey(MakePicture(argb, 32));
    else if (bits <= 8)
        p = ConvertDepth(MakePicture(argb, 32), bits, nullptr, false);
    else
        p = MakePicture(bits == 32 ? argb : argb.convertToFormat(QImage::Format_RGB32), bits);
    if (p.isNull())
        return kErrNoMemory;
    p.xres = image->XResolution();
    p.yres = image->YResolution();
    *out = p;
    return kOk;
}

short MagickEncode(const Picture& picture, short format, QByteArray* out)
{
    if (!writable(format))
        return kErrFormatNotWritable;
    if (!magickCanHold(picture.image))
        return kErrImageTooLarge;
    IMagickModule* module = magick();
    if (!module)
        return kErrFileWrite;
    MagickWriteRequest request;
    request.coder = coderOf(format);
    if (picture.bits == 1 || format == 50)
        request.colours = MagickColours::Bilevel;
    else if (picture.bits <= 8 && IsGreyRamp(picture.image))
        request.colours = MagickColours::Grey;
    else if (picture.bits <= 8)
        request.colours = MagickColours::Palette;
    else if (picture.bits == 32)
        request.colours = MagickColours::Alpha;
    else
        request.colours = MagickColours::True;
    if (picture.xres > 0 && picture.yres > 0) {
        request.xres = picture.xres;
        request.yres = picture.yres;
    }
    return module->Write(picture.bits == 32 ? ToArgb32(picture) : ToRgb32(picture), request, out);
}

QImage MagickQuantize(const QImage& rgb32, int colors, bool dither)
{
    colors = std::clamp(colors, 2, 256);
    if (!magickCanHold(rgb32))
        return rgb32.convertToFormat(
            QImage::Format_Indexed8, fixedPalette(colors), dither ? Qt::DiffuseDither : Qt::ThresholdDither);
    IMagickModule* module = magick();
    if (!module)
        return QImage();
    const QImage argb = module->Quantize(rgb32, colors, dither);
    if (argb.isNull())
        return QImage();
    // The quantised picture has at most `colors` colours: index them exactly.
    QVector<QRgb> palette;
    QHash<QRgb, int> index;
    QImage out(argb.size(), QImage::Format_Indexed8);
    if (out.isNull())
        return out;
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb* s = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        uchar* d = out.scanLine(y);
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb c = s[x] | 0xFF000000u;
            auto it = index.constFind(c);
            if (it == index.constEnd()) {
                if (palette.size() >= 256)
                    return QImage();
                it = index.insert(c, int(palette.size()));
                palette << c;
            }
            d[x] = uchar(*it);
        }
    }
    out.setColorTable(palette);
    return out;
}

namespace {

// The system's ImageMagick policy caps the memory and disk its pixel caches may
// take; a filter over a camera picture needs more and fails. A picture is
// therefore filtered in strips of rows, each read with the rows the filter's
// window reaches on either side, which gives the pixels of one pass over the
// whole picture.
QImage FilterInStrips(const QImage& rgb32, int reach, int stripPixels, MagickFilter filter, double radius)
{
    const int w = rgb32.width(), h = rgb32.height();
    if (w <= 0 || h <= 0)
        return QImage();
    IMagickModule* module = magick();
    if (!module)
        return QImage();
    const int stripRows = std::clamp(stripPixels / w, 1, h);
    QImage out(w, h, rgb32.format());
    if (out.isNull())
        return out;
    const qsizetype rowBytes = qsizetype(w) * (rgb32.depth() / 8);
    for (int y0 = 0; y0 < h; y0 += stripRows) {
        const int y1 = std::min(h, y0 + stripRows);
        const int top = std::max(0, y0 - reach), bottom = std::min(h, y1 + reach);
        const QImage done = module->Filter(rgb32.copy(0, top, w, bottom - top), filter, radius)
                                .convertToFormat(rgb32.format());
        if (done.width() != w || done.height() != bottom - top)
            return QImage();
        for (int y = y0; y < y1; ++y)
            std::memcpy(out.scanLine(y), done.constScanLine(y - top), size_t(rowBytes));
    }
    return out;
}

} // namespace

int g_magickStripPixels = 2'000'000;

QImage MagickMedian(const QImage& rgb32, int size)
{
    if (!magickCanHold(rgb32))
        return QImage();
    return FilterInStrips(
        rgb32, std::max(size, 1) + 2, g_magickStripPixels, MagickFilter::Median, std::max(size, 1) / 2.0);
}

QImage MagickOilPaint(const QImage& rgb32, int size)
{
    if (!magickCanHold(rgb32))
        return QImage();
    return FilterInStrips(
        rgb32, std::max(size, 1) + 2, g_magickStripPixels, MagickFilter::OilPaint, std::max(size, 1) / 2.0);
}

IMagickModule* LoadMagickModule(QString* error)
{
    static const LazyModule<IMagickModule> module("ImageMagick module", kMagickModuleFile, kMagickModuleEntry,
        kMagickModuleVersion, "まれな形式の画像、減色、メディアンと油絵のフィルタを使うことができません");
    return module.Get(error);
}

} // namespace orrinda::imaging
