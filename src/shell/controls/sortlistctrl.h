#pragma once
// A one-column list whose rows the user puts into a new order by dragging them,
// one or several at a time, or sorts by a click on the column header (each click
// turns the direction round, the first sorts ascending). Each row carries as its
// data the index it had when the owner filled the list, so the owner reads the
// final order row by row.
#include <QTreeWidget>

class CSortListCtrl : public QTreeWidget
{
    Q_OBJECT
public:
    explicit CSortListCtrl(QWidget* parent = nullptr);

    // Appends a row with that text, icon and data (the owner's index).
    void AddRow(const QString& text, const QIcon& icon, int data);
    int RowCount() const { return topLevelItemCount(); }
    QString RowText(int row) const;
    int RowData(int row) const;
    // The rows' data from top to bottom.
    std::vector<int> RowOrder() const;
    void SelectRows(const std::vector<int>& rows);

    // The header sort: the direction turns round, then the rows are ordered by
    // their texts, ASCII letters compared without case first and as they are on
    // a tie.
    void SortByHeader();
    bool IsDescending() const { return m_bDescending; }

    // The drag: the row before which the dragged rows would go (the row count:
    // after the last row), -1 outside the rows; and whether the rows would move
    // there.
    int DropIndexAt(const QPoint& viewportPoint) const;
    bool IsDropAllowed(int dropIndex) const;
    // Puts the selected rows before the row at the drop index.
    void MoveSelectedRows(int dropIndex);
    bool IsDragging() const { return m_bDragging; }
    int DropIndex() const { return m_nDropIndex; }
    bool DropAllowed() const { return m_bDropAllowed; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void BeginDrag();
    void EndDrag(bool drop);

    bool m_bDescending = true;
    bool m_bDragging = false;
    int m_nDropIndex = -1;
    bool m_bDropAllowed = false;
    bool m_bPressed = false;
    QPoint m_pressPoint;
};
