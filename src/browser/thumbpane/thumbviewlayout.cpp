/*
 * Sorts the cells, lays them out in rows and keeps the scroll bars, offsets and spatial index in
 * step with where they stand. Relayout runs the whole chain: order, row anchors, moved cells, then
 * SetScrollSizes, which fits the bars to the content. Anchors are the top centre of a cell in
 * content coordinates; taking off the scroll offset gives viewport coordinates. Moving cells only
 * marks the index stale, and the next lookup builds it again. While a plan is set, the layout
 * counts cells that have not come yet, and PlaceArrived later puts them on the anchors kept for
 * them.
 */
#include "browser/thumbpane/thumbviewlayout.h"

#include "browser/thumbpane/datathumbwnd.h"
#include "browser/thumbpane/thumbcell.h"
#include "browser/thumbpane/thumbpanehost.h"
#include "platform/ui/waitcursor.h"
#include "shell/mainframe/browserframe.h"
#include "store/desktop/desktopmanager.h"

#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <climits>
#include <unordered_map>

namespace {

// A stack goes by the stack's own number, not by that of the item it shows, both in saved places
// and in sorted order.
qint32 TopLevelNo(const ItemEntry& e)
{
    return e.IsStack ? e.Stack.ItemNo : e.Item.ItemNo;
}

} // namespace

CThumbViewLayout::CThumbViewLayout(CDataThumbWnd& view)
    : m_view(view)
{
}

QScrollBar* CThumbViewLayout::Bar(Qt::Orientation o) const
{
    return o == Qt::Horizontal ? m_view.horizontalScrollBar() : m_view.verticalScrollBar();
}

// The policy is the record of what is shown: SetScrollSizes sets it to always on or always off, so
// the answer holds even before Qt has laid the bar out.
bool CThumbViewLayout::IsBarShown(Qt::Orientation o) const
{
    return (o == Qt::Horizontal ? m_view.horizontalScrollBarPolicy() : m_view.verticalScrollBarPolicy())
        == Qt::ScrollBarAlwaysOn;
}

int CThumbViewLayout::BarExtent() const
{
    return m_view.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &m_view);
}

void CThumbViewLayout::Relayout(int kind, bool resetScroll)
{
    const std::vector<CThumbCell*>& cells = m_view.Cells();
    m_bWideLayout = false;
    if (cells.empty()) {
        UpdateExtents(resetScroll);
        return;
    }
    WaitCursor wait;
    if (kind != TS_NONE)
        SortCells(kind);
    const int bar = BarExtent();
    const QRect area = RowArea();

    std::vector<QSize> sizes;
    // The old anchors are kept to find the cells that really move; the others are neither moved
    // nor written to the album.
    std::vector<QPoint> before;
    sizes.reserve(std::max(cells.size(), size_t(std::max(0, m_nPlannedTotal))));
    before.reserve(cells.size());
    for (const CThumbCell* cell : cells) {
        sizes.push_back(cell->GetCellSize());
        before.push_back(cell->GetAnchor());
    }
    // The cells still to come are of the size of those here.
    while (int(sizes.size()) < m_nPlannedTotal)
        sizes.push_back(sizes.back());
    // Under the guard ContentsScrolled redraws the viewport whole instead of shifting pixels of
    // cells that are about to move.
    if (resetScroll) {
        m_nScrollX = m_nScrollY = 0;
        m_bScrollGuard = true;
        m_view.horizontalScrollBar()->setValue(0);
        m_view.verticalScrollBar()->setValue(0);
        m_bScrollGuard = false;
    }
    const ThumbRowLayout layout = LayoutThumbRows(sizes, area, bar, bar);
    m_bWideLayout = layout.wide;
    std::vector<ThumbPosData> moved;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (layout.anchors[i] == before[i])
            continue;
        cells[i]->MoveToContentPoint(layout.anchors[i]);
        if (const ItemEntry* e = cells[i]->Entry())
            moved.push_back({TopLevelNo(*e), layout.anchors[i].x(), layout.anchors[i].y()});
    }
    m_bIndexDirty = true;
    // With a plan the anchors reach beyond the present cells, and PlaceArrived takes the places of
    // the later ones from here.
    if (m_nPlannedTotal > 0)
        m_planned = layout.anchors;
    SetScrollSizes(resetScroll, layout.contentWidth, layout.contentHeight);
    m_view.viewport()->update();

    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    if (node.Kind != NK_SEARCH_RESULT && m_view.DataPane().DisplayMode() == DM_MIXED && !moved.empty()) {
        // Places by hand are kept in the album; losing one only loses the place.
        (void)g_DesktopManager.m_db.MoveThumbPos(moved.data(), int(moved.size()));
    }
}

