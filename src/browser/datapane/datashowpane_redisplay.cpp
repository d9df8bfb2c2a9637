// Loading the items of a folder, a search result or a calendar day into
// g_ItemArray and the active view, with the repair of missing or outdated
// thumbnails and position rows on the way.
#include "browser/context/browsercontext.h"
#include "browser/datapane/datashowpane.h"
#include "browser/operations/itemchanges.h"
#include "browser/preview/previewpane.h"
#include "browser/thumbpane/datathumbwnd.h"
#include "browser/thumbpane/thumbremakequeue.h"
#include "pipeline/import/storageformat.h"
#include "pipeline/thumbnails/itemthumbnail.h"
#include "platform/imaging/leadex.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/waitcursor.h"
#include "platform/video/ffmpeglibs.h"
#include "shell/commands/commandregistry.h"
#include "shell/mainframe/browserframe.h"
#include "store/desktop/albumpaths.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/itempath.h"
#include "store/system/userfolders.h"

#include <QHash>
#include <QTimer>
#include <algorithm>
#include <memory>

namespace {

bool IsRootKind(int kind)
{
    return kind == NK_LOCAL_ROOT || kind == NK_NETWORK_ROOT || kind == NK_REMOVABLE_ROOT;
}

// Locks a window against drawing for a scope.
class DrawLock
{
public:
    explicit DrawLock(QWidget* w)
        : m_w(w)
    {
        if (m_w)
            m_w->setUpdatesEnabled(false);
    }
    ~DrawLock()
    {
        if (m_w)
            m_w->setUpdatesEnabled(true);
    }
    DrawLock(const DrawLock&) = delete;
    DrawLock& operator=(const DrawLock&) = delete;

private:
    QWidget* m_w;
};

// How long a folder shown as a list waits before the video libraries load
// (the list has no paint to wait for).
constexpr int kVideoLoadListDelayMs = 1000;
const char* const kVideoLoadWaiting = "orrindaVideoLoadWaiting";

// A folder holding a movie is likely to want a frame of one soon (a thumbnail
// remade, a picture taken from the movie, a conversion): the video libraries
// are loaded on a worker once the folder's pictures are painted, so that the
// first frame finds them loaded instead of waiting for them. Never before that
// paint: the process has one loader, and whatever the first paint loads
// itself would wait for the video libraries.
void LoadVideoLibrariesAfterPaint(CDataThumbWnd* view, bool thumbnailsShown, const QString& movie)
{
    if (IsFfmpegLoaded() || view->property(kVideoLoadWaiting).toBool())
        return;
    view->setProperty(kVideoLoadWaiting, true);
    auto load = [view, movie] {
        view->setProperty(kVideoLoadWaiting, false);
        LoadFfmpegAhead(movie);
    };
    if (!thumbnailsShown) {
        QTimer::singleShot(kVideoLoadListDelayMs, view, load);
        return;
    }
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(view, &CDataThumbWnd::painted, view, [view, connection, load] {
        if (view->HasPendingFetch())
            return; // the pictures come with the next paint
        QObject::disconnect(*connection);
        QMetaObject::invokeMethod(view, load, Qt::QueuedConnection);
    });
}

// Whether the folder holds a movie, and the file of its first (empty when its
// folder's place is not known).
bool HoldsMovie(QString* movie)
{
    for (int i = 0; i < g_ItemArray.GetSize(); ++i)
        if (const ItemEntry* entry = g_ItemArray.GetAt(i); entry && entry->Item.ItemType == IT_VIDEO) {
            QString dir;
            if (g_DesktopManager.GetFolderDirByNo(entry->Item.FolderNo, &dir, false))
                *movie = ItemFilePath(dir, entry->Item);
            return true;
        }
    return false;
}

} // namespace

ItemFilterData CDataShowPane::CalendarDayFilter() const
{
    const QDate day = m_host.CalendarSelectedDay();
    ItemFilterData filter;
    filter.mode = ItemFilterData::DateRange;
    filter.from = COleDateTime(day.year(), day.month(), day.day(), 0, 0, 0);
    filter.to = COleDateTime(day.year(), day.month(), day.day(), 23, 59, 59);
    return filter;
}

