#pragma once
// What the data pane keeps across a reload of its items: the selection (the
// selected items and the focused one, by item number) saved before and put back
// after, and the item opened in the viewer, whose index the viewer asks for
// while the list changes under it. The data pane owns it.
#include <QtGlobal>
#include <vector>

class CDataShowPane;

class CSavedSelection
{
public:
    explicit CSavedSelection(CDataShowPane& pane);

    // Saves the selected items and the focused one; their count.
    int SaveSelection();
    // Selects the saved items again in the thumbnail view (the focus with
    // them) and forgets them.
    void RestoreSelection();
    void FreeSavedSelection();
    // The item at the index is the one opened in the viewer.
    void SetOpenedItemNo(int index);
    // The opened item's index now; -1 when it is not shown.
    int GetOpenedItemIndex() const;

private:
    CDataShowPane& m_pane;
    std::vector<int> m_savedIndices;
    std::vector<qint32> m_savedItemNos;
    int m_nSavedCount = 0;
    qint32 m_nSavedFocusNo = 0; // the item number of the focused cell, 0 for none
    qint32 m_nOpenedItemNo = 0;
};
