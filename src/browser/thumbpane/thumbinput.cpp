/*
 * Turns the pane's key, mouse and drag events into selection changes, opened items, menus and
 * scrolling. The selection itself lives in the browser context; what is kept here is the state of
 * the gesture in progress, namely the pressed cell, the cell held with the right button, the
 * rubber band and the drop target. A left press on a cell leads to a toggle at release or to a
 * drag, and one on empty space starts the band. Cells are remembered by index, so the view has to
 * report when its cells change.
 */
#include "browser/thumbpane/thumbinput.h"

#include "browser/context/browsercontext.h"
#include "browser/context/filterkind.h"
#include "browser/thumbpane/datathumbwnd.h"
#include "browser/thumbpane/thumbcell.h"
#include "browser/thumbpane/thumbpanehost.h"
#include "shell/mainframe/browserframe.h"
#include "store/desktop/desktopmanager.h"
#include "store/items/debugcommands.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

CThumbInput::CThumbInput(CDataThumbWnd& view, IThumbPaneHost& pane)
    : m_view(view)
    , m_pane(pane)
{
    // The current item is announced 50 ms after the last SelectOnly, since each call restarts the
    // timer: a run of arrow keys less than 50 ms apart ends in one SetCurrentItem.
    m_focusTimer.setSingleShot(true);
    m_focusTimer.setInterval(50);
    QObject::connect(&m_focusTimer, &QTimer::timeout, &m_view, [this] { OnFocusTimer(); });
}

// ---- selection ----

bool CThumbInput::IsIndexSelected(int index) const
{
    return index >= 0 && index < m_view.CellCount() && m_pane.Context().IsSelected(index);
}

void CThumbInput::SetIndexSelected(int index, bool selected)
{
    if (index >= 0 && index < m_view.CellCount())
        m_pane.Context().Select(index, selected);
}

std::vector<int> CThumbInput::SelectedIndices() const
{
    // Only entries that have a cell count: the view shows no other.
    std::vector<int> out;
    for (const int i : m_pane.Context().SelectedIndices())
        if (i < m_view.CellCount())
            out.push_back(i);
    // Sorted so that the front is the lowest index, which GetFirstSelected and OnFocusTimer rely
    // on, whatever order the context returns.
    std::sort(out.begin(), out.end());
    return out;
}

int CThumbInput::GetFirstSelected() const
{
    const std::vector<int> selected = SelectedIndices();
    return selected.empty() ? -1 : selected.front();
}

void CThumbInput::SelectAll()
{
    std::vector<int> all(size_t(m_view.CellCount()));
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = int(i);
    m_pane.Context().Select(all);
}

void CThumbInput::SelectNone()
{
    m_pane.Context().ClearSelection();
}

void CThumbInput::SetFocusIndex(int index)
{
    if (m_view.Cell(index))
        m_nFocusIndex = index;
}

// An index without a cell empties the selection and leaves the focus index alone; the timer is
// then stopped, so no announcement follows.
void CThumbInput::SelectOnly(int index)
{
    m_focusTimer.stop();
    m_pane.Context().SetSelection(m_view.Cell(index) ? std::vector<int>{index} : std::vector<int>{});
    if (m_view.Cell(index)) {
        m_focusTimer.start();
        m_nFocusIndex = index;
    }
}

void CThumbInput::OnFocusTimer()
{
    m_focusTimer.stop();
    // The selection is read when the timer fires, not remembered from SelectOnly, so a change made
    // in between counts; -1 is announced when nothing is selected.
    const std::vector<int> selected = SelectedIndices();
    m_pane.Context().SetCurrentItem(selected.empty() ? -1 : selected.front());
}

// ---- keys ----

