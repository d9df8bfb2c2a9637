#pragma once
// The look of the skinned bars' buttons: no system button face, a thin raised
// frame around the hot button and a sunken one around a pressed or checked
// button, in the frame's light and shadow colours. Bar panels are left to the
// bars, which paint the gradient themselves.
#include <QProxyStyle>

class ISkinPainter;

class CSkinStyle : public QProxyStyle
{
public:
    explicit CSkinStyle(ISkinPainter& painter);
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* p,
        const QWidget* widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* p,
        const QWidget* widget) const override;

private:
    ISkinPainter& m_painter;
};

// Draws a one-pixel 3-D frame: `topLeft` on the top and left edges, `bottomRight`
// on the others.
void Draw3dRect(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight);
