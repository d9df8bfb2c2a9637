/*
 * Moves a folder within its album when its node is dragged onto another node. An event filter
 * holds back a left press on a folder's label until the pointer has travelled far enough, then
 * steers the drag through OnBeginDrag, OnMouseMove and OnLButtonUp, or CancelFolderDrag on Escape.
 * Between these calls the dragged folder is the tree's command node, and the node under the
 * pointer is kept as a handle. The drop checks both ends, renames the folder on disk, rewrites the
 * stored paths and only then changes the nodes.
 */
#include "albumtree/model/treefolderdrag.h"

#include "albumtree/model/desktoptreectrl.h"
#include "albumtree/model/desktoptreedroptarget.h"
#include "albumtree/model/treefolderedits.h"
#include "albumtree/model/treemovieplayer.h"
#include "pipeline/sync/folderkinds.h"
#include "platform/ui/messagebox.h"
#include "store/desktop/desktopdbaccess.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/filefunctions.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QTimer>
#include <cerrno>

namespace {

const QString kMoveCaption = QStringLiteral("フォルダの移動");
const QString kMoveFailed = QStringLiteral("フォルダの移動に失敗しました。\n処理を中止します。");

// Album nodes are not among these kinds, so an album cannot be dragged, though a folder can be
// dropped on one.
bool isFolderKind(int kind)
{
    return kind == NK_LOCAL_FOLDER || kind == NK_NETWORK_FOLDER || kind == NK_REMOVABLE_FOLDER;
}

bool isGroupOrSearch(int kind)
{
    return kind == NK_LOCAL_ROOT || kind == NK_NETWORK_ROOT || kind == NK_REMOVABLE_ROOT
        || kind == NK_SEARCH_RESULT;
}

// Follows the left button on the viewport: a press on a folder's label waits
// for the pointer to move before the folder is dragged, so that a drag leaves
// the selection where it was; a press that ends without a drag reaches the tree
// as a click after all.
class FolderDragMouse : public QObject
{
public:
    // The tree becomes the filter's parent and deletes it. Mouse events arrive at the viewport and
    // keys at the tree itself, so both are watched.
    FolderDragMouse(CDesktopTreeCtrl& tree, CTreeFolderDrag& drag)
        : QObject(&tree)
        , m_tree(tree)
        , m_drag(drag)
    {
        tree.viewport()->installEventFilter(this);
        tree.installEventFilter(this);
    }

protected:
    // Returning true keeps an event from the tree. Whatever belongs to a held press or a running
    // drag is kept back, and the rest passes through.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_tree) {
            // Escape gives the folder up where it is, as every drag does.
            if (event->type() == QEvent::KeyPress && m_drag.IsDragging()
                && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                m_drag.CancelFolderDrag();
                return true;
            }
            return false;
        }
        // The press sent again on release comes through this same filter. Without m_replaying it
        // would be held a second time and the tree would not see it.
        if (watched != m_tree.viewport() || m_replaying)
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            const QPoint p = e->position().toPoint();
            QTreeWidgetItem* item = m_tree.itemAt(p);
            // The item's rectangle leaves out the indentation, so a press on the expand arrow goes
            // straight to the tree.
            if (e->button() != Qt::LeftButton || m_drag.IsDragging() || !item
                || !isFolderKind(int(m_tree.GetNodeData(item) & 0xFFFF))
                || !m_tree.visualItemRect(item).contains(p))
                return false;
            // A handle is kept rather than the pointer, because the node may be gone before the
            // mouse moves. ItemOf is asked again then, and a null answer starts no drag.
            m_pressed = m_tree.HandleOf(item);
            m_pressPoint = p;
            // Qt's own event object does not outlive its delivery, so a copy is kept for a later
            // replay.
            m_press = std::make_unique<QMouseEvent>(QEvent::MouseButtonPress, e->position(),
                e->scenePosition(), e->globalPosition(), e->button(), e->buttons(), e->modifiers());
            return true;
        }
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(event);
            const QPoint p = e->position().toPoint();
            if (m_drag.IsDragging()) {
                m_drag.OnMouseMove(p);
                return true;
            }
            if (!m_pressed)
                return false;
            // Horizontal and vertical travel are added together: with a drag distance of 10, a
            // move of 6 across and 4 down starts the drag, while 5 and 4 does not.
            if ((p - m_pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
                QTreeWidgetItem* item = m_tree.ItemOf(m_pressed);
                // Forgetting the press here means the release that ends the drag is not replayed
                // as a click.
                m_pressed = 0;
                m_press.reset();
                if (item)
                    m_drag.OnBeginDrag(item, m_pressPoint);
            }
            // Small moves are swallowed too, as the tree has not been told of the press they
            // belong to.
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() != Qt::LeftButton)
                return false;
            if (m_drag.IsDragging()) {
                m_drag.OnLButtonUp(e->position().toPoint());
                return true;
            }
            if (m_pressed && m_press) {
                // No drag: the press the tree did not see comes now.
                m_pressed = 0;
                // The press leaves the member before it is sent, so handlers that run during the
                // delivery cannot free it. sendEvent returns once the press is handled, and the
                // release then passes on, so the tree gets the two in their natural order.
                std::unique_ptr<QMouseEvent> press = std::move(m_press);
                m_replaying = true;
                QApplication::sendEvent(m_tree.viewport(), press.get());
                m_replaying = false;
            }
            return false;
        }
        default:
            return false;
        }
    }

