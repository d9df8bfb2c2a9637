#pragma once
// The main view's movie player around the tree's work on folders: a video file
// that the player holds open cannot be moved away, so the player lets it go
// first, and the video is shown again when the work left it where it was.
#include "browser/mainview/mainview.h"
#include "browser/preview/previewpane.h"
#include "store/desktop/desktopmanager.h"
#include "store/services/movieplayer.h"

#include <QWidget>

// The frame's main view; null while there is none (tests of the tree alone).
inline CMainView* TreeMainView()
{
    return dynamic_cast<CMainView*>(MainFrame().GetMainView());
}

// Closes and hides the player; the index of the video the preview showed, -1
// when it showed none.
inline int CloseTreeMoviePlayer()
{
    CMainView* view = TreeMainView();
    CPreviewPane* preview = view ? view->Preview() : nullptr;
    if (!preview)
        return -1;
    const int index = preview->GetCurrentItemIndex();
    preview->Movie().Close();
    if (QWidget* player = preview->Movie().Widget())
        player->hide();
    const ItemEntry* entry = index >= 0 ? g_ItemArray.GetAt(index) : nullptr;
    return entry && entry->Item.ItemType == IT_VIDEO ? index : -1;
}

// Shows the video of that index again (nothing for -1).
inline void ReshowTreeVideo(int index)
{
    CMainView* view = TreeMainView();
    if (index >= 0 && view && view->Preview() && index < g_ItemArray.GetSize())
        view->Preview()->SelectItem(true, index);
}
