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
    // Every changed item's file or row was written, and so was a new item
    // that the list shows already (the save-as dialog adds the copy before
    // the save writes its picture): the entry takes its row, and every view
    // reads its thumbnail again.
    auto changedShown = [&](qint32 no) {
        ItemData row;
        row.ItemNo = no;
        if (g_ItemArray.IndexOfItemNo(no) < 0 || out.pictureChanged.contains(no) || !db.GetItem(row))
            return;
        out.changed.push_back(row);
        out.pictureChanged.append(no);
    };
    for (const qint32 no : changes.changed)
        changedShown(no);
    for (const qint32 no : changes.inserted)
        if (std::find(changes.removed.begin(), changes.removed.end(), no) == changes.removed.end())
            changedShown(no);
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