void CDataShowPane::ReloadAfterItemChange(int showIndex)
{
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    if (m_frame.Settings().m_bCalendarView) {
        const ItemFilterData filter = CalendarDayFilter();
        RedisplayItems(node, 0, 0, false, showIndex, &filter);
    } else {
        RedisplayItems(node, 0, 0, false, showIndex, nullptr);
    }
}

void CDataShowPane::ShowArrivedItems(const ItemChanges& changes)
{
    // The calendar shows the album's items of one day, whichever folder they
    // are in: the day is read again to find which of the new items it holds.
    if (m_frame.Settings().m_bCalendarView) {
        ReloadAfterItemChange(-1);
        return;
    }
    Context().Apply(changes);
}

void CDataShowPane::ReloadCurrent(bool withCalendarFilter, int showIndex)
{
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    if (withCalendarFilter) {
        const ItemFilterData filter = CalendarDayFilter();
        RedisplayItems(node, 1, 0, true, showIndex, &filter);
    } else {
        RedisplayItems(node, 1, 0, true, showIndex, nullptr);
    }
}

void CDataShowPane::RedisplayItems(const FolderData& node, int relayoutFlags, int refreshMode, bool noPreview,
    int showIndex, const ItemFilterData* filter)
{
    // Other items, another folder: the commands follow.
    Commands().RequestRefresh();
    WaitCursor wait;
    CPreviewPane* preview = Preview();
    // The preview's item, by number, before the array goes.
    const int previousItem = preview ? preview->GetCurrentItemIndex() : -1;
    const qint32 previousNo = previousItem >= 0 ? g_ItemArray.GetAt(previousItem)->Item.ItemNo : 0;

    // The list is replaced: the views let their cells and rows go now and take
    // the new entries as the loader adds them.
    g_ItemArray.BeginLoad();
    RemoveAllItemViews();
    g_DesktopManager.SetSelection(node, filter);
    // The mode as kept for the node: its folder row, or the frame's value for the
    // search results and the calendar, both read by the selection.
    FolderData selected;
    g_DesktopManager.GetSelection(&selected, nullptr);
    Context().SetCurrentNode(selected);

    int mode = DisplayMode();
    if (node.Kind != NK_NONE && (node.Kind & 7) != 1) {
        const int bits = int(selected.ExtFlag & 7);
        mode = bits == 0 ? DM_MEDIUM : bits == 1 ? DisplayMode() : bits;
    }
    m_modes->SetDisplayMode(mode, node.Kind == NK_SEARCH_RESULT);

    {
        DrawLock lock(IsThumbnailViewActive() ? m_host.Widget() : nullptr);
        LoadFolderItems(selected, refreshMode, filter);
        g_ItemArray.EndLoad();
        ArrangeItemViews(relayoutFlags, 1);
    }
    if (IsThumbnailViewActive())
        m_thumbWnd->viewport()->update();
    if (QString movie; !IsFfmpegLoaded() && HoldsMovie(&movie))
        LoadVideoLibrariesAfterPaint(m_thumbWnd, IsThumbnailViewActive(), movie);

    if (!noPreview && preview) {
        if (showIndex >= 0) {
            m_thumbWnd->Input().StopFocusTimer();
            Context().SetCurrentItem(showIndex, true);
        } else {
            int index = g_ItemArray.IndexOfItemNo(previousNo);
            if (index < 0 && g_ItemArray.GetSize() > 0)
                index = 0;
            Context().SetCurrentItem(index);
        }
    }
    const int searchKind = m_frame.Settings().SearchProcType;
    m_host.ShowThresholdBars(
        node.Kind == NK_SEARCH_RESULT && searchKind == 2, node.Kind == NK_SEARCH_RESULT && searchKind == 3);
}

