/*
 * Pulls the thumbnail and the capture date out of a JPEG's Exif block, and reads or applies its
 * orientation. ExifSource shows the leading part of a file or memory block as a growing window;
 * extract follows the directories in it from IFD0 to IFD1, where ParseThumbnailIfd checks the
 * thumbnail. An embedded JPEG is copied out as stored, while an uncompressed RGB or YCbCr strip is
 * drawn into a Dib24 and wrapped as a BMP. Bytes must be loaded before they are read, and a view
 * from tiff() holds only until the next load or fetch, which may move the buffer.
 */
#include "platform/imaging/exifthumb.h"

#include "platform/fs/regularfile.h"

#include <QIODevice>
#include <QImage>
#include <QSaveFile>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// Directory tags in decimal, as the TIFF and Exif standards list them. Those up to 532 describe
// the thumbnail; the last two lead to the capture date, 34665 pointing from IFD0 to the Exif
// directory that holds 36867.
constexpr quint16 kTagWidth = 256;
constexpr quint16 kTagHeight = 257;
constexpr quint16 kTagBitsPerSample = 258;
constexpr quint16 kTagCompression = 259;
constexpr quint16 kTagPhotometric = 262;
constexpr quint16 kTagStripOffsets = 273;
constexpr quint16 kTagSamplesPerPixel = 277;
constexpr quint16 kTagRowsPerStrip = 278;
constexpr quint16 kTagStripByteCounts = 279;
constexpr quint16 kTagXResolution = 282;
constexpr quint16 kTagYResolution = 283;
constexpr quint16 kTagPlanarConfig = 284;
constexpr quint16 kTagResolutionUnit = 296;
constexpr quint16 kTagJpegOffset = 513;
constexpr quint16 kTagJpegLength = 514;
constexpr quint16 kTagYCbCrCoefficients = 529;
constexpr quint16 kTagYCbCrSubSampling = 530;
constexpr quint16 kTagYCbCrPositioning = 531;
constexpr quint16 kTagReferenceBlackWhite = 532;
constexpr quint16 kTagExifIfd = 34665;
constexpr quint16 kTagDateTimeOriginal = 36867;

// TIFF field types: a SHORT takes 2 bytes, a LONG 4, and a RATIONAL is two LONGs, numerator first.
constexpr quint16 kTypeShort = 3;
constexpr quint16 kTypeLong = 4;
constexpr quint16 kTypeRational = 5;

// A 24-bit BMP has no palette, so its rows begin right after these two headers, at offset 54.
constexpr qint64 kBmpFileHeader = 14;
constexpr qint64 kBmpInfoHeader = 40;

const uchar* bytes(QByteArrayView v)
{
    return reinterpret_cast<const uchar*>(v.data());
}

bool inside(QByteArrayView data, qint64 offset, qint64 length)
{
    // The length is compared with what is left, so no sum can overflow: offset 10 and length 5 in
    // 14 bytes fail because 5 > 4. A zero length at the very end is inside.
    return offset >= 0 && length >= 0 && offset <= data.size() && length <= data.size() - offset;
}

// 16- and 32-bit numbers in the file's byte order; the caller has checked bounds.
quint16 rd16(QByteArrayView data, qint64 offset, bool le)
{
    // ReadU16 and ReadU32 take the low byte first on any host, so only "MM" files need the swap.
    const quint16 v = ReadU16(bytes(data) + offset);
    return le ? v : Swap16(v);
}

quint32 rd32(QByteArrayView data, qint64 offset, bool le)
{
    const quint32 v = ReadU32(bytes(data) + offset);
    return le ? v : Swap32(v);
}

void put16(QByteArray& b, qint64 offset, quint16 v)
{
    // BMP fields are little-endian whatever the host. The array must already reach past the field;
    // nothing here makes it longer.
    b[offset] = char(v & 0xFF);
    b[offset + 1] = char(v >> 8);
}

void put32(QByteArray& b, qint64 offset, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[offset + i] = char((v >> (8 * i)) & 0xFF);
}

// Converts to int by truncation, keeping absurd values (huge rationals, division by
// tiny coefficients) in a range where the conversion is defined.
int truncClamped(double v)
{
    // NaN has to be caught first: it fails every comparison in clamp and would come through
    // unchanged into an undefined conversion.
    if (std::isnan(v))
        return 0;
    return int(std::clamp(v, -1.0e6, 1.0e6));
}

// Reads `n` unsigned rationals at `offset`; false when they lie outside the data or
// a denominator is 0.
bool readRationals(ExifSource& src, quint32 offset, int n, bool le, double* out)
{
    if (!src.fetch(offset, qint64(n) * 8))
        return false;
    // The view is taken after the fetch because the fetch may reallocate the window.
    const QByteArrayView t = src.tiff();
    for (int i = 0; i < n; ++i) {
        const quint32 num = rd32(t, qint64(offset) + 8 * i, le);
        const quint32 den = rd32(t, qint64(offset) + 8 * i + 4, le);
        // Values before the bad one are already stored in out, so after false its contents are a
        // mixture and must not be used.
        if (den == 0)
            return false;
        out[i] = double(num) / double(den);
    }
    return true;
}

