// Which reader and writer serves a file: detection by signature (never by the
// file name), page handling, and the depth a save asks for.
#include "platform/imaging/codecs_p.h"

#include <QByteArray>
#include <QList>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace orrinda::imaging {

namespace {

// The range check comes first, so memcmp does not read past the end of a short file. The length is
// passed in because some signatures, such as the TIFF ones, contain zero bytes that strlen would
// stop at.
bool at(const Bytes& b, size_t o, const char* text, size_t n)
{
    return b.has(o, n) && std::memcmp(b.data + o, text, n) == 0;
}

// The TIFF or WMF preview inside a DOS EPS file; false when it has none.
bool epsPreview(const Bytes& b, Bytes* preview, short* format)
{
    // The fields read below end at byte 28, so this one check covers them all.
    if (!b.has(0, 30))
        return false;
    const uint32_t wmfOffset = b.le32(12), wmfLength = b.le32(16);
    const uint32_t tifOffset = b.le32(20), tifLength = b.le32(24);
    // A length of zero means no TIFF preview. One whose range runs outside the file is passed over
    // in the same way, and the WMF entry is tried next. TIFF therefore wins when both are usable,
    // and the outputs stay untouched when neither is.
    if (tifLength > 0 && b.has(tifOffset, tifLength)) {
        *preview = Bytes{b.data + tifOffset, tifLength};
        *format = 63;
        return true;
    }
    if (wmfLength > 0 && b.has(wmfOffset, wmfLength)) {
        *preview = Bytes{b.data + wmfOffset, wmfLength};
        *format = 64;
        return true;
    }
    return false;
}

// The PostScript program inside a DOS EPS file; false when it has none.
bool epsProgram(const Bytes& b, Bytes* program)
{
    if (!b.has(0, 30))
        return false;
    const uint32_t offset = b.le32(4), length = b.le32(8);
    // The offset and length come from the file itself, so they are checked against its real size
    // before a view is built on them.
    if (length == 0 || !b.has(offset, length))
        return false;
    *program = Bytes{b.data + offset, length};
    return true;
}

// Whether a PostScript program is one picture that can be drawn: its header
// comments give a bounding box of a size a picture may have (at 72 dots per
// inch, one dot a point). A program without one is a document of pages, not
// a picture.
bool drawablePostScript(const Bytes& b)
{
    if (!b.has(0, 4) || std::memcmp(b.data, "%!PS", 4) != 0)
        return false;
    // Lines may end in a carriage return alone.
    QByteArray head(reinterpret_cast<const char*>(b.data), qsizetype(std::min<size_t>(b.size, 16384)));
    // A CR LF pair becomes two newlines here. The empty line this leaves between them matches
    // neither test in the loop and does no harm.
    head.replace('\r', '\n');
    for (const QByteArray& raw : head.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith("%%EndComments"))
            break;
        if (!line.startsWith("%%BoundingBox:"))
            continue;
        // The prefix is 14 characters long, and simplified() folds runs of blanks so that split
        // gives exactly one entry per number. "%%BoundingBox: 0 0 612 792" yields four entries and
        // a picture of 612 by 792.
        const QList<QByteArray> v = line.mid(14).simplified().split(' ');
        if (v.size() != 4)
            continue; // "(atend)": the box is given after the program
        bool ok[4] = {};
        const double llx = v[0].toDouble(&ok[0]), lly = v[1].toDouble(&ok[1]);
        const double urx = v[2].toDouble(&ok[2]), ury = v[3].toDouble(&ok[3]);
        // The first box line with four fields settles the answer: if one of them is not a number
        // the program is refused, and later lines are not tried.
        if (!(ok[0] && ok[1] && ok[2] && ok[3]))
            return false;
        const double w = urx - llx, h = ury - lly;
        // The limits are tested before the casts, because converting a huge double to qint64 is
        // undefined. Infinite or NaN values fail these comparisons too. A fractional size is
        // rounded up, so a width of 99.5 is judged as 100.
        return w >= 1 && h >= 1 && w < 1e6 && h < 1e6
            && SizeAcceptable(qint64(std::ceil(w)), qint64(std::ceil(h)));
    }
    return false;
}

