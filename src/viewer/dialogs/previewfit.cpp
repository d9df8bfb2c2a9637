/*
 * Shrinks a size in proportion to fit an area, without enlarging it.
 */
#include "viewer/dialogs/previewfit.h"

QSize FitPreview(QSize client, QSize display)
{
    qint64 w = display.width(), h = display.height();
    const qint64 cw = client.width(), ch = client.height();
    if (w <= 0 || h <= 0 || cw <= 0 || ch <= 0)
        return display;
    if (w > cw) {
        h = h * cw / w;
        w = cw;
    }
    if (h > ch) {
        w = w * ch / h;
        h = ch;
    }
    // A very thin picture, such as 5000x1, would otherwise round to 0 high.
    return QSize(int(std::max<qint64>(w, 1)), int(std::max<qint64>(h, 1)));
}
