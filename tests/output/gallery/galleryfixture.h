#pragma once
// What the gallery tests share: an album to hold items and annotations (the
// folder display's fixture), pictures and videos made with Qt, libtiff and the
// ffmpeg tool, and readers of the pages written.
#include "browser/datapane/folderfixture.h"
#include "browser/launch/featureservices.h"
#include "output/gallery/gallerysettings.h"
#include "platform/text/cp932.h"
#include "store/records/records.h"

#include <QProcess>
#include <QStandardPaths>
#include <tiffio.h>

namespace galleryfixture {

// Runs the ffmpeg tool with the arguments after the usual quiet ones.
inline bool Ffmpeg(const QStringList& args)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (tool.isEmpty())
        return false;
    QProcess p;
    p.start(tool,
        QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
            QStringLiteral("-y")}
            + args);
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A test pattern of the size, lasting the seconds, in the file's format; with a
// tone when sound is asked for. Extra arguments go before the file name.
inline bool MakeTestVideo(const QString& path, const QString& size, double seconds, bool sound = false,
    const QStringList& extra = {})
{
    QStringList args{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("testsrc=size=%1:rate=25:duration=%2").arg(size).arg(seconds)};
    if (sound)
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("sine=frequency=440:duration=%1").arg(seconds);
    return Ffmpeg(args + extra + QStringList{path});
}

// A bilevel TIFF with a black square in its upper left quarter.
inline bool WriteBilevelTiff(const QString& path, int width, int height)
{
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(1));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(height));
    std::vector<unsigned char> row(size_t((width + 7) / 8));
    bool ok = true;
    for (int y = 0; y < height && ok; ++y) {
        std::fill(row.begin(), row.end(), 0);
        for (int x = 0; x < width / 2 && y < height / 2; ++x)
            row[size_t(x / 8)] |= static_cast<unsigned char>(0x80 >> (x % 8));
        ok = TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) == 1;
    }
    TIFFClose(tif);
    return ok;
}

// A page as text (its bytes are code page 932).
inline QString ReadPage(const QString& path)
{
    return cp932::decode(testsupport::ReadBytes(path));
}

// The list the data pane hands over, one entry at a time.
inline void Add(HtmlAlbumItems& items, const QString& path, int type, qint32 itemNo = 0,
    const QString& comment = QString(), const QString& date = QStringLiteral("2024/05/06"))
{
    items.paths << path;
    items.types.push_back(type);
    items.itemNos.push_back(itemNo);
    items.dates << date;
    items.creators << QString();
    items.comments << comment;
}

} // namespace galleryfixture
