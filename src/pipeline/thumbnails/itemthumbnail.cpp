#include "pipeline/thumbnails/itemthumbnail.h"

#include "pipeline/import/storageformat.h"
#include "platform/imaging/annotationdraw.h"
#include "platform/imaging/exifthumb.h"
#include "platform/imaging/formattables.h"
#include "platform/imaging/leadex.h"
#include "platform/video/framememory.h"
#include "platform/video/videoframegrabber.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/itempath.h"
#include "store/records/annotationline.h"
#include "store/records/records.h"
#include "store/records/siderows.h"
#include "store/services/mainframe.h"

#include <QDateTime>
#include <QFileInfo>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

namespace {

// A picture's thumbnail is at most this long on its longer side.
constexpr int kThumbMaxSide = 210;

enum class Route { None, Picture, Frame, MovieFrame };

Route routeFor(const ItemData& item)
{
    if (item.ItemType == IT_PICTURE)
        return Route::Picture;
    const QString ext = item.Ext.toLower();
    if (ext.isEmpty())
        return Route::None;
    static const QString frameExtensions
        = QStringLiteral("*.mpg|*.mpeg|*.mp2|*.mpg2|*.mpeg2|*.avi|*.wmv|*.asf|*.dat|");
    if (!ext.contains(QLatin1Char('|'))
        && frameExtensions.contains(QLatin1Char('.') + ext + QLatin1Char('|')))
        return Route::Frame;
    if (ext == QLatin1String("mov") || ext == QLatin1String("3gp") || ext == QLatin1String("3g2")
        || ext == QLatin1String("mp4"))
        return Route::MovieFrame;
    return Route::None;
}

// The file's last-write time at whole seconds: the data pane compares it with the
// file's time again later, and finer parts would make every display remake every
// thumbnail. false when the time cannot be read.
bool fileTimeWholeSeconds(const QString& path, COleDateTime* time)
{
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    QDateTime modified = info.lastModified();
    if (!modified.isValid())
        return false;
    modified.setMSecsSinceEpoch(modified.toMSecsSinceEpoch() / 1000 * 1000);
    *time = COleDateTime(modified);
    return true;
}

// The video's file: the path passed, or the item's file in its folder. Only the
// current album's folders can be found by item number: an item of another
// album must come with its path, or its number would name another item.
bool videoPath(const ItemData& item, const QString& path, const CdbDatabase* db, QString* file)
{
    if (!path.isNull()) {
        *file = path;
        return true;
    }
    if (db != &g_DesktopManager.m_db)
        return false;
    ItemData found;
    QString folder;
    if (!g_DesktopManager.GetItemFolder(item.ItemNo, &found, &folder, false))
        return false;
    // A row whose name would leave the folder gives no picture of the album.
    *file = ItemFilePath(folder, found);
    return !file->isEmpty();
}

// A frame in a layout other than the grabber's usual one, read as a BMP file image.
bool loadFrameAsBmp(
    CLeadEx& work, const VfgBitmapInfoHeader& header, const unsigned char* bits, qint64 imageSize)
{
    const QByteArray block = VfgFrameAsBmp(header, bits, imageSize);
    return work.LoadImageFromMemoryGuarded(block, 24, 1, 1, qint32(block.size())) == 0;
}

// Dots per inch of a DIB's pixels per metre, as a BMP file image of the frame
// would have been read: 0 when none is named.
int dpiOf(qint32 perMetre)
{
    const double v = double(perMetre) * 0.0254;
    return v > 0 && v < 100000 ? int(std::lround(v)) : 0;
}

// A 24-bit picture of the frame's size in frame memory, which goes back there
// when the last copy of the picture is dropped: its pages stay mapped from one
// video's thumbnail to the next, whichever thread makes it. An ordinary
// picture when frame memory has no room.
QImage framePicture(int w, int h)
{
    const qsizetype line = (qsizetype(3) * w + 3) & ~qsizetype(3); // as QImage lays out RGB888
    unsigned char* block = TakeFrameMemory(size_t(line) * size_t(h));
    if (!block)
        return QImage(w, h, QImage::Format_RGB888);
    QImage picture(block, w, h, line, QImage::Format_RGB888, &GiveFrameMemory, block);
    if (picture.isNull())
        GiveFrameMemory(block);
    return picture;
}

// The grabber's usual frame, 24-bit rows of blue, green and red padded to four
// bytes, put into the control as the 24-bit picture its BMP file image would
// load as, without the file image: the rows are turned right side up with their
// bytes in the picture's order straight into the picture the control keeps.
bool loadFrameRows(
    CLeadEx& work, const VfgBitmapInfoHeader& header, const unsigned char* bits, qint64 imageSize)
{
    const qint64 w = header.biWidth;
    const qint64 rows = header.biHeight < 0 ? -qint64(header.biHeight) : qint64(header.biHeight);
    const qint64 stride = (3 * w + 3) & ~qint64(3);
    if (w <= 0 || rows <= 0 || stride * rows > imageSize || !PictureSizeLoadable(w, rows))
        return false;
    // The control lets go of the last frame first, so that its memory can take
    // this one.
    work.SetPictureHandle(0);
    QImage picture = framePicture(int(w), int(rows));
    if (picture.isNull())
        return false;
    const bool topDown = header.biHeight < 0;
    uchar* const out = picture.bits();
    const qsizetype line = picture.bytesPerLine();
    const auto turnRows = [&](qint64 y0, qint64 y1) {
        for (qint64 y = y0; y < y1; ++y) {
            const unsigned char* s = bits + stride * y;
            uchar* d = out + line * (topDown ? y : rows - 1 - y);
            for (qint64 x = 0; x < w; ++x) {
                d[3 * x] = s[3 * x + 2];
                d[3 * x + 1] = s[3 * x + 1];
                d[3 * x + 2] = s[3 * x];
            }
            // The line's padding is not left holding an earlier picture.
            std::fill(d + 3 * w, d + line, uchar(0));
        }
    };
    // A frame of a million pixels or more is turned in four bands of rows side
    // by side: done in one, it takes as long as the rest of the reduction that
    // does not run in bands.
    const int bands = w * rows >= (qint64(1) << 20) ? 4 : 1;
    std::vector<std::thread> workers;
    for (int band = 1; band < bands; ++band)
        workers.emplace_back(turnRows, rows * band / bands, rows * (band + 1) / bands);
    turnRows(0, rows / bands);
    for (std::thread& worker : workers)
        worker.join();
    return work.SetImage24(picture, dpiOf(header.biXPelsPerMeter), dpiOf(header.biYPelsPerMeter)) == 0;
}

// One frame of the video into the control as a 24-bit picture; its size out.
bool loadFrame(CLeadEx& work, const QString& file, double framePos, int* width, int* height)
{
    CVideoFrameGrabber grabber;
    if (!grabber.Open(file))
        return false;
    const double msReal = std::trunc(framePos * 1000.0);
    if (!(msReal >= 0.0 && msReal <= 2147483647.0))
        return false;
    const unsigned char* bits = grabber.GrabFrame(int32_t(msReal));
    if (!bits)
        return false;
    const VfgBitmapInfoHeader& header = grabber.m_VideoFormat.bmiHeader;
    const qint64 imageSize = header.biSizeImage;
    if (imageSize <= 0 || imageSize > grabber.m_nFrameBufferSize)
        return false;
    const bool usual = header.biBitCount == 24 && header.biCompression == 0 && header.biPlanes == 1;
    if (!(usual ? loadFrameRows(work, header, bits, imageSize)
                : loadFrameAsBmp(work, header, bits, imageSize)))
        return false;
    *width = int(work.PictureWidth());
    *height = int(work.PictureHeight());
    return *width > 0 && *height > 0;
}

// Turns the picture held by the scan rotation read when the job was prepared.
void turn(CLeadEx& work, qint32 rotation)
{
    if (rotation != 0)
        work.Rotate(rotation, IMG_ROTATE_GROW, 0xFFFFFF);
}

// The picture's EXIF thumbnail (only when the file also has a shooting date) into
// the control, reduced to fit 210 pixels; its size out.
bool loadExifThumbnail(
    CLeadEx& work, const QString& path, const QByteArray& contents, qint32 rotation, int* width, int* height)
{
    QByteArray block;
    qsizetype size = 0;
    QString date;
    const int found = contents.isEmpty()
        ? ExtractExifThumbToDib(path, block, size, date, EXIF_MODE_DATE_AND_THUMB)
        : ExtractExifThumbToDib(path, contents, block, size, date, EXIF_MODE_DATE_AND_THUMB);
    if (found != EXIF_OK)
        return false;
    // A thumbnail the control cannot read is as good as none: the full picture
    // is decoded instead.
    if (work.LoadImageFromMemoryGuarded(block, 0, 1, 1, qint32(size)) != 0)
        return false;
    // The thumbnail is stored as the picture's rows are: it is shown upright by
    // the picture's own orientation.
    if (work.ApplyOrientation(
            contents.isEmpty() ? ReadExifOrientation(path) : ReadExifOrientationOf(contents))
        != 0)
        return false;
    turn(work, rotation);
    int w = int(work.PictureWidth());
    int h = int(work.PictureHeight());
    if (w <= 0 || h <= 0)
        return false;
    if (w > kThumbMaxSide || h > kThumbMaxSide) {
        const float sx = float(kThumbMaxSide) / float(w);
        const float sy = float(kThumbMaxSide) / float(h);
        const float s = sx < sy ? sx : sy;
        const int tw = std::max(1, int(std::trunc(float(w) * s)));
        const int th = std::max(1, int(std::trunc(float(h) * s)));
        if (work.ResizePicture(float(tw), float(th), IMG_RESIZE_RESAMPLE) != 0)
            return false;
        w = tw;
        h = th;
    }
    *width = w;
    *height = h;
    return true;
}

// Draws the item's stored annotations into the control. Their rectangles are in
// pixels of the full picture, `fullHeight` high; `scale` maps them onto the
// picture held. A picture with fewer than 24 bits is first reduced to three
// times the thumbnail size and made 24-bit, and the scale follows it there.
void drawItemAnnotations(
    CLeadEx& work, const QStringList& lines, int thumbWidth, int thumbHeight, float scale, float fullHeight)
{
    if (lines.isEmpty())
        return;
    if (work.PictureBits() != 24) {
        if (work.ResizePicture(float(3 * thumbWidth), float(3 * thumbHeight), IMG_RESIZE_RESAMPLE) != 0
            || work.SetColorResolution(24, IMG_PALETTE_OPTIMIZED, 0, 0) != 0 || fullHeight <= 0)
            return;
        scale = float(3 * thumbHeight) / fullHeight;
    }
    for (const QString& line : lines) {
        AnnotationData annotation;
        if (ParseAnnotationText(line, annotation))
            DrawAnnotations(&work, annotation, scale);
    }
}

} // namespace

