/*
 * Turns the drag and drop events of the album tree's viewport into imports, copies and moves. The
 * event filter receives them: enter and move events highlight a node and work out an effect, and a
 * drop works it out again, limits it to what the source allows and hands the data to the transfer
 * functions. Effects are the program's own numbers, with 0 for none, and become Qt actions only in
 * the filter. The highlight and the scroll timer are reached through the tree, so both a leave and
 * a drop must clear them.
 */
#include "albumtree/model/desktoptreedroptarget.h"

#include "albumtree/model/desktoptreectrl.h"
#include "albumtree/model/treefolderdrag.h"
#include "albumtree/model/treemovieplayer.h"
#include "browser/datapane/itemdrageffects.h"
#include "pipeline/sync/folderkinds.h"
#include "pipeline/transfer/clipboardblock.h"
#include "pipeline/transfer/itemtransfer.h"
#include "platform/ui/messagebox.h"
#include "store/desktop/desktopdbaccess.h"
#include "store/desktop/desktopmanager.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QStyle>

namespace {

const QString kCaption = QStringLiteral("インポート");

constexpr int kEffectCopy = 1;
// Not the value of Qt::MoveAction, which is 2, so an effect must not be cast to a Qt action.
constexpr int kEffectMove = 16;

// URLs that are not local files are dropped without a word; if none is left, OnDropEx ignores the
// drop.
QStringList localFiles(const QMimeData* data)
{
    QStringList names;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            names.append(url.toLocalFile());
    return names;
}

// The album kind (274, 290, 322) of the current album, also while the calendar
// shows one of its days.
int currentAlbumKind(int kind)
{
    if ((kind & 0xF000) == 0x1000)
        return NK_ALBUM_CLASS | (kind & NK_GROUP_MASK) | NK_ALBUM_ROOT;
    return NormalizeFolderKind(kind);
}

bool isGroupOrSearch(int kind)
{
    return kind == NK_LOCAL_ROOT || kind == NK_NETWORK_ROOT || kind == NK_REMOVABLE_ROOT
        || kind == NK_SEARCH_RESULT;
}

} // namespace

CDesktopTreeDropTarget::CDesktopTreeDropTarget(CDesktopTreeCtrl& tree)
    : QObject(&tree)
    , m_tree(tree)
{
    tree.setAcceptDrops(true);
    tree.viewport()->setAcceptDrops(true);
    // Qt delivers a scroll area's drag events to its viewport. The filter answers them with true,
    // which keeps them from the tree's own drag handling.
    tree.viewport()->installEventFilter(this);
}

quint32 CDesktopTreeDropTarget::AllowedEffects(const QMimeData* data, Qt::DropActions actions)
{
    // A source can state its effects as a decimal number in a format of the program's own, and
    // that number wins over Qt's actions. Text that is no number falls through to the actions.
    if (data && data->hasFormat(kItemDropEffectsMimeType)) {
        bool ok = false;
        const quint32 effects = data->data(kItemDropEffectsMimeType).trimmed().toUInt(&ok);
        if (ok)
            return effects;
    }
    // Copy and move together give 1 + 2 = 3. Bit 16, the program's move, cannot come from here.
    quint32 effects = 0;
    if (actions & Qt::CopyAction)
        effects |= 1;
    if (actions & Qt::MoveAction)
        effects |= 2;
    if (actions & Qt::LinkAction)
        effects |= 4;
    return effects;
}

int CDesktopTreeDropTarget::OnDragEnter(
    const QMimeData* data, Qt::KeyboardModifiers keys, const QPoint& point)
{
    // The filter calls OnDragScroll just before this, so a timer started by the entering event is
    // stopped again.
    m_tree.FolderDrag().StopScrollTimer();
    return OnDragOver(data, keys, point);
}

