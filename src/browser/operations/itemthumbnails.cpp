/*
 * Takes the item numbers in order, rereads each row and folder from the album, renders a thumbnail
 * from the file and swaps it for the stored one in a guarded transaction of its own.
 */
#include "browser/operations/itemthumbnails.h"

#include "pipeline/thumbnails/itemthumbnail.h"
#include "store/db/dbdatabase.h"
#include "store/files/itempath.h"

namespace itemops {

ItemChanges RemakeThumbnails(
    const AlbumAccess& album, const std::vector<qint32>& itemNos, const ThumbnailStep& step)
{
    ItemChanges out;
    CdbDatabase& db = album.db;
    for (size_t done = 0; done < itemNos.size(); ++done) {
        ItemData item;
        item.ItemNo = itemNos[done];
        QString dir;
        if (!db.GetItem(item) || !album.folderDir(item.FolderNo, &dir)) {
            out.failed.append(item.ItemNo);
            out.stopped = out.IsEmpty();
            break;
        }
        // Listed before the thumbnail is tried, so an item whose thumbnail fails is in both
        // changed and failed.
        out.changed.push_back(item);
        ThumbData thumb;
        thumb.ItemNo = item.ItemNo;
        // The old row goes only together with the new one's arrival.
        if (MakeItemThumbnail(2, &thumb, item, ItemFilePath(dir, item), 0.0, false, &db)
            && thumb.ItemNo == item.ItemNo
            && db.GuardedTrans([&] { return db.DeleteThumbnail(item.ItemNo) && db.AddThumbnail(thumb); }))
            out.pictureChanged.append(item.ItemNo);
        else
            out.failed.append(item.ItemNo);
        // The count includes items whose thumbnail failed: after index 2 step gets 3.
        if (step && !step(int(done) + 1))
            break;
    }
    return out;
}

} // namespace itemops
