#pragma once
// What the album store and the item pipeline need of the application's main
// frame and main view. The shell registers its frame at start-up; until then (and
// in tests) a plain substitute with the default settings serves.
#include "platform/seams/seams.h"
#include "store/services/mainframesettings.h"
#include "store/services/progress.h"

#include <QList>
#include <QString>
#include <vector>

struct FolderData;

struct DesktopEntry;

// A node of the album tree as the tree hands it out; 0 is no node.
using TreeNode = quintptr;

// What an album node stands for.
struct ResolvedNode {
    int Kind = 0; // the node kind (low 16 bits)
    int DesktopNo = 0; // the album's number within its group
    DesktopEntry* Entry = nullptr; // the album's registration
    QString AlbumDir; // the album's folder on disk, without a trailing "/"
    QString SubPath; // the folder below it, "/" between parts; empty for the album root
};

// The album tree as the lower layers use it.
class IDesktopTree
{
public:
    virtual ~IDesktopTree() = default;
    // The node kind (low 16 bits; 32768 the search results) and album number.
    virtual void GetNodeData(TreeNode node, int* kind, int* number) = 0;
    // 0 resolved; 2 a group root or the search results; 3 an album that is not
    // registered.
    virtual int ResolveNode(TreeNode node, ResolvedNode* out) = 0;
    // Re-read the removable albums, and set their nodes' texts to their labels.
    virtual void RefreshRemovableAlbums() = 0;
    virtual void RelabelRemovableAlbums() = 0;
    // Removes nodes of vanished folders and rereads expanded album folders.
    virtual void SyncFolderNodes() = 0;
    // Creates a folder inside the target node's folder; 1 on success (name written
    // back), 0 on failure.
    virtual int CreateSubfolder(QString& name, bool numbering) = 0;
    // 1 when nothing could be selected.
    virtual int SelectFolderByPath(const QString& path) = 0;
    // Keeps the current folder when its album is writable, else opens and
    // selects the first writable local album, then network album, then (with
    // noRemovable 0 only) removable album. 1 when a target is selected, 0 when
    // none.
    virtual int SelectWritableAlbum(int noRemovable) = 0;
    // Rebuilds the album nodes from the registered albums: reloads the
    // registrations from the profile, and renews the backup copies of the local
    // and removable album databases.
    virtual void BuildAlbumTree(bool reloadRegistrations, bool renewBackups) = 0;
    // SelectFolderByPath for a network album's folder.
    virtual int SelectPath(const QString& path) = 0;
    // Selects the removable album of the medium with that serial, then the
    // folder at the path inside it; 1 when nothing could be selected.
    virtual int SelectRemovableFolder(quint32 serial, const QString& pathInAlbum) = 0;
    // Writes every registered album of the three kinds to the profile.
    virtual void SaveDesktopEntries() = 0;
    // Selects the search-results node after a search filled it; a tree without
    // one selects nothing.
    virtual void SelectSearchResults() = 0;
    // The node's child nodes in order, the folders on disk added first; none
    // for a tree that cannot tell.
    virtual std::vector<TreeNode> ChildNodes(TreeNode node)
    {
        (void)node;
        return {};
    }
    // Selects the node as a click on it would; false when there is no such node.
    virtual bool SelectNode(TreeNode node)
    {
        (void)node;
        return false;
    }
};

// The main view: the data pane's redisplay and the album tree.
class IMainView
{
public:
    virtual ~IMainView() = default;
    // Makes the node the selection and reloads its items into the item list.
    virtual void RedisplayItems(const FolderData& node) = 0;
    virtual IDesktopTree* Tree() = 0;
    // A lower layer changed the entry of g_ItemArray that shows this item, in
    // place: the view repaints that item's cell alone.
    virtual void entryChanged(qint32 itemNo) = 0;
    // A lower layer removed the entries that showed these items from g_ItemArray.
    virtual void entriesRemoved(const QList<qint32>& itemNos) = 0;
    // A lower layer added these items to the shown folder: the view appends
    // them to g_ItemArray in this order and selects and shows the last one,
    // without reading the folder again. A view without a list ignores it.
    virtual void entriesAdded(const QList<qint32>& itemNos) { Q_UNUSED(itemNos); }
    // The current album, closed for damage met while it was shown, was
    // repaired and opened again (opened), or could not be: the view shows the
    // selected node again, or nothing.
    virtual void ShowReopenedAlbum(bool opened) { Q_UNUSED(opened); }
};

// The substitute: default settings, no view, no window to disable, the video
// layer ready, and every medium prompt given up.
class IMainFrame
{
public:
    static constexpr const char* kSeamName = "IMainFrame";
    static IMainFrame& Substitute();
    virtual ~IMainFrame() = default;
    virtual MainFrameSettings& Settings() = 0;
    virtual IMainView* GetMainView() = 0;
    // Disables and enables the main window around modal work.
    virtual void BeginModalState() = 0;
    virtual void EndModalState() = 0;
    // Whether the video layer for MOV, 3GP, 3G2 and MP4 is ready.
    virtual bool IsQuickTimeReady() const = 0;
    // Asks for the removable medium with this serial text and label; IDOK when the
    // user inserted it, IDCANCEL when the user gives up.
    virtual int PromptMediaSwap(const QString& serialText, const QString& volumeLabel) = 0;
};

// The registered frame, or the substitute.
inline IMainFrame& MainFrame()
{
    return Seam<IMainFrame>();
}

// The resolution of an album node the trees share: the album of the node's group
// and number and the folder below it. 0 resolved; 2 a group root or the search
// results (or no album kind at all); 3 an album that is not registered.
int ResolveAlbumNode(int kind, int number, const QString& subPath, ResolvedNode* out);

// Tell the frame's main view, when it has one, about an entry of g_ItemArray
// that a lower layer changed or removed.
void NotifyEntryChanged(qint32 itemNo);
void NotifyEntriesRemoved(const QList<qint32>& itemNos);
