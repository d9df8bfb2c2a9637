// TIFF through libtiff: every directory is a page. Bilevel, grey and palette
// pages of 1, 2, 4 and 8 bits are read as they are stored; every other colour
// model goes through libtiff's RGBA reader. Pages are turned upright by their
// Orientation tag, and written upright with Orientation 1.
#include "platform/imaging/codecs_p.h"
#include "platform/imaging/tifflibs.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace orrinda::imaging {

namespace {

// Reads, describes and writes TIFF pages through a libtiff whose functions are reached by way of
// Tiff(). The file is a Stream in memory that libtiff works on through the callbacks below, and
// Handle closes it on every way out. For reading, openPage picks the page, fieldsOf gathers its
// tags and bitsOf sets the depth; TiffDecode then takes either readIndexed or readRgba and turns
// the result upright. TiffEncode goes from the format number to compression and sample layout,
// sets the tags, and writes one page row by row. The format numbers it accepts correspond to those
// TiffFormatId gives out.
constexpr int kMaxPages = 65535;

// A TIFF stream over memory: a read-only view, or a growing write buffer.
struct Stream {
    // Borrowed memory: it must outlive the Handle whose stream points to it.
    const uint8_t* data = nullptr;
    size_t size = 0;
    // When set, the stream is in write mode, and data and size above are not used.
    QByteArray* out = nullptr;
    size_t pos = 0;
};

// Gives fewer bytes than asked for near the end and 0 at or past it; libtiff takes a short count
// as a failed read. It also serves the write buffer, from which libtiff may read back.
tmsize_t readProc(thandle_t h, void* buf, tmsize_t n)
{
    auto* s = static_cast<Stream*>(h);
    // Fetched anew on every call, because the buffer can move when writeProc makes it grow.
    const uint8_t* data = s->out ? reinterpret_cast<const uint8_t*>(s->out->constData()) : s->data;
    const size_t size = s->out ? size_t(s->out->size()) : s->size;
    if (n <= 0 || s->pos >= size)
        return 0;
    const size_t count = std::min(size_t(n), size - s->pos);
    std::memcpy(buf, data + s->pos, count);
    s->pos += count;
    return tmsize_t(count);
}

// Grows the buffer just when the write goes past its end. A write further back, as when libtiff
// fills in an offset afterwards, replaces bytes and leaves the size alone. A read-only stream
// refuses with -1.
tmsize_t writeProc(thandle_t h, void* buf, tmsize_t n)
{
    auto* s = static_cast<Stream*>(h);
    if (!s->out || n < 0)
        return -1;
    const size_t end = s->pos + size_t(n);
    if (end > size_t(s->out->size()))
        s->out->resize(qsizetype(end));
    std::memcpy(s->out->data() + s->pos, buf, size_t(n));
    s->pos = end;
    return n;
}

toff_t seekProc(thandle_t h, toff_t off, int whence)
{
    auto* s = static_cast<Stream*>(h);
    const size_t size = s->out ? size_t(s->out->size()) : s->size;
    size_t base = whence == SEEK_CUR ? s->pos : whence == SEEK_END ? size : 0;
    // The offset type is unsigned, so a step backwards arrives as a huge number; the signed cast
    // turns it back into a negative one.
    const int64_t target = int64_t(base) + int64_t(off);
    // A read-only stream cannot be moved past its end, while a write buffer may, up to 4 GiB, and
    // grows at the next write. A refused seek leaves pos as it was.
    if (target < 0 || (!s->out && uint64_t(target) > size) || uint64_t(target) > (uint64_t(1) << 32))
        return toff_t(-1);
    s->pos = size_t(target);
    return toff_t(target);
}

int closeProc(thandle_t)
{
    // Nothing to release: the memory belongs to whoever filled in the Stream.
    return 0;
}

toff_t sizeProc(thandle_t h)
{
    auto* s = static_cast<Stream*>(h);
    return s->out ? toff_t(s->out->size()) : toff_t(s->size);
}

int mapProc(thandle_t h, void** base, toff_t* size)
{
    auto* s = static_cast<Stream*>(h);
    // A growing buffer can move, which would leave a mapping pointing to freed memory, so it is
    // reported as one that cannot be mapped.
    if (s->out)
        return 0;
    *base = const_cast<uint8_t*>(s->data);
    *size = toff_t(s->size);
    return 1;
}

void unmapProc(thandle_t, void*, toff_t) { }

int quietHandler(TIFF*, void*, const char*, const char*, va_list)
{
    // A non-zero result tells libtiff that the message has been dealt with, so its global handlers
    // stay silent.
    return 1;
}

// libtiff keeps the address of stream, so a Handle has to stay where it is once it is open. The
// destructor spares the many early returns below a close of their own.
struct Handle {
    TIFF* tif = nullptr;
    Stream stream;
    ~Handle()
    {
        if (tif)
            Tiff().TIFFClose(tif);
    }
};

bool open(Handle* h, const char* mode)
{
    // Without libtiff a TIFF reads and writes as a file that cannot be.
    if (!LoadTiff())
        return false;
    TIFFOpenOptions* opts = Tiff().TIFFOpenOptionsAlloc();
    if (!opts)
        return false;
    // No single allocation by libtiff may exceed 1 GiB, whatever sizes the tags of a file claim.
    Tiff().TIFFOpenOptionsSetMaxSingleMemAlloc(opts, tmsize_t(1) << 30);
    Tiff().TIFFOpenOptionsSetErrorHandlerExtR(opts, quietHandler, nullptr);
    Tiff().TIFFOpenOptionsSetWarningHandlerExtR(opts, quietHandler, nullptr);
    h->tif = Tiff().TIFFClientOpenExt("memory", mode, &h->stream, readProc, writeProc, seekProc, closeProc,
        sizeProc, mapProc, unmapProc, opts);
    // libtiff has taken over the settings by now, so the options can go whether or not the open
    // succeeded.
    Tiff().TIFFOpenOptionsFree(opts);
    return h->tif != nullptr;
}

struct PageFields {
    uint32_t width = 0, height = 0;
    uint16_t bps = 1, spp = 1, photometric = PHOTOMETRIC_MINISWHITE, compression = COMPRESSION_NONE;
    uint16_t planar = PLANARCONFIG_CONTIG, orientation = ORIENTATION_TOPLEFT, extraCount = 0;
    uint16_t subH = 1, subV = 1;
    uint32_t t4 = 0;
    int xres = 0, yres = 0;
    bool tiled = false;
    bool exif = false;
};

// A tag the file lacks leaves the start value of PageFields or gets libtiff's default. Width and
// height stay 0 when missing, which the callers have to refuse.
PageFields fieldsOf(TIFF* tif)
{
    PageFields f;
    Tiff().TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &f.width);
    Tiff().TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &f.height);
    Tiff().TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &f.bps);
    Tiff().TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &f.spp);
    Tiff().TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &f.compression);
    Tiff().TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &f.planar);
    // Without the tag the meaning is judged by the number of samples: three or more are taken as
    // RGB, fewer as grey with 0 for white.
    if (!Tiff().TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &f.photometric))
        f.photometric = f.spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISWHITE;
    Tiff().TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &f.orientation);
    uint16_t* extra = nullptr;
    Tiff().TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &f.extraCount, &extra);
    if (f.photometric == PHOTOMETRIC_YCBCR || f.compression == COMPRESSION_JPEG
        || f.compression == COMPRESSION_OJPEG)
        Tiff().TIFFGetFieldDefaulted(tif, TIFFTAG_YCBCRSUBSAMPLING, &f.subH, &f.subV);
    if (f.compression == COMPRESSION_CCITTFAX3)
        Tiff().TIFFGetField(tif, TIFFTAG_GROUP3OPTIONS, &f.t4);
    float rx = 0, ry = 0;
    uint16_t unit = RESUNIT_INCH;
    Tiff().TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    // Both values must be present, finite, positive and below 100000, or both resolutions stay 0.
    // The upper limit also keeps the rounded result within an int.
    if (Tiff().TIFFGetField(tif, TIFFTAG_XRESOLUTION, &rx)
        && Tiff().TIFFGetField(tif, TIFFTAG_YRESOLUTION, &ry) && std::isfinite(rx) && std::isfinite(ry)
        && rx > 0 && ry > 0 && rx < 1e5f && ry < 1e5f) {
        // Converts to dots per inch: 118.11 per centimetre times 2.54 gives 300. A file that names
        // no absolute unit gets the factor 0 and so no resolution.
        const double factor = unit == RESUNIT_CENTIMETER ? 2.54 : unit == RESUNIT_INCH ? 1.0 : 0.0;
        f.xres = int(std::lround(rx * factor));
        f.yres = int(std::lround(ry * factor));
    }
    f.tiled = Tiff().TIFFIsTiled(tif);
    toff_t exifOffset = 0;
    f.exif = Tiff().TIFFGetField(tif, TIFFTAG_EXIFIFD, &exifOffset) && exifOffset != 0;
    return f;
}