// Pixels per metre from a resolution entry and the resolution unit (2 inch, 3 cm);
// 0 when the resolution cannot be read or has no unit.
qint32 pelsPerMeter(ExifSource& src, const IfdEntry& e, quint32 unit, bool le)
{
    double res = 0;
    if (e.type == kTypeRational) {
        if (!readRationals(src, e.value, 1, le, &res))
            return 0;
    } else if (e.type == kTypeShort || e.type == kTypeLong) {
        // ReadIfdEntry has already put a whole-number resolution into value. Any other type leaves
        // res at 0, which ends as "no resolution".
        res = e.value;
    }
    double factor = 0;
    // There are 39.37 inches to the metre: 72 dots per inch give 2834.6, stored as 2834.
    if (unit == 2)
        factor = 39.37007874015748;
    else if (unit == 3)
        factor = 100.0;
    const double ppm = res * factor;
    if (!(ppm > 0))
        return 0;
    // A rational can be as large as 4294967295/1, so the value is capped before the conversion to
    // a signed 32-bit field.
    return qint32(std::min(ppm, 2147483647.0));
}

void setPelsPerMeter(QByteArray& header, qint32 x, qint32 y)
{
    // Offsets 24 and 28 are the horizontal and vertical pixels per metre of the 40-byte info
    // header.
    put32(header, 24, quint32(x));
    put32(header, 28, quint32(y));
}

// Stores the pixels of an uncompressed RGB strip, top row first, into the rows of
// the DIB (bottom-up). A strip that ends early leaves the rest black.
void fillRgb(Dib24& dib, QByteArrayView strip)
{
    const uchar* s = bytes(strip);
    qint64 pos = 0;
    for (int row = 0; row < dib.height; ++row) {
        // Picture row 0 goes to DIB row height - 1. Setting the cursor for each row also steps
        // over the padding at the end of the row before.
        Dib24MoveTo(dib, 0, dib.height - 1 - row);
        for (int x = 0; x < dib.width; ++x) {
            if (pos + 3 > strip.size())
                return;
            // Colours travel as 0xRRGGBB00: the bytes FF 80 00 become 0xFF800000, and the Dib24
            // methods store them as blue, green, red.
            Dib24PutNext(
                dib, (quint32(s[pos]) << 24) | (quint32(s[pos + 1]) << 16) | (quint32(s[pos + 2]) << 8));
            pos += 3;
        }
    }
}

// Converts a YCbCr strip of data units (h × v luminance samples, then Cb and Cr)
// into the DIB. Samples beyond the right or bottom edge are dropped; the walk stops
// at the end of the strip.
void fillYCbCr(Dib24& dib, QByteArrayView strip, const ExifThumbInfo& info)
{
    const int h = info.subsampleH;
    const int v = info.subsampleV;
    // A 2 × 2 unit is four luminance bytes plus Cb and Cr, 6 bytes; a 2 × 1 unit is 4.
    const qint64 unitBytes = qint64(h) * v + 2;
    const double c0 = info.coefficients[0];
    const double c1 = info.coefficients[1];
    const double c2 = info.coefficients[2];
    // The reference values come in pairs for Y, Cb and Cr; the first of each pair is the level
    // that stands for zero, and only those are used here.
    const int yBase = truncClamped(info.reference[0]);
    const int cbBase = truncClamped(info.reference[2]);
    const int crBase = truncClamped(info.reference[4]);
    const uchar* s = bytes(strip);
    qint64 pos = 0;
    // Units cover the picture in whole steps: a width of 5 with h = 2 takes three units a row, and
    // the sixth column is dropped below.
    for (int uy = 0; uy < dib.height; uy += v) {
        for (int ux = 0; ux < dib.width; ux += h) {
            if (pos + unitBytes > strip.size())
                return;
            const uchar* unit = s + pos;
            const int cb = int(unit[h * v]) - cbBase;
            const int cr = int(unit[h * v + 1]) - crBase;
            for (int j = 0; j < v; ++j) {
                for (int i = 0; i < h; ++i) {
                    const int x = ux + i;
                    const int y = uy + j;
                    if (x >= dib.width || y >= dib.height)
                        continue;
                    const int luma = int(unit[j * h + i]) - yBase;
                    // Red and blue follow from their colour differences, and green is what remains
                    // of the luminance. With coefficients 0.299, 0.587 and 0.114, luma 100, cr 50
                    // and cb 0 give r = 170, b = 100 and g = (100 - 11.4 - 50.83) / 0.587, cut to
                    // 64. Green must come after the other two, and it uses them capped at 255 but
                    // not yet raised to 0.
                    int r = std::min(truncClamped(cr * (2 - 2 * c0) + luma), 255);
                    int b = std::min(truncClamped(cb * (2 - 2 * c2) + luma), 255);
                    int g = std::min(truncClamped((luma - c2 * b - c0 * r) / c1), 255);
                    r = std::max(r, 0);
                    g = std::max(g, 0);
                    b = std::max(b, 0);
                    Dib24SetPixel(dib, x, dib.height - 1 - y,
                        (quint32(r) << 24) | (quint32(g) << 16) | (quint32(b) << 8));
                }
            }
            pos += unitBytes;
        }
    }
}

