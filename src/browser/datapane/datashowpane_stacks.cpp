// The data pane's stack commands, going to an item's folder, and the refresh of
// one item's view element: the page order runs the stack operation, the others
// are handed to the active view.
#include "browser/context/showchanges.h"
#include "browser/datapane/datashowpane.h"
#include "browser/datapane/itemcommand.h"
#include "browser/dialogs/dlgpagesort.h"
#include "browser/listpane/datalistctrl.h"
#include "browser/operations/itemchanges.h"
#include "browser/operations/stackops.h"
#include "browser/thumbpane/datathumbwnd.h"
#include "platform/ui/messagebox.h"
#include "store/desktop/desktopmanager.h"
#include "store/services/mainframe.h"

namespace {

// Asks the desktop manager for the selected node on each call, so the answer follows the current
// selection rather than a remembered state.
bool SearchResultShown()
{
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    return node.Kind == NK_SEARCH_RESULT;
}

} // namespace

// Does nothing while a search result is selected or the list view is active; otherwise the
// thumbnail view does the work.
void CDataShowPane::ReleasePage(int index)
{
    if (!SearchResultShown() && IsThumbnailViewActive())
        m_thumbWnd->ReleasePage(index);
}

void CDataShowPane::ReleaseAllPages(int index)
{
    if (!SearchResultShown() && IsThumbnailViewActive())
        m_thumbWnd->ReleaseAllPages(index);
}

void CDataShowPane::MakeStack()
{
    if (IsThumbnailViewActive())
        m_thumbWnd->MakeStack();
}

// Works from either view, but only on a stack. Nothing is written until the page dialog has
// returned an order.
void CDataShowPane::ReorderPages(int index)
{
    const ItemEntry* entry = g_ItemArray.GetAt(index);
    const bool thumbnails = IsThumbnailViewActive();
    if (!entry || !(thumbnails || IsListViewActive()) || entry->Item.ItemType != IT_STACK)
        return;
    // The number is kept because the dialog's message loop may reload the array, after which the
    // entry pointer and the index can no longer be relied on.
    const qint32 stackNo = entry->Item.ItemNo;
    CdbDatabase& db = CurrentAlbumAccess(false).db;
    std::vector<ItemData> pages;
    if (!itemops::ReadStackPages(db, stackNo, entry->Item.PageCount, &pages)) {
        ShowMessage(itemops::kReorderStackError, QString(), MB_OK);
        return;
    }
    std::vector<int> order;
    if (!RunPageSortDialog(pages, &order))
        return;
    // The stack's entry takes its row; its cell or row shows the new first page.
    ShowItemChanges(Context(), itemops::ReorderStackPages(db, stackNo, order));
    // The position is looked up again by number, since the stack may have moved while the dialog
    // was open.
    if (thumbnails)
        m_thumbWnd->Input().SelectOnly(g_ItemArray.IndexOfItemNo(stackNo));
}

void CDataShowPane::RepaintItem(int index)
{
    if (IsThumbnailViewActive())
        m_thumbWnd->RepaintItem(index);
}

void CDataShowPane::RereadItem(int index)
{
    if (IsThumbnailViewActive()) {
        m_thumbWnd->RereadItem(index);
    } else if (IsListViewActive()) {
        ItemEntry* entry = g_ItemArray.GetAt(index);
        if (!entry)
            return;
        // The row is read into a separate record keyed by the item number, so a failed read leaves
        // the shown entry as it was.
        ItemData item;
        item.ItemNo = entry->Item.ItemNo;
        if (CurrentAlbumAccess(false).db.GetItem(item)) {
            entry->Item = item;
            m_listCtrl->UpdateRow(index);
        }
    }
}

void CDataShowPane::UpdateItemThumbnail(int index)
{
    if (IsThumbnailViewActive())
        m_thumbWnd->UpdateItemThumbnail(index);
}

// Selects the item's folder in the tree, by a route that depends on the kind of the current album,
// then looks for the item in the list now shown.
void CDataShowPane::GoToItemFolder(int index)
{
    const ItemEntry* entry = g_ItemArray.GetAt(index);
    if (!entry)
        return;
    // Taken before the tree selection changes, because the list may then be refilled and the entry
    // replaced.
    const qint32 itemNo = entry->Item.ItemNo;
    FolderData folder;
    folder.FolderNo = entry->Item.FolderNo;
    g_DesktopManager.CompleteFolderData(folder);
    int kind = 0, number = 0;
    g_DesktopManager.GetCurrentDesktop(&kind, &number);
    IDesktopTree* tree = m_host.Tree();
    if (!tree)
        return;
    // The tree calls return zero on success; any other value ends the command with no item
    // selected.
    int notSelected = 1;
    switch (kind) {
    case NK_LOCAL_ALBUM:
    case NK_NETWORK_ALBUM: {
        QString path;
        if (g_DesktopManager.GetFolderPath(folder, &path, true) != FP_OK)
            return;
        notSelected = kind == NK_LOCAL_ALBUM ? tree->SelectFolderByPath(path) : tree->SelectPath(path);
        break;
    }
    case NK_REMOVABLE_ALBUM: {
        const DesktopEntry* album = g_DesktopManager.GetDesktopEntry(kind, number);
        if (!album)
            return;
        // A removable album is found by its media ID together with the folder path that
        // CompleteFolderData filled in.
        notSelected = tree->SelectRemovableFolder(album->MediaID, folder.Path);
        break;
    }
    default:
        return;
    }
    if (notSelected)
        return;
    for (qsizetype i = 0; i < g_ItemArray.GetSize(); ++i) {
        if (g_ItemArray.GetAt(i)->Item.ItemNo == itemNo) {
            // Queued rather than run here. The queue holds the item by number, so it is still
            // found if its position changes first.
            QueueItemCommand(*this, itemcmd::ShowAndSelect, int(i));
            return;
        }
    }
}
