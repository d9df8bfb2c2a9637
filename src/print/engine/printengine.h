#pragma once
// What the print dialog composes: one picture part and one comment part for every
// position of the work list, their rectangles in twips, the drawing order, the
// pages, the calendar page, the drawing of a page into a printing control and the
// printing run. The dialog and its pages hold no geometry of their own: they
// change the settings and ask this object to rebuild and redraw.
#include "print/holidays/holidaylist.h"
#include "store/services/mainframesettings.h"
#include "store/services/printpatterns.h"

#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class CDlgProgressStatus;
class CPrintKind;
struct PrintPageFrame;
class CLead;
class CLeadEx;
class CVSPrinter;

struct PicturePart {
    double left = 0, top = 0, width = 0, height = 0; // twips, 0 = not set
    bool placed = false;
    std::unique_ptr<CLeadEx> image;
    bool loaded = false;
    int previewScale = 100; // percentage the screen copy was reduced to
    // A copy at the size the preview shows the part at, made once the part is
    // drawn larger than the screen copy holds; its scale against the file.
    std::unique_ptr<CLeadEx> sharp;
    double sharpScale = 1.0;
};

struct CommentPart {
    double left = 0, top = 0, width = 0, height = 0;
    bool placed = false;
    QString text;
};

struct DrawOrderEntry {
    int position = 0;
    int kind = 0; // 0 picture, 1 comment
    bool operator==(const DrawOrderEntry&) const = default;
};

// The calendar values the calendar page reads, copied when the dialog opens.
struct CalendarValues {
    int PrintCalBC = 0xFFFFFF;
    int PrintCalStyle = 0;
    int PrintCalBCFlg = 0;
    int PrintCalBCSel = 0;
    int PrintCalFontSize = 0;
    QString PrintCalFontName = QStringLiteral("ＭＳ ゴシック");
    int PrintCalWD = 0;
    int PrintCalSatur = 0xFF0000;
    int PrintCalSun = 0x0000FF;
    int PrintStartYear = 0;
    int PrintStartMonth = 0;
    static CalendarValues From(const MainFrameSettings& s);
    void To(MainFrameSettings& s) const;
};

// Drawing modes.
enum PrintDrawMode : int { DM_PREVIEW = 0, DM_LAYOUT = 1, DM_LOADING = 2, DM_SAMPLE = 3 };

// Twips a millimetre counts in the settings' margins and sizes.
inline constexpr double kSettingTwipsPerMm = 56.7;
// The largest side of a picture handed to the printer, in device pixels.
inline constexpr int kPrintBitmapLimit = 4000;

// The smaller of boxW / w and boxH / h; exactly 1 when the sizes are the box's;
// 0 when the picture has no size.
double FitScale(double boxWidth, double boxHeight, double width, double height);

// The position of one month's text block of a calendar style; x and y stay as
// they are for a month the style does not show.
void GetCalendarCellPos(int style, int month, double cellWidth, double cellHeight, double blockWidth,
    double blockHeight, double originX, double originY, double* x, double* y);
// The months a calendar style shows (0 above 9).
int CalendarMonthCount(int effectiveStyle);

// The name shown for a paper code.
QString PaperSizeName(int code);

// The bitmap size a part of that many twips is handed to the printer at: the
// part's size in device pixels, scaled down to the limit on the longer side.
QSize PrintBitmapSize(
    double widthTwips, double heightTwips, double twipsPerPixel, int limit = kPrintBitmapLimit);

// The sample pictures of the sample page (landscape 171 x 128, portrait 128 x
// 171), with drawn annotations when asked.
QImage SamplePicture(bool portrait, bool annotated);

// The missing-picture mark: a 100 x 100 white square with a red frame and
// diagonals.
void DrawMissingPictureMark(CLead& image);

class CPrintEngine
{
public:
    CPrintEngine(MainFrameSettings& settings, std::vector<quint32>& workItems);
    ~CPrintEngine();
    CPrintEngine(const CPrintEngine&) = delete;
    CPrintEngine& operator=(const CPrintEngine&) = delete;

    MainFrameSettings& Settings() { return m_settings; }
    std::vector<quint32>& WorkItems() { return m_workItems; }
    // The pattern the settings choose: its grid, cells, pages and drawing.
    const CPrintKind& Kind() const;

    // ---- geometry in effect
    // Rows and columns from the pattern's pair of settings (calendar 1 x 1); a
    // value outside 1..10 counts as the pattern's default.
    void TakeRowsAndColumns();
    // The five margins and the fixed picture size in twips from the settings.
    void TakeMargins();
    int m_nRows = 4, m_nCols = 6;
    double m_dMarginTop = 0, m_dMarginLeft = 0, m_dMarginBottom = 0, m_dMarginRight = 0, m_dMarginSpace = 0;
    double m_dPicSizeTate = 0, m_dPicSizeYoko = 0;
    int m_nPageCount = 1;
    bool m_bManualLayout = false;

