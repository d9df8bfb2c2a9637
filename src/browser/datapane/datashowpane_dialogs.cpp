// The property and comment commands of the data pane: the album store shows the
// dialog, stores what it returns and changes the shown entry, which the views
// follow; the pane only arranges the cells again, since a caption may have
// grown. A changed shooting date in the calendar view reloads the day, which
// the item may have left.
#include "browser/datapane/datashowpane.h"
#include "shell/mainframe/mainframe.h"
#include "shell/requests/requestbusy.h"
#include "store/desktop/desktopmanager.h"
#include "store/items/itemproperties.h"
#include "store/items/officeapps.h"

namespace {

// The folder node of the item's own folder; in the calendar view turned into
// the calendar day kind.
FolderData ItemFolderNode(qint32 folderNo, bool calendar)
{
    FolderData node;
    node.FolderNo = folderNo;
    g_DesktopManager.CompleteFolderData(node);
    if (calendar) {
        const int high = (node.Kind >> 8) & 0xFF;
        node.Kind = (node.Kind & ~0xFF00) | (((high & 0xD0) | 0x10) << 8);
    }
    return node;
}

} // namespace

void CDataShowPane::ShowProperties(int index)
{
    const ItemEntry* entry = g_ItemArray.GetAt(index);
    if (!entry)
        return;
    const qint32 itemNo = entry->Item.ItemNo;
    const qint32 folderNo = entry->Item.FolderNo;
    const COleDateTime dateBefore = entry->Item.ItemDateTime;
    g_bRequestBusy = 1;
    const int changed = ShowItemProperties(index);
    const bool calendar = m_frame.Settings().m_bCalendarView != 0;
    if (((changed & IPC_COMMENT) && ShowFlag(SF_COMMENT))
        || ((changed & IPC_DATE_OR_COMMENT) && ShowFlag(SF_DATETIME))) {
        const int now = g_ItemArray.IndexOfItemNo(itemNo);
        const bool redated = now < 0 || g_ItemArray.GetAt(now)->Item.ItemDateTime != dateBefore;
        if (calendar && redated) {
            SaveSelection();
            const ItemFilterData filter = CalendarDayFilter();
            RedisplayItems(ItemFolderNode(folderNo, true), 1, 0, false, -1, &filter);
            RenewCalendarDays(true);
            RestoreSelection();
        } else {
            ArrangeItemViews(0, 1);
        }
    }
    m_frame.ProcessExternalRequests();
}

void CDataShowPane::EditComment(int index)
{
    const ItemEntry* entry = g_ItemArray.GetAt(index);
    if (!entry)
        return;
    g_bRequestBusy = 1;
    const int changed = EditItemComment(index);
    if (changed && ShowFlag(SF_COMMENT))
        ArrangeItemViews(0, 1);
    m_frame.ProcessExternalRequests();
}
