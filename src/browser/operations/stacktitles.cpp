#include "browser/operations/stacktitles.h"

#include "platform/ui/messagebox.h"
#include "store/db/dbdatabase.h"
#include "store/files/filefunctions.h"
#include "store/files/itempath.h"

#include <QHash>

namespace itemops {

ItemChanges ChangeStackTitles(
    const AlbumAccess& album, const ItemData& stack, const std::vector<PageTitle>& pages)
{
    ItemChanges out;
    CdbDatabase& db = album.db;
    QString dir;
    if (!album.folderDir(stack.FolderNo, &dir)) {
        out.stopped = true;
        return out;
    }
    ItemData stackRow = stack;
    ItemData stored;
    stored.ItemNo = stack.ItemNo;
    if (db.GetItem(stored) && stored.Title != stack.Title) {
        // The pages follow whatever the stack's row says.
        if (db.UpdateItem(CdbDatabase::UPD_TITLE, stackRow) && db.GetItem(stackRow))
            out.changed.push_back(stackRow);
        else
            out.failed.append(stack.ItemNo);
    }

    auto nameFree = [&](const QString& title, const QString& ext) {
        bool found = false;
        int itemNo = 0;
        if (!db.FindItemByName(stack.FolderNo, title, ext, found, itemNo))
            return false;
        ItemData named;
        named.Title = title;
        named.Ext = ext;
        const QString path = ItemFilePath(dir, named);
        return !found && !path.isEmpty() && CheckPathExists(path) != 0;
    };
    QHash<qint32, ItemData> renamed;
    auto movePage = [&](ItemData& page, const QString& title) {
        ItemData row = page;
        row.Title = title;
        // Neither name may leave the folder, whatever the rows or the new title say.
        const QString from = ItemFilePath(dir, page), to = ItemFilePath(dir, row);
        if (from.isEmpty() || to.isEmpty()) {
            out.messages.push_back({UnsafeItemFileNameText(from.isEmpty() ? page : row), QString(), MB_OK});
            return false;
        }
        if (CheckPathExists(from) != 0 || CheckPathExists(to) == 0)
            return false;
        if (RenameNoReplace(from, to) != 0)
            return false;
        if (!db.UpdateItem(CdbDatabase::UPD_TITLE, row)) {
            (void)RenameNoReplace(to, from); // the row keeps the old name, so the file does too
            return false;
        }
        page = row;
        renamed.insert(row.ItemNo, row);
        return true;
    };

    std::vector<PageTitle> work = pages;
    std::vector<size_t> numbered;
    for (size_t i = 0; i < work.size(); ++i) {
        PageTitle& p = work[i];
        if (p.wanted == p.page.Title)
            continue;
        // A page whose row names no file of the folder is named at once; no
        // free name is looked for on its behalf.
        if (!IsItemFileNameSafe(p.page)) {
            out.messages.push_back({UnsafeItemFileNameText(p.page), QString(), MB_OK});
            out.failed.append(p.page.ItemNo);
            continue;
        }
        QString title = p.wanted;
        for (int n = 2; !nameFree(title, p.page.Ext) && n < 10000; ++n)
            title = QStringLiteral("%1その%2").arg(p.wanted).arg(n);
        if (!movePage(p.page, title))
            out.failed.append(p.page.ItemNo);
        else if (title != p.wanted)
            numbered.push_back(i);
    }
    // Pages renamed later may have freed a plain name.
    for (const size_t i : numbered) {
        PageTitle& p = work[i];
        if (nameFree(p.wanted, p.page.Ext))
            (void)movePage(p.page, p.wanted); // the numbered name stays when it cannot move
    }
    for (const PageTitle& p : work)
        if (renamed.contains(p.page.ItemNo))
            out.changed.push_back(renamed.value(p.page.ItemNo));
    return out;
}

} // namespace itemops