// Returns the effect a drop at this point would have. Over empty space the current node stands in,
// which OnDropEx does not do: there such a drop is refused.
int CDesktopTreeDropTarget::OnDragOver(const QMimeData* data, Qt::KeyboardModifiers keys, const QPoint& point)
{
    QTreeWidgetItem* item = m_tree.itemAt(point);
    if (!item)
        item = m_tree.currentItem();
    // Highlighted before the checks, so a node that takes nothing is marked too.
    m_tree.SelectDropTarget(item);
    if (!item)
        return 0;
    const int kind = int(m_tree.GetNodeData(item) & 0xFFFF);
    if (isGroupOrSearch(kind))
        return 0;
    CDesktopTreeCtrl::NodeInfo info;
    if (m_tree.ResolveNode(item, &info) != 0 || !info.albumKind)
        return 0;

    int defaultEffect = 0, shiftEffect = 0;
    switch (GetPasteFormatOf(data)) {
    case 0:
        return 0;
    case CF_HDROP:
        defaultEffect = shiftEffect = kEffectCopy;
        break;
    default: {
        // Items move within their album and between local albums; anywhere else
        // they are copied unless Shift asks for a move.
        int currentKind = 0, currentNo = 0;
        g_DesktopManager.GetCurrentDesktop(&currentKind, &currentNo);
        const int source = currentAlbumKind(currentKind);
        shiftEffect = kEffectMove;
        // From local album 1 to local album 2 the items move, and within network album 1 as well;
        // from network album 1 to network album 2, or to a local album, they are copied.
        defaultEffect = (source == NK_LOCAL_ALBUM && info.albumKind == NK_LOCAL_ALBUM)
                || (source == info.albumKind && currentNo == info.number)
            ? kEffectMove
            : kEffectCopy;
        break;
    }
    }
    int effect = defaultEffect;
    // Control is tested first, so Control and Shift together copy. For files Shift changes
    // nothing, as both effects are a copy.
    if (keys & Qt::ControlModifier)
        effect = kEffectCopy;
    else if (keys & Qt::ShiftModifier)
        effect = shiftEffect;
    if (info.albumKind == NK_REMOVABLE_ALBUM && info.entry->ReadOnly)
        return 0;
    return effect;
}

int CDesktopTreeDropTarget::OnDragScroll(const QPoint& point)
{
    if (!m_tree.FolderDrag().IsScrollPermitted())
        return 0;
    m_tree.FolderDrag().StartScrollTimer();
    const QWidget* viewport = m_tree.viewport();
    // The band along each edge is as wide as a scroll bar. With a height of 300 and a band of 16,
    // y from 284 scrolls down and y below 16 scrolls up, one step for each call.
    const int band = m_tree.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    QScrollBar* vertical = m_tree.verticalScrollBar();
    if (vertical && vertical->isVisible() && vertical->maximum() > vertical->minimum()) {
        if (point.y() >= viewport->height() - band)
            vertical->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        else if (point.y() < band)
            vertical->triggerAction(QAbstractSlider::SliderSingleStepSub);
    }
    QScrollBar* horizontal = m_tree.horizontalScrollBar();
    if (horizontal && horizontal->isVisible() && horizontal->maximum() > horizontal->minimum()) {
        if (point.x() < band)
            horizontal->triggerAction(QAbstractSlider::SliderSingleStepSub);
        else if (point.x() >= viewport->width() - band)
            horizontal->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    }
    return 0;
}

void CDesktopTreeDropTarget::OnDragLeave()
{
    m_tree.SelectDropTarget(nullptr);
    m_tree.FolderDrag().StopScrollTimer();
}