// Encode sends these formats to TiffEncode, and FormatTakesComments accepts them all. A number
// added here gains both, but any limit on its depth has to be set in Encode as well.
bool isTiffFormat(short f)
{
    switch (f) {
    case 3:
    case 11:
    case 17:
    case 22:
    case 24:
    case 25:
    case 27:
    case 28:
    case 29:
    case 85:
    case 86:
    case 87:
    case 88:
    case 93:
    case 94:
    case 95:
    case 96:
    case 97:
        return true;
    default:
        return false;
    }
}

// Zero is not valid here. In requests it means "keep the picture's own depth", so Decode tests for
// it first and Encode replaces it before calling.
bool validBits(int bits)
{
    return (bits >= 1 && bits <= 8) || bits == 16 || bits == 24 || bits == 32;
}

} // namespace

// The tests run from fixed signatures to the open question put to MagickFormatOf, which is asked
// only when nothing above has matched. Inspect and Decode both call this on the same bytes, so
// they agree on the family.
Family Detect(const Bytes& b)
{
    if (b.has(0, 3) && b.u8(0) == 0xFF && b.u8(1) == 0xD8 && b.u8(2) == 0xFF)
        return Family::Jpeg;
    if (at(b, 0, "\x89PNG\r\n\x1a\n", 8))
        return Family::Png;
    if (at(b, 0, "GIF87a", 6) || at(b, 0, "GIF89a", 6))
        return Family::Gif;
    // Classic TIFF has 42 ('*') as its version and BigTIFF has 43 ('+'), each in either byte
    // order.
    if (at(b, 0, "II*\0", 4) || at(b, 0, "MM\0*", 4) || at(b, 0, "II+\0", 4) || at(b, 0, "MM\0+", 4))
        return Family::Tiff;
    if (at(b, 0, "BM", 2))
        return Family::Bmp;
    if (b.has(0, 4) && b.le32(0) == kDcxMagic)
        return Family::Dcx;
    // PCX has just one fixed byte, 0x0A, which is too little to go by. The version, encoding and
    // bits-per-pixel bytes must also hold known values, and a full 128-byte header must be
    // present. A start of 0A 05 01 08 passes, while 0A 01 01 08 does not.
    if (b.has(0, 128) && b.u8(0) == 0x0A && b.u8(2) <= 1 && (b.u8(1) <= 5 && b.u8(1) != 1)
        && (b.u8(3) == 1 || b.u8(3) == 2 || b.u8(3) == 4 || b.u8(3) == 8))
        return Family::Pcx;
    if (b.has(0, 4) && b.be32(0) == 0x59A66A95)
        return Family::SunRaster;
    // Read as little-endian, this is a file that starts with the bytes C5 D0 D3 C6.
    if (b.has(0, 4) && b.le32(0) == 0xC6D3D0C5)
        return Family::EpsPreview;
    if (at(b, 0, "%!PS", 4))
        return Family::PostScript;
    if (MagickFormatOf(b) != 0)
        return Family::Magick;
    return Family::Unknown;
}