// Makes the BMP file image of an uncompressed thumbnail; empty when the DIB
// cannot be made.
QByteArray makeBmp(ExifSource& src, const ExifThumbInfo& info)
{
    Dib24 dib;
    if (Dib24Create(dib, int(info.width), int(info.height), 24) != 0)
        return {};
    // sliced needs a range that lies in the view; ParseThumbnailIfd has made sure of it by
    // fetching the strip.
    const QByteArrayView strip = src.tiff().sliced(info.stripOffset, info.stripByteCount);
    if (info.kind == ExifThumbInfo::Rgb)
        fillRgb(dib, strip);
    else
        fillYCbCr(dib, strip, info);
    // Replaces the resolution Dib24Create filled in; 0 where the file gave no usable one.
    setPelsPerMeter(dib.header, info.xPelsPerMeter, info.yPelsPerMeter);
    QByteArray block;
    qsizetype size = 0;
    if (!MakeBmpInMemory(dib.header, dib.bits, size, block))
        block.clear();
    Dib24Free(dib);
    return block;
}

// The thumbnail as a complete file image. The flag tells a JPEG taken over as stored from a BMP
// made here, and so picks the file extension in ExtractExifThumbToBmp.
struct Extracted {
    QByteArray bytes;
    bool jpeg = false;
};

// The common path of both entry points: everything up to the thumbnail's bytes.
// `contents` is the file's bytes when they are already read, null otherwise.
int extract(const QString& path, const QByteArrayView* contents, int mode, QString& date, Extracted& out)
{
    // Only these four spellings pass, so "a.Jpg" is refused. The test applies to bytes in memory
    // too, where the path serves for nothing else.
    if (!path.endsWith(QLatin1String(".JPG")) && !path.endsWith(QLatin1String(".jpg"))
        && !path.endsWith(QLatin1String(".JPEG")) && !path.endsWith(QLatin1String(".jpeg")))
        return EXIF_NOT_EXIF;
    ExifSource src;
    if (contents)
        src.open(*contents);
    else if (!src.open(path))
        return EXIF_IO_ERROR;

    if (!src.locateExif())
        return EXIF_NOT_EXIF;
    const qint64 start = src.tiffStart();
    src.load(start, 8);
    const QByteArrayView tiff = src.tiff();
    // A file that ends inside the header reads as zeros there, as in the buffer.
    const char b0 = tiff.size() > 0 ? tiff[0] : 0;
    const char b1 = tiff.size() > 1 ? tiff[1] : 0;
    bool le;
    if (b0 == 'I' && b1 == 'I')
        le = true;
    else if (b0 == 'M' && b1 == 'M')
        le = false;
    else
        return EXIF_BAD_BYTE_ORDER;
    const quint32 ifd0 = inside(tiff, 4, 4) ? rd32(tiff, 4, le) : 0;
    if (ifd0 == 0)
        return EXIF_NOT_EXIF;
    // The test mode asks for no more than an Exif block with a valid byte order mark and a
    // non-zero offset to IFD0.
    if (mode == EXIF_MODE_TEST)
        return EXIF_OK;

    const bool wantDate = mode == EXIF_MODE_DATE_AND_THUMB || mode == EXIF_MODE_DATE;
    const quint16 count = src.fetch(ifd0, 2) ? rd16(src.tiff(), ifd0, le) : 0;
    // A directory is a 2-byte count, 12 bytes an entry and a 4-byte link to the next one. With
    // IFD0 at 8 and 10 entries the link is at 130 and the directory ends at 134.
    const qint64 nextPos = qint64(ifd0) + 2 + qint64(count) * 12;
    const qint64 ifd0End = nextPos + 4;
    src.load(start + ifd0 + 2, qint64(count) * 12 + 4);
    const quint32 ifd1 = src.fetch(nextPos, 4) ? rd32(src.tiff(), nextPos, le) : 0;

    if (ifd1 == 0) {
        if (!wantDate)
            return EXIF_NO_THUMBNAIL;
        // FindExifDateTime looks only at bytes already in the window and fetches nothing. With no
        // IFD1 to mark where the Exif directory ends, a fixed stretch after IFD0 is loaded for it.
        src.load(start + ifd0End, kExifDateScan);
        const bool found = FindExifDateTime(src.tiff(), le, date) == 1;
        if (mode == EXIF_MODE_DATE)
            return found ? EXIF_OK : EXIF_NO_DATE;
        // When both were asked for, a missing date is reported ahead of the missing thumbnail;
        // with EXIF_NO_THUMBNAIL the date has still been filled in.
        return found ? EXIF_NO_THUMBNAIL : EXIF_NO_DATE;
    }

    // The Exif directory and its texts usually lie between the two directories, so this one load
    // brings in what the date search needs.
    if (qint64(ifd1) > ifd0End)
        src.load(start + ifd0End, qint64(ifd1) - ifd0End);
    if (wantDate) {
        const bool found = FindExifDateTime(src.tiff(), le, date) == 1;
        if (mode == EXIF_MODE_DATE)
            return found ? EXIF_OK : EXIF_NO_DATE;
        // In the combined mode a picture without a date ends here, and its thumbnail is not looked
        // at.
        if (!found)
            return EXIF_NO_DATE;
    }

    ExifThumbInfo info;
    if (ParseThumbnailIfd(src, ifd1, info, le) != 1)
        return EXIF_NO_THUMBNAIL;
    if (info.kind == ExifThumbInfo::Jpeg) {
        // The range was fetched by ParseThumbnailIfd. The bytes are copied because the view points
        // into src, which is gone once this returns.
        out.bytes = src.tiff().sliced(info.jpegOffset, info.jpegLength).toByteArray();
        out.jpeg = true;
    } else {
        out.bytes = makeBmp(src, info);
        out.jpeg = false;
    }
    return out.bytes.isEmpty() ? EXIF_NO_THUMBNAIL : EXIF_OK;
}

