// The thumbnail view's selection, keys, mouse, rubber band, drag feedback,
// context menus and commands.
#include "browser/context/browsercontext.h"
#include "browser/context/filterkind.h"
#include "browser/launch/featureservices.h"
#include "browser/preview/previewpane.h"
#include "browser/thumbpane/datathumbwnd.h"
#include "browser/thumbpane/dlgdeshakstrength.h"
#include "browser/thumbpane/dlgsimrelsimilarity.h"
#include "browser/thumbpane/thumbcell.h"
#include "browser/thumbpane/thumbpanehost.h"
#include "pipeline/transfer/clipboardblock.h"
#include "shell/commands/commandregistry.h"
#include "shell/mainframe/browserframe.h"
#include "shell/mainframe/commandids.h"
#include "store/desktop/desktopmanager.h"
#include "store/items/debugcommands.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace {

// Tells the nodes that hold no items of their own in this view: no node at all and the three
// roots. The rubber band does not start on them, and PaneMenuNow counts them as rootOrNone.
bool IsRootOrNone(int kind)
{
    return kind == NK_NONE || kind == NK_LOCAL_ROOT || kind == NK_NETWORK_ROOT || kind == NK_REMOVABLE_ROOT;
}

// What the cell menu's commands send the data pane: the operation code and
// whether it carries the menu's target index.
QAction* AddCommand(QMenu& menu, int id, const QString& text)
{
    // The command number travels in the action's data, so one handler on the menu's triggered
    // signal can tell the entries apart, as the debug menu in mousePressEvent does.
    QAction* a = menu.addAction(text);
    a->setData(id);
    return a;
}

// One row of the cell menu. A null text makes a separator. Code 0 means that no operation is
// posted to the pane, so such a command has its own branch in RegisterCommands and no HasCommand
// test in CellRule. withIndex says whether the posted operation carries m_nMenuTarget or 0.
struct CellCommand {
    int id;
    const char* text;
    int code;
    bool withIndex;
};
// The rows stand in menu order, and BuildCellMenu, CellRule and RegisterCommands all read them, so
// a new command starts with a row here. BuildCellMenu also puts an entry at a fixed position
// counted over these rows, separators included: adding or removing a row among the first five
// shifts it.
const CellCommand kCellCommands[]{{cmd::Copy, "コピー(&C)", 16, false},
    {cmd::CellDelete, "削除(&D)", 1, false}, {cmd::CellRename, "タイトルの変更(&R)", 13, true},
    {cmd::CellBulkTitle, "タイトルの一括変更(&A)", 0, false}, {0, nullptr, 0, false},
    {cmd::CellDuplicate, "複製(&M)", 11, true}, {cmd::CellRotateLeft, "左９０度(&L)", 30, true},
    {cmd::CellRotate180, "１８０度(&C)", 31, true}, {cmd::CellRotateRight, "右９０度(&R)", 32, true},
    {0, nullptr, 0, false}, {cmd::CellExport, "エクスポート(&X)...", 7, false},
    {cmd::RefreshThumbnail, "サムネイルの更新(&N)", 34, false}, {0, nullptr, 0, false},
    {cmd::CellEncrypt, "暗号化(&G)...", 39, false}, {cmd::CellDecrypt, "暗号化の解除(&K)...", 40, false},
    {0, nullptr, 0, false}, {cmd::CellSimilarSearch, "似たもの検索(&I)...", 41, true},
    {cmd::CellWallpaper, "壁紙作成(&W)...", 43, true}, {0, nullptr, 0, false},
    {cmd::CellEditSelected, "選択アイテムを編集(&E)", 0, false},
    {cmd::CellCorrectSelected, "選択アイテムを修整(&H)", 0, false}, {0, nullptr, 0, false},
    {cmd::CellEditComment, "コメントを編集(&L)", 19, true}, {cmd::CellProperties, "プロパティ(&P)", 8, true}};

} // namespace

// ---- selection ----

bool CDataThumbWnd::IsIndexSelected(int index) const
{
    return index >= 0 && index < int(m_active.size()) && m_pane.Context().IsSelected(index);
}

// An index without a cell is ignored. The double click relies on this, since its queued call may
// come when the list has already become shorter.
void CDataThumbWnd::SetIndexSelected(int index, bool selected)
{
    if (index >= 0 && index < int(m_active.size()))
        m_pane.Context().Select(index, selected);
}

// The cells do not store the change here; they are only drawn again from the context's selection.
// Both lists matter, because a cell that lost its selection has to be redrawn as well.
void CDataThumbWnd::OnSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    // A few cells are drawn again each; many (select all) in one update.
    qsizetype rows = 0;
    for (const QItemSelection* changed : {&selected, &deselected})
        for (const QItemSelectionRange& range : *changed)
            rows += range.height();
    // The sum covers both lists: moving the selection from one cell to another gives 1 + 1 = 2
    // rows and two cell repaints, while selecting 500 cells gives 500 and a single update of the
    // viewport.
    if (rows > 64) {
        viewport()->update();
    } else {
        for (const QItemSelection* changed : {&selected, &deselected})
            for (const QItemSelectionRange& range : *changed)
                for (int i = range.top(); i <= range.bottom(); ++i)
                    RepaintCell(i);
    }
    // Command rules such as CellRule count the selected items, so their enabled states have to be
    // worked out again after each change.
    Commands().RequestRefresh();
}

