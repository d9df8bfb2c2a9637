// The parts, their placement in the cells of the pattern, pages and copies.
#include "platform/imaging/leadex.h"
#include "print/control/vsprinter.h"
#include "print/engine/printengine.h"
#include "print/engine/printkind.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/itempath.h"
#include "store/records/records.h"

#include <algorithm>
#include <cmath>

// Takes the calendar's own copy of its settings. Later changes on either side stay apart until
// From or To is called again, and a new field has to be added to both.
CalendarValues CalendarValues::From(const MainFrameSettings& s)
{
    CalendarValues c;
    c.PrintCalBC = s.PrintCalBC;
    c.PrintCalStyle = s.PrintCalStyle;
    c.PrintCalBCFlg = s.PrintCalBCFlg;
    c.PrintCalBCSel = s.PrintCalBCSel;
    c.PrintCalFontSize = s.PrintCalFontSize;
    c.PrintCalFontName = s.PrintCalFontName;
    c.PrintCalWD = s.PrintCalWD;
    c.PrintCalSatur = s.PrintCalSatur;
    c.PrintCalSun = s.PrintCalSun;
    c.PrintStartYear = s.PrintStartYear;
    c.PrintStartMonth = s.PrintStartMonth;
    return c;
}

void CalendarValues::To(MainFrameSettings& s) const
{
    s.PrintCalBC = PrintCalBC;
    s.PrintCalStyle = PrintCalStyle;
    s.PrintCalBCFlg = PrintCalBCFlg;
    s.PrintCalBCSel = PrintCalBCSel;
    s.PrintCalFontSize = PrintCalFontSize;
    s.PrintCalFontName = PrintCalFontName;
    s.PrintCalWD = PrintCalWD;
    s.PrintCalSatur = PrintCalSatur;
    s.PrintCalSun = PrintCalSun;
    s.PrintStartYear = PrintStartYear;
    s.PrintStartMonth = PrintStartMonth;
}

// Gives the largest scale at which the whole picture fits the box, which may also enlarge it. A
// picture of 2000 by 1000 in a box of 6000 by 4000 gives min(3, 4) = 3.
double FitScale(double boxWidth, double boxHeight, double width, double height)
{
    if (width == boxWidth && height == boxHeight)
        return 1.0;
    // A picture without a size has nothing to scale: it stays unplaced.
    if (!(width > 0) || !(height > 0))
        return 0.0;
    return std::min(boxWidth / width, boxHeight / height);
}

// Converts a size on paper to pixels with a limit on the longer side. At 5 twips per pixel, 15000
// by 10000 gives 3000 by 2000, and a limit of 1500 makes it 1500 by 1000. A resolution that is not
// positive gives an invalid size.
QSize PrintBitmapSize(double widthTwips, double heightTwips, double twipsPerPixel, int limit)
{
    if (!(twipsPerPixel > 0))
        return QSize();
    double w = widthTwips / twipsPerPixel, h = heightTwips / twipsPerPixel;
    // The longer side becomes the limit exactly; the other keeps the proportion.
    if (w >= h && w > limit) {
        // The shorter side is worked out first, because it needs the longer side's old value.
        h = h * limit / w;
        w = limit;
    } else if (h > w && h > limit) {
        w = w * limit / h;
        h = limit;
    }
    return QSize(std::max(1, int(w)), std::max(1, int(h)));
}

CPrintEngine::CPrintEngine(MainFrameSettings& settings, std::vector<quint32>& workItems)
    : m_settings(settings)
    , m_workItems(workItems)
{
    // Only the calendar values are taken here. Margins, rows and columns come from TakeMargins and
    // TakeRowsAndColumns, which have to run before anything is laid out.
    m_cal = CalendarValues::From(settings);
}

CPrintEngine::~CPrintEngine()
{
    ClearParts();
}

// Looked up afresh on each call, so a changed print kind acts at once, while the stored rows and
// columns wait for TakeRowsAndColumns.
const CPrintKind& CPrintEngine::Kind() const
{
    return PrintKindOf(m_settings.PrintPrnKind);
}

