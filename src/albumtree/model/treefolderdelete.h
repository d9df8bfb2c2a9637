#pragma once
// The delete command of the album tree and its Delete key: a folder node's
// folder goes to the bin with the album's items in it and below it; an album
// node's registration is removed instead; the group nodes and the search
// results refuse. The tree owns it and runs it from its menu and keys.
class CDesktopTreeCtrl;
class CTreeExpandGuard;
class QTreeWidgetItem;

class CTreeFolderDelete
{
public:
    // expandGuard is the tree's: the parent a delete leaves empty is collapsed
    // without the tree loading it again.
    CTreeFolderDelete(CDesktopTreeCtrl& tree, CTreeExpandGuard& expandGuard);

    // The delete command on the command node.
    void OnDeleteFolder();
    // The Delete key on the selected node, unless a drag is under way: the
    // delete command runs once the key's events are over; a node that cannot
    // be deleted says so.
    void OnDeleteKey();
    // Deletes a folder node's folder: into the bin after the shell's question,
    // then the album's items of that folder and of every folder below it (with
    // their kept first versions), the node, and the rows of folders gone from
    // the disk. A folder reached through a link, or outside the album's root,
    // is refused; a "no" changes nothing.
    void DeleteFolderNode(QTreeWidgetItem* item);

private:
    CDesktopTreeCtrl& m_tree;
    CTreeExpandGuard& m_expandGuard;
};
