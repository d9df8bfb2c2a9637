#include "albumtree/model/treeregistrations.h"

#include "albumtree/model/desktopentries.h"
#include "albumtree/model/desktoptreectrl.h"
#include "pipeline/sync/folderinfo.h"
#include "platform/ui/messagebox.h"
#include "shell/mainframe/browserframe.h"
#include "shell/requests/requestbusy.h"
#include "store/desktop/desktopmanager.h"
#include "store/sidefiles/sidefiles.h"

#include <QApplication>
#include <QPointer>

namespace {

// Whether a current-album kind (an album, one of its folders, or its calendar
// day) belongs to the album group of the kind.
bool sameGroup(int currentKind, int albumKind)
{
    return currentKind != NK_NONE && currentKind != NK_SEARCH_RESULT
        && (currentKind & NK_GROUP_MASK) == (albumKind & NK_GROUP_MASK);
}

// The album numbers the desktop manager keeps beside the current album's: the
// selection's and the last search's. After album `removed` went, a higher number
// of the group moves down with its album, and the search album that went is
// forgotten, so that neither names another album.
void renumberKeptAlbums(int kind, int removed)
{
    FolderData node;
    ItemFilterData filter;
    g_DesktopManager.GetSelection(&node, &filter);
    if (sameGroup(node.Kind, kind) && node.DesktopNo > removed) {
        --node.DesktopNo;
        g_DesktopManager.SetSelection(node, &filter);
    }
    int searchKind = 0, searchNo = 0;
    g_DesktopManager.GetSearchDesktop(&searchKind, &searchNo);
    if (sameGroup(searchKind, kind)) {
        if (searchNo == removed)
            g_DesktopManager.SetSearchDesktop(NK_NONE, 0);
        else if (searchNo > removed)
            g_DesktopManager.SetSearchDesktop(searchKind, searchNo - 1);
    }
}

} // namespace

CTreeRegistrations::CTreeRegistrations(CDesktopTreeCtrl& tree)
    : m_tree(tree)
{
}

void CTreeRegistrations::RemoveAlbumRegistration(QTreeWidgetItem* item, int kind, int number)
{
    if (kind != NK_LOCAL_ALBUM && kind != NK_REMOVABLE_ALBUM)
        return;
    const TreeNode handle = m_tree.HandleOf(item);
    const QString first = kind == NK_REMOVABLE_ALBUM
        ? QStringLiteral(
            "リムーバブルアルバムの登録解除を行います。\n（メディアに記録されているファイルは削除されま"
            "せん。）\nよろしいですか？")
        : QStringLiteral("アルバムフォルダの登録解除を行います。\n（フォルダとファイルは削除されません。）\n"
                         "よろしいですか？");
    if (ShowMessage(first, QStringLiteral("アルバム登録情報の削除"), MB_YESNO) != IDYES)
        return;
    const bool dropData
        = ShowMessage(QStringLiteral("このアルバムの登録情報を削除しますか？\n（データベースなど）"),
              QStringLiteral("アルバムの削除"), MB_YESNO)
        == IDYES;
    // The node may have gone while the questions were open.
    item = m_tree.ItemOf(handle);
    const DesktopEntry* entry = g_DesktopManager.GetDesktopEntry(kind, number);
    if (!item || !entry)
        return;
    const QString dbPath = dropData ? entry->Path : QString();

    int currentKind = 0, currentNo = 0;
    bool search = g_DesktopManager.GetCurrentDesktop(&currentKind, &currentNo);
    bool closed = false;
    if (sameGroup(currentKind, kind) && currentNo == number) {
        g_DesktopManager.CloseDesktop(kind);
        m_tree.SelectNode(m_tree.HandleOf(item->parent()));
        closed = true;
    }

    if (!dbPath.isEmpty())
        DeleteDesktopSideData(dbPath);

    if (g_DesktopManager.RemoveDesktopEntry(kind, number) != 0) {
        ShowMessage(QStringLiteral("アルバムの削除に失敗しました。"), QStringLiteral("アルバムの削除"));
        if (closed)
            g_DesktopManager.RefreshDataPane();
        return;
    }

    m_tree.RenumberAlbumNodes(kind, number);
    search = g_DesktopManager.GetCurrentDesktop(&currentKind, &currentNo);
    if (sameGroup(currentKind, kind) && currentNo > number)
        g_DesktopManager.SetCurrentDesktop(currentKind, currentNo - 1, search);
    renumberKeptAlbums(kind, number);

    // Rebuilding the tree (no group node of the kind) took the node already.
    if ((item = m_tree.ItemOf(handle))) {
        QTreeWidgetItem* group = item->parent();
        delete item;
        if (group && group->childCount() == 0) {
            group->setExpanded(false);
            m_tree.SetNodeChildren(group, false);
        }
    }

    FolderData selection;
    g_DesktopManager.GetSelection(&selection, nullptr);
    if (closed || selection.Kind == NK_SEARCH_RESULT)
        g_DesktopManager.RefreshDataPane();
    ::SaveDesktopEntries();
}

void CTreeRegistrations::OnAlbumProperties()
{
    // Requests of other processes wait until the properties are closed.
    g_bRequestBusy = 1;
    const QPointer<QWidget> focus = QApplication::focusWidget();
    struct Done {
        CDesktopTreeCtrl& tree;
        const QPointer<QWidget>& focus;
        ~Done()
        {
            if (focus)
                focus->setFocus();
            if (auto* frame = dynamic_cast<IBrowserFrame*>(tree.window()))
                frame->ProcessExternalRequests();
            else
                g_bRequestBusy = 0; // no frame to serve the queues: nothing waits
        }
    } done{m_tree, focus};

    CDesktopTreeCtrl::NodeInfo info;
    if (m_tree.ResolveNode(m_tree.CommandNode(), &info) != 0 || !info.albumKind)
        return;
    switch (info.nodeKind) {
    case NK_LOCAL_ALBUM:
    case NK_LOCAL_FOLDER:
    case NK_REMOVABLE_ALBUM:
    case NK_REMOVABLE_FOLDER:
        break;
    default:
        return;
    }
    FolderData node;
    node.Path = info.subPath;
    node.Kind = info.nodeKind;
    node.DesktopNo = info.number;
    node.MediaID = info.entry->MediaID;
    node.Label = info.entry->Volume;
    node.Desktop = info.subPath.isEmpty();
    node.ReadOnly = info.entry->ReadOnly != 0;
    QString diskPath;
    if (g_DesktopManager.GetFolderPath(node, &diskPath, true) != FP_OK)
        return;
    // The album's folder is what is left of the disk path without the folder
    // below the album.
    QString albumRoot = diskPath;
    if (!info.subPath.isEmpty()) {
        albumRoot.chop(info.subPath.size());
        if (albumRoot.size() > 1 && albumRoot.endsWith(u'/'))
            albumRoot.chop(1);
    }
    CFolderInfoTask task;
    if (!task.Collect(albumRoot, info.albumKind, *info.entry, info.number, info.nodeKind, diskPath))
        return;
    (void)task.ShowDialog(0); // properties only: closing is the one answer
    task.Clear();
}
