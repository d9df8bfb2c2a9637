#pragma once
// A photograph-like scene made in the test (sky, ground, coloured shapes of many
// sizes, thin branches, lettering and a fine grain), its copies blurred as a
// camera blurs (a Gaussian defocus, a motion along a path weighted towards its
// start), and the copies as JPEG files decode them, colour or grey.
#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace deshaktest {

// The scene without grain; its shapes scale with the picture.
inline QImage PhotoScene(int w, int h, quint32 seed = 77)
{
    QImage img(w, h, QImage::Format_RGB888);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient sky(0, 0, 0, h * 0.4);
    sky.setColorAt(0, QColor(70, 120, 200));
    sky.setColorAt(1, QColor(190, 210, 235));
    p.fillRect(0, 0, w, int(h * 0.4) + 1, sky);
    p.fillRect(0, int(h * 0.4), w, h, QColor(95, 110, 60));
    QRandomGenerator rng(seed);
    const double side = std::min(w, h);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 1500; ++i) {
        const double size = side * 0.004 * std::pow(40.0, rng.generateDouble());
        p.setBrush(QColor(rng.bounded(256), rng.bounded(256), rng.bounded(256)));
        const double x = rng.generateDouble() * w, y = h * (0.3 + 0.7 * rng.generateDouble());
        p.save();
        p.translate(x, y);
        p.rotate(rng.generateDouble() * 180);
        if (rng.bounded(2))
            p.drawEllipse(QPointF(0, 0), size, size * 0.7);
        else
            p.drawRect(QRectF(-size, -size / 3, 2 * size, 2 * size / 3));
        p.restore();
    }
    p.setPen(QPen(QColor(40, 30, 20), std::max(1.0, side / 300)));
    for (int i = 0; i < 40; ++i) {
        const QPointF a(rng.generateDouble() * w, rng.generateDouble() * h * 0.5);
        const double len = side * (0.05 + 0.2 * rng.generateDouble()), ang = rng.generateDouble() * M_PI;
        p.drawLine(a, a + QPointF(len * std::cos(ang), len * std::sin(ang)));
    }
    QFont f;
    f.setPixelSize(std::max(8, int(side / 18)));
    p.setFont(f);
    p.setPen(QColor(250, 250, 240));
    p.drawText(QPointF(w * 0.05, h * 0.2), QStringLiteral("Orrinda 2024 ABCDEFG"));
    p.end();
    return img;
}

// Convolution with taps (dx, dy, weight) summing to 1, borders repeated; a tap
// between pixels is shared among its four neighbours.
struct Tap {
    float dx, dy, w;
};
inline QImage Convolve(const QImage& in, const std::vector<Tap>& taps)
{
    std::map<std::pair<int, int>, float> grid;
    for (const Tap& t : taps) {
        const float fx = std::floor(t.dx), fy = std::floor(t.dy);
        const float ax = t.dx - fx, ay = t.dy - fy;
        grid[{int(fx), int(fy)}] += t.w * (1 - ax) * (1 - ay);
        grid[{int(fx) + 1, int(fy)}] += t.w * ax * (1 - ay);
        grid[{int(fx), int(fy) + 1}] += t.w * (1 - ax) * ay;
        grid[{int(fx) + 1, int(fy) + 1}] += t.w * ax * ay;
    }
    const int w = in.width(), h = in.height();
    QImage out(w, h, QImage::Format_RGB888);
    std::vector<float> acc(size_t(w) * 3);
    for (int y = 0; y < h; ++y) {
        std::fill(acc.begin(), acc.end(), 0.0f);
        for (const auto& [at, wt] : grid) {
            if (wt <= 0)
                continue;
            // out(x, y) = sum k(dx, dy) in(x - dx, y - dy)
            const uchar* line = in.constScanLine(std::clamp(y - at.second, 0, h - 1));
            for (int x = 0; x < w; ++x) {
                const int sx = std::clamp(x - at.first, 0, w - 1);
                acc[size_t(3 * x)] += wt * line[3 * sx];
                acc[size_t(3 * x + 1)] += wt * line[3 * sx + 1];
                acc[size_t(3 * x + 2)] += wt * line[3 * sx + 2];
            }
        }
        uchar* o = out.scanLine(y);
        for (int i = 0; i < 3 * w; ++i)
            o[i] = uchar(std::clamp(int(std::lround(acc[size_t(i)])), 0, 255));
    }
    return out;
}

inline QImage GaussianBlur(const QImage& in, double sigma)
{
    // Separable: along x, then along y.
    const int r = int(std::ceil(3 * sigma));
    std::vector<Tap> row, column;
    double sum = 0;
    for (int k = -r; k <= r; ++k)
        sum += std::exp(-k * k / (2 * sigma * sigma));
    for (int k = -r; k <= r; ++k) {
        const float v = float(std::exp(-k * k / (2 * sigma * sigma)) / sum);
        row.push_back({float(k), 0, v});
        column.push_back({0, float(k), v});
    }
    return Convolve(Convolve(in, row), column);
}

// A motion of the given length at angle degrees (anticlockwise as seen), its
// weight falling off along the path as a half Gaussian from its start; or, for
// a picture compared with the sharp one pixel by pixel, a path centred on it
// with its weight falling off both ways.
inline QImage MotionBlur(const QImage& in, double length, double angle, bool centred = false)
{
    std::vector<Tap> taps;
    const double s = centred ? length / 4.0 : length / 3.0;
    const double c = std::cos(angle * M_PI / 180), sn = std::sin(angle * M_PI / 180);
    const double from = centred ? -length / 2 : 0.0, to = centred ? length / 2 : length;
    double sum = 0;
    for (double t = from; t <= to; t += 0.5)
        sum += std::exp(-t * t / (2 * s * s));
    for (double t = from; t <= to; t += 0.5)
        taps.push_back({float(t * c), float(-t * sn), float(std::exp(-t * t / (2 * s * s)) / sum)});
    return Convolve(in, taps);
}

// Sensor grain of about 2 levels, then a JPEG at quality 90 as a camera writes
// it, colour or grey.
inline QByteArray CameraJpeg(const QImage& scene, bool grey, quint32 seed = 5)
{
    QImage img = scene.convertToFormat(QImage::Format_RGB888);
    QRandomGenerator rng(seed);
    for (int y = 0; y < img.height(); ++y) {
        uchar* line = img.scanLine(y);
        for (int x = 0; x < 3 * img.width(); ++x)
            line[x] = uchar(std::clamp(int(line[x]) + int(rng.bounded(5)) - 2, 0, 255));
    }
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    (grey ? img.convertToFormat(QImage::Format_Grayscale8) : img).save(&buf, "JPEG", 90);
    return bytes;
}

} // namespace deshaktest
