#pragma once
// Keeps a top-level window on its screen: a window laid out for a larger screen
// (or placed from settings saved on one) would reach below the bottom edge,
// where its buttons cannot be reached.
class QWidget;

// Shrinks the window to the free area of its screen (the screen without panels
// and docks) when it is larger, as far as its minimum size allows, and moves it
// so that its frame lies inside that area.
void FitWindowToScreen(QWidget* window);
