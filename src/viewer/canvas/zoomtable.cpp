/*
 * Turns zoom steps into per mille scales and picks the step that suits a picture and a client
 * area. The fit functions share one search, run along the width or the height, and the whole fit
 * takes the smaller result. A step up or down is judged by the picture's scaled sides. Nothing is
 * stored between calls.
 */
#include "viewer/canvas/zoomtable.h"

#include <algorithm>

int ZoomStepToPermille(int step)
{
    if (step >= 1 && step <= 40)
        return 50 * step;
    if (step >= 41 && step <= 50)
        return 2000 + 100 * (step - 40);
    if (step >= 51 && step <= 55)
        return 3000 + 200 * (step - 50);
    switch (step) {
    case 56:
        return 4500;
    case 57:
        return 5000;
    case 58:
        return 6000;
    case 59:
        return 7000;
    case 60:
        return 8000;
    default:
        return 50;
    }
}

int ScaledSide(int side, int permille)
{
    // The product is made in 64 bits, since a large side times 8000 can pass the int range.
    return int(qint64(side) * permille / 1000);
}

namespace {
// The fit along one direction: `along` the sides in that direction, `across`
// the other direction's.
int FitAlong(int clientAlong, int clientAcross, int pictureAlong, int pictureAcross, int bar)
{
    int step = kZoomStepMax;
    // Searches down from the largest step; the smallest is returned untested, so even a huge
    // picture gets a step.
    while (clientAlong < ScaledSide(pictureAlong, ZoomStepToPermille(step))) {
        if (--step <= kZoomStepMin)
            return kZoomStepMin;
    }
    const int z = ZoomStepToPermille(step);
    if (clientAcross >= ScaledSide(pictureAcross, z))
        return step;
    // The other direction will scroll: its bar takes room in this one.
    if (clientAlong - bar >= ScaledSide(pictureAlong, z))
        return step;
    // Client 800x600, picture 1000x1000, bar 16: step 16 gives 800, too tall for 600, and 784 is
    // left, so 15.
    return std::max(kZoomStepMin, step - 1);
}
} // namespace

int FitWidthStep(QSize client, QSize picture, int bar)
{
    return FitAlong(client.width(), client.height(), picture.width(), picture.height(), bar);
}

int FitHeightStep(QSize client, QSize picture, int bar)
{
    return FitAlong(client.height(), client.width(), picture.height(), picture.width(), bar);
}

int FitWholeStep(QSize client, QSize picture, int bar)
{
    return std::min(FitWidthStep(client, picture, bar), FitHeightStep(client, picture, bar));
}

int StepZoomResult(int current, int delta, QSize picture)
{
    const int next = std::clamp(current + delta, kZoomStepMin, kZoomStepMax);
    if (next == current)
        return current;
    const int z = ZoomStepToPermille(next);
    const int w = ScaledSide(picture.width(), z);
    const int h = ScaledSide(picture.height(), z);
    // Only shrinking is refused here, so a picture already tiny can still be enlarged.
    if ((w <= 32 || h <= 32) && next < current && next != kZoomStepActual)
        return current;
    if ((w >= 32768 || h >= 32768) && next >= current && next != kZoomStepActual)
        return current;
    return next;
}