// The bit depth at which a page is held in memory.
short bitsOf(const PageFields& f)
{
    // Samples that are not declared as extra carry the colour. The subtraction is done in int, so
    // an extraCount larger than spp goes below zero instead of wrapping around.
    const bool oneSample = f.spp - f.extraCount <= 1 || f.spp == 1;
    // Plain grey of 16 bits is held as 8. Grey with a declared extra sample, spp 2 and extraCount
    // 1, is held as 32 bits.
    if ((f.photometric == PHOTOMETRIC_MINISWHITE || f.photometric == PHOTOMETRIC_MINISBLACK) && oneSample)
        return f.spp == 1 ? short(std::min<int>(f.bps, 8)) : 32;
    if (f.photometric == PHOTOMETRIC_PALETTE && f.spp == 1)
        return short(std::min<int>(f.bps, 8));
    // A fourth sample counts as alpha only if the file declares an extra sample; otherwise the
    // page is held as 24 bits.
    if (f.photometric == PHOTOMETRIC_RGB && f.spp >= 4 && f.extraCount > 0)
        return 32;
    return 24;
}

QString compressionName(uint16_t c)
{
    switch (c) {
    case COMPRESSION_NONE:
        return QStringLiteral("Uncompressed");
    case COMPRESSION_LZW:
        return QStringLiteral("LZW");
    case COMPRESSION_PACKBITS:
        return QStringLiteral("RLE");
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
        return QStringLiteral("CCITT");
    case COMPRESSION_CCITTFAX3:
        return QStringLiteral("CCITT G3");
    case COMPRESSION_CCITTFAX4:
        return QStringLiteral("CCITT G4");
    case COMPRESSION_JPEG:
    case COMPRESSION_OJPEG:
        return QStringLiteral("JPEG");
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
        return QStringLiteral("Deflate");
    default:
        return QStringLiteral("Other");
    }
}

