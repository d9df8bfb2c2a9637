// What the user does to a node other than selecting or dragging it: the context
// menu and its commands, and the clicks, keys and view steps the parts for the
// in-place edit of a folder's name and for the delete take.
#include "albumtree/model/desktoptreectrl.h"
#include "albumtree/model/treealbumbackup.h"
#include "albumtree/model/treefoldercrypt.h"
#include "albumtree/model/treefolderdelete.h"
#include "albumtree/model/treefolderedits.h"
#include "albumtree/model/treelabeledit.h"
#include "albumtree/model/treeregistrations.h"
#include "shell/mainframe/commandprompts.h"
#include "store/desktop/desktopmanager.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

namespace {

// Compares whole kind values rather than bits, so a folder inside an album does not count as the
// album itself.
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
    // Doubles as the QAction's data. OnRClick takes 0 to mean that nothing was chosen, so no
    // command may have the id 0.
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
// The one table with a rename entry. BuildContextMenu replaces the text of the properties entry
// for folders, so the label here is not what a folder shows.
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
// Backup, restore and disc writing appear in this table alone. The delete label is replaced for
// each of the three album kinds, as what goes there is the registration.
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

// Gives null for an id the menu does not contain. That lets grey and rename be called with ids
// from all three tables, whichever one the menu was built from.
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

// Changes the label and nothing else: the id stays, so OnCommand still runs the same command.
void rename(QMenu* menu, int id, const char* text)
{
    if (QAction* a = actionOf(menu, id))
        a->setText(QString::fromUtf8(text));
}

} // namespace

// ---- context menu ----

std::unique_ptr<QMenu> CDesktopTreeCtrl::BuildContextMenu(QTreeWidgetItem* node)
{
    if (!node)
        return nullptr;
    // The low 16 bits of the node data are the kind; for an album node the bits above them hold
    // the album's number.
    const int kind = int(GetNodeData(node) & 0xFFFF);
    const MenuEntry* begin = nullptr;
    const MenuEntry* end = nullptr;
    // Taking the table by reference keeps its array size, so one lambda serves three tables of
    // different lengths.
    auto pick = [&](const auto& table) {
        begin = std::begin(table);
        end = std::end(table);
    };
    // This test must come first: a node that is not current gets the short menu whatever its kind.
    // OnDistributeByDate, for one, works on the current selection, so offering it on another node
    // would distribute a different folder than the one clicked.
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
        a->setStatusTip(CommandPrompt(e->id));
    }

    NodeInfo info;
    // Runs on the kind alone, also when the short menu was picked; entries that menu lacks are
    // passed over.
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
        // Delete stays enabled here, unlike for a folder on the same read-only medium below, and
        // is relabelled as removing the registration.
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
        // These ids cover all three commands of the short menu, so a group node or the search
        // results show a menu in which nothing can be chosen.
        grey(menu.get(),
            {ID_NEW_FOLDER, ID_DELETE_FOLDER, ID_FOLDER_COLOR, ID_ENCRYPT_FOLDER, ID_DECRYPT_FOLDER,
                ID_DISTRIBUTE, ID_WRITE_ALBUM_DISC, ID_PROPERTIES});
        break;
    }

    // Nothing to distribute in an empty current folder (or none at all).
    FolderData current;
    g_DesktopManager.GetSelection(&current, nullptr);
    int count = 0;
    // The same test opens OnDistributeByDate, which answers it with a message; keep the two alike.
    // The order matters, as the count is asked for only with an open database and a folder number
    // that is not negative. A failed count greys the entry just as an empty folder does.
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

// Shows the menu for the node under the point and runs the choice. The node becomes the command
// node without becoming current, so the commands can act on it while the selection stays where it
// was.
void CDesktopTreeCtrl::OnRClick(const QPoint& pos)
{
    QTreeWidgetItem* node = itemAt(pos);
    if (!node)
        return;
    SelectDropTarget(node);
    SetCommandNode(node);
    std::unique_ptr<QMenu> menu = BuildContextMenu(node);
    QAction* chosen = menu ? menu->exec(viewport()->mapToGlobal(pos)) : nullptr;
    // The id is copied out before the menu is released, because the chosen action belongs to the
    // menu and is destroyed with it. A dismissed menu gives a null action and so the id 0.
    const int id = chosen ? chosen->data().toInt() : 0;
    menu.reset();
    // The highlight goes with the menu, before the command runs.
    SelectDropTarget(nullptr);
    if (id)
        OnCommand(id);
}

// Highlights one node, or none for null. The old target is fetched before the member is
// overwritten, since both rows have to be repainted: the old one to lose the highlight, the new
// one to gain it.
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
    // A zero handle means no target, so no row matches while the highlight is off.
    return m_hDropTarget && HandleOf(itemFromIndex(index)) == m_hDropTarget;
}

// True says that the id is known, not that the command succeeded. No node is passed along, so
// OnRClick sets the command node before it calls this.
bool CDesktopTreeCtrl::OnCommand(int id)
{
    switch (id) {
    case ID_NEW_FOLDER:
        m_edits->OnNewFolder();
        return true;
    case ID_DELETE_FOLDER:
        m_delete->OnDeleteFolder();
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
        // The base class does not get this press, as it would move the selection; the menu itself
        // comes through contextMenuEvent.
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    // Told before the base class, which may make another node current: at this point the selection
    // is still the one from before the click. The release below goes the other way round, base
    // class first.
    m_labelEdit->OnPress(event);
    QTreeWidget::mousePressEvent(event);
}

void CDesktopTreeCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        // The press was kept from the base class, so its release is kept from it too.
        event->accept();
        return;
    }
    QTreeWidget::mouseReleaseEvent(event);
    m_labelEdit->OnRelease(event);
}

void CDesktopTreeCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The base class may ask for an edit on a double click, which arrives at edit() below, so the
    // label edit has to know of the click beforehand.
    m_labelEdit->OnDoubleClick();
    QTreeWidget::mouseDoubleClickEvent(event);
}

void CDesktopTreeCtrl::keyReleaseEvent(QKeyEvent* event)
{
    // A held key sends releases marked as auto-repeat; skipping them makes one long press count as
    // one delete, at the moment the key is let go.
    if (event->key() == Qt::Key_Delete && !event->isAutoRepeat() && state() != DraggingState)
        m_delete->OnDeleteKey();
    QTreeWidget::keyReleaseEvent(event);
}

// ---- the item view's edit steps, which the label edit decides ----

bool CDesktopTreeCtrl::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // The base class's edit is handed over as a callback, for the label edit to call if it lets
    // the edit begin. It is named with its class, or the call would come back into this override.
    return m_labelEdit->Edit(
        index, trigger, state() == EditingState, [&] { return QTreeWidget::edit(index, trigger, event); });
}

void CDesktopTreeCtrl::commitData(QWidget* editor)
{
    // The base class is not called here, so the editor's text goes nowhere but where the label
    // edit takes it.
    m_labelEdit->CommitData(editor);
}

void CDesktopTreeCtrl::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // The callback takes its own hint, so the label edit can close the editor with another one
    // than Qt passed in.
    m_labelEdit->CloseEditor(
        editor, hint, [&](QAbstractItemDelegate::EndEditHint h) { QTreeWidget::closeEditor(editor, h); });
}
