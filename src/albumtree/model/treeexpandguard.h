#pragma once
// The tree expands and collapses nodes of its own accord: a node shown with
// its children, the parent a deleted folder leaves empty. An expansion by the
// user loads the node's children from the disk first; one made by the tree
// must not, as it either has loaded them already or is taking the node's
// last child away. The tree and its parts that change nodes share this guard.
#include <QTreeWidgetItem>

class CTreeExpandGuard
{
public:
    // Expands or collapses the node with the user's loading held back.
    void SetExpanded(QTreeWidgetItem* item, bool expanded)
    {
        m_active = true;
        item->setExpanded(expanded);
        m_active = false;
    }
    // true while the tree itself expands or collapses a node.
    bool IsActive() const { return m_active; }

private:
    bool m_active = false;
};
