#pragma once
// Thumbnails made again from the items' files: each item's row is read anew and
// its stored thumbnail replaced by one made from the file as it is now.
#include "browser/operations/itemchanges.h"

#include <functional>

namespace itemops {

// Called after each item with how many are done; false stops the run there.
using ThumbnailStep = std::function<bool(int done)>;

// changed: the items' rows as stored now; pictureChanged: the items whose
// thumbnail was replaced. An item whose thumbnail cannot be made (its file
// unreadable) or stored keeps its old one and is in failed; the run goes on.
// An item whose row or folder cannot be reached ends the run (in failed too);
// stopped when that happened before any change.
ItemChanges RemakeThumbnails(
    const AlbumAccess& album, const std::vector<qint32>& itemNos, const ThumbnailStep& step = {});

} // namespace itemops
