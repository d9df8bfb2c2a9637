/*
 * Works out the grid, the cells and the origin of each part for a print pattern, and draws what
 * surrounds the parts by calling back into the engine. One class serves all patterns with a grid,
 * which differ only in their traits; the calendar has a class of its own with a single picture on
 * a single page. A pattern is looked up by number, gives rows and columns from the settings, then
 * a cell size from the page frame, and from that cell the origin of a position. The pattern
 * objects are shared constants without page state, so whatever varies comes in as an argument or
 * is read from the engine.
 */
#include "print/engine/printkind.h"

#include "print/control/vsprinter.h"
#include "print/engine/printengine.h"

#include <algorithm>

namespace {

// Accepts 1 to 10 and replaces anything else, so a stored 0 or 12 rows becomes the pattern's
// default and a grid never has zero rows or columns.
int OrDefault(int value, int fallback)
{
    return value >= 1 && value <= 10 ? value : fallback;
}

// The patterns that fill a page with a grid of cells, position after position.
class CGridKind : public CPrintKind
{
public:
    // All that sets one grid pattern apart from another. The objects further down fill it by
    // position, so a member added or moved here must be matched in each of them.
    struct Traits {
        int id;
        int buttonId;
        const char* name;
        // Pointers to members name the settings fields that hold the grid, so that the same code
        // can read a different pair for each pattern.
        int MainFrameSettings::*rowsSetting;
        int MainFrameSettings::*columnsSetting;
        int defaultRows, defaultColumns;
        // The album's pictures take the left half, their comments the right.
        bool halfWidthCells;
        bool turns, copies, comments;
        bool choosesColumns;
        int layoutFilePattern;
    };
    explicit constexpr CGridKind(const Traits& t)
        : m_t(t)
    {
    }

    int Id() const override { return m_t.id; }
    void RowsAndColumns(const MainFrameSettings& s, int* rows, int* columns) const override
    {
        *rows = OrDefault(s.*m_t.rowsSetting, m_t.defaultRows);
        *columns = OrDefault(s.*m_t.columnsSetting, m_t.defaultColumns);
    }
    // The lower bound of 1 keeps PageCount and PartOrigin from dividing by zero.
    int PerPage(int rows, int columns) const override { return std::max(1, rows * columns); }
    // Rounds up to whole pages: on a grid of 4 x 6, 24 positions take one page and 25 take two. No
    // positions still give one page.
    int PageCount(int positions, int rows, int columns) const override
    {
        const int perPage = PerPage(rows, columns);
        return std::max(1, (positions + perPage - 1) / perPage);
    }
    // A row of n cells has n - 1 gaps. With 10000 twips between the margins, a gap of 200 and 6
    // columns, a cell is (10000 - 1000) / 6 = 1500 wide. With half-width cells the columns are
    // ignored and one gap parts the two halves: (10000 - 200) * 0.5 = 4900. Rows and columns must
    // not be 0.
    void CellSize(const PrintPageFrame& f, double* width, double* height) const override
    {
        *width = m_t.halfWidthCells ? (f.width - f.left - f.right - f.space) * 0.5
                                    : (f.width - f.left - f.right - (f.columns - 1) * f.space) / f.columns;
        *height = (f.height - f.top - f.bottom - (f.rows - 1) * f.space) / f.rows;
    }
    // Fills a page row by row from the left. On a grid of 4 x 6, position 31 is slot 7 of its
    // page, which is row 1, column 1, both counted from 0. The part's own size is not used: the
    // result is the top left corner of the cell.
    QPointF PartOrigin(const PrintPageFrame& f, int position, double cellWidth, double cellHeight, double,
        double) const override
    {
        const int n = position % PerPage(f.rows, f.columns);
        const int row = n / f.columns, column = n % f.columns;
        return {column * (cellWidth + f.space) + f.left, (cellHeight + f.space) * row + f.top};
    }
    QPointF SampleOrigin(const PrintPageFrame& f, int position, double cellWidth, double cellHeight,
        double pictureWidth, double pictureHeight) const override
    {
        return PartOrigin(f, position, cellWidth, cellHeight, pictureWidth, pictureHeight);
    }
    bool TakesFixedSize() const override { return true; }
    bool TurnsPictures() const override { return m_t.turns; }
    bool RepeatsCopies() const override { return m_t.copies; }
    bool PrintsComments() const override { return m_t.comments; }

