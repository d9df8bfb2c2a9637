#pragma once
// Pictures with known EXIF fields, made by the tests: a small JPEG written by Qt,
// its EXIF block set with exiv2. Also an album registered in a desktop manager of
// the test's own (no database needed: the side files hang off its path).
#include "store/desktop/desktopmanager.h"
#include "support/testenv.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>
#include <gtest/gtest.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

namespace exiftest {

enum class Comment { None, Ascii, Unicode };

struct ExifFields {
    bool withExif = true;
    Comment comment = Comment::Ascii;
    QString commentText = QStringLiteral("Hello album");
    bool bigEndian = false;
    // Extra keys set as strings (exiv2 parses them by the key's type).
    std::vector<std::pair<std::string, std::string>> extra;
    // When not null: embedded as the EXIF block's JPEG thumbnail.
    QImage thumbnail;
};

// A width x height JPEG at path; with EXIF: exposure 1/250 s, f/2.8, 50 mm,
// make "Tavrenco", model "TX-1", shooting date 2005:03:15 10:20:30 with
// sub-seconds "25", ISO 200, exposure program 2, flash 1, the user comment.
inline bool MakeJpeg(const QString& path, int width, int height, const ExifFields& fields = {})
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, 128));
    if (!image.save(path, "JPEG", 90))
        return false;
    if (!fields.withExif)
        return true;
    if (!fields.thumbnail.isNull()) {
        // Cameras put the EXIF block first, where a thumbnail is looked for: drop
        // the JFIF segment Qt writes there.
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite))
            return false;
        QByteArray jpeg = file.readAll();
        if (jpeg.size() > 6 && uchar(jpeg[2]) == 0xFF && uchar(jpeg[3]) == 0xE0)
            jpeg.remove(2, 2 + (uchar(jpeg[4]) << 8 | uchar(jpeg[5])));
        if (!file.resize(0) || !file.seek(0) || file.write(jpeg) != jpeg.size())
            return false;
    }
    try {
        Exiv2::Image::AutoPtr img = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        img->readMetadata();
        Exiv2::ExifData exif;
        exif["Exif.Image.Make"] = "Tavrenco";
        exif["Exif.Image.Model"] = "TX-1";
        exif["Exif.Image.DateTime"] = "2006:01:02 03:04:05";
        exif["Exif.Photo.DateTimeOriginal"] = "2005:03:15 10:20:30";
        exif["Exif.Photo.SubSecTimeOriginal"] = "25";
        exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 250);
        exif["Exif.Photo.FNumber"] = Exiv2::URational(28, 10);
        exif["Exif.Photo.FocalLength"] = Exiv2::URational(50, 1);
        exif["Exif.Photo.ISOSpeedRatings"] = uint16_t(200);
        exif["Exif.Photo.ExposureProgram"] = uint16_t(2);
        exif["Exif.Photo.Flash"] = uint16_t(1);
        if (fields.comment != Comment::None) {
            QByteArray raw;
            if (fields.comment == Comment::Ascii) {
                raw = QByteArray("ASCII\0\0\0", 8) + fields.commentText.toLatin1() + QByteArray(4, '\0');
            } else {
                raw = QByteArray("UNICODE\0", 8);
                for (const QChar c : fields.commentText) {
                    const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
                    raw += fields.bigEndian ? QByteArray{&hi, 1} + QByteArray{&lo, 1}
                                            : QByteArray{&lo, 1} + QByteArray{&hi, 1};
                }
            }
            Exiv2::DataValue v(reinterpret_cast<const Exiv2::byte*>(raw.constData()), long(raw.size()));
            exif.add(Exiv2::ExifKey("Exif.Photo.UserComment"), &v);
        }
        for (const auto& [key, value] : fields.extra) {
            const Exiv2::ExifKey k(key);
            Exiv2::Value::AutoPtr v = Exiv2::Value::create(Exiv2::TypeId(k.defaultTypeId()));
            v->read(value);
            exif[key].setValue(v.get());
        }
        if (!fields.thumbnail.isNull()) {
            QByteArray thumb;
            QBuffer buffer(&thumb);
            buffer.open(QIODevice::WriteOnly);
            if (!fields.thumbnail.save(&buffer, "JPEG", 90))
                return false;
            Exiv2::ExifThumb(exif).setJpegThumbnail(
                reinterpret_cast<const Exiv2::byte*>(thumb.constData()), long(thumb.size()));
        }
        img->setByteOrder(fields.bigEndian ? Exiv2::bigEndian : Exiv2::littleEndian);
        img->setExifData(exif);
        img->writeMetadata();
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
        return false;
    }
    return true;
}

// A desktop manager with one local album (number 1) in a folder of its own and
// a second one (number 2) in another; album 1 is current.
struct TwoAlbums {
    CDesktopManager manager;
    QString dir1, dir2, db1, db2;

    TwoAlbums()
    {
        dir1 = testsupport::MakeTempDir(QStringLiteral("exif-a"));
        dir2 = testsupport::MakeTempDir(QStringLiteral("exif-b"));
        db1 = dir1 + QStringLiteral("/QF_desktop.mdb");
        db2 = dir2 + QStringLiteral("/QF_desktop.mdb");
        DesktopEntry e;
        e.Path = db1;
        e.LocalDBName = QStringLiteral("Local001.mdb");
        manager.AddDesktopEntry(NK_LOCAL_ALBUM, e);
        e.Path = db2;
        e.LocalDBName = QStringLiteral("Local002.mdb");
        manager.AddDesktopEntry(NK_LOCAL_ALBUM, e);
        manager.SetCurrentDesktop(NK_LOCAL_ALBUM, 1, false);
    }
    ~TwoAlbums() { manager.FreeDesktopEntries(); }

    static FolderData rootOf(int number)
    {
        FolderData f;
        f.FolderNo = 1;
        f.Desktop = true;
        f.Kind = NK_LOCAL_ALBUM;
        f.DesktopNo = number;
        return f;
    }
};

} // namespace exiftest

#pragma GCC diagnostic pop
