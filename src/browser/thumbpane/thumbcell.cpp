/*
 * Holds and draws one cell of the thumbnail pane: picture, title, comment, date, pixel size and
 * tag marks. Setup ties the cell to an index in g_ItemArray, ComputeLayout stacks the sections,
 * and Fetch loads what they show, either alone or through FetchTogether with shared database
 * reads. Pixel sizes arrive later through SizeRead, matched by a ticket. Paint draws from what has
 * been fetched and keeps its fitted texts in a cache. Position is an anchor at the cell's top
 * centre in content coordinates, while section rectangles are relative to the cell.
 */
#include "browser/thumbpane/thumbcell.h"

#include "browser/thumbpane/datathumbwnd.h"
#include "browser/thumbpane/thumbpanehost.h"
#include "browser/thumbpane/thumbremakequeue.h"
#include "browser/thumbpane/thumbsizereader.h"
#include "pipeline/thumbnails/itemthumbnail.h"
#include "platform/fs/regularfile.h"
#include "platform/imaging/colorref.h"
#include "platform/imaging/leadex.h"
#include "shell/mainframe/browserframe.h"
#include "shell/mainframe/paintgradient.h"
#include "store/db/cellrows.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/itempath.h"
#include "store/system/userfolders.h"

#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace {

// A 3-D edge of two pixels on the chosen sides, as raised blocks and sunken
// frames are drawn.
enum EdgeSides { kLeft = 1, kTop = 2, kRight = 4, kBottom = 8, kAll = 15 };

void DrawEdge(QPainter& p, const QRect& r, bool raised, int sides)
{
    const QColor light(0xE3, 0xE3, 0xE3), hilight(Qt::white), shadow(0xA0, 0xA0, 0xA0),
        dark(0x69, 0x69, 0x69);
    // Outer and inner pairs of (top-left colour, bottom-right colour).
    const QColor outerTL = raised ? light : shadow, outerBR = raised ? dark : hilight;
    const QColor innerTL = raised ? hilight : dark, innerBR = raised ? shadow : light;
    // Right and bottom are filled after left and top, so they win the corner pixels they share.
    auto ring = [&](const QRect& q, const QColor& tl, const QColor& br) {
        if (sides & kLeft)
            p.fillRect(QRect(q.left(), q.top(), 1, q.height()), tl);
        if (sides & kTop)
            p.fillRect(QRect(q.left(), q.top(), q.width(), 1), tl);
        if (sides & kRight)
            p.fillRect(QRect(q.right(), q.top(), 1, q.height()), br);
        if (sides & kBottom)
            p.fillRect(QRect(q.left(), q.bottom(), q.width(), 1), br);
    };
    ring(r, outerTL, outerBR);
    // Shrinks only on the sides drawn. A middle section without top and bottom thus has side lines
    // of full height, which join those of its neighbours into one block.
    const QRect inner(r.left() + ((sides & kLeft) ? 1 : 0), r.top() + ((sides & kTop) ? 1 : 0),
        r.width() - ((sides & kLeft) ? 1 : 0) - ((sides & kRight) ? 1 : 0),
        r.height() - ((sides & kTop) ? 1 : 0) - ((sides & kBottom) ? 1 : 0));
    ring(inner, innerTL, innerBR);
}

// Mode 0 gives date and time, 1 the date, 2 the time; another mode gives an empty text.
QString DateText(const COleDateTime& t, int mode)
{
    switch (mode) {
    case 0:
        return QString::asprintf("%04d/%02d/%02d %02d:%02d:%02d", t.GetYear(), t.GetMonth(), t.GetDay(),
            t.GetHour(), t.GetMinute(), t.GetSecond());
    case 1:
        return QString::asprintf("%04d/%02d/%02d", t.GetYear(), t.GetMonth(), t.GetDay());
    case 2:
        return QString::asprintf("%02d:%02d:%02d", t.GetHour(), t.GetMinute(), t.GetSecond());
    default:
        return QString();
    }
}

// Stands in the size section for a size that is still being read or cannot be had, and for items
// that are not pictures.
const QString kNoSize = QStringLiteral("－");

} // namespace

QSize ThumbPictureBox(int displayMode)
{
    switch (displayMode) {
    case DM_SMALL:
        return {78, 58};
    case DM_LARGE:
        return {118, 88};
    case DM_EXTRA_LARGE:
        return {158, 118};
    default:
        return {98, 74};
    }
}

