#pragma once
// The small marks drawn over thumbnails (their pictures are the program's own):
// icon 137 on a thumbnail that stands for an item other than a picture, 193 on an
// encrypted item shown by its type icon, 229 the type icon of a file whose type has
// none, and the six favourite marks.
#include <QPoint>

class QPainter;

enum ThumbIconId : int {
    kThumbIconNotPicture = 137,
    kThumbIconEncrypted = 193,
    kThumbIconDefaultType = 229,
};

// Draws one of the icons at 32 x 32 with its top-left corner at `at`.
void DrawThumbIcon(QPainter* painter, int iconId, const QPoint& at);
// Draws favourite mark i (0 to 5) at 13 x 13.
void DrawTagMark(QPainter* painter, int index, const QPoint& at);
