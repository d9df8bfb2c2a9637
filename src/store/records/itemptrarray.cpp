#include "store/records/itemptrarray.h"

#include <algorithm>

CItemPtrArray::CItemPtrArray(QObject* parent)
    : QAbstractListModel(parent)
{
}

CItemPtrArray::~CItemPtrArray() = default;

bool CItemPtrArray::SetAtGrow(qsizetype index, std::unique_ptr<ItemEntry> entry)
{
    if (index < 0)
        return false;
    if (index < GetSize()) {
        m_items[size_t(index)] = std::move(entry);
        Invalidate();
        EntryChanged(index);
        return true;
    }
    const int first = int(GetSize());
    if (!m_bLoading)
        beginInsertRows(QModelIndex(), first, int(index));
    m_items.resize(size_t(index) + 1);
    m_items[size_t(index)] = std::move(entry);
    Invalidate();
    if (!m_bLoading)
        endInsertRows();
    return true;
}

bool CItemPtrArray::InsertAt(qsizetype index, std::unique_ptr<ItemEntry> entry)
{
    if (index < 0 || index > GetSize())
        return false;
    if (!m_bLoading)
        beginInsertRows(QModelIndex(), int(index), int(index));
    m_items.insert(m_items.begin() + index, std::move(entry));
    Invalidate();
    if (!m_bLoading)
        endInsertRows();
    return true;
}

void CItemPtrArray::AppendEntries(std::vector<std::unique_ptr<ItemEntry>> entries)
{
    if (entries.empty())
        return;
    const int first = int(GetSize());
    if (!m_bLoading)
        beginInsertRows(QModelIndex(), first, first + int(entries.size()) - 1);
    m_items.reserve(m_items.size() + entries.size());
    // A table without gone slots takes the new numbers as they come: a folder
    // listed a part at a time is looked up between its parts, and building
    // the table from the whole list each time walks every entry again.
    const bool extend = !m_bHashDirty && m_goneRuns.empty();
    for (std::unique_ptr<ItemEntry>& entry : entries) {
        // A number shown already keeps its first entry.
        if (extend && entry && !m_indexOf.contains(entry->Item.ItemNo))
            m_indexOf.insert(entry->Item.ItemNo, int(m_items.size()));
        m_items.push_back(std::move(entry));
    }
    if (!extend)
        Invalidate();
    if (!m_bLoading)
        endInsertRows();
}

void CItemPtrArray::RemoveAt(qsizetype index)
{
    if (index < 0 || index >= GetSize())
        return;
    RemoveIndices({int(index)});
}

void CItemPtrArray::RemoveIndices(const std::vector<int>& indices)
{
    std::vector<int> sorted;
    sorted.reserve(indices.size());
    for (const int i : indices)
        if (i >= 0 && i < GetSize())
            sorted.push_back(i);
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    // From the last run down, so that the indices of the runs still to go hold.
    auto it = sorted.rbegin();
    while (it != sorted.rend()) {
        const int last = *it;
        int first = last;
        ++it;
        while (it != sorted.rend() && *it == first - 1) {
            first = *it;
            ++it;
        }
        if (!m_bLoading)
            beginRemoveRows(QModelIndex(), first, last);
        m_items.erase(m_items.begin() + first, m_items.begin() + last + 1);
        NoteRemoved(first, last);
        if (!m_bLoading)
            endRemoveRows();
    }
}

void CItemPtrArray::RemoveAll()
{
    if (m_bLoading) {
        m_items.clear();
        Invalidate();
        return;
    }
    beginResetModel();
    m_items.clear();
    Invalidate();
    endResetModel();
}

