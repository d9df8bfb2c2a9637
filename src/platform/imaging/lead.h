#pragma once
// The program's imaging control: it holds one picture in memory, reads and writes
// picture files and memory blocks by the control's numeric format ids, changes
// the picture (size, rotation, colour resolution, regions, drawing, correction
// filters) and, once it has a window, shows it.
//
// Conventions kept from the control the program was written against:
//  - every operation returns a 16-bit status, 0 on success, else an error code
//    of the table below; nothing throws;
//  - sizes and coordinates are picture pixels as real numbers;
//  - colours are 0x00BBGGRR values (red in the low byte);
//  - a "memory block" is a QByteArray holding the bytes of a complete file;
//  - pages are 1-based, page 0 means the first page.
//
// Bit depths of the picture: 1 to 8 (palette; 8-bit grey is an 8-bit picture
// whose palette is the grey ramp), 16 (5-5-5), 24 and 32.
#include "platform/imaging/leaddrawing.h"
#include "platform/imaging/leadfileinfo.h"
#include "platform/imaging/leadregion.h"
#include "platform/imaging/leadview.h"

#include <QByteArray>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <array>
#include <functional>
#include <map>
#include <memory>

class QPainter;
class QImage;

namespace orrinda::imaging {
struct Picture;
} // namespace orrinda::imaging

// Status codes of the control (0 is success).
enum : short {
    IMG_SUCCESS = 0,
    IMG_ERROR_PATH_TOO_LONG = 1,
    IMG_ERROR_NO_MEMORY = 20001,
    IMG_ERROR_NO_BITMAP = 20002,
    IMG_ERROR_FILE_OPEN = 20003,
    IMG_ERROR_FILE_FORMAT = 20004,
    IMG_ERROR_DISK_FULL = 20005,
    IMG_ERROR_INVALID_PARAMETER = 20006,
    IMG_ERROR_FILE_READ = 20007,
    IMG_ERROR_FILE_WRITE = 20008,
    IMG_ERROR_PAGE_NOT_FOUND = 20009,
    IMG_ERROR_FORMAT_NOT_WRITABLE = 20010,
    IMG_ERROR_BITS_NOT_SUPPORTED = 20011,
    IMG_ERROR_IMAGE_TOO_LARGE = 20012,
    IMG_ERROR_COMPRESSION = 20013,
    IMG_ERROR_WRITE_PROTECTED = 20014,
};

// ResizePicture flags: 0 takes the nearest pixel, IMG_RESIZE_RESAMPLE averages.
// IMG_RESIZE_DISPLAY makes a copy for the screen of a 16-, 24- or 32-bit picture
// without alpha: a reduction to half or less averages each area straight from the
// picture's rows (no 32-bit copy of the whole picture is made); other sizes and
// pictures resample.
enum : short { IMG_RESIZE_FAST = 0, IMG_RESIZE_RESAMPLE = 2, IMG_RESIZE_DISPLAY = 8 };
// Rotate flags: IMG_ROTATE_GROW grows the picture to hold all of the turned one,
// IMG_ROTATE_SMOOTH smooths a turn that is not a multiple of 90 degrees.
enum : short { IMG_ROTATE_GROW = 1, IMG_ROTATE_SMOOTH = 4 };
// SetColorResolution palette flags: IMG_PALETTE_GIVEN maps onto the palette set
// with SetPaletteEntry; every other value builds an optimised palette (the
// picture's own when it already fits). Dither flag: 0 none, else error diffusion.
enum : short { IMG_PALETTE_OPTIMIZED = 1, IMG_PALETTE_GIVEN = 16 };
// CopyToClipboard flags.
enum : short { IMG_COPY_EMPTY = 1, IMG_COPY_DIB = 2, IMG_COPY_BITMAP = 4, IMG_COPY_PALETTE = 8 };
// Histogram and remap channels.
enum : short { IMG_CHANNEL_ALL = 0, IMG_CHANNEL_RED = 1, IMG_CHANNEL_GREEN = 2, IMG_CHANNEL_BLUE = 3 };
// Pen styles (as the Windows pen styles) and fill styles of the drawing operations.
enum : short {
    IMG_PEN_SOLID = 0,
    IMG_PEN_DASH = 1,
    IMG_PEN_DOT = 2,
    IMG_PEN_DASHDOT = 3,
    IMG_PEN_DASHDOTDOT = 4,
    IMG_PEN_NONE = 5,
};
enum : short {
    IMG_FILL_SOLID = 0,
    IMG_FILL_NONE = 1,
    IMG_FILL_HORIZONTAL = 2,
    IMG_FILL_VERTICAL = 3,
    IMG_FILL_FDIAGONAL = 4,
    IMG_FILL_BDIAGONAL = 5,
    IMG_FILL_CROSS = 6,
    IMG_FILL_DIAGCROSS = 7,
};
// Units of the sizes read and given (SetSizeUnit): twips (1/1440 inch, at the
// picture's resolution, 96 dpi when it has none) or pixels.
enum : short { IMG_UNIT_TWIPS = 1, IMG_UNIT_PIXELS = 3 };
// Combine operations: the source's pixels replace the destination's.
enum : qint32 { IMG_COMBINE_COPY = 800 };
// Text alignment of DrawText within the text rectangle.
enum : short {
    IMG_TEXT_LEFT = 0,
    IMG_TEXT_CENTER = 1,
    IMG_TEXT_RIGHT = 2,
};

