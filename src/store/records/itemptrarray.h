#pragma once
// The displayed folder's items (g_ItemArray) as one observable list: entries by
// index as every caller has always used them, a lookup from an item number to
// its index, and one way to change the list that tells its observers through
// the list-model signals. The views, the browser context and the preview follow
// those signals, so an edit that changes, removes, inserts or reorders entries
// here reaches every view without the folder being read again.
//
// Changing an entry in place through GetAt is allowed; the editor then calls
// EntryChanged (or ItemChanged) so that observers learn of it.
#include "store/records/records.h"

#include <QAbstractListModel>
#include <QHash>
#include <memory>
#include <vector>

class CItemPtrArray : public QAbstractListModel
{
    Q_OBJECT
public:
    // Roles beyond the display text (title and extension).
    enum Role {
        ItemNoRole = Qt::UserRole + 1,
        ItemTypeRole,
        FolderNoRole,
        CommentRole,
        // Not a value: named in a change when the entry's picture changed too.
        ThumbnailRole,
    };

    explicit CItemPtrArray(QObject* parent = nullptr);
    ~CItemPtrArray() override;

    qsizetype GetSize() const { return qsizetype(m_items.size()); }
    // The entry of a slot; null for an empty slot or an index out of range.
    ItemEntry* GetAt(qsizetype index) const
    {
        return index >= 0 && index < GetSize() ? m_items[size_t(index)].get() : nullptr;
    }

    // Puts the entry into the slot. Inside the array the old entry is replaced
    // (a change); at or past the end the array grows (an insertion, empty slots
    // included). A negative index is refused (false).
    bool SetAtGrow(qsizetype index, std::unique_ptr<ItemEntry> entry);
    // Inserts the entry before the slot (at the end for GetSize()); false for an
    // index out of 0..GetSize().
    bool InsertAt(qsizetype index, std::unique_ptr<ItemEntry> entry);
    // Appends the entries at the end, told as one insertion (a folder listed a
    // part at a time takes the rest of its entries so).
    void AppendEntries(std::vector<std::unique_ptr<ItemEntry>> entries);
    // Destroys the entry of the slot and removes the slot; an index out of range
    // changes nothing.
    void RemoveAt(qsizetype index);
    // Removes the slots of the indices (any order, duplicates and indices out of
    // range ignored), one removal per run of neighbouring slots, from the last.
    void RemoveIndices(const std::vector<int>& indices);
    // Destroys every entry (a reset).
    void RemoveAll();
    // Puts the entries in a new order, given as the old index of each new slot;
    // false (nothing changed) unless it is a permutation of every slot.
    bool Reorder(const std::vector<int>& order);

    // The entry of the slot changed in place; with ThumbnailRole among the
    // roles its picture changed as well. No roles: anything may have changed.
    void EntryChanged(qsizetype index, const QList<int>& roles = {});
    // The entries that show this item (or the stack of it) changed in place;
    // false when none does.
    bool ItemChanged(qint32 itemNo, const QList<int>& roles = {});

    // The index of the first entry whose item has that number, -1 when none.
    int IndexOfItemNo(qint32 itemNo) const;
    // The indices of the items, in the given order; numbers not shown are left out.
    std::vector<int> IndicesOfItemNos(const QList<qint32>& itemNos) const;
    // How often the number table behind the lookups was built from the whole
    // list: each build walks every entry.
    qint64 TableBuilds() const { return m_nTableBuilds; }

    // Loading a folder: BeginLoad empties the list, the entries are then
    // appended with SetAtGrow without a signal each, and EndLoad tells observers
    // that the list was replaced. Loads do not nest.
    void BeginLoad();
    void EndLoad();
    bool IsLoading() const { return m_bLoading; }

    // QAbstractListModel
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    // After Reorder: the old index of each new slot (the layout signals carry no
    // order, and views that keep their own per-entry cells need it).
    void entriesReordered(const std::vector<int>& order);

private:
    void Invalidate() { m_bHashDirty = true; }
    void RebuildHash() const;
    // The table follows a removal of the slots first..last instead of being
    // built again: a scattered removal tells the views one run at a time, and
    // the views look the current item up after each run.
    void NoteRemoved(int first, int last);
    // The index the table gives the number (its first entry), -1 when the
    // table has none for it; read as is, without building the table.
    int TableIndexOf(qint32 itemNo) const;

    // The slots removed since the table was built, as runs of the indices
    // they had then: sorted, apart from each other. An index in the table is
    // one of that time; the runs below it say how far it moved down.
    struct GoneRun {
        int first = 0;
        int last = 0;
    };
    // More runs than this and the table is built again at its next use: each
    // lookup walks the runs.
    static constexpr size_t kMaxGoneRuns = 64;

    std::vector<std::unique_ptr<ItemEntry>> m_items;
    mutable QHash<qint32, int> m_indexOf;
    mutable std::vector<GoneRun> m_goneRuns;
    mutable bool m_bHashDirty = true;
    mutable qint64 m_nTableBuilds = 0;
    bool m_bLoading = false;
};
