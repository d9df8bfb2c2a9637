/*
 * Shows the items of a folder, a search result or a range of days as one scrolling column of
 * thumbnails, and lets the user step through, rename and open them. LoadItems fills it: loadFolder
 * creates the entries, owned by m_entries, and gives each its box in reading order, then sortInto
 * lists them in m_display in sort order. Painting, hit tests and stepping go through m_display, so
 * an entry missing there is not shown. Boxes are in pixels of the whole column, while the scroll
 * bar counts steps of kUnit pixels. Painting comes first and queues loadPending for the slower
 * lookups.
 */
#include "viewer/strip/viewerthumbwnd.h"

#include "browser/context/browsercontext.h"
#include "browser/dialogs/dlgtitlechange.h"
#include "browser/operations/itemchanges.h"
#include "browser/operations/renameitem.h"
#include "pipeline/crypto/encryptfile.h"
#include "pipeline/dialogs/dlgdecryptpassword.h"
#include "platform/imaging/colorref.h"
#include "platform/imaging/formattables.h"
#include "platform/imaging/lead.h"
#include "platform/ui/messagebox.h"
#include "shell/controls/fileicon.h"
#include "shell/controls/titleedit.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/filefunctions.h"
#include "store/files/itempath.h"
#include "store/records/itemptrarray.h"
#include "store/services/mainframe.h"
#include "store/system/userfolders.h"
#include "viewer/window/viewerstatus.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeDatabase>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStyle>
#include <QWheelEvent>
#include <unordered_map>

namespace {

const QString kRenameCaption = QStringLiteral("タイトル変更");

// The strip's words for a refused title change (empty: nothing to say); a row
// that could not be written tells the database's error.
QString StripRenameMessage(int code, const QString& rowError)
{
    switch (code) {
    case RN_FOLDER_UNRESOLVED:
        return {};
    case RN_READ_ONLY:
    case RN_FILE_MISSING:
        return QStringLiteral("このファイルは書き込み禁止です。");
    case RN_TOO_LONG:
    case RN_EXT_TOO_LONG:
        return QStringLiteral("データ名が長すぎます。");
    case RN_NO_TEXT:
    case RN_EMPTY:
        return QStringLiteral("タイトルを入力してください。");
    case RN_NO_DOT:
    case RN_NO_EXTENSION:
        return QStringLiteral("有効な拡張子を付けてください。");
    case RN_FORBIDDEN_CHAR:
        return QStringLiteral("タイトルには %1 を含めないでください。").arg(QStringLiteral("\"\\/:<>*?|"));
    case RN_TITLE_TAKEN:
        return QStringLiteral("このタイトルのデータが既に存在しています。");
    case RN_FILE_TAKEN:
        return QStringLiteral("このタイトルのファイルが既に存在しています。");
    default:
        // EndTitleEdit also gets here with RN_OK when the rename reported no changed row; the
        // general text is shown then, unless the database left an error.
        return rowError.isEmpty() ? QStringLiteral("ファイル名を変更できませんでした。") : rowError;
    }
}

const QString kLaunchCaption = QStringLiteral("アプリケーションの起動");

// Enter and a double click leave these types alone, since selecting them has already handed them
// to m_openItem; other types go to OpenWithApplication.
bool IsPictureType(int type)
{
    return type == 5 || type == 10;
}

} // namespace

CViewerThumbWnd::CViewerThumbWnd(CBrowserContext& context, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_context(context)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    // One step of the bar is kUnit pixels, so code that compares a box with the viewport first
    // subtracts ScrollPos() * kUnit.
    verticalScrollBar()->setSingleStep(1);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), [this] { viewport()->update(); });
    // The strip follows the browser's item list: an entry changed there (a title
    // changed here or in the browser) shows its row as it is now.
    CItemPtrArray& items = context.Items();
    connect(&items, &QAbstractItemModel::dataChanged, this,
        [this, &items](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
            // Changes told while the list is still loading are passed over; the strip reads its
            // own entries in LoadItems.
            if (items.IsLoading())
                return;
            // In Qt an empty role list means that anything may have changed, so the thumbnail is
            // read again then too.
            const bool picture = roles.isEmpty() || roles.contains(CItemPtrArray::ThumbnailRole);
            for (int i = from.row(); i <= to.row(); ++i)
                if (const ItemEntry* e = items.GetAt(i))
                    TakeRow(e->Item, picture);
        });
}

CViewerThumbWnd::~CViewerThumbWnd() = default;

// Brings the longer side down to 158 in proportion, then raises a side under 3 pixels to 3. 316 x
// 200 is divided by 2 and gives 158 x 100; smaller pictures keep their size. The raise scales both
// sides, so a very flat picture ends wider than 158: 1580 x 10 becomes 158 x 1 and then 474 x 3.
QSize CViewerThumbWnd::FitThumbSize(QSize size)
{
    int w = size.width(), h = size.height();
    if (w > 158 || h > 158) {
        const double d = double(std::max(w, h)) / 158.0;
        w = int(w / d);
        h = int(h / d);
    }
    // The division takes at least 1, as a thin side may have been cut to 0 above. Zero times the
    // factor is still 0, and the last std::max lifts it to 3.
    if (w < 3) {
        const double f = 3.0 / std::max(w, 1);
        w = int(w * f);
        h = int(h * f);
        w = std::max(w, 3);
    } else if (h < 3) {
        const double f = 3.0 / std::max(h, 1);
        w = int(w * f);
        h = int(h * f);
        h = std::max(h, 3);
    }
    return QSize(w, h);
}

