#include "correction/save/shownitems.h"

#include "browser/datapane/datashowpane.h"
#include "browser/mainview/mainview.h"
#include "browser/operations/itemchanges.h"
#include "store/desktop/desktopmanager.h"
#include "store/records/itemptrarray.h"
#include "store/services/mainframe.h"

#include <algorithm>

namespace {

CDataShowPane* ShownPane()
{
    auto* view = dynamic_cast<CMainView*>(MainFrame().GetMainView());
    return view ? view->DataPane() : nullptr;
}

} // namespace

void ApplyToShownItems(const ItemNoChanges& changes)
{
    if (changes.empty())
        return;
    CdbDatabase& db = g_DesktopManager.m_db;
    ItemChanges out;
    for (const qint32 no : changes.changed) {
        ItemData row;
        row.ItemNo = no;
        if (g_ItemArray.IndexOfItemNo(no) < 0 || !db.GetItem(row))
            continue;
        out.changed.push_back(row);
        out.pictureChanged.append(no);
    }
    out.removed = QList<qint32>(changes.removed.begin(), changes.removed.end());
    // A new item joins the list when the list shows its folder.
    for (const qint32 no : changes.inserted) {
        ItemData row;
        row.ItemNo = no;
        if (g_ItemArray.IndexOfItemNo(no) >= 0 || !db.GetItem(row))
            continue;
        bool sameFolder = false;
        for (qsizetype i = 0; i < g_ItemArray.GetSize() && !sameFolder; ++i) {
            const ItemEntry* e = g_ItemArray.GetAt(i);
            sameFolder = e && e->Item.FolderNo == row.FolderNo
                && std::find(changes.removed.begin(), changes.removed.end(), e->Item.ItemNo)
                    == changes.removed.end();
        }
        if (!sameFolder)
            continue;
        out.inserted.push_back(row);
    }
    ApplyItemChanges(g_ItemArray, out);
    if (CDataShowPane* pane = ShownPane(); pane && (!out.removed.isEmpty() || !out.inserted.empty()))
        (void)pane->ArrangeItemViews(0, 1);
}
