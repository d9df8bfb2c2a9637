/*
 * Fills the caller's list from one query, appending a record per row; Guarded turns a database
 * failure into the error text and false.
 */
#include "store/db/folderfilerows.h"

#include "platform/dao/daoquery.h"
#include "store/db/dbdatabase.h"
#include "store/db/storedtext.h"
#include "store/records/records.h"

bool ReadFolderFileRows(CdbDatabase& db, qint32 folderNo, QList<ItemData>& rows)
{
    // A failure partway leaves the rows already appended in the list, so only the result tells a
    // whole list from a partial one. An empty folder gives true and no rows.
    rows.clear();
    return db.Guarded([&] {
        CDaoQuery q(db,
            QStringLiteral("SELECT ItemNo, FolderNo, MotherItemNo, PageNo, ItemType, Title, Ext, "
                           "ItemDateTime FROM ItemMST WHERE FolderNo = ? ORDER BY ItemNo"),
            {folderNo});
        while (q.Step()) {
            ItemData& item = rows.emplace_back();
            item.ItemNo = q.Long(0);
            item.FolderNo = q.Long(1);
            item.MotherItemNo = q.Long(2);
            item.PageNo = q.Long(3);
            item.ItemType = q.Long(4);
            item.Title = DecodeDbText(q.Text(5));
            item.Ext = DecodeDbText(q.Text(6));
            item.ItemDateTime = q.Date(7);
        }
        return true;
    });
}
