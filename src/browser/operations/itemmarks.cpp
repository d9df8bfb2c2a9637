#include "browser/operations/itemmarks.h"

#include "platform/ui/messagebox.h"
#include "store/db/batchtransaction.h"
#include "store/db/dbdatabase.h"
#include "store/desktop/albumpaths.h"
#include "store/files/filefunctions.h"
#include "store/files/itempath.h"

#include <QHash>
#include <map>

namespace {

bool Exists(const QString& path)
{
    return CheckPathExists(path) == 0;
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
    };
    std::vector<Target> targets;
    for (const ItemData& given : items) {
        Target t;
        t.item = given;
        ItemData row;
        row.ItemNo = given.ItemNo;
        if (given.ItemType != IT_STACK && db.GetItem(row) && row.ItemType != IT_STACK
            && album.folderDir(row.FolderNo, &t.dir)) {
            t.item = row;
            t.path = ItemFilePath(t.dir, row);
            // Only a plain name names a file of this folder, and the file is there.
            t.usable = IsPlainFileName(ItemFileName(row)) && CheckIsDirectory(t.path) == 0;
        }
        targets.push_back(t);
    }
    if (targets.empty() || !targets.front().usable) {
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
    auto move = [&](const QString& from, const QString& to) {
        if (RenameNoReplace(from, to) != 0)
            return false;
        moves.emplace_back(from, to);
        return true;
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
        if (collides < 0 && Exists(t.dir + title + ext)) {
            title = numbered + QStringLiteral("のコピー");
            collides = holder(t.dir + title + ext);
            if (collides == int(i))
                continue;
            for (int n = 2; collides < 0 && Exists(t.dir + title + ext); ++n)
                title = numbered + QStringLiteral("のコピーその%1").arg(n);
        }
        // A name another selected item still holds is taken for a moment under
        // a parked name, until that item has moved on.
        const QString target = t.dir + title + ext + (collides >= 0 ? QStringLiteral("xxx") : QString());
        if (!Exists(t.path) || Exists(target))
            continue;
        if (!move(t.path, target)) {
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
        if (!Exists(wanted) && move(t.path, wanted)) {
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
            if (Exists(to))
                continue;
            if (move(t.path, to))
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