QSize CViewerThumbWnd::BoxSize(bool hasThumb, QSize stored)
{
    // A size of 0 or less (a row from another medium) counts as no thumbnail.
    if (!hasThumb || stored.width() <= 0 || stored.height() <= 0)
        return QSize(78, 78);
    const QSize fit = FitThumbSize(stored);
    // Each side is at least 78, so small thumbnails still get a full frame: 316 x 100 fits to 158
    // x 50 and gets a box of 158 x 78. paintEvent centres the picture in it.
    return QSize(std::max(fit.width(), 78), std::max(fit.height(), 78));
}

// Turns a mode from SortModeFor into the mask the sorted queries take. Modes 2 and 4 are modes 1
// and 3 with 0x1000 added; an unknown mode sorts like mode 3.
int CViewerThumbWnd::SortMask(int sortMode)
{
    switch (sortMode) {
    case 1:
        return 0x1;
    case 2:
        return 0x1001;
    case 3:
        return 0x2;
    case 4:
        return 0x1002;
    case 5:
        return 0x4;
    case 6:
        return 0x8;
    default:
        return 0x2;
    }
}

// A search result is ordered by its kind of search and ignores lastSort; a folder or a range of
// days follows lastSort. A folder with lastSort 8 gets mode 4 and so mask 0x1002, a search of type
// 2 gets mode 5 and mask 0x4.
int CViewerThumbWnd::SortModeFor(bool searchResult, int searchProcType, int lastSort)
{
    if (searchResult) {
        if (searchProcType == 2)
            return 5;
        if (searchProcType == 3)
            return 6;
    }
    if (searchResult)
        return 3;
    switch (lastSort) {
    case 1:
        return 1;
    case 2:
        return 2;
    case 8:
        return 4;
    default:
        return 3;
    }
}

// m_display and m_current hold bare pointers into m_entries, so the three must be emptied
// together. m_nCurrentItemNo is kept on purpose: loadFolder uses it to find the current entry
// again after a reload.
void CViewerThumbWnd::ClearItems()
{
    m_display.clear();
    m_entries.clear();
    m_current = nullptr;
    m_nCurrentIndex = 0;
    m_nMaxScroll = 0;
    updateScrollRange();
    viewport()->update();
}

// Reads one view and appends its entries below y, which is moved on so that the next call
// continues under them. The new entries are also returned in loaded, for sortInto to order as one
// block. If the view cannot be opened, y and loaded stay as they were.
void CViewerThumbWnd::loadFolder(
    qint32 folderNo, const ItemFilterData* dayFilter, int& y, std::vector<Entry*>& loaded)
{
    CdbDatabase& db = g_DesktopManager.m_db;
    bool ok;
    // A search result takes precedence over the day filter, and that over the folder number.
    // sortInto chooses in the same order, and the two must agree or the sorted numbers will not
    // match the entries read.
    if (m_bSearchResult)
        ok = db.FirstSearchView();
    else if (dayFilter)
        ok = db.FirstFilterView(*dayFilter);
    else
        ok = db.FirstFolderView(folderNo);
    if (!ok)
        return;
    for (;;) {
        ItemData item, page;
        ThumbData thumb, pageThumb;
        ThumbPosData pos;
        bool hasThumb = false, hasPos = false, hasPageThumb = false, atEnd = false;
        // A read error ends the loop just as the end of the view does; the entries read so far are
        // kept.
        if (!db.NextViewItem(item, thumb, hasThumb, pos, hasPos, page, pageThumb, hasPageThumb, atEnd)
            || atEnd)
            break;
        auto e = std::make_unique<Entry>();
        e->item = item;
        // A stack shows the page it is turned to, as in the browser.
        const bool stack = item.ItemType == IT_STACK;
        const ThumbData& shown = stack ? pageThumb : thumb;
        e->thumbItemNo = stack ? page.ItemNo : item.ItemNo;
        const QSize stored(shown.ThumbSizeX, shown.ThumbSizeY);
        e->hasThumb = (stack ? hasPageThumb : hasThumb) && stored.width() > 0 && stored.height() > 0;
        if (e->hasThumb) {
            e->thumbSize = FitThumbSize(stored);
            e->thumbBytes = shown.ThumbData;
        }
        const QSize box = BoxSize(e->hasThumb, stored);
        e->box = QRect((kColumnWidth - box.width()) / 2, y + kBand, box.width(), box.height());
        // QRect's bottom() is the last row inside the box, so 1 more is the first free row.
        // Starting at y = 0, a box 78 high begins at kBand and leaves y at kBand + 78.
        y = e->box.bottom() + 1;
        // The current entry is found again by its number, not its position, so the selection
        // survives a reload with another order.
        if (item.ItemNo == m_nCurrentItemNo)
            m_current = e.get();
        loaded.push_back(e.get());
        // The pointers taken above stay valid: moving the unique_ptr, or growing the vector, does
        // not move the entry itself.
        m_entries.push_back(std::move(e));
    }
    (void)db.EndView(); // the rows read are all there is
}

