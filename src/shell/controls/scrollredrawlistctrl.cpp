/*
 * Repaints the whole viewport after a vertical scroll, since the base class may move the pixels
 * already drawn and paint only the uncovered strip.
 */
#include "shell/controls/scrollredrawlistctrl.h"

#include <QHeaderView>

CScrollRedrawListCtrl::CScrollRedrawListCtrl(QWidget* parent)
    : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    header()->setSectionResizeMode(0, QHeaderView::Fixed);
}

void CScrollRedrawListCtrl::scrollContentsBy(int dx, int dy)
{
    QTreeWidget::scrollContentsBy(dx, dy);
    if (dy)
        viewport()->update();
}