// The palette of a one-sample page of up to 8 bits.
QVector<QRgb> paletteOf(TIFF* tif, const PageFields& f)
{
    const int entries = 1 << std::min<int>(f.bps, 8);
    if (f.photometric == PHOTOMETRIC_PALETTE) {
        uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
        QVector<QRgb> table;
        if (!Tiff().TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b) || !r || !g || !b)
            return GreyRamp(entries);
        // Some writers store 8-bit values in the 16-bit colour map.
        bool eight = true;
        // One value of 256 or more is enough to show that the map uses the full 16 bits. Shifting
        // a map of 8-bit values would turn all its colours to black, and not shifting a true
        // 16-bit one would overflow the channels.
        for (int i = 0; i < entries; ++i)
            eight = eight && r[i] < 256 && g[i] < 256 && b[i] < 256;
        const int shift = eight ? 0 : 8;
        for (int i = 0; i < entries; ++i)
            table << qRgb(r[i] >> shift, g[i] >> shift, b[i] >> shift);
        return table;
    }
    QVector<QRgb> ramp = GreyRamp(entries);
    // The pixels keep their stored values and the table is turned round instead, so index 0 shows
    // white.
    if (f.photometric == PHOTOMETRIC_MINISWHITE)
        std::reverse(ramp.begin(), ramp.end());
    return ramp;
}

// Pixels of a stripped one-sample page of 1, 2, 4 or 8 bits, as stored.
short readIndexed(TIFF* tif, const PageFields& f, QImage* out)
{
    QImage image(int(f.width), int(f.height), QImage::Format_Indexed8);
    if (image.isNull())
        return kErrNoMemory;
    image.setColorTable(paletteOf(tif, f));
    const tmsize_t lineSize = Tiff().TIFFScanlineSize(tif);
    // The unpacking below trusts that a line holds all its pixels: 10 pixels of 4 bits need (40 +
    // 7) / 8 = 5 bytes. A smaller line size from libtiff would make it read past the buffer.
    if (lineSize <= 0 || uint64_t(lineSize) < (uint64_t(f.width) * f.bps + 7) / 8)
        return kErrFileRead;
    std::vector<uint8_t> line(static_cast<size_t>(lineSize));
    const int bps = f.bps;
    const int mask = (1 << bps) - 1;
    // Rows are read strictly from the top down, as compressed strips can be decoded only in
    // sequence.
    for (uint32_t y = 0; y < f.height; ++y) {
        if (Tiff().TIFFReadScanline(tif, line.data(), y, 0) < 0)
            return kErrFileRead;
        uchar* d = image.scanLine(int(y));
        if (bps == 8) {
            std::memcpy(d, line.data(), f.width);
            continue;
        }
        for (uint32_t x = 0; x < f.width; ++x) {
            const size_t bit = size_t(x) * size_t(bps);
            // The first pixel is in the highest bits. With 4 bits, pixel 3 starts at bit 12, so it
            // is the low half of byte 1 and the shift is 8 - 4 - 4 = 0.
            d[x] = uchar((line[bit / 8] >> (8 - bps - bit % 8)) & mask);
        }
    }
    *out = image;
    return kOk;
}

