#pragma once
// The geometry of the thumbnail pane that needs no window: the rows the cells are
// laid out in, the scroll bars the content needs, the reading order of cells
// placed by hand, and the scroll positions of the bar commands. The pane feeds
// them its cells' sizes and anchors and applies the results.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <vector>

// The content may be at most this tall; a taller layout widens its rows.
inline constexpr int kThumbMaxContentHeight = 32000;
// Gap between cells and margin at the left and top.
inline constexpr int kThumbCellGap = 2;
// Line step of the scroll bars and of the band's scrolling.
inline constexpr int kThumbLineStep = 30;

struct ThumbRowLayout {
    std::vector<QPoint> anchors; // top centre of each cell, content coordinates
    int contentWidth = 0; // the largest anchor x + width / 2
    int contentHeight = 0; // the largest anchor y + height
    bool wide = false; // the rows were widened to keep the height under the limit
};

// Lays the cells out in rows from the top left. `area` is the client area without
// scroll bars; barWidth / barHeight are the sizes of a vertical / horizontal bar.
ThumbRowLayout LayoutThumbRows(const std::vector<QSize>& sizes, QRect area, int barWidth, int barHeight);

// Which scroll bars content of W x H needs in a client area of clientW x clientH
// (as it is now, with the bars now shown), and the client size that results.
struct ThumbScrollNeeds {
    bool horizontal = false;
    bool vertical = false;
    int clientWidth = 0;
    int clientHeight = 0;
};
ThumbScrollNeeds ComputeScrollNeeds(int clientW, int clientH, bool hShown, bool vShown, int contentW,
    int contentH, int barWidth, int barHeight);

// The cell numbers in visual order: rows by top (a cell joins the row whose
// first top lies within 16 pixels above or below it), then left to right.
std::vector<int> VisualOrder(const std::vector<QPoint>& anchors);

// A bar command on a bar of maximum M, page p, position q and thumb t (codes 0 to
// 7, 16 and 17 as the scroll messages number them); the new position, never past
// M - p + 1. -1 for a code that changes nothing.
int ScrollPosition(int code, int minimum, int maximum, int page, int pos, int thumb);

// Cells by the squares of a grid over the content, so that painting and hit tests
// look at the cells near a rectangle only.
class ThumbSpatialIndex
{
public:
    void Build(const std::vector<QRect>& rects);
    // Adds the rectangle of the next cell (number Size()).
    void Append(const QRect& r);
    // How many cells the index holds.
    int Size() const { return int(m_rects.size()); }
    // The cells whose rectangles meet r, in ascending order.
    std::vector<int> Query(const QRect& r) const;
    // The topmost cell containing p (the highest number, as later cells are
    // raised over earlier ones), -1 when none.
    int CellAt(const QPoint& p) const;
    void Clear();

private:
    static constexpr int kSquare = 256;
    std::vector<QRect> m_rects;
    std::vector<std::vector<int>> m_squares;
    int m_columns = 0;
    int m_rows = 0;
};
