#pragma once
// A print pattern as one object: how many positions its pages hold, the cells
// its pictures are placed in, what is drawn under and around them, and which
// of the layout's options apply to it. The engine asks the pattern of the
// settings once per step instead of testing the pattern number; a new pattern
// is a new object in the table.
#include <QPointF>
#include <QString>
#include <span>

class CPrintEngine;
class CVSPrinter;
struct MainFrameSettings;

// The page a pattern lays its cells out on, all in twips: the printable page,
// the five margins, the grid and the orientation.
struct PrintPageFrame {
    double width = 0, height = 0;
    double left = 0, top = 0, right = 0, bottom = 0, space = 0;
    int rows = 1, columns = 1;
    bool landscape = false;
};

class CPrintKind
{
public:
    virtual ~CPrintKind() = default;

    // The pattern number of the settings (PrintPrnKind).
    virtual int Id() const = 0;
    // The grid the pattern's settings ask for.
    virtual void RowsAndColumns(const MainFrameSettings& s, int* rows, int* columns) const = 0;
    // The positions one page holds.
    virtual int PerPage(int rows, int columns) const = 0;
    // The pages that many positions fill, at least one.
    virtual int PageCount(int positions, int rows, int columns) const = 0;
    // The cell of one picture.
    virtual void CellSize(const PrintPageFrame& f, double* width, double* height) const = 0;
    // Where the picture part of a position goes, for a part of that size in
    // a cell of that size.
    virtual QPointF PartOrigin(const PrintPageFrame& f, int position, double cellWidth, double cellHeight,
        double partWidth, double partHeight) const = 0;
    // Where the sample page draws the sample picture of a position of that size.
    virtual QPointF SampleOrigin(const PrintPageFrame& f, int position, double cellWidth, double cellHeight,
        double pictureWidth, double pictureHeight) const = 0;

    // Whether the fixed picture size of the settings applies.
    virtual bool TakesFixedSize() const = 0;
    // Whether pictures turn to suit their cells when automatic direction is on.
    virtual bool TurnsPictures() const = 0;
    // Whether an item prints as many times as its copies say.
    virtual bool RepeatsCopies() const = 0;
    // Whether each picture's comment is printed beside it.
    virtual bool PrintsComments() const = 0;

    // What a page shows under its parts.
    virtual void DrawUnderParts(CPrintEngine& engine, CVSPrinter& control) const = 0;
    // The header and footer of a page, after its parts.
    virtual void DrawPageFurniture(CPrintEngine& engine, CVSPrinter& control, int page) const = 0;
    // The parts of the sample page, with what goes under and around them.
    virtual void DrawSample(CPrintEngine& engine, CVSPrinter& control) const = 0;

    // ---- what the print dialog and the manual layout offer for the pattern
    // The id of the pattern's button on the layout page (0: none) and its name,
    // which also names its grid there.
    virtual int ButtonId() const = 0;
    virtual QString Name() const = 0;
    // The settings its rows and columns are stored in; null for a pattern
    // without a grid to choose.
    virtual int MainFrameSettings::*RowsSetting() const = 0;
    virtual int MainFrameSettings::*ColumnsSetting() const = 0;
    // Whether the user chooses the columns as well as the rows.
    virtual bool ChoosesColumns() const = 0;
    // Whether the pattern prints exactly one picture.
    virtual bool TakesOnePicture() const = 0;
    // Whether its pages carry the header and footer of the settings.
    virtual bool PrintsHeaderFooter() const = 0;
    // Whether it prints a calendar: the manual layout window then sets the
    // calendar's style and holidays instead of moving parts.
    virtual bool HasCalendar() const = 0;
    // The pattern number a layout file records for its pages.
    virtual int LayoutFilePattern() const = 0;
    // Whether the gap between parts shows on a page of that grid.
    bool SpacesParts(int rows, int columns) const { return PrintsComments() || rows * columns >= 2; }
};

// The pattern of a number; a number no pattern has (a hand-edited settings
// file) lays out in the index grid, with none of the index's own options.
const CPrintKind& PrintKindOf(int pattern);
// Every pattern a user can choose, in the order of their buttons.
std::span<const CPrintKind* const> PrintKinds();
// The pattern the dialog falls back on when the chosen one cannot print the
// items.
const CPrintKind& DefaultPrintKind();