QSize FitThumbToBox(int w, int h, const QSize& box)
{
    if (w <= 0 || h <= 0)
        return {};
    // The smaller ratio wins so that both sides fit, and small pictures are enlarged too. In a 98
    // by 74 box, 200 by 100 has ratios 0.49 and 0.74 and becomes 98 by 49; 100 by 200 becomes 37
    // by 74.
    const double rx = double(box.width()) / w, ry = double(box.height()) / h;
    if (rx <= ry)
        return {box.width(), int(h * rx + 0.5)};
    return {int(w * ry + 0.5), box.height()};
}

CThumbCell::CThumbCell(CDataThumbWnd* pane)
    : m_pane(pane)
{
}

CThumbCell::~CThumbCell() = default;

// Looked up afresh on each call, so the cell holds no pointer into the array. Null means the index
// has no entry, and callers must allow for it.
const ItemEntry* CThumbCell::Entry() const
{
    return g_ItemArray.GetAt(m_nIndex);
}

// Resets the cell for the item at index. A thumbnail row passed in is turned into a picture at
// once; without one the cell stays without a picture until Fetch. An index outside the array is
// stored, but the rest of the state is left as it was.
void CThumbCell::Setup(int index, const ThumbData* thumb, int, int, int x, int y, int)
{
    m_nIndex = index;
    if (index < 0 || index >= g_ItemArray.GetSize())
        return;
    m_nItemNo = g_ItemArray.GetAt(index) ? g_ItemArray.GetAt(index)->Item.ItemNo : 0;
    ClearPicture();
    m_bChecked = false;
    m_nHasText = -1;
    m_strSize = kNoSize;
    m_bSizeKnown = false;
    const QSize box = ThumbPictureBox(m_pane->DataPane().DisplayMode());
    m_nPicWidth = box.width() + 8;
    m_nPicHeight = box.height() + 10;
    if (thumb && !thumb->ThumbData.isEmpty() && MakePictureFromThumbData(*thumb)) {
        const ItemEntry* e = Entry();
        if (e && e->Item.ItemType != IT_PICTURE)
            m_Image.AddOverlayIcon(kIconNotPicture);
    }
    Relayout();
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    // Under a search result the given position is not used and the anchor stays as it is.
    // Elsewhere (0, 0) is applied too, but counts as not placed.
    if (node.Kind != NK_SEARCH_RESULT) {
        m_bPlaced = x != 0 || y != 0;
        MoveToContentPoint(QPoint(x, y));
    }
    m_bShown = true;
    m_pane->Layout().CellMoved();
}

// Selection is kept by index in the pane's input object, not in the cell.
void CThumbCell::SetSelected(bool selected)
{
    m_pane->Input().SetIndexSelected(m_nIndex, selected);
}

bool CThumbCell::IsSelected() const
{
    return m_pane->Input().IsIndexSelected(m_nIndex);
}

// Takes a point relative to the cell's top left. Returns 3 inside a shown section and 0 elsewhere;
// hidden sections have empty rectangles and never match.
int CThumbCell::HitTest(const QPoint& point) const
{
    for (const QRect& r : {m_rcTitle, m_rcPicture, m_rcComment, m_rcDate, m_rcSize, m_rcTags})
        if (!r.isEmpty() && r.contains(point))
            return 3;
    return 0;
}

// Measures with a temporary cell that has no item. ComputeLayout needs just the picture measures
// and the pane's flags, so both must be set up here in the same way as in Setup.
QSize CThumbCell::SizeIn(const CDataThumbWnd& view)
{
    // As Setup and ComputeLayout make it.
    CThumbCell probe(const_cast<CDataThumbWnd*>(&view));
    const QSize box = ThumbPictureBox(view.DataPane().DisplayMode());
    probe.m_nPicWidth = box.width() + 8;
    probe.m_nPicHeight = box.height() + 10;
    probe.ComputeLayout();
    return probe.m_size;
}

void CThumbCell::ComputeLayout()
{
    const IThumbPaneHost& pane = m_pane->DataPane();
    // Rounded down to an even width, so half of it is exact in ContentRect. With a 98 pixel box,
    // m_nPicWidth is 106 and the cell is 110 wide.
    const int w = (m_nPicWidth + 4) & ~1;
    int y = 0;
    auto section = [&](bool shown, int height) {
        // A hidden section takes no height, so the ones below move up. Its empty rectangle is also
        // how HitTest and Paint know that it is hidden.
        if (!shown)
            return QRect();
        const QRect r(0, y, w, height);
        y += height;
        return r;
    };
    m_rcTitle = section(pane.ShowFlag(SF_TITLE), 18);
    m_rcPicture = section(true, m_nPicHeight + 3);
    m_rcComment = section(pane.ShowFlag(SF_COMMENT), 60);
    m_rcDate = section(pane.ShowFlag(SF_DATETIME), 16);
    m_rcSize = section(pane.ShowFlag(SF_IMAGESIZE), 16);
    m_rcTags = section(pane.ShowFlag(SF_TAGICON), 20);
    m_size = QSize(w, y);
}

