/*
 * Works out positions and sizes as plain numbers, without touching a window. LayoutThumbRows turns
 * cell sizes into top-centre anchors and repeats its pass whenever a finished pass shows that the
 * row width must change. VisualOrder reads such anchors back into a reading order, while
 * ComputeScrollNeeds and ScrollPosition settle bars and positions from the numbers they are given.
 * These functions keep no state between calls. ThumbSpatialIndex does: its rectangles, its grid
 * squares and the grid's column and row counts must change together, since a square is found by
 * row times columns plus column.
 */
#include "browser/thumbpane/thumblayout.h"

#include <algorithm>
#include <numeric>

ThumbRowLayout LayoutThumbRows(const std::vector<QSize>& sizes, QRect area, int barWidth, int barHeight)
{
    ThumbRowLayout out;
    // Every anchor exists from the start, so a pass that stops early still leaves a full array
    // behind, and the next pass overwrites it.
    out.anchors.assign(sizes.size(), QPoint());
    // Right and bottom as exclusive edges, as the client rectangle gives them.
    int right = area.x() + area.width();
    int bottom = area.y() + area.height();
    // Set once the width of the vertical bar has been taken off the rows. From then on the client
    // height no longer matters, and a pass runs through all cells.
    bool reserved = false;
    int contentHeight = 0;
    // Each widening makes the content lower; a few passes always settle, but cells
    // taller than the limit could not, so the passes are counted.
    for (int pass = 0; pass < 16; ++pass) {
        int x = kThumbCellGap, y = kThumbCellGap, rowHeight = 0;
        bool first = true, tooWide = false;
        for (size_t i = 0; i < sizes.size(); ++i) {
            const int w = sizes[i].width(), h = sizes[i].height();
            // The first cell is placed whatever its width, so a cell wider than the area doesn't
            // wrap forever. With right at 300 and cells 100 wide, x runs 2, 104, 206; the third
            // cell would end at 306 and opens a new row.
            if (!first && x + w > right) {
                y += rowHeight + kThumbCellGap;
                rowHeight = 0;
                x = kThumbCellGap;
                // The rows already start below the client area, so the vertical bar is certain and
                // the remaining cells needn't be placed. The overflow test after the loop is then
                // bound to hold and starts another pass.
                if (!reserved && y > bottom)
                    break;
            }
            // The anchor is the middle of the cell's top edge: a cell 100 wide at x 2 gets anchor
            // x 52.
            out.anchors[i] = QPoint(x + w / 2, y);
            x += w;
            if (x > right)
                tooWide = true;
            x += kThumbCellGap;
            rowHeight = std::max(rowHeight, h);
            first = false;
        }
        if (!reserved) {
            // A cell past the right edge calls for a horizontal bar, which takes its height from
            // the client area before the vertical overflow is judged.
            if (tooWide)
                bottom -= barHeight;
            if (y + rowHeight > bottom) {
                reserved = true;
                right -= barWidth;
                continue;
            }
        }
        contentHeight = y + rowHeight;
        if (contentHeight > kThumbMaxContentHeight) {
            // Scales the row width by the height over 30000, aiming a little under the limit so
            // that uneven rows still fit. A height of 48000 with right at 1000 gives a new right
            // of about 1600.
            right = int(double(contentHeight) * double(right) * 0.0000333333333333333);
            out.wide = true;
            continue;
        }
        break;
    }
    // The extents come from the final anchors, not from the pass's own running values. Without
    // cells both stay 0.
    for (size_t i = 0; i < sizes.size(); ++i) {
        out.contentWidth = std::max(out.contentWidth, out.anchors[i].x() + sizes[i].width() / 2);
        out.contentHeight = std::max(out.contentHeight, out.anchors[i].y() + sizes[i].height());
    }
    return out;
}

