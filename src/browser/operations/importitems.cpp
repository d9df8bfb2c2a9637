#include "browser/operations/importitems.h"

#include "pipeline/transfer/clipboardblock.h"
#include "pipeline/transfer/itemtransfer.h"
#include "store/db/dbdatabase.h"

#include <QSet>
#include <algorithm>

namespace {

// The folder's top-level rows (stacks with their page counts).
std::vector<ItemData> TopLevelRows(CdbDatabase& db, qint32 folderNo)
{
    std::vector<ItemData> rows;
    if (!db.FirstFolderTopItem(folderNo))
        return rows;
    for (;;) {
        ItemData row;
        bool end = false;
        if (!db.NextItem(row, end) || end)
            break;
        rows.push_back(row);
    }
    (void)db.EndItem(); // closing a read cursor
    return rows;
}

// Runs the transfer and returns the folder's top-level items that were not
// there before it.
template <typename Transfer>
ItemChanges NewItemsOf(const AlbumAccess& album, const FolderData& node, Transfer transfer)
{
    QSet<qint32> before;
    for (const ItemData& row : TopLevelRows(album.db, node.FolderNo))
        before.insert(row.ItemNo);
    transfer();
    ItemChanges out;
    for (ItemData& row : TopLevelRows(album.db, node.FolderNo))
        if (!before.contains(row.ItemNo))
            out.inserted.push_back(std::move(row));
    // Item numbers only grow: their order is the order the items were made in.
    std::sort(out.inserted.begin(), out.inserted.end(),
        [](const ItemData& a, const ItemData& b) { return a.ItemNo < b.ItemNo; });
    return out;
}

} // namespace

namespace itemops {

ItemChanges ImportFiles(
    const AlbumAccess& album, const FolderData& node, const QStringList& files, const QPoint* place)
{
    return NewItemsOf(album, node, [&] {
        // The transfer tells the user why it refuses.
        (void)DropFilesOnFolder(
            node, files, false, place != nullptr, place ? place->x() : 0, place ? place->y() : 0, nullptr);
    });
}

ItemChanges PasteItemRecords(
    const AlbumAccess& album, const FolderData& node, const QList<ClipboardItemRecord>& records)
{
    return NewItemsOf(album, node, [&] {
        // Every refusal is told by the transfer.
        (void)DropItemRecordsOnFolder(node, records, false);
    });
}

} // namespace itemops
