/*
 * Drives the list of card files through real mouse, scroll bar and paint events and checks what it
 * reports back and what it draws. Two fixtures build a grid of records and picture bytes and hand
 * the list the address of that grid, so the fixture is declared before the list and outlives it.
 * The scroll tests set the range with SetScrollInfo before they move the bar, since the stops
 * depend on that range. A bar position maps to a stop, and the stop gives the first visible file
 * and the drawing offset. One test checks that mapping alone, with no widget.
 */
#include "shell/cardimport/importfilelist.h"
#include "support/platformfakes.h"
#include "support/storefakes.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// A grid of `count` files in four columns, every record with its cell; file 0
// has a 2 x 2 picture whose rows are stored bottom-up.
struct Grid {
    // Needs a count of at least 1, because file 0 gets the picture. The grid must also stay where
    // it was built: thumbs[0]->pixels points into this object's own array, which would not follow
    // a move.
    explicit Grid(int count)
    {
        data.columns = 4;
        // Rounds up so that a partly filled last row counts: 40 files give 10 rows, 41 would give
        // 11.
        data.rows = (count + 3) / 4;
        data.visibleRows = 4;
        for (int i = 0; i < count; ++i) {
            data.files << QStringLiteral("IMG_%1.JPG").arg(i);
            // Each record has its own heap block, so the raw pointers kept in data.thumbs stay
            // valid when the records vector grows.
            records.push_back(std::make_unique<ImportFileThumb>());
            ImportFileThumb& t = *records.back();
            t.cell = QRect((i % 4) * kCardCellPitchX + kCardCellMargin,
                (i / 4) * kCardCellPitchY + kCardCellMargin, kCardCellWidth, kCardCellHeight);
            data.thumbs << &t;
        }
        data.checkMarks = QByteArray(count, 0);
        data.loadedMarks = QByteArray(count, 1);
        // Bottom row blue, top row red.
        const quint32 rows[4] = {0xFF0000FF, 0xFF0000FF, 0xFFFF0000, 0xFFFF0000};
        std::memcpy(pixels, rows, sizeof rows);
        data.thumbs[0]->pixels = pixels;
        data.thumbs[0]->width = 2;
        data.thumbs[0]->height = 2;
    }
    ImportFileGrid data;
    std::vector<std::unique_ptr<ImportFileThumb>> records;
    unsigned char pixels[16] = {};
};

} // namespace

TEST(ImportFileList, ShowsTheGridAndReportsWhatTheUserDoes)
{
    Grid grid(40); // ten rows
    CImportFileList list(&grid.data);
    list.resize(720, 420);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    const int page = list.ClientSizeWithoutBar().height();
    list.SetScrollInfo(true, 10 * kCardCellPitchY + kCardCellMargin, page, 0);
    QSignalSpy clicks(&list, &CImportFileList::CellClicked);
    QSignalSpy scrolls(&list, &CImportFileList::Scrolled);

    // A click names the cell; the marks stay the dialog's to change.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, grid.data.thumbs[5]->cell.center());
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0).at(0).toInt(), 5);
    EXPECT_EQ(grid.data.checkMarks, QByteArray(40, 0));
    // Between the cells, and with the right button, nothing.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(kCardCellMargin / 2, kCardCellMargin / 2));
    QTest::mouseClick(list.viewport(), Qt::RightButton, {}, grid.data.thumbs[5]->cell.center());
    EXPECT_EQ(clicks.count(), 1);

    // Scrolling goes by whole rows and is reported once per move.
    list.verticalScrollBar()->setValue(2 * kCardCellPitchY + 40);
    // The 40 extra pixels are less than half a row, so the position still belongs to stop 2. With
    // four columns, the first visible file is then 2 * 4 = 8.
    ASSERT_EQ(scrolls.count(), 1);
    EXPECT_EQ(scrolls.at(0).at(0).toInt(), 2);
    EXPECT_EQ(list.FirstVisible(), 8);
    EXPECT_EQ(list.ScrollPos(), 2 * kCardCellPitchY);
    EXPECT_EQ(list.verticalScrollBar()->value(), 2 * kCardCellPitchY + 40)
        << "the dialog's own position stays";
    EXPECT_EQ(list.Stops().Of(list.verticalScrollBar()->value()), 2);
    // A click after the scroll names the cell under the pointer.
    const QRect shown = grid.data.thumbs[9]->cell.translated(0, -list.ScrollPos());
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, shown.center());
    ASSERT_EQ(clicks.count(), 2);
    EXPECT_EQ(clicks.at(1).at(0).toInt(), 9);
    // Setting up the bar is the dialog's doing and is not reported back.
    list.SetScrollInfo(true, 10 * kCardCellPitchY + kCardCellMargin, page, kCardCellPitchY);
    list.ResetScroll();
    EXPECT_EQ(scrolls.count(), 1);
    EXPECT_EQ(list.FirstVisible(), 0);

    // The picture comes upright out of the bottom-up rows.
    const QImage image = list.CellImage(0);
    ASSERT_EQ(image.size(), QSize(2, 2));
    EXPECT_EQ(image.pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(image.pixel(1, 1), 0xFF0000FFu);
    // File 1 has a record but was given no picture, and 40 is one past the last index, 39. Both
    // must yield a null image.
    EXPECT_TRUE(list.CellImage(1).isNull());
    EXPECT_TRUE(list.CellImage(40).isNull());
}

