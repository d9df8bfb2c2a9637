#pragma once
// The browser's movie player around the tree's work on folders: a video file
// that the player holds open cannot be moved away, so the player lets it go
// first, and the video is shown again when the work left it where it was. The
// tree reaches the shown items and the preview through the browser it was
// handed (none for a tree standing alone), as every feature above the browser
// does.
#include "browser/context/browsercontext.h"
#include "browser/context/itembrowser.h"
#include "store/records/itemptrarray.h"

// Closes and hides the player; the index of the video the browser showed as
// its current item, -1 when it showed none.
inline int CloseTreeMoviePlayer(IItemBrowser* browser)
{
    if (!browser)
        return -1;
    const CBrowserContext& context = browser->Context();
    const int index = context.CurrentIndex();
    browser->ReleasePreviewMovie();
    const ItemEntry* entry = index >= 0 ? context.Items().GetAt(index) : nullptr;
    return entry && entry->Item.ItemType == IT_VIDEO ? index : -1;
}

// Shows the video of that index again (nothing for -1).
inline void ReshowTreeVideo(IItemBrowser* browser, int index)
{
    if (!browser)
        return;
    CBrowserContext& context = browser->Context();
    if (const ItemEntry* entry = context.Items().GetAt(index))
        context.ShowItem(entry->Item.ItemNo);
}
