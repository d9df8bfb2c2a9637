// The drag-reorder list: rows dragged with the mouse, and the header sort.
#include "shell/controls/sortlistctrl.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Shows a list of five rows, "row1" to "row5", with the data 0 to 4, and drives it with mouse
// events made by hand, so a drag runs step by step without a real pointer.
class SortListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_list.resize(240, 300);
        for (int i = 0; i < 5; ++i)
            m_list.AddRow(QStringLiteral("row%1").arg(i + 1), QIcon(), i);
        m_list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_list));
    }
    QPoint RowPoint(int row, int dy = 0) const
    {
        return m_list.visualItemRect(m_list.topLevelItem(row)).center() + QPoint(0, dy);
    }
    // Item views take their mouse events on the viewport, so positions are in its coordinates. A
    // move names no changed button and tells of the held one only through the buttons argument.
    void Send(QEvent::Type type, const QPoint& p, Qt::MouseButtons buttons)
    {
        QMouseEvent e(type, QPointF(p), m_list.viewport()->mapToGlobal(QPointF(p)),
            type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(m_list.viewport(), &e);
    }
    // Drags the selected rows from a row to a point with the mouse.
    void Drag(int fromRow, const QPoint& to)
    {
        const QPoint from = RowPoint(fromRow);
        Send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        // The press selected the row alone; the rows to drag are selected again.
        m_list.SelectRows(m_selection);
        // A first step of 12 pixels exceeds Qt's default drag distance of 10, so the drag is under
        // way before the move to the target.
        Send(QEvent::MouseMove, from + QPoint(0, 12), Qt::LeftButton);
        Send(QEvent::MouseMove, to, Qt::LeftButton);
        // Read before the release, which ends the drag.
        m_allowed = m_list.DropAllowed();
        Send(QEvent::MouseButtonRelease, to, Qt::NoButton);
    }
    std::vector<int> Order() const
    {
        std::vector<int> order;
        // RowOrder gives the data counted from 0; adding 1 makes the numbers match the row names.
        for (const int d : m_list.RowOrder())
            order.push_back(d + 1);
        return order;
    }

    CSortListCtrl m_list;
    std::vector<int> m_selection;
    bool m_allowed = false;
};

TEST_F(SortListTest, RowsTwoAndFourDraggedToTheTop)
{
    m_selection = {1, 3};
    // This point is just inside the top edge of the first row: for a height of 20 it is 9 pixels
    // above the centre. The drop therefore goes before row 1, and the dragged rows keep their own
    // order, 2 then 4.
    Drag(1, RowPoint(0, -m_list.visualItemRect(m_list.topLevelItem(0)).height() / 2 + 1));
    EXPECT_TRUE(m_allowed);
    EXPECT_EQ(Order(), (std::vector<int>{2, 4, 1, 3, 5}));
    EXPECT_FALSE(m_list.IsDragging());
}

TEST_F(SortListTest, OntoItselfOrJustBelowIsRefused)
{
    m_selection = {2};
    Drag(2, RowPoint(2));
    EXPECT_FALSE(m_allowed);
    EXPECT_EQ(Order(), (std::vector<int>{1, 2, 3, 4, 5}));
    // The argument is a boundary between rows, not a row: 2 lies above the selected row and 3
    // below it, and both would leave the order as it is. 4 is the first boundary that moves the
    // row down.
    EXPECT_FALSE(m_list.IsDropAllowed(2));
    EXPECT_FALSE(m_list.IsDropAllowed(3)) << "the boundary just below";
    EXPECT_TRUE(m_list.IsDropAllowed(4));
}

TEST_F(SortListTest, BelowTheLastRowAppends)
{
    m_selection = {0, 1};
    const QRect last = m_list.visualItemRect(m_list.topLevelItem(4));
    // Four pixels below the last row is empty viewport, still inside the height of 300.
    Drag(0, QPoint(last.center().x(), last.bottom() + 4));
    EXPECT_TRUE(m_allowed);
    EXPECT_EQ(Order(), (std::vector<int>{3, 4, 5, 1, 2}));
}

TEST_F(SortListTest, TheHeaderSortsAscendingThenDescending)
{
    CSortListCtrl list;
    const QStringList texts{"b", "A", "a", "C", "B"};
    for (int i = 0; i < texts.size(); ++i)
        list.AddRow(texts[i], QIcon(), i);
    list.SortByHeader();
    QStringList up;
    for (int r = 0; r < list.RowCount(); ++r)
        up.append(list.RowText(r));
    // Case is ignored first and then decides between equals, capitals ahead: "B" comes before "b"
    // although "b" was added first. The second sort is the exact reverse.
    EXPECT_EQ(up, (QStringList{"A", "a", "B", "b", "C"}));
    list.SortByHeader();
    QStringList down;
    for (int r = 0; r < list.RowCount(); ++r)
        down.append(list.RowText(r));
    EXPECT_EQ(down, (QStringList{"C", "b", "B", "a", "A"}));
    // The rows keep their data through the sorts.
    EXPECT_EQ(list.RowData(0), 3);
}

} // namespace
