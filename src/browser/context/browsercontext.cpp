#include "browser/context/browsercontext.h"

#include "store/records/itemptrarray.h"

CBrowserContext::CBrowserContext(CItemPtrArray& items, QObject* parent)
    : QObject(parent)
    , m_items(items)
{
    connect(&m_items, &QAbstractItemModel::rowsRemoved, this, [this] { FollowItems(true); });
    connect(&m_items, &QAbstractItemModel::rowsInserted, this, [this] { FollowItems(false); });
    connect(&m_items, &QAbstractItemModel::layoutChanged, this, [this] { FollowItems(false); });
    // A reload replaces every entry: the selection goes, and the current item
    // stays by number for the loader to choose again (a video keeps playing
    // when its item comes back).
    connect(&m_items, &QAbstractItemModel::modelReset, this, [this] { SetSelection({}); });
}

CBrowserContext::~CBrowserContext() = default;

void CBrowserContext::SetCurrentNode(const FolderData& node)
{
    m_node = node;
    emit nodeChanged(m_node);
}

void CBrowserContext::SetSelection(const std::vector<int>& indices)
{
    std::vector<int> kept;
    QList<qint32> numbers;
    kept.reserve(indices.size());
    for (const int i : indices)
        if (const ItemEntry* e = m_items.GetAt(i)) {
            kept.push_back(i);
            numbers.append(e->Item.ItemNo);
        }
    if (kept == m_selected && numbers == m_selectedNos)
        return;
    m_selected = std::move(kept);
    m_selectedNos = std::move(numbers);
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

void CBrowserContext::FollowItems(bool dropGoneCurrent)
{
    std::vector<int> indices;
    indices.reserve(size_t(m_selectedNos.size()));
    for (const qint32 no : std::as_const(m_selectedNos))
        if (const int i = m_items.IndexOfItemNo(no); i >= 0)
            indices.push_back(i);
    SetSelection(indices);
    if (dropGoneCurrent && m_currentNo != 0 && m_items.IndexOfItemNo(m_currentNo) < 0) {
        m_currentNo = 0;
        emit currentItemChanged(-1, 0, false);
    }
}