// A page past the end is not an error here: the number reported is clamped to the last page. For a
// DCX file of 3 pages, asking for page 9 describes page 3 and sets pageCount to 3. Decode depends
// on that count to refuse the same request.
short Inspect(const Bytes& b, int page, FileInfo* info)
{
    page = std::max(page, 1);
    *info = FileInfo();
    // Set before the family is known, so that a file that is refused at once still reports its
    // size.
    info->sizeDisk = qint64(b.size);
    short status = kErrFileFormat;
    switch (Detect(b)) {
    case Family::Jpeg:
        status = JpegInspect(b, info);
        break;
    case Family::Png:
        status = PngInspect(b, info);
        break;
    case Family::Gif:
        status = GifInspect(b, page, info);
        break;
    case Family::Tiff:
        status = TiffInspect(b, page, info);
        break;
    case Family::Bmp:
        status = BmpInspect(b, false, info);
        break;
    case Family::Pcx:
        status = PcxInspect(b, 0, info);
        break;
    case Family::Dcx: {
        const QList<uint32_t> pages = DcxPageOffsets(b);
        if (pages.isEmpty())
            return kErrFileRead;
        // Clamped before it is used as an index; page is at least 1 and the list is not empty, so
        // p - 1 is always in range.
        const int p = std::min(page, int(pages.size()));
        status = PcxInspect(b, pages[p - 1], info);
        // PcxInspect is given the offset of a single page, so the count and page number for the
        // whole file are filled in after it returns.
        info->pageCount = int(pages.size());
        info->page = p;
        break;
    }
    case Family::SunRaster:
        status = SunInspect(b, info);
        break;
    case Family::EpsPreview: {
        Bytes preview;
        short format = 0;
        if (epsPreview(b, &preview, &format)) {
            status = format == 63 ? TiffInspect(preview, 1, info) : MagickInspect(preview, 15, 1, info);
            // Replaces whatever the preview's own reader reported, so the file is described as 63
            // or 64, an EPS with a preview, and not as a plain TIFF or WMF.
            info->format = format;
        } else {
            // Without a preview the program itself is drawn.
            Bytes program;
            if (!epsProgram(b, &program) || !drawablePostScript(program))
                return kErrFileFormat;
            status = MagickInspect(program, 16, 1, info);
        }
        info->pageCount = 1;
        break;
    }
    case Family::Magick:
        status = MagickInspect(b, MagickFormatOf(b), page, info);
        break;
    case Family::PostScript:
        if (!drawablePostScript(b))
            return kErrFileFormat;
        status = MagickInspect(b, 16, 1, info);
        info->pageCount = 1;
        break;
    case Family::Unknown:
        return kErrFileFormat;
    }
    if (status != kOk)
        return status;
    // Written again because the readers were handed info too, and for a DOS EPS file they saw only
    // the preview or the program, not the whole file.
    info->sizeDisk = qint64(b.size);
    // At least one page is reported even if a reader left the count at zero; otherwise the next
    // line would give page 0 and Decode would refuse page 1.
    info->pageCount = std::max(info->pageCount, 1);
    info->page = std::min(page, info->pageCount);
    return kOk;
}

// Inspect runs first and fills info, then the family's decoder works into a local picture. The
// caller's picture is assigned only once decoding and any change of depth have succeeded, so on an
// error it keeps its old content, while info may already have changed.
short Decode(const Bytes& b, const LoadRequest& request, Picture* out, FileInfo* info)
{
    if (request.bits != 0 && !validBits(request.bits))
        return kErrInvalidParameter;
    const int page = std::max(request.page, 1);
    short status = Inspect(b, page, info);
    if (status != kOk)
        return status;
    if (page > info->pageCount)
        return kErrPageNotFound;
    Picture p;
    switch (Detect(b)) {
    case Family::Jpeg:
        status = JpegDecode(b, request, &p);
        break;
    case Family::Png:
        status = PngDecode(b, &p);
        break;
    case Family::Gif:
        status = GifDecode(b, page, &p);
        break;
    case Family::Tiff:
        status = TiffDecode(b, page, &p);
        break;
    case Family::Bmp:
        status = BmpDecode(b, false, &p);
        break;
    case Family::Pcx:
        status = PcxDecode(b, 0, &p);
        break;
    case Family::Dcx:
        // The page was checked against pageCount, which Inspect took from this same list, so the
        // index is in range.
        status = PcxDecode(b, DcxPageOffsets(b).value(page - 1), &p);
        break;
    case Family::SunRaster:
        status = SunDecode(b, &p);
        break;
    case Family::EpsPreview: {
        Bytes preview;
        short format = 0;
        Bytes program;
        // The order of choice must match that in Inspect, preview first and then program, or info
        // would describe a different picture from the one decoded.
        if (epsPreview(b, &preview, &format))
            status = format == 63 ? TiffDecode(preview, 1, &p) : MagickDecode(preview, 15, 1, &p);
        else if (epsProgram(b, &program) && drawablePostScript(program))
            status = MagickDecode(program, 16, 1, &p);
        else
            return kErrFileFormat;
        break;
    }
    case Family::Magick:
        status = MagickDecode(b, MagickFormatOf(b), page, &p);
        break;
    case Family::PostScript:
        if (!drawablePostScript(b))
            return kErrFileFormat;
        status = MagickDecode(b, 16, 1, &p);
        break;
    default:
        return kErrFileFormat;
    }
    if (status != kOk)
        return status;
    if (request.bits != 0 && request.bits != p.bits) {
        p = request.bits == 8 && p.bits > 8 ? ConvertDepth(p, 8, nullptr, true)
                                            : ConvertDepth(p, request.bits, nullptr, request.bits <= 8);
        if (p.isNull())
            return kErrNoMemory;
    }
    *out = p;
    return kOk;
}

// Encode uses this to decide whether comment fields are added to the finished bytes.
bool FormatTakesComments(short format)
{
    return format == 98 || format == 101 || isTiffFormat(format);
}

