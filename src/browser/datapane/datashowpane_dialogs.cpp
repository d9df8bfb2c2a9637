// The property and comment commands of the data pane: the album store shows the
// dialog, stores what it returns and changes the shown entry, which the views
// follow on their own, captions and places. In the calendar view an item given
// another day leaves the day shown.
#include "browser/context/browsercontext.h"
#include "browser/datapane/datashowpane.h"
#include "browser/operations/itemchanges.h"
#include "shell/mainframe/browserframe.h"
#include "shell/requests/requestbusy.h"
#include "store/desktop/desktopmanager.h"
#include "store/items/itemproperties.h"
#include "store/items/officeapps.h"

void CDataShowPane::ShowProperties(int index)
{
    const ItemEntry* entry = g_ItemArray.GetAt(index);
    if (!entry)
        return;
    const qint32 itemNo = entry->Item.ItemNo;
    const COleDateTime dateBefore = entry->Item.ItemDateTime;
    g_bRequestBusy = 1;
    const int changed = ShowItemProperties(index);
    const bool calendar = m_frame.Settings().m_bCalendarView != 0;
    const int now = g_ItemArray.IndexOfItemNo(itemNo);
    const bool redated = now >= 0 && g_ItemArray.GetAt(now)->Item.ItemDateTime != dateBefore;
    if ((changed & IPC_DATE_OR_COMMENT) && calendar && redated) {
        // The calendar shows the items of one day: an item dated away leaves
        // it; the others and the selection stay.
        const ItemFilterData day = CalendarDayFilter();
        const COleDateTime date = g_ItemArray.GetAt(now)->Item.ItemDateTime;
        if (date < day.from || day.to < date) {
            ItemChanges left;
            left.removed.append(itemNo);
            CBrowserContext& context = Context();
            context.Apply(left);
            // The preview's item left the day: the first of the day takes its place.
            if (context.CurrentIndex() < 0 && g_ItemArray.GetSize() > 0)
                context.SetCurrentItem(0);
        }
        m_host.RenewCalendarDays(true, false);
    }
    m_frame.ProcessExternalRequests();
}

void CDataShowPane::EditComment(int index)
{
    const ItemEntry* entry = g_ItemArray.GetAt(index);
    if (!entry)
        return;
    g_bRequestBusy = 1;
    (void)EditItemComment(index); // the entry tells the views what changed
    m_frame.ProcessExternalRequests();
}
