#pragma once
// The tree's commands on an album's registration: the removal of a
// registration (its database and side data too, when the user says so) and
// the properties of an album or folder. The tree owns it and runs it from its
// menu and keys.
class CDesktopTreeCtrl;
class QTreeWidgetItem;

class CTreeRegistrations
{
public:
    explicit CTreeRegistrations(CDesktopTreeCtrl& tree);

    // Removes the registration of the album at the node (kind 274 or 322, its
    // number) after asking; a second question decides whether its database and
    // side data go too. The album's own folders and files always stay.
    void RemoveAlbumRegistration(QTreeWidgetItem* item, int kind, int number);
    // The size and contents of the command node's album or folder, shown in the
    // album property dialog; nothing for other nodes.
    void OnAlbumProperties();

private:
    CDesktopTreeCtrl& m_tree;
};