// Gathers what a print kind needs to work out cells and origins. The page is switched to its
// non-physical measure first, and the control is left that way.
PrintPageFrame CPrintEngine::PageFrame(CVSPrinter& control) const
{
    control.PageSetup().SetPhysicalPage(false);
    PrintPageFrame f;
    f.width = control.PageSetup().PageWidth();
    f.height = control.PageSetup().PageHeight();
    f.left = m_dMarginLeft;
    f.top = m_dMarginTop;
    f.right = m_dMarginRight;
    f.bottom = m_dMarginBottom;
    f.space = m_dMarginSpace;
    f.rows = m_nRows;
    f.columns = m_nCols;
    f.landscape = m_settings.PrintOrientation == 1;
    return f;
}

void CPrintEngine::TakeRowsAndColumns()
{
    Kind().RowsAndColumns(m_settings, &m_nRows, &m_nCols);
}

// Converts the margins from millimetres to twips. Layout and drawing read these members, so a
// changed margin setting has no effect there until this runs again.
void CPrintEngine::TakeMargins()
{
    m_dMarginTop = m_settings.PrintMarginTop * kSettingTwipsPerMm;
    m_dMarginLeft = m_settings.PrintMarginLeft * kSettingTwipsPerMm;
    m_dMarginBottom = m_settings.PrintMarginBottom * kSettingTwipsPerMm;
    m_dMarginRight = m_settings.PrintMarginRight * kSettingTwipsPerMm;
    m_dMarginSpace = m_settings.PrintMarginSpace * kSettingTwipsPerMm;
}

// Asks the database on each call, so an item deleted in the meantime is noticed. A record of type
// 0 counts as no item.
bool CPrintEngine::ItemExists(int position) const
{
    if (position < 0 || position >= int(m_workItems.size()))
        return false;
    ItemData item;
    item.ItemNo = qint32(m_workItems[size_t(position)]);
    return g_DesktopManager.m_db.GetItem(item) && item.ItemType != 0;
}

// Two outcomes have to be kept apart: resolved is false when the item's folder cannot be found,
// while an empty path with resolved true means a missing picture.
QString CPrintEngine::ItemFilePath(int position, bool* resolved) const
{
    *resolved = false;
    if (position < 0 || position >= int(m_workItems.size()))
        return QString();
    ItemData item;
    QString folder;
    if (!g_DesktopManager.GetItemFolder(qint32(m_workItems[size_t(position)]), &item, &folder, false))
        return QString();
    *resolved = true;
    // "" for a row naming no file of its folder: drawn as a missing picture.
    return ::ItemFilePath(folder, item);
}

// Closes the image windows before the parts are dropped. The draw order goes too, since its
// entries are indexes into these lists.
void CPrintEngine::ClearParts()
{
    for (PicturePart& p : m_pictures)
        if (p.image)
            p.image->View().DestroyWindow();
    m_pictures.clear();
    m_comments.clear();
    m_drawOrder.clear();
}

// Lists each picture (kind 0) directly before its comment (kind 1), so a comment lies over its own
// picture and later positions lie over earlier ones.
void CPrintEngine::ResetDrawOrder()
{
    m_drawOrder.clear();
    for (int i = 0; i < int(m_pictures.size()); ++i) {
        m_drawOrder.push_back({i, 0});
        m_drawOrder.push_back({i, 1});
    }
}

// Makes one picture and one comment for each work item, so the same position is valid in all three
// lists. No picture is loaded here, and a missing item gets an empty comment.
void CPrintEngine::RebuildParts()
{
    ClearParts();
    m_pictures.reserve(m_workItems.size());
    for (const quint32 itemNo : m_workItems) {
        PicturePart picture;
        picture.image = std::make_unique<CLeadEx>();
        m_pictures.push_back(std::move(picture));
        CommentPart comment;
        ItemData item;
        item.ItemNo = qint32(itemNo);
        if (g_DesktopManager.m_db.GetItem(item) && item.ItemType != 0)
            comment.text = item.Comment;
        m_comments.push_back(std::move(comment));
    }
    ResetDrawOrder();
}

// Also stores the count, so it has to be called again when the parts or the pattern change.
int CPrintEngine::GetPageCount()
{
    m_nPageCount = Kind().PageCount(int(m_pictures.size()), m_nRows, m_nCols);
    return m_nPageCount;
}

