#include "browser/thumbpane/thumblayout.h"

#include <QRandomGenerator>
#include <algorithm>
#include <gtest/gtest.h>
#include <numeric>

namespace {

constexpr int kBar = 17;

std::vector<QSize> Cells(int count, QSize size)
{
    return std::vector<QSize>(size_t(count), size);
}

TEST(ThumbLayout, RowsOfCells)
{
    struct Case {
        const char* name;
        std::vector<QSize> sizes;
        QRect area;
        std::vector<QPoint> anchors; // the first few
        QSize content;
        bool wide;
    };
    const Case cases[]{
        {"one cell", Cells(1, {110, 105}), {0, 0, 800, 600}, {{2 + 55, 2}}, {112, 107}, false},
        {"odd width rounds down", Cells(1, {111, 50}), {0, 0, 800, 600}, {{2 + 55, 2}}, {112, 52}, false},
        {"three in a row of 700", Cells(3, {300, 100}), {0, 0, 700, 600}, {{152, 2}, {454, 2}, {152, 104}},
            {604, 204}, false},
        // A cell wider than the area still starts its row at x = 2; the next one
        // starts a new row.
        {"over-wide cell", {{900, 100}, {100, 100}}, {0, 0, 800, 600}, {{452, 2}, {52, 104}}, {902, 204},
            false},
        // Ten cells in rows of four would be too tall: the vertical bar is
        // reserved and three fit in a row.
        {"bar reserved", Cells(10, {100, 100}), {0, 0, 420, 200}, {{52, 2}, {154, 2}, {256, 2}, {52, 104}},
            {306, 408}, false},
        {"no cells", {}, {0, 0, 420, 200}, {}, {0, 0}, false},
    };
    for (const Case& c : cases) {
        const ThumbRowLayout l = LayoutThumbRows(c.sizes, c.area, kBar, kBar);
        ASSERT_EQ(l.anchors.size(), c.sizes.size()) << c.name;
        for (size_t i = 0; i < c.anchors.size(); ++i)
            EXPECT_EQ(l.anchors[i], c.anchors[i]) << c.name << " cell " << i;
        EXPECT_EQ(QSize(l.contentWidth, l.contentHeight), c.content) << c.name;
        EXPECT_EQ(l.wide, c.wide) << c.name;
    }
}

TEST(ThumbLayout, TallContentIsWidenedUnderTheLimit)
{
    // 2,000 extra-large cells with every caption: 170 x 261.
    const std::vector<QSize> sizes = Cells(2000, {170, 261});
    const ThumbRowLayout l = LayoutThumbRows(sizes, QRect(0, 0, 1000, 600), kBar, kBar);
    EXPECT_TRUE(l.wide);
    EXPECT_LE(l.contentHeight, kThumbMaxContentHeight);
    EXPECT_GT(l.contentWidth, 1000) << "the pane scrolls sideways as well";
    // Rows stay rows: every cell of a row has one top, 2 pixels below the last.
    std::vector<int> tops;
    for (const QPoint& a : l.anchors)
        if (tops.empty() || tops.back() != a.y())
            tops.push_back(a.y());
    for (size_t i = 1; i < tops.size(); ++i)
        EXPECT_EQ(tops[i] - tops[i - 1], 261 + 2);
    // The same folder narrower than the limit is not widened.
    EXPECT_FALSE(LayoutThumbRows(Cells(200, {170, 261}), QRect(0, 0, 1000, 600), kBar, kBar).wide);
}

TEST(ThumbLayout, ScrollBarsNeeded)
{
    struct Case {
        const char* name;
        int clientW, clientH;
        bool hShown, vShown;
        int contentW, contentH;
        bool h, v;
        int resultW, resultH;
    };
    const Case cases[]{
        {"fits", 500, 300, false, false, 400, 200, false, false, 500, 300},
        // Wider than the client only when a vertical bar is shown, and that bar
        // is needed only with a horizontal one: neither.
        {"each only for the other", 500, 300, false, false, 490, 290, false, false, 500, 300},
        {"tall", 500, 300, false, false, 400, 900, false, true, 483, 300},
        {"tall and just too wide for the bar", 500, 300, false, false, 490, 900, true, true, 483, 283},
        {"wide", 500, 300, false, false, 900, 200, true, false, 500, 283},
        {"both", 500, 300, false, false, 900, 900, true, true, 483, 283},
        {"both shown now", 483, 283, true, true, 900, 900, true, true, 483, 283},
        {"bars go", 483, 283, true, true, 100, 100, false, false, 500, 300},
    };
    for (const Case& c : cases) {
        const ThumbScrollNeeds n = ComputeScrollNeeds(
            c.clientW, c.clientH, c.hShown, c.vShown, c.contentW, c.contentH, kBar, kBar);
        EXPECT_EQ(n.horizontal, c.h) << c.name;
        EXPECT_EQ(n.vertical, c.v) << c.name;
        EXPECT_EQ(n.clientWidth, c.resultW) << c.name;
        EXPECT_EQ(n.clientHeight, c.resultH) << c.name;
    }
}

TEST(ThumbLayout, VisualOrderReadsRowsLeftToRight)
{
    struct Case {
        const char* name;
        std::vector<QPoint> anchors;
        std::vector<int> order;
    };
    const Case cases[]{
        {"16 pixels lower is the same row", {{300, 20}, {100, 36}}, {1, 0}},
        {"17 pixels lower is the next row", {{300, 20}, {100, 37}}, {0, 1}},
        {"16 pixels higher is the same row", {{300, 36}, {100, 20}}, {1, 0}},
        {"two cells at one point", {{50, 10}, {50, 10}}, {0, 1}},
        {"rows", {{300, 104}, {100, 2}, {200, 104}, {300, 2}, {100, 110}}, {1, 3, 4, 2, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VisualOrder(c.anchors), c.order) << c.name;

    // Any crowd of cells, however close, comes out as one permutation.
    std::vector<QPoint> crowd;
    QRandomGenerator random(7);
    for (int i = 0; i < 500; ++i)
        crowd.emplace_back(random.bounded(40), random.bounded(60));
    std::vector<int> order = VisualOrder(crowd);
    std::sort(order.begin(), order.end());
    std::vector<int> all(crowd.size());
    std::iota(all.begin(), all.end(), 0);
    EXPECT_EQ(order, all);
}

TEST(ThumbLayout, ScrollCommands)
{
    // A bar of maximum 1002 (content 1000 + 2) with a page of 300: the last
    // position that shows content is 703.
    struct Case {
        int code, pos, thumb, expected;
    };
    const Case cases[]{
        {0, 100, 0, 70},
        {0, 10, 0, 0},
        {1, 100, 0, 130},
        {1, 690, 0, 703},
        {2, 400, 0, 100},
        {2, 200, 0, 0},
        {3, 100, 0, 400},
        {3, 600, 0, 703},
        {4, 0, 500, 500},
        {4, 0, 900, 703},
        {5, 0, 650, 650},
        {5, 0, 900, 703},
        {6, 500, 0, 0},
        {7, 0, 0, 703},
        {16, 500, 120, 380},
        {16, 50, 120, 0},
        {17, 500, 120, 620},
        {17, 650, 120, 703},
        {8, 100, 0, -1},
        {15, 100, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScrollPosition(c.code, 0, 1002, 300, c.pos, c.thumb), c.expected) << "code " << c.code;
}

TEST(ThumbLayout, SpatialIndexFindsTheCellsOfARectangle)
{
    // Cells in a grid of 120 x 100 pitch, 8 to a row, 50 rows.
    std::vector<QRect> rects;
    for (int i = 0; i < 400; ++i)
        rects.emplace_back(2 + (i % 8) * 120, 2 + (i / 8) * 100, 110, 95);
    ThumbSpatialIndex index;
    index.Build(rects);
    for (const QRect& probe : {QRect(0, 0, 1000, 300), QRect(300, 2000, 500, 700), QRect(955, 4000, 40, 40),
             QRect(5000, 0, 10, 10), QRect(0, 1000, 1, 1)}) {
        std::vector<int> expected;
        for (size_t i = 0; i < rects.size(); ++i)
            if (rects[i].intersects(probe))
                expected.push_back(int(i));
        EXPECT_EQ(index.Query(probe), expected);
    }
    EXPECT_EQ(index.CellAt(QPoint(2 + 120 * 3 + 5, 2 + 100 * 7 + 5)), 7 * 8 + 3);
    EXPECT_EQ(index.CellAt(QPoint(115, 50)), -1) << "the gap between cells";
    // Overlapping cells: the later one lies on top.
    ThumbSpatialIndex overlap;
    overlap.Build({QRect(0, 0, 100, 100), QRect(50, 50, 100, 100)});
    EXPECT_EQ(overlap.CellAt(QPoint(60, 60)), 1);
    EXPECT_EQ(overlap.CellAt(QPoint(10, 10)), 0);
}

// Cells appended one by one (a folder listed a part at a time) are found as
// an index built over all of them finds them: cells below the grid, cells
// wider than it, empty cells and cells overlapping the last ones.
TEST(ThumbLayout, SpatialIndexTakesAppendedCellsAsABuildOfAllOfThemDoes)
{
    std::vector<QRect> first, later;
    for (int i = 0; i < 40; ++i)
        first.emplace_back(2 + (i % 8) * 120, 2 + (i / 8) * 100, 110, 95);
    for (int i = 40; i < 400; ++i)
        later.emplace_back(2 + (i % 8) * 120, 2 + (i / 8) * 100, 110, 95);
    later.emplace_back(); // a cell not placed
    later.emplace_back(900, 9000, 800, 300); // past the grid's right edge
    later.emplace_back(30, 40, 110, 95); // over the first cells
    later.emplace_back(3000, 20000, 10, 10);
    ThumbSpatialIndex appended;
    appended.Build(first);
    std::vector<QRect> all = first;
    for (const QRect& r : later) {
        appended.Append(r);
        all.push_back(r);
        ASSERT_EQ(appended.Size(), int(all.size()));
    }
    ThumbSpatialIndex built;
    built.Build(all);
    ThumbSpatialIndex fromEmpty;
    for (const QRect& r : all)
        fromEmpty.Append(r);
    for (const QRect& probe : {QRect(0, 0, 1000, 300), QRect(300, 2000, 500, 700), QRect(955, 4000, 40, 40),
             QRect(1500, 9100, 10, 10), QRect(0, 0, 5000, 30000), QRect(3005, 20005, 2, 2),
             QRect(35, 45, 1, 1), QRect(0, 10000, 1, 1)}) {
        std::vector<int> expected;
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i].intersects(probe))
                expected.push_back(int(i));
        EXPECT_EQ(appended.Query(probe), expected) << probe.x() << "," << probe.y();
        EXPECT_EQ(built.Query(probe), expected);
        EXPECT_EQ(fromEmpty.Query(probe), expected);
    }
    EXPECT_EQ(appended.CellAt(QPoint(35, 45)), int(all.size()) - 2) << "the later cell lies on top";
}

} // namespace