// Appends the loaded entries to m_display in the order of the database. The query yields only item
// numbers, which are matched against the entries of this block, so blocks of several folders stay
// one after another. If the query cannot be started, nothing of the block is added.
void CViewerThumbWnd::sortInto(
    const std::vector<Entry*>& loaded, int sortMode, qint32 folderNo, const ItemFilterData* dayFilter)
{
    CdbDatabase& db = g_DesktopManager.m_db;
    const int mask = SortMask(sortMode);
    bool ok;
    if (m_bSearchResult)
        ok = db.FirstSortedHits(mask);
    else if (dayFilter)
        ok = db.FirstSortedDateItems(*dayFilter, mask);
    else
        ok = db.FirstSortedFolderItems(folderNo, mask);
    if (!ok)
        return;
    std::unordered_map<qint32, Entry*> byNo;
    for (Entry* e : loaded)
        byNo.emplace(e->item.ItemNo, e);
    for (;;) {
        qint32 no = 0;
        bool atEnd = false;
        if (!db.NextSortedItem(&no, &atEnd) || atEnd)
            break;
        // A number without a loaded entry is skipped. The reverse holds too: an entry whose number
        // the query does not return keeps its space in the column but is not drawn.
        if (auto it = byNo.find(no); it != byNo.end())
            m_display.push_back(it->second);
    }
    (void)db.EndSortedItems(); // the numbers read are all there is
}

void CViewerThumbWnd::LoadItems()
{
    m_font = QFont(QStringLiteral("IPAPGothic"));
    // The setting is in tenths of a point: 90 gives 9.0. At least 1 is taken because Qt accepts
    // only point sizes above 0.
    m_font.setPointSizeF(std::max(1, MainFrame().Settings().KankyoShowFontSize) / 10.0);
    m_fontUnderline = m_font;
    m_fontUnderline.setUnderline(true);
    m_fontBold = m_font;
    m_fontBold.setWeight(QFont::Bold);

    ClearItems();
    const MainFrameSettings& s = MainFrame().Settings();
    FolderData node;
    ItemFilterData filter;
    g_DesktopManager.GetSelection(&node, &filter);
    // The day filter counts only when the calendar view is on, a date range is selected and no
    // search result is shown; otherwise dayFilter is null and the folder is read.
    const bool calendar = !m_bSearchResult && s.m_bCalendarView && filter.mode == ItemFilterData::DateRange;
    const ItemFilterData* dayFilter = calendar ? &filter : nullptr;
    int y = 0;
    std::vector<Entry*> loaded;
    loadFolder(m_nFolderNo, dayFilter, y, loaded);
    const int mode = SortModeFor(m_bSearchResult, s.SearchProcType, s.LastSort);
    sortInto(loaded, mode, m_nFolderNo, dayFilter);

    // With this setting the strip goes on through the folders below, so that stepping runs from
    // one folder into the next. Each folder is loaded and sorted as its own block.
    if (!m_bSearchResult && s.SlideShowTour && !s.m_bCalendarView) {
        // The folders below the current one, their paths compared exactly.
        FolderData current;
        current.FolderNo = m_nFolderNo;
        if (g_DesktopManager.m_db.GetFolder(current)) {
            // The numbers are collected first and the folders read after the walk has ended, so no
            // item view is opened while it runs.
            QList<qint32> below;
            // A walk that fails leaves the folders read before it.
            (void)g_DesktopManager.m_db.ForEachFolderByPath([&](const FolderData& f) {
                // The added slash keeps out folders that merely begin with the same letters:
                // "Trip" takes "Trip/Day1" but not "Trip2". An empty current path takes every
                // folder but the current one.
                if (f.FolderNo != m_nFolderNo
                    && (current.Path.isEmpty() || f.Path.startsWith(current.Path + u'/')))
                    below << f.FolderNo;
                return true;
            });
            for (qint32 folder : below) {
                std::vector<Entry*> block;
                loadFolder(folder, nullptr, y, block);
                sortInto(block, mode, folder, nullptr);
            }
        }
    }
    m_nMaxScroll = y / kUnit;
    // The range must be set before the value, since the scroll bar cuts a value down to its range;
    // ClearItems left that at 0. The 50 pixels above the box leave room for the title.
    updateScrollRange();
    verticalScrollBar()->setValue(m_current ? (m_current->box.top() - 50) / kUnit : 0);
    SyncCurrentIndex();
    viewport()->update();
}

