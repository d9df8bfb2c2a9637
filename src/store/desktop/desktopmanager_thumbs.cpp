// Replacing an item's thumbnail and cell-position rows. The delete and the add
// run in one transaction, so a failed add never leaves the item without the row
// it had.
#include "store/desktop/desktopmanager.h"

void CDesktopManager::StoreThumbnail(CdbDatabase* db, const ThumbData& thumb)
{
    if (thumb.ItemNo == -1)
        return;
    // A failure is reported through the database's error text only: the row is
    // optional to every caller, and the transaction keeps the old row then.
    (void)db->GuardedTrans([&] { return db->DeleteThumbnail(thumb.ItemNo) && db->AddThumbnail(thumb); });
}

void CDesktopManager::StoreThumbPos(CdbDatabase* db, const ThumbPosData& pos)
{
    if (pos.ItemNo == -1)
        return;
    // A failure is reported through the database's error text only: the row is
    // optional to every caller, and the transaction keeps the old row then.
    (void)db->GuardedTrans([&] { return db->DeleteThumbPos(pos.ItemNo) && db->AddThumbPos(pos); });
}

void CDesktopManager::ResetThumbPos(CdbDatabase* db, ThumbPosData pos)
{
    if (pos.ItemNo == -1)
        return;
    pos.ThumbPosX = 0;
    pos.ThumbPosY = 0;
    StoreThumbPos(db, pos);
}
