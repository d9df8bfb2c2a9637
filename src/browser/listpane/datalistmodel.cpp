/*
 * Keeps the rows as a flat table of texts and an image number, each row tied to an entry of
 * g_ItemArray by its index. UpdateRow copies from the entry and data serves the copies, so a
 * changed entry shows only after the row is written again. m_rowOf leads from an entry index to
 * its row and is rebuilt by Reindex when rows move or their indices change. The methods that
 * remove, shift or remap indices must be called in step with the same change to the array, or rows
 * would name the wrong entries.
 */
#include "browser/listpane/datalistmodel.h"

#include "store/desktop/desktopmanager.h"
#include "store/files/itempath.h"

#include <QDate>

CDataListModel::CDataListModel(QObject* parent)
    : QAbstractItemModel(parent)
{
}

QModelIndex CDataListModel::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || row < 0 || row >= int(m_rows.size()) || column < 0 || column >= kColumns)
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex CDataListModel::parent(const QModelIndex&) const
{
    return QModelIndex();
}

int CDataListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CDataListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant CDataListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return QVariant();
    const Row& r = m_rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return r.texts[size_t(index.column())];
    case IndexRole:
        return r.itemIndex;
    case ImageRole:
        // The other columns get an invalid value, which the delegate takes as no icon to paint.
        return index.column() == 0 ? QVariant(r.image) : QVariant();
    default:
        return QVariant();
    }
}

bool CDataListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    SetText(index.row(), index.column(), value.toString());
    return true;
}

QVariant CDataListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    static const QString headings[kColumns]{QStringLiteral("タイトル"), QStringLiteral("表示頁のタイトル"),
        QStringLiteral("頁数"), QStringLiteral("正式発行日")};
    return section >= 0 && section < kColumns ? QVariant(headings[section]) : QVariant();
}

Qt::ItemFlags CDataListModel::flags(const QModelIndex& index) const
{
    // The invalid index is the root of the table, so a drop can land on the list but not on a row.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (index.column() == 0)
        f |= Qt::ItemIsEditable;
    return f;
}

void CDataListModel::Clear()
{
    beginResetModel();
    m_rows.clear();
    m_rowOf.clear();
    endResetModel();
}

int CDataListModel::FindRow(int itemIndex) const
{
    const auto it = m_rowOf.find(itemIndex);
    return it == m_rowOf.end() ? -1 : it->second;
}

void CDataListModel::Reindex()
{
    m_rowOf.clear();
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_rowOf.emplace(m_rows[i].itemIndex, int(i));
}

// The extension counts for types 0 and 4 only: type 4 with "xls" gives 10, while type 2 gives 1
// whatever its extension.
int CDataListModel::ImageOf(int itemType, const QString& ext)
{
    switch (itemType) {
    case 2:
        return 1;
    case 3:
        return 2;
    case 5:
        return 4;
    case 8:
        return 7;
    case 0:
    case 4:
        if (ext.compare(QStringLiteral("DOC"), Qt::CaseInsensitive) == 0)
            return 9;
        if (ext.compare(QStringLiteral("XLS"), Qt::CaseInsensitive) == 0
            || ext.compare(QStringLiteral("XLB"), Qt::CaseInsensitive) == 0)
            return 10;
        return 8;
    default:
        return 8;
    }
}

