// The page order of a stack from the list view.
#include "browser/dialogs/dlgpagesort.h"
#include "browser/listpane/datalistctrl.h"
#include "store/desktop/desktopmanager.h"

// The dialog gets only the stack's number and page count, so the record is read again afterwards.
// It goes into a local first, and a failed read leaves the entry and row untouched.
void CDataListCtrl::ReorderPages(int index)
{
    ItemEntry* entry = g_ItemArray.GetAt(index);
    if (!entry || entry->Item.ItemType != IT_STACK)
        return;
    const qint32 stackNo = entry->Item.ItemNo;
    if (!RunPageSortDialog(stackNo, entry->Item.PageCount, nullptr))
        return;
    ItemData stack;
    stack.ItemNo = stackNo;
    if (!g_DesktopManager.m_db.GetItem(stack))
        return;
    entry->Item = stack;
    UpdateRow(index);
}