bool CItemPtrArray::Reorder(const std::vector<int>& order)
{
    const int n = int(GetSize());
    if (int(order.size()) != n)
        return false;
    std::vector<int> newOf(size_t(n), -1);
    for (int to = 0; to < n; ++to) {
        const int from = order[size_t(to)];
        if (from < 0 || from >= n || newOf[size_t(from)] != -1)
            return false;
        newOf[size_t(from)] = to;
    }
    // The order they have already: nothing moves, and no view lays itself out
    // or sorts again for it.
    bool same = true;
    for (int to = 0; to < n && same; ++to)
        same = order[size_t(to)] == to;
    if (same)
        return true;
    if (!m_bLoading)
        emit layoutAboutToBeChanged();
    std::vector<std::unique_ptr<ItemEntry>> moved;
    moved.reserve(size_t(n));
    for (const int from : order)
        moved.push_back(std::move(m_items[size_t(from)]));
    m_items = std::move(moved);
    Invalidate();
    if (m_bLoading)
        return true;
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before)
        after.append(index(newOf[size_t(i.row())], i.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged();
    emit entriesReordered(order);
    return true;
}

void CItemPtrArray::EntryChanged(qsizetype index, const QList<int>& roles)
{
    if (index < 0 || index >= GetSize())
        return;
    // The number may be what changed; an entry that still maps to its place
    // under its number leaves the table right, so that a run of changes to
    // many entries does not rebuild it for each of them.
    const ItemEntry* e = GetAt(index);
    if (m_bHashDirty || !e || TableIndexOf(e->Item.ItemNo) != int(index))
        Invalidate();
    if (m_bLoading)
        return;
    const QModelIndex at = this->index(int(index));
    emit dataChanged(at, at, roles);
}

bool CItemPtrArray::ItemChanged(qint32 itemNo, const QList<int>& roles)
{
    bool any = false;
    for (qsizetype i = 0; i < GetSize(); ++i) {
        const ItemEntry* e = GetAt(i);
        if (e && (e->Item.ItemNo == itemNo || (e->IsStack && e->Stack.ItemNo == itemNo))) {
            EntryChanged(i, roles);
            any = true;
        }
    }
    return any;
}

void CItemPtrArray::NoteRemoved(int first, int last)
{
    if (m_bHashDirty)
        return;
    if (m_goneRuns.size() >= kMaxGoneRuns) {
        Invalidate();
        return;
    }
    // The slots' indices of the table's time: each earlier run at or below an
    // index moved it down by the run's length.
    auto tableIndex = [this](int index) {
        for (const GoneRun& run : m_goneRuns) {
            if (run.first > index)
                break;
            index += run.last - run.first + 1;
        }
        return index;
    };
    GoneRun gone{tableIndex(first), tableIndex(last)};
    // Every slot of the table's time between the two ends is gone now: the
    // removed slots, and the earlier runs that lay between them. Runs that
    // meet the new one become one with it.
    auto from = std::lower_bound(m_goneRuns.begin(), m_goneRuns.end(), gone.first - 1,
        [](const GoneRun& run, int index) { return run.last < index; });
    auto to = from;
    while (to != m_goneRuns.end() && to->first <= gone.last + 1) {
        gone.first = std::min(gone.first, to->first);
        gone.last = std::max(gone.last, to->last);
        ++to;
    }
    m_goneRuns.insert(m_goneRuns.erase(from, to), gone);
}

int CItemPtrArray::TableIndexOf(qint32 itemNo) const
{
    const auto it = m_indexOf.constFind(itemNo);
    if (it == m_indexOf.constEnd())
        return -1;
    const int index = it.value();
    int below = 0;
    for (const GoneRun& run : m_goneRuns) {
        if (run.first > index)
            break;
        if (run.last >= index)
            return -1; // its entry is gone
        below += run.last - run.first + 1;
    }
    return index - below;
}

void CItemPtrArray::RebuildHash() const
{
    ++m_nTableBuilds;
    m_goneRuns.clear();
    m_indexOf.clear();
    m_indexOf.reserve(qsizetype(m_items.size()));
    // From the last, so that a number shown twice maps to its first entry.
    for (size_t i = m_items.size(); i-- > 0;)
        if (const ItemEntry* e = m_items[i].get())
            m_indexOf[e->Item.ItemNo] = int(i);
    m_bHashDirty = false;
}

int CItemPtrArray::IndexOfItemNo(qint32 itemNo) const
{
    if (itemNo == 0)
        return -1;
    const bool fresh = m_bHashDirty;
    if (fresh)
        RebuildHash();
    const int index = TableIndexOf(itemNo);
    const ItemEntry* e = GetAt(index);
    if (e && e->Item.ItemNo == itemNo)
        return index;
    // An entry renumbered in place without EntryChanged leaves the table wrong
    // both ways; a miss is rare enough to look again once.
    if (!fresh)
        RebuildHash();
    return fresh ? -1 : m_indexOf.value(itemNo, -1);
}

std::vector<int> CItemPtrArray::IndicesOfItemNos(const QList<qint32>& itemNos) const
{
    std::vector<int> out;
    out.reserve(size_t(itemNos.size()));
    for (const qint32 no : itemNos)
        if (const int i = IndexOfItemNo(no); i >= 0)
            out.push_back(i);
    return out;
}

void CItemPtrArray::BeginLoad()
{
    beginResetModel();
    m_items.clear();
    Invalidate();
    m_bLoading = true;
}

void CItemPtrArray::EndLoad()
{
    if (!m_bLoading)
        return;
    m_bLoading = false;
    endResetModel();
}

int CItemPtrArray::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(GetSize());
}

QVariant CItemPtrArray::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ItemEntry* e = GetAt(index.row());
    if (!e)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return e->Item.Ext.isEmpty() ? e->Item.Title : e->Item.Title + u'.' + e->Item.Ext;
    case ItemNoRole:
        return e->Item.ItemNo;
    case ItemTypeRole:
        return e->Item.ItemType;
    case FolderNoRole:
        return e->Item.FolderNo;
    case CommentRole:
        return e->Item.Comment;
    default:
        return {};
    }
}

QHash<int, QByteArray> CItemPtrArray::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(ItemNoRole, "itemNo");
    names.insert(ItemTypeRole, "itemType");
    names.insert(FolderNoRole, "folderNo");
    names.insert(CommentRole, "comment");
    return names;
}
