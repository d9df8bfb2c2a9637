#include "browser/operations/favoritehits.h"

#include "store/db/batchtransaction.h"
#include "store/db/dbdatabase.h"
#include "store/records/records.h"

#include <QList>

namespace {

constexpr quint32 kAllTags = 0x3F0;

// Every folder of the open album; false when they cannot be read.
bool AllFolderNos(CdbDatabase& db, QList<quint32>& out)
{
    return db.ForEachFolder([&out](const FolderData& row) {
        out << quint32(row.FolderNo);
        return true;
    });
}

// Records the hits among the listed items; false when the list cannot be read.
bool RecordHits(CdbDatabase& db, quint32 chosenTags, bool matchAll)
{
    // The hits under one transaction rather than a flush of the album each; a
    // hit that cannot be written ends the list with the ones before it kept.
    CBatchTransaction batch(db);
    if (!batch.open() || !db.FirstFavoriteItem())
        return false;
    bool ok = true;
    for (;;) {
        ItemData item;
        bool atEnd = false;
        if (!db.NextFavoriteItem(item, atEnd)) {
            ok = false;
            break;
        }
        if (atEnd)
            break;
        if (IsFavoriteHit(quint32(item.ExtFlag), chosenTags, matchAll) && !db.AddSearchHit(item.ItemNo)) {
            ok = false;
            break;
        }
    }
    (void)db.EndFavoriteItems(); // closing a read cursor has nothing to report
    return batch.commit() && ok;
}

} // namespace

bool IsFavoriteHit(quint32 extFlag, quint32 chosenTags, bool matchAll)
{
    const quint32 chosen = chosenTags & kAllTags;
    if (matchAll)
        return chosen != 0 && (extFlag & chosen) == chosen;
    return (extFlag & chosen) != 0;
}

namespace itemops {

FavoriteHits RecordFavoriteHits(CdbDatabase& db, quint32 chosenTags, bool matchAll)
{
    QList<quint32> folders;
    if (!AllFolderNos(db, folders) || !db.FirstFavoriteTargets(folders))
        return FavoriteHits::NotRun;
    return RecordHits(db, chosenTags, matchAll) ? FavoriteHits::Recorded : FavoriteHits::Partial;
}

} // namespace itemops
