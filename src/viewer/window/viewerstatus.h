#pragma once
// The viewer's texts in the main frame's status bar, when the frame is there.
#include <QString>

void ShowViewerStatus(int pane, const QString& text);

class QPoint;
// The full-screen tool bar: shown again (when the frame is in full screen and
// the bar is hidden); hidden unless the point (screen) lies on it. true when
// the bar was hidden.
void ShowFullScreenBarAgain();
bool HideFullScreenBarUnlessUnder(const QPoint& global);
