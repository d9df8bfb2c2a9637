/*
 * Shows items of g_ItemArray as a sortable list and turns keys, mouse and menu choices into calls
 * on the owner, which opens, renames, drags and runs item commands. Two numberings run side by
 * side: a row is a place on screen, an item index is a place in g_ItemArray, and the model
 * translates between them. While m_bFollowItems is set, the array's signals keep the rows in step;
 * otherwise callers manage them. Sorting moves rows, not array entries, and keeps its choice in
 * the shared settings. m_bShowingSelection and m_bEditing mark the times when selection reports or
 * the Enter key are held back.
 */
#include "browser/listpane/datalistctrl.h"

#include "browser/listpane/datalistdelegate.h"
#include "browser/listpane/datalistmodel.h"
#include "browser/listpane/datalistowner.h"
#include "browser/listpane/itemkindimages.h"
#include "browser/listpane/listsort.h"
#include "browser/rename/itemrename.h"
#include "pipeline/transfer/clipboardblock.h"
#include "platform/settings/profile.h"
#include "platform/ui/messagebox.h"
#include "shell/commands/commandregistry.h"
#include "shell/mainframe/commandids.h"
#include "store/desktop/desktopmanager.h"
#include "store/services/mainframe.h"

#include <QCursor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <utility>

namespace {

const QString kBrowser = QStringLiteral("Browser");
// The array takes its length from kColumns: a column added there without a width here would get a
// default of 0, and then its heading alone would set the width.
constexpr int kDefaultWidths[CDataListModel::kColumns]{150, 50, 50, 70};

// Read afresh on each call, so a changed setting counts from the next use. Rows already shown were
// built with the value at their last UpdateRow and need another one to follow.
bool ExtensionShown()
{
    return MainFrame().Settings().KankyoShowExtMode != 0;
}

} // namespace

CDataListCtrl::CDataListCtrl(IDataListOwner& owner, QWidget* parent)
    : QTreeView(parent)
    , m_owner(owner)
    , m_model(new CDataListModel(this))
    , m_delegate(new CDataListDelegate(*this))
{
    setObjectName(QString::number(IDC));
    // This gives the view the selection model that the connections below attach to, so it has to
    // come before them.
    setModel(m_model);
    setItemDelegate(m_delegate);
    // The commands' enabling follows the selection.
    connect(
        selectionModel(), &QItemSelectionModel::selectionChanged, this, [] { Commands().RequestRefresh(); });
    RegisterCommands();
    setRootIsDecorated(false);
    // Lets the view measure one row and use that height for the rest, which holds only while all
    // rows are equally high.
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // No click or key opens an editor by itself. EditLabel starts the edit, so that the
    // accelerators are switched along with it.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setFrameShape(QFrame::StyledPanel);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(false);
    // A stretched last column would report the stretched width, and the destructor would save that
    // instead of the width set.
    header()->setStretchLastSection(false);
    connect(header(), &QHeaderView::sectionClicked, this, [this](int section) { SortByColumn(section); });
    SortByColumn(-1);

    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // ShowSelection sets the flag while it applies a selection that came from outside, so that
        // it is not reported back to the owner.
        if (!m_bShowingSelection)
            m_owner.SelectionChanged(SelectedIndices());
    });
    // Only a row the user or a command moved to: a cleared list chooses nothing.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& now) {
        if (now.isValid())
            m_owner.CurrentItemChanged(m_model->ItemIndexOfRow(now.row()));
    });

    connect(&g_ItemArray, &QAbstractItemModel::rowsAboutToBeRemoved, this,
        [this](const QModelIndex&, int first, int last) {
            if (!m_bFollowItems)
                return;
            // From the last to the first, so that removing one index does not renumber those still
            // to be removed.
            for (int i = last; i >= first; --i)
                m_model->RemoveItemIndex(i);
        });
    connect(&g_ItemArray, &QAbstractItemModel::rowsInserted, this,
        [this](const QModelIndex&, int first, int last) {
            if (!m_bFollowItems)
                return;
            // Rows of later items must move up before the new ones are added, or two rows would
            // claim the same index. With items 3 and 4 inserted, the shift is by 4 - 3 + 1 = 2
            // from index 3 on.
            m_model->ShiftItemIndices(first, last - first + 1);
            for (int i = first; i <= last; ++i)
                AddRow(i);
        });
    connect(&g_ItemArray, &QAbstractItemModel::dataChanged, this,
        [this](const QModelIndex& from, const QModelIndex& to) {
            if (!m_bFollowItems)
                return;
            for (int i = from.row(); i <= to.row(); ++i)
                if (FindRow(i) >= 0)
                    UpdateRow(i);
        });
    connect(&g_ItemArray, &CItemPtrArray::entriesReordered, this, [this](const std::vector<int>& order) {
        if (!m_bFollowItems)
            return;
        // The order gives the old index for each new place, while the model needs the new index
        // for each old one, so the list is inverted: {2, 0, 1} becomes {1, 2, 0}.
        std::vector<int> newOf(order.size(), -1);
        for (size_t to = 0; to < order.size(); ++to)
            newOf[size_t(order[to])] = int(to);
        m_model->RemapItemIndices(newOf);
    });
    // The old indices mean nothing after a reset. The rows are dropped here and not refilled, so
    // whoever resets the array has to add them again.
    connect(&g_ItemArray, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        if (m_bFollowItems)
            DeleteAllRows();
    });
}