// Works in steps of kUnit, like m_nMaxScroll. With m_nMaxScroll 100 and a page of 20 the range is
// 0 to 81, and the bar is shown because 100 is more than one page. Must run whenever the content
// or the height of the viewport changes.
void CViewerThumbWnd::updateScrollRange()
{
    const int page = std::max(1, viewport()->height() / kUnit);
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(page);
    bar->setRange(0, std::max(0, m_nMaxScroll - page + 1));
    setVerticalScrollBarPolicy(m_nMaxScroll > page ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

int CViewerThumbWnd::ScrollPos() const
{
    return verticalScrollBar()->value();
}

// With no current entry in m_display the index becomes its size, one past the last. For 5 entries
// that is 5: a step back then reaches entry 4, a step forward goes beyond the end and wraps to 0
// or gives up.
void CViewerThumbWnd::SyncCurrentIndex()
{
    auto it = std::find(m_display.begin(), m_display.end(), m_current);
    m_nCurrentIndex = int(it - m_display.begin());
}

QString CViewerThumbWnd::titleText(const Entry& e) const
{
    // BeginTitleEdit puts this text into the field, and EndTitleEdit expects an extension in the
    // typed text under the same setting, so the two must stay in agreement.
    if (MainFrame().Settings().KankyoShowExtMode)
        return e.item.Title + u'.' + e.item.Ext;
    return e.item.Title;
}

// In viewport coordinates, with the scroll offset already taken off. It serves both as the click
// area of the title and as the place of the edit field. The full text is measured, so a title
// wider than the column gives a negative left edge.
QRect CViewerThumbWnd::titleRect(const Entry& e) const
{
    const int w = QFontMetrics(m_font).horizontalAdvance(titleText(e)) + 16;
    const int top = e.box.top() - 22 - ScrollPos() * kUnit;
    return QRect((kColumnWidth - w) / 2, top, w, 21);
}

QString CViewerThumbWnd::StatusText(int pane) const
{
    auto it = m_status.find(pane);
    return it == m_status.end() ? QString() : it->second;
}

void CViewerThumbWnd::setStatus(int pane, const QString& text)
{
    m_status[pane] = text;
    ShowViewerStatus(pane, text);
}

// Makes entry the current one; null clears the selection and sets the number to -1. With announce
// the item is also opened and the status panes are filled. m_nCurrentIndex is not touched here:
// callers set it themselves or call SyncCurrentIndex.
void CViewerThumbWnd::select(Entry* entry, bool announce)
{
    m_current = entry;
    m_nCurrentItemNo = entry ? entry->item.ItemNo : -1;
    viewport()->update();
    if (!entry || !announce)
        return;
    const int type = entry->item.ItemType;
    // The entry is read again below and by callers, so the callback must leave the strip's entries
    // in place.
    if ((type == 5 || type == 10 || type == 6) && m_openItem)
        m_openItem(entry->item.ItemNo, type);

    int kind = 0;
    g_DesktopManager.GetCurrentDesktop(&kind, nullptr);
    QString size, format, depth;
    // The file is examined only for types 5 and 1 outside removable media. In other cases the
    // three texts stay empty, which clears what the panes said of the previous item; a file that
    // cannot be read is shown as unknown.
    if (kind != NK_REMOVABLE_ALBUM && kind != NK_REMOVABLE_FOLDER && (type == 5 || type == 1)) {
        QString folder;
        CLead info;
        if (g_DesktopManager.GetItemFolder(entry->item.ItemNo, nullptr, &folder, false)
            && IsItemFileNameSafe(entry->item)
            && info.Info().ReadFileInfo(ItemFilePath(folder, entry->item), 0, 0) == 0) {
            size = QStringLiteral("%1 x %2")
                       .arg(int(info.Info().InfoWidth()))
                       .arg(int(info.Info().InfoHeight()));
            format = GetFileFormatName(info.Info().InfoFormat(), info.Info().InfoBits());
            depth = GetColorDepthName(info.Info().InfoFormat(), info.Info().InfoBits());
        } else {
            size = format = depth = QStringLiteral("不明");
        }
    }
    setStatus(2100, size);
    setStatus(2101, format);
    setStatus(2102, depth);
    setStatus(2104, QString());
    setStatus(2105, QString());
}

// Moves to the next entry of type 5, or of type 6 unless movies are skipped, and returns its item
// number. Gives -1, with the selection unchanged, when there is none or when the end is reached
// without wrap.
qint32 CViewerThumbWnd::step(int direction, bool wrap, bool* isVideo)
{
    if (isVideo)
        *isVideo = false;
    const int n = int(m_display.size());
    if (n == 0)
        return -1;
    const bool skipMovie = MainFrame().Settings().SlideShowSkipMovie != 0;
    int index = m_nCurrentIndex;
    // The number of tries is bounded so that a strip with nothing suitable ends the loop. With
    // wrap the walk can come round to its start: a single picture among other items is selected
    // and opened again.
    for (int tried = 0; tried < n + 1; ++tried) {
        index += direction;
        if (index >= n || index < 0) {
            if (!wrap)
                return -1;
            index = index >= n ? 0 : n - 1;
        }
        const Entry* e = m_display[size_t(index)];
        const int type = e->item.ItemType;
        if (type == 5 || (type == 6 && !skipMovie)) {
            m_nCurrentIndex = index;
            select(m_display[size_t(index)], true);
            scrollIntoView(m_display[size_t(index)]);
            if (isVideo)
                *isVideo = type == 6;
            return e->item.ItemNo;
        }
    }
    return -1;
}

qint32 CViewerThumbWnd::NextEntry(bool wrap, bool* isVideo)
{
    return step(+1, wrap, isVideo);
}

qint32 CViewerThumbWnd::PreviousEntry(bool wrap, bool* isVideo)
{
    return step(-1, wrap, isVideo);
}

// Reads the row and the thumbnail again for the entries with this number and drops what was
// derived from them. The box keeps its size and place until the next LoadItems, so a thumbnail of
// another shape is centred on the old box. A row that cannot be read leaves the old one standing.
void CViewerThumbWnd::RefreshEntry(qint32 itemNo)
{
    for (auto& e : m_entries) {
        if (e->item.ItemNo != itemNo)
            continue;
        ItemData item;
        item.ItemNo = itemNo;
        if (g_DesktopManager.m_db.GetItem(item))
            e->item = item;
        ThumbData thumb;
        thumb.ItemNo = itemNo;
        bool found = false;
        if (g_DesktopManager.m_db.GetThumbnail(thumb, found)) {
            e->hasThumb = found && thumb.ThumbSizeX > 0 && thumb.ThumbSizeY > 0 && !thumb.ThumbData.isEmpty();
            e->thumbBytes = e->hasThumb ? thumb.ThumbData : QByteArray();
            e->thumbSize = e->hasThumb ? FitThumbSize(QSize(thumb.ThumbSizeX, thumb.ThumbSizeY)) : QSize();
        }
        // Dropping the scaled picture makes paintEvent decode the new bytes. Clearing loaded, and
        // setting hasText to -1 for unknown, sends the entry through loadPending again.
        e->picture = QImage();
        e->icon = QIcon();
        e->loaded = false;
        e->hasText = -1;
    }
    viewport()->update();
}

void CViewerThumbWnd::TakeRow(const ItemData& row, bool picture)
{
    // When the picture changed, only the number of row is used and the database is read again.
    // Otherwise the row is copied as given and the decoded thumbnail is kept.
    if (picture) {
        RefreshEntry(row.ItemNo);
        return;
    }
    bool shown = false;
    for (auto& e : m_entries) {
        if (e->item.ItemNo != row.ItemNo)
            continue;
        e->item = row;
        // A new extension may bring another icon.
        e->icon = QIcon();
        e->loaded = false;
        shown = true;
    }
    if (shown)
        viewport()->update();
}

// Scrolls no further than needed to show the box, with 50 pixels above it for the title and 4
// below. An entry already in view does not move the strip.
void CViewerThumbWnd::scrollIntoView(const Entry* entry)
{
    if (!entry)
        return;
    const int top = ScrollPos() * kUnit;
    const int h = viewport()->height();
    if (entry->box.top() - 50 < top)
        verticalScrollBar()->setValue(std::max(0, (entry->box.top() - 50) / kUnit));
    else if (entry->box.bottom() + 4 > top + h)
        verticalScrollBar()->setValue(ScrollPos() + (entry->box.bottom() + 4 - top - h) / kUnit + 1);
}

CViewerThumbWnd::Entry* CViewerThumbWnd::entryAt(QPoint p, bool titleToo, bool* onTitle) const
{
    const int offset = ScrollPos() * kUnit;
    if (onTitle)
        *onTitle = false;
    // Entries outside the viewport are skipped before their title is measured. titleRect has the
    // scroll offset built in, while the box has to be shifted here.
    for (Entry* e : m_display) {
        const QRect box = e->box.translated(0, -offset);
        if (box.bottom() < 0 || box.top() - kBand > viewport()->height())
            continue;
        if (titleToo && titleRect(*e).contains(p)) {
            if (onTitle)
                *onTitle = true;
            return e;
        }
        if (box.contains(p))
            return e;
    }
    return nullptr;
}

void CViewerThumbWnd::loadPending()
{
    // Icons and text flags of the entries just painted: the slower lookups wait
    // until after the paint.
    m_loadQueued = false;
    const int offset = ScrollPos() * kUnit;
    bool any = false;
    for (Entry* e : m_display) {
        const QRect box = e->box.translated(0, -offset);
        if (box.bottom() < 0 || box.top() - kBand > viewport()->height() || e->loaded)
            continue;
        // The size was known when the view was read but the bytes were not. thumbItemNo is the
        // page's number for a stack, so the page's picture is fetched.
        if (e->hasThumb && e->thumbBytes.isEmpty()) {
            ThumbData thumb;
            thumb.ItemNo = e->thumbItemNo;
            bool found = false;
            if (g_DesktopManager.m_db.GetThumbnail(thumb, found) && found)
                e->thumbBytes = thumb.ThumbData;
        }
        // Asked once per entry, -1 meaning not asked yet. Types other than 5 get 0 without a
        // query, and so does a query that fails.
        if (e->hasText < 0) {
            bool has = false;
            e->hasText
                = e->item.ItemType == 5 && g_DesktopManager.m_db.HasItemText(e->item.ItemNo, has) && has;
        }
        // A stack drawn by its page's picture needs no icon over it.
        const bool drawnByPage = e->item.ItemType == IT_STACK && e->hasThumb;
        // A type 5 item with a thumbnail gets no icon. Other items get one, drawn over the
        // thumbnail's corner or in its place; for an encrypted item it comes from a fixed resource
        // instead of its file.
        if ((e->item.ItemType != 5 && !drawnByPage) || !e->hasThumb) {
            CFileIcon icon;
            QString folder;
            if (e->item.ExtFlag & 0x1)
                icon.LoadFromResource(193);
            else if (g_DesktopManager.GetItemFolder(e->item.ItemNo, nullptr, &folder, false)
                && IsItemFileNameSafe(e->item))
                icon.LoadForFile(ItemFilePath(folder, e->item));
            e->icon = icon.GetIcon();
        }
        // Set even if the lookups brought nothing. Otherwise the update below would paint the
        // entry, the paint would queue this method again, and the two would go on without end.
        e->loaded = true;
        any = true;
    }
    if (any)
        viewport()->update();
}

void CViewerThumbWnd::paintEvent(QPaintEvent* event)
{
    QPainter p(viewport());
    const MainFrameSettings& s = MainFrame().Settings();
    p.fillRect(event->rect(), ColorOfRef(s.KankyoColorBackColor));
    const int offset = ScrollPos() * kUnit;
    const int bottom = viewport()->height();
    bool pending = false;
    for (Entry* e : m_display) {
        const QRect box = e->box.translated(0, -offset);
        if (box.bottom() < 0 || box.top() - kBand > bottom)
            continue;
        p.setFont(e->hasText > 0 ? m_fontUnderline : m_font);
        p.setPen(ColorOfRef(s.KankyoColorTitleColor));
        const QRect title(0, box.top() - 22, kColumnWidth, 20);
        p.drawText(title, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine,
            QFontMetrics(p.font()).elidedText(titleText(*e), Qt::ElideRight, kColumnWidth));
        const QColor frame = e == m_current ? QColor(255, 0, 0) : QColor(Qt::black);
        p.setPen(frame);
        p.setBrush(Qt::NoBrush);
        // Two frames of one pixel each, just outside the box so that the fill below does not cover
        // them. For a box over columns 10 to 87 the inner frame runs at 9 and 88, the outer at 8
        // and 89.
        p.drawRect(box.adjusted(-1, -1, 0, 0));
        p.drawRect(box.adjusted(-2, -2, 1, 1));
        p.fillRect(box, ColorOfRef(s.KankyoColorItemColor));
        // Decoded when the entry first comes into view, and kept at its final size for later
        // paints. Bytes that cannot be decoded leave the picture null, and the icon branch below
        // is taken.
        if (e->hasThumb && e->picture.isNull() && !e->thumbBytes.isEmpty()) {
            QImage decoded;
            if (decoded.loadFromData(e->thumbBytes))
                e->picture = decoded.scaled(e->thumbSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        if (!e->loaded)
            pending = true;
        if (e->picture.isNull()) {
            const QIcon icon = e->icon.isNull() ? style()->standardIcon(QStyle::SP_FileIcon) : e->icon;
            // In a box 78 wide center() is column 38, so the icon covers columns 23 to 54 and
            // leaves 23 free on either side.
            icon.paint(&p, QRect(box.center() - QPoint(15, 15), QSize(32, 32)));
        } else {
            const QPoint at(box.left() + (box.width() - e->picture.width()) / 2,
                box.top() + (box.height() - e->picture.height()) / 2);
            p.drawImage(at, e->picture);
            if (!e->icon.isNull()) {
                // 36 is the icon's 32 pixels plus a margin of 4 from the lower right corner of the
                // picture.
                const QPoint corner = at + QPoint(e->picture.width(), e->picture.height()) - QPoint(36, 36);
                e->icon.paint(&p, QRect(corner, QSize(32, 32)));
            }
        }
    }
    // m_loadQueued holds back further calls until loadPending has run and cleared it, however many
    // paints come in between.
    if (pending && !m_loadQueued) {
        m_loadQueued = true;
        QMetaObject::invokeMethod(this, &CViewerThumbWnd::loadPending, Qt::QueuedConnection);
    }
}

void CViewerThumbWnd::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
}

void CViewerThumbWnd::mousePressEvent(QMouseEvent* event)
{
    setFocus();
    const QPoint p = event->position().toPoint();
    bool onTitle = false;
    if (event->button() == Qt::LeftButton) {
        Entry* e = entryAt(p, true, &onTitle);
        if (!e)
            return;
        // Only a click on the title of the entry that is already current starts the edit; the
        // first click on another entry's title just selects it.
        if (e == m_current && onTitle) {
            BeginTitleEdit();
            return;
        }
        if (e != m_current) {
            select(e, true);
            SyncCurrentIndex();
        }
    } else if (event->button() == Qt::RightButton) {
        // The context menu's rename works on m_current, so the right button has to select the
        // entry under the pointer first.
        Entry* e = entryAt(p, false, nullptr);
        if (e && e != m_current) {
            select(e, true);
            SyncCurrentIndex();
        }
    }
}

void CViewerThumbWnd::mouseDoubleClickEvent(QMouseEvent* event)
{
    Entry* e = entryAt(event->position().toPoint(), false, nullptr);
    if (e && !IsPictureType(e->item.ItemType))
        OpenWithApplication(e->item.ItemNo);
}

void CViewerThumbWnd::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_current && !IsPictureType(m_current->item.ItemType))
            OpenWithApplication(m_current->item.ItemNo);
        return;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        auto it = std::find(m_display.begin(), m_display.end(), m_current);
        if (it == m_display.end())
            return;
        // The arrow keys stop at the ends and visit entries of each type, unlike step, which can
        // wrap and passes over what it cannot show.
        const int i = int(it - m_display.begin()) + (event->key() == Qt::Key_Down ? 1 : -1);
        if (i < 0 || i >= int(m_display.size()))
            return;
        select(m_display[size_t(i)], true);
        SyncCurrentIndex();
        scrollIntoView(m_current);
        return;
    }
    default:
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void CViewerThumbWnd::contextMenuEvent(QContextMenuEvent* event)
{
    if (!entryAt(event->pos(), false, nullptr))
        return;
    QMenu menu(this);
    QAction* rename = menu.addAction(QStringLiteral("タイトルの変更(&R)..."));
    menu.addAction(QStringLiteral("サムネイルの展開(&E)"));
    if (menu.exec(event->globalPos()) == rename)
        RenameCurrent();
}

void CViewerThumbWnd::wheelEvent(QWheelEvent* event)
{
    // A turn moves a whole page, whatever its angle; only the direction is taken from the event.
    verticalScrollBar()->triggerAction(event->angleDelta().y() > 0 ? QAbstractSlider::SliderPageStepSub
                                                                   : QAbstractSlider::SliderPageStepAdd);
    event->accept();
}

// ---- in-place rename

void CViewerThumbWnd::RenameCurrent()
{
    if (!m_current)
        return;
    if (m_current->item.ItemType != IT_STACK) {
        BeginTitleEdit();
        return;
    }
    // The number is copied because the dialog runs its own event loop, during which m_current may
    // come to point elsewhere.
    const qint32 stackNo = m_current->item.ItemNo;
    ItemData stack;
    QString folder;
    if (!g_DesktopManager.GetItemFolder(stackNo, &stack, &folder, false))
        return;
    CDlgTitleChange dlg(this);
    dlg.m_nStackNo = stackNo;
    dlg.m_strDir = folder.endsWith(u'/') ? folder.chopped(1) : folder;
    // After OK the browser's list takes the rows the dialog wrote and the strip
    // follows it; rows of items the list does not show come to the strip
    // directly. After a cancel nothing changed.
    (void)dlg.DoModal();
    CBrowserContext& context = m_context;
    context.Apply(dlg.m_changes);
    for (const ItemData& row : dlg.m_changes.changed)
        if (context.Items().IndexOfItemNo(row.ItemNo) < 0)
            TakeRow(row, false);
    if (m_itemRenamed)
        m_itemRenamed(stackNo);
    setFocus();
}

void CViewerThumbWnd::BeginTitleEdit()
{
    if (!m_current)
        return;
    // A title above the visible part is scrolled in first, since openTitleEdit places the field by
    // the current scroll position. The repaint brings the strip up to date at once, before the
    // field opens over it.
    if (m_current->box.top() - 22 < ScrollPos() * kUnit) {
        verticalScrollBar()->setValue(std::max(0, (m_current->box.top() - 50) / kUnit));
        viewport()->repaint();
    }
    m_strTitleBefore = titleText(*m_current);
    openTitleEdit(m_strTitleBefore);
}

void CViewerThumbWnd::openTitleEdit(const QString& text)
{
    // One field per opening: a field reports its end once.
    if (m_edit)
        m_edit->deleteLater();
    auto* edit = new CTitleEdit(viewport(), 2);
    m_edit = edit;
    edit->setFont(m_font);
    edit->SetMeasureFont(m_font);
    const QRect r = titleRect(*m_current);
    // The left edge is held at 0 for a title wider than the column, so that the start of the text
    // stays visible. m_current must not be null here; both callers have checked it.
    edit->setGeometry(std::max(0, r.left()), r.top(), r.width(), 21);
    edit->SetMinWidth(r.width());
    edit->setText(text);
    edit->m_strOriginal = text;
    connect(edit, &CTitleEdit::EditEnded, this, [this](int, bool cancelled) { EndTitleEdit(cancelled); });
    edit->raise();
    edit->Begin();
}

// Takes the typed text, checks it and has the item renamed. The text is fetched before the field
// is given up, and the field goes by deleteLater because this runs from its own signal.
void CViewerThumbWnd::EndTitleEdit(bool cancelled)
{
    Entry* e = m_current;
    const QString typed = m_edit ? m_edit->text() : QString();
    if (m_edit) {
        m_edit->deleteLater();
        m_edit = nullptr;
    }
    if (cancelled || !e) {
        setFocus();
        return;
    }
    const bool extMode = MainFrame().Settings().KankyoShowExtMode != 0;
    const QString text = typed.trimmed();
    const int dot = text.lastIndexOf(u'.');
    QString refusal;
    // The last dot separates the extension when extensions are shown. ".jpg" has its dot at 0 and
    // so no title; "photo" and "photo." have no extension and are refused below, while "a.b.jpg"
    // passes.
    if (text.isEmpty() || (extMode && dot == 0))
        refusal = QStringLiteral("タイトルを入力してください。");
    else if (text.contains(QRegularExpression(QStringLiteral("[\"\\\\/:<>*?|]"))))
        refusal = QStringLiteral("タイトルには %1 を含めないでください。").arg(QStringLiteral("\"\\/:<>*?|"));
    else if (extMode && (dot < 0 || dot == text.size() - 1))
        refusal = QStringLiteral("有効な拡張子を付けてください。");
    if (!refusal.isEmpty()) {
        ShowMessage(refusal, kRenameCaption);
        // After a refusal found here a new field opens with the old title, not with the rejected
        // text. A refusal from RenameItem further down only shows its message and ends the edit.
        openTitleEdit(m_strTitleBefore);
        return;
    }
    if (text == m_strTitleBefore) {
        setFocus();
        return;
    }
    auto done = [&] {
        viewport()->update();
        setFocus();
    };
    // The browser's title change renames the file and the row; the strip only
    // words its refusals as the viewer does.
    ItemData item;
    // The row is read again from the database, so the rename works on its present state and not on
    // the strip's copy.
    if (!g_DesktopManager.GetItemFolder(e->item.ItemNo, &item, nullptr, false)) {
        done();
        return;
    }
    CdbDatabase& db = g_DesktopManager.m_db;
    int code = RN_OK;
    const ItemChanges changes
        = itemops::RenameItem(CurrentAlbumAccess(false), item, text, m_strTitleBefore, extMode, &code);
    if (code != RN_OK || changes.changed.empty()) {
        for (const ItemMessage& m : changes.messages)
            ShowMessage(m.text, m.caption, m.flags);
        // The database's error text is handed on only when the rename lists a failed item;
        // otherwise it could stem from some other operation.
        if (const QString message
            = StripRenameMessage(code, changes.failed.isEmpty() ? QString() : db.m_strError);
            !message.isEmpty())
            ShowMessage(message, kRenameCaption);
        done();
        return;
    }
    const ItemData& renamed = changes.changed.front();
    // Set here directly as well, because the browser's list may not hold this item, and TakeRow is
    // reached only for rows that it does hold.
    e->item.Title = renamed.Title;
    e->item.Ext = renamed.Ext;
    // The browser's list shows the new name too.
    m_context.Apply(changes);
    if (m_itemRenamed)
        m_itemRenamed(e->item.ItemNo);
    done();
}

// ---- opening with an application

void CViewerThumbWnd::OpenWithApplication(qint32 itemNo)
{
    ItemData item;
    QString folder;
    if (!g_DesktopManager.GetItemFolder(itemNo, &item, &folder, false))
        return;
    if (item.ItemType == 1 || item.ItemType == 5)
        return;
    // A row whose name would leave the folder opens nothing: no program is
    // handed a file outside the album.
    const QString path = ItemFilePath(folder, item);
    if (path.isEmpty()) {
        ShowMessage(UnsafeItemFileNameText(item), kLaunchCaption, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (!QFileInfo::exists(path)) {
        ShowMessage(QStringLiteral("ファイルを発見できません"), kLaunchCaption);
        return;
    }
    if (item.ExtFlag & 0x1) {
        QString password;
        // A file in another state is not asked about, and the companion then gets an empty line as
        // password.
        if (GetEncryptState(path) == 1) {
            CDlgDecryptPassword dlg(this);
            if (dlg.DoModal() != IDOK)
                return;
            password = dlg.m_strPassword;
            if (CheckEncryptPassword(path, password) != 0) {
                ShowMessage(QStringLiteral("パスワードが間違っています。"));
                return;
            }
        }
        // The companion viewer gets the password on its standard input, never on
        // a command line that every process can read.
        const QString companion = g_ProgramDir + QStringLiteral("lockpeek");
        if (!QFileInfo(companion).isExecutable()) {
            ShowMessage(QStringLiteral("ファイルを発見できません"), kLaunchCaption);
            return;
        }
        // Owned by the application, not the strip, so closing the viewer does not end the
        // companion. It deletes itself when the program finishes.
        auto* process = new QProcess(QApplication::instance());
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        process->start(companion, {path, g_DesktopManager.GetTmpDir() + u'/'});
        if (!process->waitForStarted(5000)) {
            // A process that did not start sends no finished signal, so it has to be released
            // here.
            process->deleteLater();
            ShowMessage(QStringLiteral("アプリケーションの起動に失敗しました"), kLaunchCaption);
            return;
        }
        // The line break ends the password, and closing the channel tells the companion that no
        // more input follows.
        process->write(password.toUtf8() + '\n');
        process->closeWriteChannel();
        password.fill(QChar(0));
        return;
    }
    const QString mime = QMimeDatabase().mimeTypeForFile(path).name();
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), mime});
    const bool asked = query.waitForFinished(10000) && query.exitStatus() == QProcess::NormalExit;
    // Only a missing or unstartable xdg-mime is reported as a launch failure. After a timeout or a
    // crash the code goes on with whatever output there is, and none leads to the message below.
    if (!asked && query.error() == QProcess::FailedToStart) {
        ShowMessage(QStringLiteral("アプリケーションの起動に失敗しました"), kLaunchCaption);
        return;
    }
    // xdg-mime prints nothing when no application is registered for the type. Asking first gives
    // the user a clear message, since xdg-open is started detached and its result is not seen
    // here.
    if (QString::fromUtf8(query.readAllStandardOutput()).trimmed().isEmpty()) {
        ShowMessage(QStringLiteral("このファイルは単独起動できません"), kLaunchCaption);
        return;
    }
    // Success means only that xdg-open itself started. It runs in the item's folder and outlives
    // the viewer.
    if (!QProcess::startDetached(QStringLiteral("xdg-open"), {path}, folder))
        ShowMessage(QStringLiteral("アプリケーションの起動に失敗しました"), kLaunchCaption);
}
