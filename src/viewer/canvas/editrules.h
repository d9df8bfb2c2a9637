#pragma once
// The editor's rules that need no window: the red-eye pixel rule over a packed
// bitmap, the aspect fit of the standby-image and icon ranges, the ratios those
// ranges keep, the arrow an annotation drag makes and the progress prompts.
#include <QByteArray>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QString>
#include <cstdint>

// One pixel of 8-bit levels: the red becomes the green when the red stands out
// from both other channels as an eye lit by a flash does. The differences are
// signed: a bluish or greenish pixel is never taken for a red one.
void RedEyePixel(uint8_t& red, uint8_t green, uint8_t blue);
// One 5-5-5 pixel (red in the high bits, the top bit kept), the same rule on
// 5-bit levels with 4 and 9 for 32 and 72.
uint16_t RedEyePixel16(uint16_t pixel);
// Every pixel of a packed device-independent bitmap (header, palette or masks,
// rows padded to 4 bytes) of 16, 24 or 32 bits, in place. false for another
// depth or a bitmap too short for its header.
bool RedEyeCorrectDib(QByteArray& dib);

// The point of a range dragged from start to p that keeps width : height =
// ratio, the largest such rectangle inside the dragged one, anchored at start.
QPointF FitAspect(QPointF start, QPointF p, double ratio);
// width / height of a range, each side read from the settings and replaced by
// its default when it lies outside lo..hi (a hand-edited 0 divides nothing).
double RangeRatio(int width, int height, int lo, int hi, int defaultSide);
// The standby-image range (sides 10..1000, default 120) and the icon range
// (10..255, default 32).
double StandbyRatio(int keitaiW, int keitaiH);
double IconRatio(int iconW, int iconH);

// The box of a drag from start to end: the smaller of the two points at its top
// left, the larger at its bottom right, whichever way the mouse went. (A
// normalised QRect would move the edges of a drag left or up by a pixel.)
QRect DragBox(QPoint start, QPoint end);

// The arrow annotation a drag from start to end makes: its window rectangle
// (the two points' box widened by 8 pixels) and its direction, the corner the
// tip lies in: 1 upper left, 2 upper right, 3 lower left, 4 lower right.
struct ArrowDrag {
    QRect window;
    int direction = 4;
};
ArrowDrag ArrowFromDrag(QPoint start, QPoint end);

// The prompt while a long control operation reports its progress: the busy
// operation code (4 copy, 7 line, 8 ellipse, 9 rectangle, 10 invert, 11
// red-eye, 12 mosaic, 37 load) and the percentage; empty at 100 or for no code.
QString ProgressPrompt(int busyCode, int percent);
