// Deleting a folder from the album tree: the folder goes to the bin through the
// shell's confirmation, then the album forgets the items of that folder and of
// every folder below it, and the tree and the album's folder rows follow the
// disk.
#include "albumtree/model/treefolderdelete.h"

#include "albumtree/model/desktoptreectrl.h"
#include "albumtree/model/treeexpandguard.h"
#include "albumtree/model/treefolderdrag.h"
#include "albumtree/model/treemovieplayer.h"
#include "albumtree/model/treeregistrations.h"
#include "platform/fs/win32errors.h"
#include "platform/ui/messagebox.h"
#include "store/desktop/desktopdbaccess.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/filefunctions.h"
#include "store/files/filekind.h"
#include "store/sidefiles/sidefiles.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <sys/stat.h>

namespace {

const QString kDeleteCaption = QStringLiteral("フォルダの削除");

bool isFolderNodeKind(int kind)
{
    return kind == NK_LOCAL_FOLDER || kind == NK_NETWORK_FOLDER || kind == NK_REMOVABLE_FOLDER;
}

bool isAlbumKind(int kind)
{
    return kind == NK_LOCAL_ALBUM || kind == NK_NETWORK_ALBUM || kind == NK_REMOVABLE_ALBUM;
}

// Whether the path lies in the folder or is it, by whole components and exactly:
// "/a/Trip2" is not in "/a/Trip", nor "/a/trip".
bool liesIn(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

// The folder may be deleted only when it is reached from the album's root
// through real folders alone: no part from the root down is a link, and the
// folder resolves to a place inside the root. A link in the album would
// otherwise send the deletion, and its trash, to a folder outside the album.
bool staysInsideAlbum(const QString& root, const QString& subPath)
{
    if (root.isEmpty() || subPath.isEmpty())
        return false;
    QString path = root;
    for (const QString& part : subPath.split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
        path += QLatin1Char('/') + part;
        struct stat st {
        };
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            return false;
    }
    const QString realRoot = QFileInfo(root).canonicalFilePath();
    const QString realFolder = QFileInfo(path).canonicalFilePath();
    return !realRoot.isEmpty() && !realFolder.isEmpty()
        && realFolder.startsWith(realRoot == QLatin1String("/") ? realRoot : realRoot + QLatin1Char('/'));
}

// The top-level items of a folder, read whole before anything is deleted.
QList<ItemData> topItemsOf(CdbDatabase* db, qint32 folderNo)
{
    QList<ItemData> items;
    if (!db->FirstFolderTopItem(folderNo))
        return items;
    for (;;) {
        ItemData item;
        bool end = false;
        if (!db->NextItem(item, end) || end)
            break;
        items.append(item);
    }
    (void)db->EndItem(); // the walk is over; the next First closes a cursor left open
    return items;
}

// The item numbers of a stack's pages.
QList<qint32> pagesOf(CdbDatabase* db, qint32 stackNo)
{
    QList<qint32> pages;
    if (!db->FirstStackPage(stackNo))
        return pages;
    for (;;) {
        ItemData page;
        bool end = false;
        if (!db->NextItem(page, end) || end)
            break;
        pages.append(page.ItemNo);
    }
    (void)db->EndItem(); // as above
    return pages;
}

// Deletes from the album the items of the folder at subPath and of every folder
// below it (paths compared exactly, by whole components), with their kept first
// versions and other side files. An item that cannot be deleted stays; the rest
// go on.
void deleteFolderItems(int albumKind, int number, const QString& subPath)
{
    CDesktopDBAccess access;
    if (access.Open(albumKind, number) != 0)
        return;
    CdbDatabase* db = access.GetDatabase();
    QList<qint32> folders;
    (void)db->ForEachFolder([&](const FolderData& row) {
        if (!row.Path.isEmpty() && liesIn(row.Path, subPath))
            folders.append(row.FolderNo);
        return true;
    });
    const QString dbPath = db->m_strPath;
    for (const qint32 folderNo : std::as_const(folders)) {
        for (const ItemData& item : topItemsOf(db, folderNo)) {
            if (item.ItemType == IT_STACK)
                for (const qint32 page : pagesOf(db, item.ItemNo))
                    DeleteItemSideFilesIn(dbPath, page);
            DeleteItemSideFilesIn(dbPath, item.ItemNo);
            (void)db->DeleteItem(item.ItemNo); // a row that stays is left as it is; the next item follows
        }
    }
}

void selectNode(CDesktopTreeCtrl& tree, QTreeWidgetItem* item)
{
    tree.setCurrentItem(item);
    tree.scrollToItem(item);
}

} // namespace

CTreeFolderDelete::CTreeFolderDelete(CDesktopTreeCtrl& tree, CTreeExpandGuard& expandGuard)
    : m_tree(tree)
    , m_expandGuard(expandGuard)
{
}

void CTreeFolderDelete::OnDeleteKey()
{
    QTreeWidgetItem* node = m_tree.currentItem();
    if (m_tree.FolderDrag().IsDragging() || !node)
        return;
    m_tree.SetCommandNode(node);
    const char* refusal = nullptr;
    switch (int(m_tree.GetNodeData(node) & 0xFFFF)) {
    case NK_LOCAL_ROOT:
        refusal = "ローカルは削除できません。";
        break;
    case NK_NETWORK_ROOT:
        refusal = "ネットワークは削除できません。";
        break;
    case NK_REMOVABLE_ROOT:
        refusal = "リムーバブルは削除できません。";
        break;
    case NK_SEARCH_RESULT:
        refusal = "検索結果は削除できません。";
        break;
    default:
        break;
    }
    if (refusal) {
        ShowMessage(QString::fromUtf8(refusal), kDeleteCaption, MB_OK);
        m_tree.setFocus();
    } else {
        QMetaObject::invokeMethod(
            &m_tree, [tree = &m_tree] { tree->OnCommand(CDesktopTreeCtrl::ID_DELETE_FOLDER); },
            Qt::QueuedConnection);
    }
}

void CTreeFolderDelete::OnDeleteFolder()
{
    QTreeWidgetItem* node = m_tree.CommandNode();
    if (!node)
        return;
    const quint32 data = m_tree.GetNodeData(node);
    const int kind = int(data & 0xFFFF);
    if (isAlbumKind(kind)) {
        m_tree.Registrations().RemoveAlbumRegistration(node, kind, int(data >> 16));
        m_tree.setFocus();
        return;
    }
    if (!isFolderNodeKind(kind))
        return;
    const int video = CloseTreeMoviePlayer(m_tree.Browser());
    DeleteFolderNode(node);
    ReshowTreeVideo(m_tree.Browser(), video);
    m_tree.setFocus();
}

void CTreeFolderDelete::DeleteFolderNode(QTreeWidgetItem* item)
{
    FolderData previous;
    g_DesktopManager.GetSelection(&previous, nullptr);
    int currentKind = 0, currentNo = 0;
    g_DesktopManager.GetCurrentDesktop(&currentKind, &currentNo);

    CDesktopTreeCtrl::NodeInfo info;
    if (!item || m_tree.ResolveNode(item, &info) != 0 || !info.albumKind || !isFolderNodeKind(info.nodeKind))
        return;
    FolderData node;
    node.FolderNo = 0;
    node.Path = info.subPath;
    node.Kind = info.nodeKind;
    node.DesktopNo = info.number;
    QString folder;
    if (g_DesktopManager.GetFolderPath(node, &folder, true) != FP_OK)
        return;

    if (CheckPathExists(folder) == 0) {
        FolderData albumRow = node;
        albumRow.Path.clear();
        QString root;
        if (ClassifyFolderLocation(folder) != FolderOrdinary
            || g_DesktopManager.GetFolderPath(albumRow, &root, false) != FP_OK
            || !staysInsideAlbum(root, info.subPath)) {
            ShowMessage(QStringLiteral("このフォルダは削除できません"), kDeleteCaption, MB_OK);
            return;
        }

        const TreeNode selected = m_tree.HandleOf(m_tree.currentItem());
        const int result = ShellDeleteFile(folder, &m_tree, 1);
        if (result == ERROR_CANCELLED || (result == 0 && CheckPathExists(folder) == 0)) {
            // The user said no: everything stays as it was.
            if (QTreeWidgetItem* again = m_tree.ItemOf(selected); again && again != m_tree.currentItem())
                selectNode(m_tree, again);
            return;
        }
        if (result != 0) {
            ShowMessage(QStringLiteral("フォルダの削除に失敗しました。"), kDeleteCaption, MB_OK);
            return;
        }

        // Only the deleted folder's own album loses items; whether the shown
        // folder went with it is decided by whole path components.
        QString previousPath;
        const bool shownInside = g_DesktopManager.GetFolderPath(previous, &previousPath, false) == FP_OK
            && liesIn(previousPath, folder);
        deleteFolderItems(info.albumKind, info.number, info.subPath);
        if (shownInside) {
            g_DesktopManager.SelectRoot(0);
            g_DesktopManager.ClearItemArray();
            selectNode(m_tree, item->parent());
        }
    }

    // The tree. A selection still inside the node moves to its parent first, as
    // it would when the control drops a selected node.
    QTreeWidgetItem* parent = item->parent();
    for (QTreeWidgetItem* p = m_tree.currentItem(); p; p = p->parent())
        if (p == item) {
            selectNode(m_tree, parent);
            break;
        }
    delete item;
    if (parent && parent->childCount() == 0) {
        m_expandGuard.SetExpanded(parent, false);
        m_tree.SetNodeChildren(parent, false);
    }

    g_DesktopManager.PurgeMissingFolders(info.albumKind, info.number);
    if (previous.Kind == NK_SEARCH_RESULT)
        g_DesktopManager.RefreshDataPane();
}
