#pragma once
// The orders the thumbnail view sorts its cells by, and the album database's
// sort mask of each; the card maker's tree takes the browser's order from them.
// And what a search result shows: its own order and the items that reach the
// threshold of its bar.
#include <QtGlobal>

class CdbDatabase;

// Sort kinds of the view (Relayout's first argument).
enum ThumbSortKind : int {
    TS_NONE = 0,
    TS_TITLE_UP = 1,
    TS_TITLE_DOWN = 2,
    TS_DATE_OLD = 7,
    TS_DATE_NEW = 8,
    TS_VISUAL = 9,
    TS_SIMILARITY = 10,
    TS_STRENGTH = 11,
    TS_CURRENT = 32,
};
// A sort kind as the view orders by it (3 to 6 are the list's column sorts).
int NormaliseThumbSort(int kind);
// The album database's sort mask of a normalised kind (0 for none).
int ThumbSortMask(int kind);

// The order in force for kind 32: the last sort chosen, but a similar-image
// search result (search kind 2) is ordered by similarity and a blur search
// result (3) by strength.
int ThumbSortInForce(int lastSort, bool searchResult, int searchKind);
// Whether the item is shown: a similar-image search result shows the items at
// or above the similarity bar's percentage, a blur search result those at or
// above the strength bar's value; every other item is shown.
bool ShowsSearchItem(
    CdbDatabase& db, qint32 itemNo, bool searchResult, int searchKind, int similarity, int strength);
