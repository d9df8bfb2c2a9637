#pragma once
// The favourites search over the open album: the items that carry the chosen
// favourite marks become the album's search hits.
#include <QtGlobal>

class CdbDatabase;

// Whether an item whose ExtFlag is extFlag is a hit for the chosen tags (bits
// 0x10 to 0x200): with matchAll every chosen tag, at least one tag chosen;
// otherwise any one of them.
bool IsFavoriteHit(quint32 extFlag, quint32 chosenTags, bool matchAll);

namespace itemops {

enum class FavoriteHits {
    // The album's folders or its favourite items cannot be read: no search ran.
    NotRun,
    // Every hit is recorded.
    Recorded,
    // The list broke off: the hits recorded so far stand.
    Partial,
};

// Records the hits among the items of every folder of the album as its search
// hits.
FavoriteHits RecordFavoriteHits(CdbDatabase& db, quint32 chosenTags, bool matchAll);

} // namespace itemops