namespace {

TEST(ImportFileList, RowStopsOfTheScrollRange)
{
    struct Case {
        const char* name;
        int rows, visible, height, limit;
        int count, step;
        // The pairs sit on both sides of each switch. A position moves on to the next stop once it
        // is more than half a step plus one past the current stop: with step 130, 66 stays at stop
        // 0 and 67 goes to 1; with step 125, 63 stays and 64 moves on. A cut last row adds a stop:
        // 10 rows with 3 visible give 8 stops at height 390, but 9 at height 300.
        std::vector<std::pair<int, int>> positionToStop;
    };
    const Case cases[]{
        {"whole rows", 10, 3, 390, 910, 8, 130,
            {{0, 0}, {66, 0}, {67, 1}, {130, 1}, {196, 1}, {197, 2}, {910, 7}}},
        {"last row cut", 10, 3, 300, 1000, 9, 125, {{0, 0}, {63, 0}, {64, 1}, {990, 8}, {1000, 8}}},
        {"everything in view", 2, 3, 390, 0, 1, 0, {{0, 0}}},
    };
    for (const Case& c : cases) {
        const ImportListStops s = ImportListStopsFor(c.rows, c.visible, c.height, c.limit);
        EXPECT_EQ(s.count, c.count) << c.name;
        EXPECT_EQ(s.step, c.step) << c.name;
        for (const auto& [pos, stop] : c.positionToStop)
            EXPECT_EQ(s.Of(pos), stop) << c.name << " at " << pos;
        // With a single stop there is nothing to scroll, so the end of the range is checked only
        // when there are several.
        if (s.count > 1) {
            EXPECT_EQ(s.Value(s.count - 1), c.limit) << c.name << ": the last stop is the limit";
        }
    }
}

// Three files in a row of cells, each with a grey picture of the cell's size.
struct GreyGrid {
    explicit GreyGrid(int files, int columns)
    {
        grid.columns = columns;
        grid.rows = (files + columns - 1) / columns;
        grid.visibleRows = 3;
        for (int i = 0; i < files; ++i) {
            grid.files << QStringLiteral("IMG_%1.JPG").arg(i);
            // Equal bytes throughout make the expected colour independent of channel and row
            // order. Growing the outer vector moves the inner ones without reallocating their
            // buffers, so the pointer taken from px.data() stays valid.
            auto& px = pixels.emplace_back(size_t(kCardPixelBlockSize), (unsigned char)0x80);
            auto t = std::make_unique<ImportFileThumb>();
            t->pixels = px.data();
            t->width = kCardCellWidth;
            t->height = kCardCellHeight;
            t->cell = QRect((i % columns) * kCardCellPitchX + kCardCellMargin,
                (i / columns) * kCardCellPitchY + kCardCellMargin, kCardCellWidth, kCardCellHeight);
            grid.thumbs << t.get();
            records.push_back(std::move(t));
        }
        grid.checkMarks = QByteArray(files, 0);
        grid.loadedMarks = QByteArray(files, 1);
    }
    ImportFileGrid grid;
    std::vector<std::vector<unsigned char>> pixels;
    std::vector<std::unique_ptr<ImportFileThumb>> records;
};

TEST(ImportFileList, CheckedRecordHasARedFrameAndOnlyTheInsideToggles)
{
    GreyGrid g(3, 3);
    g.grid.checkMarks[0] = 1;
    CImportFileList list(&g.grid);
    list.resize(600, 200);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    const QImage shown = list.viewport()->grab().toImage();
    const QRect c0 = g.grid.thumbs[0]->cell, c1 = g.grid.thumbs[1]->cell;
    const int y = c0.center().y();
    // The frame straddles the cell's left edge: one pixel outside, the edge itself and one inside.
    // Three pixels in, the picture shows.
    for (int dx : {-1, 0, 1})
        EXPECT_EQ(shown.pixelColor(c0.left() + dx, y), QColor(255, 0, 0)) << dx;
    EXPECT_EQ(shown.pixelColor(c0.left() + 3, y), QColor(0x80, 0x80, 0x80)) << "the picture inside the frame";
    EXPECT_EQ(shown.pixelColor(c0.center().x(), c0.top()), QColor(255, 0, 0));
    EXPECT_NE(shown.pixelColor(c1.left(), y), QColor(255, 0, 0)) << "not checked";

    QSignalSpy clicked(&list, &CImportFileList::CellClicked);
    struct Click {
        QPoint at;
        int index;
    };
    // An index of -1 means that no signal may come. The left and top edges do not count as inside,
    // while the last column, left + width - 1, does.
    const Click clicks[]{{{c0.left(), y}, -1}, {{c0.left() + 1, y}, 0}, {{c0.left() + c0.width(), y}, -1},
        {{c0.left() + c0.width() - 1, y}, 0}, {{c1.center().x(), c1.top()}, -1},
        {{c1.center().x(), c1.top() + 1}, 1}};
    for (const Click& c : clicks) {
        clicked.clear();
        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, c.at);
        if (c.index < 0) {
            EXPECT_EQ(clicked.count(), 0) << c.at.x() << "," << c.at.y();
        } else {
            ASSERT_EQ(clicked.count(), 1) << c.at.x() << "," << c.at.y();
            EXPECT_EQ(clicked.at(0).at(0).toInt(), c.index);
        }
    }
}