// The steps depend on their order: the depth is settled first, then the picture is converted to
// it, then the format's encoder runs, and comment fields are put into the encoded bytes last. The
// output array is assigned only on success.
short Encode(const Picture& picture, const SaveRequest& request, QByteArray* out)
{
    if (picture.isNull())
        return kErrNoBitmap;
    const short f = request.format;
    int bits = request.bits == 0 ? picture.bits : request.bits;
    if (!validBits(bits))
        return kErrBitsNotSupported;
    const bool jpeg = f == 10 || f == 21 || f == 23 || f == 98 || f == 101;
    const bool jpegStream = jpeg || f == 11 || f == 22 || f == 24;
    // This applies only when the caller left the depth open. A 4-bit picture saved as format 10
    // goes out at 8 bits if its palette is grey and at 24 if not, whereas an explicit request for
    // 4 bits is refused just below.
    if (jpegStream && request.bits == 0 && picture.bits <= 8) {
        // A JPEG stream holds grey or colour: a palette picture at its own depth
        // is grey only when its palette is.
        bits = PaletteIsGrey(picture.image) ? 8 : 24;
    }
    if (jpeg) {
        if (bits < 8)
            return kErrBitsNotSupported;
        // Requests for 16 or 32 bits end up as 24 here.
        bits = bits == 8 ? 8 : 24;
    }
    // A GIF holds at most 256 colours. A 24-bit picture is not reduced silently: with the depth
    // left at 0 the save fails, and the caller has to ask for 8 or fewer.
    if (f == 2 && bits > 8)
        return kErrBitsNotSupported;
    if ((f >= 25 && f <= 29) && bits != 1)
        return kErrBitsNotSupported;
    // These formats are written at 24 bits whatever was asked for, so a request for 8 is raised
    // and not refused. Format 87 is not among them and keeps the chosen depth.
    if (f == 85 || f == 86 || f == 88 || f == 93 || f == 94 || f == 95 || f == 96 || f == 97)
        bits = 24;

    Picture src = picture;
    if (jpegStream) {
        // ToGrey runs for every 8-bit JPEG stream, even when the picture already has 8 bits, since
        // its palette may hold colours.
        src = bits == 8 ? ToGrey(picture)
                        : (picture.bits == 24 ? picture : ConvertDepth(picture, 24, nullptr, false));
    } else if (f == 75 && bits == 8 && picture.bits > 8) {
        src = ReduceTo8ForPng(picture);
    } else if (bits != picture.bits) {
        src = ConvertDepth(picture, bits, nullptr, bits <= 8);
    }
    if (src.isNull())
        return kErrNoMemory;

    // Stays in place for a format that no case below handles. Format 26 at 1 bit passes the depth
    // check above, for example, but is not in isTiffFormat and so ends with this status.
    short status = kErrFormatNotWritable;
    QByteArray bytes;
    switch (f) {
    case 1:
        status = PcxEncode(src, &bytes);
        break;
    case 2:
        status = GifEncode(src, &bytes);
        break;
    case 6:
    case 14:
    case 74:
    case 84:
        status = BmpEncode(src, f, false, &bytes);
        break;
    case 10:
    case 21:
    case 23:
    case 98:
    case 101:
        status = JpegEncode(src, f, request.quality, &bytes);
        break;
    case 55:
        status = SunEncode(src, &bytes);
        break;
    case 75:
        status = PngEncode(src, &bytes);
        break;
    case 76:
        status = PsdEncode(src, &bytes);
        break;
    case 4:
    case 50:
    case 56:
    case 91:
        status = MagickEncode(src, f, &bytes);
        break;
    default:
        if (isTiffFormat(f))
            status = TiffEncode(src, f, request.quality, &bytes);
        break;
    }
    if (status != kOk)
        return status;
    if (FormatTakesComments(f)) {
        // For these four formats the fields are written even when the request has no comments.
        // Other formats need at least one value that is valid and not null; without one the
        // encoder's bytes are left as they are.
        const bool exif = f == 98 || f == 101 || f == 96 || f == 97;
        bool any = exif;
        for (const auto& [number, value] : request.comments)
            any = any || (value.isValid() && !value.isNull());
        if (any)
            WriteCommentFields(&bytes, request.comments, exif);
    }
    *out = bytes;
    return kOk;
}

} // namespace orrinda::imaging