ThumbScrollNeeds ComputeScrollNeeds(int clientW, int clientH, bool hShown, bool vShown, int contentW,
    int contentH, int barWidth, int barHeight)
{
    // The client size with both bars shown.
    int w = clientW - (vShown ? 0 : barWidth);
    // Bars not shown now are subtracted as well, so the result doesn't depend on which bars happen
    // to be visible.
    int h = clientH - (hShown ? 0 : barHeight);
    // 0 means it fits beside a vertical bar, 2 that it doesn't fit even without one, and 1 that it
    // fits only if the vertical bar is absent. With a client width of 500 and a bar of 17, content
    // 490 wide gives 1.
    int hNeed = w >= contentW ? 0 : (w + barWidth < contentW ? 2 : 1);
    int vNeed;
    if (h >= contentH) {
        vNeed = 0;
    } else if (h + barHeight < contentH) {
        vNeed = 2;
    } else if (hNeed == 1) {
        // Each bar is needed only because of the other: neither is.
        hNeed = 0;
        vNeed = 0;
    } else {
        // The height fits only without a horizontal bar, so the vertical need follows the
        // horizontal one, here 0 or 2.
        vNeed = hNeed;
    }
    // An undecided width follows the vertical need. In a client of 500 x 400 with bars of 17,
    // content of 490 x 1000 gets both bars, and content of 490 x 390 gets neither.
    if (hNeed == 1)
        hNeed = vNeed;
    ThumbScrollNeeds out;
    out.horizontal = hNeed != 0;
    out.vertical = vNeed != 0;
    // Gives back the room of each bar that isn't needed after all.
    out.clientWidth = w + (out.vertical ? 0 : barWidth);
    out.clientHeight = h + (out.horizontal ? 0 : barHeight);
    return out;
}

std::vector<int> VisualOrder(const std::vector<QPoint>& anchors)
{
    // A strict order: by top, then left, then number. Rows are then formed from
    // it, so that every cell has one place whatever the spacing.
    std::vector<int> byTop(anchors.size());
    std::iota(byTop.begin(), byTop.end(), 0);
    // Equal anchors keep the ascending numbers that iota wrote, because the sort is stable.
    std::stable_sort(byTop.begin(), byTop.end(), [&](int a, int b) {
        if (anchors[size_t(a)].y() != anchors[size_t(b)].y())
            return anchors[size_t(a)].y() < anchors[size_t(b)].y();
        return anchors[size_t(a)].x() < anchors[size_t(b)].x();
    });
    std::vector<int> out;
    out.reserve(anchors.size());
    size_t start = 0;
    while (start < byTop.size()) {
        // The reach is measured from the row's first top and isn't carried on from cell to cell.
        // Tops 2, 10, 18 and 19 give one row of the first three, and 19 starts the next.
        const int rowTop = anchors[size_t(byTop[start])].y();
        size_t end = start + 1;
        while (end < byTop.size() && anchors[size_t(byTop[end])].y() <= rowTop + 16)
            ++end;
        std::vector<int> row(byTop.begin() + qsizetype(start), byTop.begin() + qsizetype(end));
        std::stable_sort(row.begin(), row.end(),
            [&](int a, int b) { return anchors[size_t(a)].x() < anchors[size_t(b)].x(); });
        out.insert(out.end(), row.begin(), row.end());
        start = end;
    }
    return out;
}

int ScrollPosition(int code, int minimum, int maximum, int page, int pos, int thumb)
{
    // For maximum 999 and page 400 the last position is 600. When the page exceeds the range this
    // falls back to minimum, which also keeps the bounds of the clamp below in order.
    const int last = std::max(minimum, maximum - page + 1);
    int to;
    switch (code) {
    case 0:
        to = pos - kThumbLineStep;
        break;
    case 1:
        to = pos + kThumbLineStep;
        break;
    case 2:
        to = pos - page;
        break;
    case 3:
        to = pos + page;
        break;
    case 4:
    case 5:
        to = thumb;
        break;
    case 6:
        to = minimum;
        break;
    case 7:
        // The bar's maximum lies a page past the content's end; the last
        // position that shows content is the end.
        to = last;
        break;
    case 16:
        // For codes 16 and 17 thumb is a distance to move, whereas codes 4 and 5 take it as the
        // position itself.
        to = pos - thumb;
        break;
    case 17:
        to = pos + thumb;
        break;
    default:
        return -1;
    }
    return std::clamp(to, minimum, last);
}

void ThumbSpatialIndex::Clear()
{
    m_rects.clear();
    m_squares.clear();
    m_columns = m_rows = 0;
}

