// Selecting a folder in the album tree from code: by disk path, by the medium's
// serial, by album number, and the choice of a writable album before a request
// from another process is served.
#include "albumtree/model/desktoptreectrl.h"
#include "pipeline/sync/folderkinds.h"
#include "store/desktop/albumpaths.h"
#include "store/desktop/desktopmanager.h"
#include "store/desktop/desktoptreesubstitute.h"

#include <QFileInfo>

namespace {

// A lone "/" is kept: "/a//" becomes "/a", and "//" becomes "/".
QString withoutTrailingSlashes(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

} // namespace

// Returns false when the album is found and true when it is not. On success path is cut down to
// the part below the album's folder; on failure neither argument is changed.
bool CDesktopTreeCtrl::FindAlbumNodeForPath(QString& path, QTreeWidgetItem** node)
{
    const QString given = withoutTrailingSlashes(path);
    const int kind = given.startsWith(QLatin1String("//")) ? NK_NETWORK_ALBUM : NK_LOCAL_ALBUM;
    // Both sides end in "/" for the comparison, so it stops at a whole name: "/pics/trip2" does
    // not fall into an album at "/pics/trip", while "/pics/trip" itself does.
    const QString compared = given + QLatin1Char('/');
    const int count = g_DesktopManager.GetDesktopCount(kind);
    for (int n = 1; n <= count; ++n) {
        const DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(kind, n);
        if (!entry)
            continue;
        QString folder = AlbumFolderOf(entry->Path);
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        // Names are compared exactly: "Trip" and "trip" are two folders here.
        if (!compared.startsWith(folder))
            continue;
        // The first matching album in number order decides. If it has no node in the tree the
        // search ends as not found, without trying later albums.
        QTreeWidgetItem* album = albumChild(topLevelOfKind((kind & ~NK_ALBUM_ROOT) | NK_GROUP_ROOT), kind, n);
        if (!album)
            return true;
        *node = album;
        // With an album at "/pics", "/pics/trip/day1" is compared as "/pics/trip/day1/"; dropping
        // the 6 characters of "/pics/" and the last slash leaves "trip/day1". The album's own path
        // leaves an empty string.
        path = withoutTrailingSlashes(compared.mid(folder.size()));
        if (path == QLatin1String("/"))
            path.clear();
        return false;
    }
    return true;
}

int CDesktopTreeCtrl::SelectFolderByPath(const QString& path)
{
    if (path.isEmpty())
        return 1;
    // A copy, because the search overwrites its argument with the rest of the path. As in the
    // other selecting functions with an int result that take a path, 0 means selected and 1 not
    // found.
    QString rest = path;
    QTreeWidgetItem* album = nullptr;
    if (FindAlbumNodeForPath(rest, &album))
        return 1;
    return SelectSubPath(album, rest);
}

int CDesktopTreeCtrl::SelectPath(const QString& path)
{
    return SelectFolderByPath(path);
}

// Goes down one name per call: "trip/day1" looks for the child "trip", then calls itself with
// "day1", then with an empty rest, which selects the node reached. If a name is missing, the
// selection is left alone but the nodes passed stay expanded.
int CDesktopTreeCtrl::SelectSubPath(QTreeWidgetItem* item, const QString& subPath)
{
    if (!item)
        return 1;
    if (subPath.isEmpty()) {
        selectNode(item);
        return 0;
    }
    // Children are read before they are searched. A read that yields nothing is fatal only if the
    // node has no children from earlier either.
    if (!GetNodeChildren(item) && item->childCount() == 0)
        return 1;
    const int slash = subPath.indexOf(QLatin1Char('/'));
    const QString head = slash < 0 ? subPath : subPath.left(slash);
    const QString tail = slash < 0 ? QString() : subPath.mid(slash + 1);
    ExpandNode(item);
    for (int i = 0; i < item->childCount(); ++i)
        if (item->child(i)->text(0) == head)
            return SelectSubPath(item->child(i), tail);
    return 1;
}

std::vector<TreeNode> CDesktopTreeCtrl::ChildNodes(TreeNode node)
{
    std::vector<TreeNode> children;
    QTreeWidgetItem* item = ItemOf(node);
    if (!item)
        return children;
    const int kind = int(GetNodeData(item) & 0xFFFF);
    // Only album and subfolder nodes are read anew; the search results are excluded by name, and
    // other nodes return the children they already have.
    if (kind != NK_SEARCH_RESULT && (kind & (NK_ALBUM_ROOT | NK_SUBFOLDER)))
        (void)ExpandFolderNode(item); // a folder that cannot be read shows the children it has
    for (int i = 0; i < item->childCount(); ++i)
        children.push_back(HandleOf(item->child(i)));
    return children;
}

bool CDesktopTreeCtrl::SelectNode(TreeNode node)
{
    QTreeWidgetItem* item = ItemOf(node);
    if (!item)
        return false;
    selectNode(item);
    return true;
}

int CDesktopTreeCtrl::SelectRemovableFolder(quint32 serial, const QString& pathInAlbum)
{
    QTreeWidgetItem* group = topLevelOfKind(NK_REMOVABLE_ROOT);
    if (!group)
        return 1;
    ExpandNode(group);
    for (int i = 0; i < group->childCount(); ++i) {
        // The album number sits above the low 16 bits of the node data. The medium's serial is
        // what decides, so the caller need not know the number.
        const DesktopEntry* entry
            = g_DesktopManager.GetDesktopEntry(NK_REMOVABLE_ALBUM, int(GetNodeData(group->child(i)) >> 16));
        if (!entry)
            return 1;
        if (entry->MediaID == serial)
            return SelectSubPath(group->child(i), withoutTrailingSlashes(pathInAlbum));
    }
    return 1;
}

int CDesktopTreeCtrl::SelectFolderNode(int kind, int number, const QString& subPath)
{
    if (kind == NK_REMOVABLE_ALBUM) {
        const DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(kind, number);
        return entry ? SelectRemovableFolder(entry->MediaID, subPath) : 1;
    }
    if (kind != NK_LOCAL_ALBUM && kind != NK_NETWORK_ALBUM)
        return 1;
    // Swapping the album bit of the kind for the group bit gives the kind of the top-level node
    // that holds such albums.
    QTreeWidgetItem* album
        = albumChild(topLevelOfKind((kind & ~NK_ALBUM_ROOT) | NK_GROUP_ROOT), kind, number);
    return album ? SelectSubPath(album, subPath) : 1;
}

int IsCurrentLocalAlbumWritable()
{
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    if (node.Kind & (NK_NETWORK | NK_REMOVABLE))
        return 0;
    return IsCurrentAlbumWritable() ? 1 : 0;
}

// Returns 1 with a writable album current, 0 if none could be opened. A current album that already
// qualifies is kept, so the user's selection does not move.
int CDesktopTreeCtrl::SelectWritableAlbum(int noRemovable)
{
    if (noRemovable ? IsCurrentLocalAlbumWritable() : IsCurrentAlbumWritable())
        return 1;
    int kind = 0, number = 0;
    // Local albums are tried first, then network, then removable ones, each in number order, and
    // the first hit ends both loops. noRemovable drops the last group; a network album can still
    // be chosen.
    for (const int k : {int(NK_LOCAL_ALBUM), int(NK_NETWORK_ALBUM), int(NK_REMOVABLE_ALBUM)}) {
        if (k == NK_REMOVABLE_ALBUM && noRemovable)
            break;
        const int count = g_DesktopManager.GetDesktopCount(k);
        for (int n = 1; n <= count && !kind; ++n) {
            const DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(k, n);
            if (!entry || entry->ReadOnly)
                continue;
            if (k == NK_LOCAL_ALBUM && !QFileInfo::exists(entry->Path))
                continue;
            kind = k;
            number = n;
        }
        if (kind)
            break;
    }
    if (!kind)
        return 0;
    // An album that cannot be opened (after its own message) is no target.
    if (!g_DesktopManager.OpenDesktop(kind, number, false))
        return 0;
    FolderData own;
    own.FolderNo = 0;
    own.Kind = kind;
    own.DesktopNo = number;
    // Set before the tree is searched, so the album is current even if its node cannot be found.
    g_DesktopManager.SetSelection(own, nullptr);
    const DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(kind, number);
    // The matching true is sent after the selection below. Nothing returns between the two, and an
    // early return added here would have to send it as well.
    emit folderCheckChanged(false);
    if (kind == NK_REMOVABLE_ALBUM) {
        // A removable album is found by its medium, not by a path.
        (void)SelectRemovableFolder(entry->MediaID, QString()); // the album is current either way
    } else {
        QString folder;
        if (g_DesktopManager.GetFolderPath(own, &folder, true) == FP_OK)
            (void)SelectFolderByPath(folder); // the album is current either way
    }
    emit folderCheckChanged(true);
    return 1;
}
