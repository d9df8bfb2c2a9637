#pragma once
// What the skinned bars ask of the frame: its gradient and its edge colours.
#include <QColor>
#include <QRect>

class QPainter;

class ISkinPainter
{
public:
    virtual ~ISkinPainter() = default;
    // Invalid colours mean the frame's two gradient colours.
    virtual void PaintGradient(
        QPainter& painter, const QRect& rect, const QColor& top = QColor(), const QColor& bottom = QColor())
        = 0;
    virtual QColor BarLight() const = 0;
    virtual QColor BarShadow() const = 0;
};
