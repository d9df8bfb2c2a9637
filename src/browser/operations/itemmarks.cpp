#include "browser/operations/itemmarks.h"

#include "platform/ui/messagebox.h"
#include "store/db/batchtransaction.h"
#include "store/db/dbdatabase.h"
#include "store/files/filefunctions.h"
#include "store/files/folderentrykinds.h"
#include "store/files/itempath.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>

namespace {

// The items' rows as the album holds them, read once for the batch: a folder
// that holds most of its rows among the items is walked once instead of each
// row being asked for on its own; the rest (and every row when the item cursor
// is busy) are read one by one. Stacks are left out.
QHash<qint32, ItemData> ReadRows(CdbDatabase& db, const std::vector<ItemData>& items)
{
    QHash<qint32, ItemData> rows;
    QHash<qint32, int> perFolder;
    QSet<qint32> wanted;
    for (const ItemData& item : items) {
        if (item.ItemType == IT_STACK)
            continue;
        wanted.insert(item.ItemNo);
        ++perFolder[item.FolderNo];
    }
    for (auto it = perFolder.cbegin(); it != perFolder.cend(); ++it) {
        int held = 0;
        if (it.value() < 16 || !db.CountFolderItems(it.key(), held) || held > 2 * it.value())
            continue;
        if (!db.FirstFolderItem(it.key()))
            continue;
        for (;;) {
            ItemData row;
            bool end = false;
            if (!db.NextItem(row, end) || end)
                break;
            if (wanted.contains(row.ItemNo))
                rows.insert(row.ItemNo, row);
        }
        (void)db.EndItem(); // the rows are read; the next walk reopens the cursor
    }
    for (const qint32 no : std::as_const(wanted)) {
        if (rows.contains(no))
            continue;
        ItemData row;
        row.ItemNo = no;
        if (db.GetItem(row))
            rows.insert(no, row);
    }
    return rows;
}

} // namespace

