// The player's commands on its item: the picture extraction, the thumbnail, the
// item menu of a right click, and the full-screen bar brought back by the mouse.
#include "browser/context/browsercontext.h"
#include "browser/operations/movieframe.h"
#include "output/movieplayer/movieplayerwnd.h"
#include "platform/ui/messagebox.h"
#include "platform/video/mediamodule.h"
#include "shell/commands/commandregistry.h"
#include "shell/mainframe/browserframe.h"
#include "shell/mainframe/commandids.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/itempath.h"

#include <QDir>
#include <QMenu>
#include <QMouseEvent>
#include <QWidget>

namespace {

// Finds the main window's frame interface by a cross-cast from its widget. The result is null when
// there is no such widget or it does not implement IBrowserFrame, so callers test it before use.
IBrowserFrame* Frame()
{
    return dynamic_cast<IBrowserFrame*>(Seam<IMainWindow>().Widget());
}

// Shows the messages one after the other, in the order of the list. With raise set, the main
// window is brought to the front again before each of them, not just before the first.
void Tell(const std::vector<ItemMessage>& messages, bool raise)
{
    for (const ItemMessage& m : messages) {
        if (raise)
            BringMainWindowToFront();
        ShowMessage(m.text, m.caption, m.flags);
    }
}

} // namespace

// Gives the list index of the open movie, or -1. The index comes from m_itemIndexSource if set,
// else from the item number of m_itemNoSource, else from the context's current item. Any of these
// may point at another item than the one playing, so the index counts only when that item's file
// is the open one.
int CMoviePlayerWnd::GetItemIndex() const
{
    if (m_strPath.isEmpty() || !m_context)
        return -1;
    const CBrowserContext& context = *m_context;
    int index = -1;
    if (m_itemIndexSource)
        index = m_itemIndexSource();
    else if (m_itemNoSource)
        index = context.Items().IndexOfItemNo(m_itemNoSource());
    else
        index = context.CurrentIndex(); // the item the preview shows
    const ItemEntry* entry = context.Items().GetAt(index);
    QString dir;
    if (!entry || !g_DesktopManager.GetFolderDirByNo(entry->Item.FolderNo, &dir, false))
        return -1;
    // Both paths are cleaned before the comparison, so "/a/b/../c.avi" and "/a/c.avi" count as the
    // same file.
    return QDir::cleanPath(ItemFilePath(dir, entry->Item)) == QDir::cleanPath(m_strPath) ? index : -1;
}

bool CMoviePlayerWnd::ExtractPicture()
{
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    const ItemEntry* entry = m_context ? m_context->Items().GetAt(GetItemIndex()) : nullptr;
    // The item is copied out of the list, so the extraction works on its own copy and not on a
    // pointer into a list that Apply changes afterwards. Without a matching item it gets null and
    // has just the path to go by.
    const std::optional<ItemData> movie = entry ? std::optional<ItemData>(entry->Item) : std::nullopt;
    // The fraction of a millisecond is cut off, not rounded: 12.3456 s becomes 12345.
    const qint64 ms = qint64(GetPositionSeconds() * 1000.0);
    const itemops::FrameExtraction result = itemops::ExtractMovieFrame(CurrentAlbumAccess(true), node,
        movie ? &*movie : nullptr, m_strPath, ms, MainFrame().Settings().FolderItemLimit());
    Tell(result.changes.messages, result.raiseMainWindow);
    // The new picture joins the list; the views add its cell.
    if (m_context)
        m_context->Apply(result.changes);
    // Success means that a picture was inserted, whatever messages were shown.
    return !result.changes.inserted.empty();
}

// Works like ExtractPicture, but passes the position in seconds and reports failure through the
// stopped flag, since no item is inserted here.
bool CMoviePlayerWnd::SetFrameAsThumbnail()
{
    const double seconds = GetPositionSeconds();
    const ItemEntry* entry = m_context ? m_context->Items().GetAt(GetItemIndex()) : nullptr;
    const std::optional<ItemData> item = entry ? std::optional<ItemData>(entry->Item) : std::nullopt;
    const ItemChanges changes
        = itemops::SetMovieFrameThumbnail(g_DesktopManager.m_db, item ? &*item : nullptr, m_strPath, seconds);
    Tell(changes.messages, false);
    // The item's cell takes the new thumbnail.
    if (m_context)
        m_context->Apply(changes);
    return !changes.stopped;
}

void CMoviePlayerWnd::OnRButtonUp(const QPoint& point)
{
    if (IBrowserFrame* frame = Frame(); frame && frame->IsFullScreen())
        return;
    const int index = GetItemIndex();
    if (index < 0 || !m_itemMenuSource)
        return;
    // The menu belongs to this function and is destroyed on return, so m_runMenu has to be
    // finished with it when it comes back.
    std::unique_ptr<QMenu> menu = m_itemMenuSource(index);
    if (menu)
        m_runMenu(*menu, mapToGlobal(point));
}

void CMoviePlayerWnd::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        OnRButtonUp(event->position().toPoint());
    event->accept();
}

void CMoviePlayerWnd::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint global = event->globalPosition().toPoint();
    // A move event at the very point where the bar was hidden is no real movement. Without this
    // test such an event would bring the bar straight back.
    if (m_barHiddenAt && m_barHiddenAt() == global)
        return;
    IBrowserFrame* frame = Frame();
    if (frame && frame->IsFullScreen() && !frame->IsFullScreenToolBarVisible())
        Commands().Trigger(cmd::FullScreenToolBar);
}

// Flips the sound between muted and audible. It does nothing unless a movie is open in the movie
// branch and a player exists.
void CMoviePlayerWnd::NegateQtMovieValue()
{
    if (m_bMovieBranch && !m_strPath.isEmpty() && m_player)
        m_player->SetMuted(!m_player->Muted());
}

bool CMoviePlayerWnd::IsMuted() const
{
    return m_player && m_player->Muted();
}
