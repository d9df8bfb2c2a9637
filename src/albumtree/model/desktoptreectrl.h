#pragma once
// The album tree: the group nodes "アルバム" and "リムーバブル", the registered
// albums under them, each album's folder tree below it, and "検索結果". Every
// node carries 32 bits of data: the node kind in the low 16 bits and, for an
// album node, the album's number within its kind in the high 16 bits. Folder
// nodes are made only when their parent is expanded, and their texts are the
// folders' names on disk, so a node's path is the texts on the way up.
//
// Selecting a node is the only way the tree opens an album: the selection goes
// out as selectionChanged, which the main view answers by opening the node's
// album and showing its items.
#include "albumtree/model/nodeimages.h"
#include "albumtree/model/treeexpandguard.h"
#include "store/records/records.h"
#include "store/services/mainframe.h"

#include <QHash>
#include <QTreeWidget>
#include <memory>

class CdbDatabase;
class IBrowserFrame;
class IItemBrowser;
class CTreeAlbumBackup;
class CTreeFolderCrypt;
class CTreeFolderDelete;
class CTreeFolderDrag;
class CTreeFolderEdits;
class CTreeLabelEdit;
class CTreeRegistrations;
class QMenu;

// Makes the folder name inside parentDir (with a trailing "/") on disk: with
// numbering a taken name becomes "name (2)", "name (3)"...; without it an
// existing folder of that name is taken as it is. name is set to the name
// used. false, after the message, when no folder could be made; also for a
// name that is not one plain folder name. The album's row and the tree's node
// are left to the caller.
bool MakeSubfolderOnDisk(const QString& parentDir, QString& name, bool numbering);

class CDesktopTreeCtrl : public QTreeWidget, public IDesktopTree
{
    Q_OBJECT
public:
    explicit CDesktopTreeCtrl(QWidget* parent = nullptr);
    ~CDesktopTreeCtrl() override;

    // What a node stands for.
    struct NodeInfo {
        int albumKind = 0; // 274, 290 or 322
        int number = 0; // the album's number within its kind
        DesktopEntry* entry = nullptr;
        int nodeKind = 0;
        QString albumDir; // the album's folder (a removable album's medium is found by its serial)
        QString subPath; // the folder below the album, "/" between parts; empty for the album

        // The node's own folder record, as the desktop manager finds its disk
        // path: an album node with its medium, label and write state; a folder
        // node by its path below the album.
        FolderData Record() const;
    };

    // ---- IDesktopTree ----
    void GetNodeData(TreeNode node, int* kind, int* number) override;
    int ResolveNode(TreeNode node, ResolvedNode* out) override;
    void RefreshRemovableAlbums() override;
    void RelabelRemovableAlbums() override;
    void SyncFolderNodes() override;
    // Below the selected node, which becomes the command node.
    int CreateSubfolder(QString& name, bool numbering) override;
    int SelectFolderByPath(const QString& path) override;
    int SelectWritableAlbum(int noRemovable) override;
    void BuildAlbumTree(bool reloadRegistrations, bool renewBackups) override;
    int SelectPath(const QString& path) override;
    int SelectRemovableFolder(quint32 serial, const QString& pathInAlbum) override;
    void SaveDesktopEntries() override;
    void SelectSearchResults() override;
    std::vector<TreeNode> ChildNodes(TreeNode node) override;
    bool SelectNode(TreeNode node) override;

    // ---- nodes ----
    TreeNode HandleOf(const QTreeWidgetItem* item) const;
    // Null for a handle of a node that is gone.
    QTreeWidgetItem* ItemOf(TreeNode node) const;
    quint32 GetNodeData(const QTreeWidgetItem* item) const;
    QString GetNodeText(const QTreeWidgetItem* item) const;
    bool GetNodeChildren(const QTreeWidgetItem* item) const;
    void SetNodeChildren(QTreeWidgetItem* item, bool hasChildren);
    // The image index a node shows (normal or selected).
    int NodeImage(const QTreeWidgetItem* item, bool selected) const;