CDataListCtrl::~CDataListCtrl()
{
    // A list that was never shown has not loaded its widths yet. Without this call the header's
    // initial widths would overwrite the saved ones.
    SizeColumnsOnce();
    for (int c = 0; c < CDataListModel::kColumns; ++c)
        (void)WriteProfileInt(kBrowser, QStringLiteral("ListPaneWidth%1").arg(c), columnWidth(c));
}

void CDataListCtrl::SizeColumnsOnce()
{
    // The flag is set on the first call, so later calls return at once and leave widths the user
    // has dragged as they are.
    if (std::exchange(m_bColumnsSized, true))
        return;
    // A column the user never sized shows its whole heading.
    for (int c = 0; c < CDataListModel::kColumns; ++c)
        setColumnWidth(c,
            GetProfileInt(kBrowser, QStringLiteral("ListPaneWidth%1").arg(c),
                std::max(kDefaultWidths[c], header()->sectionSizeHint(c))));
}

void CDataListCtrl::showEvent(QShowEvent* event)
{
    SizeColumnsOnce();
    QTreeView::showEvent(event);
}

QIcon CDataListCtrl::ImageIcon(int image) const
{
    // The eleven images, 0 to 10, are made at the first request and kept. A number outside that
    // range gives an empty icon.
    if (m_images.empty())
        for (int i = 0; i <= 10; ++i)
            m_images.push_back(ItemKindImage(i));
    return image >= 0 && image < int(m_images.size()) ? m_images[size_t(image)] : QIcon();
}

// ---- rows ----

void CDataListCtrl::DeleteAllRows()
{
    m_model->Clear();
}

// Adding and updating are one operation: the model is asked to update the item's row, and this
// returns what UpdateRow returns.
int CDataListCtrl::AddRow(int index)
{
    return UpdateRow(index);
}

int CDataListCtrl::UpdateRow(int index)
{
    return m_model->UpdateRow(index, ExtensionShown());
}

int CDataListCtrl::FindRow(int index) const
{
    return m_model->FindRow(index);
}

int CDataListCtrl::RowOfIndex(const QModelIndex& index) const
{
    return index.isValid() ? index.row() : -1;
}

// An item without a row is passed over, and the scroll position stays.
void CDataListCtrl::EnsureVisible(int index)
{
    const int row = FindRow(index);
    if (row >= 0)
        scrollTo(m_model->index(row, 0));
}

