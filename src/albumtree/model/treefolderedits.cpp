#include "albumtree/model/treefolderedits.h"

#include "albumtree/dialogs/dlgfoldercolor.h"
#include "albumtree/model/desktoptreectrl.h"
#include "albumtree/model/desktoptreeedit.h"
#include "albumtree/model/treelabeledit.h"
#include "albumtree/model/treemovieplayer.h"
#include "pipeline/sync/folderkinds.h"
#include "platform/dao/daoworkspace.h"
#include "platform/ui/messagebox.h"
#include "store/desktop/albumpaths.h"
#include "store/desktop/desktopdbaccess.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/filefunctions.h"

#include <cerrno>

namespace {

const QString kRenameCaption = QStringLiteral("名前の変更");
// The characters no folder name may hold, in the order the message lists them.
const QString kBadNameChars = QStringLiteral("\"\\/:<>*?|");

// The image kind of an album or folder node.
int imageKindOf(const CDesktopTreeCtrl::NodeInfo& info)
{
    switch (info.nodeKind) {
    case NK_LOCAL_ALBUM:
        return 2;
    case NK_LOCAL_FOLDER:
        return 3;
    case NK_NETWORK_ALBUM:
        return 5;
    case NK_NETWORK_FOLDER:
        return 6;
    case NK_REMOVABLE_ALBUM:
        return info.entry && info.entry->ReadOnly ? 9 : 8;
    case NK_REMOVABLE_FOLDER:
        return 10;
    default:
        return 0;
    }
}

// The typed name as a folder name: blanks off both ends, then the dots and
// spaces at the end and at the start.
QString cleanFolderName(const QString& typed)
{
    QString name = typed.trimmed();
    qsizetype end = name.size();
    while (end > 0 && (name[end - 1] == u'.' || name[end - 1] == u' '))
        --end;
    name.truncate(end);
    qsizetype start = 0;
    while (start < name.size() && (name[start] == u'.' || name[start] == u' '))
        ++start;
    return name.mid(start);
}

void stop(const QString& text)
{
    ShowMessage(text, kRenameCaption, MB_OK | MB_ICONHAND);
}

} // namespace

CTreeFolderEdits::CTreeFolderEdits(CDesktopTreeCtrl& tree)
    : m_tree(tree)
{
}

// ---- new folder ----

int CTreeFolderEdits::CreateSubfolderAt(QTreeWidgetItem* item, QString& name, bool numbering)
{
    CDesktopTreeCtrl::NodeInfo info;
    if (!item || m_tree.ResolveNode(item, &info) != 0 || !info.albumKind)
        return 0;
    const FolderData node = info.Record();
    QString parent;
    if (g_DesktopManager.GetFolderPath(node, &parent, false) != FP_OK)
        return 0;
    if (!MakeSubfolderOnDisk(parent + QLatin1Char('/'), name, numbering))
        return 0;
    m_tree.SetNodeChildren(item, true);
    m_tree.ExpandNode(item);
    return 1;
}

void CTreeFolderEdits::OnNewFolder()
{
    QTreeWidgetItem* node = m_tree.CommandNode();
    QString name = QStringLiteral("新しいフォルダ");
    if (!node || CreateSubfolderAt(node, name, true) != 1)
        return;
    for (int i = 0; i < node->childCount(); ++i)
        if (node->child(i)->text(0) == name) {
            m_tree.LabelEdit().EditLabel(node->child(i));
            return;
        }
}

// ---- rename ----

void CTreeFolderEdits::OnRenameFolder()
{
    m_tree.LabelEdit().EditLabel(m_tree.currentItem());
}

