/*
 * Lets the list view start commands, renames and drags and report its selection through an
 * interface, so it needs no knowledge of the pane's class.
 */
#pragma once
// The data pane as its list view sees it.
#include "browser/listpane/datalistowner.h"

class CDataShowPane;

class CDataPaneListOwner final : public IDataListOwner
{
public:
    explicit CDataPaneListOwner(CDataShowPane& pane)
        : m_pane(pane)
    {
    }
    void RunItemCommand(int id, int index) override;
    void SetMenuItem(int index) override;
    void PostViewCommand(int id) override;
    void OpenItemWithPassword(int index) override;
    int RenameItem(int index, const QString& newText, const QString& oldText) override;
    void StartItemDrag(const QPixmap& image, const QPoint& hotSpot) override;
    void LoadModeAccelerators(int editingState) override;
    void SelectionChanged(const std::vector<int>& indices) override;
    void CurrentItemChanged(int index) override;

private:
    // Not owned: the pane owns this object and deletes the list first, so no list call meets a
    // dead owner.
    CDataShowPane& m_pane;
};
