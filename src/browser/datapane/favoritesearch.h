#pragma once
// The test of one item in the favourites search.
#include <QtGlobal>

// Whether an item whose ExtFlag is extFlag is a hit for the chosen tags (bits
// 0x10 to 0x200): with matchAll every chosen tag, at least one tag chosen;
// otherwise any one of them.
bool IsFavoriteHit(quint32 extFlag, quint32 chosenTags, bool matchAll);