// Reads the tag from IFD0 alone. Whatever goes wrong on the way gives 1, "as stored", so callers
// need no error path.
int orientationOf(ExifSource& src)
{
    if (!src.locateExif())
        return 1;
    src.load(src.tiffStart(), 8);
    const QByteArrayView tiff = src.tiff();
    if (tiff.size() < 8)
        return 1;
    bool le;
    if (tiff[0] == 'I' && tiff[1] == 'I')
        le = true;
    else if (tiff[0] == 'M' && tiff[1] == 'M')
        le = false;
    else
        return 1;
    const quint32 ifd0 = rd32(tiff, 4, le);
    if (ifd0 == 0 || !src.fetch(ifd0, 2))
        return 1;
    const quint16 count = rd16(src.tiff(), ifd0, le);
    // load takes as much as the file still has, where fetch would refuse: a directory that is cut
    // short is read up to its last whole entry.
    src.load(src.tiffStart() + ifd0 + 2, qint64(count) * 12);
    for (quint16 i = 0; i < count; ++i) {
        IfdEntry entry;
        if (!ReadIfdEntry(src.tiff(), qint64(ifd0) + 2 + qint64(i) * 12, le, entry))
            break;
        // 0x0112 is the Orientation tag and 3 the SHORT type. The first such entry decides, with
        // values outside 1 to 8 counting as 1; an entry of another type is passed over.
        if (entry.tag == 0x0112 && entry.type == 3)
            return entry.value >= 1 && entry.value <= 8 ? int(entry.value) : 1;
    }
    return 1;
}

} // namespace

int ReadExifOrientation(const QString& jpegPath)
{
    ExifSource src;
    return src.open(jpegPath) ? orientationOf(src) : 1;
}

int ReadExifOrientationOf(QByteArrayView contents)
{
    ExifSource src;
    src.open(contents);
    return orientationOf(src);
}

// Returns the image turned upright for the tag value. A positive angle turns clockwise because the
// y axis points down. For 5, a quarter turn and a left-right mirroring together swap x and y, so
// the top right pixel ends at the bottom left; for 7 the top left one ends at the bottom right.
QImage OrientedImage(const QImage& image, int orientation)
{
    switch (orientation) {
    case 2:
        return image.mirrored(true, false);
    case 3:
        return image.mirrored(true, true);
    case 4:
        return image.mirrored(false, true);
    case 5:
        return image.transformed(QTransform().rotate(90)).mirrored(true, false);
    case 6:
        return image.transformed(QTransform().rotate(90));
    case 7:
        return image.transformed(QTransform().rotate(-90)).mirrored(true, false);
    case 8:
        return image.transformed(QTransform().rotate(-90));
    default:
        return image;
    }
}

quint16 ReadU16(const uchar* p)
{
    // Built byte by byte, so p needs no alignment.
    return quint16(p[0] | (p[1] << 8));
}

