// Loading the items of a folder, a search result or a calendar day into
// g_ItemArray and the active view, with the repair of missing or outdated
// thumbnails and position rows on the way.
#include "browser/context/browsercontext.h"
#include "browser/datapane/datashowpane.h"
#include "browser/operations/itemchanges.h"
#include "browser/preview/previewpane.h"
#include "browser/thumbpane/datathumbwnd.h"
#include "browser/thumbpane/thumbcell.h"
#include "browser/thumbpane/thumbremakequeue.h"
#include "browser/thumbpane/thumbsort.h"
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
#include <span>
#include <utility>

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
const char* const kVideoLoadMovie = "orrindaVideoLoadMovie";

// A big folder shown at start-up lists the cells of this many screens first,
// and the rest after the paint this many at a time, each part a few
// milliseconds of the window's time.
constexpr int kFirstScreens = 2;
constexpr size_t kRestPerPart = 128;
constexpr int kRestPauseMs = 2;

// A folder holding a movie is likely to want a frame of one soon (a thumbnail
// remade, a picture taken from the movie, a conversion), and the first frame
// of a process waits for the video libraries to load. Their load starts on a
// worker as soon as the listing finds the movie, beside the rest of the work
// before the paint: the worker opens one library at a time, so that whatever
// that paint loads itself waits for one of them at most. The rest of the
// warming (the libraries' code mapped, the decoder's tables, a frame of the
// movie) waits for the folder's pictures to be painted: it would compete with
// that paint for the disk and the memory. A folder without a movie, in an
// album without one, leaves them unloaded: they and what they pull in would
// hold some 40 MB more in a session that may never show a movie, and a movie
// imported there loads them with its own thumbnail.
void LoadVideoLibrariesAfterPaint(CDataThumbWnd* view, bool thumbnailsShown, const QString& movie)
{
    view->setProperty(kVideoLoadMovie, movie); // the movie of the folder painted next
    if (view->property(kVideoLoadWaiting).toBool())
        return;
    view->setProperty(kVideoLoadWaiting, true);
    auto load = [view] {
        view->setProperty(kVideoLoadWaiting, false);
        const QVariant movie = view->property(kVideoLoadMovie);
        view->setProperty(kVideoLoadMovie, QVariant());
        LoadFfmpegAhead(movie.toString());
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

// The album file last asked whether it holds a movie: once per album, not at
// each folder shown.
QString& AlbumAskedForMovies()
{
    static QString album;
    return album;
}

// The folder just listed, when it holds a movie, has the video libraries
// loaded now and warmed after its paint, its first movie grabbed ahead;
// nothing once that was done. A folder without a movie has them warmed after
// its paint when another folder of the album holds one, where the user is
// likely to look next; an album without a movie leaves them unloaded.
void WarmVideoLibrariesForFolder(CDataThumbWnd* view, bool thumbnailsShown)
{
    if (!WantsFfmpegWarmUp(true))
        return;
    const QString album = g_DesktopManager.m_db.IsOpen() ? g_DesktopManager.m_db.GetName() : QString();
    QString movie;
    if (HoldsMovie(&movie)) {
        AlbumAskedForMovies() = album;
        LoadFfmpegLibrariesAhead();
        LoadVideoLibrariesAfterPaint(view, thumbnailsShown, movie);
        return;
    }
    if (album.isEmpty() || AlbumAskedForMovies() == album)
        return;
    AlbumAskedForMovies() = album;
    // Asked after the paint: an album without a movie is read whole for the
    // answer, a few milliseconds for a big one that the paint need not wait
    // for. Only about the album still open.
    view->CallAfterPictures([album] {
        CdbDatabase& db = g_DesktopManager.m_db;
        bool holds = false;
        if (db.IsOpen() && db.GetName() == album && WantsFfmpegWarmUp(false)
            && db.HoldsItemOfType(IT_VIDEO, holds) && holds)
            LoadFfmpegAhead();
    });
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
    // The item asked to be shown again, by number: the list is read anew.
    const ItemEntry* asked = showIndex >= 0 ? g_ItemArray.GetAt(showIndex) : nullptr;
    const qint32 showNo = asked ? asked->Item.ItemNo : 0;

    // The list is replaced: the views let their cells and rows go now and take
    // the new entries as the loader adds them. A listing of the last folder
    // still under way ends here, and what waited for it with it.
    const bool firstScreen = std::exchange(m_bFirstScreenNext, false);
    ++m_nListRound;
    m_restNumbers.clear();
    m_nextRest = 0;
    m_thumbWnd->Layout().Unplan();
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
        const bool part = firstScreen && refreshMode == 0 && (!filter || filter->mode == ItemFilterData::None)
            && LoadFirstScreen(selected);
        if (!part)
            LoadFolderItems(selected, refreshMode, filter);
        g_ItemArray.EndLoad();
        if (part) {
            // In the order of the whole folder already: laid out as all of it.
            m_thumbWnd->Layout().Relayout(TS_NONE, (relayoutFlags & ArrangeResetScroll) != 0);
            ShowItemCount(int(m_restNumbers.size()));
        } else {
            ArrangeItemViews(relayoutFlags, 1);
        }
    }
    // The start's first paint shows the pictures of the cells in sight: read
    // after it, they would cost a second paint and a turn of the event loop
    // before the user sees them.
    if (firstScreen && IsThumbnailViewActive())
        m_thumbWnd->FetchInSight();
    if (IsListingRest()) {
        // The rest once the first screen is painted with its pictures.
        m_thumbWnd->CallAfterPictures([this, round = m_nListRound] { ListRestPart(round); });
    } else if (!m_whenListed.empty()) {
        QMetaObject::invokeMethod(
            this,
            [calls = std::exchange(m_whenListed, {})] {
                for (const std::function<void()>& done : calls)
                    done();
            },
            Qt::QueuedConnection);
    }
    if (IsThumbnailViewActive())
        m_thumbWnd->viewport()->update();
    WarmVideoLibrariesForFolder(m_thumbWnd, IsThumbnailViewActive());

    if (!noPreview && preview) {
        if (showIndex >= 0 && g_ItemArray.IndexOfItemNo(showNo) >= 0) {
            m_thumbWnd->Input().StopFocusTimer();
            Context().ShowItem(showNo);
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

void CDataShowPane::CallWhenListed(std::function<void()> done)
{
    if (!done)
        return;
    if (IsListingRest())
        m_whenListed.push_back(std::move(done));
    else
        QMetaObject::invokeMethod(this, std::move(done), Qt::QueuedConnection);
}

bool CDataShowPane::LoadFirstScreen(const FolderData& node)
{
    // A folder of the album in a thumbnail mode, in an order the album gives.
    if ((node.Kind & 0x3F00) != NK_ALBUM_CLASS || !IsThumbnailViewActive())
        return false;
    CThumbViewLayout& layout = m_thumbWnd->Layout();
    const int kind = layout.SortKindFor(TS_CURRENT);
    const int mask = ThumbSortMask(kind);
    if (kind != TS_NONE && mask == 0)
        return false;
    const QWidget* viewport = m_thumbWnd->viewport();
    if (viewport->width() <= 0 || viewport->height() <= 0)
        return false;
    CdbDatabase& db = CurrentAlbumAccess(false).db;
    std::vector<qint32> numbers;
    if (!db.ListFolderEntryNumbers(node.FolderNo, mask, &numbers))
        return false;
    // The cells the first screen shows, and those of a screen more for the
    // first scroll; a folder that the screens hold whole is listed whole.
    const size_t first = size_t(std::max(
        0, layout.CellsThrough(int(numbers.size()), CThumbCell::SizeIn(*m_thumbWnd), kFirstScreens)));
    if (first == 0 || first >= numbers.size())
        return false;
    if (!db.FirstFolderViewOf(node.FolderNo, std::span<const qint32>(numbers.data(), first)))
        return false;
    if (!m_bWatchingList) {
        // An edit of the list while its rest is still to come: the rest is
        // laid out again with it at the end.
        m_bWatchingList = true;
        auto touched = [this] {
            if (IsListingRest() && !m_bAppending)
                m_bRestTouched = true;
        };
        connect(&g_ItemArray, &QAbstractItemModel::rowsInserted, this, touched);
        connect(&g_ItemArray, &QAbstractItemModel::rowsRemoved, this, touched);
        connect(&g_ItemArray, &QAbstractItemModel::layoutChanged, this, touched);
    }
    FollowRemakeFiles(0);
    ReadViewRows(db, node, 0,
        [this](std::unique_ptr<ItemEntry> entry, const ThumbData& thumb, const ThumbPosData& pos) {
            const int index = int(g_ItemArray.GetSize());
            (void)g_ItemArray.SetAtGrow(index, std::move(entry));
            AddItemView(index, &thumb, thumb.ThumbSizeX, thumb.ThumbSizeY, pos.ThumbPosX, pos.ThumbPosY, 0);
        });
    (void)db.EndView();
    // An item listed twice (two thumbnail rows) or gone since: the whole list
    // is laid out again at the end.
    m_bRestTouched = size_t(g_ItemArray.GetSize()) != first;
    m_nRestFolder = node.FolderNo;
    m_restNumbers = std::move(numbers);
    m_nextRest = first;
    layout.PlanFor(int(m_restNumbers.size()));
    return true;
}

void CDataShowPane::ListRestPart(quint64 round)
{
    if (round != m_nListRound || !IsListingRest())
        return;
    AppendRest(kRestPerPart);
    // The next part after what waits (a paint, the user's input) and a pause:
    // a thread that works without one is taken for a busy one by the
    // system's scheduler, which on a loaded machine then makes the window wait
    // longest for its turn.
    if (IsListingRest())
        QTimer::singleShot(kRestPauseMs, this, [this, round] { ListRestPart(round); });
    else
        EndListing();
}

void CDataShowPane::ListRestNow()
{
    if (!IsListingRest())
        return;
    // The parts still to come are dropped by the round's number.
    ++m_nListRound;
    while (IsListingRest())
        AppendRest(m_restNumbers.size() - m_nextRest);
    EndListing();
}

void CDataShowPane::AppendRest(size_t most)
{
    CdbDatabase& db = g_DesktopManager.m_db;
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    const size_t count = std::min(most, m_restNumbers.size() - m_nextRest);
    std::vector<std::unique_ptr<ItemEntry>> entries;
    entries.reserve(count);
    const bool read = db.IsOpen()
        && db.FirstFolderViewOf(
            m_nRestFolder, std::span<const qint32>(m_restNumbers.data() + m_nextRest, count));
    if (read) {
        ReadViewRows(
            db, node, 0, [&](std::unique_ptr<ItemEntry> entry, const ThumbData&, const ThumbPosData&) {
                entries.push_back(std::move(entry));
            });
        (void)db.EndView();
    }
    // A folder that can no longer be read keeps what it shows.
    m_nextRest = read ? m_nextRest + count : m_restNumbers.size();
    if (entries.size() != count)
        m_bRestTouched = true;
    const int first = int(g_ItemArray.GetSize());
    m_bAppending = true;
    g_ItemArray.AppendEntries(std::move(entries));
    m_bAppending = false;
    m_thumbWnd->Layout().PlaceArrived(first, int(g_ItemArray.GetSize()) - 1);
}

void CDataShowPane::EndListing()
{
    const bool whole
        = !std::exchange(m_bRestTouched, false) && size_t(g_ItemArray.GetSize()) == m_restNumbers.size();
    m_restNumbers.clear();
    m_nextRest = 0;
    m_thumbWnd->Layout().Unplan();
    if (!whole)
        (void)ArrangeItemViews(0, 1); // ordered and laid out again as the list now is
    WarmVideoLibrariesForFolder(m_thumbWnd, IsThumbnailViewActive());
    // Each in a turn of its own, after what waits meanwhile.
    for (std::function<void()>& done : std::exchange(m_whenListed, {}))
        QMetaObject::invokeMethod(this, std::move(done), Qt::QueuedConnection);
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

    FollowRemakeFiles(refreshMode);
    ReadViewRows(db, node, refreshMode,
        [this](std::unique_ptr<ItemEntry> entry, const ThumbData& thumb, const ThumbPosData& pos) {
            const int index = int(g_ItemArray.GetSize());
            (void)g_ItemArray.SetAtGrow(index, std::move(entry));
            AddItemView(index, &thumb, thumb.ThumbSizeX, thumb.ThumbSizeY, pos.ThumbPosX, pos.ThumbPosY, 0);
        });
    // Closing a read cursor cannot lose anything.
    (void)db.EndView();
}

void CDataShowPane::FollowRemakeFiles(int refreshMode)
{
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
}

void CDataShowPane::ReadViewRows(CdbDatabase& db, const FolderData& node, int refreshMode,
    const std::function<void(std::unique_ptr<ItemEntry>, const ThumbData&, const ThumbPosData&)>& add)
{
    const bool search = node.Kind == NK_SEARCH_RESULT;
    const MainFrameSettings& s = m_frame.Settings();
    CThumbRemakeQueue& remakes = ThumbRemakeQueue(*m_thumbWnd);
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
        add(std::move(entry), thumb, pos);
    }
}
