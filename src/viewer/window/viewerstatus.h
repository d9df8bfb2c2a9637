#pragma once
// The viewer's texts in the main frame's status bar, when the frame is there.
#include <QString>

void ShowViewerStatus(int pane, const QString& text);
