#pragma once
// The tree's backup commands: an album backed up into one backup file, a
// backup restored into a folder that then becomes a registered album, and an
// album staged for a CD or DVD. The tree owns it; its menu and the left pane's
// commands run it on the tree's command node or on the current album.
class CDesktopTreeCtrl;
class QString;

class CTreeAlbumBackup
{
public:
    explicit CTreeAlbumBackup(CDesktopTreeCtrl& tree);

    // Backs up the album of the command node (a local or removable album node).
    void OnBackupAlbum();
    // Backs up the current album while its album node is selected.
    void OnBackup();
    // Whether the backup of the current album applies: an album node of a local
    // or removable album is selected.
    static bool CanBackup();
    // The restore of the context menu: OnRestore, once the menu has gone.
    void OnRestoreAlbum();
    // Restores a backup into a folder and registers that folder as an album.
    void OnRestore();
    // Stages the album of the command node for a CD or DVD and hands it on.
    void OnWriteAlbumDisc();

private:
    void BackupAlbum(int kind, int number);
    static bool IsRegisteredAlbumFolder(const QString& target);

    CDesktopTreeCtrl& m_tree;
};
