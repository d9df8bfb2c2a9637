#include "browser/context/browsercontext.h"

#include "browser/operations/itemchanges.h"
#include "store/records/itemptrarray.h"

#include <algorithm>

CBrowserContext::CBrowserContext(CItemPtrArray& items, QObject* parent)
    : QObject(parent)
    , m_items(items)
{
    // Connected before the selection model exists, so that this runs before the
    // selection model drops the rows that go.
    connect(&m_items, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { m_bRemoving = true; });
    m_selection = new QItemSelectionModel(&m_items, this);
    connect(m_selection, &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_bRemoving)
            TellSelection();
    });
    connect(&m_items, &QAbstractItemModel::rowsRemoved, this, [this] {
        m_bRemoving = false;
        FollowItems(true);
    });
    connect(&m_items, &QAbstractItemModel::rowsInserted, this, [this] { FollowItems(false); });
    connect(&m_items, &QAbstractItemModel::layoutChanged, this, [this] { FollowItems(false); });
    // A reload replaces every entry: the selection goes (the selection model
    // forgets it without a word), and the current item stays by number for the
    // loader to choose again (a video keeps playing when its item comes back).
    connect(&m_items, &QAbstractItemModel::modelReset, this, [this] { TellSelection(); });
}

CBrowserContext::~CBrowserContext() = default;

void CBrowserContext::Apply(const ItemChanges& changes, CurrentAfter after)
{
    const qsizetype before = m_items.GetSize();
    const qint32 currentBefore = m_currentNo;
    m_bApplying = true;
    ApplyItemChanges(m_items, changes);
    m_bApplying = false;
    const bool currentGone = currentBefore != 0 && m_items.IndexOfItemNo(currentBefore) < 0;
    if (currentGone)
        m_currentNo = 0;
    if (m_items.GetSize() != before || !changes.removed.isEmpty() || !changes.inserted.empty())
        emit entriesAddedOrRemoved(changes);

    switch (after) {
    case CurrentAfter::Follow:
        break;
    case CurrentAfter::ShownAgain:
        if (!currentGone)
            ShowCurrentAgain();
        break;
    case CurrentAfter::ShownAgainOrFirst:
        if (!currentGone) {
            if (m_currentNo != 0)
                ShowCurrentAgain();
            else if (m_items.GetSize() > 0)
                SetCurrentItem(0, true);
            return;
        }
        break;
    case CurrentAfter::LastChanged:
        for (auto it = changes.changed.rbegin(); it != changes.changed.rend(); ++it)
            if (const int index = m_items.IndexOfItemNo(it->ItemNo); index >= 0) {
                SetCurrentItem(index, true);
                return;
            }
        break;
    }
    // The current item went with the changes: the first entry takes its place,
    // none when the list is empty now.
    if (currentGone)
        SetCurrentItem(m_items.GetSize() > 0 ? 0 : -1);
}

void CBrowserContext::ShowCurrentAgain()
{
    const int index = CurrentIndex();
    if (index >= 0)
        SetCurrentItem(index, true);
}

void CBrowserContext::SetCurrentNode(const FolderData& node)
{
    m_node = node;
    emit nodeChanged(m_node);
}

std::vector<int> CBrowserContext::SelectedIndices() const
{
    std::vector<int> rows;
    // While a folder loads, the selection is the one of the list that went.
    if (m_items.IsLoading())
        return rows;
    // Read from the ranges: the selection model's own row list asks every row
    // against every range, which for a selection of many separate rows costs
    // the square of their number, and the commands' availability asks this
    // on every refresh. The rows keep the order they were selected in; a row
    // in two ranges counts once, where it first shows.
    const QItemSelection ranges = m_selection->selection();
    std::vector<bool> seen(size_t(std::max<qsizetype>(m_items.GetSize(), 0)), false);
    for (const QItemSelectionRange& range : ranges) {
        if (!range.isValid())
            continue;
        for (int row = std::max(range.top(), 0); row <= range.bottom() && size_t(row) < seen.size(); ++row)
            if (!seen[size_t(row)]) {
                seen[size_t(row)] = true;
                rows.push_back(row);
            }
    }
    return rows;
}

