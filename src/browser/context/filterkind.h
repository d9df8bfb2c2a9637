#pragma once
// The kind mask with which menus, bars and commands ask the data pane which kinds
// of items are selected, and the count it answers.
#include <vector>

struct ItemEntry;

enum FilterKindMask : unsigned {
    FK_STOP_AT_ONE = 0x1,
    FK_STOP_AT_TWO = 0x2,
    FK_TEXT = 0x10, // ItemType 2
    FK_WEB = 0x20, // 3
    FK_DOCUMENT = 0x40, // 4
    FK_PICTURE = 0x80, // 5
    FK_VIDEO = 0x100, // 6
    FK_SOUND = 0x200, // 7
    FK_OTHER = 0x400, // 0
    FK_PDF = 0x800, // 8
    FK_ENCRYPTED = 0x1000, // ExtFlag bit 0, whatever the type
    FK_PRINTABLE = 0x10000000,
    FK_ALL_KINDS = 0x1FF0,
    FK_ANY_ONE = 0x1FF1,
    FK_ANY_TWO = 0x1FF2,
    FK_ONE_PICTURE = 0x81,
    FK_ONE_VIDEO = 0x101,
};

// Counts the entries that match the mask, in the order given; a null entry never
// matches. `printable` answers the printability of an entry when the mask asks.
template <class Printable>
int CountSelectedOfKind(const std::vector<const ItemEntry*>& entries, unsigned mask, Printable printable);

// Whether one entry's kind is in the mask (stacks and unknown types never are).
bool MatchesKind(const ItemEntry& entry, unsigned mask);

template <class Printable>
int CountSelectedOfKind(const std::vector<const ItemEntry*>& entries, unsigned mask, Printable printable)
{
    int count = 0;
    for (const ItemEntry* e : entries) {
        if (!e || !MatchesKind(*e, mask))
            continue;
        if ((mask & FK_PRINTABLE) && !printable(*e))
            continue;
        ++count;
        if ((mask & FK_STOP_AT_ONE) && count >= 1)
            break;
        if ((mask & FK_STOP_AT_TWO) && count >= 2)
            break;
    }
    return count;
}
