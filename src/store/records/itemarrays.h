#pragma once
// The owning pointer arrays of item records: plain item records
// (CItemDataPtrArray), and the displayed folder's entries (CItemPtrArray, the
// desktop manager's g_ItemArray), which are an observable model of their own in
// itemptrarray.h. An array owns its elements: removing a slot or the whole
// array destroys them. Slots may be empty (null); the destroying members skip
// them.
#include "store/records/itemptrarray.h"
#include "store/records/records.h"

#include <memory>
#include <vector>

template <class T> class COwningPtrArray
{
public:
    COwningPtrArray() = default;
    COwningPtrArray(const COwningPtrArray&) = delete;
    COwningPtrArray& operator=(const COwningPtrArray&) = delete;
    ~COwningPtrArray() { RemoveAll(); }

    qsizetype GetSize() const { return qsizetype(m_items.size()); }

    // The element of a slot; null for an empty slot or an index out of range.
    T* GetAt(qsizetype index) const
    {
        return index >= 0 && index < GetSize() ? m_items[size_t(index)].get() : nullptr;
    }
    // The slot itself; the index must lie from 0 to the size minus 1.
    std::unique_ptr<T>& ElementAt(qsizetype index) { return m_items.at(size_t(index)); }

    // Puts the element into the slot, growing the array with empty slots as
    // needed; an element already in the slot is destroyed. Appending is
    // SetAtGrow(GetSize(), element). A negative index is refused (false).
    bool SetAtGrow(qsizetype index, std::unique_ptr<T> element)
    {
        if (index < 0)
            return false;
        if (index >= GetSize())
            m_items.resize(size_t(index) + 1);
        m_items[size_t(index)] = std::move(element);
        return true;
    }

    // Destroys the element of the slot and removes the slot; the others keep
    // their order. An index out of range changes nothing.
    void RemoveAt(qsizetype index)
    {
        if (index >= 0 && index < GetSize())
            m_items.erase(m_items.begin() + index);
    }

    // Destroys every element; the size becomes 0.
    void RemoveAll() { m_items.clear(); }

private:
    std::vector<std::unique_ptr<T>> m_items;
};

class CItemDataPtrArray : public COwningPtrArray<ItemData>
{
};
