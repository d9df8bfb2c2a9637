#pragma once
// The canvas's zoom steps and the fit rules, apart from any window.
#include <QSize>

// Steps run from 1 to 60; step 20 is 1000 per mille (actual size).
inline constexpr int kZoomStepMin = 1;
inline constexpr int kZoomStepMax = 60;
inline constexpr int kZoomStepActual = 20;

// Per mille of a step: 50 x n up to step 40, then 100 more a step to 3000, 200
// more a step to 4000, then 4500, 5000, 6000, 7000 and 8000. Other steps 50.
int ZoomStepToPermille(int step);
// A side at a per mille, in whole pixels (truncated).
int ScaledSide(int side, int permille);

// The step that fits the picture's width, height or whole into the client area;
// bar is the scroll bar's thickness that the other direction may need.
int FitWidthStep(QSize client, QSize picture, int bar);
int FitHeightStep(QSize client, QSize picture, int bar);
int FitWholeStep(QSize client, QSize picture, int bar);

// The outcome of a step of the zoom from `current` by delta for a picture.
// Returns the new step, or `current` when the step is refused (no change, or
// the picture would become 32 pixels or less, or 32768 or more, on a side;
// actual size is always allowed).
int StepZoomResult(int current, int delta, QSize picture);
