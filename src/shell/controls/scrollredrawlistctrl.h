#pragma once
// A report list that repaints whole on every vertical scroll (its rows draw parts
// that depend on their neighbours) and whose first column cannot be resized.
#include <QTreeWidget>

class CScrollRedrawListCtrl : public QTreeWidget
{
    Q_OBJECT
public:
    explicit CScrollRedrawListCtrl(QWidget* parent = nullptr);

protected:
    void scrollContentsBy(int dx, int dy) override;
};