    int ButtonId() const override { return m_t.buttonId; }
    QString Name() const override { return QString::fromUtf8(m_t.name); }
    int MainFrameSettings::*RowsSetting() const override { return m_t.rowsSetting; }
    int MainFrameSettings::*ColumnsSetting() const override { return m_t.columnsSetting; }
    bool ChoosesColumns() const override { return m_t.choosesColumns; }
    bool TakesOnePicture() const override { return false; }
    bool PrintsHeaderFooter() const override { return true; }
    bool HasCalendar() const override { return false; }
    int LayoutFilePattern() const override { return m_t.layoutFilePattern; }

    void DrawUnderParts(CPrintEngine&, CVSPrinter&) const override { }
    // A header or footer that is switched off is set to an empty text, not just skipped, so that
    // one set earlier on the control does not remain.
    void DrawPageFurniture(CPrintEngine& engine, CVSPrinter& control, int page) const override
    {
        const MainFrameSettings& s = engine.Settings();
        if (s.PrintHeader)
            engine.SetHeaderText(control);
        else
            control.SetHeader(QString());
        if (s.PrintFooter)
            engine.SetFooterText(control, page);
        else
            control.SetFooter(QString());
    }
    // Draws exactly one page of the engine's current grid, with all comments before the pictures,
    // so pictures lie on top where they overlap. The header and footer are those of page 1.
    void DrawSample(CPrintEngine& engine, CVSPrinter& control) const override
    {
        const int count = engine.m_nRows * engine.m_nCols;
        if (m_t.comments)
            for (int i = 0; i < count; ++i)
                engine.DrawCommentPart(control, i, DM_SAMPLE);
        for (int i = 0; i < count; ++i)
            engine.DrawPicturePart(control, i, DM_SAMPLE);
        DrawPageFurniture(engine, control, 1);
    }

private:
    Traits m_t;
};

// One picture over or beside a calendar, on one page without header or footer.
class CCalendarKind : public CPrintKind
{
public:
    int Id() const override { return PP_CALENDAR; }
    // The grid is always one cell, whatever the settings say, which agrees with the single
    // position and single page returned below.
    void RowsAndColumns(const MainFrameSettings&, int* rows, int* columns) const override
    {
        *rows = *columns = 1;
    }
    int PerPage(int, int) const override { return 1; }
    int PageCount(int, int, int) const override { return 1; }
    // The picture's half of the page (the left one in landscape, the upper one
    // in portrait), less a border.
    void CellSize(const PrintPageFrame& f, double* width, double* height) const override
    {
        // The 200 twips taken off are a border of 100 on each side, matching the 100 that the
        // origins below add. In landscape, 15000 twips between the side margins give a cell 7300
        // wide.
        if (f.landscape) {
            *width = (f.width - f.left - f.right) * 0.5 - 200;
            *height = f.height - f.top - f.bottom - 200;
        } else {
            *width = f.width - f.left - f.right - 200;
            *height = (f.height - f.top - f.bottom) * 0.5 - 200;
        }
    }
    // Centres the part in its cell. With a left margin of 500, a part 6300 wide in a cell of 7300
    // starts at 500 + 500 + 100 = 1100.
    QPointF PartOrigin(const PrintPageFrame& f, int, double cellWidth, double cellHeight, double partWidth,
        double partHeight) const override
    {
        return {(cellWidth - partWidth) * 0.5 + f.left + 100, (cellHeight - partHeight) * 0.5 + f.top + 100};
    }
    // Unlike the printed part, the sample is centred in one direction only: it keeps to the left
    // border in landscape and to the top border in portrait.
    QPointF SampleOrigin(const PrintPageFrame& f, int, double cellWidth, double cellHeight,
        double pictureWidth, double pictureHeight) const override
    {
        if (f.landscape)
            return {f.left + 100, (cellHeight - pictureHeight) * 0.5 + f.top + 100};
        return {(cellWidth - pictureWidth) * 0.5 + f.left + 100, f.top + 100};
    }
    bool TakesFixedSize() const override { return false; }
    bool TurnsPictures() const override { return false; }
    bool RepeatsCopies() const override { return false; }
    bool PrintsComments() const override { return false; }

