#pragma once
// The folder drag inside the album tree: a sub-folder dragged onto another
// folder of the same album moves there, on the disk first, then in the stored
// paths of it and of every folder below it, then in the nodes. It also holds
// the tree's drop target for items and files and the scroll pacing that drop
// target shares. The tree owns it; points are in viewport coordinates.
#include "store/services/mainframe.h"

#include <QPoint>

class CDesktopTreeCtrl;
class CDesktopTreeDropTarget;
class QLabel;
class QTimer;
class QTreeWidgetItem;

class CTreeFolderDrag
{
public:
    // Watches the tree's mouse and keys for a folder's drag.
    explicit CTreeFolderDrag(CDesktopTreeCtrl& tree);

    // The dragged folder becomes the command node; dropped on another folder
    // of its album it moves there.
    void OnBeginDrag(QTreeWidgetItem* item, const QPoint& point);
    void OnMouseMove(const QPoint& point);
    void OnLButtonUp(const QPoint& point);
    // Ends a folder drag without moving anything (Escape, a lost mouse).
    void CancelFolderDrag();
    bool IsDragging() const { return m_bDragging; }

    // The tree's drop target for items and files.
    CDesktopTreeDropTarget* DropTargetObject() const { return m_pDropTarget; }
    // A drag scrolls the tree by one line at most every 300 ms.
    void StartScrollTimer();
    void StopScrollTimer();
    bool IsScrollPermitted() const { return m_bScrollPermitted; }

private:
    CDesktopTreeCtrl& m_tree;
    CDesktopTreeDropTarget* m_pDropTarget = nullptr; // a child of the tree
    QTimer* m_pScrollTimer = nullptr;
    QLabel* m_pDragImage = nullptr; // the dragged folder's picture, while dragging
    TreeNode m_hDragOver = 0; // the node last under the pointer in a folder drag
    bool m_bDragging = false;
    bool m_bScrollPermitted = true;
};
