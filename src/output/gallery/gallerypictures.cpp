#include "output/gallery/gallerypictures.h"

#include "output/gallery/gallerytables.h"
#include "platform/fs/regularfile.h"
#include "platform/imaging/leadex.h"
#include "platform/video/ffmpeglibs.h"
#include "platform/video/videoframegrabber.h"
#include "store/system/userfolders.h"

#include <QFile>
#include <cmath>

namespace {

constexpr short kFormatJpeg = 10;
constexpr short kFormatTiff = 3;

} // namespace

QString GalleryMovieMarkPath()
{
    return g_ProgramDir + QStringLiteral("HTML/MovieIcon.bmp");
}

void GalleryPictureSize(float w, float h, int longSide, int* width, int* height)
{
    if (h > w) {
        *height = longSide;
        *width = int(float(longSide) / h * w);
    } else {
        *width = longSide;
        *height = int(float(longSide) / w * h);
    }
    // A sliver of a picture keeps at least one pixel across.
    *width = std::max(*width, 1);
    *height = std::max(*height, 1);
}

short WriteGalleryPicture(CLeadEx& control, const QString& folder, int galleryFlag, int entry, int longSide,
    int* width, int* height, int movieKind)
{
    return WriteGalleryPicture(control, int(control.PictureWidth()), int(control.PictureHeight()), folder,
        galleryFlag, entry, longSide, width, height, movieKind);
}

short WriteGalleryPicture(CLeadEx& control, int fullWidth, int fullHeight, const QString& folder,
    int galleryFlag, int entry, int longSide, int* width, int* height, int movieKind)
{
    if (control.PictureHandle() == 0 || fullWidth < 1 || fullHeight < 1) {
        // Nothing to measure (a video without a frame): no file, and a square
        // cell of the long side.
        *width = longSide;
        *height = longSide;
        return IMG_ERROR_NO_BITMAP;
    }
    int newWidth, newHeight;
    GalleryPictureSize(float(fullWidth), float(fullHeight), longSide, &newWidth, &newHeight);
    (void)control.ResizePicture(float(newWidth), float(newHeight), IMG_RESIZE_FAST);
    if (movieKind != 0) {
        CLeadEx mark;
        if (mark.LoadImageGuarded(GalleryMovieMarkPath(), 0, 1, 1, 1) == IMG_SUCCESS) {
            const float mw = mark.PictureWidth(), mh = mark.PictureHeight();
            (void)control.Combine(float(newWidth) - mw, float(newHeight) - mh, mw, mh, mark.PictureHandle(),
                0, 0, IMG_COMBINE_COPY);
        }
    }
    *width = int(control.PictureWidth());
    *height = int(control.PictureHeight());
    const QString path = folder
        + (galleryFlag ? QString::asprintf("/gallery%04d.jpg", entry)
                       : QString::asprintf("/index%04d.jpg", entry));
    short status = control.SaveImageFixTiff(path, kFormatJpeg, control.PictureBits(), 2, 0);
    if (status == IMG_SUCCESS)
        return status;
    // A picture JPEG cannot hold (one bit, say) goes out as its own kind of file
    // under the same name.
    const short sourceFormat = control.LoadedFormat();
    if (IsTiffFamilyFormat(sourceFormat)) {
        status = control.SaveImageFixTiff(path, kFormatTiff, control.PictureBits(), 0, 0);
        if (status == IMG_SUCCESS)
            return status;
    }
    return control.SaveImageFixTiff(path, sourceFormat, control.LoadedBits(), 0, 0);
}

int CopyGalleryMovie(const QString& source, const QString& folder, int entry, int movieKind)
{
    const QString target = folder + QString::asprintf("/gallery%04d", entry) + MovieKindExtension(movieKind);
    if (QFile::exists(target) && !QFile::remove(target))
        return 1;
    return QFile::copy(source, target) ? 0 : 1;
}

bool LoadMovieFirstFrame(CLeadEx& control, const QString& path)
{
    CVideoFrameGrabber grabber;
    if (!grabber.Open(path))
        return false;
    const unsigned char* pixels = grabber.GrabFrame(0);
    bool loaded = false;
    if (pixels && grabber.m_nFrameBufferSize > 0) {
        const QByteArray block
            = VfgFrameAsBmp(grabber.m_VideoFormat.bmiHeader, pixels, grabber.m_nFrameBufferSize);
        loaded = control.LoadImageFromMemoryGuarded(block, 24, 1, 1, qint32(block.size())) == IMG_SUCCESS;
    }
    if (loaded) {
        // Stretched, never shrunk, to the display aspect x : y: the side that
        // is short for it grows to match the other (a 720 x 480 frame shown at
        // 16 : 9 becomes 853 x 480, at 4 : 3 720 x 540).
        const double x = grabber.m_nPreferredAspectX, y = grabber.m_nPreferredAspectY;
        const double w = control.PictureWidth(), h = control.PictureHeight();
        if (x > 0 && y > 0 && w > 0 && h > 0 && x * h != y * w) {
            if (x * h < y * w)
                (void)control.ResizePicture(float(w), float(std::trunc(w * y / x)), IMG_RESIZE_RESAMPLE);
            else
                (void)control.ResizePicture(float(std::trunc(h * x / y)), float(h), IMG_RESIZE_RESAMPLE);
        }
    }
    grabber.ReleaseGraph();
    return loaded;
}

int MovieSlideDelay(const QString& path, int interval)
{
    if (!LoadFfmpeg())
        return interval;
    // Only a regular file: the library's own open of a pipe would wait for ever.
    const int fd = OpenRegularFileDescriptor(path);
    if (fd < 0)
        return interval;
    const QByteArray native = "file:/proc/self/fd/" + QByteArray::number(fd);
    AVFormatContext* format = nullptr;
    const int opened = Ffmpeg().avformat_open_input(&format, native.constData(), nullptr, nullptr);
    ::close(fd);
    if (opened < 0)
        return interval;
    int delay = interval;
    if (Ffmpeg().avformat_find_stream_info(format, nullptr) >= 0 && format->duration != AV_NOPTS_VALUE
        && format->duration >= 0) {
        // In units of 100 ns, as the running time is given elsewhere.
        const double units = double(format->duration) * (1e7 / AV_TIME_BASE);
        const double seconds = units * 0.0000001 + 0.5;
        if (seconds < 1e9)
            delay = int(seconds) + 3;
    }
    Ffmpeg().avformat_close_input(&format);
    return delay;
}
