#pragma once
// The album tree until the tree control exists: every selection goes through the
// desktop manager and redisplays the main view; the registered albums are read
// from and written to the profile ("Browser": LocalDesktopPath0 ... and the
// other numbered values of each kind, the list ending at the first empty path).
#include "store/records/records.h"
#include "store/services/mainframe.h"

#include <QList>

class CDesktopTreeSubstitute : public IDesktopTree
{
public:
    explicit CDesktopTreeSubstitute(IMainView& view);

    void SyncFolderNodes() override { }
    int CreateSubfolder(QString& name, bool numbering) override;
    int SelectFolderByPath(const QString& path) override;
    int SelectWritableAlbum(int noRemovable) override;
    void BuildAlbumTree(bool reloadRegistrations, bool renewBackups) override;
    int SelectPath(const QString& path) override;
    int SelectRemovableFolder(quint32 serial, const QString& pathInAlbum) override;
    void SaveDesktopEntries() override;
    // A node of kind 32768, selected as a tree selects it: only when it is not
    // selected already.
    void SelectSearchResults() override;
    // Each node the substitute selected has a handle: its place in the list of
    // them, from 1.
    void GetNodeData(TreeNode node, int* kind, int* number) override;
    int ResolveNode(TreeNode node, ResolvedNode* out) override;
    // The substitute shows no removable album nodes whose texts could change.
    void RefreshRemovableAlbums() override { }
    void RelabelRemovableAlbums() override { }
    // The handle of the node selected last, 0 before any.
    TreeNode SelectedTreeNode() const { return m_selectedHandle; }

    // The last node made current by CreateSubfolder's caller's selection: the
    // tree's selected node.
    FolderData SelectedNode() const { return m_selected; }

protected:
    // After every selection the substitute made (the folder's items are shown).
    virtual void AfterSelection() { }

private:
    // Opens the album when needed and selects the node at the path inside it.
    int selectInAlbum(int kind, int number, const QString& relative);
    int selectByPath(const QString& path, int albumKind);

    IMainView& m_view;
    FolderData m_selected;
    QList<FolderData> m_nodes;
    TreeNode m_selectedHandle = 0;
};

// Whether the current folder lies in a registered local, network or removable
// album whose registration is not read-only.
bool IsCurrentAlbumWritable();

// Writes the registered albums of the three kinds to the profile.
void WriteDesktopEntries();
