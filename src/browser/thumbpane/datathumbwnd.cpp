/*
 * Paints the thumbnail list as pooled cells in one viewport and keeps them in step with
 * g_ItemArray through its model signals. While the view follows the list, m_active holds one cell
 * per entry in the same order, and idle cells wait in m_spare. A paint queues the cells that still
 * lack a picture, a queued call then reads them together, and NotePicture drops old pictures once
 * the budget is passed. Placement and scrolling belong to m_layout, mouse and keys to m_input.
 * Whoever changes m_active must also see to the cells' numbers and the layout, because painting
 * finds cells by index.
 */
#include "browser/thumbpane/datathumbwnd.h"

#include "browser/context/browsercontext.h"
#include "browser/context/filterkind.h"
#include "browser/thumbpane/dlgdeshakstrength.h"
#include "browser/thumbpane/dlgsimrelsimilarity.h"
#include "browser/thumbpane/thumbcell.h"
#include "browser/thumbpane/thumbpanehost.h"
#include "platform/imaging/colorref.h"
#include "shell/mainframe/browserframe.h"
#include "shell/mainframe/paintgradient.h"
#include "store/desktop/desktopmanager.h"

#include <QKeyEvent>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <new>
#include <utility>

namespace {

// Decoded pictures kept, at most, beyond those of the cells in sight (which
// stay whatever their size): about what Qt's own pixmap cache keeps. A cell
// that comes back into sight reads its row again with the others of its page.
constexpr qint64 kPictureBudget = 10 * 1024 * 1024;

} // namespace

CDataThumbWnd::CDataThumbWnd(IThumbPaneHost& pane, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_pane(pane)
    , m_layout(*this)
    , m_input(*this, pane)
    , m_titleEdit(*this, pane)
    , m_menus(*this, pane)
{
    setObjectName(QStringLiteral("DataThumbWnd"));
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    // With this policy Qt delivers right-button presses and releases as ordinary mouse events, so
    // they reach m_input instead of turning into context menu events.
    setContextMenuPolicy(Qt::PreventContextMenu);
    // paintEvent fills the exposed area before it draws cells, so Qt need not erase it first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setContextMenuPolicy(Qt::PreventContextMenu);
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
        bar->setRange(0, 0);
        bar->setSingleStep(kThumbLineStep);
    }
    // actionTriggered arrives before the bar's value changes, so the layout can still decide where
    // the action leads.
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this,
        [this](int action) { m_layout.OnBarAction(Qt::Horizontal, action); });
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
        [this](int action) { m_layout.OnBarAction(Qt::Vertical, action); });
    // The context's selection changed: the cells that changed are drawn again,
    // a few each, many (select all) in one update.
    connect(&m_pane.Context().Selection(), &QItemSelectionModel::selectionChanged, this,
        [this](const QItemSelection& selected, const QItemSelection& deselected) {
            // Rows of both selections are added up: 60 newly selected and 10 deselected make 70,
            // more than 64, and the whole viewport is updated once.
            qsizetype rows = 0;
            for (const QItemSelection* changed : {&selected, &deselected})
                for (const QItemSelectionRange& range : *changed)
                    rows += range.height();
            if (rows > 64) {
                viewport()->update();
            } else {
                for (const QItemSelection* changed : {&selected, &deselected})
                    for (const QItemSelectionRange& range : *changed)
                        for (int i = range.top(); i <= range.bottom(); ++i)
                            RepaintCell(i);
            }
            Commands().RequestRefresh();
        });
    SetCaptionFonts(pane.CaptionFontSize());
    m_menus.RegisterCommands();

    // Removal is handled before the list shrinks, while cell and entry counts still agree as
    // FollowsItems demands. Insertion is handled after the list has grown, so its handler
    // subtracts the new rows before it compares.
    connect(&g_ItemArray, &QAbstractItemModel::rowsAboutToBeRemoved, this,
        [this](const QModelIndex&, int first, int last) { OnEntriesRemoved(first, last); });
    connect(&g_ItemArray, &QAbstractItemModel::rowsInserted, this,
        [this](const QModelIndex&, int first, int last) { OnEntriesInserted(first, last); });
    connect(&g_ItemArray, &QAbstractItemModel::dataChanged, this,
        [this](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
            OnEntriesChanged(from.row(), to.row(), roles);
        });
    // An order of another length than the cell list would index past its end or lose cells, so it
    // is ignored.
    connect(&g_ItemArray, &CItemPtrArray::entriesReordered, this, [this](const std::vector<int>& order) {
        if (m_pane.IsThumbnailViewActive() && order.size() == m_active.size())
            ReorderCells(order);
    });
    // A reload or an emptied list: the cells go before their entries.
    connect(&g_ItemArray, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        if (!m_active.empty())
            ParkAllCells();
    });

    // Until the view gives them their values they hold the defaults, so that a
    // bar never writes a value out of its range.
    m_dlgSimilarity = std::make_unique<CDlgSimrelSimilarity>();
    m_dlgSimilarity->SetSimilarity(85);
    m_dlgStrength = std::make_unique<CDlgDeshakStrength>();
    m_dlgStrength->SetStrength(1);
    // Queued, so the re-filtering with its parking and layout starts only after the bar has
    // finished handling its own input.
    connect(
        m_dlgSimilarity.get(), &CDlgSimrelSimilarity::similarityChanged, this,
        [this] { Refilter(TS_SIMILARITY); }, Qt::QueuedConnection);
    connect(
        m_dlgStrength.get(), &CDlgDeshakStrength::strengthChanged, this, [this] { Refilter(TS_STRENGTH); },
        Qt::QueuedConnection);
}

