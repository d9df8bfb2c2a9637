// Writing an album for a CD or DVD: its folders, item files and database are
// staged in the per-user staging folder, from which a disc image is made or the
// user's own disc-writing program writes the disc. A disc made this way carries
// the database at its root and registers later as a removable album.
#include "albumtree/model/albumbackup.h"
#include "albumtree/model/desktoptreectrl.h"
#include "albumtree/model/treealbumbackup.h"
#include "pipeline/sync/folderinfo.h"
#include "platform/archive/archivecommands.h"
#include "platform/fs/regularfile.h"
#include "platform/ui/messagebox.h"
#include "shell/progress/dlgprogresstext.h"
#include "store/desktop/albumpaths.h"
#include "store/desktop/desktopmanager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The choice of the disc dialog is never the system's own burning area, so the
// texts are always those of CD/DVD.
const QString kCaption = QStringLiteral("リムーバブルデスクトップCD/DVD作成");

// Copies the regular file over whatever file is at the target.
bool copyOver(const QString& source, const QString& target)
{
    if (source.isEmpty() || target.isEmpty() || !IsRegularFile(source))
        return false;
    if (QFileInfo::exists(target) && !QFile::remove(target))
        return false;
    return QFile::copy(source, target);
}

} // namespace

void CTreeAlbumBackup::OnWriteAlbumDisc()
{
    const AlbumCommandScope scope(m_tree.Frame());
    CDesktopTreeCtrl::NodeInfo info;
    QTreeWidgetItem* node = m_tree.CommandNode();
    if (!node || m_tree.ResolveNode(node, &info) != 0)
        return;
    if (info.nodeKind != NK_LOCAL_ALBUM && info.nodeKind != NK_REMOVABLE_ALBUM)
        return;
    FolderData root;
    root.Kind = info.nodeKind;
    root.DesktopNo = info.number;
    root.Desktop = true;
    root.MediaID = info.entry->MediaID;
    root.Label = info.entry->Volume;
    root.ReadOnly = info.entry->ReadOnly != 0;
    QString albumDir;
    if (g_DesktopManager.GetFolderPath(root, &albumDir, true) != FP_OK || albumDir.isEmpty())
        return;
    const DesktopEntry entry = *info.entry;

    CFolderInfoTask task;
    if (!task.Collect(albumDir, info.albumKind, entry, info.number, info.nodeKind, albumDir))
        return;
    if (task.ShowDialog(1) != IDOK)
        return;

    QWidget* owner = CommandOwner(&m_tree);
    const int choice = MakeCDDlgProc(owner);
    if (choice == -1)
        return;
    QString stage;
    if (choice != 1 || !GetTempBurnStagePath(&stage)) {
        ShowMessage(QStringLiteral("ＣＤ書き込み用ファイルが作成できません。"));
        return;
    }
    (void)DeleteCDBurnData(); // what cannot be deleted is written over or left beside the album

    for (const QString& folder : task.m_folderList) {
        const QString path = JoinAlbumPath(stage, folder);
        if (!path.isEmpty() && QDir().mkpath(path))
            continue;
        const QString shown = path.isEmpty() ? folder : path;
        if (ShowMessage(
                QStringLiteral(
                    "%1\nフォルダをCD/DVDライティング作業域に作成できませんでした。\n処理を続けますか？")
                    .arg(shown),
                kCaption, MB_YESNO | MB_ICONQUESTION)
            != IDYES)
            return;
    }

    {
        CDlgProgressText progress(kCaption);
        progress.Create(owner);
        progress.SetText(QStringLiteral("データをCD/DVDライティング作業域にコピーしています。"));
        progress.SetRange(0, int(task.m_fileList.size()));
        int position = 0;
        for (const QString& file : task.m_fileList) {
            progress.SetText(file);
            const QString source = JoinAlbumPath(albumDir, file);
            if (!copyOver(source, JoinAlbumPath(stage, file))
                && ShowMessage(
                       QStringLiteral("%1\nファイルをCD/DVDライティング作業域にコピーできませんでした。\n"
                                      "処理を続けますか？")
                           .arg(source.isEmpty() ? file : source),
                       kCaption, MB_YESNO | MB_ICONQUESTION)
                    != IDYES) {
                progress.DestroyWindow();
                return;
            }
            if (progress.CheckCancel()) {
                progress.DestroyWindow();
                return;
            }
            progress.SetPos(++position);
        }
        task.Clear();
        progress.DestroyWindow();
    }

    bool copied = false;
    {
        const ClosedAlbumDatabase closed;
        copied = copyOver(entry.Path, stage + QStringLiteral("/QF_desktop.mdb"));
    }
    if (!copied) {
        ShowMessage(QStringLiteral("データベースをCD/DVDライティング作業域にコピーできませんでした。"));
        return;
    }
    (void)MakeCDProc(owner, stage, choice); // it says what happened itself
}
