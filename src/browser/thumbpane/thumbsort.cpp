/*
 * Turns sort numbers into the view's own kinds and those into database masks, and lets a search
 * result override the stored sort and hide the items under its threshold.
 */
#include "browser/thumbpane/thumbsort.h"

#include "store/db/dbdatabase.h"

int NormaliseThumbSort(int kind)
{
    switch (kind) {
    case TS_NONE:
    case TS_TITLE_UP:
    case TS_TITLE_DOWN:
    case TS_DATE_OLD:
    case TS_DATE_NEW:
    case TS_VISUAL:
    case TS_SIMILARITY:
    case TS_STRENGTH:
    case TS_CURRENT:
        return kind;
    // Of the list's column sorts only 4 means titles downwards; 3, 5 and 6 fall to the default,
    // titles upwards.
    case 4:
        return TS_TITLE_DOWN;
    default:
        return TS_TITLE_UP;
    }
}

// The bit 0x1000 tells two orders of one key apart: 0x2 is oldest first, 0x1002 newest first.
int ThumbSortMask(int kind)
{
    switch (kind) {
    case TS_TITLE_UP:
        return 0x1;
    case TS_TITLE_DOWN:
        return 0x1001;
    case TS_DATE_OLD:
        return 0x2;
    case TS_DATE_NEW:
        return 0x1002;
    case TS_SIMILARITY:
        return 0x1004;
    case TS_STRENGTH:
        return 0x1008;
    default:
        return 0;
    }
}

int ThumbSortInForce(int lastSort, bool searchResult, int searchKind)
{
    if (searchResult && searchKind == 2)
        return TS_SIMILARITY;
    if (searchResult && searchKind == 3)
        return TS_STRENGTH;
    return lastSort;
}

bool ShowsSearchItem(
    CdbDatabase& db, qint32 itemNo, bool searchResult, int searchKind, int similarity, int strength)
{
    if (searchResult && searchKind == 2)
        return db.IsSimilarHit(itemNo, similarity);
    if (searchResult && searchKind == 3)
        return db.IsBlurHit(itemNo, strength);
    return true;
}