CDataThumbWnd::~CDataThumbWnd()
{
    // The lists only point to cells; the blocks own the memory. Cells were built by placement new
    // in raw bytes, so their destructors must be called by hand, for the used part of a block,
    // before the bytes are released. Going by block reaches a cell once, whether it was active or
    // idle.
    m_active.clear();
    m_spare.clear();
    for (CellBlock& block : m_cellBlocks)
        for (size_t i = 0; i < block.used; ++i)
            std::launder(reinterpret_cast<CThumbCell*>(block.memory.get() + i * sizeof(CThumbCell)))
                ->~CThumbCell();
}

void CDataThumbWnd::SetCaptionFonts(int size)
{
    // The caption face is the proportional Gothic; the IPA font stands in for it.
    QFont normal;
    // Qt tries the families in this order.
    normal.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic")});
    // The size is in tenths of a point: 90 gives 9.0 points. Zero and negative sizes are raised to
    // 1, since Qt needs a point size above zero.
    normal.setPointSizeF(std::max(1, size) / 10.0);
    m_fontNormal = normal;
    m_fontUnderlined = normal;
    m_fontUnderlined.setUnderline(true);
    m_fontBold = normal;
    m_fontBold.setUnderline(false);
    m_fontBold.setWeight(QFont::Bold);
    viewport()->update();
}

// ---- the cell pool ----

CThumbCell* CDataThumbWnd::MakeCell()
{
    // The byte array from new has only the default alignment, and cells lie back to back at
    // multiples of their size. Both conditions are needed for every slot to be aligned correctly.
    static_assert(alignof(CThumbCell) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__
        && sizeof(CThumbCell) % alignof(CThumbCell) == 0);
    // A full block is followed by a new one and is never enlarged, so the cell pointers in
    // m_active, m_spare and the queues stay valid. Growing m_cellBlocks itself moves only the
    // owners, not the cells.
    if (m_cellBlocks.empty() || m_cellBlocks.back().used == kCellsPerBlock)
        m_cellBlocks.push_back(
            CellBlock{std::make_unique_for_overwrite<std::byte[]>(kCellsPerBlock * sizeof(CThumbCell)), 0});
    CellBlock& block = m_cellBlocks.back();
    return new (block.memory.get() + block.used++ * sizeof(CThumbCell)) CThumbCell(this);
}

