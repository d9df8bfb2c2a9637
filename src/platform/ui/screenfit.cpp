/*
 * Shrinks a top-level window that exceeds its screen's free area, then moves it inside. Sizes are
 * worked out without the frame, positions with it.
 */
#include "platform/ui/screenfit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

void FitWindowToScreen(QWidget* window)
{
    if (!window || !window->isWindow())
        return;
    const QScreen* screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The window manager's frame, where it is known already.
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    const int extraWidth = std::max(0, frame.width() - inner.width());
    const int extraHeight = std::max(0, frame.height() - inner.height());
    const QSize room(area.width() - extraWidth, area.height() - extraHeight);
    QSize size = inner.size();
    if (size.width() > room.width() || size.height() > room.height()) {
        // The minimum size is applied last and wins: with room for 1280x690, a 1400x900 window
        // whose minimum is 600x750 becomes 1280x750.
        size = size.boundedTo(room).expandedTo(window->minimumSize());
        window->resize(size);
    }
    const int width = size.width() + extraWidth;
    const int height = size.height() + extraHeight;
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires; a window still too wide lines up with the left edge.
    const int x
        = std::clamp(frame.x(), area.left(), std::max(area.left(), area.left() + area.width() - width));
    const int y
        = std::clamp(frame.y(), area.top(), std::max(area.top(), area.top() + area.height() - height));
    if (x != frame.x() || y != frame.y())
        window->move(x, y);
}
