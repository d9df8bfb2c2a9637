#pragma once
// The zoom menu "PreZoom" of the print previews: whole page, page width and
// 200 % down to 25 %, as registered commands over one printing control. The
// commands' rows live as long as the menu; the item of the zoom shown is
// checked.
#include <functional>

class CVSPrinter;
class QMenu;
class QWidget;

enum : int {
    ID_PREZOOM_WHOLEPAGE = 32896,
    ID_PREZOOM_PAGEWIDTH = 32897,
    ID_PREZOOM_200 = 32898,
    ID_PREZOOM_25 = 32905,
};

// The percentage of a command 32898 to 32905 (200, 175 … 25); 0 for the others.
int PreZoomPercent(int id);

// A new menu of the ten commands over the control (the caller owns it, parented
// to parent). chosen runs after a command has set the zoom.
QMenu* MakePreZoomMenu(QWidget* parent, CVSPrinter& control, std::function<void()> chosen = {});