int CDataThumbWnd::AddCell(int index, const ThumbData* thumb, int width, int height, int x, int y, int flag)
{
    // The cell of an entry inserted into the list is there already: it takes
    // the picture and the place.
    if (index >= 0 && index < int(m_active.size()) && !g_ItemArray.IsLoading()) {
        SetupCell(index, thumb, width, height, x, y, flag);
        return index;
    }
    // Rule of the pool: slots of m_spare below m_active.size() are null, those from there on hold
    // idle cells. Equal sizes therefore mean that no idle cell is left, and one is made. With 3
    // active cells and 3 slots, the new cell goes to slot 3 and is taken from it right away.
    if (m_active.size() == m_spare.size()) {
        m_spare.push_back(MakeCell());
    }
    const size_t slot = m_active.size();
    CThumbCell* cell = m_spare[slot];
    m_spare[slot] = nullptr;
    m_active.push_back(cell);
    cell->Setup(index, thumb, width, height, x, y, flag);
    m_layout.CellMoved();
    // The result is the cell's place at the end of the list, whatever index was passed in.
    return int(m_active.size()) - 1;
}

void CDataThumbWnd::SetupCell(
    int index, const ThumbData* thumb, int width, int height, int x, int y, int flag)
{
    if (CThumbCell* cell = Cell(index)) {
        cell->Setup(index, thumb, width, height, x, y, flag);
        RepaintCell(index);
    }
}

void CDataThumbWnd::Park(CThumbCell* cell)
{
    // Index -1 marks a cell that stands for no entry; FetchPending skips such cells. Position and
    // mouse state are reset as well, so the next entry to use the cell does not inherit them.
    cell->ShowCell(false);
    cell->SetIndex(-1);
    cell->MoveToContentPoint(QPoint(0, 0));
    cell->m_nMouseState = 0;
}

void CDataThumbWnd::ParkAllCells()
{
    // Cell i returns to slot i, which is null while the cell is active, so after the clear the
    // whole of m_spare is idle again.
    for (size_t i = 0; i < m_active.size(); ++i) {
        m_spare[i] = m_active[i];
        Park(m_active[i]);
    }
    m_active.clear();
    // The queued cells are parked now; a FetchPending already on its way finds an empty list and
    // reads nothing.
    m_pending.clear();
    m_input.CellsParked();
    m_layout.CellMoved();
    viewport()->update();
}

int CDataThumbWnd::RemoveCell(int index)
{
    // Returns 1 for an index out of range and 0 when the cell is gone. Later cells keep their old
    // numbers until the caller renumbers them.
    if (index < 0 || index >= int(m_active.size()))
        return 1;
    RemoveCells(index, index);
    return 0;
}

void CDataThumbWnd::RemoveCells(int first, int last)
{
    // The run's cells go back to the pool in the slots the shorter list frees,
    // and leave the list in one move: a folder of many thousand cells moves
    // its later cells once per run, not once per cell.
    const size_t count = size_t(last - first + 1);
    // With 10 active cells and the run 3 to 5, kept is 7 and the cells go to slots 7, 8 and 9.
    // Those are the slots that must hold idle cells once only 7 are active.
    const size_t kept = m_active.size() - count;
    for (size_t k = 0; k < count; ++k) {
        CThumbCell* cell = m_active[size_t(first) + k];
        m_spare[kept + k] = cell;
        Park(cell);
        // A parked cell may soon serve another entry, so its old request must not stay queued.
        m_pending.erase(std::remove(m_pending.begin(), m_pending.end(), cell), m_pending.end());
    }
    m_active.erase(m_active.begin() + first, m_active.begin() + last + 1);
    m_layout.CellMoved();
    viewport()->update();
}

