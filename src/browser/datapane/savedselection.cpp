#include "browser/datapane/savedselection.h"

#include "browser/context/browsercontext.h"
#include "browser/datapane/datashowpane.h"
#include "browser/thumbpane/datathumbwnd.h"
#include "browser/thumbpane/thumbcell.h"
#include "store/records/itemptrarray.h"

#include <algorithm>

CSavedSelection::CSavedSelection(CDataShowPane& pane)
    : m_pane(pane)
{
}

int CSavedSelection::SaveSelection()
{
    const CItemPtrArray& items = m_pane.Context().Items();
    const int size = int(items.GetSize());
    m_savedIndices.assign(size_t(std::max(1, size)), -1);
    const int count = m_pane.GetSelectedIndices(m_savedIndices.data(), size);
    m_nSavedCount = std::max(0, count);
    m_savedItemNos.assign(size_t(m_nSavedCount), 0);
    for (int i = 0; i < m_nSavedCount; ++i)
        if (const ItemEntry* e = items.GetAt(m_savedIndices[size_t(i)]))
            m_savedItemNos[size_t(i)] = e->Item.ItemNo;
    const ItemEntry* focused = items.GetAt(m_pane.GetFocusedIndex());
    m_nSavedFocusNo = focused ? focused->Item.ItemNo : 0;
    return m_nSavedCount;
}

void CSavedSelection::RestoreSelection()
{
    if (m_nSavedCount >= 1 && m_pane.IsThumbnailViewActive()) {
        // The commands of one item act on the focused cell: a reload forgets
        // it, so it comes back with the selection (the one that had it, else
        // the first selected), or those commands would do nothing until the
        // user clicks the picture again.
        const CItemPtrArray& items = m_pane.Context().Items();
        CDataThumbWnd* thumbs = m_pane.ThumbWnd();
        int focus = -1;
        // By the list's number index: a reload after selecting all of a big
        // folder would otherwise walk the list once per selected item.
        for (qint32 no : m_savedItemNos) {
            const int i = items.IndexOfItemNo(no);
            if (CThumbCell* cell = i >= 0 ? thumbs->Cell(i) : nullptr) {
                cell->SetSelected(true);
                if (focus < 0 || no == m_nSavedFocusNo)
                    focus = i;
            }
        }
        if (thumbs->Input().FocusIndex() < 0 && focus >= 0)
            thumbs->Input().SetFocusIndex(focus);
    }
    FreeSavedSelection();
}

void CSavedSelection::FreeSavedSelection()
{
    m_savedIndices.clear();
    m_savedItemNos.clear();
    m_nSavedCount = 0;
    m_nSavedFocusNo = 0;
}

void CSavedSelection::SetOpenedItemNo(int index)
{
    if (const ItemEntry* e = m_pane.Context().Items().GetAt(index))
        m_nOpenedItemNo = e->Item.ItemNo;
}

int CSavedSelection::GetOpenedItemIndex() const
{
    return m_pane.Context().Items().IndexOfItemNo(m_nOpenedItemNo);
}
