#pragma once
// Whether the process runs with a window system. Command-line tools, tests of the
// lower layers and code run before the application object exists have none:
// they get no boxes, cursors, clipboard or screens.

// A QApplication: widgets (boxes, dialogs, cursors) can be made.
bool HasWidgetApplication();
// A QGuiApplication or more: clipboard, screens and cursors are there.
bool HasGuiApplication();