int CDataThumbWnd::RemoveItems(const std::vector<int>& indices)
{
    // Sorted without duplicates, so an index given twice does not remove a second entry that has
    // moved into its place.
    std::vector<int> sorted = indices;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    if (FollowsItems()) {
        // The cells are not touched here: the list's removal signals lead to OnEntriesRemoved,
        // which takes them out.
        g_ItemArray.RemoveIndices(sorted);
        return 0;
    }
    // Cells without entries of their own (a view on its own in a test).
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it)
        if (RemoveCell(*it) == 0) {
            g_ItemArray.RemoveAt(*it);
            m_input.CellsRemoved(*it, *it);
        }
    // The loop ran from the highest index down, so the lower ones stayed valid without renumbering
    // in between; one pass at the end is enough.
    Renumber();
    return 0;
}

// ---- following the item list ----

bool CDataThumbWnd::FollowsItems() const
{
    // A list index names the right cell only while there is exactly one cell per entry. During a
    // load the two counts may differ or agree by chance, so that state is ruled out too.
    return m_pane.IsThumbnailViewActive() && int(m_active.size()) == g_ItemArray.GetSize()
        && !g_ItemArray.IsLoading();
}

void CDataThumbWnd::OnEntriesRemoved(int first, int last)
{
    if (!FollowsItems())
        return;
    if (first < 0 || last < first || last >= int(m_active.size()))
        return;
    RemoveCells(first, last);
    m_input.CellsRemoved(first, last);
    // Cells before the removed run keep their numbers, so the pass starts at the gap.
    Renumber(first);
}

void CDataThumbWnd::OnEntriesInserted(int first, int last)
{
    // The list already contains the new rows. With 100 cells and 5 rows inserted it has 105
    // entries, and 105 - 5 matches the cells; with any other count the view is not following the
    // list and is left alone.
    const int count = last - first + 1;
    if (!m_pane.IsThumbnailViewActive() || g_ItemArray.IsLoading()
        || int(m_active.size()) != g_ItemArray.GetSize() - count)
        return;
    // The new cells join the list in one move, as many slots as they take.
    std::vector<CThumbCell*> cells;
    cells.reserve(size_t(count));
    for (int i = first; i <= last; ++i) {
        // Slots are taken upwards from the first idle one, counting the cells already collected.
        // With 10 active cells, 12 slots and 3 insertions, slots 10 and 11 supply idle cells and
        // slot 12 is made new. Taking a cell leaves null behind, as the pool's rule needs once
        // m_active has grown.
        const size_t slot = m_active.size() + cells.size();
        if (slot == m_spare.size())
            m_spare.push_back(MakeCell());
        cells.push_back(std::exchange(m_spare[slot], nullptr));
    }
    m_active.insert(m_active.begin() + first, cells.begin(), cells.end());
    // No picture yet: the first paint reads the thumbnail row.
    for (int i = first; i <= last; ++i)
        m_active[size_t(i)]->Setup(i, nullptr, 0, 0, 0, 0, 0);
    m_input.CellsInserted(first, count);
    // The new cells already have their numbers from Setup; this pass corrects the ones pushed back
    // behind them.
    Renumber(first);
    // Cells appended to a planned folder move no other cell: the plan places
    // them and adds them to the index.
    if (!m_layout.IsPlanned() || last + 1 != int(m_active.size()))
        m_layout.CellMoved();
    // The rest of a folder listed a part at a time comes out of sight: the
    // plan places those cells and draws only what meets the view.
    if (!m_layout.IsPlanned())
        viewport()->update();
}

void CDataThumbWnd::OnEntriesChanged(int first, int last, const QList<int>& roles)
{
    if (!m_pane.IsThumbnailViewActive())
        return;
    // By Qt's convention an empty role list means that anything may have changed, so the picture
    // is dropped then as well. A change of other roles keeps the decoded picture and saves reading
    // it again.
    const bool picture = roles.isEmpty() || roles.contains(CItemPtrArray::ThumbnailRole);
    for (int i = first; i <= last; ++i) {
        CThumbCell* cell = Cell(i);
        if (!cell)
            continue;
        if (picture)
            cell->ClearPicture();
        // Cached values go before Relayout, so that it cannot work from those of the old entry
        // data.
        cell->ForgetHasText();
        cell->ForgetSize();
        cell->ForgetCaptions();
        cell->Relayout();
        m_layout.CellMoved();
        RepaintCell(i);
    }
}

