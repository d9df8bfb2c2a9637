// The property and comment commands: the album store shows the dialog, stores
// what it returns and changes the shown entry, which the views follow on their
// own, captions and places. In the calendar view an item given another day
// leaves the day shown.
#include "browser/context/browsercontext.h"
#include "browser/datapane/datapanehost.h"
#include "browser/datapane/datashowpane.h"
#include "browser/datapane/itemcommand.h"
#include "browser/operations/itemchanges.h"
#include "shell/mainframe/browserframe.h"
#include "shell/mainframe/commandids.h"
#include "shell/requests/requestbusy.h"
#include "store/desktop/desktopmanager.h"
#include "store/items/itemproperties.h"
#include "store/items/officeapps.h"

// The main menu's properties act on the focused item, the list's and the
// cell's on their menu's item, F5 and the preview's menu on the item shown.
extern const ItemCommandRow kPropertiesCommand{
    {{cmd::Properties, ItemFrom::Focused}, {cmd::CellProperties, ItemFrom::MenuItem},
        {cmd::ListProperties, ItemFrom::MenuItem}, {cmd::PreviewProperties, ItemFrom::Shown}},
    itemcmd::Properties};
// F4 and the preview's menu edit the comment of the item shown, the cell's menu
// of its menu's item.
extern const ItemCommandRow kEditCommentCommand{
    {{cmd::PreviewComment, ItemFrom::Shown}, {cmd::CellEditComment, ItemFrom::MenuItem}},
    itemcmd::EditComment};

namespace itemcmd {

void Properties(CDataShowPane& pane, int index)
{
    const CItemPtrArray& items = pane.Context().Items();
    const ItemEntry* entry = items.GetAt(index);
    if (!entry)
        return;
    const qint32 itemNo = entry->Item.ItemNo;
    const COleDateTime dateBefore = entry->Item.ItemDateTime;
    g_bRequestBusy = 1;
    const int changed = ShowItemProperties(index);
    const bool calendar = pane.Frame().Settings().m_bCalendarView != 0;
    const int now = items.IndexOfItemNo(itemNo);
    const bool redated = now >= 0 && items.GetAt(now)->Item.ItemDateTime != dateBefore;
    if ((changed & IPC_DATE_OR_COMMENT) && calendar && redated) {
        // The calendar shows the items of one day: an item dated away leaves
        // it (a shown one giving way to the first of the day); the others and
        // the selection stay.
        const ItemFilterData day = pane.CalendarDayFilter();
        const COleDateTime date = items.GetAt(now)->Item.ItemDateTime;
        if (date < day.from || day.to < date) {
            ItemChanges left;
            left.removed.append(itemNo);
            pane.Context().Apply(left);
        }
        pane.Host().RenewCalendarDays(true, false);
    }
    pane.Frame().ProcessExternalRequests();
}

void EditComment(CDataShowPane& pane, int index)
{
    if (!pane.Context().Items().GetAt(index))
        return;
    g_bRequestBusy = 1;
    (void)EditItemComment(index); // the entry tells the views what changed
    pane.Frame().ProcessExternalRequests();
}

} // namespace itemcmd
