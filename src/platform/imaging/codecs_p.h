#pragma once
// Private to the imaging layer: the picture the control holds, what a file
// inspection reports, and one reader and writer per file format. Nothing here is
// part of the control's interface; CLead is.
//
// Every reader works on bytes that are already in memory (a mapped file or a
// caller's block), checks every offset, count and size against them before use,
// and reports a status instead of failing hard on broken input.
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVector>
#include <cstddef>
#include <cstdint>
#include <map>

namespace orrinda::imaging {

// Status codes of the control. 0 is success; the others are the control's own
// error codes, passed through by CLeadEx unchanged. The import recognises three of
// them (disk full, write protection, path too long), so those keep fixed values.
enum LeadStatus : short {
    kOk = 0,
    kErrPathTooLong = 1,
    kErrNoMemory = 20001,
    kErrNoBitmap = 20002,
    kErrFileOpen = 20003,
    kErrFileFormat = 20004,
    kErrDiskFull = 20005,
    kErrInvalidParameter = 20006,
    kErrFileRead = 20007,
    kErrFileWrite = 20008,
    kErrPageNotFound = 20009,
    kErrFormatNotWritable = 20010,
    kErrBitsNotSupported = 20011,
    kErrImageTooLarge = 20012,
    kErrCompression = 20013,
    kErrWriteProtected = 20014,
};

// A picture in memory. The QImage format follows the bit depth:
//   1        Format_Mono, two palette entries
//   2 to 8   Format_Indexed8, at most 2^bits palette entries (8-bit grey is an
//            8-bit picture whose palette is the grey ramp)
//   16       Format_RGB555 (or Format_RGB16 for 5-6-5 pictures read as such)
//   24       Format_RGB888
//   32       Format_RGB32, or Format_ARGB32 when the picture has an alpha channel
struct Picture {
    QImage image;
    int bits = 0;
    int xres = 0; // dots per inch, 0 when the file names none
    int yres = 0;
    // The stream ended before its last row: the rows after the end are filler.
    bool partial = false;

    bool isNull() const { return image.isNull(); }
};

// What a file inspection reports about one page of a file.
struct FileInfo {
    short format = 0; // the control's format id (0 unknown)
    short bits = 0;
    int width = 0;
    int height = 0;
    int page = 1; // the page described (1-based)
    int pageCount = 1; // total pages of the file
    qint64 sizeDisk = 0;
    int xres = 0;
    int yres = 0;
    QString compression;
    bool hasExif = false;
};

// A read-only view of the bytes of a whole file.
struct Bytes {
    const uint8_t* data = nullptr;
    size_t size = 0;

