#pragma once
// The picture of an item in the property and comment dialogs: a child with the
// id 2000 in the dialog's preview area, the picture shrunk with its proportions
// kept until it fits (never enlarged) and centred in the area.
#include <QImage>
#include <QSize>

class QLabel;
class QWidget;

// The shown size of a w x h picture in an area of aw x ah.
QSize FitPreviewSize(int w, int h, int aw, int ah);
// Shows the picture in the area; a null picture shows nothing. The child.
QLabel* PlaceItemPreview(QWidget* area, const QImage& picture);
// Takes the picture away and destroys the child.
void ReleaseItemPreview(QWidget* area);