private:
    CDesktopTreeCtrl& m_tree;
    CTreeFolderDrag& m_drag;
    // 0 when no press is being held back.
    TreeNode m_pressed = 0;
    QPoint m_pressPoint;
    std::unique_ptr<QMouseEvent> m_press;
    bool m_replaying = false;
};

} // namespace

CTreeFolderDrag::CTreeFolderDrag(CDesktopTreeCtrl& tree)
    : m_tree(tree)
{
    m_pDropTarget = new CDesktopTreeDropTarget(tree);
    new FolderDragMouse(tree, *this);
    m_pScrollTimer = new QTimer(&tree);
    m_pScrollTimer->setSingleShot(true);
    m_pScrollTimer->setInterval(300);
    QObject::connect(m_pScrollTimer, &QTimer::timeout, &tree, [this] { StopScrollTimer(); });
}

// ---- scroll pacing ----

void CTreeFolderDrag::StartScrollTimer()
{
    // Scrolling stays forbidden until the 300 ms timer fires or StopScrollTimer is called.
    // Starting again counts the time afresh.
    m_bScrollPermitted = false;
    if (m_pScrollTimer)
        m_pScrollTimer->start();
}

void CTreeFolderDrag::StopScrollTimer()
{
    // Both the timeout and the end of a drag come here, so a finished drag does not leave
    // scrolling blocked.
    m_bScrollPermitted = true;
    if (m_pScrollTimer)
        m_pScrollTimer->stop();
}

// ---- the folder drag ----

void CTreeFolderDrag::OnBeginDrag(QTreeWidgetItem* item, const QPoint& point)
{
    // OnLButtonUp reads the dragged folder back from the command node, so nothing may set another
    // one while the drag runs.
    m_tree.SetCommandNode(item);
    if (!item || !isFolderKind(int(m_tree.GetNodeData(item) & 0xFFFF)))
        return;
    m_hDragOver = 0;
    // The node's picture and name follow the pointer.
    delete m_pDragImage;
    m_pDragImage = new QLabel(m_tree.viewport());
    // The label sits right at the pointer and would otherwise take mouse events meant for the
    // viewport.
    m_pDragImage->setAttribute(Qt::WA_TransparentForMouseEvents);
    const QPixmap icon = item->icon(0).pixmap(m_tree.iconSize());
    const QFontMetrics metrics(m_tree.font());
    // An icon of 16 by 16 and a name 50 wide and 14 high give a picture of 70 by 16.
    QPixmap picture(icon.width() + 4 + metrics.horizontalAdvance(item->text(0)),
        std::max(icon.height(), metrics.height()));
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.setOpacity(0.6);
        painter.drawPixmap(0, (picture.height() - icon.height()) / 2, icon);
        painter.setFont(m_tree.font());
        painter.drawText(
            QRect(icon.width() + 4, 0, picture.width(), picture.height()), Qt::AlignVCenter, item->text(0));
    }
    m_pDragImage->setPixmap(picture);
    m_pDragImage->resize(picture.size());
    m_pDragImage->move(point);
    m_pDragImage->show();
    m_bDragging = true;
    // The keys come to the tree while its folder is dragged: Escape ends it.
    m_tree.setFocus(Qt::MouseFocusReason);
}

// Nothing on disk or in the album has changed at this point, so only the drag's display and state
// are undone. Without a drag the call does nothing.
void CTreeFolderDrag::CancelFolderDrag()
{
    if (!m_bDragging)
        return;
    m_bDragging = false;
    delete m_pDragImage;
    m_pDragImage = nullptr;
    m_tree.SelectDropTarget(nullptr);
    m_tree.viewport()->unsetCursor();
    StopScrollTimer();
    m_hDragOver = 0;
}

