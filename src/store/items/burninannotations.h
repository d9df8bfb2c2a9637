#pragma once
// Draws every annotation stored for an item of the open album into a picture,
// in the stored order and at the picture's own scale.
#include <QtGlobal>

class CLead;

void BurnInAnnotations(CLead* image, qint32 itemNo);