// Fills out with the selected indices in ascending order and pads the rest with -1. With {2, 5, 7}
// selected, a capacity of 4 gives 2, 5, 7, -1 and returns 3. A capacity of 2 leaves 2, 5 in out
// but returns -1, so a caller must test the result before it uses it as a count.
int CDataThumbWnd::GetSelectedIndices(int* out, int capacity) const
{
    for (int i = 0; i < capacity; ++i)
        out[i] = -1;
    int count = 0;
    for (const int i : SelectedIndices()) {
        if (count >= capacity)
            return -1;
        out[count++] = i;
    }
    return count;
}

// The selection lives in the context and may name entries beyond the cells. Every index returned
// here is below m_active.size(), which is why BeginCellDrag can index m_active with it unchecked.
std::vector<int> CDataThumbWnd::SelectedIndices() const
{
    // Only entries that have a cell count: the view shows no other.
    std::vector<int> out;
    for (const int i : m_pane.Context().SelectedIndices())
        if (i < int(m_active.size()))
            out.push_back(i);
    // Ascending order is part of the contract: GetFirstSelected and OnFocusTimer take the front as
    // the lowest index.
    std::sort(out.begin(), out.end());
    return out;
}

// The lowest selected index, not the one clicked last; -1 when nothing is selected. The keys move
// from this cell, so with {2, 5} selected the right arrow goes to 3.
int CDataThumbWnd::GetFirstSelected() const
{
    const std::vector<int> selected = SelectedIndices();
    return selected.empty() ? -1 : selected.front();
}

void CDataThumbWnd::SelectAll()
{
    // The whole list goes to the context in one call instead of one call per cell.
    std::vector<int> all(m_active.size());
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = int(i);
    m_pane.Context().Select(all);
}

void CDataThumbWnd::SelectNone()
{
    m_pane.Context().ClearSelection();
}

void CDataThumbWnd::SetFocusIndex(int index)
{
    if (Cell(index))
        m_nFocusIndex = index;
}

// Replaces the selection by one cell, or clears it when index has no cell. The context's current
// item does not follow at once: the timer is stopped and started again, so a quick run of arrow
// keys sets the current item once, after the last step, and not for each cell passed.
void CDataThumbWnd::SelectOnly(int index)
{
    m_focusTimer.stop();
    m_pane.Context().SetSelection(Cell(index) ? std::vector<int>{index} : std::vector<int>{});
    if (Cell(index)) {
        m_focusTimer.start();
        m_nFocusIndex = index;
    }
}

void CDataThumbWnd::OnFocusTimer()
{
    // Stopping the timer here makes it fire once per SelectOnly. The selection is then read
    // afresh, because it may have changed while the timer ran; with nothing selected the current
    // item becomes -1.
    m_focusTimer.stop();
    const std::vector<int> selected = SelectedIndices();
    m_pane.Context().SetCurrentItem(selected.empty() ? -1 : selected.front());
}

// Returns what CountSelectedOfKind counts for the mask among the selected entries. Callers compare
// the result with 2 or with 0, depending on the mask they pass.
int CDataThumbWnd::IsSelectedOfKind(unsigned mask) const
{
    std::vector<const ItemEntry*> entries;
    for (int i : SelectedIndices())
        entries.push_back(g_ItemArray.GetAt(i));
    // The counting works on entries, but the pane's printable test wants an index, so the callback
    // finds the entry again by its address. That walks g_ItemArray for each entry asked about,
    // which costs time in a long list.
    return CountSelectedOfKind(entries, mask, [this](const ItemEntry& e) {
        for (qsizetype i = 0; i < g_ItemArray.GetSize(); ++i)
            if (g_ItemArray.GetAt(i) == &e)
                return m_pane.IsPrintableItem(int(i));
        return false;
    });
}

// ---- keys ----