void CTreeFolderDrag::OnMouseMove(const QPoint& point)
{
    if (!m_bDragging)
        return;
    if (m_pDragImage)
        m_pDragImage->move(point);
    QTreeWidgetItem* over = m_tree.itemAt(point);
    // The cursor, scrolling and highlight change only when another node is entered, not at each
    // pixel.
    if (m_tree.HandleOf(over) == m_hDragOver)
        return;
    m_hDragOver = m_tree.HandleOf(over);
    // The cursor reflects only the kind of node. A different album, a folder's own subfolder or a
    // name already taken is found out at the drop.
    const bool valid = over && !isGroupOrSearch(int(m_tree.GetNodeData(over) & 0xFFFF));
    m_tree.viewport()->setCursor(valid ? Qt::ArrowCursor : Qt::ForbiddenCursor);
    if (over) {
        // The neighbours come into view, which scrolls the tree at its edges.
        if (QTreeWidgetItem* above = m_tree.itemAbove(over))
            m_tree.scrollToItem(above);
        if (QTreeWidgetItem* below = m_tree.itemBelow(over))
            m_tree.scrollToItem(below);
    }
    m_tree.SelectDropTarget(over);
}

void CTreeFolderDrag::OnLButtonUp(const QPoint& /*point*/)
{
    if (!m_bDragging)
        return;
    // The drag ends before any message box opens, since mouse events handled while a box is up
    // would otherwise still count as part of it.
    m_bDragging = false;
    delete m_pDragImage;
    m_pDragImage = nullptr;
    m_tree.SelectDropTarget(nullptr);
    m_tree.viewport()->unsetCursor();
    StopScrollTimer();

    QTreeWidgetItem* target = m_tree.ItemOf(m_hDragOver);
    QTreeWidgetItem* dragged = m_tree.CommandNode();
    m_hDragOver = 0;
    if (!target || !dragged || isGroupOrSearch(int(m_tree.GetNodeData(target) & 0xFFFF)) || target == dragged
        || target == dragged->parent())
        return;
    CDesktopTreeCtrl::NodeInfo to, from;
    if (m_tree.ResolveNode(target, &to) != 0 || !to.albumKind || m_tree.ResolveNode(dragged, &from) != 0
        || !from.albumKind)
        return;
    if (to.albumKind != from.albumKind || to.number != from.number) {
        ShowMessage(QStringLiteral("別アルバムへのフォルダの移動はできません。\n処理を中止します。"),
            kMoveCaption, MB_OK);
        return;
    }
    const FolderData targetNode = to.Record();
    const FolderData draggedNode = from.Record();
    QString targetPath, draggedPath;
    if (g_DesktopManager.GetFolderPath(targetNode, &targetPath, true) != FP_OK
        || g_DesktopManager.GetFolderPath(draggedNode, &draggedPath, true) != FP_OK)
        return;
    // The colour only affects how the new node looks, so it stays 0 when the album or the row
    // cannot be read, and the move goes on.
    int colour = 0;
    {
        CDesktopDBAccess access;
        FolderData row = draggedNode;
        if (access.Open(from.albumKind, from.number) == 0
            && !g_DesktopManager.LookupFolder(access.GetDatabase(), row, true))
            colour = FolderColorFromFlags(row.ExtFlag);
    }

    // Paths compare exactly: "Trip" and "trip" are two folders.
    targetPath += QLatin1Char('/');
    // The slash at the end is kept: "/a/Trip/Day1" gives "/a/Trip/", which compares directly with
    // targetPath.
    const QString parentPath = draggedPath.left(draggedPath.lastIndexOf(QLatin1Char('/')) + 1);
    const QString name = m_tree.GetNodeText(dragged);
    if (parentPath == targetPath)
        return;
    // The closing slash keeps similar names apart: "/a/Trip" may go into "/a/Trip2/", but not into
    // "/a/Trip/Day1/".
    if (targetPath.startsWith(parentPath + name + QLatin1Char('/'))) {
        ShowMessage(
            QStringLiteral("%1 を移動できません。受け側のフォルダは送り側フォルダのサブフォルダです。")
                .arg(name),
            kMoveCaption, MB_OK | MB_ICONSTOP);
        return;
    }
    if (CheckPathExists(targetPath + name) == 0) {
        ShowMessage(QStringLiteral("このフォルダにはすでに '%1' フォルダが存在します。").arg(name),
            kMoveCaption, MB_OK | MB_ICONSTOP);
        return;
    }
    if (ShowMessage(
            QStringLiteral("「 %1 」を「 %2 」に移動します。\nよろしいですか？").arg(name, targetPath),
            kMoveCaption, MB_OKCANCEL | MB_ICONQUESTION)
        != IDOK)
        return;

    const int video = CloseTreeMoviePlayer(m_tree.Browser());
    const QString source = parentPath + name;
    const QString moved = targetPath + name;
    if (const int err = RenameNoReplace(source, moved); err != 0) {
        QString text = kMoveFailed;
        // ENOENT does not say which end is missing, so the source is looked up to choose the
        // message.
        if (err == ENOENT)
            text = CheckPathExists(source) != 0
                ? QStringLiteral("移動元のフォルダを発見できませんでした。\n処理を中止します。")
                : QStringLiteral("移動先のフォルダを発見できませんでした。\n処理を中止します。");
        ShowMessage(text, kMoveCaption, MB_OK);
        ReshowTreeVideo(m_tree.Browser(), video);
        return;
    }

    // The stored paths follow before anything else changes: a folder whose rows
    // still name its old place goes back there, or the next check of the album
    // would take it for gone with all its items.
    const QString newPath = to.subPath.isEmpty() ? name : to.subPath + QLatin1Char('/') + name;
    // Stays false both when the album cannot be opened and when the rows cannot be rewritten. For
    // newPath, "A/B" dropped on "C" becomes "C/B", and on the album's node just "B".
    bool rebased = false;
    {
        CDesktopDBAccess access;
        rebased = access.Open(from.albumKind, from.number) == 0
            && CTreeFolderEdits::RebaseFolderRows(access.GetDatabase(), draggedNode.Path, newPath);
    }
    if (!rebased) {
        (void)RenameNoReplace(moved, source); // its old place is free: it was there a moment ago
        ShowMessage(kMoveFailed, kMoveCaption, MB_OK);
        ReshowTreeVideo(m_tree.Browser(), video);
        return;
    }

    // The nodes. A selection inside the moved folder follows it to its new node.
    QString selectedBelow;
    bool selectionMoves = false;
    // Climbing from the selection collects the names below the dragged node: with "Trip" dragged
    // and "Trip/Day1/Morning" selected, this gives "Morning", then "Day1/Morning". If the climb
    // does not meet the dragged node, the collected path is not used.
    for (QTreeWidgetItem* p = m_tree.currentItem(); p; p = p->parent()) {
        if (p == dragged) {
            selectionMoves = true;
            break;
        }
        selectedBelow = selectedBelow.isEmpty() ? p->text(0) : p->text(0) + QLatin1Char('/') + selectedBelow;
    }
    if (!m_tree.GetNodeChildren(target))
        m_tree.UpdateChildFlag(target);
    // A collapsed target gets no node here; ExpandFolderNode below deals with its children.
    if (target->isExpanded()) {
        const int group = to.albumKind & NK_GROUP_MASK;
        const int imageKind = group == NK_REMOVABLE ? 10 : group == NK_NETWORK ? 6 : 3;
        if (QTreeWidgetItem* node
            = m_tree.InsertNode(target, name, imageKind, colour, quint32(SubfolderKind(to.albumKind)), false))
            m_tree.UpdateChildFlag(node);
    }
    QTreeWidgetItem* oldParent = dragged->parent();
    {
        // The selection's move is told once, when it reaches the new node.
        const QSignalBlocker quiet(selectionMoves ? &m_tree : nullptr);
        // This deletes the whole branch. The target cannot be part of it, because a drop into the
        // folder's own subfolders was refused above, so target stays usable.
        delete dragged;
    }
    if (oldParent && oldParent->childCount() == 0)
        m_tree.SetNodeChildren(oldParent, false);

    (void)g_DesktopManager.IsCurrentFolderGone(); // the shown folder's row now has its new path
    (void)m_tree.ExpandFolderNode(target); // a folder that cannot be read shows what it showed
    if (selectionMoves) {
        QTreeWidgetItem* node = nullptr;
        // Found again by name, since no node was inserted above if the target was collapsed.
        for (int i = 0; i < target->childCount() && !node; ++i)
            if (target->child(i)->text(0) == name)
                node = target->child(i);
        // If the old selection cannot be reached below the new node, the moved folder itself is
        // selected, or the target when the folder has no node there.
        if (!node || m_tree.SelectSubPath(node, selectedBelow) != 0)
            m_tree.SelectNode(m_tree.HandleOf(node ? node : target));
    }
}