    // Adds a node under parent (null: the top level, at the end; elsewhere sorted
    // by text) and returns it; unless noDuplicateCheck, a child of the same text
    // (compared exactly, as the file system compares names) is returned instead.
    // Null for an image kind outside 1 to 11.
    QTreeWidgetItem* InsertNode(QTreeWidgetItem* parent, const QString& text, int imageKind, int colour,
        quint32 data, bool noDuplicateCheck);
    // 0 for a node of a registered album; 2 for a group node, the search results
    // or any other kind; 3 when the album number has no registration.
    int ResolveNode(const QTreeWidgetItem* item, NodeInfo* out) const;
    // The folder on disk of an album or folder node of a local or network
    // album; empty for other nodes (a removable album's node: its label).
    QString NodeDiskPath(const QTreeWidgetItem* item) const;
    // The child flag from the disk, or for a removable album from its database.
    void UpdateChildFlag(QTreeWidgetItem* item);
    // Adds the node's missing child folders: 0, or -1 (no album), -3 (the folder
    // cannot be listed), -4 (the album's database cannot be opened), -5 (the
    // folders cannot be registered).
    int ExpandFolderNode(QTreeWidgetItem* item);
    // Loads the node's children, then shows them.
    void ExpandNode(QTreeWidgetItem* item);
    // Adds and selects the node of a newly registered album; true when there is no
    // group node of the kind.
    bool AddAlbumNode(int kind, int number);
    // Album number `removed` of the kind is gone: the nodes after it move down.
    void RenumberAlbumNodes(int kind, int removed);

    // ---- selection services ----
    // The album node of the local (network for "//") album whose folder holds the
    // path; the path becomes the part below the album folder. false on success.
    bool FindAlbumNodeForPath(QString& path, QTreeWidgetItem** node);
    // Walks down the sub-path from the node, loading children on the way, and
    // selects the folder: 0, or 1 when a folder on the way has no node.
    int SelectSubPath(QTreeWidgetItem* item, const QString& subPath);
    int SelectFolderNode(int kind, int number, const QString& subPath);

    // The node the folder commands act on.
    QTreeWidgetItem* CommandNode() const { return ItemOf(m_hCommandNode); }
    void SetCommandNode(QTreeWidgetItem* item) { m_hCommandNode = HandleOf(item); }

    // The label of a local album: its folder, with the documents folder shown as
    // "マイ ドキュメント".
    static QString LocalAlbumLabel(const QString& folder);
    // The node's pictures (normal and selected) for an image kind 1 to 11 and a
    // colour 0 to 8.
    void SetNodeImages(QTreeWidgetItem* item, int imageKind, int colour);
    // Gives a node a new text and moves it to its sorted place among its
    // siblings, keeping the selection and what was expanded, without telling
    // anyone the selection moved.
    void SetNodeTextSorted(QTreeWidgetItem* item, const QString& text);

    // ---- context menu ----

    // The commands of the context menu.
    enum TreeCommand : int {
        ID_NEW_FOLDER = 32778,
        ID_DELETE_FOLDER = 32779,
        ID_FOLDER_COLOR = 32864,
        ID_RENAME_FOLDER = 32867,
        ID_ENCRYPT_FOLDER = 32888,
        ID_DECRYPT_FOLDER = 32889,
        ID_DISTRIBUTE = 32906,
        ID_WRITE_ALBUM_DISC = 32982,
        ID_PROPERTIES = 32987,
        ID_BACKUP = 33001,
        ID_RESTORE = 33002,
    };
    // Runs one of the tree's commands on the command node; false for an id that
    // is not one of them.
    bool OnCommand(int id);
    // The context menu of a node with its entries named and greyed for it, each
    // action carrying its command id as data; null when the node gets none.
    std::unique_ptr<QMenu> BuildContextMenu(QTreeWidgetItem* node);
    // A right click at that point of the viewport: the node there becomes the
    // command node and its menu is run.
    void OnRClick(const QPoint& pos);
    // The node drawn as drop target (null: none).
    void SelectDropTarget(QTreeWidgetItem* item);
    QTreeWidgetItem* DropTarget() const { return ItemOf(m_hDropTarget); }
    bool IsDropTarget(const QModelIndex& index) const;

    // ---- folder commands ----

    void OnDistributeByDate();

    // ---- the tree's parts, each with the state of its concern ----
    // The folder drag, the drop target for items and files and their scroll
    // pacing; the folders' encryption; the backup, restore and disc commands;
    // the removal of a registration and the properties; the new folder, the
    // rename and the colour of a folder; the in-place edit of a folder's
    // name; the delete command and key.
    CTreeFolderDrag& FolderDrag() { return *m_drag; }
    CTreeFolderCrypt& FolderCrypt() { return *m_crypt; }
    CTreeAlbumBackup& Backup() { return *m_backup; }
    CTreeRegistrations& Registrations() { return *m_registrations; }
    CTreeFolderEdits& FolderEdits() { return *m_edits; }
    CTreeLabelEdit& LabelEdit() { return *m_labelEdit; }
    CTreeFolderDelete& FolderDelete() { return *m_delete; }