namespace itemops {

QString NumberedTitle(const QString& base, int digitsIndex, int number)
{
    const int digits = number < 10 ? 1 : number < 100 ? 2 : number < 1000 ? 3 : 4;
    return base + QString(std::max(0, digitsIndex + 1 - digits), u'0') + QString::number(number);
}

std::array<int, 6> FavoriteMarksOf(const std::vector<ItemData>& items)
{
    std::array<int, 6> marks{};
    for (size_t k = 0; k < marks.size(); ++k) {
        for (size_t i = 0; i < items.size(); ++i) {
            const int carries = (items[i].ExtFlag & kFavoriteBits[k]) != 0 ? 1 : 0;
            if (i == 0)
                marks[k] = carries;
            else if (marks[k] != carries)
                marks[k] = 2;
        }
    }
    return marks;
}

ItemChanges SetFavoriteMarks(
    CdbDatabase& db, const std::vector<ItemData>& items, const std::array<int, 6>& states)
{
    ItemChanges out;
    CBatchTransaction batch(db);
    if (!batch.open()) {
        out.stopped = true;
        out.messages.push_back(BatchLostMessage(db, QString()));
        return out;
    }
    for (const ItemData& old : items) {
        ItemData item = old;
        for (size_t k = 0; k < states.size(); ++k) {
            if (states[k] == 0)
                item.ExtFlag &= ~kFavoriteBits[k];
            else if (states[k] == 1)
                item.ExtFlag |= kFavoriteBits[k];
        }
        if (item.ExtFlag == old.ExtFlag)
            continue;
        if (db.UpdateItem(CdbDatabase::UPD_EXTFLAG, item))
            out.changed.push_back(item);
        else
            out.failed.append(item.ItemNo);
        if (!batch.alive())
            break;
    }
    if (!batch.commit()) {
        // Nothing of the batch was kept: every entry keeps what the album holds.
        for (const ItemData& row : out.changed)
            out.failed.append(row.ItemNo);
        out.changed.clear();
        out.messages.push_back(BatchLostMessage(db, QString()));
    }
    return out;
}

ItemChanges ChangeTitlesBatch(
    const AlbumAccess& album, const std::vector<ItemData>& items, const NumberedTitles& titles)
{
    ItemChanges out;
    CdbDatabase& db = album.db;
    // Every item with its folder, read from the album: each is renamed in its
    // own folder.
    struct Target {
        ItemData item;
        QString dir; // with a trailing "/"
        QString path; // where its file is now
        bool usable = false;
        bool renamed = false;
        // Its row's name would leave the folder: named, and passed over.
        bool unsafe = false;
    };
    std::vector<Target> targets;
    targets.reserve(items.size());
    const QHash<qint32, ItemData> rows = ReadRows(db, items);
    // Each folder's disk path is asked for once.
    QHash<qint32, std::optional<QString>> dirs;
    auto folderDir = [&](qint32 folderNo, QString* dir) {
        auto it = dirs.find(folderNo);
        if (it == dirs.end()) {
            QString found;
            it = dirs.insert(
                folderNo, album.folderDir(folderNo, &found) ? std::optional<QString>(found) : std::nullopt);
        }
        if (!it.value())
            return false;
        *dir = *it.value();
        return true;
    };
    QHash<QString, int> perDir; // how many of the items are in each folder
    for (const ItemData& given : items) {
        Target t;
        t.item = given;
        const auto found = given.ItemType != IT_STACK ? rows.constFind(given.ItemNo) : rows.cend();
        if (found != rows.cend() && found->ItemType != IT_STACK && folderDir(found->FolderNo, &t.dir)) {
            t.item = *found;
            t.path = ItemFilePath(t.dir, t.item);
            // Only a plain name names a file of this folder.
            t.usable = !t.path.isEmpty();
            if (t.usable) {
                ++perDir[t.dir];
            } else {
                t.unsafe = true;
                out.messages.push_back({UnsafeItemFileNameText(t.item), kTitlesBatchCaption, MB_OK});
                out.failed.append(t.item.ItemNo);
            }
        }
        targets.push_back(std::move(t));
    }
    // The file must be there, and be no folder. A folder holding many of the
    // items is listed once (a listing reads many entries to a call, where a
    // query per file costs a call each); a huge folder with few of them, and
    // every entry whose kind the listing cannot tell (links), is asked per file.
    QHash<QString, FolderEntryKinds> listings;
    for (auto it = perDir.cbegin(); it != perDir.cend(); ++it)
        if (it.value() >= 16)
            (void)listings[it.key()].Read(it.key(), qsizetype(it.value()) * 16);
    for (Target& t : targets) {
        if (!t.usable)
            continue;
        const auto listing = listings.constFind(t.dir);
        const FolderEntryKinds::Kind kind = listing != listings.cend()
            ? listing->KindOf(t.path.mid(t.dir.size()))
            : FolderEntryKinds::Other;
        if (kind == FolderEntryKinds::Other)
            t.usable = CheckIsDirectory(t.path) == 0;
        else
            t.usable = kind == FolderEntryKinds::File;
    }
    // The first item the run can speak of decides; a row already named for
    // its name does not stop the others.
    const auto first
        = std::find_if(targets.cbegin(), targets.cend(), [](const Target& t) { return !t.unsafe; });
    if (first == targets.cend() && !targets.empty()) {
        out.stopped = true;
        return out;
    }
    if (first == targets.cend() || !first->usable) {
        out.stopped = true;
        out.messages.push_back(
            {QStringLiteral("異常な処理が行われました。タイトルの一括変更処理を行うことができません。"),
                QString(), MB_OK});
        return out;
    }

    CBatchTransaction batch(db);
    if (!batch.open()) {
        out.stopped = true;
        out.messages.push_back(BatchLostMessage(db, kTitlesBatchCaption));
        return out;
    }
    // Every file move of the run in order, so that a batch whose rows are lost
    // can put every file back under its old name.
    std::vector<std::pair<QString, QString>> moves;
    // 0, or the errno value of the failed rename: the rename never replaces,
    // so its own answer says whether a name is taken (EEXIST) or the file is
    // gone (ENOENT), without asking the file system first.
    auto move = [&](const QString& from, const QString& to) {
        const int err = RenameNoReplace(from, to);
        if (err == 0)
            moves.emplace_back(from, to);
        return err;
    };

    // The selected item whose file is at that path now; -1 for none. Looked up
    // by the path as the file system compares names, without a walk over the
    // selection for every name tried.
    QHash<QString, int> byPath;
    auto key = [](const QString& path) { return path.toCaseFolded(); };
    for (size_t j = 0; j < targets.size(); ++j)
        if (targets[j].usable)
            byPath.insert(key(targets[j].path), int(j)); // the first holder of a path wins, as before
    auto holder = [&](const QString& path) { return byPath.value(key(path), -1); };
    auto moved = [&](size_t j, const QString& to) {
        Target& t = targets[j];
        const auto it = byPath.constFind(key(t.path));
        if (it != byPath.cend() && it.value() == int(j))
            byPath.erase(it);
        t.path = to;
        byPath.insert(key(to), int(j));
    };
    bool lost = false; // the engine ended the transaction: the batch is undone
    auto rename = [&](size_t j, const QString& title, const QString& to) {
        Target& t = targets[j];
        ItemData renamed = t.item;
        renamed.Title = title;
        if (!db.UpdateItem(CdbDatabase::UPD_TITLE, renamed)) {
            lost = !batch.alive();
            (void)move(to, t.path); // the row keeps the old name, so the file does too
            out.failed.append(t.item.ItemNo);
            return false;
        }
        t.item = renamed;
        moved(j, to);
        t.renamed = true;
        return true;
    };
    std::vector<size_t> parked;
    for (size_t i = 0; i < targets.size() && !lost; ++i) {
        Target& t = targets[i];
        if (!t.usable)
            continue;
        const QString ext = u'.' + t.item.Ext;
        const QString numbered = NumberedTitle(titles.base, titles.place, titles.start + int(i));
        QString title = numbered;
        int collides = holder(t.dir + title + ext);
        if (collides == int(i))
            continue;
        QString target = t.dir + title + ext;
        int err = 0;
        if (collides < 0) {
            err = move(t.path, target);
            if (err == EEXIST) {
                title = numbered + QStringLiteral("のコピー");
                target = t.dir + title + ext;
                collides = holder(target);
                if (collides == int(i))
                    continue;
                for (int n = 2; collides < 0 && (err = move(t.path, target)) == EEXIST; ++n) {
                    title = numbered + QStringLiteral("のコピーその%1").arg(n);
                    target = t.dir + title + ext;
                }
            }
        }
        if (collides >= 0) {
            // A name another selected item still holds is taken for a moment
            // under a parked name, until that item has moved on.
            target += QStringLiteral("xxx");
            err = move(t.path, target);
        }
        if (err == ENOENT || err == EEXIST)
            continue; // the file is gone, or the parked name is a file of the user's
        if (err != 0) {
            out.failed.append(t.item.ItemNo);
            continue;
        }
        if (rename(i, title, target) && collides >= 0)
            parked.push_back(i);
    }
    // Only the names this run parked come back; a user's own "...xxx" stays.
    for (const size_t i : parked) {
        if (lost)
            break;
        Target& t = targets[i];
        const QString wanted = t.path.chopped(3);
        if (move(t.path, wanted) == 0) {
            moved(i, wanted);
            continue;
        }
        // The name was taken meanwhile: the next free copy name, so that the
        // row names a file that is there.
        const QString ext = u'.' + t.item.Ext;
        const QString base = t.item.Title;
        for (int n = 1; n < 10000; ++n) {
            const QString title
                = base + (n == 1 ? QStringLiteral("のコピー") : QStringLiteral("のコピーその%1").arg(n));
            const QString to = t.dir + title + ext;
            const int err = move(t.path, to);
            if (err == EEXIST)
                continue;
            if (err == 0)
                (void)rename(i, title, to);
            break;
        }
    }
    if (lost || !batch.commit()) {
        // The rows are as they were before the run: so are the files, moved
        // back in the reverse order.
        for (auto it = moves.rbegin(); it != moves.rend(); ++it)
            (void)RenameNoReplace(it->second, it->first);
        for (const Target& t : targets)
            if (t.renamed && !out.failed.contains(t.item.ItemNo))
                out.failed.append(t.item.ItemNo);
        out.messages.push_back(BatchLostMessage(db, kTitlesBatchCaption));
        return out;
    }
    for (const Target& t : targets)
        if (t.renamed)
            out.changed.push_back(t.item);
    return out;
}

} // namespace itemops