// Any page through libtiff's RGBA reader, in stored order.
short readRgba(TIFF* tif, const PageFields& f, QImage* out)
{
    char message[1024] = {};
    if (!Tiff().TIFFRGBAImageOK(tif, message))
        return kErrFileFormat;
    TIFFRGBAImage img;
    if (!Tiff().TIFFRGBAImageBegin(&img, tif, 0, message))
        return kErrFileRead;
    img.req_orientation = ORIENTATION_TOPLEFT;
    img.orientation = ORIENTATION_TOPLEFT; // turned by the caller for every path alike
    std::vector<uint32_t> raster;
    try {
        raster.assign(size_t(f.width) * f.height, 0);
    } catch (const std::bad_alloc&) {
        // img holds memory of libtiff and has no destructor, so each way out after
        // TIFFRGBAImageBegin has to end it.
        Tiff().TIFFRGBAImageEnd(&img);
        return kErrNoMemory;
    }
    const int ok = Tiff().TIFFRGBAImageGet(&img, raster.data(), f.width, f.height);
    Tiff().TIFFRGBAImageEnd(&img);
    if (!ok)
        return kErrFileRead;
    // libtiff's RGBA reader delivers colours already multiplied by alpha, and the format must say
    // so, or the later conversion to ARGB32 would not divide it out again.
    QImage image(int(f.width), int(f.height), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return kErrNoMemory;
    for (uint32_t y = 0; y < f.height; ++y) {
        QRgb* d = reinterpret_cast<QRgb*>(image.scanLine(int(y)));
        const uint32_t* s = raster.data() + size_t(y) * f.width;
        // libtiff packs red into the lowest byte and QRgb packs blue there, so each pixel is taken
        // apart and put together again.
        for (uint32_t x = 0; x < f.width; ++x)
            d[x] = qRgba(int(TIFFGetR(s[x])), int(TIFFGetG(s[x])), int(TIFFGetB(s[x])), int(TIFFGetA(s[x])));
    }
    *out = image;
    return kOk;
}

// Exact palette indices for an RGBA-read page that has a palette.
bool mapToPalette(const QImage& rgba, const QVector<QRgb>& palette, QImage* out)
{
    QImage image(rgba.size(), QImage::Format_Indexed8);
    if (image.isNull())
        return false;
    image.setColorTable(palette);
    // Goes from the last entry to the first, and a later insert replaces an earlier one, so of
    // equal colours the lowest index wins: with black, white, black a black pixel becomes 0. Alpha
    // is forced to opaque on both sides of the comparison.
    QHash<QRgb, int> index;
    for (int i = int(palette.size()) - 1; i >= 0; --i)
        index.insert(palette[i] | 0xFF000000u, i);
    for (int y = 0; y < rgba.height(); ++y) {
        const QRgb* s = reinterpret_cast<const QRgb*>(rgba.constScanLine(y));
        uchar* d = image.scanLine(y);
        for (int x = 0; x < rgba.width(); ++x) {
            const auto it = index.constFind(s[x] | 0xFF000000u);
            // A single colour outside the palette ends the attempt. *out is then untouched and
            // TiffDecode takes another way.
            if (it == index.constEnd())
                return false;
            d[x] = uchar(*it);
        }
    }
    *out = image;
    return true;
}

// Opens the stream and selects page `page` (1-based); *pages gets the count.
short openPage(Handle* h, const Bytes& bytes, int page, int* pages)
{
    // Expects a Handle that is not open yet. The memory behind bytes has to stay valid until that
    // Handle is gone.
    h->stream.data = bytes.data;
    h->stream.size = bytes.size;
    // The m tells libtiff not to map the file, so the data comes through readProc with its checks.
    if (!open(h, "rm"))
        return kErrFileRead;
    const tdir_t count = Tiff().TIFFNumberOfDirectories(h->tif);
    *pages = std::clamp<int>(int(count), 1, kMaxPages);
    // *pages is already set when this error is returned; TiffInspect relies on that to find the
    // last page.
    if (page < 1 || page > *pages)
        return kErrPageNotFound;
    // Opening has already selected the first directory, so page 1 needs no call. Pages count from
    // 1, directories from 0.
    if (page > 1 && !Tiff().TIFFSetDirectory(h->tif, tdir_t(page - 1)))
        return kErrPageNotFound;
    return kOk;
}

} // namespace

