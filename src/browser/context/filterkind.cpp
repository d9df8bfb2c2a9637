/*
 * Gives an entry's item type its one kind bit and tests that bit against the caller's mask.
 */
#include "browser/context/filterkind.h"

#include "store/records/records.h"

bool MatchesKind(const ItemEntry& entry, unsigned mask)
{
    const ItemData& item = entry.Item;
    // Tested before the type, so an encrypted picture answers to FK_ENCRYPTED alone: mask 0x80
    // misses it, 0x1000 takes it.
    if (item.ExtFlag & 1)
        return (mask & FK_ENCRYPTED) != 0;
    unsigned bit = 0;
    switch (item.ItemType) {
    case IT_TEXT:
        bit = FK_TEXT;
        break;
    case IT_WEB:
        bit = FK_WEB;
        break;
    case IT_DOCUMENT:
        bit = FK_DOCUMENT;
        break;
    case IT_PICTURE:
        bit = FK_PICTURE;
        break;
    case IT_VIDEO:
        bit = FK_VIDEO;
        break;
    case IT_SOUND:
        bit = FK_SOUND;
        break;
    case IT_OTHER:
        bit = FK_OTHER;
        break;
    case IT_PDF:
        bit = FK_PDF;
        break;
    default:
        return false;
    }
    return (mask & bit) != 0;
}
