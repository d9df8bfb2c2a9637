/*
 * Carries the outcome of item operations over to the shown list. Append joins the results of
 * several steps, SettleRunChanges reduces a run's notes to rows read again from the database, and
 * ApplyItemChanges puts them into the list. Settling has to come before applying, because it
 * decides by what the list shows at that moment. Places, messages, failures and the stopped and
 * reload flags are not handled by ApplyItemChanges and remain for its caller.
 */
#include "browser/operations/itemchanges.h"

#include "platform/ui/messagebox.h"
#include "store/db/dbdatabase.h"
#include "store/desktop/desktopmanager.h"
#include "store/records/itemptrarray.h"

#include <algorithm>

AlbumAccess CurrentAlbumAccess(bool prompt)
{
    // The lambda holds its own copy of prompt, so it may be called after this function has
    // returned; the database is held by reference.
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
        // In Qt's dataChanged an empty role list stands for all roles, which a new picture needs;
        // a mere row change names just its text roles.
        const QList<int> roles = changes.pictureChanged.contains(row.ItemNo)
            ? QList<int>{}
            : QList<int>{Qt::DisplayRole, CItemPtrArray::CommentRole};
        items.EntryChanged(at, roles);
    }
    // Items that are also in changed were announced above with their row, so just the remaining
    // ones are told here.
    for (const qint32 no : changes.pictureChanged) {
        const bool rowToo = std::any_of(changes.changed.begin(), changes.changed.end(),
            [no](const ItemData& row) { return row.ItemNo == no; });
        if (!rowToo)
            items.ItemChanged(no, {CItemPtrArray::ThumbnailRole});
    }
    // Removal comes after the updates, so an item that is both changed and removed ends up gone.
    if (!changes.removed.isEmpty())
        items.RemoveIndices(items.IndicesOfItemNos(changes.removed));
    for (const ItemData& row : changes.inserted) {
        auto entry = std::make_unique<ItemEntry>();
        entry->Item = row;
        items.SetAtGrow(items.GetSize(), std::move(entry));
    }
}

void ItemChanges::Append(const ItemChanges& later)
{
    changed.insert(changed.end(), later.changed.begin(), later.changed.end());
    pictureChanged.append(later.pictureChanged);
    removed.append(later.removed);
    inserted.insert(inserted.end(), later.inserted.begin(), later.inserted.end());
    places.insert(places.end(), later.places.begin(), later.places.end());
    placeUnplaced = placeUnplaced || later.placeUnplaced;
    messages.insert(messages.end(), later.messages.begin(), later.messages.end());
    failed.append(later.failed);
    // stopped says that nothing was done, so it holds only if both parts were stopped; reload,
    // once set, stays set.
    stopped = stopped && later.stopped;
    reload = reload || later.reload;
}

ItemChanges SettleRunChanges(CdbDatabase& db, const CItemPtrArray& shown, const ItemChanges& run)
{
    ItemChanges out;
    // Every written item's file or row was written, and so was a new item that
    // the list shows already (the save-as dialog adds the copy before the save
    // writes its picture): the entry takes its row, and every view reads its
    // thumbnail again.
    auto changedShown = [&](qint32 no) {
        ItemData row;
        row.ItemNo = no;
        // An item noted both as written and as added is taken once, and one whose row cannot be
        // read is left out.
        if (shown.IndexOfItemNo(no) < 0 || out.pictureChanged.contains(no) || !db.GetItem(row))
            return;
        out.changed.push_back(row);
        out.pictureChanged.append(no);
    };
    for (const qint32 no : run.pictureChanged)
        changedShown(no);
    for (const ItemData& added : run.inserted)
        if (!run.removed.contains(added.ItemNo))
            changedShown(added.ItemNo);
    out.removed = run.removed;
    // A new item joins the list when the list shows its folder.
    for (const ItemData& added : run.inserted) {
        ItemData row;
        row.ItemNo = added.ItemNo;
        // Items already shown were dealt with by changedShown, so no item lands in both changed
        // and inserted.
        if (run.removed.contains(row.ItemNo) || shown.IndexOfItemNo(row.ItemNo) >= 0 || !db.GetItem(row))
            continue;
        bool sameFolder = false;
        // The folder is recognised by a shown item of the same folder that the run did not remove;
        // with an empty list nothing is inserted.
        for (qsizetype i = 0; i < shown.GetSize() && !sameFolder; ++i) {
            const ItemEntry* e = shown.GetAt(i);
            sameFolder = e && e->Item.FolderNo == row.FolderNo && !run.removed.contains(e->Item.ItemNo);
        }
        if (sameFolder)
            out.inserted.push_back(row);
    }
    return out;
}
