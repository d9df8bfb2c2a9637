#pragma once
// Where the thumbnail view's cells stand and what of them is in sight: the rows
// they are laid out in and the order they are sorted in, the content's extent
// and the scroll bars it needs, the scroll offsets, and the spatial index that
// paints and hit tests look cells up in. The view owns it and hands it its
// bars and viewport; it keeps no cells of its own, only where they stand.
#include "browser/thumbpane/thumblayout.h"

#include <QPoint>
#include <QRect>
#include <Qt>

class CDataThumbWnd;
class QScrollBar;

class CThumbViewLayout
{
public:
    explicit CThumbViewLayout(CDataThumbWnd& view);

    // Sorts the cells by kind (TS_NONE keeps the order) and lays them out in
    // rows, the scroll position kept or put back to the top left.
    void Relayout(int kind, bool resetScroll);
    void SortCells(int kind);
    // The order a sort kind puts the cells in: TS_CURRENT becomes the kind in
    // force, an unknown kind the title order.
    int SortKindFor(int kind) const;

    // A folder shown a part at a time: its cells stand, and its extent and bars
    // are, as if all `total` cells (all of one size) were there, and each
    // layout keeps it so until Unplan; the cells that come later take their
    // places with PlaceArrived.
    void PlanFor(int total) { m_nPlannedTotal = total; }
    void Unplan();
    bool IsPlanned() const { return m_nPlannedTotal > 0; }
    // The cells first..last came: they stand where the plan puts them.
    void PlaceArrived(int first, int last);
    // How many of `total` cells of one size, laid out from the top, it takes to
    // fill the view's first `screens` screens: the cells up to the last one
    // that meets them.
    int CellsThrough(int total, const QSize& cellSize, int screens) const;
    // The content's extent from where the cells stand, without moving them.
    void UpdateExtents(bool resetScroll);
    void SetScrollSizes(bool resetScroll, int contentWidth, int contentHeight);
    // Places the cells without a stored position in rows below the others.
    void PlaceUnplacedCells();

    // A scroll command (codes of the scroll messages) on one bar.
    void OnScroll(Qt::Orientation orientation, int code, int thumb);
    // A bar's own action (arrow, page, drag), turned into its scroll code.
    void OnBarAction(Qt::Orientation orientation, int action);
    // The wheel's turn: one row of cells on the bar shown. False when the
    // delta is no turn.
    bool Wheel(int delta);
    int WheelStep(int delta) const;
    void ScrollIntoView(int index);
    // The bars moved the contents; with an overlay on them (band, drag
    // outlines) the viewport is drawn whole instead of shifted.
    void ContentsScrolled(int dx, int dy, bool overlayShown);
    QPoint ScrollOffset() const { return QPoint(m_nScrollX, m_nScrollY); }
    // True while the layout itself sets the bars (a resize then changes nothing).
    bool IsScrollGuarded() const { return m_bScrollGuard; }
    bool IsWideLayout() const { return m_bWideLayout; }
    int BarExtent() const;
    // The bar's Windows-style maximum (content + 2) and page.
    int BarMaximum(Qt::Orientation o) const { return o == Qt::Horizontal ? m_nMaxX : m_nMaxY; }
    // Whether the bar of that orientation is shown.
    bool IsBarShown(Qt::Orientation o) const;

    // The cell under a client point whatever its state; -1 when none.
    int HitCell(const QPoint& clientPoint) const;
    // The cell under a client point, skipping selected cells; -1 when none.
    int CellFromPoint(const QPoint& clientPoint) const;
    // The content rectangles of the cells, as indexed.
    const ThumbSpatialIndex& SpatialIndex();
    // Marks the index stale after a cell moved, came or went.
    void CellMoved() { m_bIndexDirty = true; }

private:
    QScrollBar* Bar(Qt::Orientation o) const;
    // The area the rows are laid out in: the client area without the bars.
    QRect RowArea() const;
    void RebuildIndex();

    CDataThumbWnd& m_view;
    int m_nScrollX = 0;
    int m_nScrollY = 0;
    int m_nMaxX = 0;
    int m_nMaxY = 0;
    int m_nContentWidth = -1; // as last laid out, without the reserve
    int m_nContentHeight = -1;
    bool m_bWideLayout = false;
    bool m_bScrollGuard = false;
    ThumbSpatialIndex m_index;
    bool m_bIndexDirty = true;
    // The planned cells and where the last layout put each.
    int m_nPlannedTotal = 0;
    std::vector<QPoint> m_planned;
};
