/*
 * Turns a client size and two remembered separator positions into the rectangles of the panes. The
 * caller passes ThumbnailRowHeight's result in as the row height, so the horizontal separator
 * snaps to whole thumbnail rows.
 */
#include "browser/mainview/panelayout.h"

#include <QtGlobal>

int ThumbnailRowHeight(
    int displayMode, bool title, bool comment, bool dateTime, bool imageSize, bool tagIcons)
{
    if (displayMode == 2)
        return title ? 89 : 71;
    if (displayMode == 3)
        return title ? 105 : 87;
    return (title ? 119 : 101) + (comment ? 60 : 0) + (dateTime ? 16 : 0) + (imageSize ? 16 : 0)
        + (tagIcons ? 20 : 0);
}

PaneLayout ComputePaneLayout(const PaneLayoutInput& in)
{
    PaneLayout out;
    out.separatePos1 = in.separatePos1;
    out.separatePos2 = in.separatePos2;
    if (in.separatePos1 == 0 || in.cx == 0 || in.cy == 0)
        return out;
    out.placed = true;
    const int oldPos = in.separatePos2;
    // The lower bound is applied last and wins in a narrow client: cx = 200 gives 0 here and then
    // 16.
    int pos1 = qMin(in.separatePos1, in.cx - 200);
    pos1 = qMax(pos1, 16);
    const int h = qMax(1, in.rowHeight);
    // Rows that fit above the old separator, halves rounded up.
    const int rows = ((oldPos - 10) * 2 + h) / (2 * h);
    int pos2;
    if (in.previewShown) {
        // With oldPos 227 and h 101, rows is 535 / 202 = 2 and pos2 becomes 218; feeding 218 back
        // gives 218 again, so repeated layouts don't drift.
        pos2 = rows * h + 16 + (in.wideLayout ? in.scrollBarHeight : 0);
        if (pos2 <= 18)
            pos2 = 16;
        else if (in.windowHeight - oldPos <= 16)
            pos2 = in.windowHeight - 16;
    } else {
        pos2 = in.windowHeight;
    }
    if (in.itemsEmpty && !in.keepPosition)
        pos2 = in.savedPos2;
    out.separatePos1 = pos1;
    out.separatePos2 = pos2;

    out.tabPane = QRect(8, 8, pos1 - 10, in.cy - 16);
    if (in.sourceImageShown) {
        // The tab pane ends 17 pixels above the source picture, which ends 8 above the client's
        // bottom.
        out.tabPane.setHeight(in.cy - pos1 - 31);
        out.sourceImagePane = QRect(8, in.cy - pos1 - 6, pos1 - 10, pos1 - 2);
    }
    const int right = in.cx - 8 - (pos1 + 2);
    out.dataPane = QRect(pos1 + 2, 8, right, pos2 - 10);
    out.previewPane = QRect(pos1 + 2, pos2 + 2, right, in.cy - 8 - (pos2 + 2));
    return out;
}
