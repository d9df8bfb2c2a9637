// The property and comment commands of the data pane: the album store shows the
// dialog and stores what it returns; the pane shows the change.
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
        // Only the second byte changes: the mask keeps bits 0x80, 0x40 and 0x10, then 0x10 is set.
        // A Kind of 0x2305 becomes 0x1005.
        const int high = (node.Kind >> 8) & 0xFF;
        node.Kind = (node.Kind & ~0xFF00) | (((high & 0xD0) | 0x10) << 8);
    }
    return node;
}

} // namespace

// Shows the dialog and rebuilds the view only if a changed field is one the view displays.
void CDataShowPane::ShowProperties(int index)
{
    const ItemEntry* entry = g_ItemArray.GetAt(index);
    if (!entry)
        return;
    // Copied before the dialog runs, so the entry pointer is not needed afterwards.
    const qint32 folderNo = entry->Item.FolderNo;
    // Set after the entry check, so every path that sets it also reaches ProcessExternalRequests
    // at the end.
    g_bRequestBusy = 1;
    const int changed = ShowItemProperties(index);
    const bool calendar = m_frame.Settings().m_bCalendarView != 0;
    const FolderData node = ItemFolderNode(folderNo, calendar);
    if (((changed & IPC_COMMENT) && ShowFlag(SF_COMMENT))
        || ((changed & IPC_DATE_OR_COMMENT) && ShowFlag(SF_DATETIME))) {
        SaveSelection();
        if (calendar) {
            const ItemFilterData filter = CalendarDayFilter();
            // The day filter keeps the rebuild to the shown day, and the day marks are renewed
            // because a date may have changed.
            RedisplayItems(node, 1, 0, false, -1, &filter);
            RenewCalendarDays(true);
        } else {
            RedisplayItems(node, 0, 0, false, -1, nullptr);
        }
        RestoreSelection();
    }
    m_frame.ProcessExternalRequests();
}

// Follows the same order as ShowProperties, but only the comment can change, so the comment
// display alone decides on a rebuild.
void CDataShowPane::EditComment(int index)
{
    const ItemEntry* entry = g_ItemArray.GetAt(index);
    if (!entry)
        return;
    const qint32 folderNo = entry->Item.FolderNo;
    g_bRequestBusy = 1;
    const int changed = EditItemComment(index);
    const bool calendar = m_frame.Settings().m_bCalendarView != 0;
    const FolderData node = ItemFolderNode(folderNo, calendar);
    if (changed && ShowFlag(SF_COMMENT)) {
        SaveSelection();
        if (calendar) {
            const ItemFilterData filter = CalendarDayFilter();
            RedisplayItems(node, 1, 0, false, -1, &filter);
            RenewCalendarDays(true);
        } else {
            RedisplayItems(node, 0, 0, false, -1, nullptr);
        }
        RestoreSelection();
    }
    // Runs whether or not the comment changed, since requests may have waited while the dialog was
    // open.
    m_frame.ProcessExternalRequests();
}
