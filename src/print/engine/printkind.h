#pragma once
// A print pattern as one object: how many positions its pages hold, the cells
// its pictures are placed in, what is drawn under and around them, and which
// of the layout's options apply to it. The engine asks the pattern of the
// settings once per step instead of testing the pattern number; a new pattern
// is a new object in the table.
#include <QPointF>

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
};

// The pattern of a number; a number no pattern has (a hand-edited settings
// file) lays out in the index grid, with none of the index's own options.
const CPrintKind& PrintKindOf(int pattern);