void CThumbInput::OnKey(int pressOrRelease, int key)
{
    // Keys do nothing when there is no item to act on. In the calendar view that is decided by
    // counting the day's items, and a failed count is treated like an empty day.
    if (m_pane.Frame().Settings().m_bCalendarView) {
        int count = 0;
        if (!g_DesktopManager.m_db.CountFilterItems(m_pane.CalendarDayFilter(), count) || count == 0)
            return;
    } else if (g_ItemArray.GetSize() == 0) {
        return;
    }
    // Delete acts on the release, all other keys on the press, and a rubber band in progress
    // blocks both Delete and Enter.
    if (pressOrRelease == 2) {
        if (key == Qt::Key_Delete && !m_bBandActive)
            m_pane.DeleteSelectedItems();
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (m_bBandActive)
            return;
        const int first = GetFirstSelected();
        if (first < 0)
            return;
        m_pane.Frame().SetViewerMode(1);
        m_pane.OpenItemWithPassword(first);
        return;
    }
    if (key != Qt::Key_End && key != Qt::Key_Home && key != Qt::Key_Left && key != Qt::Key_Up
        && key != Qt::Key_Right && key != Qt::Key_Down)
        return;
    const int n = m_view.CellCount();
    if (n == 0)
        return;
    const int c = GetFirstSelected();
    if (c < 0) {
        // Nothing selected (as after a folder is shown): End names its cell
        // whatever is selected, and goes there; the other keys have nothing
        // to move from and take the first cell.
        const int first = key == Qt::Key_End ? n - 1 : 0;
        m_view.Layout().ScrollIntoView(first);
        SelectOnly(first);
        return;
    }
    int target = -1;
    switch (key) {
    case Qt::Key_End:
        // With a single cell, End and Home leave target at -1 and so change nothing.
        target = n > 1 ? n - 1 : -1;
        break;
    case Qt::Key_Home:
        target = n > 1 ? 0 : -1;
        break;
    case Qt::Key_Left:
        target = c > 0 ? c - 1 : -1;
        break;
    case Qt::Key_Right:
        target = c < n - 1 ? c + 1 : -1;
        break;
    default: {
        // The nearest cell below (above) within the cone where the vertical
        // distance exceeds the horizontal one.
        const bool down = key == Qt::Key_Down;
        // Example for Down from an anchor at (100, 0): a cell at (100, 150) has distance 150 and
        // wins over one at (220, 150) with 192, while one at (300, 150) is out because its dx of
        // 200 exceeds its dy of 150.
        const QPoint ac = m_view.Cell(c)->GetAnchor();
        int best = 70000;
        for (int j = 0; j < n; ++j) {
            if (j == c)
                continue;
            const QPoint aj = m_view.Cell(j)->GetAnchor();
            const int dy = down ? aj.y() - ac.y() : ac.y() - aj.y();
            const int dx = std::abs(aj.x() - ac.x());
            // Also rules out cells of the same row, whose dy is 0.
            if (dy <= 0 || dy <= dx)
                continue;
            const int distance = int(std::sqrt(double(dx) * dx + double(dy) * dy));
            // The strict comparison lets the lower index win a tie, and the starting value of best
            // caps the reach at under 70000 pixels.
            if (distance < best) {
                best = distance;
                target = j;
            }
        }
        break;
    }
    }
    if (target < 0)
        return;
    m_view.Layout().ScrollIntoView(target);
    SelectOnly(target);
}

// Unlike OnKey, the move is clamped at the ends: Right on the last of 10 cells selects index 9
// again. With nothing selected, the first cell is taken whatever the key.
void CThumbInput::MoveSelectionBy(int key)
{
    const int n = m_view.CellCount();
    if (n == 0)
        return;
    const int c = GetFirstSelected();
    int target = 0;
    if (c >= 0) {
        switch (key) {
        case Qt::Key_Right:
            target = std::min(c + 1, n - 1);
            break;
        case Qt::Key_Left:
            target = std::max(c - 1, 0);
            break;
        case Qt::Key_Home:
            target = 0;
            break;
        case Qt::Key_End:
            target = n - 1;
            break;
        default:
            return;
        }
    }
    m_view.Layout().ScrollIntoView(target);
    SelectOnly(target);
}

// ---- mouse ----