// The shown bars' widths are added back, so the rows are laid out from the same area whether bars
// are up or not: a viewport 783 wide beside a bar of 17 gives 800.
QRect CThumbViewLayout::RowArea() const
{
    const int bar = BarExtent();
    return QRect(0, 0, m_view.viewport()->width() + (IsBarShown(Qt::Vertical) ? bar : 0),
        m_view.viewport()->height() + (IsBarShown(Qt::Horizontal) ? bar : 0));
}

int CThumbViewLayout::CellsThrough(int total, const QSize& cellSize, int screens) const
{
    if (total <= 0)
        return 0;
    const int bar = BarExtent();
    const QRect area = RowArea();
    const ThumbRowLayout layout
        = LayoutThumbRows(std::vector<QSize>(size_t(total), cellSize), area, bar, bar);
    // The sight is as wide as the row area and `screens` times as high, a count below 1 taken as
    // 1. If the last cell meeting it has index 14, the answer is 15.
    const QRect sight(0, 0, area.width(), area.height() * std::max(1, screens));
    int through = 0;
    for (int i = 0; i < total; ++i) {
        const QPoint a = layout.anchors[size_t(i)];
        const QRect r(a.x() - cellSize.width() / 2, a.y(), cellSize.width(), cellSize.height());
        if (r.intersects(sight))
            through = i + 1;
    }
    return through;
}

void CThumbViewLayout::Unplan()
{
    m_nPlannedTotal = 0;
    m_planned = {};
}

// Each cell is moved before its rectangle goes into the index; the other way round the index would
// hold the place it had before. A cell beyond the plan stays where it stands.
void CThumbViewLayout::PlaceArrived(int first, int last)
{
    const QRect sight = m_view.viewport()->rect().translated(ScrollOffset());
    for (int i = std::max(0, first); i <= last; ++i) {
        CThumbCell* cell = m_view.Cell(i);
        if (!cell)
            continue;
        if (i < int(m_planned.size()))
            cell->MoveToContentPoint(m_planned[size_t(i)]);
        if (cell->ContentRect().intersects(sight))
            m_view.RepaintCell(i);
    }
    // Cells that came at the end join the index where they stand: a paint
    // between two parts then looks up the cells in sight instead of indexing
    // the whole folder again.
    if (!m_bIndexDirty && m_index.Size() == first && last + 1 == m_view.CellCount()) {
        for (int i = first; i <= last; ++i)
            m_index.Append(m_view.Cell(i)->ContentRect());
    } else {
        m_bIndexDirty = true;
    }
}

// The anchor is the top centre, so half the width is added but the whole height: a cell of 100 ×
// 120 at (60, 2) reaches to 110 and 122. No cells give an extent of 0.
void CThumbViewLayout::UpdateExtents(bool resetScroll)
{
    const std::vector<CThumbCell*>& cells = m_view.Cells();
    int w = 0, h = 0;
    for (const CThumbCell* cell : cells) {
        const QPoint a = cell->GetAnchor();
        const QSize s = cell->GetCellSize();
        w = std::max(w, a.x() + s.width() / 2);
        h = std::max(h, a.y() + s.height());
    }
    m_bIndexDirty = true;
    SetScrollSizes(resetScroll, w, h);
}