// Whether the control can hold a picture of this many pixels: a side of at most
// 65500 and at most 2^28 pixels in all. A writer of pictures that the import
// loads again keeps to it.
bool PictureSizeLoadable(qint64 width, qint64 height);

class CLead
{
public:
    CLead();
    virtual ~CLead();
    CLead(const CLead&) = delete;
    CLead& operator=(const CLead&) = delete;

    // The window that shows the picture; the picture operations need none.
    CLeadView& View() { return m_view; }
    const CLeadView& View() const { return m_view; }

    // ---- The picture.
    // Non-zero while a picture is held. Writing another control's handle gives this
    // control its own copy of that picture; writing 0 releases the picture.
    qint32 PictureHandle() const { return m_handle; }
    void SetPictureHandle(qint32 handle);
    // Releases a detached picture made by RegionBitmap that no control took.
    static void DeletePictureHandle(qint32 handle);
    // In the size unit.
    float PictureWidth() const;
    float PictureHeight() const;
    // The unit of every size read or given: IMG_UNIT_PIXELS (the default) or
    // IMG_UNIT_TWIPS, where one pixel counts 1440 / dpi twips.
    short SizeUnit() const { return m_sizeUnit; }
    void SetSizeUnit(short unit);
    short PictureBits() const;
    // 0 when the picture is not grey; for palette pictures whose entries are all
    // grey: 1 the ascending grey ramp, 2 the descending one, 3 any other order.
    short IsGrayscale() const;
    short XResolution() const { return short(m_xres); }
    short YResolution() const { return short(m_yres); }
    void SetXResolution(short dpi);
    void SetYResolution(short dpi);
    quint32 BackColor() const { return m_backColor; }
    void SetBackColor(quint32 color);
    // Format id and depth of the file the picture was last loaded from (0 when
    // it was made otherwise).
    short LoadedFormat() const { return m_loadedFormat; }
    short LoadedBits() const { return m_loadedBits; }
    // Whether the picture held came from a file that ended before its last row
    // (the rows after the end are filler): fine to look at, not to measure.
    bool PictureIsPartial() const;

    // ---- Files and memory blocks.
    // What was read about a file or memory block without loading it.
    CLeadFileInfo& Info() { return m_info; }
    const CLeadFileInfo& Info() const { return m_info; }

    // Loads a page (bits 0 = as stored). Only one page is held; count is accepted
    // for compatibility and must be at least 1.
    short LoadFile(const QString& path, short bits, qint32 page, qint32 count);
    short LoadMemory(const QByteArray& block, short bits, qint32 page, qint32 count, qint32 size);
    // The next load may decode at a reduced scale as long as the picture stays at
    // least this large (JPEG decodes in eighths); cleared by every load.
    void SetLoadSizeHint(int minWidth, int minHeight);

