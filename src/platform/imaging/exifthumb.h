#pragma once
// The thumbnail and the shooting date that cameras store in the EXIF block of a
// JPEG file, read straight from the file's first bytes without decoding any
// picture, so that the import, the thumbnails, the card import and the database
// upgrade get them quickly. Also a small 24-bit DIB writer with which an
// uncompressed EXIF thumbnail becomes a BMP file image.
//
// Every offset, count and length in the file is checked against the bytes read
// before it is used: a broken EXIF block gives a result code, never a read outside
// the data.
#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <cstdint>

class QIODevice;
class QImage;

// Results of the two entry points.
enum ExifThumbResult : int {
    EXIF_OK = 1,
    EXIF_NOT_EXIF = -100, // wrong extension, no "Exif" segment among the leading ones, or IFD0 offset 0
    EXIF_BAD_BYTE_ORDER = -101, // neither "II" nor "MM"
    EXIF_IO_ERROR = -102, // the file cannot be read, or the output cannot be created
    EXIF_NO_THUMBNAIL = -103, // no usable thumbnail, or it cannot be delivered
    EXIF_NO_DATE = -111, // modes 0 and 2: no shooting date
};

// What the entry points are asked for: 0 date and thumbnail, 1 only whether the
// file has an EXIF block, 2 only the date; any other value only the thumbnail.
enum ExifThumbMode : int {
    EXIF_MODE_DATE_AND_THUMB = 0,
    EXIF_MODE_TEST = 1,
    EXIF_MODE_DATE = 2,
    EXIF_MODE_THUMB = 3
};

// The reader never looks beyond the file's first MiB.
inline constexpr qint64 kExifMaxRead = 1048576;
// Without a thumbnail directory, this much after IFD0 is searched for the date.
inline constexpr qint64 kExifDateScan = 102400;
// The TIFF structure starts after the SOI marker, the APP1 marker and length and
// "Exif\0\0" when the EXIF segment comes first; every TIFF offset counts from
// where it starts.
inline constexpr qint64 kExifTiffStart = 12;

// Writes the thumbnail of the JPEG file into folder + "/" + baseName + ".jpg" (an
// embedded JPEG thumbnail, byte for byte) or ".bmp" (an uncompressed one), always
// anew, and leaves that path in `folder`. `date` receives the 10 characters of the
// shooting date ("YYYY:MM:DD") when the mode asks for it and it is found.
int ExtractExifThumbToBmp(
    const QString& jpegPath, const QString& baseName, QString& folder, QString& date, int mode);
// The same, delivered in memory: on success with a thumbnail `block` holds the
// embedded JPEG's bytes (starting 0xFF 0xD8) or a complete BMP file image
// (starting "BM"), and `size` its length. Both are left alone otherwise.
int ExtractExifThumbToDib(
    const QString& jpegPath, QByteArray& block, qsizetype& size, QString& date, int mode);
// The same of the file's bytes already read whole (`contents`); the path's
// ending still decides whether it is a JPEG file.
int ExtractExifThumbToDib(const QString& jpegPath, QByteArrayView contents, QByteArray& block,
    qsizetype& size, QString& date, int mode);

// The Orientation tag of the JPEG file's EXIF block (1 to 8, as TIFF numbers
// them), read from the file's first bytes; 1 when it has none or names no valid
// value. An EXIF thumbnail is stored as the main picture's rows are, so it is
// shown upright by the same value.
int ReadExifOrientation(const QString& jpegPath);
// The same of the file's bytes already read whole.
int ReadExifOrientationOf(QByteArrayView contents);
// The image as it is meant to be seen under that orientation value.
QImage OrientedImage(const QImage& image, int orientation);

// The part of a JPEG file read so far: a zero-filled copy of the file's first bytes
// (at most kExifMaxRead, the window) into which each part is read at its own
// position when the reader comes to it. Bytes between the parts read as zero.
class ExifSource
{
public:
    // Opens the file and sizes the window; false when it cannot be opened or sized.
    bool open(const QString& path);
    // Reads from the file's bytes already in memory (which must outlive the
    // source) instead of a file.
    void open(QByteArrayView contents);
    // Finds the EXIF segment among the application segments that lead the file
    // and where its TIFF structure starts; false when there is none.
    bool locateExif();
    qint64 tiffStart() const { return m_tiffStart; }
    // Reads that part of the file into the window, as far as the window reaches.
    void load(qint64 filePos, qint64 length);
    // Loads [tiffOffset, tiffOffset + length) of the TIFF structure and tells
    // whether it lies wholly inside the window.
    bool fetch(qint64 tiffOffset, qint64 length);
    // The bytes held so far from the TIFF structure's start on (empty when none).
    // Valid until the next load or fetch.
    QByteArrayView tiff() const;
    const QByteArray& data() const { return m_data; }

private:
    QFile m_file;
    QByteArrayView m_contents;
    bool m_inMemory = false;
    qint64 m_limit = 0;
    qint64 m_tiffStart = kExifTiffStart;
    QByteArray m_data;
};