// Pages count from 1 and both ends are included. With 10 pictures and 4 per page, page 3 gives 8
// to 9. A page past the end gives a first greater than last, so loops over the range do nothing.
void CPrintEngine::GetPageItemRange(int page, int* first, int* last) const
{
    const int perPage = Kind().PerPage(m_nRows, m_nCols);
    *first = (page - 1) * perPage;
    *last = std::min(page * perPage - 1, int(m_pictures.size()) - 1);
}

bool CPrintEngine::PageHasUnloadedItems(int page) const
{
    int first = 0, last = -1;
    GetPageItemRange(page, &first, &last);
    for (int i = std::max(0, first); i <= last; ++i)
        if (!m_pictures[size_t(i)].loaded)
            return true;
    return false;
}

// With given set, divides the area passed in by the calendar's grid; otherwise the print kind
// decides from the page frame.
void CPrintEngine::ComputeCellSize(CVSPrinter& control, double* width, double* height, bool given,
    double givenWidth, double givenHeight) const
{
    if (given) {
        int style = m_cal.PrintCalStyle + (m_settings.PrintOrientation == 1 ? 5 : 0);
        // Columns, then rows, in the style order of CalendarMonthCount, whose counts are their
        // products: 4 by 3 for twelve months in portrait, 3 by 4 in landscape. GetCalendarCellPos
        // must follow the same grid.
        static const double fractions[10][2]
            = {{4, 3}, {3, 2}, {3, 1}, {2, 1}, {1, 1}, {3, 4}, {2, 3}, {1, 3}, {1, 2}, {1, 1}};
        // An unknown style is treated as a single month filling the area.
        if (style < 0 || style > 9)
            style = 9;
        *width = givenWidth / fractions[style][0];
        *height = givenHeight / fractions[style][1];
        return;
    }
    Kind().CellSize(PageFrame(control), width, height);
}

// Works out the cell and picture rectangle for the sample page, which has no parts to take them
// from.
void CPrintEngine::GetCellRect(CVSPrinter& control, int position, double* left, double* top,
    double* cellWidth, double* cellHeight, double* pictureWidth, double* pictureHeight) const
{
    double cw = 0, ch = 0;
    ComputeCellSize(control, &cw, &ch);
    *cellWidth = cw;
    *cellHeight = ch;
    const CPrintKind& kind = Kind();
    double pw = 0, ph = 0;
    if (m_settings.PrintPicSizeSet && kind.TakesFixedSize()) {
        pw = m_dPicSizeYoko;
        ph = m_dPicSizeTate;
    } else if (ch <= 0.75 * cw) {
        pw = ch * 1.33;
        ph = ch;
    } else {
        pw = cw;
        ph = cw * 0.75;
    }
    *pictureWidth = pw;
    *pictureHeight = ph;
    const QPointF origin = kind.SampleOrigin(PageFrame(control), position, cw, ch, pw, ph);
    *left = origin.x();
    *top = origin.y();
}

// Fills in the fields that are still 0, which stands for not set. A size or position given
// beforehand therefore survives, and a caller wanting a new one must set the field to 0 first.
void CPrintEngine::PlacePicturePart(
    int position, double cellWidth, double cellHeight, double pictureWidth, double pictureHeight)
{
    if (position < 0 || position >= int(m_pictures.size()))
        return;
    PicturePart& part = m_pictures[size_t(position)];
    const double s = FitScale(cellWidth, cellHeight, pictureWidth, pictureHeight);
    // A picture whose size is not known yet stays unplaced until it is loaded.
    if (!(s > 0) && (part.width == 0 || part.height == 0))
        return;
    if (part.width == 0)
        part.width = s * pictureWidth;
    if (part.height == 0)
        part.height = s * pictureHeight;
    // The page size and orientation are not filled in, because no control is at hand; PartOrigin
    // has to manage with the margins, the pattern and the sizes passed.
    PrintPageFrame f;
    f.left = m_dMarginLeft;
    f.top = m_dMarginTop;
    f.space = m_dMarginSpace;
    f.rows = m_nRows;
    f.columns = m_nCols;
    const QPointF origin = Kind().PartOrigin(f, position, cellWidth, cellHeight, part.width, part.height);
    if (part.left == 0)
        part.left = origin.x();
    if (part.top == 0)
        part.top = origin.y();
    part.placed = true;
}

