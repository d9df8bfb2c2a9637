/*
 * Turns the shown entries of an album into records for the program itself and file URLs for
 * others. Each entry's folder row gives the record's folder path, and the album kind decides how
 * the directory on disk is found. An entry without a directory still adds a record but no URL, so
 * the two lists cannot be paired by index.
 */
#include "browser/operations/clipboarditems.h"

#include "store/db/dbdatabase.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/itempath.h"

namespace itemops {

ClipboardItems CollectClipboardItems(const AlbumAccess& album, int albumKind,
    const DesktopEntry& registration, const std::vector<ItemEntry>& entries)
{
    ClipboardItems out;
    for (const ItemEntry& entry : entries) {
        const ItemData& item = entry.Item;
        FolderData folder;
        folder.FolderNo = item.FolderNo;
        // A folder without a row stands for the album's top folder.
        if (!album.db.GetFolder(folder))
            folder.Path.clear();
        ClipboardItemRecord r;
        r.AlbumKind = albumKind;
        r.MediaSerial = registration.MediaID;
        QString folderPath;
        switch (albumKind & NK_GROUP_MASK) {
        case NK_LOCAL:
        case NK_NETWORK: {
            // The album's directory is its registered path without the last part: "/pics/a/x.db"
            // gives "/pics/a", and folder "trip" then gives "/pics/a/trip".
            const qsizetype slash = registration.Path.lastIndexOf(u'/');
            r.AlbumDir = slash > 0 ? registration.Path.left(slash) : QString();
            folderPath = r.AlbumDir;
            if (!folder.Path.isEmpty())
                folderPath += u'/' + folder.Path;
            break;
        }
        // AlbumDir stays empty here; the directory comes from folderDir, whose failure costs only
        // the URL.
        case NK_REMOVABLE:
            if (!album.folderDir(item.FolderNo, &folderPath))
                folderPath.clear();
            break;
        default:
            return {};
        }
        r.FolderPath = folder.Path;
        ItemData named = item;
        // The page supplies title, extension and file name, while the folder remains the stack's.
        if (named.ItemType == IT_STACK) {
            ItemData page;
            if (!album.db.GetStackPage(named.ItemNo, named.PageNo, page))
                continue;
            named = page;
            r.IsStack = 1;
        } else {
            r.IsStack = entry.IsStack;
        }
        r.Title = named.Title;
        r.Ext = named.Ext;
        out.records.append(r);
        if (!folderPath.isEmpty())
            out.files.append(QUrl::fromLocalFile(ItemFilePath(folderPath, named)));
    }
    return out;
}

} // namespace itemops
