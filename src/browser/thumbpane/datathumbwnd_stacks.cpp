// Stacks in the thumbnail view: making one of the selected items and taking
// pages out of one; and the refresh of one cell in place. The stack operations
// change the album and the browser context applies what they changed, without
// a reload of the folder, with the places the command gives: the cells come and
// go with their entries, stand where the stack stood and the view is arranged
// by where they stand.
#include "browser/context/browsercontext.h"
#include "browser/operations/stackops.h"
#include "browser/thumbpane/datathumbwnd.h"
#include "browser/thumbpane/thumbcell.h"
#include "browser/thumbpane/thumbpanehost.h"
#include "pipeline/import/storageformat.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/waitcursor.h"
#include "store/desktop/desktopmanager.h"
#include "store/records/itemptrarray.h"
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

void CDataThumbWnd::ArrangeAtPlaces(const std::vector<ItemPlace>& places, bool placeUnplaced)
{
    const CItemPtrArray& items = m_pane.Context().Items();
    for (const ItemPlace& place : places)
        SetupCell(items.IndexOfItemNo(place.itemNo), nullptr, 0, 0, place.anchor.x(), place.anchor.y(), 0);
    viewport()->update();
    if (placeUnplaced)
        m_layout.PlaceUnplacedCells();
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
    ItemChanges changes = itemops::MakeStack(CurrentAlbumAccess(false).db, pages,
        {node.FolderNo, title, place, GetLogonUserName(), COleDateTime(QDateTime::currentDateTime())});
    if (changes.inserted.empty()) {
        viewport()->update();
        return;
    }
    // The pages' cells go with their entries, the stack's comes with its entry
    // and stands where the first of them stood; cells placed nowhere yet go
    // below the others.
    const qint32 stackNo = changes.inserted.front().ItemNo;
    changes.places.push_back({stackNo, place});
    changes.placeUnplaced = true;
    CBrowserContext& context = m_pane.Context();
    context.Apply(changes);
    m_input.SelectOnly(context.Items().IndexOfItemNo(stackNo));
}

void CDataThumbWnd::ReleasePage(int index)
{
    WaitCursor wait;
    CBrowserContext& context = m_pane.Context();
    const ItemEntry* entry = context.Items().GetAt(index);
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
    ItemChanges changes = itemops::ReleaseStackPage(CurrentAlbumAccess(false).db, stackNo);
    if (changes.inserted.empty())
        return;
    // The stack's cell shows its new page; the page's cell comes with its entry,
    // just right of the stack's.
    for (size_t i = 0; i < changes.inserted.size(); ++i)
        changes.places.push_back({changes.inserted[i].ItemNo, stackPos + QPoint(1 + int(i), 0)});
    context.Apply(changes);
    m_input.SelectOnly(context.Items().IndexOfItemNo(changes.inserted.front().ItemNo));
}

// Dissolves the stack of that cell into its pages, each in a cell of its own where
// the stack stood: with shownAside the shown page one step to the right and the
// others at the stack's place, else page i at i steps. The pages' item numbers
// out, and the shown page's; false when nothing changed.
bool CDataThumbWnd::SpreadStackPages(int index, bool shownAside, std::vector<qint32>* pages, qint32* shown)
{
    CBrowserContext& context = m_pane.Context();
    const ItemEntry* entry = context.Items().GetAt(index);
    if (IsSearchResult() || !IsStackEntry(entry))
        return false;
    WaitCursor wait;
    const ItemData stack = entry->Item;
    const QPoint stackPos = Cell(index) ? Cell(index)->GetAnchor() : QPoint();
    ItemChanges changes = itemops::DissolveStack(CurrentAlbumAccess(false).db, stack.ItemNo);
    if (!changes.removed.contains(stack.ItemNo))
        return false;
    // The stack's cell goes with its entry; the pages' cells come with theirs,
    // in page order.
    for (size_t i = 0; i < changes.inserted.size(); ++i) {
        const qint32 no = changes.inserted[i].ItemNo;
        const bool isShown = int(i) + 1 == stack.PageNo;
        const int step = shownAside ? (isShown ? 1 : 0) : int(i);
        changes.places.push_back({no, stackPos + QPoint(step, 0)});
        pages->push_back(no);
        if (isShown)
            *shown = no;
    }
    context.Apply(changes);
    return true;
}

void CDataThumbWnd::DissolveTwoPageStack(int index)
{
    std::vector<qint32> pages;
    qint32 shown = 0;
    if (!SpreadStackPages(index, true, &pages, &shown))
        return;
    m_input.SelectOnly(m_pane.Context().Items().IndexOfItemNo(shown));
}

void CDataThumbWnd::ReleaseAllPages(int index)
{
    std::vector<qint32> pages;
    qint32 shown = 0;
    if (!SpreadStackPages(index, false, &pages, &shown))
        return;
    const CItemPtrArray& items = m_pane.Context().Items();
    for (CThumbCell* cell : m_active)
        cell->SetSelected(false);
    for (const qint32 no : pages)
        if (CThumbCell* cell = Cell(items.IndexOfItemNo(no)))
            cell->SetSelected(true);
}

void CDataThumbWnd::UpdateItemThumbnail(int index)
{
    CThumbCell* cell = Cell(index);
    ItemEntry* entry = m_pane.Context().Items().GetAt(index);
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
    ItemEntry* entry = m_pane.Context().Items().GetAt(index);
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
