#pragma once
// Display copies of huge pictures. A picture is held once, at its own depth; what
// a window shows is a copy of the part in view at the size it is shown at. Qt's
// smooth scaling first converts a whole 24-bit picture to 32 bits (a 12000 x
// 9000 photograph: 412 MiB beside its own 309), so the reductions here read the
// picture's rows in place instead.
#include <QImage>
#include <QRect>
#include <QSize>

// Whether a part of that size shown at size is a far reduction of a big part:
// no side enlarged, more than 16 source pixels to each pixel shown and more than
// 2^24 of them (64 MiB at 32 bits). Anything else converts at most that much.
bool FarReduction(const QSize& part, const QSize& size);

// The part of source (any format) at size, as 32-bit pixels (Format_RGB32). A
// far reduction is an AveragedCopy; other sizes convert the part alone and scale
// it as Qt's smooth scaling does. The part is clipped to the picture; a null
// image when nothing is left of it or size is empty.
QImage ReducedCopy(const QImage& source, const QRect& part, const QSize& size);

// The part of source (clipped to it, any format) reduced to size (no side
// enlarged) as 32-bit pixels: each target pixel is the rounded average of the
// source pixels of its area (source pixel i going to target pixel
// floor(i * target / source) on each side), read row by row from the picture as
// it is held. Null when a side would be enlarged or nothing is left.
QImage AveragedCopy(const QImage& source, const QRect& part, const QSize& size);

// The part of source (clipped to it) converted alone to 32-bit pixels, a copy of
// its own; null when nothing is left of it.
QImage PartAsRgb32(const QImage& source, const QRect& part);
