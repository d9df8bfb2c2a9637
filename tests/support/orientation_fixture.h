#pragma once
// Pictures stored the way a camera held upright (or turned, or mirrored) stores
// them, with the Exif Orientation tag that says so. The upright picture has four
// quadrants of distinct colours on a wider-than-high canvas, so any turn or
// mirror shows in which corner holds which colour and in the shape.
#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QTransform>
#include <array>
#include <cstdlib>
#include <gtest/gtest.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

namespace orientationtest {

// Top left red, top right green, bottom left blue, bottom right yellow.
inline const QColor kQuadrants[4]
    = {QColor(220, 30, 30), QColor(30, 200, 40), QColor(30, 40, 220), QColor(230, 220, 30)};

inline QImage Upright(int width = 96, int height = 64)
{
    QImage img(width, height, QImage::Format_RGB32);
    QPainter p(&img);
    p.fillRect(0, 0, width / 2, height / 2, kQuadrants[0]);
    p.fillRect(width / 2, 0, width - width / 2, height / 2, kQuadrants[1]);
    p.fillRect(0, height / 2, width / 2, height - height / 2, kQuadrants[2]);
    p.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, kQuadrants[3]);
    return img;
}

// The rows as a camera stores them when it writes that tag for the upright
// picture: the tag says how to turn the stored rows to see the picture, so the
// stored picture is the upright one turned back. By the tag's definition the
// stored first row is the picture's top (1), top mirrored (2), bottom (3),
// bottom mirrored (4), left column read down (5), right column read down (6),
// right column read up (7), left column read up (8).
inline QImage StoredFor(const QImage& upright, int tag)
{
    const QTransform quarterCw = QTransform().rotate(90);
    switch (tag) {
    case 2:
        return upright.mirrored(true, false);
    case 3:
        return upright.mirrored(true, true);
    case 4:
        return upright.mirrored(false, true);
    case 5: // rows of the stored picture are the upright columns, left first
        return upright.transformed(quarterCw).mirrored(true, false);
    case 6: // stored turned a quarter counter-clockwise
        return upright.transformed(QTransform().rotate(-90));
    case 7:
        return upright.transformed(quarterCw).mirrored(false, true);
    case 8: // stored turned a quarter clockwise
        return upright.transformed(quarterCw);
    default:
        return upright;
    }
}

// Writes the stored picture of that tag as a JPEG with the tag (and, when
// asked, an Exif thumbnail stored the same way and a shooting date, which a
// camera's thumbnail comes with).
inline bool MakeOrientedJpeg(
    const QString& path, int tag, bool withThumbnail = false, const QImage& upright = Upright())
{
    const QImage stored = StoredFor(upright, tag);
    if (!stored.save(path, "JPEG", 95))
        return false;
    try {
        if (withThumbnail) {
            // Cameras put the EXIF block first, where a thumbnail is looked for.
            QFile file(path);
            if (!file.open(QIODevice::ReadWrite))
                return false;
            QByteArray jpeg = file.readAll();
            if (jpeg.size() > 6 && uchar(jpeg[2]) == 0xFF && uchar(jpeg[3]) == 0xE0)
                jpeg.remove(2, 2 + (uchar(jpeg[4]) << 8 | uchar(jpeg[5])));
            if (!file.resize(0) || !file.seek(0) || file.write(jpeg) != jpeg.size())
                return false;
        }
        Exiv2::Image::AutoPtr img = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        img->readMetadata();
        Exiv2::ExifData exif;
        exif["Exif.Image.Orientation"] = uint16_t(tag);
        exif["Exif.Image.Make"] = "Tavrenco";
        exif["Exif.Photo.DateTimeOriginal"] = "2024:05:06 07:08:09";
        if (withThumbnail) {
            QByteArray thumb;
            QBuffer buffer(&thumb);
            buffer.open(QIODevice::WriteOnly);
            if (!stored.scaled(stored.size() / 2).save(&buffer, "JPEG", 95))
                return false;
            Exiv2::ExifThumb(exif).setJpegThumbnail(
                reinterpret_cast<const Exiv2::byte*>(thumb.constData()), long(thumb.size()));
        }
        img->setExifData(exif);
        img->writeMetadata();
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
        return false;
    }
    return true;
}

// The Orientation tag of a file as exiv2 reads it; 0 when it has none.
inline int OrientationTagOf(const QString& path)
{
    try {
        Exiv2::Image::AutoPtr img = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        img->readMetadata();
        const auto it = img->exifData().findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
        return it == img->exifData().end() ? 0 : int(it->toLong());
    } catch (...) {
        return -1;
    }
}

// Which of the four colours a pixel is nearest to (-1: none within reach).
inline int QuadrantOf(QColor c)
{
    for (int i = 0; i < 4; ++i)
        if (std::abs(c.red() - kQuadrants[i].red()) < 40 && std::abs(c.green() - kQuadrants[i].green()) < 40
            && std::abs(c.blue() - kQuadrants[i].blue()) < 40)
            return i;
    return -1;
}

// The quadrants of the picture as drawn in `area` of `shown`, in reading order
// (top left, top right, bottom left, bottom right): {0, 1, 2, 3} is upright.
inline std::array<int, 4> QuadrantsShown(const QImage& shown, QRect area = QRect())
{
    if (area.isNull())
        area = shown.rect();
    const int x1 = area.left() + area.width() / 4, x2 = area.left() + area.width() * 3 / 4;
    const int y1 = area.top() + area.height() / 4, y2 = area.top() + area.height() * 3 / 4;
    return {QuadrantOf(shown.pixelColor(x1, y1)), QuadrantOf(shown.pixelColor(x2, y1)),
        QuadrantOf(shown.pixelColor(x1, y2)), QuadrantOf(shown.pixelColor(x2, y2))};
}

inline const std::array<int, 4> kUpright{0, 1, 2, 3};

} // namespace orientationtest

#pragma GCC diagnostic pop
