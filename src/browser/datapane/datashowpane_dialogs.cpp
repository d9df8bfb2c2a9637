// The property and comment commands of the data pane: the album store shows the
// dialog, stores what it returns and changes the shown entry, which the views
// follow; the pane only arranges the cells again, since a caption may have
// grown. In the calendar view an item given another day leaves the day shown.
#include "browser/context/browsercontext.h"
#include "browser/datapane/datashowpane.h"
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
    if (((changed & IPC_COMMENT) && ShowFlag(SF_COMMENT))
        || ((changed & IPC_DATE_OR_COMMENT) && ShowFlag(SF_DATETIME))) {
        const int now = g_ItemArray.IndexOfItemNo(itemNo);
        const bool redated = now >= 0 && g_ItemArray.GetAt(now)->Item.ItemDateTime != dateBefore;
        if (calendar && redated) {
            // The calendar shows the items of one day: an item dated away
            // leaves it; the others and the selection stay.
            const ItemFilterData day = CalendarDayFilter();
            const COleDateTime date = g_ItemArray.GetAt(now)->Item.ItemDateTime;
            if (date < day.from || day.to < date) {
                g_ItemArray.RemoveAt(now);
                // The preview's item left the day: the first of the day takes its place.
                CBrowserContext& context = Context();
                if (context.CurrentIndex() < 0 && g_ItemArray.GetSize() > 0)
                    context.SetCurrentItem(0);
            }
            m_host.RenewCalendarDays(true, false);
        }
        ArrangeItemViews(0, 1);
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