// One 12-byte directory entry as read by ReadIfdEntry.
struct IfdEntry {
    quint16 tag = 0;
    quint16 type = 0;
    quint32 count = 0;
    // BYTE, ASCII, SBYTE with a count up to 4: the four value bytes as they stand
    // (read little-endian); SHORT, SSHORT with a count up to 2: the first 16-bit
    // value; otherwise the 32-bit field (an offset when the values do not fit).
    quint32 value = 0;
};

// The thumbnail that the thumbnail directory (IFD1) describes.
struct ExifThumbInfo {
    enum Kind { None = 0, Jpeg = 1, Rgb = 2, YCbCr = 3 };
    int kind = None;
    quint32 jpegOffset = 0;
    quint32 jpegLength = 0;
    quint32 width = 0;
    quint32 height = 0;
    quint32 photometric = 0;
    // The entry values of the resolution tags (for the usual RATIONAL type the
    // offsets of the values) ...
    quint32 xResolution = 0;
    quint32 yResolution = 0;
    // ... and the resolutions they give, in pixels per metre (0 when unknown); these
    // go into the BMP header.
    qint32 xPelsPerMeter = 0;
    qint32 yPelsPerMeter = 0;
    double coefficients[3] = {0.299, 0.587, 0.114};
    double reference[6] = {15, 235, 128, 240, 128, 240};
    quint32 stripOffset = 0;
    int subsampleH = 2; // the TIFF default when the tag is missing
    int subsampleV = 2;
    quint32 stripByteCount = 0;
};

// Largest uncompressed thumbnail taken (pixels); no camera thumbnail comes near it,
// and its strip must lie in the first MiB anyway.
inline constexpr qint64 kExifMaxThumbPixels = qint64(1) << 21;

// Byte functions: little-endian reads of the bytes at p, and byte-order reversal.
quint16 ReadU16(const uchar* p);
quint32 ReadU32(const uchar* p);
quint16 Swap16(quint16 v);
quint32 Swap32(quint32 v);

// Reads the entry at `offset` of the TIFF data; false when its 12 bytes are not
// all inside the data.
bool ReadIfdEntry(QByteArrayView tiff, qint64 offset, bool littleEndian, IfdEntry& entry);
// Finds the shooting date: IFD0's EXIF pointer (34665), then the EXIF directory's
// DateTimeOriginal (36867); `date` receives its first 10 characters. 1 found, 0 not.
int FindExifDateTime(QByteArrayView tiff, bool littleEndian, QString& date);
// Describes the thumbnail of the directory at `ifdOffset`, reading its entries and
// the values it needs from the source as it goes. 1 when an embedded JPEG or a
// usable uncompressed RGB or YCbCr thumbnail is described, else 0.
int ParseThumbnailIfd(ExifSource& source, quint32 ifdOffset, ExifThumbInfo& info, bool littleEndian);

// An in-memory 24-bit DIB. Colours pass as 0xRRGGBB00; pixels are stored blue,
// green, red. Row y is row y of memory, so y = 0 is the bottom row of the picture.
struct Dib24 {
    int bitsPerPixel = 0;
    int width = 0;
    int height = 0;
    int stride = 0; // 3 × width rounded up to a multiple of 4
    QByteArray bits; // height × stride bytes, zero-filled
    QByteArray header; // the 40-byte BITMAPINFOHEADER
    qsizetype cursor = 0;
};

// 0 on success; 4 when the blocks cannot be had (nothing is kept then) or the
// arguments make no 24-bit DIB (a size of 0 or less, another depth, more than 2 GiB).
int Dib24Create(Dib24& dib, int width, int height, int bitsPerPixel);
// Pixels outside the DIB read as 0 and are not written.
quint32 Dib24GetPixel(const Dib24& dib, int x, int y);
void Dib24SetPixel(Dib24& dib, int x, int y, quint32 colour);
void Dib24MoveTo(Dib24& dib, int x, int y);
// Stores at the cursor and advances it by one pixel; nothing past the last row.
void Dib24PutNext(Dib24& dib, quint32 colour);
void Dib24Free(Dib24& dib);

// Writes the BMP file (file header, the information header, the rows); true when
// all 14 + 40 + rows bytes were written.
bool WriteBmpFile(QIODevice& file, const QByteArray& header, const QByteArray& rows);
// The same bytes in a new block; false when the header is not 40 bytes long.
bool MakeBmpInMemory(const QByteArray& header, const QByteArray& rows, qsizetype& size, QByteArray& block);