QList<qint32> CBrowserContext::SelectedItemNos() const
{
    QList<qint32> numbers;
    for (const int i : SelectedIndices())
        if (const ItemEntry* e = m_items.GetAt(i))
            numbers.append(e->Item.ItemNo);
    return numbers;
}

int CBrowserContext::SelectedCount() const
{
    return int(SelectedIndices().size());
}

bool CBrowserContext::IsSelected(int index) const
{
    return index >= 0 && index < m_items.GetSize() && !m_items.IsLoading()
        && m_selection->isSelected(m_items.index(index, 0));
}

QItemSelection CBrowserContext::RowsOf(const std::vector<int>& indices) const
{
    QItemSelection rows;
    for (const int i : indices)
        if (i >= 0 && i < m_items.GetSize()) {
            const QModelIndex at = m_items.index(i, 0);
            rows.select(at, at);
        }
    return rows;
}

void CBrowserContext::SetSelection(const std::vector<int>& indices)
{
    if (m_items.IsLoading())
        return;
    m_selection->select(RowsOf(indices), QItemSelectionModel::ClearAndSelect);
    TellSelection();
}

void CBrowserContext::Select(const std::vector<int>& indices, bool selected)
{
    if (m_items.IsLoading())
        return;
    m_selection->select(
        RowsOf(indices), selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

void CBrowserContext::SelectAll()
{
    if (m_items.IsLoading() || m_items.GetSize() == 0)
        return;
    const QItemSelection all(m_items.index(0, 0), m_items.index(int(m_items.GetSize()) - 1, 0));
    m_selection->select(all, QItemSelectionModel::ClearAndSelect);
}

void CBrowserContext::ClearSelection()
{
    m_selection->clearSelection();
    TellSelection();
}

void CBrowserContext::TellSelection()
{
    std::vector<int> indices = SelectedIndices();
    QList<qint32> numbers;
    for (const int i : indices)
        if (const ItemEntry* e = m_items.GetAt(i))
            numbers.append(e->Item.ItemNo);
    if (indices == m_toldIndices && numbers == m_toldNos)
        return;
    m_toldIndices = std::move(indices);
    m_toldNos = std::move(numbers);
    emit selectionChanged();
}

int CBrowserContext::CurrentIndex() const
{
    return m_items.IndexOfItemNo(m_currentNo);
}

void CBrowserContext::SetCurrentItem(int index, bool reload)
{
    if (index >= m_items.GetSize())
        index = m_items.GetSize() > 0 ? 0 : -1;
    const ItemEntry* e = index >= 0 ? m_items.GetAt(index) : nullptr;
    if (!e)
        index = -1;
    m_currentNo = e ? e->Item.ItemNo : 0;
    emit currentItemChanged(index, m_currentNo, reload);
}

void CBrowserContext::ShowItem(qint32 itemNo)
{
    const int index = itemNo > 0 ? int(m_items.IndexOfItemNo(itemNo)) : -1;
    if (index >= 0)
        SetCurrentItem(index, true);
}

int CBrowserContext::MenuItemIndex() const
{
    return m_menuItemNo != 0 ? m_items.IndexOfItemNo(m_menuItemNo) : -1;
}

void CBrowserContext::SetMenuItem(int index)
{
    const ItemEntry* e = index >= 0 ? m_items.GetAt(index) : nullptr;
    m_menuItemNo = e ? e->Item.ItemNo : 0;
}

void CBrowserContext::FollowItems(bool dropGoneCurrent)
{
    TellSelection();
    if (dropGoneCurrent && !m_bApplying && m_currentNo != 0 && m_items.IndexOfItemNo(m_currentNo) < 0) {
        m_currentNo = 0;
        emit currentItemChanged(-1, 0, false);
    }
}
