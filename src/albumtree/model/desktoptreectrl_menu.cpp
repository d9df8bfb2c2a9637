// What the user does to a node other than selecting or dragging it: the context
// menu, the in-place edit of a folder's name, the Delete key and the delete
// command.
#include "albumtree/model/desktoptreectrl.h"
#include "albumtree/model/desktoptreeedit.h"
#include "albumtree/model/treealbumbackup.h"
#include "albumtree/model/treefoldercrypt.h"
#include "albumtree/model/treefolderdrag.h"
#include "albumtree/model/treefolderedits.h"
#include "albumtree/model/treemovieplayer.h"
#include "albumtree/model/treeregistrations.h"
#include "browser/mainview/mainview.h"
#include "browser/preview/previewpane.h"
#include "platform/ui/messagebox.h"
#include "shell/mainframe/mainframe.h"
#include "store/desktop/desktopmanager.h"
#include "store/services/movieplayer.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

namespace {

bool isAlbumKind(int kind)
{
    return kind == NK_LOCAL_ALBUM || kind == NK_NETWORK_ALBUM || kind == NK_REMOVABLE_ALBUM;
}

bool isFolderKind(int kind)
{
    return kind == NK_LOCAL_FOLDER || kind == NK_NETWORK_FOLDER || kind == NK_REMOVABLE_FOLDER;
}

bool isGroupOrSearch(int kind)
{
    return kind == NK_LOCAL_ROOT || kind == NK_NETWORK_ROOT || kind == NK_REMOVABLE_ROOT
        || kind == NK_SEARCH_RESULT;
}

struct MenuEntry {
    int id;
    const char* text;
};

// The three menus, separators as nullptr texts with id 0.
const MenuEntry kShortMenu[] = {
    {CDesktopTreeCtrl::ID_NEW_FOLDER, "フォルダの新規作成(&M)"},
    {CDesktopTreeCtrl::ID_DELETE_FOLDER, "フォルダの削除(&D)"},
    {0, nullptr},
    {CDesktopTreeCtrl::ID_FOLDER_COLOR, "色の変更(&C)..."},
};
const MenuEntry kFolderMenu[] = {
    {CDesktopTreeCtrl::ID_NEW_FOLDER, "フォルダの新規作成(&M)"},
    {CDesktopTreeCtrl::ID_DELETE_FOLDER, "フォルダの削除(&D)"},
    {0, nullptr},
    {CDesktopTreeCtrl::ID_DISTRIBUTE, "フォルダの振り分け(&P)..."},
    {0, nullptr},
    {CDesktopTreeCtrl::ID_FOLDER_COLOR, "色の変更(&C)..."},
    {CDesktopTreeCtrl::ID_RENAME_FOLDER, "フォルダ名の変更(&E)"},
    {0, nullptr},
    {CDesktopTreeCtrl::ID_ENCRYPT_FOLDER, "暗号化(&G)..."},
    {CDesktopTreeCtrl::ID_DECRYPT_FOLDER, "暗号化の解除(&K)..."},
    {0, nullptr},
    {CDesktopTreeCtrl::ID_PROPERTIES, "アルバムプロパティ(&A)"},
};
const MenuEntry kAlbumMenu[] = {
    {CDesktopTreeCtrl::ID_NEW_FOLDER, "フォルダの新規作成(&M)"},
    {CDesktopTreeCtrl::ID_DELETE_FOLDER, "フォルダの削除(&D)"},
    {0, nullptr},
    {CDesktopTreeCtrl::ID_DISTRIBUTE, "フォルダの振り分け(&P)..."},
    {0, nullptr},
    {CDesktopTreeCtrl::ID_FOLDER_COLOR, "色の変更(&C)..."},
    {0, nullptr},
    {CDesktopTreeCtrl::ID_ENCRYPT_FOLDER, "暗号化(&G)..."},
    {CDesktopTreeCtrl::ID_DECRYPT_FOLDER, "暗号化の解除(&K)..."},
    {0, nullptr},
    {CDesktopTreeCtrl::ID_BACKUP, "バックアップ(&B)"},
    {CDesktopTreeCtrl::ID_RESTORE, "復元(&V)"},
    {0, nullptr},
    {CDesktopTreeCtrl::ID_WRITE_ALBUM_DISC, "リムーバブルアルバムCD/DVD作成(&W)"},
    {0, nullptr},
    {CDesktopTreeCtrl::ID_PROPERTIES, "アルバムプロパティ(&A)"},
};

QAction* actionOf(QMenu* menu, int id)
{
    for (QAction* a : menu->actions())
        if (!a->isSeparator() && a->data().toInt() == id)
            return a;
    return nullptr;
}

void grey(QMenu* menu, std::initializer_list<int> ids)
{
    for (const int id : ids)
        if (QAction* a = actionOf(menu, id))
            a->setEnabled(false);
}

void rename(QMenu* menu, int id, const char* text)
{
    if (QAction* a = actionOf(menu, id))
        a->setText(QString::fromUtf8(text));
}

CMainFrame* frameOf(QWidget* w)
{
    return qobject_cast<CMainFrame*>(w->window());
}

} // namespace

