/*
 * Takes files dropped on the data pane and imports them into the selected node. An event filter on
 * the pane receives the drag events: each enter or move first scrolls the active view near its
 * edges, then asks OnDragOver whether a copy can be granted. A drop clears the drag feedback and
 * goes to OnDropEx, which checks the destination by the selected node, tells the user why one is
 * refused, and otherwise imports. Points arrive in pane coordinates and are mapped to a view where
 * one needs them.
 */
#include "browser/datapane/datapanedroptarget.h"

#include "browser/datapane/datashowpane.h"
#include "browser/listpane/datalistctrl.h"
#include "browser/operations/importitems.h"
#include "browser/thumbpane/datathumbwnd.h"
#include "pipeline/transfer/clipboardblock.h"
#include "platform/ui/messagebox.h"
#include "store/desktop/desktopmanager.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QStyle>

namespace {

const QString kCaption = QStringLiteral("インポート");

QStringList LocalFiles(const QMimeData* data)
{
    QStringList names;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            names.append(url.toLocalFile());
    return names;
}

} // namespace

// Being the pane's child, the target is deleted along with it and needs no other owner.
CDataPaneDropTarget::CDataPaneDropTarget(CDataShowPane& pane)
    : QObject(&pane)
    , m_pane(pane)
{
    // Without this Qt offers the pane no drags, and the filter would see none of these events.
    pane.setAcceptDrops(true);
    pane.installEventFilter(this);
}

// Answers 1 when a copy may be dropped here, 0 when not. It runs on every move, so it refuses
// silently; the messages wait for OnDropEx.
int CDataPaneDropTarget::OnDragOver(const QMimeData* data, const QPoint& point)
{
    const unsigned format = GetPasteFormatOf(data);
    if (format == 0)
        return 0;
    if (format != CF_HDROP) {
        // The program's own items: the view's feedback, never a drop.
        if (m_pane.IsThumbnailViewActive()) {
            CDataThumbWnd* view = m_pane.ThumbWnd();
            (void)view->Input().DragOver(view->viewport()->mapFrom(&m_pane, point)); // always nothing
        }
        return 0;
    }
    int kind = 0, number = 0;
    bool search = false;
    g_DesktopManager.GetCurrentDesktop(&kind, &number, &search);
    if (search || kind == NK_NONE || kind == NK_SEARCH_RESULT || (kind & 7) == 1
        || (kind & 0x3F00) != NK_ALBUM_CLASS)
        return 0;
    // An album that isn't found does not refuse the drag; OnDropEx looks it up again and gives up
    // there.
    if ((kind & NK_GROUP_MASK) == NK_REMOVABLE) {
        const DesktopEntry* album = g_DesktopManager.GetDesktopEntry(kind, number);
        if (album && album->ReadOnly)
            return 0;
    }
    return 1;
}

// Moves each bar at most one single step per call, so scrolling goes on only as drag events keep
// coming.
void CDataPaneDropTarget::OnDragScroll(const QPoint& point)
{
    QAbstractScrollArea* view = m_pane.IsThumbnailViewActive()
        ? static_cast<QAbstractScrollArea*>(m_pane.ThumbWnd())
        : m_pane.IsListViewActive() ? static_cast<QAbstractScrollArea*>(m_pane.ListCtrl())
                                    : nullptr;
    if (!view)
        return;
    const QPoint p = view->mapFrom(&m_pane, point);
    // The scroll bar's thickness serves as the width of the edge bands on both axes. With 17 in a
    // view 400 high, y from 383 scrolls down and y below 17 scrolls up.
    const int barHeight = view->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    QScrollBar* vertical = view->verticalScrollBar();
    if (vertical && vertical->isVisible() && vertical->maximum() > 0) {
        if (p.y() >= view->height() - barHeight)
            vertical->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        else if (p.y() < barHeight)
            vertical->triggerAction(QAbstractSlider::SliderSingleStepSub);
    }
    QScrollBar* horizontal = view->horizontalScrollBar();
    if (horizontal && horizontal->isVisible() && horizontal->maximum() > 0) {
        if (p.x() >= view->width() - barHeight)
            horizontal->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        else if (p.x() < barHeight)
            horizontal->triggerAction(QAbstractSlider::SliderSingleStepSub);
    }
}