TEST(ImportFileList, OtherCameraWatchModeLeavesTheListUnpainted)
{
    testsupport::Installed<IMainFrame, testsupport::FakeMainFrame> frame;
    // Set before the list is shown, so that the first paint already sees this mode. The grid still
    // has a checked file and pictures, so a missing frame and missing grey can only come from the
    // mode.
    frame.settings.KankyoImportCamwardenMode = 2;
    GreyGrid g(3, 3);
    g.grid.checkMarks[0] = 1;
    CImportFileList list(&g.grid);
    list.resize(600, 200);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    const QImage shown = list.viewport()->grab().toImage();
    const QRect c0 = g.grid.thumbs[0]->cell;
    EXPECT_NE(shown.pixelColor(c0.left(), c0.center().y()), QColor(255, 0, 0));
    EXPECT_NE(shown.pixelColor(c0.center()), QColor(0x80, 0x80, 0x80));
}

TEST(ImportFileList, ArrowMovesOneRowAndTheThumbSnapsToAStop)
{
    GreyGrid g(30, 3);
    CImportFileList list(&g.grid);
    list.show();
    // The frame is added on both sides so that the viewport itself is exactly 390 high, the page
    // height passed to SetScrollInfo below.
    list.resize(600, 390 + 2 * list.frameWidth());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    ASSERT_EQ(list.viewport()->height(), 390);
    QSignalSpy scrolled(&list, &CImportFileList::Scrolled);
    list.SetScrollInfo(true, 10 * kCardCellPitchY + kCardCellMargin, 390, 0);
    QScrollBar* bar = list.verticalScrollBar();
    ASSERT_EQ(bar->maximum(), 921);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(list.FirstVisible(), 3) << "one row";
    EXPECT_EQ(list.ScrollPos(), kCardCellPitchY);
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(list.FirstVisible(), 0);
    // Dragging the thumb to 200 lands on the stop at 262: the third row first.
    bar->setSliderDown(true);
    // Ten rows with three visible leave 7 steps, and 921 / 7 gives a whole step of 131. Position
    // 200 is 69 past the first stop, more than half a step, so it goes to stop 2 at 2 * 131 = 262.
    // The bar's value is checked after the release, and here it does move to the stop, unlike
    // after a plain setValue.
    bar->setSliderPosition(200);
    bar->setSliderDown(false);
    EXPECT_EQ(bar->value(), 262);
    EXPECT_EQ(list.FirstVisible(), 2 * 3);
    ASSERT_FALSE(scrolled.isEmpty());
    EXPECT_EQ(scrolled.last().at(0).toInt(), 2);
}

} // namespace