// ---- context menu ----

std::unique_ptr<QMenu> CDesktopTreeCtrl::BuildContextMenu(QTreeWidgetItem* node)
{
    if (!node)
        return nullptr;
    const int kind = int(GetNodeData(node) & 0xFFFF);
    const MenuEntry* begin = nullptr;
    const MenuEntry* end = nullptr;
    auto pick = [&](const auto& table) {
        begin = std::begin(table);
        end = std::end(table);
    };
    if (node != currentItem())
        pick(kShortMenu);
    else if (isAlbumKind(kind))
        pick(kAlbumMenu);
    else if (isFolderKind(kind))
        pick(kFolderMenu);
    else if (isGroupOrSearch(kind))
        pick(kShortMenu);
    else
        return nullptr;

    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName(QStringLiteral("DesktopTreeMenu"));
    for (const MenuEntry* e = begin; e != end; ++e) {
        if (!e->text) {
            menu->addSeparator();
            continue;
        }
        QAction* a = menu->addAction(QString::fromUtf8(e->text));
        a->setData(e->id);
    }

    NodeInfo info;
    switch (kind) {
    case NK_LOCAL_ALBUM:
        rename(menu.get(), ID_DELETE_FOLDER, "アルバム登録情報の削除(&D)");
        break;
    case NK_NETWORK_ALBUM:
        rename(menu.get(), ID_DELETE_FOLDER, "ネットワーク登録情報の削除(&D)");
        grey(menu.get(), {ID_WRITE_ALBUM_DISC, ID_PROPERTIES});
        break;
    case NK_REMOVABLE_ALBUM:
        if (ResolveNode(node, &info) != 0)
            return nullptr;
        if (info.entry->ReadOnly)
            grey(menu.get(),
                {ID_NEW_FOLDER, ID_RENAME_FOLDER, ID_DISTRIBUTE, ID_ENCRYPT_FOLDER, ID_DECRYPT_FOLDER});
        rename(menu.get(), ID_DELETE_FOLDER, "リムーバブル登録情報の削除(&D)");
        break;
    case NK_LOCAL_FOLDER:
    case NK_NETWORK_FOLDER:
    case NK_REMOVABLE_FOLDER:
        if (ResolveNode(node, &info) != 0 || !info.entry)
            return nullptr;
        if (info.albumKind == NK_REMOVABLE_ALBUM && info.entry->ReadOnly)
            grey(menu.get(),
                {ID_NEW_FOLDER, ID_DELETE_FOLDER, ID_RENAME_FOLDER, ID_DISTRIBUTE, ID_ENCRYPT_FOLDER,
                    ID_DECRYPT_FOLDER});
        grey(menu.get(), {ID_WRITE_ALBUM_DISC});
        rename(menu.get(), ID_PROPERTIES, "フォルダのプロパティ(&A)...");
        break;
    default: // group nodes and the search results
        grey(menu.get(),
            {ID_NEW_FOLDER, ID_DELETE_FOLDER, ID_FOLDER_COLOR, ID_ENCRYPT_FOLDER, ID_DECRYPT_FOLDER,
                ID_DISTRIBUTE, ID_WRITE_ALBUM_DISC, ID_PROPERTIES});
        break;
    }

    // Nothing to distribute in an empty current folder (or none at all).
    FolderData current;
    g_DesktopManager.GetSelection(&current, nullptr);
    int count = 0;
    if (!g_DesktopManager.m_db.IsOpen() || current.FolderNo < 0
        || !g_DesktopManager.m_db.CountFolderItems(current.FolderNo, count) || count == 0)
        grey(menu.get(), {ID_DISTRIBUTE});
    return menu;
}

void CDesktopTreeCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    QPoint pos = event->pos();
    // From the keyboard: the selected node's place stands for the cursor's.
    if (event->reason() != QContextMenuEvent::Mouse && currentItem())
        pos = visualItemRect(currentItem()).center();
    OnRClick(pos);
    event->accept();
}

void CDesktopTreeCtrl::OnRClick(const QPoint& pos)
{
    QTreeWidgetItem* node = itemAt(pos);
    if (!node)
        return;
    SelectDropTarget(node);
    SetCommandNode(node);
    std::unique_ptr<QMenu> menu = BuildContextMenu(node);
    QAction* chosen = menu ? menu->exec(viewport()->mapToGlobal(pos)) : nullptr;
    const int id = chosen ? chosen->data().toInt() : 0;
    menu.reset();
    // The highlight goes with the menu, before the command runs.
    SelectDropTarget(nullptr);
    if (id)
        OnCommand(id);
}

void CDesktopTreeCtrl::SelectDropTarget(QTreeWidgetItem* item)
{
    QTreeWidgetItem* old = DropTarget();
    m_hDropTarget = HandleOf(item);
    if (old)
        viewport()->update(visualItemRect(old));
    if (item)
        viewport()->update(visualItemRect(item));
}

bool CDesktopTreeCtrl::IsDropTarget(const QModelIndex& index) const
{
    return m_hDropTarget && HandleOf(itemFromIndex(index)) == m_hDropTarget;
}

bool CDesktopTreeCtrl::OnCommand(int id)
{
    switch (id) {
    case ID_NEW_FOLDER:
        m_edits->OnNewFolder();
        return true;
    case ID_DELETE_FOLDER:
        OnDeleteFolder();
        return true;
    case ID_FOLDER_COLOR:
        m_edits->OnFolderColor();
        return true;
    case ID_RENAME_FOLDER:
        m_edits->OnRenameFolder();
        return true;
    case ID_DISTRIBUTE:
        OnDistributeByDate();
        return true;
    case ID_PROPERTIES:
        m_registrations->OnAlbumProperties();
        return true;
    case ID_ENCRYPT_FOLDER:
        m_crypt->OnEncryptFolder();
        return true;
    case ID_DECRYPT_FOLDER:
        m_crypt->OnDecryptFolder();
        return true;
    case ID_BACKUP:
        m_backup->OnBackupAlbum();
        return true;
    case ID_RESTORE:
        m_backup->OnRestoreAlbum();
        return true;
    case ID_WRITE_ALBUM_DISC:
        m_backup->OnWriteAlbumDisc();
        return true;
    default:
        return false;
    }
}

void CDesktopTreeCtrl::mousePressEvent(QMouseEvent* event)
{
    // A right click shows the node's menu and leaves the selection where it is.
    if (event->button() == Qt::RightButton) {
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    // A click on the node that is selected already may open its name's edit.
    ++m_nClickEdit;
    QTreeWidgetItem* at = itemAt(event->pos());
    m_hClickEditNode
        = event->button() == Qt::LeftButton && at && at == currentItem() && at->isSelected() && !m_pEdit
        ? HandleOf(at)
        : 0;
    QTreeWidget::mousePressEvent(event);
}

void CDesktopTreeCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QTreeWidget::mouseReleaseEvent(event);
    const TreeNode clicked = m_hClickEditNode;
    m_hClickEditNode = 0;
    if (event->button() != Qt::LeftButton || !clicked || HandleOf(itemAt(event->pos())) != clicked)
        return;
    // The edit opens unless a double click follows.
    const int click = m_nClickEdit;
    QTimer::singleShot(QApplication::doubleClickInterval(), this, [this, click, clicked] {
        if (click == m_nClickEdit && !m_pEdit && currentItem() == ItemOf(clicked))
            EditLabel(ItemOf(clicked));
    });
}

void CDesktopTreeCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    ++m_nClickEdit;
    QTreeWidget::mouseDoubleClickEvent(event);
}

// ---- Delete key and the delete command ----

