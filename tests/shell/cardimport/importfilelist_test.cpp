#include "shell/cardimport/importfilelist.h"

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
    explicit Grid(int count)
    {
        data.columns = 4;
        for (int i = 0; i < count; ++i) {
            data.files << QStringLiteral("IMG_%1.JPG").arg(i);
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
    ASSERT_EQ(scrolls.count(), 1);
    EXPECT_EQ(scrolls.at(0).at(0).toInt(), 2);
    EXPECT_EQ(list.FirstVisible(), 8);
    EXPECT_EQ(list.ScrollPos(), 2 * kCardCellPitchY);
    EXPECT_EQ(list.verticalScrollBar()->value(), 2 * kCardCellPitchY);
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
    EXPECT_TRUE(list.CellImage(1).isNull());
    EXPECT_TRUE(list.CellImage(40).isNull());
}
