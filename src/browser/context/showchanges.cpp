#include "browser/context/showchanges.h"

#include "browser/context/browsercontext.h"
#include "store/records/itemptrarray.h"

#include <algorithm>

void ShowItemChanges(CBrowserContext& context, const ItemChanges& changes)
{
    const qint32 current = context.CurrentItemNo();
    const bool touched = current != 0
        && (changes.pictureChanged.contains(current)
            || std::any_of(changes.changed.begin(), changes.changed.end(),
                [current](const ItemData& row) { return row.ItemNo == current; }));
    ApplyItemChanges(context.Items(), changes);
    if (touched) {
        if (const int index = context.CurrentIndex(); index >= 0)
            context.SetCurrentItem(index, true);
    }
}
