// A new folder below a node of the album tree: made on disk first, then
// registered and shown by re-reading the node's children.
#include "albumtree/model/desktoptreectrl.h"
#include "albumtree/model/treefolderedits.h"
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
    return m_edits->CreateSubfolderAt(CommandNode(), name, numbering);
}