void CThumbCell::Relayout()
{
    if (m_nIndex < 0 || m_nIndex >= g_ItemArray.GetSize())
        return;
    // The anchor is the top centre, so a new size keeps it in place.
    ComputeLayout();
    m_pane->Layout().CellMoved();
}

QPoint CThumbCell::GetAnchor() const
{
    if (!Entry())
        return {};
    return m_anchor;
}

void CThumbCell::MoveToContentPoint(const QPoint& anchor)
{
    if (anchor == m_anchor)
        return;
    m_anchor = anchor;
    m_pane->Layout().CellMoved();
}

QSize CThumbCell::GetCellSize() const
{
    return Entry() ? m_size : QSize();
}

QRect CThumbCell::ContentRect() const
{
    if (!m_bShown || !Entry())
        return {};
    // The anchor is the middle of the top edge: with x at 200 and a width of 110, the left edge is
    // at 145.
    return QRect(m_anchor.x() - m_size.width() / 2, m_anchor.y(), m_size.width(), m_size.height());
}

void CThumbCell::ShowCell(bool show)
{
    if (show) {
        m_bShown = true;
    } else {
        // Dropping the picture releases its cost in the pane; NeedsPicture then asks for it again
        // once the cell is shown.
        m_bShown = false;
        ClearPicture();
    }
    m_pane->Layout().CellMoved();
}

// Viewport coordinates, with the scroll offset taken off, whereas InvalidatePicture passes content
// coordinates to the pane.
QRect CThumbCell::GetPictureRect() const
{
    return m_rcPicture.translated(ContentRect().topLeft() - m_pane->Layout().ScrollOffset());
}

void CThumbCell::InvalidatePicture()
{
    m_pane->InvalidateContent(m_rcPicture.translated(ContentRect().topLeft()));
}

void CThumbCell::ClearPicture()
{
    // The pane must hear of the drop before Clear, while the image can still tell its cost. This
    // is the counterpart of NotePicture.
    if (m_Image.HasContent())
        m_pane->PictureDropped(m_Image.Cost());
    m_Image.Clear();
}