void CDataPaneDropTarget::OnDragLeave()
{
    if (m_pane.IsThumbnailViewActive())
        m_pane.ThumbWnd()->Input().DragLeave();
}

// Answers 0 when the drop is not taken. A refusal told to the user answers 1, so the event counts
// as handled though nothing was imported.
int CDataPaneDropTarget::OnDropEx(const QMimeData* data, const QPoint& point)
{
    if (GetPasteFormatOf(data) != CF_HDROP)
        return 0;
    // Only local files: what the list holds beside them is not the shell's.
    const QStringList names = LocalFiles(data);
    if (names.isEmpty())
        return 0;
    BringMainWindowToFront();
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    switch (node.Kind) {
    case NK_NONE:
        ShowMessage(QStringLiteral("最初にインポート先を選択してください。"), kCaption, MB_OK);
        return 1;
    case NK_LOCAL_ROOT:
    case NK_NETWORK_ROOT:
    case NK_REMOVABLE_ROOT:
        ShowMessage(QStringLiteral("ここにはインポートできません。"), kCaption, MB_OK);
        return 1;
    case NK_SEARCH_RESULT:
        ShowMessage(QStringLiteral("検索結果にはインポートできません。"), kCaption, MB_OK);
        return 1;
    case NK_REMOVABLE_ALBUM:
    case NK_REMOVABLE_FOLDER: {
        int kind = 0, number = 0;
        g_DesktopManager.GetCurrentDesktop(&kind, &number);
        const DesktopEntry* album = g_DesktopManager.GetDesktopEntry(kind, number);
        if (!album)
            return 0;
        if (album->ReadOnly) {
            ShowMessage(QStringLiteral("このメディアにはインポートできません。"), kCaption, MB_OK);
            return 1;
        }
        break;
    }
    default:
        break;
    }
    bool atPoint = false;
    QPoint at;
    if (m_pane.IsThumbnailViewActive()) {
        CDataThumbWnd* view = m_pane.ThumbWnd();
        // Pane to viewport to scrolled content: a point 100 below the viewport's top, scrolled
        // down by 300, lands at 400.
        at = view->viewport()->mapFrom(&m_pane, point) + view->Layout().ScrollOffset();
        atPoint = true;
    }
    // Outside the thumbnail view no position goes along, since only that view has places to drop
    // at.
    m_pane.ShowArrivedItems(
        itemops::ImportFiles(CurrentAlbumAccess(false), node, names, atPoint ? &at : nullptr));
    return 1;
}

bool CDataPaneDropTarget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &m_pane)
        return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so the cast holds for both cases.
        auto* e = static_cast<QDragMoveEvent*>(event);
        const QPoint p = e->position().toPoint();
        OnDragScroll(p);
        // A source that permits only moving gets no grant, even over a good destination.
        if (OnDragOver(e->mimeData(), p) != 0 && (e->possibleActions() & Qt::CopyAction)) {
            e->setDropAction(Qt::CopyAction);
            e->accept();
        } else if (event->type() == QEvent::DragEnter && GetPasteFormatOf(e->mimeData()) != 0) {
            // Entered, so that the feedback follows the moves; nothing is granted.
            e->accept();
            e->setDropAction(Qt::IgnoreAction);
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
        // Qt sends no leave event after a drop, so the feedback is cleared here, before OnDropEx
        // can open a message box.
        OnDragLeave();
        if (OnDropEx(e->mimeData(), e->position().toPoint()) != 0) {
            e->setDropAction(Qt::CopyAction);
            e->accept();
        } else {
            e->ignore();
        }
        return true;
    }
    default:
        return false;
    }
}