    bool has(size_t offset, size_t count) const { return offset <= size && count <= size - offset; }
    uint8_t u8(size_t o) const { return data[o]; }
    uint16_t le16(size_t o) const { return uint16_t(data[o] | (data[o + 1] << 8)); }
    uint32_t le32(size_t o) const { return uint32_t(le16(o)) | (uint32_t(le16(o + 2)) << 16); }
    uint16_t be16(size_t o) const { return uint16_t((data[o] << 8) | data[o + 1]); }
    uint32_t be32(size_t o) const { return (uint32_t(be16(o)) << 16) | be16(o + 2); }
};

// What a load asks for.
struct LoadRequest {
    int page = 1; // 1-based
    int bits = 0; // 0 = as stored
    int minWidth = 0; // a reader may decode at a reduced scale as long as the
    int minHeight = 0; // picture stays at least this large (0 = full size)
};

// What a save asks for.
struct SaveRequest {
    short format = 0;
    int bits = 0;
    int quality = 0;
    // Numbered comment fields to write into formats that carry them.
    std::map<int, QVariant> comments;
};

// Largest picture any reader will allocate, in pixels and per side.
qint64 PixelLimit();
void SetPixelLimit(qint64 pixels); // a lower limit for fuzzing
constexpr int kMaxSide = 65500;
bool SizeAcceptable(qint64 width, qint64 height);

// ---- picture helpers (picture.cpp)

QVector<QRgb> GreyRamp(int entries);
bool IsGreyRamp(const QImage& image);
bool PaletteIsGrey(const QImage& image);
// The smallest depth of the table 1, 2, ..., 8 that holds n palette entries.
int BitsForColors(int n);
// Brings an image into the layout of a picture of the given depth, keeping its
// pixels as they are (palette images keep their palette; deeper images change
// their storage only). Used by readers after decoding.
Picture MakePicture(QImage image, int bits);
// A 32-bit copy of any picture for processing.
QImage ToRgb32(const Picture& picture);
QImage ToArgb32(const Picture& picture);
// Converts a picture to another depth. For 1 to 8 bits the palette comes from
// `palette` when given, else it is the picture's own when that fits, else an
// optimised palette (black and white for 1 bit); `dither` spreads the error.
Picture ConvertDepth(const Picture& picture, int bits, const QVector<QRgb>* palette, bool dither);
// An 8-bit palette picture for a PNG file: the exact palette when the picture has
// at most 256 colours, else the small-picture quantiser with error diffusion.
Picture ReduceTo8ForPng(const Picture& picture);
// An 8-bit grey picture.
Picture ToGrey(const Picture& picture);
// Puts a processed 32-bit image back into the depth of `like` (palette pictures
// map onto their palette, or a new one when the colours changed).
Picture FromRgb32Like(const QImage& rgb, const Picture& like);
// Rotation and mirroring by multiples of 90 degrees that keep the depth.
Picture Transformed(const Picture& picture, int quarterTurnsClockwise, bool mirror);
Picture FlippedVertically(const Picture& picture);
// The picture as it is meant to be seen under an orientation tag (TIFF and Exif
// share the values: 1 as stored, 2 mirrored, 3 upside down, 4 flipped, 5
// transposed, 6 turned a quarter clockwise, 7 transversed, 8 turned a quarter
// counter-clockwise); any other value leaves it as it is.
Picture Oriented(const Picture& picture, int orientation);
// Whether the orientation puts the stored rows upright as columns (5 to 8).
inline bool OrientationSwapsSides(int orientation)
{
    return orientation >= 5 && orientation <= 8;
}

// ---- format detection and dispatch (codecs.cpp)

enum class Family {
    Unknown,
    Jpeg,
    Png,
    Gif,
    Tiff,
    Bmp,
    Pcx,
    Dcx,
    SunRaster,
    EpsPreview,
    PostScript,
    Magick,
};
Family Detect(const Bytes& bytes);
short Inspect(const Bytes& bytes, int page, FileInfo* info);
// Files of this size or larger are refused as too large to hold.
constexpr qint64 kMaxPictureFile = qint64(1) << 31;
// The first `limit` bytes of a file (all of it when limit is 0); total gets the
// file's size. Only regular files are read.
short ReadPictureFile(const QString& path, qint64 limit, QByteArray* out, qint64* total);
// The first `size` bytes of a block (all of it when size is negative or larger).
Bytes BytesOf(const QByteArray& block, qint64 size = -1);
// A size in pixels in a control's size unit and back: twips count 1440 a inch at
// the resolution given, 96 dpi when it is 0.
float PixelsToUnit(short unit, float pixels, int dpi);
float UnitToPixels(short unit, float size, int dpi);
short Decode(const Bytes& bytes, const LoadRequest& request, Picture* out, FileInfo* info);
short Encode(const Picture& picture, const SaveRequest& request, QByteArray* out);
// Formats in which comments are carried (JPEG streams with an Exif block, TIFF).
bool FormatTakesComments(short format);

// ---- readers and writers, one set per format (codec_*.cpp)

short JpegInspect(const Bytes& bytes, FileInfo* info);
short JpegDecode(const Bytes& bytes, const LoadRequest& request, Picture* out);
short JpegEncode(const Picture& picture, short format, int quality, QByteArray* out);
// The quality factor as the JPEG library's 1-100 scale.
int JpegQualityFromFactor(int factor);

short PngInspect(const Bytes& bytes, FileInfo* info);
short PngDecode(const Bytes& bytes, Picture* out);
short PngEncode(const Picture& picture, QByteArray* out);

short GifInspect(const Bytes& bytes, int page, FileInfo* info);
short GifDecode(const Bytes& bytes, int page, Picture* out);
short GifEncode(const Picture& picture, QByteArray* out);

short TiffInspect(const Bytes& bytes, int page, FileInfo* info);
short TiffDecode(const Bytes& bytes, int page, Picture* out);
short TiffEncode(const Picture& picture, short format, int quality, QByteArray* out);
// The format id of a TIFF page from its compression and colour model.
short TiffFormatId(int compression, int photometric, int t4options, int subH, int subV);

short BmpInspect(const Bytes& bytes, bool packed, FileInfo* info);
short BmpDecode(const Bytes& bytes, bool packed, Picture* out);
short BmpEncode(const Picture& picture, short format, bool packed, QByteArray* out);

short PcxInspect(const Bytes& bytes, size_t offset, FileInfo* info);
short PcxDecode(const Bytes& bytes, size_t offset, Picture* out);
short PcxEncode(const Picture& picture, QByteArray* out);
// Offsets of the pages of a multi-page PCX container; empty when it is none.
QList<uint32_t> DcxPageOffsets(const Bytes& bytes);
constexpr uint32_t kDcxMagic = 0x3ADE68B1;

short SunInspect(const Bytes& bytes, FileInfo* info);
short SunDecode(const Bytes& bytes, Picture* out);
short SunEncode(const Picture& picture, QByteArray* out);

// A flat Photoshop file (read through ImageMagick).
short PsdEncode(const Picture& picture, QByteArray* out);

// The rarer formats through ImageMagick; `format` names the coder to use.
short MagickInspect(const Bytes& bytes, short format, int page, FileInfo* info);
short MagickDecode(const Bytes& bytes, short format, int page, Picture* out);
short MagickEncode(const Picture& picture, short format, QByteArray* out);
short MagickFormatOf(const Bytes& bytes);
// An optimised palette of at most `colors` entries, and the picture mapped onto it.
QImage MagickQuantize(const QImage& rgb32, int colors, bool dither);
// The same for the pictures stored as 8-bit PNG, by a median cut made for small
// pictures: a palette of at most `colors` entries, the picture mapped onto it
// with error diffusion when `dither` is set. Null when it cannot be made.
QImage QuantizeTo8(const QImage& source, int colors, bool dither);
// Median and oil-paint filters of the window size; a large picture is filtered
// in strips of at most g_magickStripPixels pixels (tests make them small).
QImage MagickMedian(const QImage& rgb32, int size);
QImage MagickOilPaint(const QImage& rgb32, int size);
extern int g_magickStripPixels;

// Numbered comment fields (Exif and TIFF text fields) of a file, by exiv2: one
// field, or every field the file has.
QVariant ReadCommentField(const Bytes& bytes, int number);
std::map<int, QVariant> ReadCommentFields(const Bytes& bytes);
// Writes the fields into an encoded JPEG or TIFF stream; false when it cannot.
bool WriteCommentFields(QByteArray* encoded, const std::map<int, QVariant>& comments, bool addExifVersion);

} // namespace orrinda::imaging