void CTreeFolderEdits::FinishFolderRename(QTreeWidgetItem* item, const QString& text)
{
    // A box may run events: the node is found again by its handle after one.
    const TreeNode handle = m_tree.HandleOf(item);
    const QString name = cleanFolderName(text);
    if (name.isEmpty()) {
        stop(QStringLiteral("フォルダ名を入力して下さい。"));
        reopenLabelEdit(m_tree.ItemOf(handle));
        return;
    }
    for (const QChar c : kBadNameChars)
        if (name.contains(c)) {
            stop(QStringLiteral("フォルダ名には次の文字は使えません。\n\t") + kBadNameChars);
            reopenLabelEdit(m_tree.ItemOf(handle));
            return;
        }
    const QString oldName = item->text(0);
    if (name == oldName)
        return;

    CDesktopTreeCtrl::NodeInfo info;
    if (m_tree.ResolveNode(item, &info) != 0 || !info.albumKind)
        return;
    QString diskPath;
    if (g_DesktopManager.GetFolderPath(info.Record(), &diskPath, false) != FP_OK)
        return;
    const QString parent = diskPath.left(diskPath.lastIndexOf(u'/') + 1);
    const QString oldPath = parent + oldName;
    const QString newPath = parent + name;

    const int video = CloseTreeMoviePlayer(m_tree.Browser());
    if (const int err = RenameNoReplace(oldPath, newPath); err != 0) {
        switch (err) {
        case ENAMETOOLONG:
            stop(QStringLiteral("フォルダ名が長すぎます。"));
            break;
        case EEXIST:
        case ENOTEMPTY: {
            const int there = CheckFolderExists(newPath);
            stop(there == 0 ? QStringLiteral(
                     "指定された名前のフォルダがすでに存在します。別の名前を指定してください。")
                    : there == -1 ? QStringLiteral(
                          "指定された名前のファイルがすでに存在します。別の名前を指定してください。")
                                  : QStringLiteral("名前の変更に失敗しました。"));
            break;
        }
        case EACCES:
        case EPERM:
            stop(QStringLiteral("書き込みできないメディアです。"));
            return;
        case EROFS:
            stop(QStringLiteral("書き込みが禁止されています。"));
            return;
        default:
            stop(QStringLiteral("名前の変更に失敗しました。"));
            break;
        }
        reopenLabelEdit(m_tree.ItemOf(handle));
        return;
    }

    // The rows follow the folder, or the folder goes back: a folder renamed on
    // disk under rows that still name the old path would be taken for gone at
    // the next check, and its items with it.
    const QString oldSub = info.subPath;
    const QString newSub = oldSub.left(oldSub.lastIndexOf(u'/') + 1) + name;
    bool rebased = false;
    {
        CDesktopDBAccess access;
        rebased = access.Open(info.albumKind, info.number) == 0
            && RebaseFolderRows(access.GetDatabase(), oldSub, newSub);
    }
    if (!rebased) {
        if (RenameNoReplace(newPath, oldPath) != 0)
            // It stays under its new name: the node says so.
            m_tree.SetNodeTextSorted(item, name);
        stop(QStringLiteral("名前の変更に失敗しました。\nデータベースにアクセスできません。"));
        return;
    }
    m_tree.SetNodeTextSorted(item, name);
    (void)g_DesktopManager.IsCurrentFolderGone(); // re-reads the selection's row and path
    ReshowTreeVideo(m_tree.Browser(), video);
}

bool CTreeFolderEdits::RebaseFolderRows(CdbDatabase* db, const QString& oldPath, const QString& newPath)
{
    if (!db || oldPath.isEmpty())
        return false;
    // The folder's row and those below it; the pattern also takes siblings whose
    // names begin alike, which the rebase leaves alone.
    QList<FolderData> rows;
    if (!db->FirstFolderLike(CdbDatabase::EscapeFolderPattern(oldPath) + QLatin1Char('*')))
        return false;
    bool readAll = true;
    for (;;) {
        FolderData row;
        bool end = false;
        if (!db->NextFolder(row, end)) {
            readAll = false;
            break;
        }
        if (end)
            break;
        FolderData old;
        old.Path = oldPath;
        if (RebaseFolderPath(&row, old, newPath) != 0)
            rows.append(row);
    }
    (void)db->EndFolder(); // the rows are read; the next walk reopens the cursor
    if (!readAll)
        return false;
    try {
        db->m_pWorkspace->BeginTrans();
    } catch (const CDaoException& e) {
        db->m_strError = e.m_strDescription;
        return false;
    }
    for (const FolderData& row : std::as_const(rows)) {
        if (!db->UpdateFolder(row)) {
            try {
                db->m_pWorkspace->Rollback();
            } catch (const CDaoException&) {
                // The engine ended the transaction itself; nothing of it stays.
            }
            return false;
        }
    }
    try {
        db->m_pWorkspace->CommitTrans();
    } catch (const CDaoException& e) {
        db->m_strError = e.m_strDescription;
        return false;
    }
    return true;
}

void CTreeFolderEdits::reopenLabelEdit(QTreeWidgetItem* item)
{
    if (!m_tree.LabelEdit().EditLabel(item) || !m_tree.LabelEdit().EditControl())
        return;
    m_tree.LabelEdit().EditControl()->setText(item->text(0));
    m_tree.LabelEdit().EditControl()->selectAll();
}

// ---- colour ----

void CTreeFolderEdits::OnFolderColor()
{
    QTreeWidgetItem* node = m_tree.CommandNode();
    if (!node)
        return;
    m_tree.SelectDropTarget(node);
    struct Unhighlight {
        CDesktopTreeCtrl& tree;
        ~Unhighlight() { tree.SelectDropTarget(nullptr); }
    } unhighlight{m_tree};

    CDesktopTreeCtrl::NodeInfo info;
    if (m_tree.ResolveNode(node, &info) != 0 || !info.albumKind)
        return;
    CDesktopDBAccess access;
    if (access.Open(info.albumKind, info.number) != 0) {
        ShowMessage(QStringLiteral("データベースを開けませんでした。"), QString(), MB_OK);
        return;
    }
    FolderData row = info.Record();
    if (g_DesktopManager.LookupFolder(access.GetDatabase(), row, false))
        row.ExtFlag = 0;
    const TreeNode handle = m_tree.HandleOf(node);
    CDlgFolderColor dlg(&m_tree);
    const int colour = dlg.DoModal();
    if (colour < 0 || colour > 8)
        return;
    row.ExtFlag = (row.ExtFlag & ~quint32(0xF0)) | FolderColorToFlags(colour);
    // A colour the album could not keep is not shown either.
    if (row.FolderNo < 0 || !access.GetDatabase()->UpdateFolder(row))
        return;
    m_tree.SetNodeImages(m_tree.ItemOf(handle), imageKindOf(info), colour);
}
