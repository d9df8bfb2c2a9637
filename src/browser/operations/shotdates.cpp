/*
 * Writes one date into the rows of many items inside a single batch, then into the EXIF side files
 * of the rows that were kept. SetShootingDates reaches folders and side files only through the
 * callbacks of the access it is given, and CurrentShotDateAccess binds those to the global desktop
 * manager. The side files wait for the commit because they are not part of the transaction.
 */
#include "browser/operations/shotdates.h"

#include "store/db/batchtransaction.h"
#include "store/db/dbdatabase.h"
#include "store/desktop/desktopmanager.h"
#include "store/exif/exifupdate.h"
#include "store/sidefiles/sidefiles.h"

namespace itemops {

ShotDateAccess CurrentShotDateAccess()
{
    // Only FolderNo is set before the call; the callbacks read Kind and DesktopNo from the
    // completed record. Each callback keeps its own copy of this lambda, so neither refers to a
    // local of this function after it returns.
    auto folderOf = [](qint32 folderNo) {
        FolderData folder;
        folder.FolderNo = folderNo;
        g_DesktopManager.CompleteFolderData(folder);
        return folder;
    };
    return ShotDateAccess{g_DesktopManager.m_db,
        [folderOf](qint32 folderNo) {
            const FolderData folder = folderOf(folderNo);
            switch (folder.Kind) {
            case NK_LOCAL_ALBUM:
            case NK_LOCAL_FOLDER:
            case NK_NETWORK_ALBUM:
            case NK_NETWORK_FOLDER:
                return g_DesktopManager.GetFolderPath(folder, nullptr, false) == FP_OK;
            case NK_REMOVABLE_ALBUM:
            case NK_REMOVABLE_FOLDER:
                return g_DesktopManager.GetDesktopEntry(NK_REMOVABLE_ALBUM, folder.DesktopNo) != nullptr;
            default:
                return false;
            }
        },
        [folderOf](const ItemData& item) {
            const FolderData folder = folderOf(item.FolderNo);
            (void)SetItemExifDate(g_DesktopManager, AlbumKindOfNode(folder.Kind), folder.DesktopNo, item);
        }};
}

ItemChanges SetShootingDates(
    const ShotDateAccess& album, const std::vector<ItemData>& items, const COleDateTime& date)
{
    ItemChanges out;
    CdbDatabase& db = album.db;
    CBatchTransaction batch(db);
    if (!batch.open()) {
        out.stopped = true;
        out.messages.push_back(BatchLostMessage(db, kShotDatesCaption));
        return out;
    }
    for (const ItemData& given : items) {
        if (!album.datable(given.FolderNo))
            continue;
        ItemData item = given;
        item.ItemDateTime = date;
        if (db.UpdateItem(CdbDatabase::UPD_DATE, item))
            out.changed.push_back(item);
        else
            out.failed.append(item.ItemNo); // its entry keeps what the album holds
        if (!batch.alive())
            break;
    }
    // Until the commit succeeds the rows in changed are provisional. With five items, one refused
    // and the commit lost, failed ends with all five numbers and changed is empty.
    if (!batch.commit()) {
        for (const ItemData& row : out.changed)
            out.failed.append(row.ItemNo);
        out.changed.clear();
        out.messages.push_back(BatchLostMessage(db, kShotDatesCaption));
        return out;
    }
    // The side files follow only dates the album kept.
    if (album.writeExifDate)
        for (const ItemData& row : out.changed)
            album.writeExifDate(row);
    return out;
}

} // namespace itemops