void CThumbViewLayout::SetScrollSizes(bool resetScroll, int contentWidth, int contentHeight)
{
    m_nContentWidth = contentWidth;
    m_nContentHeight = contentHeight;
    // Setting policies, ranges and values below makes the bars report changes; the guard stays up
    // until both bars are done, so that these are known as the layout's own.
    m_bScrollGuard = true;
    const int bar = BarExtent();
    const bool hShown = IsBarShown(Qt::Horizontal);
    const bool vShown = IsBarShown(Qt::Vertical);
    const ThumbScrollNeeds needs = ComputeScrollNeeds(m_view.viewport()->width(), m_view.viewport()->height(),
        hShown, vShown, contentWidth, contentHeight, bar, bar);
    const int w = needs.clientWidth, h = needs.clientHeight;
    // The kept offset is drawn back when the content has shrunk: content 1000 high in a client of
    // 600 allows at most 402.
    int x = 0, y = 0;
    if (!resetScroll) {
        x = std::max(0, std::min(m_nScrollX, contentWidth - w + 2));
        y = std::max(0, std::min(m_nScrollY, contentHeight - h + 2));
    }
    // Puts one bar in order. Content 1000 and a page of 600 come in as maximum 1002, giving a
    // range of 0 to 403. The offset is read back from the bar, which may have limited it; a bar
    // not needed leaves offset and maximum at 0.
    auto apply = [&](QScrollBar* bar, bool needed, int maximum, int page, int pos, int& offset, int& stored) {
        if (needed) {
            // The bar ends where the last page starts.
            bar->setRange(0, std::max(0, maximum - page + 1));
            bar->setPageStep(page);
            bar->setValue(pos);
            offset = bar->value();
            stored = maximum;
        } else {
            bar->setRange(0, 0);
            bar->setPageStep(0);
            offset = 0;
            stored = 0;
        }
    };
    m_view.setHorizontalScrollBarPolicy(needs.horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    apply(m_view.horizontalScrollBar(), needs.horizontal, contentWidth + 2, w, x, m_nScrollX, m_nMaxX);
    m_view.setVerticalScrollBarPolicy(needs.vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    apply(m_view.verticalScrollBar(), needs.vertical, contentHeight + 2, h, y, m_nScrollY, m_nMaxY);
    m_view.viewport()->update();
    m_bScrollGuard = false;
}

// The bars hold the true position and the offsets are copied from them, a hidden bar counting as
// 0. An overlay forces a whole redraw because a shift would drag its pixels along with the cells.
void CThumbViewLayout::ContentsScrolled(int dx, int dy, bool overlayShown)
{
    m_nScrollX = IsBarShown(Qt::Horizontal) ? m_view.horizontalScrollBar()->value() : 0;
    m_nScrollY = IsBarShown(Qt::Vertical) ? m_view.verticalScrollBar()->value() : 0;
    if (overlayShown || m_bScrollGuard)
        m_view.viewport()->update();
    else
        m_view.viewport()->scroll(dx, dy);
}

// Qt moves sliderPosition before value when it reports an action, so value() is still the old
// place and sliderPosition() the one asked for. A negative result leaves Qt's own step standing.
void CThumbViewLayout::OnBarAction(Qt::Orientation orientation, int action)
{
    QScrollBar* bar = Bar(orientation);
    int code;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        code = 0;
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        code = 1;
        break;
    case QAbstractSlider::SliderPageStepSub:
        code = 2;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        code = 3;
        break;
    case QAbstractSlider::SliderMove:
        code = 5;
        break;
    case QAbstractSlider::SliderToMinimum:
        code = 6;
        break;
    case QAbstractSlider::SliderToMaximum:
        code = 7;
        break;
    default:
        return;
    }
    const int maximum = orientation == Qt::Horizontal ? m_nMaxX : m_nMaxY;
    const int pos = ScrollPosition(code, 0, maximum, bar->pageStep(), bar->value(), bar->sliderPosition());
    if (pos >= 0)
        bar->setSliderPosition(pos);
}

void CThumbViewLayout::OnScroll(Qt::Orientation orientation, int code, int thumb)
{
    QScrollBar* bar = Bar(orientation);
    const bool shown = IsBarShown(orientation);
    const int maximum = orientation == Qt::Horizontal ? m_nMaxX : m_nMaxY;
    int pos = 0;
    // A hidden bar, or one without a maximum, is put back to 0 whatever the command; a negative
    // position means that the command moves nothing.
    if (shown && maximum >= 1) {
        pos = ScrollPosition(code, 0, maximum, bar->pageStep(), bar->value(), thumb);
        if (pos < 0)
            return;
    }
    bar->setValue(pos);
}

// The size of the turn does not count, only its sign: cells 120 high give 122 or -122. Without
// items or cells the delta comes back as it is.
int CThumbViewLayout::WheelStep(int delta) const
{
    const std::vector<CThumbCell*>& cells = m_view.Cells();
    if (g_ItemArray.GetSize() == 0 || cells.empty())
        return delta;
    // One row of the first cell.
    const int step = cells.front()->GetCellSize().height() + 2;
    return delta < 0 ? -step : step;
}

bool CThumbViewLayout::Wheel(int delta)
{
    if (delta == 0)
        return false;
    // The code carries the direction, so the step goes along without its sign. The horizontal bar
    // turns only when the vertical one cannot.
    const int step = std::abs(WheelStep(delta));
    const int code = delta > 0 ? 16 : 17;
    if (IsBarShown(Qt::Vertical) && m_nMaxY >= 1)
        OnScroll(Qt::Vertical, code, step);
    else if (IsBarShown(Qt::Horizontal) && m_nMaxX >= 1)
        OnScroll(Qt::Horizontal, code, step);
    return true;
}

void CThumbViewLayout::ScrollIntoView(int index)
{
    const CThumbCell* cell = m_view.Cell(index);
    if (!cell)
        return;
    const QPoint a = cell->GetAnchor() - ScrollOffset();
    const QSize s = cell->GetCellSize();
    const int w = s.width(), h = s.height();
    const int left = 0, top = 0, right = m_view.viewport()->width(), bottom = m_view.viewport()->height();
    int x = a.x(), y = a.y();
    // The far edge is put right first and the near edge last, so a cell larger than the viewport
    // ends with its left or top edge in sight.
    if (!(left <= x - w / 2 && x + w / 2 <= right)) {
        if (x + w / 2 > right)
            x = right - w / 2 - 2;
        if (x - w / 2 < left)
            x = w / 2 + left + 2;
    }
    if (!(top <= y && y + h <= bottom)) {
        if (y + h > bottom)
            y = bottom - h - 2;
        if (y < top)
            y = top + 2;
    }
    if (x == a.x() && y == a.y())
        return;
    // The bars keep the offsets within their ranges.
    m_view.horizontalScrollBar()->setValue(m_nScrollX - x + a.x());
    // The bar moves by as much as the cell must: in a viewport 600 high a cell of 120 at y 550
    // belongs at 478, so the value grows by 72.
    m_view.verticalScrollBar()->setValue(m_nScrollY - y + a.y());
}

int CThumbViewLayout::SortKindFor(int kind) const
{
    if (kind == TS_CURRENT) {
        FolderData node;
        g_DesktopManager.GetSelection(&node, nullptr);
        const MainFrameSettings& s = m_view.DataPane().Frame().Settings();
        kind = ThumbSortInForce(s.LastSort, node.Kind == NK_SEARCH_RESULT, s.SearchProcType);
    }
    // Only TS_CURRENT itself was replaced above; larger numbers become the title order here, and
    // NormaliseThumbSort deals with the unknown ones below it.
    if (kind > TS_CURRENT)
        kind = TS_TITLE_UP;
    return NormaliseThumbSort(kind);
}

void CThumbViewLayout::SortCells(int kind)
{
    const std::vector<CThumbCell*>& cells = m_view.Cells();
    const int n = int(cells.size());
    if (n < 2)
        return;
    FolderData node;
    ItemFilterData filter;
    g_DesktopManager.GetSelection(&node, &filter);
    const MainFrameSettings& s = m_view.DataPane().Frame().Settings();
    const bool search = node.Kind == NK_SEARCH_RESULT;
    kind = SortKindFor(kind);

    // New position of each present cell.
    std::vector<int> order;
    if (kind == TS_VISUAL) {
        std::vector<QPoint> anchors;
        anchors.reserve(size_t(n));
        for (const CThumbCell* cell : cells)
            anchors.push_back(cell->GetAnchor() - ScrollOffset());
        order = VisualOrder(anchors);
    } else {
        CdbDatabase& db = g_DesktopManager.m_db;
        const int mask = ThumbSortMask(kind);
        // The selected node decides which cursor is walked: the hits of a search, the items of an
        // album folder, or else those the date filter lets through.
        bool open;
        if (search)
            open = db.FirstSortedHits(mask);
        else if ((node.Kind & 0x3F00) == NK_ALBUM_CLASS)
            open = db.FirstSortedFolderItems(node.FolderNo, mask);
        else
            open = db.FirstSortedDateItems(filter, mask);
        // If the cursor does not open, this stays empty, no entry gets a place and the present
        // order comes out unchanged.
        std::vector<qint32> numbers;
        if (open) {
            for (int i = 0; i < n; ++i) {
                qint32 no = 0;
                bool end = false;
                if (!db.NextSortedItem(&no, &end) || end)
                    break;
                numbers.push_back(no);
            }
            // Closing a read cursor cannot lose anything.
            (void)db.EndSortedItems();
        }
        const int similarity = m_view.SimilarityValue();
        const int strength = m_view.StrengthValue();
        // Hits under the bar's threshold get no place, so they sort behind the shown ones together
        // with the entries the cursor did not name.
        std::unordered_map<qint32, int> place;
        int next = 0;
        for (qint32 no : numbers)
            if (ShowsSearchItem(db, no, search, s.SearchProcType, similarity, strength))
                place.emplace(no, next++);
        // Entries the cursor did not name keep their present order after the
        // ordered ones, so that array and cells stay one to one.
        std::vector<std::pair<long long, int>> keys;
        keys.reserve(size_t(n));
        for (int i = 0; i < n; ++i) {
            const ItemEntry* e = g_ItemArray.GetAt(i);
            const auto it = e ? place.find(TopLevelNo(*e)) : place.end();
            // Unnamed entries are keyed beyond any place, in long long because INT_MAX + i would
            // overflow an int. With items 11, 12, 13 and a cursor naming 13, 11, the keys are 1,
            // INT_MAX + 1 and 0.
            keys.emplace_back(it != place.end() ? it->second : (long long)INT_MAX + i, i);
            if (it != place.end())
                place.erase(it); // a second entry of one number goes after
        }
        std::stable_sort(keys.begin(), keys.end());
        // The order lists present indexes by new place; the example above gives 2, 0, 1.
        for (const auto& k : keys)
            order.push_back(k.second);
    }
    // The entries take the new order and the cells follow them; cells without
    // entries of their own are put in order alone.
    if (!m_view.FollowsItems() || !g_ItemArray.Reorder(order))
        m_view.ReorderCells(order);
}

void CThumbViewLayout::PlaceUnplacedCells()
{
    const std::vector<CThumbCell*>& cells = m_view.Cells();
    if (cells.empty())
        return;
    int bottom = 0;
    for (const CThumbCell* cell : cells)
        if (cell->IsPlaced())
            bottom = std::max(bottom, cell->GetAnchor().y() + cell->GetCellSize().height());
    // Room for a vertical bar is left even while none is shown, since the added rows may bring one
    // up.
    int right = m_view.viewport()->width();
    if (!IsBarShown(Qt::Vertical))
        right -= BarExtent();
    int x = 2, y = bottom + 2, rowHeight = 0;
    bool first = true;
    for (CThumbCell* cell : cells) {
        if (cell->IsPlaced())
            continue;
        const QSize size = cell->GetCellSize();
        // The first cell never wraps, so one wider than the view does not leave an empty row. With
        // cells 100 wide and a right edge of 300, x runs 2, 104, and the third, ending at 306,
        // starts a new row.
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
    m_view.viewport()->update();
}

// ---- hit tests ----

const ThumbSpatialIndex& CThumbViewLayout::SpatialIndex()
{
    // An index that does not hold every cell (cells appended and not placed
    // yet) is built again too.
    if (m_bIndexDirty || m_index.Size() != m_view.CellCount())
        RebuildIndex();
    return m_index;
}

// Rectangles go in by cell order, so an index found by CellAt is also the cell's index in the
// view.
void CThumbViewLayout::RebuildIndex()
{
    const std::vector<CThumbCell*>& cells = m_view.Cells();
    std::vector<QRect> rects;
    rects.reserve(cells.size());
    for (const CThumbCell* cell : cells)
        rects.push_back(cell->ContentRect());
    m_index.Build(rects);
    m_bIndexDirty = false;
}

int CThumbViewLayout::HitCell(const QPoint& clientPoint) const
{
    // The index is rebuilt on demand; that changes no answer.
    auto* self = const_cast<CThumbViewLayout*>(this);
    const QPoint content = clientPoint + ScrollOffset();
    const int index = self->SpatialIndex().CellAt(content);
    const CThumbCell* cell = m_view.Cell(index);
    if (!cell)
        return -1;
    // Lying in the cell's rectangle is not enough: the cell's own HitTest, asked in coordinates
    // from its corner, must answer 3.
    return cell->HitTest(content - cell->ContentRect().topLeft()) == 3 ? index : -1;
}

// A selected cell under the point gives -1; no other cell is looked for beneath it.
int CThumbViewLayout::CellFromPoint(const QPoint& clientPoint) const
{
    const int index = HitCell(clientPoint);
    return index >= 0 && !m_view.Cell(index)->IsSelected() ? index : -1;
}