void CDesktopTreeCtrl::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete && !event->isAutoRepeat() && state() != DraggingState
        && !m_drag->IsDragging() && currentItem()) {
        QTreeWidgetItem* node = currentItem();
        SetCommandNode(node);
        const char* refusal = nullptr;
        switch (int(GetNodeData(node) & 0xFFFF)) {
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
            ShowMessage(QString::fromUtf8(refusal), QStringLiteral("フォルダの削除"), MB_OK);
            setFocus();
        } else {
            QMetaObject::invokeMethod(
                this, [this] { OnCommand(ID_DELETE_FOLDER); }, Qt::QueuedConnection);
        }
    }
    QTreeWidget::keyReleaseEvent(event);
}

void CDesktopTreeCtrl::OnDeleteFolder()
{
    QTreeWidgetItem* node = CommandNode();
    if (!node)
        return;
    const quint32 data = GetNodeData(node);
    const int kind = int(data & 0xFFFF);
    if (isAlbumKind(kind)) {
        m_registrations->RemoveAlbumRegistration(node, kind, int(data >> 16));
        setFocus();
        return;
    }
    if (!isFolderKind(kind))
        return;
    const int video = CloseTreeMoviePlayer();
    DeleteFolderNode(node);
    ReshowTreeVideo(video);
    setFocus();
}

// ---- label edits ----

bool CDesktopTreeCtrl::EditLabel(QTreeWidgetItem* item)
{
    if (!item)
        return false;
    scrollToItem(item);
    return edit(indexFromItem(item), AllEditTriggers, nullptr);
}

bool CDesktopTreeCtrl::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    const bool starts = trigger == AllEditTriggers || (trigger & editTriggers()) != 0;
    if (!starts || state() == EditingState || m_pEdit)
        return QTreeWidget::edit(index, trigger, event);
    QTreeWidgetItem* item = itemFromIndex(index);
    // Only a folder's name is edited, and only while the main window takes input.
    CMainFrame* frame = frameOf(this);
    if (!item || !isFolderKind(int(GetNodeData(item) & 0xFFFF)) || !window()->isEnabled()
        || (frame && !frame->isEnabled()) || QApplication::activeModalWidget())
        return false;
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    m_bEditCommitted = false;
    m_strEditText.clear();
    if (!QTreeWidget::edit(index, trigger, event))
        return false;
    OnBeginLabelEdit(item);
    return true;
}

void CDesktopTreeCtrl::OnBeginLabelEdit(QTreeWidgetItem* item)
{
    auto* delegate = qobject_cast<CDesktopTreeDelegate*>(itemDelegate());
    m_pEdit = delegate ? delegate->LastEditor() : nullptr;
    m_hEditNode = HandleOf(item);
    if (CMainFrame* frame = frameOf(this))
        frame->LoadModeAccelerators(1);
    if (m_pEdit) {
        connect(m_pEdit, &CDesktopTreeEdit::clickedOutside, this, [this, edit = m_pEdit] {
            if (edit != m_pEdit)
                return;
            commitData(edit);
            closeEditor(edit, QAbstractItemDelegate::SubmitModelCache);
        });
        m_pEdit->Capture();
    }
}

void CDesktopTreeCtrl::commitData(QWidget* editor)
{
    // The text is kept for the end of the edit; the node keeps its own.
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        m_strEditText = line->text();
        m_bEditCommitted = true;
    }
}

void CDesktopTreeCtrl::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (editor != m_pEdit || !m_pEdit) {
        QTreeWidget::closeEditor(editor, hint);
        return;
    }
    // Escape ends without a text; no edit moves on to another node.
    const bool withText = m_bEditCommitted && hint != QAbstractItemDelegate::RevertModelCache;
    const QString text = m_strEditText;
    QTreeWidgetItem* item = ItemOf(m_hEditNode);
    m_pEdit->Release();
    m_pEdit = nullptr;
    m_hEditNode = 0;
    m_bEditCommitted = false;
    QTreeWidget::closeEditor(
        editor, hint == QAbstractItemDelegate::RevertModelCache ? hint : QAbstractItemDelegate::NoHint);
    OnEndLabelEdit(item, withText ? &text : nullptr);
}

void CDesktopTreeCtrl::OnEndLabelEdit(QTreeWidgetItem* item, const QString* text)
{
    if (CMainFrame* frame = frameOf(this))
        frame->LoadModeAccelerators(0);
    if (item)
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    if (text && item && isFolderKind(int(GetNodeData(item) & 0xFFFF)))
        m_edits->FinishFolderRename(item, *text);
}