void CDataShowPane::LoadFolderItems(const FolderData& node, int refreshMode, const ItemFilterData* filter)
{
    if (node.Kind == NK_NONE || IsRootKind(node.Kind))
        return;
    CdbDatabase& db = CurrentAlbumAccess(false).db;
    const bool search = node.Kind == NK_SEARCH_RESULT;
    bool open;
    if (search) {
        open = db.FirstSearchView();
    } else if (!filter || filter->mode == ItemFilterData::None) {
        open = db.FirstFolderView(node.FolderNo);
    } else {
        int count = 0;
        if (!db.CountFilterItems(*filter, count))
            return;
        if (count > kFilterItemLimit) {
            ShowMessage(kTooManyItemsText, kFolderDisplayCaption, MB_OK);
            return;
        }
        open = db.FirstFilterView(*filter);
    }
    if (!open)
        return;

    const MainFrameSettings& s = m_frame.Settings();
    // Each folder's directory is looked up once: a big folder costs one stat of
    // each file, not two queries and a look-up of its folder for every item.
    auto folderDirs = std::make_shared<QHash<qint32, QString>>();
    auto itemFile = [folderDirs](const ItemData& item, QString* path) {
        if (!IsPlainFileName(item.Title + u'.' + item.Ext))
            return false;
        auto found = folderDirs->constFind(item.FolderNo);
        if (found == folderDirs->constEnd()) {
            QString dir;
            if (!g_DesktopManager.GetFolderDirByNo(item.FolderNo, &dir, false))
                dir.clear();
            found = folderDirs->insert(item.FolderNo, dir);
        }
        if (found->isEmpty())
            return false;
        *path = ItemFilePath(*found, item);
        return true;
    };
    // Whether a file is newer than its thumbnail is asked after the reading
    // (a stat of every file of a big folder would come before the first
    // paint); the item and its file are found then.
    CThumbRemakeQueue& remakes = ThumbRemakeQueue(*m_thumbWnd);
    if (!refreshMode)
        remakes.SetFileOf([itemFile](qint32 itemNo, ItemData* item, QString* path) {
            const ItemEntry* entry = g_ItemArray.GetAt(g_ItemArray.IndexOfItemNo(itemNo));
            if (!entry)
                return false;
            *item = entry->Item;
            return itemFile(*item, path);
        });
    for (;;) {
        ItemData item, page;
        ThumbData thumb, pageThumb;
        ThumbPosData pos;
        bool hasThumb = false, hasPos = false, hasPageThumb = false, end = false;
        if (!db.NextViewItem(item, thumb, hasThumb, pos, hasPos, page, pageThumb, hasPageThumb, end) || end)
            break;
        if (!ShowsSearchItem(db, item.ItemNo, search, s.SearchProcType, m_thumbWnd->SimilarityValue(),
                m_thumbWnd->StrengthValue()))
            continue;
        if (item.ItemType != IT_STACK && !hasThumb) {
            thumb.ItemNo = item.ItemNo;
            InitThumbData(&thumb);
        }
        if (!hasPos) {
            pos = ThumbPosData{item.ItemNo, 0, 0};
            g_DesktopManager.ResetThumbPos(&db, pos);
        }
        if (item.ItemType == IT_TEXT || item.ItemType == IT_WEB || item.ItemType == IT_PICTURE
            || item.ItemType == IT_VIDEO) {
            QString path;
            bool make = false;
            if (hasThumb) {
                // A plain reading remakes those older than their files after
                // the paint; after a refresh each cell's own first-paint check
                // does it.
                if (!refreshMode)
                    remakes.AddIfStale(item.ItemNo, thumb.ThumbDateTime);
            } else {
                FolderData folderNode = node;
                if (search) {
                    folderNode.FolderNo = item.FolderNo;
                    g_DesktopManager.CompleteFolderData(folderNode);
                } else if (folderNode.Kind != NK_NONE) {
                    // The calendar's day kinds resolve as album folders.
                    const int high = (folderNode.Kind >> 8) & 0xFF;
                    folderNode.Kind = (folderNode.Kind & ~0xFF00) | (((high & 0xC1) | 0x01) << 8);
                }
                QString folder;
                if (g_DesktopManager.GetFolderPath(folderNode, &folder, false) == FP_OK) {
                    path = ItemFilePath(folder, item);
                    make = true;
                }
            }
            // Made after the paint; the cell shows the old picture until then.
            if (make)
                remakes.Add(item, path);
        }
        auto entry = std::make_unique<ItemEntry>();
        entry->Item = item;
        const int index = int(g_ItemArray.GetSize());
        (void)g_ItemArray.SetAtGrow(index, std::move(entry));
        AddItemView(index, &thumb, thumb.ThumbSizeX, thumb.ThumbSizeY, pos.ThumbPosX, pos.ThumbPosY, 0);
    }
    // Closing a read cursor cannot lose anything.
    (void)db.EndView();
}
