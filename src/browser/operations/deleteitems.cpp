#include "browser/operations/deleteitems.h"

#include "platform/fs/win32errors.h"
#include "platform/ui/messagebox.h"
#include "store/db/batchtransaction.h"
#include "store/db/dbdatabase.h"
#include "store/files/filefunctions.h"
#include "store/files/itempath.h"
#include "store/sidefiles/sidefiles.h"

#include <QStringList>
#include <algorithm>

namespace {

// One item to delete and the files that make it: a single item's file, or
// every page's file of a stack.
struct Doomed {
    ItemData item;
    std::vector<ItemData> pages; // a stack's pages
    QStringList files; // per page (or the item): its file
};

bool Exists(const QString& path)
{
    return CheckPathExists(path) == 0;
}

// The files the bin did not take, one a line; a long list is cut short.
QString FilesNotRemovedText(const QStringList& files)
{
    constexpr qsizetype kShown = 10;
    QString text = QStringLiteral("データの削除に失敗しました。\n次のファイルは削除されていません。");
    for (qsizetype i = 0; i < files.size() && i < kShown; ++i)
        text += u'\n' + files.at(i);
    if (files.size() > kShown)
        text += QStringLiteral("\nほか %1 個のファイル").arg(files.size() - kShown);
    return text;
}

} // namespace

namespace itemops {

ItemChanges DeleteItems(const AlbumAccess& album, const std::vector<ItemData>& items)
{
    ItemChanges out;
    CdbDatabase& db = album.db;
    std::vector<Doomed> doomed;
    QStringList toTrash;
    for (const ItemData& item : items) {
        Doomed d;
        d.item = item;
        QString dir;
        if (!album.folderDir(item.FolderNo, &dir)) {
            out.stopped = true;
            return out;
        }
        if (item.ItemType == IT_STACK) {
            // A stack has no file of its own: its pages' files go with it.
            if (!db.FirstStackPage(item.ItemNo)) {
                out.stopped = true;
                return out;
            }
            for (;;) {
                ItemData page;
                bool end = false;
                if (!db.NextItem(page, end) || end)
                    break;
                d.pages.push_back(page);
            }
            (void)db.EndItem(); // closing a read cursor
            for (const ItemData& page : d.pages)
                d.files.append(ItemFilePath(dir, page));
        } else {
            d.files.append(ItemFilePath(dir, item));
        }
        // A row whose name would leave its folder names no file of the album:
        // the item stays, and the user hears which one.
        if (d.files.contains(QString())) {
            const auto bad = std::find_if(d.pages.cbegin(), d.pages.cend(),
                [](const ItemData& page) { return !IsItemFileNameSafe(page); });
            out.messages.push_back(
                {UnsafeItemFileNameText(bad != d.pages.cend() ? *bad : item), QString(), MB_OK});
            continue;
        }
        for (const QString& file : std::as_const(d.files)) {
            toTrash.append(file);
            if (Exists(file + QStringLiteral(".txt")))
                toTrash.append(file + QStringLiteral(".txt"));
        }
        doomed.push_back(std::move(d));
    }
    if (doomed.empty()) {
        out.stopped = true;
        return out;
    }

    QStringList present;
    for (const QString& file : std::as_const(toTrash))
        if (Exists(file))
            present.append(file);
    int code = 0;
    if (DeleteExistingFiles(toTrash, &code)) {
        if (code == ERROR_CANCELLED) {
            out.stopped = true;
            return out;
        }
        // The bin refused a file: every file still there is named, and the
        // items whose files went are deleted all the same.
        QStringList stayed;
        for (const QString& file : std::as_const(present))
            if (Exists(file))
                stayed.append(file);
        out.messages.push_back({FilesNotRemovedText(stayed), kDeleteCaption, MB_OK | MB_ICONEXCLAMATION});
        if (stayed.size() == present.size()) {
            out.stopped = true;
            return out;
        }
    }

    // The rows go in one transaction (a commit per row cost a flush or more
    // each). When it is lost, the rows stay and name files that went to the bin,
    // as a single row that cannot be deleted does: every item is a failure.
    CBatchTransaction batch(db);
    for (const Doomed& d : doomed) {
        if (!batch.alive())
            break;
        if (d.item.ItemType != IT_STACK) {
            if (Exists(d.files.front()))
                continue;
            DeleteItemSideFiles(d.item.ItemNo);
            if (db.DeleteItem(d.item.ItemNo))
                out.removed.append(d.item.ItemNo);
            else
                out.failed.append(d.item.ItemNo);
            continue;
        }
        // A stack goes when all its pages' files went; otherwise the pages whose
        // files went leave it, so that no row names a file that is gone.
        std::vector<const ItemData*> gone;
        for (size_t i = 0; i < d.pages.size(); ++i)
            if (!Exists(d.files.at(qsizetype(i))))
                gone.push_back(&d.pages[i]);
        if (gone.size() == d.pages.size()) {
            for (const ItemData& page : d.pages)
                DeleteItemSideFiles(page.ItemNo);
            DeleteItemSideFiles(d.item.ItemNo);
            if (db.DeleteItem(d.item.ItemNo))
                out.removed.append(d.item.ItemNo);
            else
                out.failed.append(d.item.ItemNo);
            continue;
        }
        if (gone.empty())
            continue;
        qint32 stackNo = d.item.ItemNo;
        for (const ItemData* page : gone) {
            bool dissolved = false;
            if (stackNo != 0 && !db.RemoveStackItem(stackNo, page->ItemNo, dissolved)) {
                out.failed.append(page->ItemNo);
                continue;
            }
            if (dissolved)
                stackNo = 0;
            DeleteItemSideFiles(page->ItemNo);
            if (!db.DeleteItem(page->ItemNo))
                out.failed.append(page->ItemNo);
        }
        if (stackNo == 0) {
            // The stack became a single item: the list cannot take that entry by entry.
            out.reload = true;
            continue;
        }
        ItemData stack;
        stack.ItemNo = stackNo;
        if (db.GetItem(stack))
            out.changed.push_back(stack);
        else
            out.reload = true;
    }
    if (!batch.commit()) {
        for (const Doomed& d : doomed)
            if (!out.failed.contains(d.item.ItemNo))
                out.failed.append(d.item.ItemNo);
        out.removed.clear();
        out.changed.clear();
        out.reload = true; // stacks may have lost pages on disk: the folder is read as it is
    }
    if (!out.failed.isEmpty())
        out.messages.push_back({QStringLiteral("データの削除に失敗しました。\n%1").arg(db.m_strError),
            kDeleteCaption, MB_OK | MB_ICONEXCLAMATION});
    return out;
}

} // namespace itemops
