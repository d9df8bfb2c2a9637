#pragma once
// Draws every annotation stored for an item of the open album into a picture,
// in the stored order, at the picture's own scale or, for a reduced copy of the
// picture, at the copy's.
#include <QtGlobal>

class CLead;

void BurnInAnnotations(CLead* image, qint32 itemNo, float scale = 1.0f);