    // ---- parts
    std::vector<PicturePart> m_pictures;
    std::vector<CommentPart> m_comments;
    std::vector<DrawOrderEntry> m_drawOrder;
    std::vector<quint16> m_copies;

    void RebuildParts();
    void ClearParts();
    void ResetDrawOrder();
    void ApplyCopiesPerItem(CVSPrinter& control);
    int GetPageCount();
    void GetPageItemRange(int page, int* first, int* last) const;
    bool PageHasUnloadedItems(int page) const;
    void ComputeCellSize(CVSPrinter& control, double* width, double* height, bool given = false,
        double givenWidth = 0, double givenHeight = 0) const;
    void GetCellRect(CVSPrinter& control, int position, double* left, double* top, double* cellWidth,
        double* cellHeight, double* pictureWidth, double* pictureHeight) const;
    void PlacePicturePart(
        int position, double cellWidth, double cellHeight, double pictureWidth, double pictureHeight);
    void PlaceCommentPart(CVSPrinter& control, int position, double cellWidth, double cellHeight,
        double pictureWidth, double pictureHeight);
    // Places the parts from the sizes of their files; a position whose item no
    // longer exists takes 100 x 100 twips when missingAs100 is set.
    void PlaceFromFileInformation(CVSPrinter& control, bool missingAs100);
    // With the fixed size switched on, every picture takes it.
    void ApplyFixedPictureSize();
    bool RotateToFit(int position, CVSPrinter& control, CLead& image);
    // What RotateToFit decides and places, its pixels left as they are: true
    // when the picture is to be turned a quarter to fit its cell, its part then
    // placed for the turned picture.
    bool PlaceTurned(int position, CVSPrinter& control, CLead& image);
    // The one decision of both: whether the picture turns in its cell, then its
    // placement, with its pixels turned or left for the caller to turn.
    bool TurnToFit(int position, CVSPrinter& control, CLead& image, bool turnPixels);
    // Whether turning applies: auto direction on, index pattern, no fixed size.
    bool TurningApplies() const;

    // ---- drawing
    void DrawPicturePart(CVSPrinter& control, int position, int mode);
    void DrawCommentPart(CVSPrinter& control, int position, int mode);
    void DrawShootingDate(CVSPrinter& control, int position, bool sample, bool turned, double x = 0,
        double y = 0, double w = -1, double h = -1);
    void DrawItemAnnotations(int position, CLead& image, double scale);
    void SetHeaderText(CVSPrinter& control);
    void SetFooterText(CVSPrinter& control, int page);
    void RedrawPage(CVSPrinter& control, int page, int mode);
    void DrawPagesProgressive(CVSPrinter& control, int page, int mode);
    void DrawSamplePage(CVSPrinter& control);
    void DrawCalendarPage(CVSPrinter& control);
    // The header and footer fonts of the control that was given a header or a
    // footer text last.
    void OnSetHeaderFont();
    void OnSetFooterFont();
    // Loads a part's picture for the screen (at most 400 pixels a side); false
    // when its folder cannot be resolved.
    bool LoadPartForScreen(int position);
    // The part's picture with at least the pixels of its longer side given,
    // as far as its file holds them: the screen copy when it has them, else
    // a copy decoded at that size and kept; its scale against the file.
    CLeadEx* PictureForSize(int position, int longerSide, double* scale);
    // Asked between two pictures of a progressive page; true stops it.
    std::function<bool()> CheckCancel;

    // ---- printing
    // Draws one page into the started document at printer resolution; false when
    // an item's file cannot be found or read.
    bool PrintPage(CVSPrinter& control, int page);
    // The whole run over the pages first..last (kept inside 1..page count):
    // margins, document, pages, end, inside a progress window whose Cancel
    // abandons the printout. Without a printer the user names a PDF file
    // first. False after the failure message, or when no file was named or
    // the run was cancelled; the preview switch is on again either way.
    bool PrintPages(CVSPrinter& control, int first, int last);
    // Called with the printing run's progress window once it shows (the tests
    // cancel it).
    std::function<void(CDlgProgressStatus&)> OnPrintProgress;

    // ---- calendar and holidays
    CalendarValues m_cal;
    HolidayList m_holidays;
    QWidget* m_owner = nullptr;

private:
    // The control's printable page with the margins and grid in effect.
    PrintPageFrame PageFrame(CVSPrinter& control) const;
    bool ItemExists(int position) const;
    QString ItemFilePath(int position, bool* resolved) const;
    void SetFontOn(CVSPrinter& control, const QString& name, int size, int weight, int italic, int underline,
        int strike, int charset) const;

    MainFrameSettings& m_settings;
    std::vector<quint32>& m_workItems;
    CVSPrinter* m_headerFooterControl = nullptr;
};