void CDataThumbWnd::OnKey(int pressOrRelease, int key)
{
    // With nothing to show, no key does anything. The calendar view asks the database how many
    // items the day's filter matches and treats a failed query like a count of 0; the other views
    // look at the item list.
    if (m_pane.Frame().Settings().m_bCalendarView) {
        int count = 0;
        if (!g_DesktopManager.m_db.CountFilterItems(m_pane.CalendarDayFilter(), count) || count == 0)
            return;
    } else if (g_ItemArray.GetSize() == 0) {
        return;
    }
    // The value 2 stands for a key release and 1 for a press, as the two event handlers pass them.
    // Delete acts on the release; every other key acts on the press, so this branch must return
    // before them.
    if (pressOrRelease == 2) {
        if (key == Qt::Key_Delete && !m_bBandActive)
            m_pane.DeleteSelectedItems();
        return;
    }
    // Opens the first selected item only, however many are selected. Unlike OpenItem, this path
    // does not look at the item type.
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
    const int n = int(m_active.size());
    if (n == 0)
        return;
    // Without a selection, any of the six navigation keys starts at cell 0, whichever it was.
    const int c = GetFirstSelected();
    if (c < 0) {
        ScrollIntoView(0);
        SelectOnly(0);
        return;
    }
    // A target of -1 means that the key has nowhere to go, and selection and scroll position stay
    // as they are: Left on the first cell, Right on the last, Home or End with a single cell, or
    // Up and Down with no cell in the cone.
    int target = -1;
    switch (key) {
    case Qt::Key_End:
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
        const QPoint ac = m_active[size_t(c)]->GetAnchor();
        // Starting value of the minimum search. Cells at this distance or farther are never
        // chosen.
        int best = 70000;
        for (int j = 0; j < n; ++j) {
            if (j == c)
                continue;
            const QPoint aj = m_active[size_t(j)]->GetAnchor();
            // dy is turned so that it is positive in the direction of the key, which lets one test
            // serve both Up and Down.
            const int dy = down ? aj.y() - ac.y() : ac.y() - aj.y();
            const int dx = std::abs(aj.x() - ac.x());
            // From an anchor at (100, 100) with Down, a cell at (220, 220) has dx = dy = 120 and
            // is left out, while one at (150, 220) has dx = 50, dy = 120 and counts with distance
            // 130. A cell straight below at (100, 220) has 120 and wins.
            if (dy <= 0 || dy <= dx)
                continue;
            const int distance = int(std::sqrt(double(dx) * dx + double(dy) * dy));
            // The strict comparison keeps the lower index when two cells are equally far away.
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
    ScrollIntoView(target);
    SelectOnly(target);
}

// Steps the selection for a caller that names the key. It differs from OnKey at the ends: the
// target is clamped, so Right on cell 4 of 5 selects cell 4 again and scrolls it into view. With
// nothing selected the target is cell 0 for any key; otherwise keys outside the four are ignored.
void CDataThumbWnd::MoveSelectionBy(int key)
{
    const int n = int(m_active.size());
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
    ScrollIntoView(target);
    SelectOnly(target);
}

void CDataThumbWnd::keyPressEvent(QKeyEvent* event)
{
    // Auto-repeat is dropped, so a key held down moves the selection one step only. The event is
    // accepted in any case and does not go on to the parent.
    if (!event->isAutoRepeat())
        OnKey(1, event->key());
    event->accept();
}

void CDataThumbWnd::keyReleaseEvent(QKeyEvent* event)
{
    if (!event->isAutoRepeat())
        OnKey(2, event->key());
    event->accept();
}

// ---- mouse ----

void CDataThumbWnd::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    setFocus(Qt::MouseFocusReason);
    const int index = HitCell(p);
    // A left press on a cell begins a click or a drag, and one on the background begins the rubber
    // band. The two exclude each other until the release, which looks at m_nPressCell first and at
    // m_bBandActive second.
    if (event->button() == Qt::LeftButton) {
        if (index >= 0) {
            CellLeftPress(index, p);
            return;
        }
        FolderData node;
        g_DesktopManager.GetSelection(&node, nullptr);
        if (IsRootOrNone(node.Kind))
            return;
        // The band adds to the selection; it does not clear it.
        m_bBandActive = true;
        // The anchor is kept in content coordinates and the moving point in viewport coordinates.
        // The anchor thus stays on the same content when the view scrolls under the band; BandRect
        // brings the two together.
        m_bandAnchor = p + ScrollOffset();
        m_bandPoint = p;
        viewport()->update();
        return;
    }
    if (event->button() == Qt::RightButton && index >= 0) {
        CThumbCell* cell = m_active[size_t(index)];
        if (IsDebugClickAlt(MouseKeyState(*event))) {
            cell->SetSelected(true);
            // The clicked cell was selected just above and counts here, so the menu comes up only
            // if no second item is selected.
            if (IsSelectedOfKind(FK_ANY_TWO) < 2) {
                QMenu menu(this);
                QAction* convert = AddCommand(menu, 32813, QStringLiteral("画像フォーマットの変換(&F)..."));
                const ItemEntry* e = cell->Entry();
                convert->setEnabled(e && e->Item.ItemType == IT_PICTURE && m_pane.HasCommand(35));
                AddCommand(menu, 32829, QStringLiteral("デバッグ用詳細の表示(&D)"))
                    ->setEnabled(m_pane.HasCommand(29));
                const int cellIndex = index;
                connect(&menu, &QMenu::triggered, this, [this, cellIndex](QAction* a) {
                    m_pane.PostDataCommand(a->data().toInt() == 32813 ? 35 : 29, cellIndex);
                });
                // The menu is a local object, so m_runMenu has to be finished with it before it
                // returns. The choice arrives through the triggered connection, which holds the
                // index and not the cell.
                m_runMenu(menu, event->globalPosition().toPoint());
            }
            return;
        }
        // m_nMouseState is 1 while the left button holds the cell and 2 while the right one does.
        // The button that came first keeps the cell: this test ignores a right press during a left
        // one, and CellLeftPress ignores the opposite case.
        if (cell->m_nMouseState != 1) {
            cell->m_nMouseState = 2;
            m_nRightCell = index;
        }
    }
}

void CDataThumbWnd::CellLeftPress(int index, const QPoint& point)
{
    CThumbCell* cell = m_active[size_t(index)];
    if (cell->m_nMouseState == 2)
        return;
    cell->m_nMouseState = 1;
    // The state before the press has to be saved ahead of Select below, since the press itself
    // selects the cell. CellLeftRelease needs it to know which way to toggle.
    m_bPressWasSelected = cell->IsSelected();
    m_pane.Context().Select(index, true);
    // The clicked cell is the focused one the commands of one item act on.
    m_nFocusIndex = index;
    m_pane.Context().SetCurrentItem(index);
    // Drawn at once and not queued, so the pressed cell shows as selected before a drag can start.
    // ContentRect is in content coordinates and has to be shifted by the scroll offset for the
    // viewport.
    viewport()->repaint(cell->ContentRect().translated(-ScrollOffset()));
    m_nPressCell = index;
    m_pressPoint = point;
    m_bDragStarted = false;
    m_nDragEffect = 0;
}

// Ends what CellLeftPress began. A press on an unselected cell leaves it selected; a press on a
// selected one deselects it now. Waiting for the release lets a drag of several selected cells
// start without losing one of them.
void CDataThumbWnd::CellLeftRelease(int index)
{
    CThumbCell* cell = Cell(index);
    // Reset before the check, so that the press also ends when the cell went away while the button
    // was down.
    m_nPressCell = -1;
    if (!cell)
        return;
    // Nothing dropped: a plain click toggles the cell.
    if ((m_bDragStarted ? m_nDragEffect : 0) == 0)
        m_pane.Context().Select(index, !m_bPressWasSelected);
    cell->m_nMouseState = 0;
    // Remembered for mouseDoubleClickEvent, which compares it with the cell it hits to know that
    // the first click ended there.
    cell->m_nLastPressIndex = index;
}

void CDataThumbWnd::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (m_nPressCell >= 0 && (event->buttons() & Qt::LeftButton) && !m_bDragStarted
        && (p - m_pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
        // Set before the drag begins, so that a move event delivered while the drag runs cannot
        // start a second one. The origin handed over is the press point, not the present one,
        // which is already a few pixels away.
        m_bDragStarted = true;
        m_nDragEffect = BeginCellDrag(m_pressPoint.x(), m_pressPoint.y());
        return;
    }
    if (m_bBandActive)
        BandMove(p);
}

void CDataThumbWnd::mouseReleaseEvent(QMouseEvent* event)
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
        const int held = m_nRightCell;
        // Cleared first, so that each right press is answered by one release at most. The saved
        // index is checked again through Cell, because the cell may be gone by now.
        m_nRightCell = -1;
        if (CThumbCell* cell = Cell(held); cell && cell->m_nMouseState == 2) {
            cell->m_nMouseState = 0;
            // The menu opens only when the button comes up over the cell it went down on. After a
            // release elsewhere the function still returns, so the background menu does not open
            // in its place.
            if (HitCell(p) == held)
                CellRightRelease(held, event->globalPosition().toPoint());
            return;
        }
        if (HitCell(p) < 0 && !m_bBandActive)
            ShowPaneMenu(event->globalPosition().toPoint());
    }
}