void ThumbSpatialIndex::Build(const std::vector<QRect>& rects)
{
    // Clearing comes first, so rects must not refer to m_rects: it would be empty before it was
    // read.
    Clear();
    m_rects = rects;
    int maxX = 0, maxY = 0;
    for (const QRect& r : rects) {
        // An empty rectangle keeps its number in m_rects but enters no square, so no query finds
        // it.
        if (r.isEmpty())
            continue;
        maxX = std::max(maxX, r.right());
        maxY = std::max(maxY, r.bottom());
    }
    // QRect's right and bottom are the last pixels inside, hence the + 1. Without any rectangles
    // the grid is still one square.
    m_columns = maxX / kSquare + 1;
    m_rows = maxY / kSquare + 1;
    m_squares.assign(size_t(m_columns) * size_t(m_rows), {});
    for (size_t i = 0; i < rects.size(); ++i) {
        const QRect& r = rects[i];
        if (r.isEmpty())
            continue;
        // A cell is listed in every square it touches: left 200 and right 299 put it in columns 0
        // and 1. Negative coordinates count as 0.
        const int c0 = std::max(0, r.left()) / kSquare, c1 = std::max(0, r.right()) / kSquare;
        const int r0 = std::max(0, r.top()) / kSquare, r1 = std::max(0, r.bottom()) / kSquare;
        for (int row = r0; row <= r1; ++row)
            for (int col = c0; col <= c1; ++col)
                m_squares[size_t(row) * size_t(m_columns) + size_t(col)].push_back(int(i));
    }
}

void ThumbSpatialIndex::Append(const QRect& r)
{
    const int i = int(m_rects.size());
    m_rects.push_back(r);
    if (r.isEmpty())
        return;
    const int c0 = std::max(0, r.left()) / kSquare, c1 = std::max(0, r.right()) / kSquare;
    const int r0 = std::max(0, r.top()) / kSquare, r1 = std::max(0, r.bottom()) / kSquare;
    if (c1 >= m_columns) {
        // Wider than the grid: the grid is drawn again over every cell.
        const std::vector<QRect> rects = m_rects;
        // A copy is passed because Build empties m_rects before it reads its argument.
        Build(rects);
        return;
    }
    // Rows are added below, where a folder's later cells stand.
    if (r1 >= m_rows) {
        m_rows = r1 + 1;
        // Squares are stored row by row, so adding rows leaves the existing ones in place. More
        // columns would shift them, which is why a wider cell rebuilds the grid.
        m_squares.resize(size_t(m_columns) * size_t(m_rows));
    }
    for (int row = r0; row <= r1; ++row)
        for (int col = c0; col <= c1; ++col)
            m_squares[size_t(row) * size_t(m_columns) + size_t(col)].push_back(i);
}

std::vector<int> ThumbSpatialIndex::Query(const QRect& r) const
{
    std::vector<int> out;
    if (m_squares.empty() || r.isEmpty() || r.right() < 0 || r.bottom() < 0)
        return out;
    // A rectangle reaching past the grid is held to its border squares; the intersects test then
    // drops cells that don't really meet it.
    const int c0 = std::clamp(r.left() / kSquare, 0, m_columns - 1);
    const int c1 = std::clamp(r.right() / kSquare, 0, m_columns - 1);
    const int r0 = std::clamp(r.top() / kSquare, 0, m_rows - 1);
    const int r1 = std::clamp(r.bottom() / kSquare, 0, m_rows - 1);
    for (int row = r0; row <= r1; ++row)
        for (int col = c0; col <= c1; ++col)
            for (int i : m_squares[size_t(row) * size_t(m_columns) + size_t(col)])
                if (m_rects[size_t(i)].intersects(r))
                    out.push_back(i);
    // A cell spanning several squares is collected once for each, so the numbers are sorted and
    // the repeats removed.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

int ThumbSpatialIndex::CellAt(const QPoint& p) const
{
    // Query returns ascending numbers, so the last hit is the highest.
    const std::vector<int> hits = Query(QRect(p, QSize(1, 1)));
    return hits.empty() ? -1 : hits.back();
}