bool PrepareItemThumbnail(int enable, const ItemData& item, const QString& path, double framePos,
    bool scanRotation, CdbDatabase* db, ItemThumbnailJob* job)
{
    if (enable == 0 || (item.ExtFlag & 0x1))
        return false;
    if (!db)
        db = &g_DesktopManager.m_db;
    const Route route = routeFor(item);
    if (route == Route::None)
        return false;
    job->item = item;
    job->path = path;
    job->videoFile.clear();
    job->framePos = framePos;
    job->rotation = scanRotation ? ScanRotationAngle() : 0;
    job->annotations.clear();
    job->contents.clear();
    if (route == Route::Picture) {
        // An annotation row that cannot be read counts as none.
        ItemAnnotations annotations;
        annotations.ItemNo = item.ItemNo;
        if (db->GetAnnotations(annotations))
            job->annotations = annotations.Lines;
        return true;
    }
    if (!videoPath(item, path, db, &job->videoFile))
        return false;
    return route != Route::MovieFrame || MainFrame().IsQuickTimeReady();
}

bool RenderItemThumbnail(const ItemThumbnailJob& job, CLeadEx& work, ThumbData* thumb)
{
    if (!thumb)
        return false;
    const ItemData& item = job.item;
    const QString& path = job.path;
    const Route route = routeFor(item);
    if (route == Route::None)
        return false;
    const bool scanRotation = job.rotation != 0;
    const bool quarterTurn = job.rotation == 9000 || job.rotation == 27000;
    // The file's size and depth, from its bytes when they are in memory.
    const bool inMemory = !job.contents.isEmpty();
    const auto readInfo = [&](CLead& info) {
        return inMemory ? info.Info().ReadMemoryInfo(job.contents, 0, 0)
                        : info.Info().ReadFileInfo(path, 0, 0);
    };

    int thumbWidth = 0, thumbHeight = 0;
    bool exifRoute = false;

    if (route == Route::Picture) {
        // The full picture's size, where the picture inMemory is smaller (an EXIF
        // thumbnail, or a JPEG decoded at a fraction of its size).
        float fullWidth = 0, fullHeight = 0;
        if (!path.isNull())
            exifRoute = loadExifThumbnail(work, path, job.contents, job.rotation, &thumbWidth, &thumbHeight);
        if (!path.isNull() && !exifRoute) {
            // Only a few hundred pixels are kept: let the decoder skip what the
            // reduction would drop, keeping the thumbnail's size, or three times
            // it when annotations are drawn on the picture. A scan turned by a
            // quarter turn has its sides swapped: the hint asks for the
            // thumbnail's longer side both ways, which holds in either shape.
            {
                CLead info;
                if (readInfo(info) == 0 && info.Info().InfoWidth() > 0 && info.Info().InfoHeight() > 0) {
                    fullWidth = info.Info().InfoWidth();
                    fullHeight = info.Info().InfoHeight();
                    int xres = info.Info().InfoXResolution(), yres = info.Info().InfoYResolution();
                    if (quarterTurn) {
                        std::swap(fullWidth, fullHeight);
                        std::swap(xres, yres);
                    }
                    int tw = 0, th = 0;
                    ComputeThumbSize(int(fullWidth), int(fullHeight), xres, yres, &tw, &th);
                    const int factor = job.annotations.isEmpty() ? 1 : 3;
                    if (tw > 0 && th > 0) {
                        if (scanRotation)
                            tw = th = std::max(tw, th);
                        work.SetLoadSizeHint(factor * tw, factor * th);
                    }
                }
            }
            const short loaded = inMemory
                ? work.LoadImageFromMemoryGuarded(job.contents, 0, 1, 1, qint32(job.contents.size()))
                : work.LoadImageGuarded(path, 0, 1, 1, 1);
            if (loaded != 0) {
                work.SetLoadSizeHint(0, 0);
                thumb->ItemNo = -1;
                return false;
            }
            turn(work, job.rotation);
        }
        if (work.PictureHandle() == 0)
            return false; // no path and nothing loaded: there is no picture to make one of
        const float heldWidth = work.PictureWidth();
        const float heldHeight = work.PictureHeight();
        if (exifRoute) {
            CLead info;
            if (readInfo(info) == 0 && info.Info().InfoWidth() > 0 && info.Info().InfoHeight() > 0) {
                fullWidth = info.Info().InfoWidth();
                fullHeight = info.Info().InfoHeight();
            }
        }
        // Without a usable file size (or after a turn by other than quarter
        // turns) the picture held is the full one.
        const bool turnKnown = job.rotation % 9000 == 0;
        if (fullWidth <= 0 || fullHeight <= 0 || (scanRotation && !exifRoute && !turnKnown)
            || heldWidth > fullWidth || heldHeight > fullHeight) {
            fullWidth = heldWidth;
            fullHeight = heldHeight;
        }
        if (!exifRoute)
            ComputeThumbSize(int(fullWidth), int(fullHeight), work.XResolution(), work.YResolution(),
                &thumbWidth, &thumbHeight);
        if (thumbWidth <= 0 || thumbHeight <= 0)
            return false;
        // The annotations' scale: the share of the full width that the picture
        // held has (1 for a full-size picture).
        const float scale = heldWidth > 0 && fullWidth > 0 ? heldWidth / fullWidth : 1.0f;
        drawItemAnnotations(work, job.annotations, thumbWidth, thumbHeight, scale, fullHeight);
    } else if (!loadFrame(work, job.videoFile, job.framePos, &thumbWidth, &thumbHeight)) {
        return false;
    }

    // Finish: bilevel pages are taken to four times the size without resampling,
    // made grey and then resampled, so that their strokes stay visible as grey.
    if (work.PictureBits() == 1) {
        if (work.ResizePicture(float(4 * thumbWidth), float(4 * thumbHeight), IMG_RESIZE_FAST) != 0
            || work.ConvertToGrey(8) != 0
            || work.ResizePicture(float(thumbWidth), float(thumbHeight), IMG_RESIZE_RESAMPLE) != 0)
            return false;
    } else if ((!exifRoute && route == Route::Picture) || int(work.PictureWidth()) != thumbWidth
        || int(work.PictureHeight()) != thumbHeight) {
        // An EXIF thumbnail already has its size, unless annotations were drawn
        // on it at three times that size; so has a video frame, whose thumbnail is
        // the frame's size.
        if (work.ResizePicture(float(thumbWidth), float(thumbHeight), IMG_RESIZE_RESAMPLE) != 0)
            return false;
    }

    QByteArray png;
    qint32 pngSize = 0;
    // A thumbnail that cannot be encoded is no thumbnail: the caller would store
    // the row whenever the answer is true.
    if (work.SaveImageToMemoryFixTiff(&png, kThumbFormatPng, 8, 0, &pngSize) != 0 || png.isEmpty())
        return false;
    if (pngSize > 0 && pngSize < png.size())
        png.truncate(pngSize);

    thumb->ItemNo = item.ItemNo;
    if (!path.isNull())
        fileTimeWholeSeconds(path, &thumb->ThumbDateTime);
    else
        thumb->ThumbDateTime = COleDateTime::GetCurrentTime();
    thumb->ThumbSizeX = thumbWidth;
    thumb->ThumbSizeY = thumbHeight;
    thumb->ThumbData = png;
    return true;
}

bool MakeItemThumbnail(int enable, ThumbData* thumb, const ItemData& item, const QString& path,
    double framePos, bool scanRotation, CdbDatabase* db, CLeadEx* image)
{
    ItemThumbnailJob job;
    if (!thumb || !PrepareItemThumbnail(enable, item, path, framePos, scanRotation, db, &job))
        return false;
    return RenderItemThumbnail(job, image ? *image : g_WorkImage, thumb);
}