void CDataThumbWnd::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint p = event->position().toPoint();
    const int index = HitCell(p);
    CThumbCell* cell = Cell(index);
    if (!cell)
        return;
    // The first click of a double click on a selected cell has just deselected it. Pressing it
    // again here selects it and makes it the focused cell and the current item.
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
    // Opening waits until this event has been handled. The call carries the index rather than the
    // cell, and SetIndexSelected and OpenItem both check it again when it runs.
    QMetaObject::invokeMethod(
        this,
        [this, index, keepSelected] {
            if (!keepSelected)
                SetIndexSelected(index, false);
            OpenItem(index);
        },
        Qt::QueuedConnection);
}

// ---- rubber band ----

QRect CDataThumbWnd::BandRect() const
{
    if (!m_bBandActive)
        return {};
    // Gives the band in viewport coordinates. A press at y = 100 with the view scrolled by 300
    // stores an anchor of 400; after scrolling to 360 the anchor is drawn at 40, and with the
    // pointer at 250 the band spans 40 to 250. normalized() allows dragging up or to the left.
    return QRect(m_bandAnchor - ScrollOffset(), m_bandPoint).normalized();
}

// Follows the pointer and scrolls one line step per move event while it is outside the viewport.
// Steps are signed against the scroll direction: a negative one raises the bar's value, because
// the value is reduced by it below.
void CDataThumbWnd::BandMove(const QPoint& point)
{
    const QRect client = viewport()->rect();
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
        // Cuts the step to what the bar has left. With a value of 95, a maximum of 100 and a step
        // of -20, the wanted 115 becomes 100 and the result is -5. A bar that is not shown gives
        // 0.
        const int to = std::clamp(bar->value() - step, bar->minimum(), bar->maximum());
        return bar->value() - to;
    };
    hStep = limit(horizontalScrollBar(), horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn, hStep);
    vStep = limit(verticalScrollBar(), verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn, vStep);
    m_bandPoint = point;
    if (hStep != 0)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - hStep);
    if (vStep != 0)
        verticalScrollBar()->setValue(verticalScrollBar()->value() - vStep);
    viewport()->update();
}

void CDataThumbWnd::BandEnd()
{
    // The rectangle has to be taken while the band is still active, since BandRect returns an
    // empty one afterwards.
    const QRect band = BandRect();
    m_bBandActive = false;
    const QPoint offset = ScrollOffset();
    std::vector<int> met;
    for (size_t i = 0; i < m_active.size(); ++i) {
        const CThumbCell* cell = m_active[i];
        if (!cell->IsShown() || !cell->Entry())
            continue;
        // What counts is the title, or the picture section for a cell without a title, and not the
        // whole cell: a band that touches only the margin does not select it. The sections are
        // relative to the cell and are moved to viewport coordinates for the comparison.
        const QRect section = cell->TitleRect().isEmpty() ? cell->PictureSectionRect() : cell->TitleRect();
        if (section.translated(cell->ContentRect().topLeft() - offset).intersects(band))
            met.push_back(int(i));
    }
    m_pane.Context().Select(met);
    viewport()->update();
}

