/*
 * Keeps a one-column list that the user orders by dragging rows or clicking the header. A press on
 * a row is remembered, a move far enough from it begins the drag, further moves update the drop
 * index and whether a drop is allowed there, and the release moves the rows. paintEvent draws the
 * insertion line from the same drag fields. Sorting and dropping both take the items out and put
 * the same ones back, so each row keeps its icon and data.
 */
#include "shell/controls/sortlistctrl.h"

#include "platform/text/cp932.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace {

QByteArray UpperAscii(QByteArray bytes)
{
    // Only ASCII letters: a trail byte of a double-byte character is left alone.
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (cp932::isLeadByte(c)) {
            // Trail bytes can have the codes of the letters a to z: the pair 0x83 0x61 stays as it
            // is, while a lone 0x61 becomes 0x41.
            ++i;
            continue;
        }
        if (c >= 'a' && c <= 'z')
            bytes[i] = char(c - 'a' + 'A');
    }
    return bytes;
}

int CompareBytes(const QByteArray& a, const QByteArray& b)
{
    const int n = int(std::min(a.size(), b.size()));
    for (int i = 0; i < n; ++i) {
        // Compared as unsigned, because with a signed char a lead byte such as 0x83 would be
        // negative and sort before ASCII.
        const unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    // When one text is the start of the other, the shorter comes first: "ab" before "abc".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace

CSortListCtrl::CSortListCtrl(QWidget* parent)
    : QTreeWidget(parent)
{
    setColumnCount(1);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    header()->setSectionsClickable(true);
    header()->setStretchLastSection(true);
    connect(header(), &QHeaderView::sectionClicked, this, [this](int) { SortByHeader(); });
}

void CSortListCtrl::AddRow(const QString& text, const QIcon& icon, int data)
{
    // The constructor appends the item to the tree, which then owns it.
    auto* item = new QTreeWidgetItem(this);
    item->setText(0, text);
    item->setIcon(0, icon);
    item->setData(0, Qt::UserRole, data);
}

QString CSortListCtrl::RowText(int row) const
{
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? item->text(0) : QString();
}

int CSortListCtrl::RowData(int row) const
{
    const QTreeWidgetItem* item = topLevelItem(row);
    // topLevelItem gives null for a row outside the list, and the result is then -1, so owners
    // should not use -1 as a row's data.
    return item ? item->data(0, Qt::UserRole).toInt() : -1;
}

std::vector<int> CSortListCtrl::RowOrder() const
{
    std::vector<int> order;
    for (int r = 0; r < RowCount(); ++r)
        order.push_back(RowData(r));
    return order;
}

void CSortListCtrl::SelectRows(const std::vector<int>& rows)
{
    clearSelection();
    for (const int r : rows)
        if (QTreeWidgetItem* item = topLevelItem(r))
            item->setSelected(true);
}

void CSortListCtrl::SortByHeader()
{
    // The flag starts as true, so turning it round before sorting makes the first click ascending.
    m_bDescending = !m_bDescending;
    std::vector<QTreeWidgetItem*> rows;
    // A taken item no longer belongs to the tree until addTopLevelItem gives it back, so the code
    // in between must not return early.
    while (topLevelItemCount() > 0)
        rows.push_back(takeTopLevelItem(0));
    const bool descending = m_bDescending;
    std::stable_sort(rows.begin(), rows.end(), [descending](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        const QByteArray x = cp932::encode(a->text(0)), y = cp932::encode(b->text(0));
        int c = CompareBytes(UpperAscii(x), UpperAscii(y));
        // "ABC" and "abc" tie in upper case, and the plain bytes then put "ABC" first when
        // ascending. Rows with identical texts keep their present order in both directions, thanks
        // to the stable sort.
        if (c == 0)
            c = CompareBytes(x, y);
        return descending ? c > 0 : c < 0;
    });
    for (QTreeWidgetItem* item : rows)
        addTopLevelItem(item);
}

int CSortListCtrl::DropIndexAt(const QPoint& p) const
{
    if (!viewport()->rect().contains(p) || RowCount() == 0)
        return -1;
    // Looking half a row further down finds the gap nearest to the pointer. With rows 20 high, y =
    // 25 looks at 35 and gives row 1, while y = 32 looks at 42 and gives row 2. The first row's
    // height serves for all because the rows are uniform.
    const int rowHeight = visualItemRect(topLevelItem(0)).height();
    if (const QTreeWidgetItem* below = itemAt(QPoint(2, p.y() + rowHeight / 2)))
        return indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(below));
    // Reached in the lower half of the last row and up to half a row below it. With three such
    // rows, y = 52 finds nothing at 62 but row 2 at 42, so the index is 3, the row count.
    if (const QTreeWidgetItem* above = itemAt(QPoint(2, p.y() - rowHeight / 2)))
        return indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(above)) + 1;
    return -1;
}

