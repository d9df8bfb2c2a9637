#pragma once
// What the list view of the data pane needs of the pane around it.
#include <QPixmap>
#include <QPoint>
#include <QString>
#include <vector>

class IDataListOwner
{
public:
    virtual ~IDataListOwner() = default;
    // The item command of the list's menu or key (its command id) on the row
    // of that index, or on the selection (-1); it runs from the event loop.
    virtual void RunItemCommand(int id, int index) = 0;
    // The row menu opens for the item of that index: its commands that take
    // one item take it.
    virtual void SetMenuItem(int index) { (void)index; }
    // A command of the main view (the display modes), posted.
    virtual void PostViewCommand(int id) = 0;
    // Opens the item (asking for the password of an encrypted one).
    virtual void OpenItemWithPassword(int index) = 0;
    // The title change at the end of a label edit; 0 done, else a code whose
    // message the list shows (GetRenameMessage).
    virtual int RenameItem(int index, const QString& newText, const QString& oldText) = 0;
    // Drags the selected items, the image following the pointer held at that
    // point of it.
    virtual void StartItemDrag(const QPixmap& image, const QPoint& hotSpot) = 0;
    // The frame's keys while a text is edited (1) and again after (0).
    virtual void LoadModeAccelerators(int editingState) = 0;
    // The user changed the selected rows (their indices in list order) or moved
    // to the row of another item.
    virtual void SelectionChanged(const std::vector<int>& indices) { (void)indices; }
    virtual void CurrentItemChanged(int index) { (void)index; }
};
