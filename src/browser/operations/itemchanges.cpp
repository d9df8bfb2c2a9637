#include "browser/operations/itemchanges.h"

#include "platform/ui/messagebox.h"
#include "store/db/dbdatabase.h"
#include "store/desktop/desktopmanager.h"
#include "store/records/itemptrarray.h"

#include <algorithm>

AlbumAccess CurrentAlbumAccess(bool prompt)
{
    return AlbumAccess{g_DesktopManager.m_db, [prompt](qint32 folderNo, QString* dir) {
                           if (!g_DesktopManager.GetFolderDirByNo(folderNo, dir, prompt))
                               return false;
                           if (!dir->endsWith(u'/'))
                               *dir += u'/';
                           return true;
                       }};
}

ItemMessage BatchLostMessage(const CdbDatabase& db, const QString& caption)
{
    return {QStringLiteral("アルバムへの書き込みに失敗したため、変更は行われませんでした。\n%1")
                .arg(db.m_strError),
        caption, MB_OK | MB_ICONEXCLAMATION};
}

void ApplyItemChanges(CItemPtrArray& items, const ItemChanges& changes)
{
    for (const ItemData& row : changes.changed) {
        const int at = items.IndexOfItemNo(row.ItemNo);
        if (at < 0)
            continue;
        items.GetAt(at)->Item = row;
        const QList<int> roles = changes.pictureChanged.contains(row.ItemNo)
            ? QList<int>{}
            : QList<int>{Qt::DisplayRole, CItemPtrArray::CommentRole};
        items.EntryChanged(at, roles);
    }
    for (const qint32 no : changes.pictureChanged) {
        const bool rowToo = std::any_of(changes.changed.begin(), changes.changed.end(),
            [no](const ItemData& row) { return row.ItemNo == no; });
        if (!rowToo)
            items.ItemChanged(no, {CItemPtrArray::ThumbnailRole});
    }
    if (!changes.removed.isEmpty())
        items.RemoveIndices(items.IndicesOfItemNos(changes.removed));
    for (const ItemData& row : changes.inserted) {
        auto entry = std::make_unique<ItemEntry>();
        entry->Item = row;
        items.SetAtGrow(items.GetSize(), std::move(entry));
    }
}