    // Saves in a format by its id. Bits 0 = the picture's own depth. The quality
    // factor runs from 2 (finest) to 255 (coarsest). Page mode 0 replaces the
    // file (through a temporary file); other modes are refused.
    short SaveFile(const QString& path, short format, short bits, short quality, qint32 pageMode);
    short SaveMemory(QByteArray* block, short format, short bits, short quality, qint32* size);

    // Numbered comment fields (TIFF text and Exif fields). ReadComment reads one
    // from a file: an invalid QVariant when the file has none, else a QString, a
    // QList<qint32> (numerator, denominator), a short or a QByteArray. The fields
    // set here are written by the next saves into formats that carry them; a load
    // or a release clears them.
    QVariant ReadComment(const QString& path, qint32 page, short number);
    // Takes the comment fields of the file at path from its bytes already read:
    // ReadComment of that path then reads no file while the file stays as it is.
    void PreloadComments(const QString& path, const QByteArray& contents);
    void SetComment(short number, const QVariant& value);
    QVariant Comment(short number) const;

    // Kept for callers that switch them around their work. This control reports
    // every failure through its status and never raises, whatever the switch says.
    bool MethodErrorsEnabled() const { return m_methodErrors; }
    void SetMethodErrorsEnabled(bool on) { m_methodErrors = on; }
    // While on, loads and saves report their progress (0 to 100) to OnProgress.
    bool ProgressEventsEnabled() const { return m_progressEvents; }
    void SetProgressEventsEnabled(bool on) { m_progressEvents = on; }

    // Progress of loads and saves while progress events are on.
    std::function<void(short percent)> OnProgress;

    // ---- Region (picture coordinates). InvertColors, Mosaic and Fill work inside
    // it while it is set.
    CLeadRegion& Region() { return m_region; }
    const CLeadRegion& Region() const { return m_region; }
    // The region's bounding part as a detached picture handle for SetPictureHandle
    // of another control; 0 without a region or picture.
    qint32 RegionBitmap() const;

    // ---- Changes of the picture.
    short Trim(float left, float top, float width, float height);
    short ResizePicture(float width, float height, short flags);
    // Turns clockwise by hundredths of a degree; uncovered parts get the fill colour.
    short Rotate(qint32 angle, short flags, quint32 fill);
    // Turns the picture upside down.
    short Flip();
    // Turns and mirrors the picture as an orientation tag says (1 to 8, as TIFF
    // and Exif number them; 1 and other values leave it as it is). For a picture
    // loaded apart from its file, such as the thumbnail of a file's Exif block;
    // loads of whole files are turned by the file's own tag already.
    short ApplyOrientation(int orientation);
    // An 8-bit grey picture; other depths are refused.
    short ConvertToGrey(short bits);
    short InvertColors();
    short Mosaic(short tileSize);
    short SetColorResolution(short bits, short paletteFlags, short ditherFlags, short colors);
    void SetPaletteEntry(short index, quint32 color);
    quint32 PaletteEntry(short index) const;
    // A new picture of that size and depth, filled with the background colour.
    short CreateBitmap(float width, float height, short bits);
    short Fill(quint32 color);
    // The picture as a packed device-independent bitmap (header, palette, pixels)
    // and back.
    QByteArray GetDIB() const;
    short SetDIB(const QByteArray& dib);
    // For views that cut and scale the picture themselves: the picture as a
    // 32-bit image (sharing its pixels when it is held at 32 bits), and a 32-bit
    // image taken as the picture (its pixels shared, not copied).
    QImage ToImage() const;
    // The picture's pixels as held, shared rather than copied: Mono for 1 bit,
    // Indexed8 for 2 to 8, RGB555 or RGB16 for 16, RGB888 for 24, RGB32 for 32;
    // null when there is no picture. For writers that encode it themselves.
    QImage PictureImage() const;
    short SetImage(const QImage& image);
    // A 24-bit image (red, green, blue bytes) taken as a 24-bit picture of that
    // resolution (0 for none), its pixels shared, not copied: for pictures built
    // in memory, such as a video frame, that would otherwise go through a file
    // image.
    short SetImage24(const QImage& rgb888, int xres, int yres);
    // A painter on the picture; ReleaseBitmapDC ends it and keeps what was drawn.
    QPainter* GetBitmapDC();
    short ReleaseBitmapDC();
    // Draws on the picture through that painter, without antialiasing, and
    // keeps what was drawn; kErrNoBitmap without a picture.
    short paintOnPicture(const std::function<void(QPainter&)>& draw);
    // Draws the picture of the control holding `sourceHandle` into the rectangle
    // of this picture (sizes in the size unit), its part from the source origin
    // on at this picture's scale; IMG_COMBINE_COPY is the only operation.
    short Combine(float left, float top, float width, float height, qint32 sourceHandle, float sourceLeft,
        float sourceTop, qint32 operation);
    // Paints the whole picture scaled into the rectangle of the painter; false
    // without a picture.
    bool PaintTo(QPainter& painter, const QRectF& target) const;
    short CopyToClipboard(short flags);

