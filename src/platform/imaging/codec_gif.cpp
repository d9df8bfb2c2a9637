// GIF through giflib. Every frame is a page; a page is the frame drawn on the
// file's logical screen. Pictures keep their 1 to 8 bits of palette.
#include "platform/imaging/codecs_p.h"
#include "platform/imaging/giflibs.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace orrinda::imaging {

namespace {

// Bounds the record loop in walk(): a file with more frames than this reports 100000 of them, and
// a page beyond that comes back as not found.
constexpr int kMaxFrames = 100000;

// The read position over a borrowed buffer, handed to giflib as its user data. The bytes are not
// owned, so they must outlive the open handle. pos never passes the buffer's size, which keeps the
// unsigned subtraction in readFn from wrapping.
struct Reader {
    const Bytes* bytes;
    size_t pos;
};

int readFn(GifFileType* gif, GifByteType* out, int count)
{
    auto* r = static_cast<Reader*>(gif->UserData);
    if (count <= 0)
        return 0;
    // At the end of the data this shrinks to what is left, down to 0. The short count is how
    // giflib learns that the file ended: with 10 bytes left, a request for 16 copies and returns
    // 10.
    const size_t n = std::min(size_t(count), r->bytes->size - r->pos);
    std::memcpy(out, r->bytes->data + r->pos, n);
    r->pos += n;
    return int(n);
}

// The user data here is the QByteArray that GifEncode opened the encoder with, not a Reader.
// Returning the full count tells giflib the write succeeded.
int writeFn(GifFileType* gif, const GifByteType* data, int count)
{
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), count);
    return count;
}

// Closes the handle on each of the many early returns in walk(). A null gif, left by a failed
// open, is skipped.
struct GifCloser {
    GifFileType* gif = nullptr;
    ~GifCloser()
    {
        if (gif) {
            int err = 0;
            Gif().DGifCloseFile(gif, &err);
        }
    }
};

bool skipExtension(GifFileType* gif)
{
    int code = 0;
    GifByteType* ext = nullptr;
    if (Gif().DGifGetExtension(gif, &code, &ext) == GIF_ERROR)
        return false;
    // An extension is a chain of sub-blocks ended by a null pointer. The chain must be read to its
    // end, or the next record type would be taken from the middle of it.
    while (ext) {
        if (Gif().DGifGetExtensionNext(gif, &ext) == GIF_ERROR)
            return false;
    }
    return true;
}

// Steps over a frame's compressed blocks without decompressing them, so counting frames costs
// little more than reading the file.
bool skipImage(GifFileType* gif)
{
    int size = 0;
    GifByteType* block = nullptr;
    if (Gif().DGifGetCode(gif, &size, &block) == GIF_ERROR)
        return false;
    while (block) {
        if (Gif().DGifGetCodeNext(gif, &block) == GIF_ERROR)
            return false;
    }
    return true;
}

// The returned table holds exactly 1 << *bits colours, padded with black if the map is shorter: 3
// bits give 8 entries. Without a usable map it is a 256-step grey ramp at 8 bits. The pixel loop
// in walk() relies on that size to bound its indexes.
QVector<QRgb> paletteOf(const ColorMapObject* map, int* bits)
{
    QVector<QRgb> table;
    if (!map || map->ColorCount <= 0 || !map->Colors) {
        *bits = 8;
        return GreyRamp(256);
    }
    *bits = std::clamp(map->BitsPerPixel, 1, 8);
    const int entries = 1 << *bits;
    for (int i = 0; i < map->ColorCount && i < entries; ++i)
        table << qRgb(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue);
    while (table.size() < entries)
        table << qRgb(0, 0, 0);
    return table;
}

