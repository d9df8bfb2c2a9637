// Stacks in the thumbnail view: making one of the selected items and taking
// pages out of one; and the refresh of one cell in place. The stack operations
// change the album and the shown list takes what they changed, without a reload
// of the folder; the cells come and go with their entries, are placed where the
// stack stood and the view is arranged again.
#include "browser/operations/stackops.h"
#include "browser/thumbpane/datathumbwnd.h"
#include "browser/thumbpane/thumbcell.h"
#include "browser/thumbpane/thumbpanehost.h"
#include "pipeline/import/storageformat.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/waitcursor.h"
#include "store/desktop/desktopmanager.h"
#include "store/system/systeminfo.h"

namespace {

bool IsSearchResult()
{
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    return node.Kind == NK_SEARCH_RESULT;
}

bool IsStackEntry(const ItemEntry* e)
{
    return e && (e->IsStack || e->Item.ItemType == IT_STACK);
}

// A page's record with its thumbnail, bytes included; an empty thumbnail when it
// has none.
bool ReadPage(CdbDatabase& db, qint32 stackNo, qint32 pageNo, ItemData& page, ThumbData& thumb)
{
    bool found = false;
    if (!db.GetStackPageThumb(stackNo, pageNo, page, thumb, found))
        return false;
    if (!found) {
        thumb = ThumbData();
        thumb.ItemNo = page.ItemNo;
        InitThumbData(&thumb);
    }
    return true;
}

} // namespace

bool CDataThumbWnd::ReadStackEntry(qint32 stackNo, ItemData& stack, ThumbData& thumb)
{
    CdbDatabase& db = g_DesktopManager.m_db;
    stack = ItemData();
    stack.ItemNo = stackNo;
    if (!db.GetItem(stack))
        return false;
    ItemData page;
    if (!ReadPage(db, stackNo, stack.PageNo, page, thumb))
        return false;
    qint32 cx = 0, cy = 0;
    if (db.GetStackThumbSize(stackNo, cx, cy) && cx > 0 && cy > 0) {
        thumb.ThumbSizeX = cx;
        thumb.ThumbSizeY = cy;
    }
    return true;
}

void CDataThumbWnd::FinalArrangement()
{
    viewport()->update();
    const int mode = m_pane.DisplayMode();
    if (m_pane.AutoSort() || (mode >= 2 && mode <= 5))
        m_layout.Relayout(TS_VISUAL, false);
    else
        m_layout.UpdateExtents(false);
    m_pane.ShowItemCount(CellCount());
}

void CDataThumbWnd::MakeStack()
{
    WaitCursor wait;
    std::vector<qint32> pages;
    QPoint place;
    QString title;
    bool first = true;
    for (const CThumbCell* cell : m_active) {
        const ItemEntry* e = cell->Entry();
        if (!cell->IsSelected() || !e)
            continue;
        pages.push_back(e->IsStack ? e->Stack.ItemNo : e->Item.ItemNo);
        // The first in reading order: a row more than 16 pixels higher, or the
        // same row further left.
        const QPoint a = cell->GetAnchor();
        if (first || a.y() < place.y() - 16
            || (a.y() - 16 < place.y() && place.y() <= a.y() + 16 && a.x() < place.x())) {
            place = a;
            title = e->Item.Title;
        }
        first = false;
    }
    if (pages.size() < 2) {
        viewport()->update();
        return;
    }
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    const ItemChanges changes = itemops::MakeStack(CurrentAlbumAccess(false).db, pages,
        {node.FolderNo, title, place, GetLogonUserName(), COleDateTime(QDateTime::currentDateTime())});
    if (changes.inserted.empty()) {
        viewport()->update();
        return;
    }
    // The pages' cells go with their entries, the stack's comes with its entry
    // and stands where the first of them stood.
    ApplyItemChanges(g_ItemArray, changes);
    const int index = g_ItemArray.IndexOfItemNo(changes.inserted.front().ItemNo);
    SetupCell(index, nullptr, 0, 0, place.x(), place.y(), 0);
    m_input.SelectOnly(index);
    viewport()->update();
    m_layout.PlaceUnplacedCells();
    FinalArrangement();
}

