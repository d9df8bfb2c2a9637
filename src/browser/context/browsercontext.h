#pragma once
// What the browser is looking at: the album node whose items are shown, the
// selected items and the current item (the one the preview and the status bar
// show). The selection is one QItemSelectionModel over the item list: the
// thumbnail and list views draw it and write to it, and every command counts
// from it, so what a command acts on is what the views show selected. The
// preview, the status bar and the command enabling follow the change signals
// instead of being called by the view the user clicked.
//
// The context follows the item list: the selection is kept by the list's
// persistent indices, so a removal, an insertion or a reordering of the entries
// moves it along, and a current item whose entry was removed is no longer
// current.
#include "browser/operations/itemchanges.h"
#include "store/records/records.h"

#include <QItemSelectionModel>
#include <QList>
#include <QObject>
#include <vector>

class CItemPtrArray;

// What becomes of the current item when a command's changes are applied.
enum class CurrentAfter {
    // The current item stays; its entry changed in place is shown as it is now.
    Follow,
    // The command let go of the current item's file (a video closed, a file
    // rewritten): it is read again.
    ShownAgain,
    // As ShownAgain; with no current item the first entry is shown.
    ShownAgainOrFirst,
    // The last item the changes name as changed becomes current and is read again.
    LastChanged,
};

class CBrowserContext : public QObject
{
    Q_OBJECT
public:
    explicit CBrowserContext(CItemPtrArray& items, QObject* parent = nullptr);
    ~CBrowserContext() override;

    CItemPtrArray& Items() const { return m_items; }

    // ---- the album node shown ----
    const FolderData& CurrentNode() const { return m_node; }
    void SetCurrentNode(const FolderData& node);

    // ---- the selection ----
    // The model the views draw and write; its model is Items().
    QItemSelectionModel& Selection() const { return *m_selection; }
    // The selected indices in the order they were selected (a view that needs
    // its own order sorts them), and their item numbers in the same order.
    std::vector<int> SelectedIndices() const;
    QList<qint32> SelectedItemNos() const;
    int SelectedCount() const;
    bool IsSelected(int index) const;
    // Replaces the selection; indices out of range are left out. A selection
    // equal to the one held tells nobody.
    void SetSelection(const std::vector<int>& indices);
    // Adds the indices to the selection, or takes them out of it.
    void Select(const std::vector<int>& indices, bool selected = true);
    void Select(int index, bool selected) { Select(std::vector<int>{index}, selected); }
    void SelectAll();
    void ClearSelection();

    // ---- the current item ----
    // Its index now (looked up by its number), -1 when there is none.
    int CurrentIndex() const;
    qint32 CurrentItemNo() const { return m_currentNo; }
    // Makes the entry at the index the current item, or none for a negative
    // index; an index past the end takes the first entry, as the preview does.
    // Each call is told to the followers, the same item too: choosing the item
    // again shows it again (with reload, its file is read again).
    void SetCurrentItem(int index, bool reload = false);
    // The item becomes current and its file is read (a new item, or one whose
    // file a command let go of or rewrote); nothing when the list does not
    // show it.
    void ShowItem(qint32 itemNo);

    // ---- the item a context menu was opened for ----
    // A list or cell menu's commands that act on one item act on it (the
    // cell's own item, or the one picture selected), not on the focused one.
    // Kept by number; -1 when it is no longer shown.
    int MenuItemIndex() const;
    void SetMenuItem(int index);

    // ---- the items ----
    // An item command's result: the list takes the changed rows, loses the
    // removed entries and appends the inserted ones; the views follow the list
    // and are arranged as the changes say (at the places they give, or by the
    // sort in force). The context then chooses the current item: a current
    // item the changes removed gives way to the first entry, as a reload of the
    // folder would show; otherwise as `after` says.
    void Apply(const ItemChanges& changes, CurrentAfter after = CurrentAfter::Follow);
    // The current item is told again with its file to be read again (nothing
    // without one): a command let go of it, or rewrote it.
    void ShowCurrentAgain();

signals:
    void nodeChanged(const FolderData& node);
    // The selected items changed, or their indices moved with the list.
    void selectionChanged();
    // index -1 (and number 0): no current item.
    void currentItemChanged(int index, qint32 itemNo, bool reload);
    // Apply added or removed entries: the views order and count them again,
    // keeping the places the changes give.
    void entriesAddedOrRemoved(const ItemChanges& changes);

private:
    QItemSelection RowsOf(const std::vector<int>& indices) const;
    // Tells the followers when the selected items or their indices differ from
    // what they were last told.
    void TellSelection();
    // The entries moved or went: a current item that went is current no more.
    void FollowItems(bool dropGoneCurrent);

    CItemPtrArray& m_items;
    QItemSelectionModel* m_selection = nullptr;
    FolderData m_node;
    // What the followers were last told.
    std::vector<int> m_toldIndices;
    QList<qint32> m_toldNos;
    // Between a removal's announcement and its end the selection model drops
    // the rows that go; the followers hear of it once, after the removal.
    bool m_bRemoving = false;
    // While Apply runs, a current item that goes is not told as gone: Apply
    // chooses its successor and tells that once.
    bool m_bApplying = false;
    qint32 m_currentNo = 0;
    qint32 m_menuItemNo = 0;
};