// ---- drag ----

int CDataThumbWnd::BeginCellDrag(int x, int y)
{
    m_feedback.clear();
    // The picture rectangles of all selected cells are collected once, before the drag, for the
    // feedback drawn while it runs.
    for (const int i : SelectedIndices())
        m_feedback.push_back(m_active[size_t(i)]->GetPictureRect());
    m_dragOrigin = QPoint(x, y);
    m_bFeedbackShown = false;
    m_nDropTarget = -1;
    const int effect = m_pane.StartItemDrag();
    m_bFeedbackShown = false;
    m_feedback.clear();
    // The target is looked up while its index is still known, to have its highlight removed; the
    // index is reset only after that.
    if (CThumbCell* target = Cell(m_nDropTarget))
        target->InvalidatePicture();
    m_nDropTarget = -1;
    viewport()->update();
    return effect;
}

int CDataThumbWnd::DragOver(const QPoint& clientPoint)
{
    const int cell = CellFromPoint(clientPoint);
    // Only a change of target redraws pictures: the old cell loses its mark and the new one gets
    // it. The moving feedback needs the viewport update below on every call.
    if (cell != m_nDropTarget) {
        if (CThumbCell* old = Cell(m_nDropTarget))
            old->InvalidatePicture();
        m_nDropTarget = cell;
        if (CThumbCell* now = Cell(cell))
            now->InvalidatePicture();
    }
    m_bFeedbackShown = true;
    m_feedbackPoint = clientPoint;
    viewport()->update();
    return 0;
}

void CDataThumbWnd::DragLeave()
{
    m_bFeedbackShown = false;
    if (CThumbCell* target = Cell(m_nDropTarget))
        target->InvalidatePicture();
    m_nDropTarget = -1;
    viewport()->update();
}

// ---- opening and re-filtering ----

void CDataThumbWnd::OpenItem(int index)
{
    const ItemEntry* e = g_ItemArray.GetAt(index);
    if (!e)
        return;
    switch (e->Item.ItemType) {
    case IT_PICTURE:
    case IT_ENCRYPTED_PICTURE:
        m_pane.Frame().SetViewerMode(1);
        m_pane.OpenItemWithPassword(index);
        break;
    case IT_VIDEO:
        if (m_pane.IsPreviewPaneShown() && !(e->Item.ExtFlag & 1))
            m_pane.PlayVideoInPreview(index);
        break;
    default:
        break;
    }
}

void CDataThumbWnd::Refilter(int kind)
{
    ParkAllCells();
    Relayout(kind, true);
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    m_pane.RedisplayItems(node, 0, 0, false, 0, nullptr);
}

int CDataThumbWnd::SimilarityValue() const
{
    // The value used when there is no bar, as after DestroyThresholdBars.
    return m_dlgSimilarity ? m_dlgSimilarity->GetSimilarity() : 85;
}

int CDataThumbWnd::StrengthValue() const
{
    return m_dlgStrength ? m_dlgStrength->GetStrength() : 1;
}

void CDataThumbWnd::DestroyThresholdBars()
{
    m_dlgSimilarity.reset();
    m_dlgStrength.reset();
}

// ---- menus and commands ----

CDataThumbWnd::PaneMenuState CDataThumbWnd::PaneMenuNow() const
{
    PaneMenuState st;
    int albumKind = 0, albumNo = 0;
    g_DesktopManager.GetCurrentDesktop(&albumKind, &albumNo);
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    st.nodeSet = !IsRootOrNone(node.Kind) && (node.Kind & 7) != 1;
    const DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(albumKind, albumNo);
    st.readOnly = st.nodeSet && entry && entry->ReadOnly;
    st.search = node.Kind == NK_SEARCH_RESULT;
    st.rootOrNone = IsRootOrNone(node.Kind) || (node.Kind & 7) == 1;
    st.albumFolder = !IsRootOrNone(node.Kind) && !st.search && (node.Kind & 0x3F00) == NK_ALBUM_CLASS;
    const MainFrameSettings& s = m_pane.Frame().Settings();
    st.searchKind = st.search ? s.SearchProcType : 0;
    // A search result of kind 2 or 3 has its own order, which overrides the stored LastSort for
    // the check mark. A sort number not listed below is shown as title ascending.
    int sort = s.LastSort;
    if (st.searchKind == 2)
        sort = TS_SIMILARITY;
    else if (st.searchKind == 3)
        sort = TS_STRENGTH;
    st.sortId = sort == 2 ? cmd::SortTitleDown
        : sort == 7       ? cmd::SortDateOld
        : sort == 8       ? cmd::SortDateNew
        : sort == 10      ? cmd::SortSimilarity
        : sort == 11      ? cmd::SortBlur
                          : cmd::SortTitleUp;
    st.mode = m_pane.DisplayMode();
    st.cells = int(m_active.size());
    for (int i : SelectedIndices()) {
        ++st.selected;
        if (const ItemEntry* e = g_ItemArray.GetAt(i); e && e->Item.ItemType == IT_PICTURE) {
            ++st.pictures;
            // Holds the last picture found, so it names the picture only when pictures is 1. Both
            // users of the picture test for that count.
            st.picture = i;
        }
    }
    return st;
}