// Turns the tags of a page into the format number that TiffEncode takes to choose the same kind of
// file, so a change here needs one there. Compressions without a case of their own share the
// numbers of uncompressed files.
short TiffFormatId(int compression, int photometric, int t4options, int subH, int subV)
{
    const bool cmyk = photometric == PHOTOMETRIC_SEPARATED;
    const bool ycc = photometric == PHOTOMETRIC_YCBCR;
    switch (compression) {
    case COMPRESSION_LZW:
        return cmyk ? 86 : ycc ? 94 : 17;
    case COMPRESSION_PACKBITS:
        return cmyk ? 88 : ycc ? 95 : 87;
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
        return 25;
    case COMPRESSION_CCITTFAX3:
        return (t4options & GROUP3OPT_2DENCODING) ? 28 : 27;
    case COMPRESSION_CCITTFAX4:
        return 29;
    case COMPRESSION_JPEG:
    case COMPRESSION_OJPEG:
        if (!ycc)
            return 11;
        // The number depends on how colour is thinned out: halved both ways gives 22, halved one
        // way gives 24, and not at all gives 11. TiffEncode writes 24 as halved across.
        return subH == 2 && subV == 2 ? 22 : (subH == 2 || subV == 2) ? 24 : 11;
    default:
        return cmyk ? 85 : ycc ? 93 : 3;
    }
}

short TiffInspect(const Bytes& bytes, int page, FileInfo* info)
{
    Handle h;
    int pages = 1;
    short status = openPage(&h, bytes, page, &pages);
    // A second Handle for the second attempt. It is declared out here because tif may point into
    // it until the end of the function.
    Handle last;
    TIFF* tif = h.tif;
    if (status == kErrPageNotFound) {
        // A page beyond the last describes the last one.
        page = pages;
        // This is also reached with a page number below 1. The file is opened afresh, and if the
        // last page cannot be selected either, that error goes to the caller.
        status = openPage(&last, bytes, page, &pages);
        tif = last.tif;
    }
    if (status != kOk)
        return status;
    const PageFields f = fieldsOf(tif);
    // Orientations 5 to 8 include a quarter turn, so sides and resolutions change places: a stored
    // page of 200 x 100 with orientation 6 is reported as 100 x 200, the way TiffDecode delivers
    // it.
    const bool turned = f.orientation >= ORIENTATION_LEFTTOP && f.orientation <= ORIENTATION_LEFTBOT;
    info->width = int(turned ? f.height : f.width);
    info->height = int(turned ? f.width : f.height);
    info->bits = bitsOf(f);
    info->format = TiffFormatId(f.compression, f.photometric, int(f.t4), f.subH, f.subV);
    info->xres = turned ? f.yres : f.xres;
    info->yres = turned ? f.xres : f.yres;
    info->compression = compressionName(f.compression);
    info->hasExif = f.exif;
    info->pageCount = pages;
    info->page = page;
    // Missing size tags show up as 0 here; the fields of info have been filled in all the same.
    return info->width > 0 && info->height > 0 ? kOk : kErrFileRead;
}

