#pragma once
// A textured grey picture (overlapping discs and bars of random grey, the
// "dead leaves" model of natural pictures, fixed seed) and a spatial
// convolution with a blur kernel, for the blur library's tests.
#include "platform/deshak/deshakpsf.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <vector>

namespace deshaktest {

inline QImage MakeTexture(int w, int h, quint32 seed = 1234)
{
    QImage img(w, h, QImage::Format_RGB888);
    img.fill(QColor(128, 128, 128));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    QRandomGenerator rng(seed);
    const int shapes = w * h / 150;
    for (int i = 0; i < shapes; ++i) {
        // Sizes from a power law: many small shapes, few large ones.
        const double u = rng.generateDouble();
        const double size = 3.0 * std::pow(60.0, u);
        const int g = rng.bounded(20, 236);
        p.setBrush(QColor(g, g, g));
        const double x = rng.generateDouble() * w, y = rng.generateDouble() * h;
        if (rng.bounded(2))
            p.drawEllipse(QPointF(x, y), size, size);
        else {
            p.save();
            p.translate(x, y);
            p.rotate(rng.generateDouble() * 180);
            p.drawRect(QRectF(-size, -size / 3, 2 * size, 2 * size / 3));
            p.restore();
        }
    }
    p.end();
    return img;
}

// Convolution with the kernel, borders repeated; the result rounded to 8 bits.
inline QImage Blur(const QImage& src, const deshak::Psf& psf)
{
    const QImage in = src.convertToFormat(QImage::Format_RGB888);
    QImage out(in.size(), QImage::Format_RGB888);
    const int w = in.width(), h = in.height(), half = psf.size / 2;
    struct Tap {
        int dx, dy;
        float v;
    };
    std::vector<Tap> taps;
    for (int y = 0; y < psf.size; ++y)
        for (int x = 0; x < psf.size; ++x)
            if (psf.at(x, y) > 0)
                taps.push_back({x - half, y - half, psf.at(x, y)});
    std::vector<float> acc(size_t(w) * 3);
    for (int y = 0; y < h; ++y) {
        std::fill(acc.begin(), acc.end(), 0.0f);
        for (const Tap& t : taps) {
            // out(x, y) = sum k(dx, dy) in(x - dx, y - dy)
            const uchar* line = in.constScanLine(std::clamp(y - t.dy, 0, h - 1));
            for (int x = 0; x < w; ++x) {
                const int sx = std::clamp(x - t.dx, 0, w - 1);
                acc[size_t(3 * x)] += t.v * line[3 * sx];
                acc[size_t(3 * x + 1)] += t.v * line[3 * sx + 1];
                acc[size_t(3 * x + 2)] += t.v * line[3 * sx + 2];
            }
        }
        uchar* o = out.scanLine(y);
        for (int i = 0; i < 3 * w; ++i)
            o[i] = uchar(std::clamp(int(std::lround(acc[size_t(i)])), 0, 255));
    }
    return out;
}

// The picture as the blur library takes it: bottom-up rows of B, G, R padded
// to 4 bytes.
struct Dib {
    int width = 0, height = 0;
    std::vector<unsigned char> bits;
};

inline Dib ToDib(const QImage& image)
{
    const QImage img = image.convertToFormat(QImage::Format_RGB888);
    Dib d;
    d.width = img.width();
    d.height = img.height();
    const int stride = (d.width * 3 + 3) & ~3;
    d.bits.assign(size_t(stride) * size_t(d.height), 0);
    for (int y = 0; y < d.height; ++y) {
        const uchar* s = img.constScanLine(y);
        unsigned char* t = d.bits.data() + size_t(d.height - 1 - y) * size_t(stride);
        for (int x = 0; x < d.width; ++x) {
            t[3 * x] = s[3 * x + 2];
            t[3 * x + 1] = s[3 * x + 1];
            t[3 * x + 2] = s[3 * x];
        }
    }
    return d;
}

} // namespace deshaktest