bool CSortListCtrl::IsDropAllowed(int dropIndex) const
{
    // This also refuses the -1 that DropIndexAt gives outside the rows; the row count itself is
    // valid and means the end.
    if (dropIndex < 0 || dropIndex > RowCount())
        return false;
    // Next to a dragged row the rows would not move.
    if (dropIndex < RowCount() && topLevelItem(dropIndex)->isSelected())
        return false;
    if (dropIndex > 0 && topLevelItem(dropIndex - 1)->isSelected())
        return false;
    return true;
}

void CSortListCtrl::MoveSelectedRows(int dropIndex)
{
    if (!IsDropAllowed(dropIndex))
        return;
    // Selected rows that lie apart come together in their present order. With A B C D E, A and C
    // selected and drop index 4, before is B D, moved is A C and after is E, which gives B D A C
    // E.
    std::vector<QTreeWidgetItem*> before, moved, after;
    for (int r = 0; r < RowCount(); ++r) {
        QTreeWidgetItem* item = topLevelItem(r);
        if (item->isSelected())
            moved.push_back(item);
        else
            (r < dropIndex ? before : after).push_back(item);
    }
    while (topLevelItemCount() > 0)
        takeTopLevelItem(0);
    for (const auto* part : {&before, &moved, &after})
        for (QTreeWidgetItem* item : *part)
            addTopLevelItem(item);
    // Items lose their selection when they are taken out of the tree, so it is set again.
    for (QTreeWidgetItem* item : moved)
        item->setSelected(true);
}

void CSortListCtrl::mousePressEvent(QMouseEvent* event)
{
    if (m_bDragging) {
        // The other buttons are swallowed while rows are dragged.
        event->accept();
        return;
    }
    // The base class runs first so that the selection is already up to date for a drag that starts
    // from this press.
    QTreeWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && itemAt(event->position().toPoint())) {
        m_bPressed = true;
        m_pressPoint = event->position().toPoint();
    }
}

void CSortListCtrl::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (!m_bDragging) {
        // The minimum distance keeps a click with a slightly moving hand from becoming a drag;
        // shorter moves go to the base class.
        if (m_bPressed && (event->buttons() & Qt::LeftButton)
            && (p - m_pressPoint).manhattanLength() >= QApplication::startDragDistance()
            && !selectedItems().isEmpty())
            BeginDrag();
        else
            QTreeWidget::mouseMoveEvent(event);
        // The move that begins the drag goes on from here, so the drop index and cursor are set
        // without waiting for the next move.
        if (!m_bDragging)
            return;
    }
    const int index = DropIndexAt(p);
    if (index != m_nDropIndex) {
        m_nDropIndex = index;
        m_bDropAllowed = IsDropAllowed(index);
        viewport()->update();
    }
    viewport()->setCursor(m_bDropAllowed ? Qt::ArrowCursor : Qt::ForbiddenCursor);
}

void CSortListCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_bDragging) {
        if (event->button() == Qt::LeftButton)
            EndDrag(true);
        event->accept();
        return;
    }
    m_bPressed = false;
    QTreeWidget::mouseReleaseEvent(event);
}

void CSortListCtrl::BeginDrag()
{
    m_bDragging = true;
    m_nDropIndex = -1;
    m_bDropAllowed = false;
    // With the mouse grabbed, moves and the release reach the list even outside its area. EndDrag
    // must release it again.
    viewport()->grabMouse();
}

void CSortListCtrl::EndDrag(bool drop)
{
    viewport()->releaseMouse();
    viewport()->unsetCursor();
    // The drag fields are copied and reset before the rows move, so a repaint caused by the move
    // finds no drag and draws no insertion line.
    const int index = m_nDropIndex;
    const bool allowed = m_bDropAllowed;
    m_bDragging = false;
    m_bPressed = false;
    m_nDropIndex = -1;
    m_bDropAllowed = false;
    if (drop && allowed)
        MoveSelectedRows(index);
    viewport()->update();
}

void CSortListCtrl::resizeEvent(QResizeEvent* event)
{
    QTreeWidget::resizeEvent(event);
    setColumnWidth(0, viewport()->width());
}

void CSortListCtrl::paintEvent(QPaintEvent* event)
{
    QTreeWidget::paintEvent(event);
    if (!m_bDragging || !m_bDropAllowed || m_nDropIndex < 0 || RowCount() == 0)
        return;
    // The insertion line: the top edge of the row at the drop index, or the
    // bottom edge of the last row.
    int y = 0;
    if (m_nDropIndex < RowCount())
        y = visualItemRect(topLevelItem(m_nDropIndex)).top();
    else
        y = visualItemRect(topLevelItem(RowCount() - 1)).bottom() - 1;
    // Drawn after the base class so that the line lies over the rows. It is 2 pixels high, hence
    // the - 1 above: a last row from y = 40 to 59 has it at 58 and 59, inside the row.
    QPainter p(viewport());
    p.fillRect(QRect(0, y, viewport()->width(), 2), QColor(255, 255, 0));
}
