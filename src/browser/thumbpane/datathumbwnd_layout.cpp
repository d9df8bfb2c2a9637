// The thumbnail view's layout, order and scrolling.
#include "browser/thumbpane/datathumbwnd.h"
#include "browser/thumbpane/thumbcell.h"
#include "browser/thumbpane/thumbpanehost.h"
#include "platform/ui/waitcursor.h"
#include "shell/mainframe/browserframe.h"
#include "store/desktop/desktopmanager.h"

#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>
#include <climits>
#include <unordered_map>

namespace {

// Sorts thumbnail cells, places them in rows and keeps the scroll bars in step with the content.
// Relayout runs SortCells when asked, moves the cells to the anchors from LayoutThumbRows and
// hands the content size to SetScrollSizes; UpdateExtents measures the cells where they stand
// instead. Anchors are content coordinates, the middle of a cell's top edge, and subtracting the
// scroll offset gives view coordinates. The offsets m_nScrollX and m_nScrollY mirror the bars, and
// a bar's policy, AlwaysOn or not, is the record of whether it is shown. Bar actions and wheel
// turns become numeric codes that ScrollPosition resolves to a position.
qint32 TopLevelNo(const ItemEntry& e)
{
    return e.IsStack ? e.Stack.ItemNo : e.Item.ItemNo;
}

} // namespace