// Returns null while a rubber band is active or when there is no current desktop; ShowPaneMenu
// then shows nothing.
std::unique_ptr<QMenu> CDataThumbWnd::BuildPaneMenu()
{
    int albumKind = 0, albumNo = 0;
    g_DesktopManager.GetCurrentDesktop(&albumKind, &albumNo);
    if (m_bBandActive || albumKind == 0)
        return nullptr;
    // The background menu's own enabling; each item still runs its command's
    // one handler.
    const int sorts[]{cmd::SortTitleUp, cmd::SortTitleDown, cmd::SortDateOld, cmd::SortDateNew,
        cmd::SortSimilarity, cmd::SortBlur};
    auto sortRule = [this](int id) {
        return [this, id](CCmdUI& ui) {
            const PaneMenuState st = PaneMenuNow();
            const bool thumbs = st.mode >= DM_SMALL && st.mode <= DM_EXTRA_LARGE;
            ui.SetCheck(st.nodeSet && thumbs && st.sortId == id);
            const bool titleOrDate = id != cmd::SortSimilarity && id != cmd::SortBlur;
            // Fewer than two cells leave nothing to order. In a search result only its own order
            // is offered: with searchKind 2 and five cells, similarity is enabled and the other
            // five are grey. Elsewhere it is the reverse, with the title and date orders on.
            if (st.cells < 2)
                ui.Enable(false);
            else if (st.searchKind == 2)
                ui.Enable(id == cmd::SortSimilarity);
            else if (st.searchKind == 3)
                ui.Enable(id == cmd::SortBlur);
            else
                ui.Enable(titleOrDate);
        };
    };
    auto modeRule = [this](int id, int mode) {
        return [this, id, mode](CCmdUI& ui) {
            const PaneMenuState st = PaneMenuNow();
            ui.SetCheck(st.nodeSet && st.mode == mode && st.mode >= DM_SMALL && st.mode <= DM_EXTRA_LARGE);
            // Modes without a view are not offered.
            ui.Enable(st.nodeSet && id != cmd::ModeMixed && id != cmd::ModeListThumbs);
        };
    };
    auto selectRule = [this](CCmdUI& ui) {
        const PaneMenuState st = PaneMenuNow();
        ui.Enable(st.cells > 0 && !st.rootOrNone);
    };
    auto menu = std::make_unique<QMenu>(this);
    QMenu& m = *menu;
    CCommandRegistry& commands = Commands();
    // These texts are matched with sorts by position, so both arrays must change together.
    const char* sortTexts[]{"タイトルの昇順(&T)", "タイトルの降順(&G)", "日時の古い順(&O)",
        "日時の新しい順(&N)", "類似度の順(&I)", "手ぶれ・ピンぼけの強い順(&C)"};
    for (int i = 0; i < 6; ++i)
        commands.AddMenuItem(&m, sorts[i], QString::fromUtf8(sortTexts[i]), sortRule(sorts[i]));
    m.addSeparator();
    commands.AddMenuItem(&m, cmd::SelectAll, QStringLiteral("全てを選択(&A)"), selectRule);
    commands.AddMenuItem(&m, cmd::SelectNone, QStringLiteral("全ての選択を解除(&R)"), selectRule);
    m.addSeparator();
    commands.AddMenuItem(&m, cmd::Paste, QStringLiteral("貼り付け(&P)"), [this](CCmdUI& ui) {
        const PaneMenuState st = PaneMenuNow();
        ui.Enable(m_pane.HasCommand(17) && GetPasteClipboardFormat() != 0 && st.albumFolder && !st.readOnly);
    });
    m.addSeparator();
    const std::pair<int, const char*> modes[]{{cmd::ModeMixed, "サムネイル表示 混在"},
        {cmd::ModeSmall, "サムネイル表示 小"}, {cmd::ModeMedium, "サムネイル表示 中"},
        {cmd::ModeLarge, "サムネイル表示 大"}, {cmd::ModeExtraLarge, "サムネイル表示 特大"},
        {cmd::ModeListThumbs, "サムネイル付きリスト表示"}, {cmd::ModeList, "リスト表示"}};
    // Matched by position with modes above: entry i is the display mode whose check mark menu item
    // i carries.
    const int modeOf[]{DM_MIXED, DM_SMALL, DM_MEDIUM, DM_LARGE, DM_EXTRA_LARGE, DM_LIST_THUMBS, DM_LIST};
    for (int i = 0; i < 7; ++i)
        commands.AddMenuItem(
            &m, modes[i].first, QString::fromUtf8(modes[i].second), modeRule(modes[i].first, modeOf[i]));
    m.addSeparator();
    commands.AddMenuItem(&m, cmd::ThumbEditSelected, QStringLiteral("選択アイテムを編集(&E)"));
    commands.AddMenuItem(&m, cmd::ThumbCorrectSelected, QStringLiteral("選択アイテムを修整(&H)"));

    // Exactly one picture selected: it is the one the edit opens, shown in the
    // preview.
    const PaneMenuState st = PaneMenuNow();
    // m_nFocusIndex is what the menu's edit command opens, so it has to point at the selected
    // picture even if another cell was clicked last. With no picture or several it stays as it
    // was, and that command's rule is off.
    if (st.pictures == 1) {
        m_nFocusIndex = st.picture;
        m_pane.Context().SetCurrentItem(st.picture, true);
    }
    // Refreshed last, after the focus and the current item have been set, so that the rules see
    // the final state.
    commands.RefreshMenu(menu.get());
    return menu;
}