bool CThumbCell::MakePictureFromThumbData(const ThumbData& thumb)
{
    QImage image;
    // Decoding comes before ClearPicture, so data that cannot be read leaves the present picture
    // alone.
    if (thumb.ThumbData.isEmpty() || !image.loadFromData(thumb.ThumbData))
        return false;
    // Fits by the size recorded in the row, not by the decoded image, whose own proportions may be
    // ignored because fitted already has the right ones. If either recorded side is 0, the image
    // is used as decoded.
    if (thumb.ThumbSizeX != 0 && thumb.ThumbSizeY != 0) {
        const QSize fitted = FitThumbToBox(
            thumb.ThumbSizeX, thumb.ThumbSizeY, ThumbPictureBox(m_pane->DataPane().DisplayMode()));
        if (!fitted.isEmpty() && fitted != image.size())
            image = image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    ClearPicture();
    m_Image.SetPicture(image.convertToFormat(QImage::Format_RGB32));
    m_pane->NotePicture(this);
    return true;
}

// When the folder's directory cannot be had, the bare file name is returned; FetchPicture passes
// the result on to choose a type icon.
QString CThumbCell::BuildItemFilePath() const
{
    const ItemEntry* e = Entry();
    if (!e)
        return {};
    QString dir;
    const QString name = ItemFileName(e->Item);
    if (g_DesktopManager.GetFolderDirByNo(e->Item.FolderNo, &dir, false))
        return dir + name;
    return name;
}

// The rows of the cells fetched together, read in one go before any of them
// is built.
struct CThumbCell::Rows {
    // The thumbnail rows of the pictures (not stacks) asked about; an item asked
    // about and missing here has none. A cell not asked about reads its own.
    QSet<qint32> thumbsAsked;
    QHash<qint32, ThumbData> thumbs;
    // The same for the stacks asked about: the thumbnail of the page each
    // shows, by stack number.
    QSet<qint32> stacksAsked;
    QHash<qint32, ThumbData> stackThumbs;
    // Which of the items asked about have a text row.
    QSet<qint32> textsAsked;
    QSet<qint32> withText;
    // The disk folder of each album folder met (none: it cannot be reached),
    // looked up once for the pixel sizes of its cells.
    QHash<qint32, std::optional<QString>> folderDirs;
};

// Must test the same conditions as Fetch. A part whose section is hidden does not count as
// missing, so turning on a flag can make a complete cell need a fetch again.
bool CThumbCell::NeedsFetch() const
{
    if (!m_bShown || !Entry())
        return false;
    if (!m_Image.HasContent())
        return true;
    const IThumbPaneHost& pane = m_pane->DataPane();
    return (m_nHasText < 0 && pane.ShowFlag(SF_TITLE)) || (!m_bSizeKnown && pane.ShowFlag(SF_IMAGESIZE));
}

bool CThumbCell::NeedsPicture() const
{
    return m_bShown && Entry() && !m_Image.HasContent();
}

bool CThumbCell::NeedsTextMark() const
{
    return m_bShown && Entry() && m_nHasText < 0 && m_pane->DataPane().ShowFlag(SF_TITLE);
}

// Works in three steps: collects what the cells lack, reads each kind of row in one query, then
// lets each cell build itself from the result. Cells without an index or entry are passed over.
void CThumbCell::FetchTogether(const std::vector<CThumbCell*>& cells)
{
    Rows rows;
    QList<qint32> pictures, texts;
    QList<StackPage> stacks;
    for (const CThumbCell* cell : cells) {
        if (cell->GetIndex() < 0)
            continue;
        const ItemEntry* e = cell->Entry();
        if (!e)
            continue;
        // A stack shows one of its pages: those pages are read in a go of their own.
        if (cell->NeedsPicture()) {
            if (e->Item.ItemType != IT_STACK)
                pictures.append(e->Item.ItemNo);
            else
                stacks.append({e->Item.ItemNo, e->Item.PageNo});
        }
        // Other item types need no query, since Fetch sets their mark to 0.
        if (cell->NeedsTextMark() && e->Item.ItemType == IT_PICTURE)
            texts.append(e->Item.ItemNo);
    }
    CdbDatabase& db = g_DesktopManager.m_db;
    QList<ThumbData> thumbs;
    // A read that fails leaves each cell to read its own row, as it would alone.
    if (!pictures.isEmpty() && ReadThumbnails(db, pictures, thumbs)) {
        rows.thumbsAsked = QSet<qint32>(pictures.cbegin(), pictures.cend());
        rows.thumbs.reserve(thumbs.size());
        for (ThumbData& thumb : thumbs)
            rows.thumbs.insert(thumb.ItemNo, std::move(thumb));
    }
    // Stacks are marked as asked only after a successful read. Whatever a failed read left in
    // stackThumbs is then never consulted, because FetchPicture looks in stacksAsked first.
    if (!stacks.isEmpty() && ReadStackPageThumbnails(db, stacks, rows.stackThumbs))
        for (const StackPage& stack : std::as_const(stacks))
            rows.stacksAsked.insert(stack.stackNo);
    QList<qint32> withText;
    if (!texts.isEmpty() && ReadItemsWithText(db, texts, withText)) {
        rows.textsAsked = QSet<qint32>(texts.cbegin(), texts.cend());
        rows.withText = QSet<qint32>(withText.cbegin(), withText.cend());
    }
    // Tests NeedsFetch, not just the lists above, so cells that lack only their pixel size are
    // served too and share the folder lookups in rows.
    for (CThumbCell* cell : cells)
        if (cell->GetIndex() >= 0 && cell->NeedsFetch())
            cell->Fetch(&rows);
}

// The caller must have checked that the cell has an entry. The path is meaningful only when
// *resolved is true; otherwise it is empty.
QString CThumbCell::ResolveFileForPicture(bool* resolved) const
{
    const ItemData& item = Entry()->Item;
    FolderData node;
    g_DesktopManager.GetSelection(&node, nullptr);
    // Outside an album the selected node does not say where the file lies, so the item's own
    // folder takes its place.
    if ((node.Kind & 0x3F00) != NK_ALBUM_CLASS) {
        const int kind = node.Kind;
        node.FolderNo = item.FolderNo;
        g_DesktopManager.CompleteFolderData(node);
        if (kind != NK_SEARCH_RESULT) {
            // Sets the class bits under 0x3F00 to 0x0100 and keeps the two top bits and the low
            // byte: a Kind of 0x3E05 becomes 0x0105.
            const int high = (node.Kind >> 8) & 0xFF;
            node.Kind = (node.Kind & ~0xFF00) | (((high & 0xC1) | 0x01) << 8);
        }
    }
    QString path;
    *resolved = g_DesktopManager.GetFolderPath(node, &path, false) == FP_OK;
    return *resolved ? ItemFilePath(path, item) : QString();
}

// Loads the thumbnail row from the shared rows or the database and turns it into a picture, or
// into a type icon when there is none. checkFile also lets the remake queue compare the row with
// the file. Needs a valid entry.
void CThumbCell::FetchPicture(bool checkFile, const Rows* rows)
{
    const ItemData& item = Entry()->Item;
    CdbDatabase& db = g_DesktopManager.m_db;
    ThumbData row;
    row.ItemNo = item.ItemNo;
    bool found = false;
    // A stack has no picture of its own: it shows the page it is turned to.
    ItemData page;
    bool read = false;
    if (item.ItemType == IT_STACK && rows && rows->stacksAsked.contains(item.ItemNo)) {
        const auto it = rows->stackThumbs.constFind(item.ItemNo);
        // Being in the asked set counts as a successful read, so an item missing from the map gets
        // its icon without a second query.
        read = true;
        found = it != rows->stackThumbs.constEnd();
        if (found)
            row = *it;
    } else if (item.ItemType == IT_STACK) {
        read = db.GetStackPageThumb(item.ItemNo, item.PageNo, page, row, found);
    } else if (rows && rows->thumbsAsked.contains(item.ItemNo)) {
        const auto it = rows->thumbs.constFind(item.ItemNo);
        read = true;
        found = it != rows->thumbs.constEnd();
        if (found)
            row = *it;
    } else {
        read = db.GetThumbnail(row, found);
    }
    if (!read || !found || row.ThumbData.isEmpty()) {
        ClearPicture();
        // The path only selects the icon here.
        m_Image.SetTypeIcon(BuildItemFilePath());
        if (item.ExtFlag & 1)
            m_Image.AddOverlayIcon(kIconEncrypted);
        return;
    }
    auto build = [&] {
        if (MakePictureFromThumbData(row) && item.ItemType != IT_PICTURE)
            m_Image.AddOverlayIcon(kIconNotPicture);
    };
    // Fetch passes false after the first time, so a picture that was dropped and is loaded again
    // does not send its file to the queue until Setup resets m_bChecked.
    if (!checkFile) {
        build();
        return;
    }
    bool resolved = false;
    const QString path = ResolveFileForPicture(&resolved);
    // Without a folder there is no file to compare with, but the stored thumbnail can still be
    // shown.
    if (!resolved) {
        build();
        return;
    }
    // The old picture is shown until the new one is made, after the paint; the
    // view then draws the new row. The file is looked at away from the window.
    if (item.ItemType == IT_PICTURE && ThumbRemakeQueue(*m_pane).TakeUnchecked(item.ItemNo))
        ThumbRemakeQueue(*m_pane).LookAt(item, path, row.ThumbDateTime);
    build();
}

void CThumbCell::ResolveSize(Rows* rows)
{
    // Set before the early returns, so an item without a size or with an unreachable folder is not
    // tried at every fetch. ForgetSize and Setup allow a new try.
    m_bSizeKnown = true;
    m_strSize = kNoSize;
    const ItemData& item = Entry()->Item;
    if (item.ItemType != IT_PICTURE)
        return;
    auto folderDir = [&]() -> std::optional<QString> {
        FolderData node;
        node.FolderNo = item.FolderNo;
        g_DesktopManager.CompleteFolderData(node);
        QString dir;
        if (g_DesktopManager.GetFolderPath(node, &dir, false) != FP_OK)
            return std::nullopt;
        return dir;
    };
    std::optional<QString> found;
    if (!rows) {
        found = folderDir();
    } else {
        // A failed lookup is stored as well, as an empty optional, so an unreachable folder costs
        // one try per batch however many cells lie in it.
        auto it = rows->folderDirs.find(item.FolderNo);
        if (it == rows->folderDirs.end())
            it = rows->folderDirs.insert(item.FolderNo, folderDir());
        found = *it;
    }
    if (!found)
        return;
    // Read from the file's header on the reader's thread: the cell shows "－"
    // until the answer comes.
    static quint64 tickets = 0;
    // One counter serves all cells and is raised before use, so tickets start at 1 and 0 can mean
    // that no answer is awaited.
    m_nSizeTicket = ++tickets;
    ThumbSizeReader(*m_pane).Read(item.ItemNo, m_nSizeTicket, ItemFilePath(*found, item));
}

void CThumbCell::SizeRead(quint64 ticket, const QString& text)
{
    // Drops answers that are out of date. If ticket 7 is pending when ForgetSize runs and the next
    // request gets 8, a late answer for 7 changes nothing.
    if (ticket == 0 || ticket != m_nSizeTicket)
        return;
    m_nSizeTicket = 0;
    m_strSize = text;
    m_pane->InvalidateContent(ContentRect());
}

void CThumbCell::Fetch()
{
    Fetch(nullptr);
}

// Fills in whatever is still missing and then has the cell redrawn. Picture, text mark and size
// are tested separately, so a repeated call does not load again what the cell already has. A null
// rows makes the cell do its own reads.
void CThumbCell::Fetch(Rows* rows)
{
    const ItemEntry* e = Entry();
    if (!m_bShown || !e)
        return;
    if (!m_Image.HasContent()) {
        FetchPicture(!m_bChecked, rows);
        m_bChecked = true;
    }
    const IThumbPaneHost& pane = m_pane->DataPane();
    // -1 means not looked up, 0 no text, 1 text; Paint underlines the captions for 1.
    if (m_nHasText < 0 && pane.ShowFlag(SF_TITLE)) {
        bool has = false;
        if (e->Item.ItemType != IT_PICTURE)
            m_nHasText = 0;
        else if (rows && rows->textsAsked.contains(e->Item.ItemNo))
            m_nHasText = rows->withText.contains(e->Item.ItemNo) ? 1 : 0;
        else
            // A text row that cannot be read counts as none: the title is drawn plain.
            m_nHasText = g_DesktopManager.m_db.HasItemText(e->Item.ItemNo, has) && has ? 1 : 0;
    }
    if (!m_bSizeKnown && pane.ShowFlag(SF_IMAGESIZE))
        ResolveSize(rows);
    m_pane->InvalidateContent(ContentRect());
}

// Starts no read itself: the cell needs a fetch again while the size section is shown.
void CThumbCell::ForgetSize()
{
    m_bSizeKnown = false;
    m_nSizeTicket = 0; // an answer still coming is for the file as it was
    m_strSize = kNoSize;
}

void CThumbCell::ForgetCaptions()
{
    m_captions.reset();
}

// Made on first use, so cells that are never painted carry no cache. It can be called from the
// const Paint.
CThumbCell::Captions& CThumbCell::CaptionCache() const
{
    if (!m_captions)
        m_captions = std::make_unique<Captions>();
    return *m_captions;
}

// Reports what the last paint worked out, here and in the two methods below; before that they give
// an empty text, a squeeze of 1 and a default font.
QString CThumbCell::DrawnDateText() const
{
    return m_captions ? m_captions->fitted[kDateCaption].text : QString();
}

double CThumbCell::DrawnDateSqueeze() const
{
    return m_captions ? m_captions->fitted[kDateCaption].squeeze : 1.0;
}

QFont CThumbCell::DrawnDateFont() const
{
    return m_captions ? m_captions->fitted[kDateCaption].drawFont : QFont();
}

// Pixels a fitted date or size leaves free at its section's right: the width of
// the raised edge drawn there.
constexpr int kFittedMargin = 2;

// Returns the fitted text of one slot, working it out again only when key, number, flag, font or
// width differ from the last call. make builds the full text and runs only then, so whatever its
// result depends on must be part of the key.
template <class Make>
const CThumbCell::Caption& CThumbCell::CaptionText(CaptionSlot slot, const QString& key, double keyNumber,
    int keyFlag, const QFont& font, int width, Make&& make) const
{
    // Narrower than this a squeezed date is hard to read: it is cut instead.
    constexpr double kLeastSqueeze = 0.8;
    // Nor is it drawn smaller than this share of the caption font's height.
    constexpr double kLeastShrink = 0.75;
    Caption& caption = CaptionCache().fitted[slot];
    if (caption.width != width || caption.keyFlag != keyFlag || caption.keyNumber != keyNumber
        || caption.key != key || caption.font != font) {
        caption.key = key;
        caption.keyNumber = keyNumber;
        caption.keyFlag = keyFlag;
        caption.width = width;
        caption.font = font;
        caption.drawFont = font;
        caption.lift = 0;
        const QFontMetrics fm(font);
        const QString whole = make();
        const int natural = fm.horizontalAdvance(whole);
        caption.squeeze = 1.0;
        // The cut text is the fallback; it stays when no size in the loop below is narrow enough.
        caption.text = natural > width ? fm.elidedText(whole, Qt::ElideRight, width) : whole;
        // A date or a size cut short ("2025/03/15 0…") tells nothing: the
        // figures are drawn a little narrower, and where that is not enough a
        // little smaller too, so that they show whole.
        const int pixels = QFontInfo(font).pixelSize();
        // Fitted text keeps clear of the section's raised right edge.
        const int room = width - kFittedMargin;
        // Titles are only ever cut. For dates and sizes the loop tries the full font height first
        // and takes the largest that fits.
        if (slot != kTitleCaption && natural > width && room > 0 && pixels > 0) {
            // Rounded up so as not to fall below the share: 12 pixels may go down to 9, and 13 to
            // 10.
            const int least = std::max(1, int(std::ceil(pixels * kLeastShrink)));
            for (int px = pixels; px >= least; --px) {
                QFont smaller = font;
                if (px != pixels)
                    smaller.setPixelSize(px);
                const QFontMetrics sm(smaller);
                const int advance = sm.horizontalAdvance(whole);
                // With a width of 108 the room is 106. An advance of 130 needs 104 at the least
                // squeeze and is accepted; 140 needs 112, so the next smaller font is tried.
                if (advance * kLeastSqueeze > room)
                    continue;
                caption.text = whole;
                caption.drawFont = smaller;
                // Squeezes no more than needed: 106 over 130 gives about 0.82. The cap at 1 keeps
                // a smaller font that already fits from being stretched.
                caption.squeeze = std::min(1.0, double(room) / advance);
                // A smaller font keeps the line's middle where it was.
                caption.lift = (fm.height() - sm.height()) / 2;
                break;
            }
        }
    }
    return caption;
}

// origin is where the cell's top left falls in the painter's coordinates. Each section fills its
// background, draws its content and gets its raised edge last, so the edge lies on top. Nothing is
// fetched here: what is missing shows as an empty frame or a placeholder.
void CThumbCell::Paint(QPainter& p, const QPoint& origin) const
{
    const ItemEntry* e = Entry();
    if (!e)
        return;
    const ItemData& item = e->Item;
    const IThumbPaneHost& pane = m_pane->DataPane();
    const MainFrameSettings& s = pane.Frame().Settings();
    const bool selected = IsSelected();
    const QColor background = selected ? QColor(0, 0, 100) : ColorOfRef(unsigned(s.KankyoColorItemColor));
    const QColor text = selected ? QColor(Qt::white) : ColorOfRef(unsigned(s.KankyoColorTitleColor));
    const QFont& font = m_nHasText == 1 ? m_pane->UnderlinedFont() : m_pane->NormalFont();

    // The topmost and the lowest shown sections close the raised block.
    const QRect sections[6]{m_rcTitle, m_rcPicture, m_rcComment, m_rcDate, m_rcSize, m_rcTags};
    int topmost = -1, lowest = -1;
    for (int i = 0; i < 6; ++i)
        if (!sections[i].isEmpty()) {
            if (topmost < 0)
                topmost = i;
            lowest = i;
        }
    // The index follows the order of sections[], so the frame(0) to frame(5) calls below must
    // match it.
    auto frame = [&](int i) {
        int sides = kLeft | kRight;
        if (i == topmost)
            sides |= kTop;
        if (i == lowest)
            sides |= kBottom;
        DrawEdge(p, sections[i].translated(origin), true, sides);
    };
    const int textFlags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine;
    // Draws one centred line. Text that fits goes straight to the painter; squeezed or lifted text
    // needs a changed transform, which save and restore keep from the later sections.
    auto oneLine = [&](CaptionSlot slot, const QRect& section, int topInset, const QString& key,
                       double keyNumber, int keyFlag, auto&& make) {
        const QRect r = section.translated(origin).adjusted(2, topInset, 0, 0);
        p.setPen(text);
        p.setFont(font);
        const Caption& caption = CaptionText(slot, key, keyNumber, keyFlag, font, r.width(), make);
        if (caption.squeeze >= 1.0 && caption.lift == 0) {
            p.drawText(r, textFlags, caption.text);
            return;
        }
        p.save();
        p.setFont(caption.drawFont);
        p.translate(r.left(), r.top() + caption.lift);
        p.scale(caption.squeeze, 1.0);
        // The painter scales x by the squeeze, so the width is divided by it first: 106 / 0.82 is
        // about 130 units, which cover 106 pixels on screen.
        p.drawText(
            QRectF(0, 0, (r.width() - kFittedMargin) / caption.squeeze, r.height()), textFlags, caption.text);
        p.restore();
    };

    // Picture.
    {
        const QRect sec = m_rcPicture.translated(origin);
        p.fillRect(sec, background);
        QRect r = sec.adjusted(1, 1, -2, -2);
        const int pw = m_Image.GetWidth(), ph = m_Image.GetHeight();
        if (m_Image.HasContent()) {
            // Centres a picture smaller than the section. setLeft keeps the right edge and so
            // changes the width, which is why setWidth must follow; for 107 and 98 the left edge
            // moves by 4.
            if (r.width() > pw) {
                r.setLeft(r.left() + (r.width() - pw) / 2);
                r.setWidth(pw);
            }
            if (r.height() > ph) {
                r.setTop(r.top() + (r.height() - ph) / 2);
                r.setHeight(ph);
            }
            m_Image.Draw(&p, r.left(), r.top(), r.width(), r.height(), background);
        }
        // Drawn even without a picture, and then around the whole picture area.
        DrawEdge(p, r, false, kAll);
        frame(1);
    }
    if (!m_rcTitle.isEmpty()) {
        p.fillRect(m_rcTitle.translated(origin), background);
        QString title = item.Title;
        if (s.KankyoShowExtMode && !item.Ext.isEmpty())
            title += u'.' + item.Ext;
        oneLine(kTitleCaption, m_rcTitle, 5, title, 0, 0, [&] { return title; });
        frame(0);
    }
    auto whiteBox = [&](const QRect& section) {
        const QRect sec = section.translated(origin);
        // Leaves 6 pixels at each side and 4 below, so a section 110 wide holds a box of 98.
        const QRect box(sec.left() + 6, sec.top(), sec.width() - 12, sec.height() - 4);
        p.fillRect(box, Qt::white);
        DrawEdge(p, box, false, kAll);
        return box;
    };
    if (!m_rcComment.isEmpty()) {
        p.fillRect(m_rcComment.translated(origin), background);
        const QRect box = whiteBox(m_rcComment);
        const QRect inner = box.adjusted(2, 2, -2, -2);
        p.save();
        p.setClipRect(inner);
        p.setPen(Qt::black);
        p.setFont(font);
        Caption& cache = CaptionCache().comment;
        QStringList& commentLines = CaptionCache().commentLines;
        // The cut lines are kept until the comment, width or font changes. The height is no part
        // of the test because the comment section is always 60 high.
        if (cache.key != item.Comment || cache.width != inner.width() || cache.font != font) {
            // Only whole lines that fit are drawn.
            const QFontMetrics fm(font);
            cache.key = item.Comment;
            cache.width = inner.width();
            cache.font = font;
            // The line height of the font the lines were cut for.
            cache.keyNumber = fm.height();
            commentLines.clear();
            int y = inner.top();
            for (const QString& line : item.Comment.split(u'\n')) {
                // The inner height is 60 - 4 - 4 = 52, so a 12 pixel line fits four times; a fifth
                // would end at 60 and is left out.
                if (y + fm.height() > inner.bottom() + 1)
                    break;
                QString l = line;
                // Comments with CR LF line ends leave a CR behind after the split.
                if (l.endsWith(u'\r'))
                    l.chop(1);
                commentLines.append(fm.elidedText(l, Qt::ElideRight, inner.width()));
                y += fm.height();
            }
        }
        const int lineHeight = int(cache.keyNumber);
        // Starts again from the current origin: the cache holds lines, not positions, and stays
        // good while scrolling.
        int y = inner.top();
        for (const QString& line : std::as_const(commentLines)) {
            p.drawText(
                QRect(inner.left(), y, inner.width(), lineHeight), Qt::AlignLeft | Qt::TextSingleLine, line);
            y += lineHeight;
        }
        p.restore();
        frame(2);
    }
    if (!m_rcDate.isEmpty()) {
        p.fillRect(m_rcDate.translated(origin), background);
        const int mode = s.KankyoShowDateTimeMode;
        // The date value, mode and status form the key, so an unchanged date is not formatted
        // again. Multiplying by 8 keeps the mode clear of the small status value: mode 1 with
        // status 0 gives 8, mode 0 with status 2 gives 2.
        oneLine(kDateCaption, m_rcDate, 1, QString(), item.ItemDateTime.m_dt,
            mode * 8 + int(item.ItemDateTime.GetStatus()), [&] { return DateText(item.ItemDateTime, mode); });
        frame(3);
    }
    if (!m_rcSize.isEmpty()) {
        p.fillRect(m_rcSize.translated(origin), background);
        oneLine(kSizeCaption, m_rcSize, 1, m_strSize, 0, 0, [&] { return m_strSize; });
        frame(4);
    }
    if (!m_rcTags.isEmpty()) {
        p.fillRect(m_rcTags.translated(origin), background);
        const QRect box = whiteBox(m_rcTags);
        // Six equal places: a box of 98 gives a step of 16.
        const int step = (box.width() - 2) / 6;
        // The flags run from 0x10 for mark 0 to 0x200 for mark 5. Each mark has a fixed place, so
        // one that is not set leaves a gap.
        for (int i = 0; i < 6; ++i)
            if (item.ExtFlag & (0x10u << i))
                DrawTagMark(&p, i, QPoint(box.left() + 2 + i * step, box.top() + 2));
        frame(5);
    }
}