// Places the comment to the right of its picture, in the row of its position on the page. As in
// PlacePicturePart, only fields that are 0 are filled.
void CPrintEngine::PlaceCommentPart(CVSPrinter& control, int position, double cellWidth, double cellHeight,
    double pictureWidth, double pictureHeight)
{
    if (position < 0 || position >= int(m_comments.size()))
        return;
    CommentPart& part = m_comments[size_t(position)];
    control.PageSetup().SetPhysicalPage(false);
    const double W = control.PageSetup().PageWidth();
    const double L = m_dMarginLeft, R = m_dMarginRight, G = m_dMarginSpace, T = m_dMarginTop;
    const int perPage = std::max(1, m_nRows * m_nCols);
    // With 3 rows and 1 column, position 4 is 4 % 3 = 1, the second row of its page.
    const int row = (position % perPage) / m_nCols;
    const double top = (cellHeight + G) * row + T;
    if (pictureWidth != 0 && pictureHeight != 0) {
        double w = 0, h = 0;
        // A fixed size is read from the picture part, so the picture must be placed before its
        // comment.
        if (m_settings.PrintPicSizeSet) {
            w = m_pictures[size_t(position)].width;
            h = m_pictures[size_t(position)].height;
        } else {
            const double s = FitScale(cellWidth, cellHeight, pictureWidth, pictureHeight);
            w = s * pictureWidth;
            h = s * pictureHeight;
        }
        if (part.left == 0)
            part.left = w + G + L;
        if (part.top == 0)
            part.top = top;
        // What remains of the line up to the right margin.
        if (part.width == 0)
            part.width = W - L - R - G - w;
        if (part.height == 0)
            part.height = h;
    } else {
        // Without a picture size the comment starts after a whole cell and takes the cell's size.
        // It is marked as placed all the same.
        if (part.left == 0)
            part.left = G + L + cellWidth;
        if (part.top == 0)
            part.top = top;
        if (part.width == 0)
            part.width = cellWidth;
        if (part.height == 0)
            part.height = cellHeight;
    }
    part.placed = true;
}

// Lays out the parts from the sizes in the file information, before any picture is loaded.
void CPrintEngine::PlaceFromFileInformation(CVSPrinter& control, bool missingAs100)
{
    double cw = 0, ch = 0;
    ComputeCellSize(control, &cw, &ch);
    CLeadEx scratch;
    for (int i = 0; i < int(m_pictures.size()); ++i) {
        if (missingAs100 && !ItemExists(i)) {
            // A missing item is laid out as a square: in a cell of 4000 by 3000 the scale is 30,
            // giving 3000 by 3000.
            PlacePicturePart(i, cw, ch, 100, 100);
            PlaceCommentPart(control, i, cw, ch, 100, 100);
            continue;
        }
        bool resolved = false;
        const QString path = ItemFilePath(i, &resolved);
        if (!resolved)
            continue;
        // If the information cannot be read, the size stays 0. A picture without a preset size
        // then remains unplaced until it is drawn.
        double w = 0, h = 0;
        if (scratch.Info().ReadFileInfo(path, 0, 0) == 0) {
            scratch.SetSizeUnit(IMG_UNIT_TWIPS);
            w = scratch.Info().InfoWidth();
            h = scratch.Info().InfoHeight();
            scratch.SetSizeUnit(IMG_UNIT_PIXELS);
        }
        PlacePicturePart(i, cw, ch, w, h);
        PlaceCommentPart(control, i, cw, ch, w, h);
    }
}

// Overwrites width and height even where they are set, unlike PlacePicturePart. It therefore comes
// after the placing in ApplyCopiesPerItem.
void CPrintEngine::ApplyFixedPictureSize()
{
    if (!m_settings.PrintPicSizeSet || !Kind().TakesFixedSize())
        return;
    for (PicturePart& p : m_pictures) {
        p.width = m_dPicSizeYoko;
        p.height = m_dPicSizeTate;
    }
}

