/*
 * Lets the base class paint, then draws one frame on top: around a valid forced item, else the
 * first selected one. With neither, it draws in white over the item framed last. Painting itself
 * updates m_nFramed, so HighlightedItem changes only once a paint has happened or ForgetHighlight
 * has reset it.
 */
#include "shell/controls/drophighlightlistctrl.h"

#include <QPainter>

CDropHighlightListCtrl::CDropHighlightListCtrl(QWidget* parent)
    : QListWidget(parent)
{
    setViewMode(QListView::IconMode);
}

void CDropHighlightListCtrl::SetHighlightItem(int index)
{
    m_nForced = index;
    m_bForced = true;
    // Repaints at once instead of queueing, so the frame is on screen when the call returns.
    viewport()->repaint();
}

void CDropHighlightListCtrl::ForgetHighlight()
{
    m_nFramed = 0;
    m_bForced = false;
    m_nForced = -1;
}

void CDropHighlightListCtrl::paintEvent(QPaintEvent* event)
{
    QListWidget::paintEvent(event);
    int item = -1;
    // A forced index outside the list falls back to the selection.
    if (m_bForced && m_nForced >= 0 && m_nForced < count()) {
        item = m_nForced;
    } else {
        const QModelIndexList selected
            = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
        if (!selected.isEmpty())
            item = selected.first().row();
    }
    const int framed = item >= 0 ? item : m_nFramed;
    // The remembered index may be stale after items were removed, and 0 is out of range in an
    // empty list.
    if (framed < 0 || framed >= count())
        return;
    // The icon area: the item's rectangle less its text line.
    QRect r = visualRect(model()->index(framed, 0));
    // An item 90 high with a 16-pixel text line gives 74; a short item still gets the icon's
    // height plus 6.
    r.setHeight(qMax(iconSize().height() + 6, r.height() - fontMetrics().height()));
    QPainter p(viewport());
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(item >= 0 ? QColor(0xBA, 0x00, 0x00) : QColor(Qt::white), 3));
    // The pen is three pixels wide and centred on the line, so the inset keeps the frame inside r.
    p.drawRect(r.adjusted(1, 1, -2, -2));
    if (item >= 0)
        m_nFramed = item;
}