void CDataThumbWnd::ShowPaneMenu(const QPoint& globalPoint)
{
    std::unique_ptr<QMenu> menu = BuildPaneMenu();
    if (!menu)
        return;
    // The menu is destroyed when this function returns, so m_runMenu must not come back before it
    // is done with it.
    m_runMenu(*menu, globalPoint);
}

void CDataThumbWnd::ReloadForSort(bool withCalendarFilter)
{
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    if (withCalendarFilter && m_pane.Frame().Settings().m_bCalendarView) {
        // The filter is a local passed by address and lives only for this call, so the pointer
        // must not be kept.
        const ItemFilterData filter = m_pane.CalendarDayFilter();
        m_pane.RedisplayItems(node, 0, 0, false, -1, &filter);
    } else {
        m_pane.RedisplayItems(node, 0, 0, false, -1, nullptr);
    }
}

void CDataThumbWnd::OnCommand(int id)
{
    MainFrameSettings& s = m_pane.Frame().Settings();
    // Lays out with the new order first, then stores it, then reloads. The similarity and strength
    // orders pass true: LastSort keeps the user's last title or date order, and the reload leaves
    // out the calendar's day filter.
    auto sortBy = [&](int kind, bool keepLastSort) {
        Relayout(kind, true);
        if (!keepLastSort)
            s.LastSort = kind;
        ReloadForSort(!keepLastSort);
    };
    switch (id) {
    case cmd::SortTitleUp:
        sortBy(TS_TITLE_UP, false);
        break;
    case cmd::SortTitleDown:
        sortBy(TS_TITLE_DOWN, false);
        break;
    case cmd::SortDateOld:
        sortBy(TS_DATE_OLD, false);
        break;
    case cmd::SortDateNew:
        sortBy(TS_DATE_NEW, false);
        break;
    case cmd::SortSimilarity:
        sortBy(TS_SIMILARITY, true);
        break;
    case cmd::SortBlur:
        sortBy(TS_STRENGTH, true);
        break;
    default:
        break;
    }
}

// Builds the menu for the cell at index and settles which item its commands act on. That is the
// clicked cell, unless exactly one picture is selected: then the picture is the target even if the
// click was on another item.
std::unique_ptr<QMenu> CDataThumbWnd::BuildCellMenu(int index, int* target)
{
    *target = index;
    auto menu = std::make_unique<QMenu>(this);
    QMenu& m = *menu;
    for (const CellCommand& e : kCellCommands) {
        if (!e.text)
            m.addSeparator();
        else
            Commands().AddMenuItem(&m, e.id, QString::fromUtf8(e.text), CellRule(e.id));
    }
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    if (node.Kind == NK_SEARCH_RESULT) {
        // Inserted at the sixth place of the menu.
        QAction* goTo = Commands().AddItem(
            &m, cmd::CellGoToFolder, QStringLiteral("フォルダに移動"), false, CellRule(cmd::CellGoToFolder));
        // Index 5 is the entry after the first separator, so the command lands directly above the
        // duplicate entry.
        m.insertAction(m.actions().value(5), goTo);
    }
    int pictures = 0, picture = -1;
    for (int i : SelectedIndices())
        if (const ItemEntry* e = g_ItemArray.GetAt(i); e && e->Item.ItemType == IT_PICTURE) {
            ++pictures;
            picture = i;
        }
    if (pictures == 1) {
        m_pane.Context().SetCurrentItem(picture, true);
        *target = picture;
    }
    // The commands run later through the handlers made in RegisterCommands, which read the target
    // from this member. It must be set before the menu is run.
    m_nMenuTarget = *target;
    Commands().RefreshMenu(menu.get());
    return menu;
}

