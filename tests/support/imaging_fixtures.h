#pragma once
// Pictures for the imaging tests, made in memory, and a way to look at the
// pixels an imaging control holds through a decoder that is not ours (Qt's PNG
// reader).
#include "platform/imaging/lead.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>

namespace imagingtest {

// Smooth gradients, a sharp edge and a few shapes: enough for a lossy codec to
// show its error and for a lossless one to be checked pixel by pixel.
inline QImage MakePhoto(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgb(x * 255 / std::max(w - 1, 1), y * 255 / std::max(h - 1, 1),
                (x + y) * 255 / std::max(w + h - 2, 1));
    }
    QPainter p(&img);
    p.fillRect(w / 8, h / 8, w / 4, h / 4, QColor(200, 30, 40));
    p.setBrush(QColor(20, 160, 60));
    p.drawEllipse(w / 2, h / 2, w / 3, h / 3);
    p.end();
    return img;
}

// `colors` distinct colours spread over the cube, in a pattern that uses each.
inline QVector<QRgb> MakePalette(int colors)
{
    QVector<QRgb> table;
    for (int i = 0; i < colors; ++i) {
        const int v = colors > 1 ? i * 255 / (colors - 1) : 0;
        table << qRgb(v, (v * 7 + 40) % 256, 255 - v);
    }
    return table;
}

inline QImage MakeIndexed(int w, int h, const QVector<QRgb>& table)
{
    QImage img(w, h, QImage::Format_Indexed8);
    img.setColorTable(table);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, uint((x / 3 + y * 5 + (x * y) / 7) % table.size()));
    return img;
}

// The bytes of a BMP file that Qt writes for the image.
inline QByteArray QtBmp(const QImage& img)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "BMP");
    return bytes;
}

// Puts a picture of the given depth into the control: a photo for 16, 24 and 32
// bits, a palette picture using every entry for 1 to 8 bits, the grey ramp for
// depth 0 (held as 8 bits).
inline void LoadTestPicture(CLead& control, int bits, int w = 61, int h = 37)
{
    if (bits > 8) {
        ASSERT_EQ(control.LoadMemory(QtBmp(MakePhoto(w, h)), 0, 1, 1, 0), 0);
        ASSERT_EQ(control.SetColorResolution(short(bits), 0, 0, 0), 0);
    } else if (bits == 0) {
        ASSERT_EQ(control.LoadMemory(QtBmp(MakePhoto(w, h)), 0, 1, 1, 0), 0);
        ASSERT_EQ(control.ConvertToGrey(8), 0);
    } else {
        const QVector<QRgb> table = MakePalette(1 << bits);
        ASSERT_EQ(control.LoadMemory(
                      QtBmp(MakeIndexed(w, h, table).convertToFormat(QImage::Format_RGB32)), 0, 1, 1, 0),
            0);
        for (int i = 0; i < table.size(); ++i)
            control.SetPaletteEntry(
                short(i), quint32(qRed(table[i]) | (qGreen(table[i]) << 8) | (qBlue(table[i]) << 16)));
        ASSERT_EQ(control.SetColorResolution(short(bits), IMG_PALETTE_GIVEN, 0, short(table.size())), 0);
    }
    ASSERT_EQ(control.PictureBits(), bits == 0 ? 8 : bits);
}

// The pixels the control holds, as Qt's PNG reader sees them (alpha dropped).
inline QImage Pixels(CLead& control)
{
    QByteArray png;
    qint32 size = 0;
    if (control.SaveMemory(&png, 75, 24, 0, &size) != 0)
        return QImage();
    return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
}

// Equal pictures, or where they first differ.
inline ::testing::AssertionResult SamePixels(const QImage& a, const QImage& b)
{
    if (a.isNull() || b.isNull())
        return ::testing::AssertionFailure() << "a picture is missing";
    if (a.size() != b.size())
        return ::testing::AssertionFailure()
            << "sizes " << a.width() << "x" << a.height() << " and " << b.width() << "x" << b.height();
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    for (int j = 0; j < x.height(); ++j)
        for (int i = 0; i < x.width(); ++i)
            if (x.pixel(i, j) != y.pixel(i, j))
                return ::testing::AssertionFailure() << "at " << i << "," << j << ": " << std::hex
                                                     << x.pixel(i, j) << " and " << y.pixel(i, j);
    return ::testing::AssertionSuccess();
}

// The largest difference of one channel between two pictures of one size.
inline int MaxDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return 256;
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    int most = 0;
    for (int j = 0; j < x.height(); ++j)
        for (int i = 0; i < x.width(); ++i) {
            const QRgb p = x.pixel(i, j), q = y.pixel(i, j);
            most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                std::abs(qBlue(p) - qBlue(q))});
        }
    return most;
}

// Mean absolute difference per channel of two pictures of one size; -1 otherwise.
inline double MeanDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return -1;
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int j = 0; j < x.height(); ++j)
        for (int i = 0; i < x.width(); ++i) {
            const QRgb p = x.pixel(i, j), q = y.pixel(i, j);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q))
                + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * x.width() * x.height());
}

// The peak signal-to-noise ratio of `a` against `b` in decibels, over the three
// channels; 0 when the sizes differ.
inline double Psnr(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return 0;
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            const double dr = qRed(p) - qRed(q), dg = qGreen(p) - qGreen(q), db = qBlue(p) - qBlue(q);
            sum += dr * dr + dg * dg + db * db;
        }
    const double mse = sum / (3.0 * x.width() * x.height());
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

} // namespace imagingtest
