// A new folder below a node of the album tree: made on disk first, then
// registered and shown by re-reading the node's children.
#include "albumtree/model/desktoptreectrl.h"
#include "platform/ui/messagebox.h"
#include "store/desktop/albumpaths.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/filefunctions.h"

#include <QDir>

bool MakeSubfolderOnDisk(const QString& parentDir, QString& name, bool numbering)
{
    // The name becomes one folder inside the parent, never a path.
    if (!IsPlainFileName(name))
        return false;
    QString used = name;
    bool exists = CheckPathExists(parentDir + used) == 0;
    for (int n = 2; exists && numbering; ++n) {
        used = name + QStringLiteral(" (%1)").arg(n);
        exists = CheckPathExists(parentDir + used) == 0;
    }
    // Without numbering an existing folder is taken as it is; anything else in
    // its place is no folder.
    if (exists ? CheckFolderExists(parentDir + used) != 0 : !QDir().mkdir(parentDir + used)) {
        ShowMessage(
            QStringLiteral("フォルダの作成に失敗しました。"), QStringLiteral("フォルダの新規作成"), MB_OK);
        return false;
    }
    name = used;
    return true;
}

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
    const FolderData node = info.Record();
    QString parent;
    if (g_DesktopManager.GetFolderPath(node, &parent, false) != FP_OK)
        return 0;
    if (!MakeSubfolderOnDisk(parent + QLatin1Char('/'), name, numbering))
        return 0;
    SetNodeChildren(item, true);
    ExpandNode(item);
    return 1;
}