void CThumbInput::MousePress(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    m_view.setFocus(Qt::MouseFocusReason);
    const int index = m_view.Layout().HitCell(p);
    if (event->button() == Qt::LeftButton) {
        if (index >= 0) {
            CellLeftPress(index, p);
            return;
        }
        FolderData node;
        // No band can be started while the selected folder node is the root or none.
        g_DesktopManager.GetSelection(&node, nullptr);
        if (IsRootOrNoneNode(node.Kind))
            return;
        // The band adds to the selection; it does not clear it.
        m_bBandActive = true;
        // The anchor is kept in content coordinates and the moving end in client coordinates, so
        // the start stays on the same cells when the band scrolls the pane.
        m_bandAnchor = p + m_view.Layout().ScrollOffset();
        m_bandPoint = p;
        m_view.viewport()->update();
        return;
    }
    if (event->button() == Qt::RightButton && index >= 0) {
        CThumbCell* cell = m_view.Cell(index);
        // This click returns before the right button is recorded, so its release does not open the
        // cell menu.
        if (IsDebugClickAlt(MouseKeyState(*event))) {
            cell->SetSelected(true);
            if (m_pane.IsSelectedOfKind(FK_ANY_TWO) < 2)
                m_view.Menus().ShowDebugMenu(index, event->globalPosition().toPoint());
            return;
        }
        // A cell answers to one button at a time: a right press is ignored while the left one is
        // held, and CellLeftPress ignores a left press while the right one is.
        if (cell->m_nMouseState != 1) {
            cell->m_nMouseState = 2;
            m_nRightCell = index;
        }
    }
}

void CThumbInput::CellLeftPress(int index, const QPoint& point)
{
    CThumbCell* cell = m_view.Cell(index);
    if (cell->m_nMouseState == 2)
        return;
    cell->m_nMouseState = 1;
    // Must be read before the Select below, which would make it true every time; the release needs
    // the earlier state to toggle.
    m_bPressWasSelected = cell->IsSelected();
    // Selected at the press already, so that a drag starting from here includes this cell.
    m_pane.Context().Select(index, true);
    // The clicked cell is the focused one the commands of one item act on.
    m_nFocusIndex = index;
    m_pane.Context().SetCurrentItem(index);
    // Painted at once with repaint rather than queued with update; the cell's rectangle is moved
    // from content to client coordinates first.
    m_view.viewport()->repaint(cell->ContentRect().translated(-m_view.Layout().ScrollOffset()));
    m_nPressCell = index;
    m_pressPoint = point;
    m_bDragStarted = false;
    m_nDragEffect = 0;
}

// Ends a press begun by CellLeftPress. A drag that ended with effect 0 counts as a plain click, so
// a cell that was selected before the press becomes unselected and the other way round; after a
// drop with an effect the cell stays selected.
void CThumbInput::CellLeftRelease(int index)
{
    CThumbCell* cell = m_view.Cell(index);
    m_nPressCell = -1;
    if (!cell)
        return;
    // Nothing dropped: a plain click toggles the cell.
    if ((m_bDragStarted ? m_nDragEffect : 0) == 0)
        m_pane.Context().Select(index, !m_bPressWasSelected);
    cell->m_nMouseState = 0;
    // Lets MouseDoubleClick recognise that the first click of the pair was on this cell and may
    // have toggled it off.
    cell->m_nLastPressIndex = index;
}

void CThumbInput::MouseMove(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (m_nPressCell >= 0 && (event->buttons() & Qt::LeftButton) && !m_bDragStarted
        && (p - m_pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
        // Set before the drag runs, so that a move arriving meanwhile cannot start a second one.
        // The effect is kept for CellLeftRelease.
        m_bDragStarted = true;
        m_nDragEffect = BeginCellDrag(m_pressPoint.x(), m_pressPoint.y());
        return;
    }
    if (m_bBandActive)
        BandMove(p);
}

void CThumbInput::MouseRelease(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        if (m_nPressCell >= 0)
            CellLeftRelease(m_nPressCell);
        else if (m_bBandActive)
            BandEnd();
        return;
    }
    if (event->button() == Qt::RightButton) {
        // The cell menu opens only when the button is released over the cell it was pressed on.
        // The held index and the mouse state are reset before the menu is shown, so the cell is
        // idle by then.
        const int held = m_nRightCell;
        m_nRightCell = -1;
        if (CThumbCell* cell = m_view.Cell(held); cell && cell->m_nMouseState == 2) {
            cell->m_nMouseState = 0;
            if (m_view.Layout().HitCell(p) == held)
                m_view.Menus().ShowCellMenu(held, event->globalPosition().toPoint());
            return;
        }
        // Reached when no cell was held: the pane's own menu needs a release over empty space and
        // no band in progress.
        if (m_view.Layout().HitCell(p) < 0 && !m_bBandActive)
            m_view.Menus().ShowPaneMenu(event->globalPosition().toPoint());
    }
}

