#include "browser/operations/itemcomments.h"

#include "store/db/dbdatabase.h"

#include <algorithm>

ItemChanges SetItemComments(CdbDatabase& db, const std::vector<std::pair<qint32, QString>>& comments)
{
    ItemChanges changes;
    for (const auto& entry : comments) {
        // Named apart: a lambda below takes the number, and a structured
        // binding cannot be captured before C++20's rules reached every compiler.
        const qint32 itemNo = entry.first;
        const QString& text = entry.second;
        ItemData item;
        item.ItemNo = itemNo;
        if (itemNo <= 0 || !db.GetItem(item) || item.ItemType == 0)
            continue;
        if (item.Comment == text)
            continue;
        item.Comment = text;
        if (!db.UpdateItem(CdbDatabase::UPD_COMMENT, item)) {
            changes.failed.push_back(itemNo);
            continue;
        }
        // The same item twice keeps one row: the last text written.
        auto it = std::find_if(changes.changed.begin(), changes.changed.end(),
            [itemNo](const ItemData& row) { return row.ItemNo == itemNo; });
        if (it != changes.changed.end())
            *it = item;
        else
            changes.changed.push_back(item);
    }
    return changes;
}
