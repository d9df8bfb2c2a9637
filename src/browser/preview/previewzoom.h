#pragma once
// The preview's zoom rules, apart from any window: the table of zoom steps, the
// step in and out from a zoom, and the fit of a picture to a pane.

// The zoom of a step index: 2 to 20 give 10 to 100 in fives, 21 to 40 105 to 200
// in fives, 41 to 50 210 to 300 in tens, 51 to 55 320 to 400 in twenties, then
// 450, 500, 600, 700 and 800 for 56 to 60; any other index 5.
int ZoomStepToPercent(int index);
// The next step above the zoom (800 stays), and the next below it (5 stays).
int ZoomInPercent(int percent);
int ZoomOutPercent(int percent);

struct PreviewFit {
    int percent = 0;
    double scale = 0.0;
};
// The picture (iw x ih) fitted whole into the client (cw x ch): the smaller of the
// two truncated percentages, its exact scale, and no more than cap percent.
// Nothing (0, 0) when either size is empty.
PreviewFit FitPictureToPane(int cw, int ch, double iw, double ih, int cap);