// Rebuilds the work items and parts with the wanted number of copies. Neighbouring equal numbers
// are first reduced to one run, so repeated calls do not multiply the copies: A A B with counts 3
// and 1 becomes A A A B. The counts in m_copies belong to runs, not to positions.
void CPrintEngine::ApplyCopiesPerItem(CVSPrinter& control)
{
    std::vector<quint32> oldItems = std::move(m_workItems);
    std::vector<PicturePart> oldPictures = std::move(m_pictures);
    std::vector<CommentPart> oldComments = std::move(m_comments);
    m_workItems.clear();
    m_pictures.clear();
    m_comments.clear();
    const bool repeats = Kind().RepeatsCopies();
    size_t run = 0;
    for (size_t i = 0; i < oldItems.size();) {
        // One run of equal item numbers: its first entry stands for all of it.
        size_t end = i + 1;
        while (end < oldItems.size() && oldItems[end] == oldItems[i])
            ++end;
        if (run >= m_copies.size())
            m_copies.push_back(1);
        // A count of 0 or less still gives one copy, so no item disappears from the list.
        const int copies = repeats ? std::max<int>(1, m_copies[run]) : 1;
        for (int c = 0; c < copies; ++c) {
            m_workItems.push_back(oldItems[i]);
            PicturePart picture;
            picture.image = std::make_unique<CLeadEx>();
            // A loaded picture is handed on to its copies to spare decoding it again. Its
            // previewScale goes along, as the annotations are scaled by it.
            if (i < oldPictures.size() && oldPictures[i].loaded && oldPictures[i].image) {
                picture.image->SetPictureHandle(oldPictures[i].image->PictureHandle());
                picture.loaded = true;
                picture.previewScale = oldPictures[i].previewScale;
            }
            m_pictures.push_back(std::move(picture));
            CommentPart comment;
            if (i < oldComments.size())
                comment.text = oldComments[i].text;
            m_comments.push_back(std::move(comment));
        }
        ++run;
        i = end;
    }
    ResetDrawOrder();
    PlaceFromFileInformation(control, true);
    ApplyFixedPictureSize();
    // Old windows are closed only now, after the new parts have taken over the picture handles.
    for (PicturePart& p : oldPictures)
        if (p.image)
            p.image->View().DestroyWindow();
    GetPageCount();
}

// A fixed size rules out turning, because TurnToFit sets width and height back to 0 and would lose
// it.
bool CPrintEngine::TurningApplies() const
{
    return m_settings.PrintAutoDirection && Kind().TurnsPictures() && !m_settings.PrintPicSizeSet;
}

// Places the part as though the picture were turned, leaving the pixels as they are.
bool CPrintEngine::PlaceTurned(int position, CVSPrinter& control, CLead& image)
{
    return TurnToFit(position, control, image, false);
}

bool CPrintEngine::RotateToFit(int position, CVSPrinter& control, CLead& image)
{
    return TurnToFit(position, control, image, true);
}

// Turns when cell and picture lie in different directions; a square cell or picture never does.
// Returns true if the part was placed for a turned picture. The position must be a valid index.
bool CPrintEngine::TurnToFit(int position, CVSPrinter& control, CLead& image, bool turnPixels)
{
    double cw = 0, ch = 0;
    ComputeCellSize(control, &cw, &ch);
    const double w = image.PictureWidth(), h = image.PictureHeight();
    if (!((ch > cw && w > h) || (cw > ch && w < h)))
        return false;
    // Done before the part is touched, so a failed rotation leaves the old placement in force.
    if (turnPixels && image.Rotate(9000, IMG_ROTATE_GROW | IMG_ROTATE_SMOOTH, 0xFFFFFF) != 0)
        return false;
    PicturePart& part = m_pictures[size_t(position)];
    // Cleared so that PlacePicturePart works out a new size; a left or top already set is kept.
    part.width = part.height = 0;
    // A quarter turn swaps the sides and their resolutions: a picture still to
    // be turned is placed at its own size across.
    const short unit = image.SizeUnit();
    image.SetSizeUnit(IMG_UNIT_TWIPS);
    const double tw = image.PictureWidth(), th = image.PictureHeight();
    image.SetSizeUnit(unit);
    // In a cell of 3000 by 4000, an unturned picture of 2000 by 1000 is passed as 1000 by 2000 and
    // placed at 2000 by 4000. Turned pixels already measure that way round.
    if (turnPixels)
        PlacePicturePart(position, cw, ch, tw, th);
    else
        PlacePicturePart(position, cw, ch, th, tw);
    return true;
}
