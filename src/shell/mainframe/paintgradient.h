#pragma once
// The skin's vertical two-colour gradient, painted over tool bars, dock areas
// and the menu bar.
#include <QColor>
#include <QRect>

class QPainter;

// A smooth gradient from `top` at the top edge to `bottom` at the bottom edge,
// or, when `banded`, the fallback look: the bottom colour, then bands 2 pixels
// high stepping from the top colour (a rectangle under 2 pixels high keeps the
// bottom colour only).
void PaintGradient(
    QPainter& painter, const QRect& rect, const QColor& top, const QColor& bottom, bool banded);