    // The browser beside the tree and the frame around them, handed in by the
    // pane that holds the tree: the tree's work on folders lets the browser's
    // preview go of its file and shows its video again, and a long album
    // command serves the frame's requests that came meanwhile. A tree standing
    // alone has neither.
    void SetBrowser(IItemBrowser* browser, IBrowserFrame* frame)
    {
        m_browser = browser;
        m_frame = frame;
    }
    IItemBrowser* Browser() const { return m_browser; }
    IBrowserFrame* Frame() const { return m_frame; }

signals:
    // The selected node changed (0: none).
    void selectionChanged(TreeNode node);
    // The folder check of the main view is off around a selection the tree makes
    // itself.
    void folderCheckChanged(bool on);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void drawRow(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void onItemExpanded(QTreeWidgetItem* item);
    void onCurrentItemChanged(QTreeWidgetItem* current);
    QTreeWidgetItem* topLevelOfKind(int kind) const;
    QTreeWidgetItem* albumChild(QTreeWidgetItem* group, int kind, int number) const;
    class NodeItem;
    // A node item going away, however it is deleted.
    void forget(TreeNode handle);
    QList<QTreeWidgetItem*> visibleNodes() const;
    int albumColour(int kind, int number, const DesktopEntry& entry) const;
    // A node that belongs to no parent yet; null for an image kind outside 1 to 11.
    QTreeWidgetItem* makeNode(const QString& text, int imageKind, int colour, quint32 data);
    int expandLocal(QTreeWidgetItem* item, const NodeInfo& info);
    // A folder node's expand button is decided when the node comes into sight
    // or is asked about, not when its parent is read: that would look into
    // every sibling. shownKind is the album kind its sub-folders' names are
    // tested with.
    void setChildrenUndecided(QTreeWidgetItem* item, int shownKind);
    void decideChildren(const QList<QTreeWidgetItem*>& items);
    void decideInSight();
    int expandRemovable(QTreeWidgetItem* item, const NodeInfo& info);
    void selectNode(QTreeWidgetItem* item);

    // One item (a stack with its pages) into the folder of its date.
    struct DistributeRun;
    int DistributeItem(DistributeRun& run, const ItemData& item, const QList<ItemData>& pages);

    CNodeImages m_images;
    // A node's picture pair (normal, selected), made once.
    QHash<int, QIcon> m_nodeIcons;
    QHash<TreeNode, QTreeWidgetItem*> m_nodes;
    TreeNode m_nextHandle = 1;
    TreeNode m_hCommandNode = 0;
    // Held while the tree itself expands or collapses a node.
    CTreeExpandGuard m_expandGuard;
    // Undecided nodes drawn since the last decision, decided after the paint.
    mutable QList<TreeNode> m_undecidedInSight;
    mutable bool m_decideQueued = false;
    TreeNode m_hDropTarget = 0;

    std::unique_ptr<CTreeFolderDrag> m_drag;
    std::unique_ptr<CTreeFolderCrypt> m_crypt;
    std::unique_ptr<CTreeAlbumBackup> m_backup;
    std::unique_ptr<CTreeRegistrations> m_registrations;
    std::unique_ptr<CTreeFolderEdits> m_edits;
    std::unique_ptr<CTreeLabelEdit> m_labelEdit;
    std::unique_ptr<CTreeFolderDelete> m_delete;
    IItemBrowser* m_browser = nullptr;
    IBrowserFrame* m_frame = nullptr;
};

// 1 when the folder below the album has visible sub-folders, 0 when not; -2 a
// network folder that cannot be listed; -3 a local folder that is missing, is
// the root of a volume that is no fixed disk, or cannot be listed.
int HasVisibleSubfolders(int albumKind, int number, const QString& albumDir, const QString& subPath);
// 1 when the current album has a folder row of the path, 0 when not; -1 when the
// album is not the current one.
int IsFolderRegistered(int albumKind, int number, const QString& subPath);
// Whether a writable album is current with an album or folder selected; the
// second also says no for network and removable albums.
int IsCurrentLocalAlbumWritable();
