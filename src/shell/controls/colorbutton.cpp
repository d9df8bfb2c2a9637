/*
 * Paints the entire button from its colour and state, without the style's drawing. Pressed is
 * tested before focus, so a focused button shows the pressed frame while it is held down.
 */
#include "shell/controls/colorbutton.h"

#include <QPainter>

namespace {

// A one-pixel frame inside r: one colour on the top and left edges, another on the
// bottom and right ones.
void frame(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight)
{
    p.setPen(topLeft);
    p.drawLine(r.left(), r.top(), r.right(), r.top());
    p.drawLine(r.left(), r.top(), r.left(), r.bottom());
    // Drawn second, so this colour also owns the top-right and bottom-left corners.
    p.setPen(bottomRight);
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
}

} // namespace

CColorButton::CColorButton(QWidget* parent)
    : QPushButton(parent)
{
}

void CColorButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QRect r = rect();
    p.fillRect(r, m_color);
    const QColor black(0, 0, 0), grey(0x80, 0x80, 0x80);
    if (isDown()) {
        frame(p, r, black, black);
        frame(p, r.adjusted(1, 1, -1, -1), grey, grey);
    } else if (hasFocus()) {
        frame(p, r, black, black);
        // Only the right and bottom edges move in, so the top and left lines are redrawn in place
        // while the others thicken: three pixels here, one at the top and left.
        r.adjust(0, 0, -1, -1);
        frame(p, r, black, black);
        r.adjust(0, 0, -1, -1);
        frame(p, r, black, grey);
    } else {
        frame(p, r, Qt::white, QColor(0x40, 0x40, 0x40));
        r.adjust(0, 0, -1, -1);
        frame(p, r, Qt::white, grey);
    }
}
