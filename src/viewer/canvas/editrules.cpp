/*
 * Works out pixel, geometry and prompt results from its arguments alone, with no state kept
 * between calls. The bitmap pass checks the header and size first, then hands each pixel to the
 * rule for its depth. The two range ratios share one fallback rule and give the kind of ratio
 * FitAspect expects, and the arrow starts from the same ordered box as a plain drag.
 */
#include "viewer/canvas/editrules.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>

void RedEyePixel(uint8_t& red, uint8_t green, uint8_t blue)
{
    // Red 200, green 150, blue 120 stays: blue is below green, and red leads green by only 50. Red
    // 100 over green 60 and blue 60 becomes 60 by the first test.
    const int r = red, g = green, b = blue;
    const int d1 = r - b, d2 = r - g;
    if (((d1 > 32 || d2 > 32) && r > b && b >= g) || (d1 > 72 && d2 > 72))
        red = green;
}

uint16_t RedEyePixel16(uint16_t pixel)
{
    // For 0x7C00 the levels are 31, 0 and 0, so the pixel turns into 0.
    const int r = (pixel >> 10) & 0x1F, g = (pixel >> 5) & 0x1F, b = pixel & 0x1F;
    const int d1 = r - b, d2 = r - g;
    if (((d1 > 4 || d2 > 4) && r > b && b >= g) || (d1 > 9 && d2 > 9))
        return uint16_t((pixel & 0x8000) | (g << 10) | (g << 5) | b);
    return pixel;
}

bool RedEyeCorrectDib(QByteArray& dib)
{
    if (dib.size() < 40)
        return false;
    // data() detaches a shared array, so other holders of the same bytes keep the uncorrected
    // picture.
    auto* bytes = reinterpret_cast<uint8_t*>(dib.data());
    const quint32 headerSize = qFromLittleEndian<quint32>(bytes);
    const qint32 width = qFromLittleEndian<qint32>(bytes + 4);
    const qint32 height = qFromLittleEndian<qint32>(bytes + 8);
    const quint16 bits = qFromLittleEndian<quint16>(bytes + 14);
    const quint32 compression = qFromLittleEndian<quint32>(bytes + 16);
    const quint32 used = qFromLittleEndian<quint32>(bytes + 32);
    if (headerSize < 40 || width <= 0 || height == 0 || (bits != 16 && bits != 24 && bits != 32))
        return false;
    // Masks follow a 40-byte header of a bit-field bitmap; a palette may follow
    // any header.
    qint64 offset = qint64(headerSize) + qint64(used) * 4;
    if (compression == 3 && headerSize == 40)
        offset += 12;
    // Three pixels of 24 bits are 72 bits: (72 + 31) / 32 * 4 gives 12 bytes, 9 of pixels and 3 of
    // padding.
    const qint64 stride = (qint64(width) * bits + 31) / 32 * 4;
    // A negative height marks rows stored top down. Only their number matters, since no pixel
    // depends on its neighbours.
    const qint64 rows = std::abs(qint64(height));
    // Tested before the first write, so a false result leaves the pixels as they were.
    if (offset + stride * rows > dib.size())
        return false;
    for (qint64 y = 0; y < rows; ++y) {
        uint8_t* line = bytes + offset + y * stride;
        if (bits == 16) {
            for (qint32 x = 0; x < width; ++x) {
                uint8_t* p = line + 2 * x;
                qToLittleEndian<quint16>(RedEyePixel16(qFromLittleEndian<quint16>(p)), p);
            }
        } else {
            // At 32 bits the step is 4 and the fourth byte stays untouched.
            const int step = bits / 8;
            for (qint32 x = 0; x < width; ++x) {
                uint8_t* p = line + step * x; // blue, green, red
                RedEyePixel(p[2], p[1], p[0]);
            }
        }
    }
    return true;
}

QPointF FitAspect(QPointF start, QPointF p, double ratio)
{
    const double dx = p.x() - start.x(), dy = p.y() - start.y();
    if (std::abs(dy) <= 0.0001 || !(ratio > 0))
        return p;
    // With ratio 1.5, a drag of 100 by 40 has q 2.5 and is cut to 60 by 40; one of 30 by 40 has q
    // 0.75 and becomes 30 by 20. The signs keep the side of start the mouse went to.
    const double q = std::abs(dx / dy);
    if (q > ratio)
        p.setX(start.x() + (dx < 0 ? -1 : 1) * std::abs(dy) * ratio);
    else if (q < ratio)
        p.setY(start.y() + (dy < 0 ? -1 : 1) * std::abs(dx) / ratio);
    return p;
}

double RangeRatio(int width, int height, int lo, int hi, int defaultSide)
{
    // Each side falls back alone: a standby range of 240 by 0 counts as 240 by 120, ratio 2.
    const int w = width >= lo && width <= hi ? width : defaultSide;
    const int h = height >= lo && height <= hi ? height : defaultSide;
    return double(w) / double(h);
}

double StandbyRatio(int keitaiW, int keitaiH)
{
    return RangeRatio(keitaiW, keitaiH, 10, 1000, 120);
}

double IconRatio(int iconW, int iconH)
{
    return RangeRatio(iconW, iconH, 10, 255, 32);
}

QRect DragBox(QPoint start, QPoint end)
{
    // Both corners belong to the box, so a click without movement gives one pixel by one.
    return QRect(QPoint(std::min(start.x(), end.x()), std::min(start.y(), end.y())),
        QPoint(std::max(start.x(), end.x()), std::max(start.y(), end.y())));
}

ArrowDrag ArrowFromDrag(QPoint start, QPoint end)
{
    ArrowDrag a;
    a.window = DragBox(start, end).adjusted(-8, -8, 8, 8);
    // Equal coordinates count as right and below, so a mere click gives direction 4. From (50, 50)
    // to (20, 80) the result is 3, with a window from (12, 42) to (58, 88).
    const bool right = end.x() >= start.x();
    const bool below = end.y() >= start.y();
    a.direction = right ? (below ? 4 : 2) : (below ? 3 : 1);
    return a;
}

QString ProgressPrompt(int busyCode, int percent)
{
    if (percent >= 100)
        return QString();
    const char* text = nullptr;
    switch (busyCode) {
    case 4:
        text = "画像の選択した範囲をコピー中です。(%1％)";
        break;
    case 7:
        text = "線を描画しています。(%1％)";
        break;
    case 8:
        text = "楕円を描画しています。(%1％)";
        break;
    case 9:
        text = "長方形を描画しています。(%1％)";
        break;
    case 10:
        text = "反転中です。(%1％)";
        break;
    case 11:
        text = "画像の選択した範囲を赤目修整中です。(%1％)";
        break;
    case 12:
        text = "画像の選択した範囲にモザイクをかけています。(%1％)";
        break;
    case 37:
        text = "画像をロード中です。(%1％)";
        break;
    default:
        return QString();
    }
    return QString::fromUtf8(text).arg(percent);
}