quint32 ReadU32(const uchar* p)
{
    // The casts come before the shifts: a top byte of 0x80 or more would otherwise be shifted into
    // the sign bit of an int.
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

quint16 Swap16(quint16 v)
{
    return quint16((v >> 8) | (v << 8));
}

quint32 Swap32(quint32 v)
{
    // Each term moves one byte to its mirrored place: 0x12345678 gives 0x12, 0x3400, 0x560000 and
    // 0x78000000, together 0x78563412.
    return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
}

bool ExifSource::open(const QString& path)
{
    if (!OpenRegularFile(m_file, path))
        return false;
    const qint64 length = m_file.size();
    if (length < 0)
        return false;
    // Nothing is read yet. The limit keeps every later load within the first kExifMaxRead bytes,
    // however large the file is.
    m_limit = std::min(length, kExifMaxRead);
    m_data.clear();
    m_inMemory = false;
    return true;
}

void ExifSource::open(QByteArrayView contents)
{
    // A source can be opened again; a file left from an earlier use is closed and the window
    // starts empty.
    if (m_file.isOpen())
        m_file.close();
    m_contents = contents;
    m_inMemory = true;
    m_limit = std::min<qint64>(contents.size(), kExifMaxRead);
    m_data.clear();
}

// Brings a stretch of the file into the window, where a byte's index equals its position in the
// file. Stretches that were skipped stay zero until a load covers them. A start beyond the limit
// is ignored and a long request is cut short, both without notice; fetch is the call that reports.
void ExifSource::load(qint64 filePos, qint64 length)
{
    if (filePos < 0 || length <= 0 || filePos >= m_limit)
        return;
    length = std::min(length, m_limit - filePos);
    // The window grows, zero-filled, only as far as the reader has come: the
    // quick modes touch a few hundred bytes, not the whole MiB.
    const qint64 end = filePos + length;
    if (end > m_data.size()) {
        const qsizetype old = m_data.size();
        m_data.resize(end);
        // resize leaves the new bytes undefined, and the zeros are what callers rely on for data
        // not read.
        std::memset(m_data.data() + old, 0, size_t(end - old));
    }
    if (m_inMemory) {
        std::memcpy(m_data.data() + filePos, m_contents.data() + filePos, size_t(length));
        return;
    }
    // A failed read leaves zeros, which read as "nothing there".
    if (m_file.seek(filePos))
        m_file.read(m_data.data() + filePos, length);
}

bool ExifSource::locateExif()
{
    m_tiffStart = kExifTiffStart;
    load(0, kExifTiffStart);
    if (m_data.size() < kExifTiffStart)
        return false;
    // When the Exif segment comes first, its identifier is at offset 6, after the start marker,
    // the segment marker and the length, two bytes each.
    if (std::memcmp(m_data.constData() + 6, "Exif\0\0", 6) == 0)
        return true;
    // Phones, scanners and editors often put a JFIF segment (or others) before
    // the EXIF one: walk the application and comment segments that lead the file.
    const auto* b = reinterpret_cast<const uchar*>(m_data.constData());
    if (b[0] != 0xFF || b[1] != 0xD8)
        return false;
    qint64 pos = 2;
    // The condition keeps the marker and length within the limit, so the four bytes read below are
    // in the window after the load.
    while (pos + 4 <= m_limit) {
        load(pos, 4);
        // The load may have moved the buffer, so the pointer is taken anew in each round.
        b = reinterpret_cast<const uchar*>(m_data.constData());
        const uchar marker = b[pos + 1];
        // E0 to EF are the application segments and FE is a comment. Anything else, such as a
        // quantisation table, means the leading segments are over and there is no Exif block.
        if (b[pos] != 0xFF || !((marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE))
            return false;
        const qint64 length = (qint64(b[pos + 2]) << 8) | b[pos + 3];
        // The length counts its own two bytes, so a smaller value cannot be right.
        if (length < 2)
            return false;
        // Other data, XMP for one, also uses E1 segments, hence the comparison of the identifier.
        // The 8 bytes are the length field and the six identifier bytes.
        if (marker == 0xE1 && length >= 8 && pos + 10 <= m_limit) {
            load(pos + 4, 6);
            if (std::memcmp(m_data.constData() + pos + 4, "Exif\0\0", 6) == 0) {
                m_tiffStart = pos + 10;
                return true;
            }
        }
        // The length leaves out the two marker bytes: a segment at 2 with length 16 is followed by
        // one at 20.
        pos += 2 + length;
    }
    return false;
}

// Offsets here count from the TIFF header, as in the directories. True means that the range lies
// within the limit and is in the window; a read that failed still gives true, with zeros in place
// of the data.
bool ExifSource::fetch(qint64 tiffOffset, qint64 length)
{
    const qint64 tiffSize = m_limit - m_tiffStart;
    if (tiffOffset < 0 || length < 0 || tiffOffset > tiffSize || length > tiffSize - tiffOffset)
        return false;
    load(m_tiffStart + tiffOffset, length);
    return true;
}

QByteArrayView ExifSource::tiff() const
{
    // Nothing past the header's start is loaded yet, so there is no view to give.
    if (m_data.size() <= m_tiffStart)
        return {};
    return QByteArrayView(m_data).sliced(m_tiffStart);
}

bool ReadIfdEntry(QByteArrayView tiff, qint64 offset, bool littleEndian, IfdEntry& entry)
{
    if (!inside(tiff, offset, 12))
        return false;
    entry.tag = rd16(tiff, offset, littleEndian);
    entry.type = rd16(tiff, offset + 2, littleEndian);
    entry.count = rd32(tiff, offset + 4, littleEndian);
    // Values of up to four bytes are kept in the entry itself; for larger ones the field holds
    // their offset. Types 1, 2 and 6 take one byte a component, 3 and 8 take two.
    const bool smallBytes = (entry.type == 1 || entry.type == 2 || entry.type == 6) && entry.count <= 4;
    const bool smallShorts = (entry.type == 3 || entry.type == 8) && entry.count <= 2;
    if (smallBytes)
        entry.value = ReadU32(bytes(tiff) + offset + 8);
    else if (smallShorts)
        entry.value = rd16(tiff, offset + 8, littleEndian);
    else
        entry.value = rd32(tiff, offset + 8, littleEndian);
    return true;
}

// Follows IFD0 to the Exif directory and from there to the text. It sees only what has been
// loaded, so callers must load the area first; date is left alone when 0 is returned.
int FindExifDateTime(QByteArrayView tiff, bool littleEndian, QString& date)
{
    // The first entry with the tag in the directory at `ifd`; its value, or nothing.
    auto find = [&](qint64 ifd, quint16 tag, quint32& value) {
        if (!inside(tiff, ifd, 2))
            return false;
        const int count = rd16(tiff, ifd, littleEndian);
        for (int i = 0; i < count; ++i) {
            IfdEntry e;
            if (!ReadIfdEntry(tiff, ifd + 2 + qint64(i) * 12, littleEndian, e))
                return false;
            if (e.tag == tag) {
                value = e.value;
                return true;
            }
        }
        return false;
    };
    if (!inside(tiff, 4, 4))
        return 0;
    quint32 exifIfd = 0;
    quint32 dateOffset = 0;
    if (!find(rd32(tiff, 4, littleEndian), kTagExifIfd, exifIfd)
        || !find(exifIfd, kTagDateTimeOriginal, dateOffset))
        return 0;
    if (!inside(tiff, dateOffset, 10))
        return 0;
    // Exif writes "YYYY:MM:DD HH:MM:SS"; the first ten characters are the date without the time.
    const QByteArrayView text = tiff.sliced(dateOffset, 10);
    const qsizetype end = text.indexOf('\0');
    // An empty text is no date; it is also what the bytes not read yet look like.
    if (end == 0)
        return 0;
    date = QString::fromLatin1(end < 0 ? text : text.first(end));
    return 1;
}

// Collects the tags of the thumbnail's directory and then settles its kind. Unsuitable values only
// set failed, and the loop goes on, because an embedded JPEG makes them irrelevant wherever its
// tags stand. After a return of 0 info may be partly filled.
int ParseThumbnailIfd(ExifSource& source, quint32 ifdOffset, ExifThumbInfo& info, bool littleEndian)
{
    const bool le = littleEndian;
    if (!source.fetch(ifdOffset, 2))
        return 0;
    const int count = rd16(source.tiff(), ifdOffset, le);
    source.load(source.tiffStart() + qint64(ifdOffset) + 2, qint64(count) * 12);

    bool failed = false;
    bool jpegFound = false;
    bool haveRowsPerStrip = false;
    quint32 rowsPerStrip = 0;
    // The inch is TIFF's default when the unit tag is absent.
    quint32 unit = 2;
    IfdEntry xRes, yRes;
    bool haveXRes = false, haveYRes = false;
    for (int i = 0; i < count; ++i) {
        IfdEntry e;
        if (!ReadIfdEntry(source.tiff(), qint64(ifdOffset) + 2 + qint64(i) * 12, le, e))
            break;
        switch (e.tag) {
        case kTagWidth:
            info.width = e.value;
            break;
        case kTagHeight:
            info.height = e.value;
            break;
        case kTagBitsPerSample:
            if (e.count == 3 && e.type == kTypeShort) {
                // Three shorts take 6 bytes and do not fit into the entry, so value is their
                // offset.
                if (!source.fetch(e.value, 6)) {
                    failed = true;
                    break;
                }
                for (int k = 0; k < 3; ++k)
                    failed |= rd16(source.tiff(), qint64(e.value) + 2 * k, le) != 8;
            }
            break;
        case kTagCompression:
            // 1 means uncompressed. A JPEG thumbnail normally carries 6 here and so sets failed,
            // which the JPEG branch after the loop disregards.
            failed |= e.value != 1;
            break;
        case kTagPhotometric:
            info.photometric = e.value;
            // 2 is RGB and 6 is YCbCr.
            failed |= e.value != 2 && e.value != 6;
            break;
        case kTagStripOffsets:
            info.stripOffset = e.value;
            break;
        case kTagSamplesPerPixel:
            failed |= e.value != 3;
            break;
        case kTagRowsPerStrip:
            rowsPerStrip = e.value;
            haveRowsPerStrip = true;
            break;
        case kTagStripByteCounts:
            info.stripByteCount = e.value;
            break;
        case kTagXResolution:
            info.xResolution = e.value;
            // The whole entry is kept, since it can be converted only when the unit is known, and
            // that tag comes later in the directory.
            xRes = e;
            haveXRes = true;
            break;
        case kTagYResolution:
            info.yResolution = e.value;
            yRes = e;
            haveYRes = true;
            break;
        case kTagPlanarConfig:
            // 1 means that the samples of a pixel lie together, which is how fillRgb and fillYCbCr
            // walk the strip.
            failed |= e.value != 1;
            break;
        case kTagResolutionUnit:
            unit = e.value;
            break;
        case kTagJpegOffset:
            // The offset is accepted only when it points at a JPEG start marker.
            if (e.type == kTypeLong && source.fetch(e.value, 2)
                && std::memcmp(source.tiff().data() + e.value, "\xFF\xD8", 2) == 0) {
                info.jpegOffset = e.value;
                jpegFound = true;
            }
            break;
        case kTagJpegLength:
            if (e.type == kTypeLong)
                info.jpegLength = e.value;
            break;
        case kTagYCbCrCoefficients:
            failed |= e.count != 3 || !readRationals(source, e.value, 3, le, info.coefficients);
            break;
        case kTagYCbCrSubSampling: {
            // The two factors are the two 16-bit values of the value field.
            const qint64 field = qint64(ifdOffset) + 2 + qint64(i) * 12 + 8;
            // Read from the field directly because entry.value holds only the first of two shorts.
            info.subsampleH = rd16(source.tiff(), field, le);
            info.subsampleV = rd16(source.tiff(), field + 2, le);
            break;
        }
        case kTagYCbCrPositioning:
            failed |= e.value != 2;
            break;
        case kTagReferenceBlackWhite:
            failed |= e.count != 6 || !readRationals(source, e.value, 6, le, info.reference);
            break;
        default:
            break;
        }
    }

    // An embedded JPEG counts whatever the other tags say, as long as its bytes lie
    // in the data read and hold at least the SOI marker it was recognised by (the
    // block handed out must start with it).
    if (jpegFound && info.jpegLength >= 2 && source.fetch(info.jpegOffset, info.jpegLength)) {
        info.kind = ExifThumbInfo::Jpeg;
        return 1;
    }

    // One strip has to hold the whole picture, as the fill methods read a single run of bytes.
    // Compared after the loop, when the height is known whatever the order of the tags.
    if (haveRowsPerStrip && rowsPerStrip != info.height)
        failed = true;
    // What the uncompressed pixels need before any of them is touched: a sane size,
    // a strip inside the data, and for YCbCr factors that step forward and a
    // coefficient to divide by.
    if (info.width == 0 || info.height == 0 || info.width > 65535 || info.height > 65535
        || qint64(info.width) * info.height > kExifMaxThumbPixels)
        failed = true;
    if (info.stripByteCount == 0 || !source.fetch(info.stripOffset, info.stripByteCount))
        failed = true;
    if (info.photometric == 6) {
        auto validFactor = [](int f) { return f == 1 || f == 2 || f == 4; };
        if (!validFactor(info.subsampleH) || !validFactor(info.subsampleV) || info.coefficients[1] == 0.0)
            failed = true;
    }
    if (failed)
        return 0;
    if (info.photometric == 2)
        info.kind = ExifThumbInfo::Rgb;
    else if (info.photometric == 6)
        info.kind = ExifThumbInfo::YCbCr;
    else
        return 0;
    info.xPelsPerMeter = haveXRes ? pelsPerMeter(source, xRes, unit, le) : 0;
    info.yPelsPerMeter = haveYRes ? pelsPerMeter(source, yRes, unit, le) : 0;
    return 1;
}

int Dib24Create(Dib24& dib, int width, int height, int bitsPerPixel)
{
    if (width <= 0 || height <= 0 || bitsPerPixel != 24)
        return 4;
    // Rows are padded to a multiple of four bytes: a width of 5 takes 15 bytes and is stored in
    // 16.
    const qint64 stride = (qint64(width) * 3 + 3) / 4 * 4;
    const qint64 image = stride * height;
    // The sizes in a BMP are 32-bit, so the rows and both headers together must stay within
    // INT32_MAX.
    if (stride > INT32_MAX || image > INT32_MAX - kBmpFileHeader - kBmpInfoHeader)
        return 4;
    // Everything is built in a local and moved over at the end, so a failure leaves the caller's
    // dib as it was.
    Dib24 made;
    try {
        made.bits = QByteArray(qsizetype(image), '\0');
        made.header = QByteArray(kBmpInfoHeader, '\0');
    } catch (const std::bad_alloc&) {
        return 4;
    }
    made.bitsPerPixel = 24;
    made.width = width;
    made.height = height;
    made.stride = int(stride);
    QByteArray& h = made.header;
    // Size, width, height, one plane, 24 bits. The positive height marks the rows as bottom-up,
    // and the fields left at zero mean no compression and no palette.
    put32(h, 0, kBmpInfoHeader);
    put32(h, 4, quint32(width));
    put32(h, 8, quint32(height));
    put16(h, 12, 1);
    put16(h, 14, 24);
    setPelsPerMeter(h, 72, 72);
    dib = std::move(made);
    return 0;
}

quint32 Dib24GetPixel(const Dib24& dib, int x, int y)
{
    // Outside the picture the answer is 0, which cannot be told from a black pixel. y counts from
    // the bottom row.
    if (x < 0 || y < 0 || x >= dib.width || y >= dib.height)
        return 0;
    const uchar* p
        = reinterpret_cast<const uchar*>(dib.bits.constData()) + qint64(y) * dib.stride + qint64(x) * 3;
    return (quint32(p[2]) << 24) | (quint32(p[1]) << 16) | (quint32(p[0]) << 8);
}

void Dib24SetPixel(Dib24& dib, int x, int y, quint32 colour)
{
    if (x < 0 || y < 0 || x >= dib.width || y >= dib.height)
        return;
    char* p = dib.bits.data() + qint64(y) * dib.stride + qint64(x) * 3;
    p[0] = char((colour >> 8) & 0xFF);
    p[1] = char((colour >> 16) & 0xFF);
    p[2] = char((colour >> 24) & 0xFF);
}

void Dib24MoveTo(Dib24& dib, int x, int y)
{
    // The position is not checked here; Dib24PutNext does that before it writes.
    dib.cursor = qint64(y) * dib.stride + qint64(x) * 3;
}

void Dib24PutNext(Dib24& dib, quint32 colour)
{
    // The check covers the whole buffer, not the row: more than width pixels without a Dib24MoveTo
    // run into the padding and the next row.
    if (dib.cursor < 0 || dib.cursor + 3 > dib.bits.size())
        return;
    char* p = dib.bits.data() + dib.cursor;
    p[0] = char((colour >> 8) & 0xFF);
    p[1] = char((colour >> 16) & 0xFF);
    p[2] = char((colour >> 24) & 0xFF);
    dib.cursor += 3;
}

void Dib24Free(Dib24& dib)
{
    // Assigning an empty Dib24 releases both arrays and resets the size and cursor, so freeing
    // twice does no harm.
    dib = Dib24();
}

namespace {

QByteArray fileHeader(const QByteArray& rows)
{
    QByteArray h(kBmpFileHeader, '\0');
    h[0] = 'B';
    h[1] = 'M';
    // Offset 2 holds the size of the whole file and offset 10 the start of the rows. A 160 × 120
    // thumbnail has 57600 bytes of rows and a file size of 57654.
    put32(h, 2, quint32(kBmpFileHeader + kBmpInfoHeader + rows.size()));
    put32(h, 10, quint32(kBmpFileHeader + kBmpInfoHeader));
    return h;
}

} // namespace

bool WriteBmpFile(QIODevice& file, const QByteArray& header, const QByteArray& rows)
{
    if (header.size() != kBmpInfoHeader)
        return false;
    const QByteArray head = fileHeader(rows);
    // The writes stop at the first that falls short, so after false the device may hold part of
    // the picture.
    return file.write(head) == head.size() && file.write(header) == header.size()
        && file.write(rows) == rows.size();
}

bool MakeBmpInMemory(const QByteArray& header, const QByteArray& rows, qsizetype& size, QByteArray& block)
{
    if (header.size() != kBmpInfoHeader)
        return false;
    try {
        QByteArray made;
        // Reserving the full size first lets the three parts be appended without further
        // allocation. block and size change only once all of it has succeeded.
        made.reserve(kBmpFileHeader + kBmpInfoHeader + rows.size());
        made += fileHeader(rows);
        made += header;
        made += rows;
        block = std::move(made);
    } catch (const std::bad_alloc&) {
        return false;
    }
    size = block.size();
    return true;
}

int ExtractExifThumbToDib(
    const QString& jpegPath, QByteArray& block, qsizetype& size, QString& date, int mode)
{
    Extracted out;
    const int result = extract(jpegPath, nullptr, mode, date, out);
    // The test and date modes succeed without a thumbnail, so EXIF_OK alone does not mean that
    // block was filled; it then keeps what the caller had in it.
    if (result == EXIF_OK && !out.bytes.isEmpty()) {
        block = std::move(out.bytes);
        size = block.size();
    }
    return result;
}

int ExtractExifThumbToDib(const QString& jpegPath, QByteArrayView contents, QByteArray& block,
    qsizetype& size, QString& date, int mode)
{
    Extracted out;
    const int result = extract(jpegPath, &contents, mode, date, out);
    if (result == EXIF_OK && !out.bytes.isEmpty()) {
        block = std::move(out.bytes);
        size = block.size();
    }
    return result;
}

// folder works both ways: the directory on entry, and the full path of the file written on
// success. On failure it is unchanged, though date may already be set.
int ExtractExifThumbToBmp(
    const QString& jpegPath, const QString& baseName, QString& folder, QString& date, int mode)
{
    Extracted out;
    const int result = extract(jpegPath, nullptr, mode, date, out);
    // The test and date modes leave here with EXIF_OK and no file.
    if (result != EXIF_OK || out.bytes.isEmpty())
        return result;
    // The base name is one file name: a separator in it would write elsewhere.
    if (baseName.contains(QLatin1Char('/')) || baseName.contains(QChar(0)))
        return EXIF_IO_ERROR;
    QString target = folder;
    if (!target.endsWith(QLatin1Char('/')))
        target += QLatin1Char('/');
    target += baseName + (out.jpeg ? QLatin1String(".jpg") : QLatin1String(".bmp"));

    // Written beside the target and renamed into place, so that a failed write
    // never leaves a truncated thumbnail under the final name.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return EXIF_IO_ERROR;
    // Returning without a commit discards the temporary file and keeps any older thumbnail of that
    // name.
    if (file.write(out.bytes) != out.bytes.size() || !file.commit())
        return EXIF_NO_THUMBNAIL;
    folder = target;
    return EXIF_OK;
}