int CDataListModel::UpdateRow(int itemIndex, bool showExtension)
{
    int row = FindRow(itemIndex);
    if (row < 0) {
        row = int(m_rows.size());
        // The new row goes at the end, so no other row's place in m_rowOf changes and no Reindex
        // is needed.
        beginInsertRows(QModelIndex(), row, row);
        Row r;
        r.itemIndex = itemIndex;
        m_rows.push_back(r);
        m_rowOf.emplace(itemIndex, row);
        endInsertRows();
    }
    Row& r = m_rows[size_t(row)];
    // With no entry at the index the row keeps what it had; one just appended stays blank with
    // image 8.
    if (const ItemEntry* e = g_ItemArray.GetAt(itemIndex)) {
        const ItemData& item = e->Item;
        r.texts[0] = showExtension ? ItemFileName(item) : item.Title;
        r.texts[1].clear();
        r.texts[2].clear();
        // The calendar day of the date value, without a trip through the time zone.
        const QDate day = QDate(1899, 12, 30).addDays(qint64(item.ItemDateTime.m_dt));
        // Day 0 is 30 December 1899 and the cast drops the time of day, so 45292.75 gives
        // 2024/01/01. The zero padding makes the texts compare in date order.
        r.texts[3] = QString::asprintf("%04d/%02d/%02d", day.year(), day.month(), day.day());
        r.image = ImageOf(item.ItemType, item.Ext);
    }
    emit dataChanged(index(row, 0), index(row, kColumns - 1));
    return row;
}

int CDataListModel::ItemIndexOfRow(int row) const
{
    return row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)].itemIndex : -1;
}

QString CDataListModel::Text(int row, int column) const
{
    if (row < 0 || row >= int(m_rows.size()) || column < 0 || column >= kColumns)
        return QString();
    return m_rows[size_t(row)].texts[size_t(column)];
}

void CDataListModel::SetText(int row, int column, const QString& text)
{
    if (row < 0 || row >= int(m_rows.size()) || column < 0 || column >= kColumns)
        return;
    // Only the row's copy changes; the next UpdateRow writes over it from the entry.
    m_rows[size_t(row)].texts[size_t(column)] = text;
    emit dataChanged(index(row, column), index(row, column));
}

void CDataListModel::RemoveItemIndex(int itemIndex)
{
    const int row = FindRow(itemIndex);
    if (row >= 0) {
        beginRemoveRows(QModelIndex(), row, row);
        m_rows.erase(m_rows.begin() + row);
        endRemoveRows();
    }
    // Runs even when the index had no row, as the entries behind it move down all the same:
    // removing 3 turns rows holding 2, 4 and 5 into 2, 3 and 4. Several removals must go from the
    // greatest index down, or allow for the shifts already made.
    for (Row& r : m_rows)
        if (r.itemIndex > itemIndex)
            --r.itemIndex;
    Reindex();
}

void CDataListModel::ShiftItemIndices(int itemIndex, int count)
{
    // With index 3 and count 2, rows holding 2, 3 and 4 come to hold 2, 5 and 6. The inserted
    // entries get rows only through UpdateRow.
    for (Row& r : m_rows)
        if (r.itemIndex >= itemIndex)
            r.itemIndex += count;
    Reindex();
}

void CDataListModel::RemapItemIndices(const std::vector<int>& newIndexOf)
{
    // The rows stay where they are and only their indices change; an index beyond the table is
    // kept.
    for (Row& r : m_rows)
        if (r.itemIndex >= 0 && r.itemIndex < int(newIndexOf.size()))
            r.itemIndex = newIndexOf[size_t(r.itemIndex)];
    Reindex();
}

void CDataListModel::Reorder(const std::vector<int>& oldRows)
{
    // Only the length is checked: oldRows must name each row once, because the rows are moved out
    // of m_rows. With {2, 0, 1} old row 2 comes first and newRowOf becomes {1, 2, 0}.
    if (oldRows.size() != m_rows.size())
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Read after the signal, since a selection model makes persistent indexes of its ranges in
    // answer to it.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> newRowOf(m_rows.size());
    std::vector<Row> sorted;
    sorted.reserve(m_rows.size());
    for (size_t i = 0; i < oldRows.size(); ++i) {
        sorted.push_back(std::move(m_rows[size_t(oldRows[i])]));
        newRowOf[size_t(oldRows[i])] = int(i);
    }
    m_rows = std::move(sorted);
    Reindex();
    QModelIndexList after;
    for (const QModelIndex& i : before)
        after << index(newRowOf[size_t(i.row())], i.column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
