/*
 * Fills a rectangle either with Qt's linear gradient or with flat bands whose colours MulDiv
 * interpolates in whole numbers.
 */
#include "shell/mainframe/paintgradient.h"

#include <QLinearGradient>
#include <QPainter>

namespace {

// Rounded a*b/c, as the banded fallback computes each step.
int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    // The product is taken in 64 bits so that it can't overflow; half of c, added away from zero,
    // rounds -5/2 to -3.
    const long long p = static_cast<long long>(a) * b;
    const long long half = (c > 0 ? c : -c) / 2;
    return static_cast<int>((p >= 0 ? p + half : p - half) / c);
}

} // namespace

void PaintGradient(QPainter& painter, const QRect& rect, const QColor& top, const QColor& bottom, bool banded)
{
    if (rect.isEmpty())
        return;
    if (!banded) {
        QLinearGradient g(rect.topLeft(), rect.bottomLeft());
        g.setColorAt(0, top);
        g.setColorAt(1, bottom);
        painter.fillRect(rect, g);
        return;
    }
    painter.fillRect(rect, bottom);
    const int h = rect.height();
    if (h < 2)
        return;
    for (int y = 0; y <= h - 2; y += 2) {
        // For a height of 6, d is 4, and a channel going from 0 to 100 gets 0, 50 and 100 at y 0,
        // 2 and 4. A height of 2 makes d 0, and the one band takes the top colour.
        const int d = h - 2;
        auto step = [&](int a, int b) { return d == 0 ? a : a + MulDiv(b - a, y, d); };
        const QColor c(step(top.red(), bottom.red()), step(top.green(), bottom.green()),
            step(top.blue(), bottom.blue()));
        painter.fillRect(QRect(rect.left(), rect.top() + y, rect.width(), 2), c);
    }
}
