#pragma once
// Where the main view's panes go for a client size: the two separators and the
// pane rectangles. Pure arithmetic, so every rule is testable without a window.
#include <QRect>

struct PaneLayoutInput {
    int cx = 0, cy = 0; // client size
    int windowHeight = 0; // the view's window height
    int separatePos1 = 230;
    int separatePos2 = 227;
    int savedPos2 = 227; // kept while the preview pane is hidden
    bool previewShown = true;
    bool keepPosition = true;
    bool itemsEmpty = true;
    int rowHeight = 101; // one thumbnail row
    bool wideLayout = false;
    int scrollBarHeight = 16;
    bool sourceImageShown = false; // similar-image results are on show
};

struct PaneLayout {
    bool placed = false; // false: nothing is placed (a zero size)
    int separatePos1 = 0;
    int separatePos2 = 0;
    QRect tabPane, dataPane, previewPane, sourceImagePane;
};

PaneLayout ComputePaneLayout(const PaneLayoutInput& in);

// Height of one thumbnail row for a display mode and the shown parts.
int ThumbnailRowHeight(
    int displayMode, bool title, bool comment, bool dateTime, bool imageSize, bool tagIcons);
