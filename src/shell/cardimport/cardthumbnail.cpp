/*
 * Lists a card's folders and files and turns one card file into a small picture. MakeCardThumbnail
 * chooses the route by extension: a video frame is written to a BMP in the work folder, any other
 * kind goes through the EXIF extraction. Both routes end in a temporary file, which
 * LoadCardThumbnail reads, turns and fits into the cell and which is then deleted. The BMP headers
 * are built byte by byte, because the two kinds of video need different headers and row orders.
 */
#include "shell/cardimport/cardthumbnail.h"

#include "platform/fs/regularfile.h"
#include "platform/imaging/exifthumb.h"
#include "platform/video/videoframegrabber.h"
#include "store/files/filefunctions.h"
#include "store/files/filekind.h"
#include "store/services/mainframe.h"
#include "store/sidefiles/sidefolderrule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QtEndian>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kCellWidth = 160;
constexpr int kCellHeight = 120;

// The kinds the video layer plays, without the dot.
bool IsVideoLayerKind(const QString& extWithoutDot)
{
    // MOV is in this list but not in NeedsVideoLayer, so a MOV file takes the layer route without
    // the version test.
    for (const char* v : {"mov", "3gp", "3g2", "mp4"})
        if (extWithoutDot.compare(QLatin1String(v), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// BMP fields are little-endian on every host, so the value is converted before its bytes are
// appended.
void PutU16(QByteArray& b, quint16 v)
{
    char le[2];
    qToLittleEndian(v, le);
    b.append(le, 2);
}

void PutU32(QByteArray& b, quint32 v)
{
    char le[4];
    qToLittleEndian(v, le);
    b.append(le, 4);
}

// The 54 is these 14 bytes plus a 40-byte info header, and is also the offset of the pixels. A 160
// x 120 picture of 24 bits has 57600 pixel bytes and so a file size of 57654.
QByteArray BmpFileHeader(quint32 imageSize)
{
    QByteArray b("BM");
    PutU32(b, imageSize + 54);
    PutU16(b, 0);
    PutU16(b, 0);
    PutU32(b, 54);
    return b;
}

// After the header's own size of 40 come width, height, one plane, the bit depth, 0 for no
// compression and the image size; resolution and palette counts stay 0.
QByteArray InfoHeader(int width, int height, int bits, quint32 imageSize)
{
    QByteArray b;
    PutU32(b, 40);
    PutU32(b, quint32(width));
    PutU32(b, quint32(height));
    PutU16(b, 1);
    PutU16(b, quint16(bits));
    PutU32(b, 0);
    PutU32(b, imageSize);
    PutU32(b, 0);
    PutU32(b, 0);
    PutU32(b, 0);
    PutU32(b, 0);
    return b;
}

int WriteBmp(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return VIDEO_THUMB_CANNOT_CREATE;
    const qint64 written = f.write(bytes);
    f.close();
    return written == bytes.size() ? VIDEO_THUMB_WRITTEN : VIDEO_THUMB_SHORT_WRITE;
}

} // namespace

QStringList ListCardFolders(const QString& dcimPath)
{
    QStringList names;
    const QFileInfoList entries
        = QDir(dcimPath).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    // The listing asks for hidden entries too, so IsItemCandidate alone decides by name which of
    // them pass.
    for (const QFileInfo& e : entries)
        if (!e.isSymLink() && IsItemCandidate(e.fileName(), true))
            names.append(e.fileName());
    // Plain QString comparison replaces the order QDir gives, so the result does not depend on the
    // locale: "100ABCDE" comes before "101ABCDE".
    std::sort(names.begin(), names.end());
    return names;
}

bool ListCardFolder(const QString& folderPath, QStringList* names)
{
    // Emptied before the checks, so a false result leaves no names of an earlier call behind.
    names->clear();
    const QFileInfo folder(folderPath);
    // isDir() follows a link to its target, which is why a link needs a test of its own.
    if (!folder.isDir() || folder.isSymLink())
        return false;
    const QFileInfoList entries
        = QDir(folderPath).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& e : entries)
        if (e.isFile() && !e.isSymLink() && IsItemCandidate(e.fileName(), false))
            names->append(e.fileName());
    std::sort(names->begin(), names->end());
    return true;
}

bool IsCardVideoExtension(const QString& ext)
{
    for (const char* v : {".AVI", ".DAT", ".MPG", ".MP2", ".M2P", ".ASF", ".WMV", ".MPEG", ".MPEG2", ".3GP",
             ".3G2", ".MP4", ".MOV"})
        if (ext.compare(QLatin1String(v), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool NeedsVideoLayer(const QString& ext)
{
    for (const char* v : {".3GP", ".3G2", ".MP4"})
        if (ext.compare(QLatin1String(v), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool VideoLayerNewEnough()
{
    // The upper 16 bits hold the version in hexadecimal digits: 0x06508000 gives 0x0650 and
    // passes, 0x06408000 gives 0x0640 and does not.
    return (QuickTimeVersion() >> 16) >= 0x0650;
}

int MakeVideoThumbnail(const QString& sourcePath, const QString& bmpPath, int* topDown)
{
    *topDown = 0;
    const int dot = sourcePath.lastIndexOf(u'.');
    const QString ext = dot < 0 ? QString() : sourcePath.mid(dot + 1);
    const bool layer = IsVideoLayerKind(ext);
    // For the layer kinds, a layer that is not ready, a failed open, a missing frame and an
    // unusable format all give the same result; only errors in writing the BMP keep their own
    // codes.
    if (layer && !MainFrame().IsQuickTimeReady())
        return VIDEO_THUMB_NO_LAYER;

    CVideoFrameGrabber grabber;
    if (!grabber.Open(sourcePath))
        return layer ? VIDEO_THUMB_NO_LAYER : VIDEO_THUMB_CANNOT_OPEN;
    unsigned char* bits = nullptr;
    // Asks up to ten times and stops at the first buffer that comes back.
    for (int tries = 0; tries < 10 && !bits; ++tries)
        bits = grabber.GrabFrame(0);
    if (!bits)
        return layer ? VIDEO_THUMB_NO_LAYER : VIDEO_THUMB_NO_FRAME;

    const VfgBitmapInfoHeader& h = grabber.m_VideoFormat.bmiHeader;
    const qint64 available = grabber.m_nFrameBufferSize;
    if (!layer) {
        // The grabber's own header and rows, as they come.
        const qint64 size = h.biSizeImage ? qint64(h.biSizeImage) : available;
        // An image size of 0 in the header is replaced by the whole buffer size. The upper bound
        // keeps the append below from reading past the grabber's buffer.
        if (size <= 0 || size > available)
            return VIDEO_THUMB_NO_FRAME;
        QByteArray file = BmpFileHeader(quint32(size));
        file.append(reinterpret_cast<const char*>(&h), sizeof(h));
        file.append(reinterpret_cast<const char*>(bits), size);
        return WriteBmp(bmpPath, file);
    }

    // MOV, 3GP, 3G2, MP4: a 24-bit picture whose rows run from the top down under
    // a positive height; topDown tells the reader so.
    const int width = h.biWidth;
    const int height = std::abs(h.biHeight);
    // Rows are padded to a multiple of 4 bytes: a width of 161 gives 483 bytes, rounded up to 484,
    // while 160 gives 480 and stays.
    const qint64 rowLen = (qint64(width) * 3 + 3) & ~qint64(3);
    // The comparison with the buffer size is what keeps each row read in the loop below inside the
    // buffer.
    if (h.biBitCount != 24 || width <= 0 || height <= 0 || rowLen * height > available)
        return VIDEO_THUMB_NO_LAYER;
    const qint64 imageSize = rowLen * height;
    QByteArray file = BmpFileHeader(quint32(imageSize));
    file.append(InfoHeader(width, height, 24, quint32(imageSize)));
    // A positive height means the source starts with its lowest row. With 120 rows, output row 0
    // is then taken from source row 119; a negative height copies the rows in order.
    const bool sourceBottomUp = h.biHeight > 0;
    for (int y = 0; y < height; ++y) {
        const int from = sourceBottomUp ? height - 1 - y : y;
        file.append(reinterpret_cast<const char*>(bits + rowLen * from), rowLen);
    }
    const int written = WriteBmp(bmpPath, file);
    // Set only after a complete write, so every failure leaves the 0 from the start.
    if (written == VIDEO_THUMB_WRITTEN)
        *topDown = 1;
    return written;
}

double CardFitFactor(int width, int height)
{
    if (width <= 0 || height <= 0)
        return 1.0;
    // The smaller ratio wins so that both sides fit: 640 x 360 gives min(0.25, 0.333) = 0.25.
    // Small pictures are enlarged, 80 x 60 by 2.0.
    return std::min(double(kCellWidth) / width, double(kCellHeight) / height);
}

QSize CardFitSize(int width, int height)
{
    const double s = CardFitFactor(width, height);
    // Covers an exact fit and also an empty size, for which the factor is 1.0; the latter passes
    // through unclamped.
    if (s == 1.0)
        return QSize(width, height);
    // The tiny epsilon keeps 640 x 0.25 from coming out as 159.
    const int w = std::clamp(int(std::floor(width * s + 1e-9)), 1, kCellWidth);
    // The lower bound matters for extreme shapes: 1600 x 2 has the factor 0.1, and its height of
    // 0.2 would round down to 0.
    const int h = std::clamp(int(std::floor(height * s + 1e-9)), 1, kCellHeight);
    return QSize(w, h);
}

QImage LoadCardThumbnail(const QString& path, int orientation)
{
    // A card may hold anything under a picture's name; a pipe would never end.
    QFile file;
    if (!OpenRegularFile(file, path))
        return {};
    QImageReader reader(&file);
    QImage image = reader.read();
    if (image.isNull() || image.depth() > 32)
        return {};
    // Turning comes before measuring, because a quarter turn swaps the sides: 160 x 120 with
    // orientation 6 becomes 120 x 160 and is then fitted to 90 x 120.
    image = OrientedImage(image, orientation);
    const QSize fit = CardFitSize(image.width(), image.height());
    if (fit != image.size())
        image = image.scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (image.isNull() || image.width() > kCellWidth || image.height() > kCellHeight)
        return {};
    return image.convertToFormat(QImage::Format_RGB32);
}

bool MakeCardThumbnail(
    const QString& sourcePath, const QString& name, const QString& workFolder, CardThumbnail* out)
{
    *out = CardThumbnail();
    QString thumbFile;
    int topDown = 0;
    int orientation = 1;
    const int dot = name.lastIndexOf(u'.');
    if (dot >= 0) {
        const QString ext = name.mid(dot);
        if (IsCardVideoExtension(ext)) {
            // Set before the frame is tried, so a video without a picture is still reported as a
            // video.
            out->video = true;
            // With a video layer older than 6.5 these kinds stay without picture.
            if (!NeedsVideoLayer(ext) || VideoLayerNewEnough()) {
                const QString bmp = workFolder + u'/' + name + QStringLiteral(".bmp");
                if (MakeVideoThumbnail(sourcePath, bmp, &topDown) == VIDEO_THUMB_WRITTEN)
                    thumbFile = bmp;
            }
        } else {
            // Passed in as the work folder; after EXIF_OK the same variable holds the path of the
            // thumbnail file.
            QString folder = workFolder;
            QString date;
            const int r = ExtractExifThumbToBmp(sourcePath, name, folder, date, EXIF_MODE_DATE_AND_THUMB);
            // These three results reject the file. Any other result except EXIF_OK keeps it on
            // offer with a null picture.
            if (r == EXIF_NOT_EXIF || r == EXIF_BAD_BYTE_ORDER || r == EXIF_IO_ERROR)
                return false;
            if (r == EXIF_OK) {
                thumbFile = folder;
                // The orientation is read from the card file, not from the extracted BMP. Videos
                // keep the 1 from above and are not turned.
                orientation = ReadExifOrientation(sourcePath);
            }
        }
    }
    if (thumbFile.isEmpty())
        return true;
    out->picture = LoadCardThumbnail(thumbFile, orientation);
    // Deleted before the result is tested, so the temporary file goes whether or not it could be
    // loaded.
    DeleteFileForce(thumbFile);
    if (out->picture.isNull())
        return false;
    out->topDown = topDown;
    return true;
}