void CDataThumbWnd::ReorderCells(const std::vector<int>& order)
{
    // order[k] is the old place of the cell that moves to place k: {2, 0, 1} turns A, B, C into C,
    // A, B. It has to be a permutation, or a cell would be listed twice and another lost.
    std::vector<CThumbCell*> cells;
    cells.reserve(order.size());
    for (const int from : order)
        cells.push_back(m_active[size_t(from)]);
    m_active = std::move(cells);
    Renumber();
    m_layout.CellMoved();
}

void CDataThumbWnd::Renumber(int from)
{
    // A negative start counts as 0.
    for (size_t i = size_t(std::max(0, from)); i < m_active.size(); ++i)
        m_active[i]->SetIndex(int(i));
}

CThumbCell* CDataThumbWnd::Cell(int index) const
{
    // An index outside the list gives null, which lets RepaintCell, SetupCell and OnEntriesChanged
    // take indices without checking them first.
    return index >= 0 && index < int(m_active.size()) ? m_active[size_t(index)] : nullptr;
}

// ---- painting and the after-paint fetch ----

void CDataThumbWnd::InvalidateContent(const QRect& contentRect)
{
    // Cells are kept in content coordinates. With the view scrolled down by 500, a cell at y 620
    // is updated at y 120 of the viewport.
    if (!contentRect.isEmpty())
        viewport()->update(contentRect.translated(-m_layout.ScrollOffset()));
}

void CDataThumbWnd::RepaintCell(int index)
{
    if (const CThumbCell* cell = Cell(index))
        InvalidateContent(cell->ContentRect());
}

void CDataThumbWnd::paintEvent(QPaintEvent* event)
{
    QPainter p(viewport());
    const QRect exposed = event->rect();
    p.fillRect(exposed, ColorOfRef(unsigned(m_pane.Frame().Settings().KankyoColorBackColor)));
    const QPoint offset = m_layout.ScrollOffset();
    // The query works in content coordinates and returns places in m_active that are used
    // unchecked. The spatial index must therefore match the cell list, which is why changes to the
    // list are reported to the layout.
    for (int i : m_layout.SpatialIndex().Query(exposed.translated(offset))) {
        CThumbCell* cell = m_active[size_t(i)];
        if (!cell->IsShown())
            continue;
        cell->Paint(p, cell->ContentRect().topLeft() - offset);
        if (cell->NeedsFetch())
            QueueFetch(cell);
    }
    // Drawn after the cells, so that it lies on top of them.
    m_input.PaintOverlay(p);
    // Waiting calls are released only by a paint that leaves no cell queued for its picture. They
    // run after the paint event, and the list is emptied first, so a call that registers another
    // one adds it to a fresh list.
    if (!m_afterPictures.empty() && m_pending.empty()) {
        QMetaObject::invokeMethod(
            this,
            [calls = std::exchange(m_afterPictures, {})] {
                for (const std::function<void()>& done : calls)
                    done();
            },
            Qt::QueuedConnection);
    }
    emit painted();
}

void CDataThumbWnd::CallAfterPictures(std::function<void()> done)
{
    if (!done)
        return;
    // A hidden view gets no paint event that could release the call, so it is queued directly.
    if (!isVisible()) {
        QMetaObject::invokeMethod(this, std::move(done), Qt::QueuedConnection);
        return;
    }
    m_afterPictures.push_back(std::move(done));
    // Asks for a paint even when nothing has changed, because the waiting calls are checked there.
    viewport()->update();
}

