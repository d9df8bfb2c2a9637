#pragma once
// What the browser is looking at: the album node whose items are shown, the
// selected items and the current item (the one the preview and the status bar
// show). The thumbnail and list views write the selection and the current item
// here; the preview, the status bar and the command enabling follow the change
// signals instead of being called by the view the user clicked.
//
// The context follows the item list: indices are kept by item number, so a
// removal, an insertion or a reordering of the entries moves them along, and a
// current item whose entry was removed is no longer current.
#include "store/records/records.h"

#include <QList>
#include <QObject>
#include <vector>

class CItemPtrArray;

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

    // ---- the selection, in the order of the view that wrote it ----
    const std::vector<int>& SelectedIndices() const { return m_selected; }
    const QList<qint32>& SelectedItemNos() const { return m_selectedNos; }
    int SelectedCount() const { return int(m_selected.size()); }
    // Indices out of range are left out; a selection equal to the one held
    // tells nobody.
    void SetSelection(const std::vector<int>& indices);

    // ---- the current item ----
    // Its index now (looked up by its number), -1 when there is none.
    int CurrentIndex() const;
    qint32 CurrentItemNo() const { return m_currentNo; }
    // Makes the entry at the index the current item, or none for a negative
    // index; an index past the end takes the first entry, as the preview does.
    // Each call is told to the followers, the same item too: choosing the item
    // again shows it again (with reload, its file is read again).
    void SetCurrentItem(int index, bool reload = false);

signals:
    void nodeChanged(const FolderData& node);
    void selectionChanged();
    // index -1 (and number 0): no current item.
    void currentItemChanged(int index, qint32 itemNo, bool reload);

private:
    // The entries moved or went: the selection's indices follow their numbers,
    // and a current item that went is current no more.
    void FollowItems(bool dropGoneCurrent);

    CItemPtrArray& m_items;
    FolderData m_node;
    std::vector<int> m_selected;
    QList<qint32> m_selectedNos;
    qint32 m_currentNo = 0;
};
