// A new folder below a node of the album tree: made on disk first, then
// registered and shown by re-reading the node's children.
#include "albumtree/model/desktoptreectrl.h"
#include "platform/ui/messagebox.h"
#include "store/desktop/albumpaths.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/filefunctions.h"

#include <QDir>

int CDesktopTreeCtrl::CreateSubfolder(QString& name, bool numbering)
{
    SetCommandNode(currentItem());
    return CreateSubfolderAt(CommandNode(), name, numbering);
}

int CDesktopTreeCtrl::CreateSubfolderAt(QTreeWidgetItem* item, QString& name, bool numbering)
{
    NodeInfo info;
    if (!item || ResolveNode(item, &info) != 0 || !info.albumKind)
        return 0;
    // The name becomes one folder inside the node's folder, never a path.
    if (!IsPlainFileName(name))
        return 0;
    const FolderData node = info.Record();
    QString parent;
    if (g_DesktopManager.GetFolderPath(node, &parent, false) != FP_OK)
        return 0;
    parent += QLatin1Char('/');
    QString used = name;
    bool exists = CheckPathExists(parent + used) == 0;
    for (int n = 2; exists && numbering; ++n) {
        used = name + QStringLiteral(" (%1)").arg(n);
        exists = CheckPathExists(parent + used) == 0;
    }
    // Without numbering an existing folder is taken as it is; anything else in
    // its place is no folder.
    if (exists ? CheckFolderExists(parent + used) != 0 : !QDir().mkdir(parent + used)) {
        ShowMessage(
            QStringLiteral("フォルダの作成に失敗しました。"), QStringLiteral("フォルダの新規作成"), MB_OK);
        return 0;
    }
    SetNodeChildren(item, true);
    ExpandNode(item);
    name = used;
    return 1;
}
