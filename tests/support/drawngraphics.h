/*
 * Builds synthetic pictures in memory, each function returning a new RGB888 QImage sized by its
 * arguments. The functions share no state, so they can be called in any order. Two write grey
 * pixels straight into the scan lines; the others draw with QPainter, and drawing text needs a
 * running QGuiApplication. The caller must pass sizes that leave each grid step or cell at 1 or
 * more.
 */
#pragma once
// Drawn graphics for the blur tests, beside the photographs: a chequerboard,
// colour bars over a grid, a test card, a page of text and a smooth noise.
// Their edges are sharper and more regular than a photograph's, and some of
// them repeat: what a blur measure must not take for a blur, nor miss one in.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
#include <vector>

namespace drawngraphics {

inline QImage Chequerboard(int w, int h, int square)
{
    QImage img(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y) {
        uchar* p = img.scanLine(y);
        for (int x = 0; x < w; ++x, p += 3) {
            // The parity of column plus row picks the level: with square 8, pixel (8, 0) gives 1
            // and is light, (8, 8) gives 2 and is dark.
            const uchar v = ((x / square + y / square) % 2) ? 230 : 25;
            p[0] = p[1] = p[2] = v;
        }
    }
    return img;
}

inline QImage ColourBars(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB888);
    QPainter p(&img);
    const QColor bars[]
        = {Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::magenta, Qt::red, Qt::blue, Qt::black};
    // Each width is the difference of two rounded edges, so no gap opens: at w = 100 the first bar
    // covers 0 to 11 and the second, 13 wide, starts at 12.
    for (int i = 0; i < 8; ++i)
        p.fillRect(QRect(w * i / 8, 0, w * (i + 1) / 8 - w * i / 8, h), bars[i]);
    p.setPen(QPen(QColor(128, 128, 128), std::max(1, w / 400)));
    // Needs w of at least 16, or the step is 0 and the loop never ends. The rows use the same
    // step, which makes the cells square.
    for (int x = 0; x < w; x += w / 16)
        p.drawLine(x, 0, x, h);
    for (int y = 0; y < h; y += w / 16)
        p.drawLine(0, y, w, y);
    return img;
}

inline QImage TestCard(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB888);
    img.fill(QColor(110, 110, 110));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    const double s = std::min(w, h);
    p.setPen(QPen(Qt::white, std::max(1.0, s / 300)));
    for (int x = 0; x <= w; x += int(s / 10))
        p.drawLine(x, 0, x, h);
    for (int y = 0; y <= h; y += int(s / 10))
        p.drawLine(0, y, w, y);
    p.setBrush(QColor(40, 40, 40));
    p.drawEllipse(QPointF(w / 2.0, h / 2.0), s * 0.4, s * 0.4);
    for (int i = 0; i < 6; ++i) {
        const int g = 255 * i / 5;
        p.fillRect(
            QRectF(w / 2.0 - s * 0.3 + i * s * 0.1, h / 2.0 - s * 0.25, s * 0.1, s * 0.15), QColor(g, g, g));
    }
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan, Qt::magenta};
    for (int i = 0; i < 6; ++i)
        p.fillRect(QRectF(w / 2.0 - s * 0.3 + i * s * 0.1, h / 2.0 + s * 0.1, s * 0.1, s * 0.12), colours[i]);
    // Frequency bursts: bars of four widths.
    for (int k = 0; k < 4; ++k) {
        // The width doubles per group and the gap equals the bar: for s = 1000, bars of 4, 8, 16
        // and 32 pixels.
        const double bar = s * 0.004 * (1 << k);
        for (int i = 0; i < 6; ++i)
            p.fillRect(
                QRectF(w / 2.0 - s * 0.3 + k * s * 0.15 + 2 * i * bar, h / 2.0 - s * 0.07, bar, s * 0.12),
                Qt::white);
    }
    p.setPen(QPen(Qt::black, std::max(1.0, s / 200)));
    // Without this the dark brush set for the big circle would fill each larger ring over the
    // smaller ones.
    p.setBrush(Qt::NoBrush);
    for (int i = 1; i <= 3; ++i)
        p.drawEllipse(QPointF(s * 0.12, s * 0.12), s * 0.03 * i, s * 0.03 * i);
    return img;
}

inline QImage TextPage(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB888);
    img.fill(QColor(245, 245, 240));
    QPainter p(&img);
    QFont f(QStringLiteral("IPAGothic"));
    f.setPixelSize(std::max(10, h / 25));
    p.setFont(f);
    p.setPen(QColor(20, 20, 20));
    // Baselines run from 0.06 h to 0.915 h, and the changing number keeps the lines from being
    // identical.
    for (int i = 0; i < 20; ++i)
        p.drawText(QPointF(w * 0.05, h * (0.06 + 0.045 * i)),
            QStringLiteral("Orrinda keeps every photograph %1 of the album in one place").arg(1990 + i));
    return img;
}

// Random levels on a coarse grid, bilinearly joined: shading with no edge.
inline QImage SmoothNoise(int w, int h, int cell)
{
    QRandomGenerator rng(31);
    // Two extra nodes, because a pixel also reads the node after its own: with w = 100 and cell =
    // 30, x = 99 reads columns 3 and 4 of 5.
    const int gw = w / cell + 2, gh = h / cell + 2;
    std::vector<int> grid(size_t(gw) * size_t(gh));
    for (int& v : grid)
        v = rng.bounded(20, 236);
    QImage img(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y) {
        uchar* p = img.scanLine(y);
        const int gy = y / cell;
        const double fy = double(y % cell) / cell;
        for (int x = 0; x < w; ++x, p += 3) {
            const int gx = x / cell;
            const double fx = double(x % cell) / cell;
            auto at = [&](int i, int j) { return grid[size_t(j) * size_t(gw) + size_t(i)]; };
            const double v = (1 - fy) * ((1 - fx) * at(gx, gy) + fx * at(gx + 1, gy))
                + fy * ((1 - fx) * at(gx, gy + 1) + fx * at(gx + 1, gy + 1));
            p[0] = p[1] = p[2] = uchar(std::lround(v));
        }
    }
    return img;
}

} // namespace drawngraphics
