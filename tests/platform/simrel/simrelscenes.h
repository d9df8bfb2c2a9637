/*
 * Draws small synthetic pictures and alters them, so tests need no picture files. A scene is
 * painted as a QImage, can be passed through the brightness or JPEG helpers, and is finally
 * flattened into the packed bottom-up RGB buffer that feature extraction takes. The same arguments
 * draw the same scene, as even the text comes from a fixed seed.
 */
#pragma once
// Generated scenes for the similar-image tests and how a user would change them:
// smaller, recompressed, brighter, cropped.
#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace simreltest {

// Rows follow each other without padding, so the buffer holds width * height * 3 bytes.
struct Rgb24 {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels; // bottom-up rows, R G B
};

inline Rgb24 ToRgb24(const QImage& image)
{
    const QImage img = image.convertToFormat(QImage::Format_RGB888);
    Rgb24 out;
    out.width = img.width();
    out.height = img.height();
    out.pixels.resize(size_t(out.width) * out.height * 3);
    // Copied row by row because QImage pads its rows to four bytes, and flipped on the way: with
    // 240 rows, row 0 goes to row 239.
    for (int y = 0; y < out.height; ++y)
        std::copy_n(img.constScanLine(y), size_t(out.width) * 3,
            out.pixels.data() + size_t(out.height - 1 - y) * out.width * 3);
    return out;
}

// Disc, stripes, checkerboard, text page, gradient; colours a and b.
enum Scene { Disc, Stripes, Checker, TextPage, Gradient };

// Stripes needs a width of at least 12 and Checker one of at least 10; below that the integer step
// is 0 and the loop would not advance.
inline QImage MakeScene(Scene scene, int w, int h, QColor a, QColor b)
{
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    switch (scene) {
    case Disc:
        // The background brightens downwards, from 100 % in the top row to 159 % in the last of
        // 240.
        for (int y = 0; y < h; ++y)
            p.fillRect(0, y, w, 1, a.lighter(100 + 60 * y / h));
        p.setPen(Qt::NoPen);
        p.setBrush(b);
        p.drawEllipse(QPointF(w * 0.6, h * 0.4), h * 0.22, h * 0.22);
        break;
    case Stripes:
        // At width 200 the step is 16: 8 pixels of a, then 16 - 8 = 8 of b.
        for (int x = 0; x < w; x += w / 12)
            p.fillRect(x, 0, w / 24, h, a), p.fillRect(x + w / 24, 0, w / 12 - w / 24, h, b);
        break;
    case Checker: {
        const int c = w / 10;
        for (int y = 0; y < h; y += c)
            for (int x = 0; x < w; x += c)
                p.fillRect(x, y, c, c, ((x / c + y / c) & 1) ? a : b);
        break;
    }
    case TextPage: {
        p.fillRect(0, 0, w, h, b);
        p.setPen(a);
        QFont f;
        f.setPixelSize(std::max(6, h / 30));
        p.setFont(f);
        // The fixed seed gives the same letters on each run.
        QRandomGenerator rng(7);
        for (int line = 0; line < 24; ++line) {
            QString text;
            for (int i = 0; i < 60; ++i)
                text += QChar(rng.bounded(3) == 0 ? ' ' : QChar('a' + rng.bounded(26)));
            p.drawText(QPointF(w * 0.08, h * 0.08 + line * h * 0.036), text);
        }
        break;
    }
    case Gradient:
        for (int x = 0; x < w; ++x) {
            const double t = double(x) / (w - 1);
            p.fillRect(x, 0, 1, h,
                QColor::fromRgbF(a.redF() * (1 - t) + b.redF() * t, a.greenF() * (1 - t) + b.greenF() * t,
                    a.blueF() * (1 - t) + b.blueF() * t));
        }
        break;
    }
    p.end();
    return img;
}

inline QByteArray Jpeg(const QImage& img, int quality)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPEG", quality);
    return bytes;
}

// Scales each channel, rounds by adding 0.5 and caps at 255: 130 * 1.25 gives 163, while 210 *
// 1.25 stops at 255. The source image is left as it was.
inline QImage Brighter(const QImage& src, double factor)
{
    QImage img = src.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            line[x] = qRgb(std::min(255, int(qRed(line[x]) * factor + 0.5)),
                std::min(255, int(qGreen(line[x]) * factor + 0.5)),
                std::min(255, int(qBlue(line[x]) * factor + 0.5)));
    }
    return img;
}

} // namespace simreltest
