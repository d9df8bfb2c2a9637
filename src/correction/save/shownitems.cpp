#include "correction/save/shownitems.h"

#include "browser/datapane/datashowpane.h"
#include "browser/listpane/datalistctrl.h"
#include "browser/mainview/mainview.h"
#include "browser/thumbpane/datathumbwnd.h"
#include "store/desktop/desktopmanager.h"
#include "store/services/mainframe.h"

#include <algorithm>
#include <memory>

namespace {

CDataShowPane* ShownPane()
{
    auto* view = dynamic_cast<CMainView*>(MainFrame().GetMainView());
    return view ? view->DataPane() : nullptr;
}

int IndexOf(qint32 itemNo)
{
    for (qsizetype i = 0; i < g_ItemArray.GetSize(); ++i) {
        const ItemEntry* e = g_ItemArray.GetAt(i);
        if (e && (e->Item.ItemNo == itemNo || (e->IsStack && e->Stack.ItemNo == itemNo)))
            return int(i);
    }
    return -1;
}

} // namespace

void ApplyToShownItems(const ItemChanges& changes)
{
    CDataShowPane* pane = ShownPane();
    if (!pane)
        return;

    std::vector<int> removed;
    for (const qint32 no : changes.removed) {
        const int index = IndexOf(no);
        if (index >= 0)
            removed.push_back(index);
    }
    if (!removed.empty()) {
        std::sort(removed.begin(), removed.end());
        QList<qint32> numbers(changes.removed.begin(), changes.removed.end());
        if (pane->IsThumbnailViewActive())
            (void)pane->ThumbWnd()->RemoveItems(removed);
        else if (pane->IsListViewActive())
            (void)pane->ListCtrl()->RemoveItems(removed);
        NotifyEntriesRemoved(numbers);
    }

    // A new item joins the pane when the pane shows its folder.
    CdbDatabase& db = g_DesktopManager.m_db;
    for (const qint32 no : changes.inserted) {
        if (IndexOf(no) >= 0)
            continue;
        ItemData item;
        item.ItemNo = no;
        if (!db.GetItem(item))
            continue;
        bool sameFolder = false;
        for (qsizetype i = 0; i < g_ItemArray.GetSize() && !sameFolder; ++i) {
            const ItemEntry* e = g_ItemArray.GetAt(i);
            sameFolder = e && e->Item.FolderNo == item.FolderNo;
        }
        if (!sameFolder)
            continue;
        ThumbData thumb;
        thumb.ItemNo = no;
        bool found = false;
        if (!db.GetThumbnail(thumb, found) || !found) {
            thumb = ThumbData();
            thumb.ItemNo = no;
        }
        auto added = std::make_unique<ItemEntry>();
        added->Item = item;
        const int at = int(g_ItemArray.GetSize());
        (void)g_ItemArray.SetAtGrow(at, std::move(added));
        (void)pane->AddItemView(at, &thumb, 0, 0, 0, 0, 0);
    }
    if (!removed.empty() || !changes.inserted.empty())
        (void)pane->ArrangeItemViews(0, 1);

    for (const qint32 no : changes.changed)
        NotifyEntryChanged(no);
}
