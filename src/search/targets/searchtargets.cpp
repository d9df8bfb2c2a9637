/*
 * Steps through a search's work items and, separately, turns an item into the path of its picture
 * file.
 */
#include "search/targets/searchtargets.h"

#include "store/db/dbdatabase.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/itempath.h"
#include "store/records/records.h"

bool VisitSearchWorkItems(CdbDatabase& db, const std::function<bool(ItemData&)>& visit)
{
    bool read = true;
    for (;;) {
        ItemData item;
        bool atEnd = false;
        if (!db.NextSearchWorkItem(item, atEnd)) {
            read = false;
            break;
        }
        // The end is tested first, so visit is not called once the walk has run out; a stop by the
        // visitor still returns true.
        if (atEnd || !visit(item))
            break;
    }
    (void)db.EndSearchWorkItems(); // closing a read cursor has nothing to report
    return read;
}

bool SearchTargetPicture(const ItemData& item, QString* path)
{
    path->clear();
    QString folder;
    // Type and flag are tested first, which spares other items the folder lookup.
    if (item.ItemType != IT_PICTURE || (item.ExtFlag & 1) != 0
        || !g_DesktopManager.GetFolderDirByNo(item.FolderNo, &folder, false))
        return false;
    *path = ItemFilePath(folder, item);
    return true;
}
