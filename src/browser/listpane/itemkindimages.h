#pragma once
// The small images of the item kinds that lists of items show before a title,
// by image number (0 stack, 1 text, 2 web page or mail, 4 picture, 7 PDF, 8
// other, 9 document, 10 spreadsheet).
#include <QIcon>

// The image of that number; an empty icon for a number outside 0 to 10.
QIcon ItemKindImage(int image);