void CThumbInput::MouseDoubleClick(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint p = event->position().toPoint();
    const int index = m_view.Layout().HitCell(p);
    CThumbCell* cell = m_view.Cell(index);
    if (!cell)
        return;
    // On a selected cell the first click of the pair has just unselected it; running the press
    // again selects it and makes it the focused and current item. That also sets m_nPressCell,
    // which is cleared below.
    if (cell->m_nLastPressIndex == index && !cell->IsSelected())
        CellLeftPress(index, p);
    if (cell->m_nMouseState == 2)
        return;
    // The double click ends here: its last release toggles nothing.
    if (m_nPressCell == index) {
        m_nPressCell = -1;
        cell->m_nMouseState = 0;
    }
    cell->SetSelected(true);
    // A picture opened in the viewer is not left selected: the selection
    // restored on the way back is the rest of what the user chose, not one
    // that grows by every picture looked at.
    const ItemEntry* e = cell->Entry();
    const bool toViewer = e && (e->Item.ItemType == IT_PICTURE || e->Item.ItemType == IT_ENCRYPTED_PICTURE);
    const bool keepSelected = !toViewer;
    // Held by its number until the call runs: the list may change before.
    const qint32 itemNo = e ? e->Item.ItemNo : 0;
    // Queued so that opening starts after this event has been handled; with the view as context
    // object, the call is dropped if the view is destroyed first.
    QMetaObject::invokeMethod(
        &m_view,
        [this, itemNo, keepSelected] {
            // The index is looked up afresh from the item number, and an item that has left the
            // list is not opened.
            const int at = m_pane.Context().Items().IndexOfItemNo(itemNo);
            if (at < 0)
                return;
            if (!keepSelected)
                SetIndexSelected(at, false);
            m_view.OpenItem(at);
        },
        Qt::QueuedConnection);
}

// ---- rubber band ----

QRect CThumbInput::BandRect() const
{
    if (!m_bBandActive)
        return {};
    // Example: a press at (50, 40) with a scroll offset of (0, 200) gives the anchor (50, 240);
    // once scrolled to (0, 260) that corner is drawn at (50, -20). Normalizing allows the band to
    // be drawn in any direction.
    return QRect(m_bandAnchor - m_view.Layout().ScrollOffset(), m_bandPoint).normalized();
}

// Each move beyond an edge of the viewport scrolls one step that way. Steps are subtracted from
// the bar's value, so a negative step scrolls right or down.
void CThumbInput::BandMove(const QPoint& point)
{
    const QRect client = m_view.viewport()->rect();
    int hStep = 0, vStep = 0;
    if (point.x() > client.right())
        hStep = -kThumbLineStep;
    else if (point.x() < client.left())
        hStep = kThumbLineStep;
    if (point.y() > client.bottom())
        vStep = -kThumbLineStep;
    else if (point.y() < client.top())
        vStep = kThumbLineStep;
    // Each step stays within its bar.
    auto limit = [](QScrollBar* bar, bool shown, int step) {
        if (!shown || step == 0)
            return 0;
        // Returns the part of the step the bar can still take: at value 10 with minimum 0, a step
        // of 30 becomes 10. A hidden bar gets 0 and is left alone.
        const int to = std::clamp(bar->value() - step, bar->minimum(), bar->maximum());
        return bar->value() - to;
    };
    hStep = limit(m_view.horizontalScrollBar(), m_view.Layout().IsBarShown(Qt::Horizontal), hStep);
    vStep = limit(m_view.verticalScrollBar(), m_view.Layout().IsBarShown(Qt::Vertical), vStep);
    m_bandPoint = point;
    if (hStep != 0)
        m_view.horizontalScrollBar()->setValue(m_view.horizontalScrollBar()->value() - hStep);
    if (vStep != 0)
        m_view.verticalScrollBar()->setValue(m_view.verticalScrollBar()->value() - vStep);
    m_view.viewport()->update();
}

void CThumbInput::BandEnd()
{
    // Taken before the flag is cleared, because BandRect is empty once no band is active.
    const QRect band = BandRect();
    m_bBandActive = false;
    const QPoint offset = m_view.Layout().ScrollOffset();
    std::vector<int> met;
    for (int i = 0; i < m_view.CellCount(); ++i) {
        const CThumbCell* cell = m_view.Cell(i);
        if (!cell->IsShown() || !cell->Entry())
            continue;
        // The band meets a cell through its title strip or its picture: a band
        // drawn across the pictures of titled cells selects them as well.
        const QPoint at = cell->ContentRect().topLeft() - offset;
        const QRect title = cell->TitleRect();
        if ((!title.isEmpty() && title.translated(at).intersects(band))
            || cell->PictureSectionRect().translated(at).intersects(band))
            met.push_back(i);
    }
    m_pane.Context().Select(met);
    m_view.viewport()->update();
}