// Walks the file; decodes the frame `page` into `out` when it is given. Returns
// the number of frames through *count.
short walk(const Bytes& bytes, int page, int* count, Picture* out, FileInfo* info)
{
    // Without giflib a GIF reads as a file that cannot be.
    if (!LoadGif())
        return kErrFileRead;
    Reader reader{&bytes, 0};
    int err = 0;
    GifCloser closer;
    closer.gif = Gif().DGifOpen(&reader, readFn, &err);
    GifFileType* gif = closer.gif;
    if (!gif)
        return kErrFileRead;
    int frames = 0;
    bool described = false;
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    do {
        if (Gif().DGifGetRecordType(gif, &type) == GIF_ERROR)
            return frames >= page && described ? kOk : kErrFileRead;
        if (type == EXTENSION_RECORD_TYPE) {
            if (!skipExtension(gif))
                return kErrFileRead;
        } else if (type == IMAGE_DESC_RECORD_TYPE) {
            if (Gif().DGifGetImageDesc(gif) == GIF_ERROR)
                return kErrFileRead;
            // Pages count from 1, so the number is raised before it is compared with the asked
            // page.
            ++frames;
            const GifImageDesc& d = gif->Image;
            if (frames != page) {
                if (!skipImage(gif))
                    return kErrFileRead;
            } else {
                int bits = 8;
                // A frame's own colour map takes precedence over the file's shared one.
                const QVector<QRgb> table = paletteOf(d.ColorMap ? d.ColorMap : gif->SColorMap, &bits);
                const qint64 fw = d.Width, fh = d.Height;
                if (!SizeAcceptable(fw, fh))
                    return kErrImageTooLarge;
                // The logical screen, when it holds the frame; else the frame alone.
                qint64 sw = gif->SWidth, sh = gif->SHeight;
                qint64 left = d.Left, top = d.Top;
                // A frame of width 100 at left 50 on a screen 120 wide would reach column 150, so
                // the picture becomes the frame alone, at 0, 0. This also keeps the row writes
                // below inside the image.
                if (!SizeAcceptable(sw, sh) || left + fw > sw || top + fh > sh) {
                    sw = fw;
                    sh = fh;
                    left = top = 0;
                }
                if (info) {
                    info->width = int(sw);
                    info->height = int(sh);
                    info->bits = short(bits);
                    described = true;
                }
                if (out) {
                    QImage image(int(sw), int(sh), QImage::Format_Indexed8);
                    if (image.isNull())
                        return kErrNoMemory;
                    image.setColorTable(table);
                    // An index outside this frame's table falls back to entry 0, since the fill
                    // must name an existing colour.
                    const int background = gif->SBackGroundColor < table.size() ? gif->SBackGroundColor : 0;
                    image.fill(uint(background));
                    std::vector<GifPixelType> line(size_t(fw) + 1);
                    std::vector<int> order;
                    // Interlaced rows arrive in four passes. For a height of 10 the order is 0, 8,
                    // then 4, then 2, 6, then 1, 3, 5, 7, 9.
                    if (d.Interlace) {
                        static const int starts[] = {0, 4, 2, 1};
                        static const int steps[] = {8, 8, 4, 2};
                        for (int pass = 0; pass < 4; ++pass)
                            for (qint64 y = starts[pass]; y < fh; y += steps[pass])
                                order.push_back(int(y));
                    } else {
                        for (qint64 y = 0; y < fh; ++y)
                            order.push_back(int(y));
                    }
                    for (int y : order) {
                        if (Gif().DGifGetLine(gif, line.data(), int(fw)) == GIF_ERROR)
                            return kErrFileRead;
                        uchar* dst = image.scanLine(int(top) + y) + left;
                        // Pixels beyond the palette become entry 0, so no index in the image lacks
                        // a colour.
                        for (qint64 x = 0; x < fw; ++x)
                            dst[x] = uchar(line[size_t(x)] < table.size() ? line[size_t(x)] : 0);
                    }
                    out->image = image;
                    out->bits = bits;
                    out->xres = out->yres = 0;
                    if (count)
                        *count = frames;
                    return kOk;
                }
                // Describing a frame leaves its data unread; it has to be passed over before the
                // next record, and the walk goes on to count the remaining frames.
                if (!skipImage(gif))
                    return kErrFileRead;
            }
            if (frames >= kMaxFrames)
                break;
        }
    } while (type != TERMINATE_RECORD_TYPE);
    if (count)
        *count = frames;
    // The two errors differ for GifInspect's sake: only a file that has frames, but too few, is
    // worth a second walk.
    if (frames < page)
        return frames == 0 ? kErrFileRead : kErrPageNotFound;
    return kOk;
}

} // namespace

