// Stacks in the thumbnail view: making one of the selected items, taking pages
// out of one, the order of its pages; and the refresh of one cell in place. The
// album database changes first, then the entries and cells, without a reload of
// the folder, then the view is arranged again.
#include "browser/datapane/datashowpane.h"
#include "browser/dialogs/dlgpagesort.h"
#include "browser/thumbpane/datathumbwnd.h"
#include "browser/thumbpane/thumbcell.h"
#include "pipeline/import/storageformat.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/waitcursor.h"
#include "store/desktop/desktopmanager.h"
#include "store/system/systeminfo.h"

#include <QScrollBar>
#include <QStyle>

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

// The item's position row; (0, 0) stored when it has none.
ThumbPosData PositionOf(CdbDatabase& db, qint32 itemNo)
{
    ThumbPosData pos{itemNo, 0, 0};
    bool found = false;
    if (!db.GetThumbPos(pos, found) || !found) {
        pos = ThumbPosData{itemNo, 0, 0};
        g_DesktopManager.ResetThumbPos(&db, pos);
    }
    return pos;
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
        Relayout(TS_VISUAL, false);
    else
        UpdateExtents(false);
    m_pane.ShowItemCount(CellCount());
}

void CDataThumbWnd::MakeStack()
{
    WaitCursor wait;
    std::vector<qint32> pages;
    std::vector<int> selected;
    QPoint place;
    QString title;
    for (size_t i = 0; i < m_active.size(); ++i) {
        const CThumbCell* cell = m_active[i];
        const ItemEntry* e = cell->Entry();
        if (!cell->IsSelected() || !e)
            continue;
        pages.push_back(e->IsStack ? e->Stack.ItemNo : e->Item.ItemNo);
        selected.push_back(int(i));
        // The first in reading order: a row more than 16 pixels higher, or the
        // same row further left.
        const QPoint a = cell->GetAnchor();
        if (selected.size() == 1 || a.y() < place.y() - 16
            || (a.y() - 16 < place.y() && place.y() <= a.y() + 16 && a.x() < place.x())) {
            place = a;
            title = e->Item.Title;
        }
    }
    if (pages.size() < 2) {
        viewport()->update();
        return;
    }
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    CdbDatabase& db = g_DesktopManager.m_db;
    QString unique = title;
    for (int n = 2;; ++n) {
        bool found = false;
        int other = 0;
        if (!db.FindItemByTitle(node.FolderNo, unique, found, other)) {
            viewport()->update();
            return;
        }
        if (!found)
            break;
        unique = title + QStringLiteral("(%1)").arg(n);
    }
    ItemData stack;
    stack.ItemNo = 0;
    stack.Title = unique;
    stack.ItemType = IT_STACK;
    stack.ItemDateTime = COleDateTime(QDateTime::currentDateTime());
    stack.FolderNo = node.FolderNo;
    stack.PageNo = 1;
    stack.Creator = GetLogonUserName();
    if (!db.MakeStack(pages.data(), int(pages.size()), stack)) {
        viewport()->update();
        return;
    }
    g_DesktopManager.StoreThumbPos(&db, ThumbPosData{stack.ItemNo, place.x(), place.y()});
    RemoveItems(selected);

    ThumbData thumb;
    ItemData record;
    if (ReadStackEntry(stack.ItemNo, record, thumb)) {
        const ThumbPosData pos = PositionOf(db, stack.ItemNo);
        auto entry = std::make_unique<ItemEntry>();
        entry->Item = record;
        const int index = int(g_ItemArray.GetSize());
        (void)g_ItemArray.SetAtGrow(index, std::move(entry));
        AddCell(index, &thumb, thumb.ThumbSizeX, thumb.ThumbSizeY, pos.ThumbPosX, pos.ThumbPosY, 0);
        SelectOnly(index);
    }
    viewport()->update();
    PlaceUnplacedCells();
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
    CdbDatabase& db = g_DesktopManager.m_db;
    const qint32 stackNo = entry->Item.ItemNo;
    // Where the stack stands now: the page comes out right after it.
    const QPoint stackPos = Cell(index)->GetAnchor();
    ItemData released;
    ThumbData releasedThumb;
    if (!ReadPage(db, stackNo, entry->Item.PageNo, released, releasedThumb))
        return;
    bool dissolved = false;
    if (!db.RemoveStackPage(stackNo, dissolved))
        return;
    (void)db.SetThumbPos({released.ItemNo, 0, 0}); // without a row the page is placed all the same

    auto page = std::make_unique<ItemEntry>();
    page->Item = released;
    page->Item.MotherItemNo = 0;
    page->Item.PageNo = 0;
    const int added = int(g_ItemArray.GetSize());
    (void)g_ItemArray.SetAtGrow(added, std::move(page));
    const QPoint anchor = stackPos;
    AddCell(added, &releasedThumb, releasedThumb.ThumbSizeX, releasedThumb.ThumbSizeY, stackPos.x() + 1,
        stackPos.y(), 0);

    ThumbData thumb;
    ItemData record;
    if (ReadStackEntry(stackNo, record, thumb)) {
        g_ItemArray.GetAt(index)->Item = record;
        SetupCell(index, &thumb, thumb.ThumbSizeX, thumb.ThumbSizeY, anchor.x(), anchor.y(), 0);
    }
    SelectOnly(added);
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
    CdbDatabase& db = g_DesktopManager.m_db;
    const ItemData stack = entry->Item;
    const QPoint stackPos = Cell(index) ? Cell(index)->GetAnchor() : QPoint();
    std::vector<std::pair<ItemData, ThumbData>> pages;
    for (int p = 1; p <= stack.PageCount; ++p) {
        ItemData page;
        ThumbData thumb;
        if (!ReadPage(db, stack.ItemNo, p, page, thumb))
            return false;
        pages.emplace_back(page, thumb);
    }
    if (!db.DissolveStack(stack.ItemNo))
        return false;
    RemoveCell(index);
    g_ItemArray.RemoveAt(index);
    Renumber();
    for (size_t i = 0; i < pages.size(); ++i) {
        auto& [page, thumb] = pages[i];
        (void)db.SetThumbPos({page.ItemNo, 0, 0}); // without a row the page is placed all the same
        const bool isShown = page.PageNo == stack.PageNo;
        auto e = std::make_unique<ItemEntry>();
        e->Item = page;
        e->Item.MotherItemNo = 0;
        e->Item.PageNo = 0;
        const int at = int(g_ItemArray.GetSize());
        (void)g_ItemArray.SetAtGrow(at, std::move(e));
        const int step = shownAside ? (isShown ? 1 : 0) : int(i);
        AddCell(at, &thumb, thumb.ThumbSizeX, thumb.ThumbSizeY, stackPos.x() + step, stackPos.y(), 0);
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
    SelectOnly(shown);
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

void CDataThumbWnd::ReorderPages(int index)
{
    const ItemEntry* entry = g_ItemArray.GetAt(index);
    if (!IsStackEntry(entry) || !Cell(index))
        return;
    const qint32 stackNo = entry->Item.ItemNo;
    std::vector<int> order;
    if (!RunPageSortDialog(stackNo, entry->Item.PageCount, &order))
        return;
    ThumbData thumb;
    ItemData record;
    if (ReadStackEntry(stackNo, record, thumb)) {
        g_ItemArray.GetAt(index)->Item = record;
        const QPoint anchor = Cell(index)->GetAnchor();
        SetupCell(index, &thumb, thumb.ThumbSizeX, thumb.ThumbSizeY, anchor.x(), anchor.y(), 0);
    }
    SelectOnly(index);
}

void CDataThumbWnd::PlaceUnplacedCells()
{
    if (m_active.empty())
        return;
    int bottom = 0;
    for (const CThumbCell* cell : m_active)
        if (cell->IsPlaced())
            bottom = std::max(bottom, cell->GetAnchor().y() + cell->GetCellSize().height());
    int right = viewport()->width();
    if (verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOn)
        right -= BarExtent();
    int x = 2, y = bottom + 2, rowHeight = 0;
    bool first = true;
    for (CThumbCell* cell : m_active) {
        if (cell->IsPlaced())
            continue;
        const QSize size = cell->GetCellSize();
        if (!first && x + size.width() > right) {
            x = 2;
            y += rowHeight + 2;
            rowHeight = 0;
        }
        first = false;
        cell->MoveToContentPoint(QPoint(x + size.width() / 2, y));
        cell->SetPlaced(true);
        x += size.width() + 2;
        rowHeight = std::max(rowHeight, size.height());
    }
    CellMoved();
    viewport()->update();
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
    CellMoved();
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