void CDataListCtrl::SelectOnly(int index)
{
    const int row = FindRow(index);
    // Cleared before the row test, so an item that is not listed leaves nothing selected. If
    // something was selected before, the owner hears of the empty selection first and then of the
    // new row.
    selectionModel()->clearSelection();
    if (row < 0)
        return;
    const QModelIndex at = m_model->index(row, 0);
    selectionModel()->setCurrentIndex(at, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void CDataListCtrl::SetSingleSelection(bool single)
{
    setSelectionMode(single ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection);
    if (!single || selectionModel()->selectedRows().size() <= 1)
        return;
    // Changing the mode does not drop rows already selected, so the selection is cut down here.
    // The current row stays if it is selected; otherwise one of the selected rows is kept, as the
    // current row can be an unselected one.
    QModelIndex keep = selectionModel()->currentIndex();
    if (!keep.isValid() || !selectionModel()->isRowSelected(keep.row(), QModelIndex()))
        keep = selectionModel()->selectedRows().front();
    selectionModel()->select(keep, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void CDataListCtrl::ShowSelection(const std::vector<int>& itemIndices)
{
    // Collected first and applied in one step, so that the selection changes once. Items without a
    // row are skipped, and an empty list clears the selection.
    QItemSelection rows;
    for (const int index : itemIndices) {
        if (const int row = FindRow(index); row >= 0) {
            rows.select(m_model->index(row, 0), m_model->index(row, CDataListModel::kColumns - 1));
            // A list of one selected row shows the first of them only.
            if (SingleSelection())
                break;
        }
    }
    // The former value is put back afterwards instead of false, so that a nested call does not end
    // the outer one's silence.
    const bool showing = std::exchange(m_bShowingSelection, true);
    selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
    m_bShowingSelection = showing;
}

void CDataListCtrl::SelectAll()
{
    selectAll();
}

// Gives item indices in the order of the rows on screen, not in numeric order. If row 0 shows item
// 7 and row 2 shows item 3, selecting both gives {7, 3}. The selection model promises no order,
// hence the sort by row before the translation.
std::vector<int> CDataListCtrl::SelectedIndices() const
{
    std::vector<int> rows;
    for (const QModelIndex& i : selectionModel()->selectedRows())
        rows.push_back(i.row());
    std::sort(rows.begin(), rows.end());
    std::vector<int> out;
    for (int r : rows)
        out.push_back(m_model->ItemIndexOfRow(r));
    return out;
}

// The topmost selected row's item, or -1 without a selection. Callers pass this on as the item a
// single-item command works on.
int CDataListCtrl::GetFirstSelected() const
{
    const std::vector<int> selected = SelectedIndices();
    return selected.empty() ? -1 : selected.front();
}

int CDataListCtrl::GetSelectedIndices(int* out, int capacity) const
{
    // Unused places stay -1, so the caller can also read the array up to the first -1.
    for (int i = 0; i < capacity; ++i)
        out[i] = -1;
    const std::vector<int> selected = SelectedIndices();
    int count = 0;
    for (int index : selected) {
        // More selected than fits is reported as -1, although the array is filled: with room for 2
        // and 3 rows selected, it holds the first two.
        if (count >= capacity)
            return -1;
        out[count++] = index;
        if (count >= g_ItemArray.GetSize())
            break;
    }
    return count;
}

int CDataListCtrl::RemoveItems(std::vector<int> indices)
{
    // The array's signals take the rows out here. Removing them by hand as well would hit rows
    // that have already been renumbered.
    if (m_bFollowItems) {
        g_ItemArray.RemoveIndices(indices);
        return 0;
    }
    // A repeated index would remove the item that had moved into the freed place. Working from the
    // highest down keeps the lower indices valid: of {2, 5}, 5 goes first and 2 still names the
    // same item.
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    for (auto it = indices.rbegin(); it != indices.rend(); ++it) {
        m_model->RemoveItemIndex(*it);
        g_ItemArray.RemoveAt(*it);
    }
    return 0;
}

// ---- sorting ----

void CDataListCtrl::SortByColumn(int column)
{
    // A reference into the shared settings, so the new value is also what MenuNow reads for the
    // menu's check marks. Column -1 applies the stored sort again without toggling it.
    int& lastSort = MainFrame().Settings().LastSort;
    if (column != -1)
        lastSort = ToggledLastSort(lastSort, column);
    SortRows(lastSort);
}

// Sets the direction outright, so choosing the same menu entry twice gives the same order, unlike
// a second click on a heading.
void CDataListCtrl::SortByKind(int lastSort)
{
    MainFrame().Settings().LastSort = lastSort;
    SortRows(lastSort);
}

void CDataListCtrl::SortRows(int lastSort)
{
    const ListSortKind kind = ListSortKindOf(lastSort);
    const int rows = m_model->rowCount();
    // The keys are made once per row, as the sort compares each row several times.
    std::vector<ListSortKeys> keys(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        QByteArray primary, secondary;
        switch (kind.column) {
        case 0:
        case 1:
            primary = ListSortText(m_model->Text(r, kind.column));
            break;
        case 2: {
            const QString pages = m_model->Text(r, 2);
            if (!pages.isEmpty())
                primary = (QStringLiteral("000000") + pages).right(6).toLatin1();
            secondary = ListSortText(m_model->Text(r, 0));
            break;
        }
        default: {
            const ItemEntry* e = g_ItemArray.GetAt(m_model->ItemIndexOfRow(r));
            // The date comes from the array entry and not from the shown text. A row whose entry
            // is gone sorts with date 0.0.
            primary = ListSortDate(e ? e->Item.ItemDateTime.m_dt : 0.0);
            secondary = ListSortText(m_model->Text(r, 0));
            break;
        }
        }
        keys[size_t(r)] = ListSortKeys(std::move(primary), std::move(secondary));
    }
    std::vector<int> order(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r)
        order[size_t(r)] = r;
    // The list holds old row numbers in their new order. The stable sort leaves rows with equal
    // keys in the order they had before.
    std::stable_sort(order.begin(), order.end(),
        [&](int a, int b) { return CompareListRows(keys[size_t(a)], keys[size_t(b)], kind.ascending) < 0; });
    m_model->Reorder(order);
}

// ---- the title edit ----

bool CDataListCtrl::EditLabel(int index)
{
    const int row = FindRow(index);
    if (row < 0)
        return false;
    // With the extension shown only the part before it is edited.
    if (ExtensionShown() && !m_model->Text(row, 0).contains(QLatin1Char('.')))
        return false;
    const QModelIndex at = m_model->index(row, 0);
    scrollTo(at);
    setCurrentIndex(at);
    // Set before the editor opens, as keyPressEvent and closeEditor go by this flag. closeEditor
    // undoes both it and the accelerator change.
    m_bEditing = true;
    m_owner.LoadModeAccelerators(1);
    // AllEditTriggers makes the view open the editor although its own triggers are switched off.
    edit(at, QAbstractItemView::AllEditTriggers, nullptr);
    return true;
}

QString CDataListCtrl::EditableText(int row) const
{
    const QString text = m_model->Text(row, 0);
    if (!ExtensionShown())
        return text;
    // The last dot counts: "trip.may.jpg" is edited as "trip.may". EndLabelEdit puts the extension
    // back.
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? text : text.left(dot);
}

void CDataListCtrl::EndLabelEdit(int row, const QString& text)
{
    const int index = m_model->ItemIndexOfRow(row);
    const ItemEntry* entry = g_ItemArray.GetAt(index);
    if (!entry)
        return;
    const QString oldText = m_model->Text(row, 0).trimmed();
    QString newText = text.trimmed();
    // The extension comes from the item and not from the typed text: "beach" for an item with Ext
    // "jpg" becomes "beach.jpg". It has to be added before the comparison, since the old text
    // includes it.
    if (ExtensionShown())
        newText += QLatin1Char('.') + entry->Item.Ext;
    if (newText == oldText)
        return;
    // Code 0 means renamed, and the row's text is then set directly. With other codes the row
    // keeps its old title.
    const int code = m_owner.RenameItem(index, newText, oldText);
    if (code == 0) {
        m_model->SetText(row, 0, newText);
        return;
    }
    if (code == RN_FOLDER_UNRESOLVED)
        return; // nothing more to say, and nothing the user can put right here
    const QString message
        = code == 100 ? QStringLiteral("パスが不正です。(DSPLE:01)") : GetRenameMessage(code, newText);
    ShowMessage(message, QStringLiteral("タイトルの変更"), MB_OK | MB_ICONEXCLAMATION);
    // The edit opens again on the same row once this one has ended.
    QMetaObject::invokeMethod(
        this,
        [this, index] {
            // The item index is kept rather than the row, since a sort may move the row before the
            // queued call runs. The test covers an item that has left the list by then.
            if (FindRow(index) >= 0)
                EditLabel(index);
        },
        Qt::QueuedConnection);
}

void CDataListCtrl::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    QTreeView::closeEditor(editor, hint);
    // The base class closes the editor first. The flag limits the switch back to edits begun by
    // EditLabel and makes a second call harmless to the accelerators.
    if (m_bEditing) {
        m_bEditing = false;
        m_owner.LoadModeAccelerators(0);
    }
}

// ---- keys, mouse and commands ----

void CDataListCtrl::keyPressEvent(QKeyEvent* event)
{
    // Repeats of a held key go to the base class, so holding Enter does not open the item again
    // and again.
    if (!event->isAutoRepeat() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // The Enter that ends a title edit reaches the list too: it only ends the edit.
        if (m_bEditing || state() == QAbstractItemView::EditingState) {
            event->accept();
            return;
        }
        const int first = GetFirstSelected();
        if (first >= 0)
            m_owner.OpenItemWithPassword(first);
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

// Repeated releases are passed on to the base class, so a held Delete key runs the command once.
void CDataListCtrl::keyReleaseEvent(QKeyEvent* event)
{
    // Delete acts when the key comes up.
    if (!event->isAutoRepeat() && event->key() == Qt::Key_Delete) {
        OnCommand(cmd::ListDelete);
        event->accept();
        return;
    }
    QTreeView::keyReleaseEvent(event);
}

void CDataListCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex at = indexAt(event->position().toPoint());
    if (!at.isValid())
        return;
    m_owner.OpenItemWithPassword(m_model->ItemIndexOfRow(at.row()));
    QTreeView::mouseDoubleClickEvent(event);
}

void CDataListCtrl::startDrag(Qt::DropActions)
{
    QPoint topLeft;
    const QPixmap image = MakeDragImage(&topLeft);
    // The hot spot is the cursor's place inside the image: with the cursor at (40, 50) and the
    // image's corner at (0, 36), it is (40, 14).
    m_owner.StartItemDrag(image, viewport()->mapFromGlobal(QCursor::pos()) - topLeft);
}

QPixmap CDataListCtrl::MakeDragImage(QPoint* topLeft) const
{
    struct RowRects {
        QRect icon, label;
        int row;
    };
    std::vector<RowRects> rows;
    QRect all;
    const QFontMetrics fm(font());
    for (const QModelIndex& index : selectionModel()->selectedRows()) {
        const QRect cell = visualRect(index);
        if (!cell.isValid())
            continue;
        const QRect icon(cell.left(), cell.top(), 16, 16);
        const int textWidth = fm.horizontalAdvance(m_model->Text(index.row(), 0)) + 4;
        // The label starts 19 pixels in, past the 16-pixel icon and a gap of 3, and is cut at the
        // cell's edge. A text of 80 pixels gives 84 in a cell of 150, but only 41 in a cell of 60.
        const QRect label(
            cell.left() + 19, cell.top(), std::min(textWidth, cell.width() - 19), cell.height());
        rows.push_back({icon, label, index.row()});
        all |= icon | label;
    }
    *topLeft = all.topLeft();
    // The corner is set before this return, so startDrag can subtract it even when no row is
    // drawn.
    if (rows.empty())
        return {};
    QPixmap image(all.size());
    image.fill(Qt::transparent);
    QPainter p(&image);
    // The rectangles are in viewport coordinates; the shift lets them be painted as they are.
    p.translate(-all.topLeft());
    p.setPen(palette().color(QPalette::WindowText));
    // One row is drawn with its icon and title, several as outlines only.
    if (rows.size() == 1) {
        const RowRects& r = rows.front();
        const QVariant kind = m_model->index(r.row, 0).data(CDataListModel::ImageRole);
        if (kind.isValid())
            ImageIcon(kind.toInt()).paint(&p, r.icon);
        p.setFont(font());
        p.drawText(r.label.adjusted(2, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
            m_model->Text(r.row, 0));
    } else {
        for (const RowRects& r : rows) {
            // drawRect paints one pixel beyond the width and height, so the outline is made one
            // smaller to stay inside its rectangle.
            p.drawRect(r.icon.adjusted(0, 0, -1, -1));
            p.drawRect(r.label.adjusted(0, 0, -1, -1));
        }
    }
    return image;
}

// Returns whether the id belongs to the list. For the single-item commands, first is -1 when
// nothing is selected, and the owner receives it as it is.
bool CDataListCtrl::OnCommand(int id)
{
    const int first = GetFirstSelected();
    switch (id) {
    // The item commands over the selection.
    case cmd::ListDelete:
    case cmd::Copy:
    case cmd::Paste:
    case cmd::ListExport:
    case cmd::ListDuplicateAllPages:
    case cmd::ListDuplicate:
    case cmd::ListEncrypt:
    case cmd::ListDecrypt:
        m_owner.RunItemCommand(id, -1);
        return true;
    // The item commands on the first selected row.
    case cmd::ListProperties:
    case cmd::ListReorderPages:
    case cmd::ListRenameStack:
    case cmd::ListRename:
    case cmd::CellGoToFolder:
        m_owner.RunItemCommand(id, first);
        return true;
    case cmd::ListSelectAll:
        SelectAll();
        return true;
    // The menu's sorts keep the direction their names give.
    case cmd::ListSortTitleUp:
        // The numbers 1, 2, 7 and 8 are LastSort values. RegisterCommands compares the same ones
        // for the check marks, so both places must change together.
        SortByKind(1);
        return true;
    case cmd::ListSortTitleDown:
        SortByKind(2);
        return true;
    case cmd::ListSortDateOld:
        SortByKind(7);
        return true;
    case cmd::ListSortDateNew:
        SortByKind(8);
        return true;
    case cmd::ModeMixed:
    case cmd::ModeSmall:
    case cmd::ModeMedium:
    case cmd::ModeLarge:
    case cmd::ModeExtraLarge:
    case cmd::ModeList:
        m_owner.PostViewCommand(id);
        return true;
    case cmd::ModeListThumbs:
        return true;
    default:
        return false;
    }
}

void CDataListCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    const QModelIndex at = indexAt(event->pos());
    // The clicked row is added to the selection and the others stay selected, so in a list of
    // several selected rows the menu works on them all.
    if (at.isValid())
        selectionModel()->setCurrentIndex(at, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ShowContextMenu(event->globalPos(), at.isValid() ? at.row() : -1);
    event->accept();
}

void CDataListCtrl::ShowContextMenu(const QPoint& globalPos, int row)
{
    // The menu lives until exec returns, as the temporary that owns it lasts to the end of the
    // statement.
    BuildContextMenu(row)->exec(globalPos);
}

// Takes a fresh picture of the state on each call; the menu rules call it when they run, so they
// do not work with values from when they were set up.
CDataListCtrl::MenuState CDataListCtrl::MenuNow() const
{
    MenuState st;
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    int kind = 0, number = 0;
    g_DesktopManager.GetCurrentDesktop(&kind, &number);
    const DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(kind, number);
    // Without a desktop entry the album counts as writable.
    st.readOnly = entry && entry->ReadOnly;
    // By these masks, kind 0x102 is an album folder with display modes, while 0x101 is not one and
    // has no modes, because its low three bits are 1.
    st.albumFolder = (node.Kind & 0x3F00) == 0x100 && (node.Kind & 7) != 1;
    st.noModes = node.Kind == 0 || (node.Kind & 7) == 1;
    st.rows = m_model->rowCount();
    st.selected = int(SelectedIndices().size());
    st.lastSort = MainFrame().Settings().LastSort;
    return st;
}

void CDataListCtrl::RegisterCommands()
{
    auto row = [this](int id, std::function<bool(const MenuState&)> on, const char* icon = nullptr) {
        return CommandDef{.id = id,
            .rule =
                [this, on](CCmdUI& ui) {
                    // An empty condition leaves the command's enabling untouched, as for the page
                    // reordering below.
                    if (on)
                        ui.Enable(on(MenuNow()));
                },
            .run = [this, id] { (void)OnCommand(id); },
            .icon = icon};
    };
    auto sorted = [this](int id, int lastSort) {
        return CommandDef{.id = id,
            .rule =
                [this, lastSort](CCmdUI& ui) {
                    const MenuState st = MenuNow();
                    // With fewer than two rows there is nothing to sort.
                    ui.Enable(st.rows >= 2);
                    ui.SetCheck(!st.noModes && st.lastSort == lastSort);
                },
            .run = [this, id] { (void)OnCommand(id); }};
    };
    // The list's item commands (delete, duplicate, export, rename, properties,
    // encryption) are rows of the main menu's commands, the list's ids their
    // aliases; the row menu gives them the list's enabling.
    Commands().Register(this,
        {
            row(cmd::ListReorderPages, {}),
            row(cmd::ListSelectAll, [](const MenuState& st) { return st.rows > 0 && st.albumFolder; }),
            sorted(cmd::ListSortTitleUp, 1),
            sorted(cmd::ListSortTitleDown, 2),
            sorted(cmd::ListSortDateOld, 7),
            sorted(cmd::ListSortDateNew, 8),
        });
}

// The row only chooses between the menu for empty space, when negative, and the item menu. Which
// row it is plays no part, because the commands go by the selection.
std::unique_ptr<QMenu> CDataListCtrl::BuildContextMenu(int row)
{
    auto owned = std::make_unique<QMenu>(this);
    QMenu& menu = *owned;
    CCommandRegistry& commands = Commands();
    if (row < 0) {
        // The sizes post the display modes their texts name; the list is the
        // mode checked.
        auto modeRule = [this](int id) {
            return [this, id](CCmdUI& ui) {
                const MenuState st = MenuNow();
                ui.Enable(!st.noModes);
                if (id == cmd::ModeList)
                    ui.SetCheck(!st.noModes);
            };
        };
        const std::pair<int, const char*> modes[]{{cmd::ModeSmall, "小(&S)"}, {cmd::ModeMedium, "中(&M)"},
            {cmd::ModeLarge, "大(&L)"}, {cmd::ModeExtraLarge, "特大(&X)"}, {cmd::ModeList, "一覧(&D)"}};
        for (const auto& [id, text] : modes)
            commands.AddMenuItem(&menu, id, QString::fromUtf8(text), modeRule(id));
        menu.addSeparator();
        // The sort entries and the select-all entry bring no rule here; theirs are given in
        // RegisterCommands.
        commands.AddMenuItem(&menu, cmd::ListSortTitleUp, QStringLiteral("タイトルの昇順(A-Z, 0-9)(&T)"));
        commands.AddMenuItem(&menu, cmd::ListSortTitleDown, QStringLiteral("タイトルの降順(Z-A, 9-0)(&G)"));
        commands.AddMenuItem(&menu, cmd::ListSortDateOld, QStringLiteral("日時の古い順(&O)"));
        commands.AddMenuItem(&menu, cmd::ListSortDateNew, QStringLiteral("日時の新しい順(&N)"));
        menu.addSeparator();
        commands.AddMenuItem(&menu, cmd::ListSelectAll, QStringLiteral("全てを選択(&A)"));
        commands.AddMenuItem(&menu, cmd::Paste, QStringLiteral("貼り付け(&P)"), [this](CCmdUI& ui) {
            const MenuState st = MenuNow();
            ui.Enable(GetPasteClipboardFormat() != 0 && st.albumFolder && !st.readOnly
                && !MainFrame().Settings().m_bCalendarView);
        });
    } else {
        FolderData node;
        g_DesktopManager.GetSelection(&node, nullptr);
        // The commands that take one item take the first selected row's.
        m_owner.SetMenuItem(GetFirstSelected());
        auto rule = [this](std::function<bool(const MenuState&)> on) {
            return [this, on](CCmdUI& ui) { ui.Enable(on(MenuNow())); };
        };
        // Nothing is deleted from an album that cannot be written.
        commands.AddMenuItem(&menu, cmd::ListDelete, QStringLiteral("削除(&D)"),
            rule([](const MenuState& st) { return !st.readOnly; }));
        // The list's copy takes no selection rule of its own: its row is selected.
        commands.AddMenuItem(&menu, cmd::Copy, QStringLiteral("コピー(&C)"), [](CCmdUI&) {});
        commands.AddMenuItem(&menu, cmd::ListDuplicate, QStringLiteral("複製(&M)"),
            rule([](const MenuState& st) { return st.albumFolder && !st.readOnly; }));
        commands.AddMenuItem(&menu, cmd::ListExport, QStringLiteral("エクスポート(&X)..."), [](CCmdUI&) {});
        // Going to the item's folder is offered among search results alone.
        if (node.Kind == NK_SEARCH_RESULT)
            commands.AddMenuItem(&menu, cmd::CellGoToFolder, QStringLiteral("フォルダに移動"),
                rule([](const MenuState& st) { return st.selected == 1; }));
        menu.addSeparator();
        commands.AddMenuItem(&menu, cmd::ListRename, QStringLiteral("タイトルの変更(&R)"),
            rule([](const MenuState& st) { return !st.readOnly && st.selected == 1; }));
        commands.AddMenuItem(&menu, cmd::ListProperties, QStringLiteral("プロパティ(&P)"),
            rule([](const MenuState& st) { return st.selected == 1; }));
    }
    // Comes last, when all entries and their rules are in the menu.
    commands.RefreshMenu(owned.get());
    return owned;
}