    int ButtonId() const override { return 1199; }
    QString Name() const override { return QStringLiteral("カレンダー"); }
    // Null here and for the columns, so a caller must test the pointer before reading a setting
    // through it.
    int MainFrameSettings::*RowsSetting() const override { return nullptr; }
    int MainFrameSettings::*ColumnsSetting() const override { return nullptr; }
    bool ChoosesColumns() const override { return false; }
    bool TakesOnePicture() const override { return true; }
    bool PrintsHeaderFooter() const override { return false; }
    bool HasCalendar() const override { return true; }
    // A layout file has no calendar: its pages are recorded as the index's.
    int LayoutFilePattern() const override { return PP_INDEX; }

    // The calendar is drawn before any part, so the picture lies over it where they meet.
    void DrawUnderParts(CPrintEngine& engine, CVSPrinter& control) const override
    {
        engine.DrawCalendarPage(control);
    }
    void DrawPageFurniture(CPrintEngine&, CVSPrinter&, int) const override { }
    // Follows the order of the printed page, calendar first and then picture. The header and
    // footer are cleared here because DrawPageFurniture does nothing for this pattern, and texts
    // set for another one would remain.
    void DrawSample(CPrintEngine& engine, CVSPrinter& control) const override
    {
        engine.DrawCalendarPage(control);
        engine.DrawPicturePart(control, 0, DM_SAMPLE);
        control.SetHeader(QString());
        control.SetFooter(QString());
    }
};

// Defaults to 4 rows of 6 columns; pictures may turn and copies repeat, but no comments are
// printed.
const CGridKind kIndex({PP_INDEX, 1146, "インデックス", &MainFrameSettings::PrintTateIdx,
    &MainFrameSettings::PrintYokoIdx, 4, 6, false, true, true, false, true, PP_INDEX});
// The album's columns stay as stored: its comments take the other half.
const CGridKind kAlbum({PP_ALBUM, 1147, "アルバム", &MainFrameSettings::PrintTateList,
    &MainFrameSettings::PrintYokoList, 6, 1, true, false, false, true, false, PP_ALBUM});
const CCalendarKind kCalendar;
// No button and no name: the page shows the index grid it lays out in.
const CGridKind kUnknown({-1, 0, "", &MainFrameSettings::PrintTateIdx, &MainFrameSettings::PrintYokoIdx, 4, 6,
    false, false, false, false, false, PP_INDEX});

// The fallback grid is left out, so it is never offered as a choice. Each number must be unique,
// since the search takes the first match.
const CPrintKind* const kKinds[] = {&kIndex, &kAlbum, &kCalendar};

} // namespace

// The reference is to an object that lasts as long as the program, so callers may keep it and must
// not delete it.
const CPrintKind& PrintKindOf(int pattern)
{
    for (const CPrintKind* kind : kKinds)
        if (kind->Id() == pattern)
            return *kind;
    // An unmatched number is no error: the caller gets a usable pattern whose Id is -1, not the
    // number it asked for.
    return kUnknown;
}

std::span<const CPrintKind* const> PrintKinds()
{
    // The span only refers to the static table, so returning it copies nothing and it stays valid.
    return kKinds;
}

const CPrintKind& DefaultPrintKind()
{
    return kIndex;
}
