#pragma once
// A photograph-like scene made in the test (sky, ground, coloured shapes of many
// sizes, thin branches, lettering and a fine grain), its copies blurred as a
// camera blurs (a Gaussian defocus, a motion along a path weighted towards its
// start), and the copies as JPEG files decode them, colour or grey.
#include "support/camerafaults.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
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

using camerafaults::Convolve;
using camerafaults::Tap;

inline QImage GaussianBlur(const QImage& in, double sigma)
{
    return camerafaults::Defocus(in.convertToFormat(QImage::Format_RGB888), sigma);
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
        taps.push_back({t * c, -t * sn, std::exp(-t * t / (2 * s * s)) / sum});
    return Convolve(in.convertToFormat(QImage::Format_RGB888), taps);
}

// Sensor grain and a camera JPEG, colour or grey.
inline QByteArray CameraJpeg(const QImage& scene, bool grey, quint32 seed = 5)
{
    return camerafaults::CameraJpeg(
        scene.convertToFormat(grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888), seed);
}

} // namespace deshaktest
