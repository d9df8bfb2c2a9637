// The item commands' operation codes, and what the commands share.
#include "browser/datapane/datapanedroptarget.h"
#include "browser/datapane/datashowpane.h"
#include "browser/datapane/itemcommandcodes.h"
#include "browser/operations/itemchanges.h"
#include "shell/mainframe/browserframe.h"
#include "store/desktop/desktopmanager.h"

// Binds the item command codes to the pane's methods and gives those methods their common ways of
// bringing the views up to date. A handler receives the pane and an item index; commands that work
// on the whole selection ignore the index. After a change a command either has the list read again
// through ReloadAfterItemChange or passes the reported changes to ShowArrivedItems, which picks
// between a reload and a change in place.
void CDataShowPane::RegisterItemCommands()
{
    SetCommandHandler(DC_DELETE, [](CDataShowPane& pane, int) { pane.DeleteSelection(); });
    SetCommandHandler(DC_PROPERTIES, [](CDataShowPane& pane, int index) { pane.ShowProperties(index); });
    // Both codes duplicate the whole selection; only DC_DUPLICATE_PAGE uses the index and copies a
    // single page.
    SetCommandHandler(DC_DUPLICATE_ALL_PAGES, [](CDataShowPane& pane, int) { pane.DuplicateSelection(); });
    SetCommandHandler(DC_DUPLICATE, [](CDataShowPane& pane, int) { pane.DuplicateSelection(); });
    SetCommandHandler(DC_DUPLICATE_PAGE, [](CDataShowPane& pane, int index) { pane.DuplicatePage(index); });
    // Null sends the items to the clipboard. The result is dropped, so a copy that placed nothing
    // gives no message here.
    SetCommandHandler(DC_COPY, [](CDataShowPane& pane, int) { (void)pane.CopyItemsToDataSource(nullptr); });
    SetCommandHandler(DC_PASTE, [](CDataShowPane& pane, int) { pane.PasteItems(); });
    SetCommandHandler(DC_EDIT_COMMENT, [](CDataShowPane& pane, int index) { pane.EditComment(index); });
    SetCommandHandler(DC_RELEASE_PAGE, [](CDataShowPane& pane, int index) { pane.ReleasePage(index); });
    SetCommandHandler(
        DC_RELEASE_ALL_PAGES, [](CDataShowPane& pane, int index) { pane.ReleaseAllPages(index); });
    SetCommandHandler(DC_REORDER_PAGES, [](CDataShowPane& pane, int index) { pane.ReorderPages(index); });
    SetCommandHandler(DC_CHANGE_TITLES, [](CDataShowPane& pane, int) { pane.ChangeTitlesBatch(); });
    SetCommandHandler(DC_GO_TO_FOLDER, [](CDataShowPane& pane, int index) { pane.GoToItemFolder(index); });
    SetCommandHandler(DC_MAKE_STACK, [](CDataShowPane& pane, int) { pane.MakeStack(); });
    SetCommandHandler(DC_REPAINT_ITEM, [](CDataShowPane& pane, int index) { pane.RepaintItem(index); });
    SetCommandHandler(DC_REREAD_ITEM, [](CDataShowPane& pane, int index) { pane.RereadItem(index); });
    SetCommandHandler(DC_SHOOTING_DATES, [](CDataShowPane& pane, int) { pane.SetShootingDates(); });
    // Files dropped from the shell come in through the pane.
    new CDataPaneDropTarget(*this);
}

void CDataShowPane::ReloadAfterItemChange(int showIndex)
{
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    // The calendar needs its day filter passed along, or the reload would not be limited to the
    // shown day. The filter is a local that lives until the call returns.
    if (m_frame.Settings().m_bCalendarView) {
        const ItemFilterData filter = CalendarDayFilter();
        RedisplayItems(node, 0, 0, false, showIndex, &filter);
    } else {
        RedisplayItems(node, 0, 0, false, showIndex, nullptr);
    }
}

void CDataShowPane::ShowArrivedItems(const ItemChanges& changes)
{
    // The calendar shows the album's items of one day, whichever folder they
    // are in: the day is read again to find which of the new items it holds.
    if (m_frame.Settings().m_bCalendarView) {
        ReloadAfterItemChange(-1);
        return;
    }
    // The list must change before the views are arranged, since the arrangement is made for the
    // entries it then holds.
    ApplyItemChanges(g_ItemArray, changes);
    ArrangeItemViews(0, 1);
}