// Returns 1 when the drop was dealt with, which includes a refusal the user was told of, and 0
// when it is to be ignored.
int CDesktopTreeDropTarget::OnDropEx(
    const QMimeData* data, int dropDefault, quint32 allowed, const QPoint& point)
{
    // A drop arrives without a leave event, so the cleanup of OnDragLeave is repeated here, ahead
    // of all the returns.
    m_tree.SelectDropTarget(nullptr);
    m_tree.FolderDrag().StopScrollTimer();
    // The effect survives only if the source's mask holds its bit. A move against a mask of 3
    // gives 16 & 3 = 0, and whatever is not a move is carried out as a copy.
    const int effect = int(quint32(dropDefault) & allowed);

    const unsigned format = GetPasteFormatOf(data);
    if (format == 0)
        return 0;
    // One of the two is filled, depending on the format: file names for a file drop, otherwise the
    // program's own block of items.
    const QByteArray block = format == CF_HDROP ? QByteArray() : data->data(PrivateClipboardMimeType());
    const QStringList names = format == CF_HDROP ? localFiles(data) : QStringList();
    if (block.isEmpty() && names.isEmpty())
        return 0;
    BringMainWindowToFront();

    QTreeWidgetItem* item = m_tree.itemAt(point);
    const int kind = item ? int(m_tree.GetNodeData(item) & 0xFFFF) : 0;
    QString refusal;
    if (!item)
        refusal = QStringLiteral("ここにはインポートできません。");
    else if (kind == NK_LOCAL_ROOT)
        refusal = QStringLiteral("ローカルのルートにはインポートできません。");
    else if (kind == NK_NETWORK_ROOT)
        refusal = QStringLiteral("ネットワークのルートにはインポートできません。");
    else if (kind == NK_REMOVABLE_ROOT)
        refusal = QStringLiteral("リムーバブルのルートにはインポートできません。");
    else if (kind == NK_SEARCH_RESULT)
        refusal = QStringLiteral("検索結果にはインポートできません。");
    if (!refusal.isEmpty()) {
        ShowMessage(refusal, kCaption, MB_OK);
        return 1;
    }
    CDesktopTreeCtrl::NodeInfo info;
    if (m_tree.ResolveNode(item, &info) != 0 || !info.albumKind)
        return 0;
    if (info.albumKind == NK_REMOVABLE_ALBUM && info.entry->ReadOnly) {
        ShowMessage(QStringLiteral("このメディアにはインポートできません。"), kCaption, MB_OK);
        return 1;
    }

    // The lookup below takes this record by reference to find the folder's row; the drop ends here
    // if that fails.
    FolderData dest = info.Record();
    {
        // Closed again before the transfer opens the album for itself.
        CDesktopDBAccess access;
        if (access.Open(info.albumKind, info.number) != 0
            || g_DesktopManager.LookupFolder(access.GetDatabase(), dest, false))
            return 0;
    }
    const bool move = effect == kEffectMove;

    if (format == CF_HDROP) {
        (void)DropFilesOnFolder(dest, names, move, false, 0, 0, &dest); // it said why it refused
        g_DesktopManager.RefreshDataPane();
        return 1;
    }
    // The player lets its video go while items move; a video it showed is shown
    // again afterwards, any other item stays as the redisplay leaves it.
    IItemBrowser* browser = m_tree.Browser();
    const int video = CloseTreeMoviePlayer(browser);
    // The item number is kept rather than the index, since moving items out shifts the positions
    // in the list. Zero stands for no video to show again.
    const ItemEntry* shown = video >= 0 ? browser->Context().Items().GetAt(video) : nullptr;
    const qint32 videoNo = shown ? shown->Item.ItemNo : 0;
    (void)DropItemsOnFolder(dest, block, move); // every refusal was told
    if (IMainView* view = MainFrame().GetMainView()) {
        FolderData selection;
        g_DesktopManager.GetSelection(&selection, nullptr);
        view->RedisplayItems(selection);
        if (videoNo > 0)
            ReshowTreeVideo(browser, int(browser->Context().Items().IndexOfItemNo(videoNo)));
    }
    return 1;
}

bool CDesktopTreeDropTarget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_tree.viewport())
        return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Qt's enter event derives from its move event, so one cast serves both.
        auto* e = static_cast<QDragMoveEvent*>(event);
        const QPoint p = e->position().toPoint();
        (void)OnDragScroll(p); // always 0: the drag-over decides
        const int effect = event->type() == QEvent::DragEnter ? OnDragEnter(e->mimeData(), e->modifiers(), p)
                                                              : OnDragOver(e->mimeData(), e->modifiers(), p);
        // The program's move shows as Qt's move where the source offers one;
        // otherwise the drop copies.
        Qt::DropAction action = Qt::IgnoreAction;
        // An effect of 16 from a source that offers only copying fails this test and becomes a
        // copy action below.
        if (effect == kEffectMove && (e->possibleActions() & Qt::MoveAction))
            action = Qt::MoveAction;
        else if (effect != 0 && (e->possibleActions() & Qt::CopyAction))
            action = Qt::CopyAction;
        if (action != Qt::IgnoreAction) {
            e->setDropAction(action);
            e->accept();
        } else if (GetPasteFormatOf(e->mimeData()) != 0) {
            // Data the tree could take, over a node that takes none: the no-entry
            // cursor shows, and the drop still comes so that it can say why.
            e->setDropAction(Qt::IgnoreAction);
            e->accept();
        } else {
            e->ignore();
        }
        return true;
    }
    case QEvent::DragLeave:
        OnDragLeave();
        return true;
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        const QPoint p = e->position().toPoint();
        // Worked out afresh, so the modifier keys held at the moment of the drop decide. This sets
        // the highlight once more, and OnDropEx clears it.
        const int dropDefault = OnDragOver(e->mimeData(), e->modifiers(), p);
        const quint32 allowed = AllowedEffects(e->mimeData(), e->possibleActions());
        if (OnDropEx(e->mimeData(), dropDefault, allowed, p) != 0) {
            // Whatever was done, the source keeps its items: the tree did the move.
            e->setDropAction(Qt::CopyAction);
            e->accept();
        } else {
            e->ignore();
        }
        return true;
    }
    default:
        // Other viewport events go on to the tree untouched.
        return false;
    }
}