// ---- drag ----

int CThumbInput::BeginCellDrag(int x, int y)
{
    m_feedback.clear();
    // The outlines are the picture rectangles of the selected cells as they stand at the start, in
    // client coordinates like the drag origin, so PaintOverlay only has to shift them.
    for (const int i : SelectedIndices())
        m_feedback.push_back(m_view.Cell(i)->GetPictureRect());
    m_dragOrigin = QPoint(x, y);
    m_bFeedbackShown = false;
    m_nDropTarget = -1;
    // DragOver and DragLeave may set the feedback and the drop target while this runs, hence the
    // second reset after it. The effect returned decides in CellLeftRelease whether the press
    // still toggles the cell.
    const int effect = m_pane.StartItemDrag();
    m_bFeedbackShown = false;
    m_feedback.clear();
    if (CThumbCell* target = m_view.Cell(m_nDropTarget))
        target->InvalidatePicture();
    m_nDropTarget = -1;
    m_view.viewport()->update();
    return effect;
}

int CThumbInput::DragOver(const QPoint& clientPoint)
{
    const int cell = m_view.Layout().CellFromPoint(clientPoint);
    // Both the cell left behind and the one entered are redrawn, as the frame moves from one to
    // the other; nothing is invalidated here while the target stays the same.
    if (cell != m_nDropTarget) {
        if (CThumbCell* old = m_view.Cell(m_nDropTarget))
            old->InvalidatePicture();
        m_nDropTarget = cell;
        if (CThumbCell* now = m_view.Cell(cell))
            now->InvalidatePicture();
    }
    m_bFeedbackShown = true;
    m_feedbackPoint = clientPoint;
    m_view.viewport()->update();
    return 0;
}

void CThumbInput::DragLeave()
{
    m_bFeedbackShown = false;
    if (CThumbCell* target = m_view.Cell(m_nDropTarget))
        target->InvalidatePicture();
    m_nDropTarget = -1;
    m_view.viewport()->update();
}

void CThumbInput::PaintOverlay(QPainter& p) const
{
    if (const CThumbCell* target = m_view.Cell(m_nDropTarget)) {
        p.setPen(QPen(QColor(255, 128, 0), 2));
        p.setBrush(Qt::NoBrush);
        // Drawn one pixel inside, so that the 2-pixel pen stays within the picture rectangle.
        p.drawRect(target->GetPictureRect().adjusted(1, 1, -1, -1));
    }
    if (m_bFeedbackShown) {
        p.setPen(QPen(QColor(80, 80, 80), 2, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        // With a press at (100, 100) and the pointer now at (130, 90), each outline is moved by
        // (30, -10).
        const QPoint shift = m_feedbackPoint - m_dragOrigin;
        for (const QRect& r : m_feedback)
            p.drawRect(r.translated(shift));
    }
    if (m_bBandActive) {
        p.setPen(QPen(QColor(0, 0, 0), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        // drawRect with a 1-pixel pen covers one pixel more than the rectangle's width and height,
        // so both are reduced by one.
        p.drawRect(BandRect().adjusted(0, 0, -1, -1));
    }
}

// ---- the cells changed under it ----

void CThumbInput::CellsParked()
{
    m_nFocusIndex = -1;
    m_nPressCell = -1;
    m_nDropTarget = -1;
}

// Keeps the focus on the same item. With cells 3 to 5 removed, a focus of 8 becomes 5, a focus of
// 4 is lost (-1) and a focus of 2 stays.
void CThumbInput::CellsRemoved(int first, int last)
{
    if (m_nFocusIndex > last)
        m_nFocusIndex -= last - first + 1;
    else if (m_nFocusIndex >= first)
        m_nFocusIndex = -1;
    if (m_nPressCell >= m_view.CellCount())
        m_nPressCell = -1;
}

// Cells from first onward move up by count: with 3 inserted at 2, a focus of 2 becomes 5 and a
// focus of 1 stays. No focus (-1) stays so, being below first.
void CThumbInput::CellsInserted(int first, int count)
{
    if (m_nFocusIndex >= first)
        m_nFocusIndex += count;
}
