/*
 * Turns zoom step indexes into percentages and fits a picture to a client area. Zooming in and out
 * walk the same step table from opposite ends, which works because its values rise strictly from 5
 * at index 1 to 800 at index 60.
 */
#include "browser/preview/previewzoom.h"

#include <cmath>

int ZoomStepToPercent(int index)
{
    if (index >= 2 && index <= 20)
        return 10 + (index - 2) * 5;
    if (index >= 21 && index <= 40)
        return 105 + (index - 21) * 5;
    if (index >= 41 && index <= 50)
        return 210 + (index - 41) * 10;
    if (index >= 51 && index <= 55)
        return 320 + (index - 51) * 20;
    switch (index) {
    case 56:
        return 450;
    case 57:
        return 500;
    case 58:
        return 600;
    case 59:
        return 700;
    case 60:
        return 800;
    default:
        return 5;
    }
}

int ZoomInPercent(int percent)
{
    // The zoom need not be a step itself: from 97 the walk passes 95 (index 19) and stops at 100
    // (index 20).
    int index = 1;
    while (index < 60 && ZoomStepToPercent(index) <= percent)
        ++index;
    return ZoomStepToPercent(index);
}

int ZoomOutPercent(int percent)
{
    int index = 60;
    while (index > 1 && ZoomStepToPercent(index) >= percent)
        --index;
    return ZoomStepToPercent(index);
}

PreviewFit FitPictureToPane(int cw, int ch, double iw, double ih, int cap)
{
    PreviewFit fit;
    // Written as negations so that a NaN size is refused as well.
    if (cw <= 0 || ch <= 0 || !(iw >= 1) || !(ih >= 1))
        return fit;
    const int px = int(std::trunc(double(cw) / iw * 100.0));
    const int py = int(std::trunc(double(ch) / ih * 100.0));
    if (py >= px) {
        fit.percent = px;
        fit.scale = double(cw) / iw;
    } else {
        fit.percent = py;
        fit.scale = double(ch) / ih;
    }
    // Percent and scale are capped together, so they keep describing the same zoom.
    if (fit.percent > cap) {
        fit.percent = cap;
        fit.scale = cap / 100.0;
    }
    return fit;
}