void CDataThumbWnd::ReleasePage(int index)
{
    WaitCursor wait;
    ItemEntry* entry = g_ItemArray.GetAt(index);
    if (!IsStackEntry(entry) || !Cell(index))
        return;
    if (entry->Item.PageCount == 2) {
        DissolveTwoPageStack(index);
        return;
    }
    if (IsSearchResult())
        return;
    const qint32 stackNo = entry->Item.ItemNo;
    // Where the stack stands now: the page comes out right after it.
    const QPoint stackPos = Cell(index)->GetAnchor();
    const ItemChanges changes = itemops::ReleaseStackPage(CurrentAlbumAccess(false).db, stackNo);
    if (changes.inserted.empty())
        return;
    // The stack's cell shows its new page; the page's cell comes with its entry.
    ApplyItemChanges(g_ItemArray, changes);
    int selected = -1;
    for (size_t i = 0; i < changes.inserted.size(); ++i) {
        const int at = g_ItemArray.IndexOfItemNo(changes.inserted[i].ItemNo);
        SetupCell(at, nullptr, 0, 0, stackPos.x() + 1 + int(i), stackPos.y(), 0);
        if (selected < 0)
            selected = at;
    }
    m_input.SelectOnly(selected);
    FinalArrangement();
}

// Dissolves the stack of that cell into its pages, each in a cell of its own where
// the stack stood: with shownAside the shown page one step to the right and the
// others at the stack's place, else page i at i steps. The new indices out, and
// the shown page's; false when nothing changed.
bool CDataThumbWnd::SpreadStackPages(int index, bool shownAside, std::vector<int>* added, int* shown)
{
    const ItemEntry* entry = g_ItemArray.GetAt(index);
    if (IsSearchResult() || !IsStackEntry(entry))
        return false;
    WaitCursor wait;
    const ItemData stack = entry->Item;
    const QPoint stackPos = Cell(index) ? Cell(index)->GetAnchor() : QPoint();
    const ItemChanges changes = itemops::DissolveStack(CurrentAlbumAccess(false).db, stack.ItemNo);
    if (!changes.removed.contains(stack.ItemNo))
        return false;
    // The stack's cell goes with its entry; the pages' cells come with theirs,
    // in page order.
    ApplyItemChanges(g_ItemArray, changes);
    for (size_t i = 0; i < changes.inserted.size(); ++i) {
        const int at = g_ItemArray.IndexOfItemNo(changes.inserted[i].ItemNo);
        const bool isShown = int(i) + 1 == stack.PageNo;
        const int step = shownAside ? (isShown ? 1 : 0) : int(i);
        SetupCell(at, nullptr, 0, 0, stackPos.x() + step, stackPos.y(), 0);
        added->push_back(at);
        if (isShown)
            *shown = at;
    }
    return true;
}

void CDataThumbWnd::DissolveTwoPageStack(int index)
{
    std::vector<int> added;
    int shown = -1;
    if (!SpreadStackPages(index, true, &added, &shown))
        return;
    m_input.SelectOnly(shown);
    FinalArrangement();
}

void CDataThumbWnd::ReleaseAllPages(int index)
{
    std::vector<int> added;
    int shown = -1;
    if (!SpreadStackPages(index, false, &added, &shown))
        return;
    for (CThumbCell* cell : m_active)
        cell->SetSelected(false);
    for (const int at : added)
        Cell(at)->SetSelected(true);
    FinalArrangement();
}

void CDataThumbWnd::UpdateItemThumbnail(int index)
{
    CThumbCell* cell = Cell(index);
    ItemEntry* entry = g_ItemArray.GetAt(index);
    if (!cell || !entry)
        return;
    CdbDatabase& db = g_DesktopManager.m_db;
    ThumbData thumb;
    if (entry->Item.ItemType == IT_STACK) {
        ItemData record;
        if (!ReadStackEntry(entry->Item.ItemNo, record, thumb))
            return;
        entry->Item = record;
    } else {
        ItemData item;
        item.ItemNo = entry->Item.ItemNo;
        if (!db.GetItem(item))
            return;
        entry->Item = item;
        bool found = false;
        thumb.ItemNo = item.ItemNo;
        if (!db.GetThumbnail(thumb, found) || !found) {
            thumb = ThumbData();
            thumb.ItemNo = item.ItemNo;
        }
    }
    const bool selected = cell->IsSelected();
    const QPoint anchor = cell->GetAnchor();
    SetupCell(index, &thumb, thumb.ThumbSizeX, thumb.ThumbSizeY, anchor.x(), anchor.y(), 0);
    cell->SetSelected(selected);
}

void CDataThumbWnd::RereadItem(int index)
{
    CThumbCell* cell = Cell(index);
    ItemEntry* entry = g_ItemArray.GetAt(index);
    if (!cell || !entry)
        return;
    ItemData item;
    item.ItemNo = entry->Item.ItemNo;
    if (!g_DesktopManager.m_db.GetItem(item))
        return;
    entry->Item = item;
    cell->Relayout();
    m_layout.CellMoved();
    RepaintCell(index);
}

void CDataThumbWnd::RepaintItem(int index)
{
    CThumbCell* cell = Cell(index);
    if (!cell)
        return;
    cell->ForgetHasText();
    RepaintCell(index);
}
