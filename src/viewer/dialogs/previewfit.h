#pragma once
// The preview of a part of the picture in the trimming and mosaic dialogs:
// reduced into the preview's area keeping its proportions, never enlarged.
#include <QSize>

QSize FitPreview(QSize client, QSize display);