void CDataThumbWnd::QueueFetch(CThumbCell* cell)
{
    // A cell painted several times before the fetch is queued once, and the flag limits a burst of
    // paints to a single queued FetchPending.
    if (std::find(m_pending.begin(), m_pending.end(), cell) == m_pending.end())
        m_pending.push_back(cell);
    if (!m_bFetchQueued) {
        m_bFetchQueued = true;
        QMetaObject::invokeMethod(
            this, [this] { FetchPending(); }, Qt::QueuedConnection);
    }
}

void CDataThumbWnd::FetchPending()
{
    // Cleared before the fetch, so that a cell queued while it runs can schedule the next one.
    m_bFetchQueued = false;
    std::vector<CThumbCell*> cells;
    // The batch is moved out first; requests that arrive during the fetch go into m_pending and do
    // not disturb this list.
    cells.swap(m_pending);
    // A cell may have been parked or have received its picture since it was queued, for instance
    // through FetchInSight.
    cells.erase(std::remove_if(cells.begin(), cells.end(),
                    [](const CThumbCell* cell) { return cell->GetIndex() < 0 || !cell->NeedsFetch(); }),
        cells.end());
    CThumbCell::FetchTogether(cells);
}

void CDataThumbWnd::FetchInSight()
{
    // A cell more to the right and below: the frame's last layout before its
    // first paint may still move the view's edges by a few pixels.
    const QSize more = CThumbCell::SizeIn(*this);
    // An 800x600 viewport with cells of 120x140 is searched as 920x740, then moved to content
    // coordinates for the query.
    const QRect sight
        = viewport()->rect().adjusted(0, 0, more.width(), more.height()).translated(m_layout.ScrollOffset());
    std::vector<CThumbCell*> cells;
    for (int i : m_layout.SpatialIndex().Query(sight)) {
        CThumbCell* cell = m_active[size_t(i)];
        if (cell->GetIndex() >= 0 && cell->NeedsFetch())
            cells.push_back(cell);
    }
    // Reads at once, without the queue. Cells that are also in m_pending are sorted out by
    // FetchPending once they need nothing more.
    CThumbCell::FetchTogether(cells);
}

void CDataThumbWnd::NotePicture(CThumbCell* cell)
{
    m_pictureOrder.push_back(cell);
    m_nPictureBytes += cell->Image().Cost();
    if (m_nPictureBytes <= kPictureBudget)
        return;
    // The pictures of cells long out of sight go first; they are read again from
    // their rows when the cells come back into view.
    const QRect visible = viewport()->rect().translated(m_layout.ScrollOffset());
    // Limits the loop to one round of the queue. Cells in sight are put back at its end, so if
    // they alone exceed the budget the loop would otherwise never finish.
    size_t turns = m_pictureOrder.size();
    while (m_nPictureBytes > kPictureBudget && turns-- > 0) {
        CThumbCell* oldest = m_pictureOrder.front();
        m_pictureOrder.pop_front();
        // The entry is outdated or stands for a type icon: it leaves the queue and nothing is
        // cleared.
        if (!oldest->Image().HasContent() || oldest->Image().IsTypeIcon())
            continue;
        // The picture just noted is kept even when its cell is out of sight, or the fetch that
        // brought it would have been for nothing.
        if (oldest == cell || oldest->ContentRect().intersects(visible)) {
            m_pictureOrder.push_back(oldest);
            continue;
        }
        oldest->ClearPicture();
    }
}

void CDataThumbWnd::PictureDropped(qint64 bytes)
{
    // Held at zero, so that a surplus deduction cannot make later pictures look cheaper than they
    // are.
    m_nPictureBytes = std::max<qint64>(0, m_nPictureBytes - bytes);
}

// ---- events ----