short TiffDecode(const Bytes& bytes, int page, Picture* out)
{
    Handle h;
    int pages = 1;
    const short status = openPage(&h, bytes, page, &pages);
    if (status != kOk)
        return status;
    const PageFields f = fieldsOf(h.tif);
    // Comes before any pixel buffer is made, as both readers allocate by width times height.
    if (!SizeAcceptable(f.width, f.height))
        return kErrImageTooLarge;
    const short bits = bitsOf(f);
    Picture p;
    // These are the layouts readIndexed can unpack. Tiled pages cannot be read by scan line, so
    // they take the RGBA way even if their samples would fit.
    const bool indexed = f.spp == 1 && (f.bps == 1 || f.bps == 2 || f.bps == 4 || f.bps == 8)
        && (f.photometric == PHOTOMETRIC_MINISWHITE || f.photometric == PHOTOMETRIC_MINISBLACK
            || f.photometric == PHOTOMETRIC_PALETTE);
    QImage image;
    if (indexed && !f.tiled) {
        const short s = readIndexed(h.tif, f, &image);
        if (s != kOk)
            return s;
        p = MakePicture(image, bits);
    } else {
        const short s = readRgba(h.tif, f, &image);
        if (s != kOk)
            return s;
        QImage mapped;
        // Brings a tiled palette or grey page back to indices after the RGBA reader has turned it
        // into colours. If some colour has no entry, a page of up to 8 bits is made grey further
        // down.
        if (bits <= 8 && f.spp == 1 && mapToPalette(image, paletteOf(h.tif, f), &mapped))
            p = MakePicture(mapped, bits);
        else if (bits == 32)
            p = MakePicture(image.convertToFormat(QImage::Format_ARGB32), 32);
        else if (bits <= 8)
            p = ToGrey(MakePicture(image.convertToFormat(QImage::Format_RGB32), 32));
        else
            p = MakePicture(image.convertToFormat(QImage::Format_RGB32), 24);
    }
    if (p.isNull())
        return kErrNoMemory;
    p.xres = f.xres;
    p.yres = f.yres;
    p = Oriented(p, f.orientation);
    // Turning the picture needs memory of its own, so the result is tested again.
    if (p.isNull())
        return kErrNoMemory;
    *out = p;
    return kOk;
}