short GifInspect(const Bytes& bytes, int page, FileInfo* info)
{
    int frames = 0;
    // Describe the asked page when it exists, else the first one.
    short status = walk(bytes, page, &frames, nullptr, info);
    // Asking for page 5 of a 3-frame file lands here; the second walk starts again from the first
    // byte and describes frame 1.
    if (status == kErrPageNotFound)
        status = walk(bytes, 1, &frames, nullptr, info);
    if (status != kOk)
        return status;
    info->format = 2;
    info->pageCount = frames;
    info->compression = QStringLiteral("LZW");
    return kOk;
}

// With a picture to fill, the walk stops at the asked frame and leaves later ones unread. A
// missing page is an error here, with no fall back to the first.
short GifDecode(const Bytes& bytes, int page, Picture* out)
{
    return walk(bytes, page, nullptr, out, nullptr);
}

short GifEncode(const Picture& picture, QByteArray* out)
{
    // Deeper pictures are refused through the null Picture rather than reduced to a palette.
    const Picture src = picture.bits <= 8 ? MakePicture(picture.image, 8) : Picture();
    if (src.isNull())
        return kErrBitsNotSupported;
    if (!LoadGif())
        return kErrFileWrite;
    const int bits = std::clamp(picture.bits, 1, 8);
    const int entries = 1 << bits;
    QVector<QRgb> table = src.image.colorTable();
    // giflib takes only maps whose size is a power of two, so slots the picture's table does not
    // fill stay black.
    std::vector<GifColorType> colors(size_t(entries), GifColorType{0, 0, 0});
    for (int i = 0; i < entries && i < table.size(); ++i)
        colors[size_t(i)] = GifColorType{
            GifByteType(qRed(table[i])), GifByteType(qGreen(table[i])), GifByteType(qBlue(table[i]))};
    ColorMapObject* map = Gif().GifMakeMapObject(entries, colors.data());
    if (!map)
        return kErrNoMemory;
    // Collected locally, so *out is untouched when any step fails.
    QByteArray bytes;
    int err = 0;
    GifFileType* gif = Gif().EGifOpen(&bytes, writeFn, &err);
    if (!gif) {
        Gif().GifFreeMapObject(map);
        return kErrNoMemory;
    }
    const int w = src.image.width();
    const int h = src.image.height();
    // GIF stores its sides in 16 bits, hence the limit. The first failing call stops the ones
    // after it, and the row loop then does not run.
    bool ok = w <= 65535 && h <= 65535 && Gif().EGifPutScreenDesc(gif, w, h, bits, 0, map) != GIF_ERROR
        && Gif().EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) != GIF_ERROR;
    // EGifPutLine wants a writable row, so each one is copied out of the const image first.
    std::vector<GifPixelType> line(static_cast<size_t>(w));
    for (int y = 0; ok && y < h; ++y) {
        std::memcpy(line.data(), src.image.constScanLine(y), size_t(w));
        ok = Gif().EGifPutLine(gif, line.data(), w) != GIF_ERROR;
    }
    // The close stands before ok in the test so that it runs even after a failure; it writes the
    // trailer and releases the handle.
    ok = Gif().EGifCloseFile(gif, &err) != GIF_ERROR && ok;
    // giflib made its own copy of the map for the screen, so this one is still ours to free.
    Gif().GifFreeMapObject(map);
    if (!ok)
        return kErrFileWrite;
    *out = bytes;
    return kOk;
}

} // namespace orrinda::imaging