    // ---- Shapes and text drawn on the picture or, for shapes while
    // DrawPersistent is off, on the window.
    CLeadDrawing& Drawing() { return m_drawing; }
    const CLeadDrawing& Drawing() const { return m_drawing; }

    // ---- Correction. Channel 0 is the brightness of the three colour channels
    // taken together (histogram) and all three of them (remap); 1 to 3 are red,
    // green and blue.
    short ComputeHistogram(short channel);
    qint32 HistogramEntry(int level) const;
    void SetRemapTable(int level, short value);
    short RemapTable(int level) const;
    short ApplyRemapTable(short channel);
    // Changes from -1000 to 1000; Hue in degrees from -180 to 180.
    short Contrast(short change);
    short Brightness(short change);
    short Saturation(short change);
    short Hue(short angle);
    // Negative values blur.
    short Sharpen(short change);
    // Noise removal and the paint filter over a neighbourhood of that many pixels.
    short RemoveNoise(short size);
    short PaintFilter(short size);

protected:
    // The encoded bytes of a save, and the write of bytes to a file through a
    // temporary file; for the class over the control.
    short EncodePicture(short format, short bits, short quality, QByteArray* out) const;
    static short WriteFileReplacing(const QString& path, const QByteArray& bytes);

private:
    short loadBytes(const QByteArray& bytes, short bits, qint32 page, qint32 count);
    void setPicture(const orrinda::imaging::Picture& picture, bool fresh);
    void changed();
    void progress(short percent);
    static const CLead* FromHandle(qint32 handle);
    void registerHandle();
    void unregisterHandle();

    std::unique_ptr<orrinda::imaging::Picture> m_picture;
    qint32 m_handle = 0;
    int m_xres = 0, m_yres = 0;
    quint32 m_backColor = 0xFFFFFF;
    short m_loadedFormat = 0, m_loadedBits = 0;
    int m_hintWidth = 0, m_hintHeight = 0;
    std::map<int, QVariant> m_comments;
    // The comment fields of the file read last, so that reading many fields of one
    // file reads it once.
    QString m_commentFile;
    qint64 m_commentFileSize = -1;
    qint64 m_commentFileTime = 0;
    std::map<int, QVariant> m_commentFileFields;
    bool m_methodErrors = true;
    bool m_progressEvents = false;

    std::array<quint32, 256> m_givenPalette{};
    std::array<qint32, 256> m_histogram{};
    // The four counts of the picture whose key they carry (0: none).
    std::array<std::array<qint32, 256>, 4> m_histograms{};
    qint64 m_histogramKey = 0;
    std::array<short, 256> m_remap{};

    std::unique_ptr<QImage> m_dcImage;
    std::unique_ptr<QPainter> m_dcPainter;

    short m_sizeUnit = IMG_UNIT_PIXELS;

    CLeadFileInfo m_info{*this};
    CLeadView m_view{*this};
    CLeadRegion m_region{*this, m_view};
    CLeadDrawing m_drawing{*this, m_view};
};
