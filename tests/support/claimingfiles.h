#pragma once
// Files whose headers claim far more picture than their data holds, made from
// small real streams for the tests of the decoders' memory: JPEG streams in
// each of libjpeg's layouts with their frame header's sides changed, and AVI
// files whose headers claim a frame size of their own.
#include "support/testenv.h"

#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QtEndian>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <jpeglib.h>

namespace testsupport {

// How a stream written by libjpeg lays out its scans.
enum class JpegLayout {
    Interleaved, // one baseline scan of all components: decoded a band at a time
    SeparateScans, // a baseline scan per component: held whole until the last
    Progressive, // libjpeg's usual progression: held whole too
};

// The picture as a JPEG stream, its chroma halved both ways or kept whole.
inline QByteArray LibjpegStream(const QImage& picture, JpegLayout layout, bool halveChroma)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    jpeg_compress_struct c{};
    jpeg_error_mgr errors{};
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = JDIMENSION(rgb.width());
    c.image_height = JDIMENSION(rgb.height());
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 92, TRUE);
    c.comp_info[0].h_samp_factor = c.comp_info[0].v_samp_factor = halveChroma ? 2 : 1;
    jpeg_scan_info scans[3]{};
    if (layout == JpegLayout::Progressive) {
        jpeg_simple_progression(&c);
    } else if (layout == JpegLayout::SeparateScans) {
        for (int i = 0; i < 3; ++i) {
            scans[i].comps_in_scan = 1;
            scans[i].component_index[0] = i;
            scans[i].Ss = 0;
            scans[i].Se = 63;
        }
        c.scan_info = scans;
        c.num_scans = 3;
    }
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(int(c.next_scanline)));
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    const QByteArray bytes(reinterpret_cast<const char*>(buffer), qsizetype(size));
    std::free(buffer);
    return bytes;
}

// A 16 x 16 picture of a few colours.
inline QImage TinyPicture()
{
    QImage img(16, 16, QImage::Format_RGB888);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            img.setPixel(x, y, qRgb(x * 16, y * 16, (x + y) * 8));
    return img;
}

// The bytes with the frame header's sides changed.
inline QByteArray ClaimingSides(QByteArray jpeg, int w, int h)
{
    for (qsizetype i = 2; i + 9 < jpeg.size(); ++i)
        if (uchar(jpeg[i]) == 0xFF && (uchar(jpeg[i + 1]) == 0xC0 || uchar(jpeg[i + 1]) == 0xC2)) {
            jpeg[i + 5] = char(h >> 8), jpeg[i + 6] = char(h & 0xFF);
            jpeg[i + 7] = char(w >> 8), jpeg[i + 8] = char(w & 0xFF);
            return jpeg;
        }
    ADD_FAILURE() << "no frame header";
    return jpeg;
}

// Two frames of 32 x 32 in an AVI file, with the codec's arguments; its
// headers then claim `w` x `h`. Empty when the tool is missing or fails.
inline QByteArray AviClaiming(const QString& dir, const QStringList& codecArgs, qint32 w, qint32 h)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    const QString path = dir + QStringLiteral("/small.avi");
    QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
        QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("color=c=0x20c040:s=32x32:r=25:d=0.08")};
    args += codecArgs;
    args << path;
    QProcess p;
    if (tool.isEmpty())
        return {};
    p.start(tool, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    QByteArray bytes = testsupport::ReadBytes(path);
    // The main header's sides, and the stream format's bitmap header.
    const qsizetype main = bytes.indexOf("avih");
    const qsizetype format = bytes.indexOf("strf");
    if (main < 0 || format < 0 || format + 8 + 24 > bytes.size())
        return {};
    auto* d = reinterpret_cast<uchar*>(bytes.data());
    qToLittleEndian<qint32>(w, d + main + 8 + 32);
    qToLittleEndian<qint32>(h, d + main + 8 + 36);
    qToLittleEndian<qint32>(w, d + format + 8 + 4);
    qToLittleEndian<qint32>(h, d + format + 8 + 8);
    qToLittleEndian<quint32>(0, d + format + 8 + 20);
    return bytes;
}

} // namespace testsupport