int CDataThumbWnd::BarExtent() const
{
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

// Sorting comes first because it can change the order of m_active, and sizes, old anchors and new
// anchors are matched by index after it. TS_NONE lays out in the present order. An empty view only
// has its extents and bars brought up to date.
void CDataThumbWnd::Relayout(int kind, bool resetScroll)
{
    m_bWideLayout = false;
    if (m_active.empty()) {
        UpdateExtents(resetScroll);
        return;
    }
    WaitCursor wait;
    if (kind != TS_NONE)
        SortCells(kind);
    const int bar = BarExtent();
    const bool vShown = verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
    const bool hShown = horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
    // The viewport shrinks when a bar is shown, so the bar's thickness is added back. The layout
    // thus starts from the same area whether or not bars are showing now: a 783 pixel viewport
    // beside a 17 pixel bar counts as 800.
    const QRect area(
        0, 0, viewport()->width() + (vShown ? bar : 0), viewport()->height() + (hShown ? bar : 0));

    std::vector<QSize> sizes;
    std::vector<QPoint> before;
    sizes.reserve(m_active.size());
    before.reserve(m_active.size());
    for (const CThumbCell* cell : m_active) {
        sizes.push_back(cell->GetCellSize());
        before.push_back(cell->GetAnchor());
    }
    // The offsets are zeroed before the bars, and the guard makes the scrollContentsBy calls that
    // setValue triggers repaint in full instead of shifting old pixels.
    if (resetScroll) {
        m_nScrollX = m_nScrollY = 0;
        m_bScrollGuard = true;
        horizontalScrollBar()->setValue(0);
        verticalScrollBar()->setValue(0);
        m_bScrollGuard = false;
    }
    const ThumbRowLayout layout = LayoutThumbRows(sizes, area, bar, bar);
    m_bWideLayout = layout.wide;
    std::vector<ThumbPosData> moved;
    for (size_t i = 0; i < m_active.size(); ++i) {
        // Cells that keep their anchor are skipped, so moved holds only real changes and nothing
        // is written to the album for the rest.
        if (layout.anchors[i] == before[i])
            continue;
        m_active[i]->MoveToContentPoint(layout.anchors[i]);
        if (const ItemEntry* e = m_active[i]->Entry())
            moved.push_back({TopLevelNo(*e), layout.anchors[i].x(), layout.anchors[i].y()});
    }
    m_bIndexDirty = true;
    SetScrollSizes(resetScroll, layout.contentWidth, layout.contentHeight);
    viewport()->update();

    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    // Places are stored only in mixed mode and not for search results. They are content
    // coordinates, so the current scroll position does not affect what is kept.
    if (node.Kind != NK_SEARCH_RESULT && m_pane.DisplayMode() == DM_MIXED && !moved.empty()) {
        // Places by hand are kept in the album; losing one only loses the place.
        (void)g_DesktopManager.m_db.MoveThumbPos(moved.data(), int(moved.size()));
    }
}

// Takes the far right and bottom edges of the cells without moving any. Half the width is added
// because the anchor is centred: a cell of 80 by 120 anchored at (100, 20) reaches x 140 and y
// 140. With no cells both extents are 0.
void CDataThumbWnd::UpdateExtents(bool resetScroll)
{
    int w = 0, h = 0;
    for (const CThumbCell* cell : m_active) {
        const QPoint a = cell->GetAnchor();
        const QSize s = cell->GetCellSize();
        w = std::max(w, a.x() + s.width() / 2);
        h = std::max(h, a.y() + s.height());
    }
    m_bIndexDirty = true;
    SetScrollSizes(resetScroll, w, h);
}

// Decides which bars are needed, then sets range, page and position of each. The stored maxima
// m_nMaxX and m_nMaxY include a margin of 2 pixels and are 0 for a bar that is not needed; the
// scroll handlers read them later.
void CDataThumbWnd::SetScrollSizes(bool resetScroll, int contentWidth, int contentHeight)
{
    m_bScrollGuard = true;
    const int bar = BarExtent();
    const bool hShown = horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
    const bool vShown = verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
    const ThumbScrollNeeds needs = ComputeScrollNeeds(
        viewport()->width(), viewport()->height(), hShown, vShown, contentWidth, contentHeight, bar, bar);
    const int w = needs.clientWidth, h = needs.clientHeight;
    // The wanted positions are worked out before either bar is touched, since changing one bar can
    // run scrollContentsBy, which overwrites both offsets. The upper limit goes inside and the 0
    // outside, so content smaller than the client area gives 0 and not a negative position.
    int x = 0, y = 0;
    if (!resetScroll) {
        x = std::max(0, std::min(m_nScrollX, contentWidth - w + 2));
        y = std::max(0, std::min(m_nScrollY, contentHeight - h + 2));
    }
    // Here bar is the scroll bar and hides the thickness of the same name outside. For content
    // 1000 high in a client height of 400, maximum is 1002 and the range becomes 0 to 603, while
    // the position passed in is at most 602.
    auto apply = [&](QScrollBar* bar, bool needed, int maximum, int page, int pos, int& offset, int& stored) {
        if (needed) {
            // The bar ends where the last page starts.
            bar->setRange(0, std::max(0, maximum - page + 1));
            bar->setPageStep(page);
            bar->setValue(pos);
            // Read back from the bar, because setValue clamps to the range and the offset must
            // match what the bar really holds.
            offset = bar->value();
            stored = maximum;
        } else {
            // A range of 0 to 0 also forces the bar's value to 0, in line with the offset.
            bar->setRange(0, 0);
            bar->setPageStep(0);
            offset = 0;
            stored = 0;
        }
    };
    setHorizontalScrollBarPolicy(needs.horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    apply(horizontalScrollBar(), needs.horizontal, contentWidth + 2, w, x, m_nScrollX, m_nMaxX);
    setVerticalScrollBarPolicy(needs.vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    apply(verticalScrollBar(), needs.vertical, contentHeight + 2, h, y, m_nScrollY, m_nMaxY);
    viewport()->update();
    m_bScrollGuard = false;
}

// Qt calls this when a bar's value changes. Both offsets are taken again from the bars, a hidden
// bar counting as 0.
void CDataThumbWnd::scrollContentsBy(int dx, int dy)
{
    m_nScrollX = horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn ? horizontalScrollBar()->value() : 0;
    m_nScrollY = verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn ? verticalScrollBar()->value() : 0;
    // Shifting the pixels is the cheap way, but it would drag along a selection band or feedback
    // drawn over the view, and is no use while the layout itself changes. These cases repaint
    // everything.
    if (m_bBandActive || m_bFeedbackShown || m_bScrollGuard)
        viewport()->update();
    else
        viewport()->scroll(dx, dy);
}

// Translates Qt's slider actions to the codes of ScrollPosition; other actions are left to Qt.
// During actionTriggered Qt has already moved sliderPosition but not value, so value is the
// starting point and setSliderPosition replaces the target. A negative result leaves Qt's own
// target in place.
void CDataThumbWnd::OnBarAction(Qt::Orientation orientation, int action)
{
    QScrollBar* bar = orientation == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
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

// The meaning of thumb depends on the code: wheelEvent passes a step in pixels with codes 16 and
// 17. A hidden bar or an empty range goes to 0, while a negative result from ScrollPosition means
// no move.
void CDataThumbWnd::OnScroll(Qt::Orientation orientation, int code, int thumb)
{
    QScrollBar* bar = orientation == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
    const bool shown
        = (orientation == Qt::Horizontal ? horizontalScrollBarPolicy() : verticalScrollBarPolicy())
        == Qt::ScrollBarAlwaysOn;
    const int maximum = orientation == Qt::Horizontal ? m_nMaxX : m_nMaxY;
    int pos = 0;
    if (shown && maximum >= 1) {
        pos = ScrollPosition(code, 0, maximum, bar->pageStep(), bar->value(), thumb);
        if (pos < 0)
            return;
    }
    bar->setValue(pos);
}

// Only the sign of delta counts once there are cells: with a first cell 150 high, -120 gives -152
// and 120 gives 152. Without items or cells delta comes back unchanged.
int CDataThumbWnd::WheelStep(int delta) const
{
    if (g_ItemArray.GetSize() == 0 || m_active.empty())
        return delta;
    // One row of the first cell.
    const int step = m_active.front()->GetCellSize().height() + 2;
    return delta < 0 ? -step : step;
}

void CDataThumbWnd::wheelEvent(QWheelEvent* event)
{
    // A purely sideways turn is used when there is no vertical part. It still scrolls vertically
    // if that bar is shown; the horizontal bar is moved only when the vertical one cannot be.
    const int delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
    if (delta == 0) {
        event->ignore();
        return;
    }
    // The direction travels in the code, so the step is passed without its sign.
    const int step = std::abs(WheelStep(delta));
    const int code = delta > 0 ? 16 : 17;
    if (verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn && m_nMaxY >= 1)
        OnScroll(Qt::Vertical, code, step);
    else if (horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn && m_nMaxX >= 1)
        OnScroll(Qt::Horizontal, code, step);
    event->accept();
}

// Moves the view just far enough to show the cell with a 2 pixel margin, and does nothing if it
// already fits or the index has no cell.
void CDataThumbWnd::ScrollIntoView(int index)
{
    const CThumbCell* cell = Cell(index);
    if (!cell)
        return;
    const QPoint a = cell->GetAnchor() - ScrollOffset();
    const QSize s = cell->GetCellSize();
    const int w = s.width(), h = s.height();
    const int left = 0, top = 0, right = viewport()->width(), bottom = viewport()->height();
    int x = a.x(), y = a.y();
    if (!(left <= x - w / 2 && x + w / 2 <= right)) {
        // The right edge is corrected before the left, and below the bottom before the top. For a
        // cell larger than the viewport the later correction wins, so its left and top edges are
        // shown.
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
    horizontalScrollBar()->setValue(m_nScrollX - x + a.x());
    // The scroll grows by as much as the cell must move up. With a viewport 400 high, a cell 120
    // high at y 350 should stand at 278, so the offset rises by 72.
    verticalScrollBar()->setValue(m_nScrollY - y + a.y());
}

// Builds order as the list of present indexes in their new sequence, then applies it to the
// entries, or to the cells alone if they do not follow entries or the reorder is refused. Fewer
// than two cells need no sorting.
void CDataThumbWnd::SortCells(int kind)
{
    const int n = int(m_active.size());
    if (n < 2)
        return;
    FolderData node;
    ItemFilterData filter;
    g_DesktopManager.GetSelection(&node, &filter);
    const MainFrameSettings& s = m_pane.Frame().Settings();
    const bool search = node.Kind == NK_SEARCH_RESULT;
    // The current sort is the last one used, except that two kinds of search put their hits in
    // order of similarity or strength. An explicitly requested sort is not overridden.
    if (kind == TS_CURRENT) {
        kind = s.LastSort;
        if (search && s.SearchProcType == 2)
            kind = TS_SIMILARITY;
        else if (search && s.SearchProcType == 3)
            kind = TS_STRENGTH;
    }
    if (kind > TS_CURRENT)
        kind = TS_TITLE_UP;
    kind = NormaliseThumbSort(kind);

    // New position of each present cell.
    std::vector<int> order;
    // A visual sort needs no database: it derives the order from where the cells stand.
    if (kind == TS_VISUAL) {
        std::vector<QPoint> anchors;
        anchors.reserve(size_t(n));
        for (const CThumbCell* cell : m_active)
            anchors.push_back(cell->GetAnchor() - ScrollOffset());
        order = VisualOrder(anchors);
    } else {
        CdbDatabase& db = g_DesktopManager.m_db;
        const int mask = ThumbSortMask(kind);
        bool open;
        if (search)
            open = db.FirstSortedHits(mask);
        else if ((node.Kind & 0x3F00) == NK_ALBUM_CLASS)
            open = db.FirstSortedFolderItems(node.FolderNo, mask);
        else
            open = db.FirstSortedDateItems(filter, mask);
        std::vector<qint32> numbers;
        if (open) {
            // At most n numbers are read, one per cell, and a failed read ends the list like its
            // normal end. What was read so far is still used.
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
        const bool similar = search && s.SearchProcType == 2;
        const bool blur = search && s.SearchProcType == 3;
        const int similarity = SimilarityValue();
        const int strength = StrengthValue();
        std::unordered_map<qint32, int> place;
        int next = 0;
        // Hits that fail the current similarity or strength value get no place, so their entries
        // end up behind the ordered ones.
        for (qint32 no : numbers) {
            if (similar && !db.IsSimilarHit(no, similarity))
                continue;
            if (blur && !db.IsBlurHit(no, strength))
                continue;
            // emplace keeps the first place of a repeated number. The counter still advances, but
            // a gap does no harm because only the relative order matters.
            place.emplace(no, next++);
        }
        // Entries the cursor did not name keep their present order after the
        // ordered ones, so that array and cells stay one to one.
        std::vector<std::pair<long long, int>> keys;
        keys.reserve(size_t(n));
        for (int i = 0; i < n; ++i) {
            const ItemEntry* e = g_ItemArray.GetAt(i);
            const auto it = e ? place.find(TopLevelNo(*e)) : place.end();
            // Widening before the addition keeps INT_MAX + i from overflowing and puts unnamed
            // entries behind every real place. With entries 7, 9, 4 and a cursor giving 4, 7, the
            // keys are 1, INT_MAX + 1 and 0, so order becomes 2, 0, 1. If the cursor did not open,
            // the present order stays.
            keys.emplace_back(it != place.end() ? it->second : (long long)INT_MAX + i, i);
            if (it != place.end())
                place.erase(it); // a second entry of one number goes after
        }
        std::stable_sort(keys.begin(), keys.end());
        for (const auto& k : keys)
            order.push_back(k.second);
    }
    // The entries take the new order and the cells follow them; cells without
    // entries of their own are put in order alone.
    if (!FollowsItems() || !g_ItemArray.Reorder(order))
        ReorderCells(order);
}