// Returns the enabling rule for one command. The lambda works out desktop, folder and selection
// each time it is called, so one rule serves both the registered command and the menu item.
CommandRule CDataThumbWnd::CellRule(int id)
{
    return [this, id](CCmdUI& ui) {
        int albumKind = 0, albumNo = 0;
        g_DesktopManager.GetCurrentDesktop(&albumKind, &albumNo);
        const DesktopEntry* desktop = g_DesktopManager.GetDesktopEntry(albumKind, albumNo);
        const bool readOnly = desktop && desktop->ReadOnly;
        FolderData node;
        g_DesktopManager.GetSelection(&node, nullptr);
        const bool search = node.Kind == NK_SEARCH_RESULT;
        const bool two = IsSelectedOfKind(FK_ANY_TWO) >= 2;
        const bool onePicture = IsSelectedOfKind(FK_ONE_PICTURE) != 0;
        const bool unencrypted = IsSelectedOfKind((FK_ALL_KINDS & ~FK_ENCRYPTED) | FK_STOP_AT_ONE) != 0;
        int pictures = 0;
        for (int i : SelectedIndices())
            if (const ItemEntry* e = g_ItemArray.GetAt(i); e && e->Item.ItemType == IT_PICTURE)
                ++pictures;
        // Starts enabled and is then narrowed: first by whether the pane has the operation, for
        // rows with a code, and then by the conditions of the single command. Rows with code 0
        // skip the first test.
        bool on = true;
        for (const CellCommand& e : kCellCommands)
            if (e.id == id && e.code)
                // An operation whose command is not part of the program is greyed.
                on = m_pane.HasCommand(e.code);
        if (id == cmd::CellGoToFolder)
            on = m_pane.HasCommand(25);
        switch (id) {
        case cmd::CellDelete:
        case cmd::CellEncrypt:
        case cmd::CellDecrypt:
            on = on && !readOnly;
            break;
        case cmd::CellBulkTitle:
            on = on && !readOnly && Commands().IsRegistered(cmd::BulkTitle);
            break;
        case cmd::CellRename:
            on = on && !readOnly && !two && m_pane.ShowFlag(SF_TITLE);
            break;
        case cmd::CellRotateLeft:
        case cmd::CellRotate180:
        case cmd::CellRotateRight:
            on = on && !readOnly && unencrypted;
            break;
        case cmd::CellSimilarSearch:
            // Greyed until the search is part of the program.
            on = on && !two && onePicture && Seam<ISimilarSearch>().IsAvailable();
            break;
        case cmd::CellWallpaper:
            // Greyed until the makers are part of the program.
            on = on && !two && onePicture && Seam<IMakerDialogs>().IsAvailable();
            break;
        case cmd::CellProperties:
        case cmd::CellEditComment:
        case cmd::CellGoToFolder:
            on = on && !two;
            break;
        case cmd::CellDuplicate:
            on = on && !search && !readOnly && !m_pane.Frame().Settings().m_bCalendarView;
            break;
        case cmd::RefreshThumbnail: {
            const CPreviewPane* preview = m_pane.Preview();
            on = on && unencrypted && !(preview && preview->IsMoviePlaying());
            break;
        }
        case cmd::CellEditSelected:
            // Requires a single selected picture, though other kinds of items may be selected with
            // it: BuildCellMenu makes that picture the target.
            on = !readOnly && pictures == 1;
            break;
        case cmd::CellCorrectSelected:
            on = !readOnly && Commands().IsRegistered(cmd::Correction);
            break;
        default:
            break;
        }
        // The two tests are independent of each other, so a selection that meets both enables
        // encrypting and decrypting together. Both come on top of the read-only test in the
        // switch.
        if (id == cmd::CellDecrypt)
            on = on && IsSelectedOfKind(FK_ENCRYPTED | FK_STOP_AT_ONE) != 0;
        if (id == cmd::CellEncrypt)
            on = on && unencrypted;
        ui.Enable(on);
    };
}

void CDataThumbWnd::RegisterCommands()
{
    // The cell menu's commands post their operation code, with the menu's
    // target where the code takes an index; the opening and the frame's
    // commands go their own way. Copy and the thumbnail refresh are the main
    // menu's commands.
    std::vector<CommandDef> rows;
    for (const CellCommand& e : kCellCommands) {
        // Separators have nothing to run, and the two commands left out here are registered
        // elsewhere; registering them again would give them a second handler.
        if (!e.text || e.id == cmd::Copy || e.id == cmd::RefreshThumbnail)
            continue;
        // The row is captured by value, while m_nMenuTarget is read when the command runs. One
        // registration therefore serves every menu opened later.
        rows.push_back({.id = e.id, .rule = CellRule(e.id), .run = [this, e] {
                            if (e.id == cmd::CellEditSelected)
                                OpenItem(m_nMenuTarget);
                            else if (e.id == cmd::CellCorrectSelected)
                                QueueFrameCommand(cmd::Correction);
                            else if (e.id == cmd::CellBulkTitle)
                                QueueFrameCommand(cmd::BulkTitle);
                            else
                                m_pane.PostDataCommand(e.code, e.withIndex ? m_nMenuTarget : 0);
                        }});
    }
    rows.push_back({.id = cmd::CellGoToFolder, .rule = CellRule(cmd::CellGoToFolder), .run = [this] {
                        m_pane.PostDataCommand(25, m_nMenuTarget);
                    }});
    // The background menu's opening and correction of the selection.
    rows.push_back({.id = cmd::ThumbEditSelected,
        .rule =
            [this](CCmdUI& ui) {
                const PaneMenuState st = PaneMenuNow();
                ui.Enable(st.pictures == 1);
            },
        .run = [this] { OpenItem(m_nFocusIndex); }});
    rows.push_back({.id = cmd::ThumbCorrectSelected,
        .rule =
            [this](CCmdUI& ui) {
                const PaneMenuState st = PaneMenuNow();
                ui.Enable(st.selected > 0 && Commands().IsRegistered(cmd::Correction));
            },
        .run = [this] { QueueFrameCommand(cmd::Correction); }});
    Commands().Register(this, rows);
}

void CDataThumbWnd::QueueFrameCommand(int id)
{
    // Queued, so the frame's command starts only after the handler that asked for it has returned.
    // With the view as the context object, the call is dropped if the view is destroyed first.
    QMetaObject::invokeMethod(
        this, [id] { (void)Commands().Trigger(id); }, Qt::QueuedConnection);
}

void CDataThumbWnd::CellRightRelease(int index, const QPoint& globalPoint)
{
    CThumbCell* cell = Cell(index);
    if (!cell)
        return;
    // Adds the cell to the selection without clearing the rest, so the menu acts on everything
    // selected. This has to come before BuildCellMenu, whose rules and choice of target count the
    // selected items.
    cell->SetSelected(true);
    m_pane.Context().SetCurrentItem(index);
    int target = index;
    std::unique_ptr<QMenu> menu = BuildCellMenu(index, &target);
    m_runMenu(*menu, globalPoint);
}