void CDataThumbWnd::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    const int mode = m_pane.DisplayMode();
    // In the two list modes, and while the layout guards its scrolling, a resize must not start a
    // layout from here.
    if (mode == DM_LIST_THUMBS || mode == DM_LIST || m_layout.IsScrollGuarded())
        return;
    // Painting is held back until the layout is complete, so that no half-moved cells appear.
    setUpdatesEnabled(false);
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    // These cases place the cells anew for the changed width; otherwise they stay where they are
    // and only the extents are brought up to date.
    if (m_pane.AutoSort() || node.Kind == NK_SEARCH_RESULT || m_pane.IsThumbnailViewActive())
        m_layout.Relayout(TS_VISUAL, false);
    else
        m_layout.UpdateExtents(false);
    setUpdatesEnabled(true);
}

void CDataThumbWnd::scrollContentsBy(int dx, int dy)
{
    m_layout.ContentsScrolled(dx, dy, m_input.HasOverlay());
}

void CDataThumbWnd::wheelEvent(QWheelEvent* event)
{
    // A wheel event without a vertical part, as from a sideways scroll, uses its horizontal one.
    const int delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
    // An event the layout does not use is ignored, so Qt offers it to the parent widget.
    if (m_layout.Wheel(delta))
        event->accept();
    else
        event->ignore();
}

void CDataThumbWnd::mousePressEvent(QMouseEvent* event)
{
    m_input.MousePress(event);
}

void CDataThumbWnd::mouseMoveEvent(QMouseEvent* event)
{
    m_input.MouseMove(event);
}

void CDataThumbWnd::mouseReleaseEvent(QMouseEvent* event)
{
    m_input.MouseRelease(event);
}

void CDataThumbWnd::mouseDoubleClickEvent(QMouseEvent* event)
{
    m_input.MouseDoubleClick(event);
}

void CDataThumbWnd::keyPressEvent(QKeyEvent* event)
{
    // Repeats of a held key are swallowed: they are accepted but not passed on, so m_input sees
    // one press (1) and one release (2) per keystroke.
    if (!event->isAutoRepeat())
        m_input.OnKey(1, event->key());
    event->accept();
}

void CDataThumbWnd::keyReleaseEvent(QKeyEvent* event)
{
    if (!event->isAutoRepeat())
        m_input.OnKey(2, event->key());
    event->accept();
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
        // The viewer mode is set before the item is opened.
        m_pane.Frame().SetViewerMode(1);
        m_pane.OpenItemWithPassword(index);
        break;
    case IT_VIDEO:
        // A video plays only while the preview pane is shown and the lowest bit of ExtFlag is
        // clear; otherwise nothing happens.
        if (m_pane.IsPreviewPaneShown() && !(e->Item.ExtFlag & 1))
            m_pane.PlayVideoInPreview(index);
        break;
    default:
        break;
    }
}

void CDataThumbWnd::Refilter(int kind)
{
    // The cells are parked before the layout and the redisplay, so that neither works with cells
    // of the previous filter result.
    ParkAllCells();
    m_layout.Relayout(kind, true);
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    m_pane.RedisplayItems(node, 0, 0, false, 0, nullptr);
}

int CDataThumbWnd::SimilarityValue() const
{
    // Without its bar the value falls back to 85, the same default the constructor sets, so
    // callers may ask after DestroyThresholdBars as well.
    return m_dlgSimilarity ? m_dlgSimilarity->GetSimilarity() : 85;
}

int CDataThumbWnd::StrengthValue() const
{
    return m_dlgStrength ? m_dlgStrength->GetStrength() : 1;
}

void CDataThumbWnd::SetBarRoom(int bottomBand, int rightStrip)
{
    // Negative sizes count as no room. Margins are set only when they differ, because setting them
    // lays out the viewport again and can lead back into resizeEvent.
    const QMargins room(0, 0, std::max(0, rightStrip), std::max(0, bottomBand));
    if (room != viewportMargins())
        setViewportMargins(room);
}

void CDataThumbWnd::DestroyThresholdBars()
{
    // From here on SimilarityValue and StrengthValue answer with their defaults.
    m_dlgSimilarity.reset();
    m_dlgStrength.reset();
}