// The format number decides on compression and colour model, and the picture's depth decides the
// rest. *out is written at the very end, so a failure on the way leaves it alone.
short TiffEncode(const Picture& picture, short format, int quality, QByteArray* out)
{
    uint16_t compression = COMPRESSION_NONE;
    switch (format) {
    case 17:
    case 86:
    case 94:
        compression = COMPRESSION_LZW;
        break;
    case 87:
    case 88:
    case 95:
        compression = COMPRESSION_PACKBITS;
        break;
    case 25:
        compression = COMPRESSION_CCITTRLE;
        break;
    case 27:
    case 28:
        compression = COMPRESSION_CCITTFAX3;
        break;
    case 29:
        compression = COMPRESSION_CCITTFAX4;
        break;
    case 11:
    case 22:
    case 24:
        compression = COMPRESSION_JPEG;
        break;
    default:
        break;
    }
    const bool fax = format >= 25 && format <= 29;
    const bool cmyk = format == 85 || format == 86 || format == 88;
    const bool ycc = format == 93 || format == 94 || format == 95 || format == 97;
    const bool jpeg = compression == COMPRESSION_JPEG;
    // Fax coding knows two colours only, so deeper pictures are refused instead of being reduced.
    if (fax && picture.bits != 1)
        return kErrBitsNotSupported;

    // The layout of the samples.
    Picture src = picture;
    uint16_t photometric = PHOTOMETRIC_RGB, bps = 8, spp = 3;
    bool alpha = false;
    bool invert = false; // 1-bit pixels written with 0 meaning the palette's entry 1
    // The order counts: a colour model named by the format goes before the depth of the picture,
    // so a palette picture written as CMYK is expanded to RGB first and gets no colour map.
    if (cmyk) {
        photometric = PHOTOMETRIC_SEPARATED;
        spp = 4;
    } else if (ycc) {
        photometric = PHOTOMETRIC_YCBCR;
    } else if (jpeg) {
        // JPEG cannot hold a palette, so pictures of up to 8 bits, coloured ones included, are
        // written as one grey channel.
        if (src.bits <= 8) {
            src = ToGrey(src);
            photometric = PHOTOMETRIC_MINISBLACK;
            spp = 1;
        } else {
            photometric = PHOTOMETRIC_YCBCR;
        }
    } else if (src.bits <= 8) {
        spp = 1;
        src = MakePicture(src.image, 8); // one index per byte; packed below
        const QVector<QRgb> table = src.image.colorTable();
        bps = picture.bits <= 1 ? 1 : picture.bits <= 2 ? 2 : picture.bits <= 4 ? 4 : 8;
        const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);
        if (bps == 1 && table.size() >= 2 && (table[0] | 0xFF000000u) == black
            && (table[1] | 0xFF000000u) == white) {
            // Fax files are written with 0 for white. With black at index 0 the pixels have to be
            // flipped to match: a white pixel, index 1, goes out as 0.
            photometric = fax ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK;
            invert = fax;
        } else if (bps == 1 && table.size() >= 2 && (table[0] | 0xFF000000u) == white
            && (table[1] | 0xFF000000u) == black) {
            // The indices already fit this meaning, 0 being white, so nothing is flipped, on a fax
            // or elsewhere.
            photometric = PHOTOMETRIC_MINISWHITE;
        } else if (IsGreyRamp(src.image) && table.size() == (1 << bps)) {
            photometric = PHOTOMETRIC_MINISBLACK;
        } else if (fax) {
            // Two colours of any kind: the lighter one is white on the fax.
            auto lum = [](QRgb c) { return 30 * qRed(c) + 59 * qGreen(c) + 11 * qBlue(c); };
            photometric = PHOTOMETRIC_MINISWHITE;
            // The weights add up to 100. With blue at index 0 (11 * 255 = 2805) and yellow at
            // index 1 (89 * 255 = 22695), yellow is the lighter one, so the bits are flipped and
            // yellow goes out as white.
            invert = table.size() >= 2 && lum(table[1]) > lum(table[0]);
        } else {
            photometric = PHOTOMETRIC_PALETTE;
        }
    } else if (src.bits == 32) {
        spp = 4;
        alpha = true;
    }
    QImage rgb;
    // A 32-bit picture that is not ARGB32 still gets its fourth sample; through RGB32 it is opaque
    // everywhere.
    if (spp >= 3)
        rgb = src.image.convertToFormat(alpha && src.image.format() == QImage::Format_ARGB32
                ? QImage::Format_ARGB32
                : QImage::Format_RGB32);
    const int w = src.image.width();
    const int h = src.image.height();

    // Declared ahead of handle and so destroyed after it: on an early return the closing TIFFClose
    // may still write into this buffer.
    QByteArray bytes;
    Handle handle;
    handle.stream.out = &bytes;
    if (!open(&handle, "w"))
        return kErrFileWrite;
    TIFF* tif = handle.tif;
    Tiff().TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    Tiff().TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(h));
    Tiff().TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bps);
    Tiff().TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spp);
    Tiff().TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    Tiff().TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    // Has to come before the fax and JPEG tags below, which libtiff knows only once the matching
    // codec is chosen.
    Tiff().TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    if (compression == COMPRESSION_CCITTFAX3)
        Tiff().TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, uint32_t(format == 28 ? GROUP3OPT_2DENCODING : 0));
    if (jpeg && photometric == PHOTOMETRIC_YCBCR) {
        // Format 22 halves the colour both ways, 24 just across, and 11 not at all.
        const uint16_t sh = format == 22 || format == 24 ? 2 : 1;
        const uint16_t sv = format == 22 ? 2 : 1;
        Tiff().TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
        Tiff().TIFFSetField(tif, TIFFTAG_YCBCRSUBSAMPLING, sh, sv);
        // The codec takes RGB rows and converts them itself, which is why the row loop leaves JPEG
        // pixels as red, green and blue.
        Tiff().TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    } else {
        Tiff().TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
    }
    if (jpeg)
        Tiff().TIFFSetField(tif, TIFFTAG_JPEGQUALITY, JpegQualityFromFactor(quality));
    if (ycc && !jpeg) {
        // The default for this tag is 2 by 2, but the loop below writes a full triple for every
        // pixel.
        Tiff().TIFFSetField(tif, TIFFTAG_YCBCRSUBSAMPLING, uint16_t(1), uint16_t(1));
        // Says that luma runs from 0 to 255 and that colour is centred on 128, which is how the
        // row loop computes them.
        float refBW[6] = {0.f, 255.f, 128.f, 255.f, 128.f, 255.f};
        Tiff().TIFFSetField(tif, TIFFTAG_REFERENCEBLACKWHITE, refBW);
    }
    if (cmyk)
        Tiff().TIFFSetField(tif, TIFFTAG_INKSET, INKSET_CMYK);
    if (alpha) {
        // The colours in an ARGB32 picture are not multiplied by alpha, and readers must be told
        // so.
        uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        Tiff().TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(1), extra);
    }
    std::vector<uint16_t> cr, cg, cb;
    if (photometric == PHOTOMETRIC_PALETTE) {
        const QVector<QRgb> table = src.image.colorTable();
        // The map must have an entry for each value the depth allows, 16 for 4 bits, whatever the
        // size of the table. The rest stays black.
        const size_t entries = size_t(1) << bps;
        cr.assign(entries, 0);
        cg.assign(entries, 0);
        cb.assign(entries, 0);
        for (size_t i = 0; i < entries && i < size_t(table.size()); ++i) {
            // Times 257 spreads 8 bits over the full 16: 255 becomes 65535 and 128 becomes 32896.
            // The shift by 8 in paletteOf brings back the same numbers.
            cr[i] = uint16_t(qRed(table[qsizetype(i)]) * 257);
            cg[i] = uint16_t(qGreen(table[qsizetype(i)]) * 257);
            cb[i] = uint16_t(qBlue(table[qsizetype(i)]) * 257);
        }
        Tiff().TIFFSetField(tif, TIFFTAG_COLORMAP, cr.data(), cg.data(), cb.data());
    }
    if (src.xres > 0 && src.yres > 0) {
        Tiff().TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(src.xres));
        Tiff().TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(src.yres));
        Tiff().TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    }
    // The answer depends on size, samples and codec, so this comes after those tags. JPEG asks for
    // 16 rows, the height of a block when colour is halved downwards; 0 leaves the choice to
    // libtiff.
    Tiff().TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, Tiff().TIFFDefaultStripSize(tif, jpeg ? 16 : 0));

    // Asked for once all tags that shape a row are set, JPEGCOLORMODE included.
    const tmsize_t lineSize = Tiff().TIFFScanlineSize(tif);
    if (lineSize <= 0)
        return kErrFileWrite;
    std::vector<uint8_t> line(size_t(lineSize) + 16, 0);
    for (int y = 0; y < h; ++y) {
        std::fill(line.begin(), line.end(), 0);
        if (spp == 1) {
            const uchar* s = src.image.constScanLine(y);
            for (int x = 0; x < w; ++x) {
                int v = s[x];
                if (bps == 1 && invert)
                    v ^= 1;
                const size_t bit = size_t(x) * bps;
                // Packs from the highest bit down, the reverse of readIndexed. With 1 bit, pixel 9
                // goes into byte 1 shifted left by 6. The bits are ORed in, so the line has to be
                // cleared for each row.
                line[bit / 8] |= uint8_t((v & ((1 << bps) - 1)) << (8 - bps - bit % 8));
            }
        } else {
            const QRgb* s = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
            for (int x = 0; x < w; ++x) {
                const int r = qRed(s[x]), g = qGreen(s[x]), b = qBlue(s[x]);
                uint8_t* d = line.data() + size_t(x) * spp;
                if (cmyk) {
                    int c = 255 - r, m = 255 - g, yy = 255 - b;
                    // The part common to all three inks moves to black. For (200, 100, 50) the
                    // inks are 55, 155 and 205, k is 55, and 0, 100, 150, 55 are written.
                    const int k = std::min({c, m, yy});
                    d[0] = uint8_t(c - k);
                    d[1] = uint8_t(m - k);
                    d[2] = uint8_t(yy - k);
                    d[3] = uint8_t(k);
                } else if (ycc && !jpeg) {
                    // Pure red gives Y = 76.245, stored as 76, a blue difference of 85, and a red
                    // difference of about 255.5, which the clamp holds at 255.
                    const double Y = 0.299 * r + 0.587 * g + 0.114 * b;
                    d[0] = uint8_t(std::clamp<long>(std::lround(Y), 0, 255));
                    d[1] = uint8_t(std::clamp<long>(std::lround((b - Y) / 1.772 + 128), 0, 255));
                    d[2] = uint8_t(std::clamp<long>(std::lround((r - Y) / 1.402 + 128), 0, 255));
                } else {
                    d[0] = uint8_t(r);
                    d[1] = uint8_t(g);
                    d[2] = uint8_t(b);
                    if (spp == 4)
                        d[3] = uint8_t(qAlpha(s[x]));
                }
            }
        }
        if (Tiff().TIFFWriteScanline(tif, line.data(), uint32_t(y), 0) < 0)
            return kErrFileWrite;
    }
    // Writes out what is left of the last strip and then the tags; until then the buffer is not a
    // complete TIFF.
    if (!Tiff().TIFFWriteDirectory(tif))
        return kErrFileWrite;
    // Closing can still write through writeProc, so bytes is handed over only afterwards. Setting
    // tif to null keeps the destructor from closing it twice.
    Tiff().TIFFClose(tif);
    handle.tif = nullptr;
    *out = bytes;
    return kOk;
}

} // namespace orrinda::imaging
