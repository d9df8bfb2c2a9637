// The item commands' operation codes, and what the commands share.
#include "browser/datapane/datashowpane.h"
#include "browser/itemcommands/itemcommandcodes.h"
#include "shell/mainframe/mainframe.h"
#include "store/desktop/desktopmanager.h"

// Binds operation codes to the pane's methods and holds the reload that the commands share.
// Handlers that use their index act on that one item; the others ignore it. DC_DUPLICATE and
// DC_DUPLICATE_ALL_PAGES lead to the same method, which copies stacks whole.
void CDataShowPane::RegisterItemCommands()
{
    SetCommandHandler(DC_DELETE, [](CDataShowPane& pane, int) { pane.DeleteSelection(); });
    SetCommandHandler(DC_PROPERTIES, [](CDataShowPane& pane, int index) { pane.ShowProperties(index); });
    SetCommandHandler(DC_DUPLICATE_ALL_PAGES, [](CDataShowPane& pane, int) { pane.DuplicateSelection(); });
    SetCommandHandler(DC_DUPLICATE, [](CDataShowPane& pane, int) { pane.DuplicateSelection(); });
    SetCommandHandler(DC_DUPLICATE_PAGE, [](CDataShowPane& pane, int index) { pane.DuplicatePage(index); });
    SetCommandHandler(DC_COPY, [](CDataShowPane& pane, int) { (void)pane.CopyItemsToDataSource(nullptr); });
    SetCommandHandler(DC_PASTE, [](CDataShowPane& pane, int) { pane.PasteItems(); });
    SetCommandHandler(DC_EDIT_COMMENT, [](CDataShowPane& pane, int index) { pane.EditComment(index); });
}

// Rebuilds the view from the selected node. The calendar view passes its day filter, without which
// the rebuild would not be limited to that day. Callers pass -1 when no particular item is to be
// shown.
void CDataShowPane::ReloadAfterItemChange(int showIndex)
{
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    if (m_frame.Settings().m_bCalendarView) {
        const ItemFilterData filter = CalendarDayFilter();
        RedisplayItems(node, 0, 0, false, showIndex, &filter);
    } else {
        RedisplayItems(node, 0, 0, false, showIndex, nullptr);
    }
}
