/*
 * Maps node kinds to album and subfolder kinds, packs a folder colour into flag bits, and turns a
 * folder tree on disk into folder rows. CollectSubfolders fills a list of album-relative paths,
 * recursing with ListWalkableSubfolders for the names and MakeChildFolderNode for the nodes.
 * RegisterSubfolders takes such a list, drops what the database already holds and inserts the
 * rest. Both return true to stop, whereas true from ListWalkableSubfolders means success. Disk
 * paths and the database come from the shared g_DesktopManager.
 */
#include "pipeline/sync/folderkinds.h"

#include "store/db/dbdatabase.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/filekind.h"
#include "store/records/records.h"
#include "store/services/progress.h"
#include "store/sidefiles/sidefiles.h"
#include "store/sidefiles/sidefolderrule.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

int NormalizeFolderKind(int nodeKind)
{
    return AlbumKindOfNode(nodeKind);
}

int SubfolderKind(int nodeKind)
{
    switch (NormalizeFolderKind(nodeKind)) {
    case NK_LOCAL_ALBUM:
        return NK_LOCAL_FOLDER;
    case NK_NETWORK_ALBUM:
        return NK_NETWORK_FOLDER;
    case NK_REMOVABLE_ALBUM:
        return NK_REMOVABLE_FOLDER;
    default:
        return 0;
    }
}

// Values outside 1 to 8 read as no colour: 0x35 gives 0x30, then 3, while 0x90 gives 9 and so 0.
int FolderColorFromFlags(quint32 flags)
{
    const quint32 masked = flags & 0xF0u;
    const int color = int(masked >> 4);
    return color >= 1 && color <= 8 ? color : 0;
}

// Yields the colour bits alone, so a caller has to merge them with the row's other flags; 3
// becomes 0x30.
quint32 FolderColorToFlags(int color)
{
    return color >= 1 && color <= 8 ? quint32(color) * 0x10u : 0u;
}

FolderData MakeChildFolderNode(const FolderData& parent, const QString& name)
{
    FolderData child;
    child.FolderNo = 0;
    child.MediaID = parent.MediaID;
    child.DesktopNo = parent.DesktopNo;
    // The album's own folder has an empty Path, so its child is "a", not "/a"; the next level is
    // "a/b".
    child.Path = parent.Path.isEmpty() ? name : parent.Path + u'/' + name;
    child.Kind = SubfolderKind(parent.Kind);
    return child;
}

// Appends to names without clearing it; an empty folder still returns true.
bool ListWalkableSubfolders(const QString& folderPath, QStringList* names)
{
    QDir dir(folderPath);
    if (!dir.exists() || !QFileInfo(folderPath).isReadable())
        return false;
    // Unsorted: the order the file system gives. Links are left out so that a
    // walk stays inside the album and cannot come back to where it was.
    const QFileInfoList entries = dir.entryInfoList(
        QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink() || !IsItemCandidate(entry.fileName(), true))
            continue;
        names->append(entry.fileName());
    }
    return true;
}

namespace {

// Folders the program must never treat as album folders.
bool IsForbiddenLocalFolder(const FolderData& node, const QString& path)
{
    // Network and removable albums skip the location test.
    if (NormalizeFolderKind(node.Kind) != NK_LOCAL_ALBUM)
        return false;
    const int where = ClassifyFolderLocation(path);
    return where == FolderIsProgram || where == FolderInProgram || where == FolderIsSystem
        || where == FolderInSystem || where == FolderSystemUnknown;
}

// False also covers a skipped branch, so the siblings are still walked; true unwinds the whole
// recursion.
bool collect(const FolderData& node, QStringList& paths, QSet<QString>& visited)
{
    QString path;
    if (g_DesktopManager.GetFolderPath(node, &path, true) != FP_OK)
        return true;
    if (NormalizeFolderKind(node.Kind) == 0)
        return false;
    if (IsForbiddenLocalFolder(node, path))
        return false;
    // Links are never entered; a bind mount could still bring a folder back.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (!canonical.isEmpty()) {
        if (visited.contains(canonical))
            return false;
        visited.insert(canonical);
    }
    // Added before the listing, so a folder that cannot be listed is still registered, without its
    // children.
    paths.append(node.Path);
    QStringList names;
    if (!ListWalkableSubfolders(path, &names))
        return false;
    for (const QString& name : names) {
        if (collect(MakeChildFolderNode(node, name), paths, visited))
            return true;
    }
    return false;
}

} // namespace

bool CollectSubfolders(const FolderData& node, QStringList& paths)
{
    QSet<QString> visited;
    return collect(node, paths, visited);
}

bool RegisterSubfolders(IRefreshProgress* progress, const FolderData& node, QStringList& paths)
{
    if (g_DesktopManager.GetFolderPath(node, nullptr, true) != FP_OK)
        return true;
    CdbDatabase& db = g_DesktopManager.m_db;
    // The caller's list shrinks here to the unregistered paths; the inserts wait until this walk
    // has ended.
    const bool read = db.ForEachFolder([&paths](const FolderData& row) {
        // Folder names on disk are case-sensitive: only the same spelling is the
        // same folder.
        const qsizetype at = paths.indexOf(row.Path);
        if (at >= 0)
            paths.removeAt(at);
        return true;
    });
    // Without the registered rows, existing folders would be inserted a second time.
    if (!read)
        return true;

    for (const QString& path : std::as_const(paths)) {
        if (progress)
            progress->SetStatusText(QStringLiteral("登録中...\n") + path);
        FolderData row;
        // An empty path is the album's own folder, which keeps the node's kind instead of the
        // subfolder kind.
        if (path.isEmpty()) {
            row.AssignRow(node);
            row.Path.clear();
            row.Kind = node.Kind;
        } else {
            row.FolderNo = 0;
            row.MediaID = node.MediaID;
            row.Path = path;
            row.Kind = SubfolderKind(node.Kind);
        }
        if (NormalizeFolderKind(node.Kind) == 0)
            return true;
        row.DesktopNo = node.DesktopNo;
        (void)db.AddFolder(row); // a failed insert leaves that folder for the next refresh
    }
    return false;
}
