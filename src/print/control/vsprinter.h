#pragma once
// The printing control: pages are composed as drawing operations in twips
// (1/1440 inch), shown by the control itself while its preview switch is on, or
// replayed into the printer at its device resolution while it is off.
//
// Coordinates start at the corner of the printable area (the physical-page switch
// off); the page size read with the switch on is the whole sheet. Text is laid out
// at one resolution-independent scale, so the preview and the printout put every
// line at the same twips. Colours are 0x00BBGGRR values.
#include "platform/seams/seams.h"

#include <QImage>
#include <QMarginsF>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QPrinter;

// The printer dialog the control shows: true when confirmed, with the printer's
// settings changed in place.
class IPrinterDialog
{
public:
    static constexpr const char* kSeamName = "IPrinterDialog";
    // No dialog: cancelled.
    static IPrinterDialog& Substitute();
    virtual ~IPrinterDialog() = default;
    virtual bool Run(QWidget* parent, QPrinter& printer) = 0;
};

// Where a printout goes when no printer takes it: the PDF file the user names.
class IPrintFileChooser
{
public:
    static constexpr const char* kSeamName = "IPrintFileChooser";
    // No dialog: cancelled.
    static IPrintFileChooser& Substitute();
    virtual ~IPrintFileChooser() = default;
    // The file chosen, starting from the suggested path; empty when cancelled.
    virtual QString Run(QWidget* parent, const QString& suggested) = 0;
};

// A font as the control takes it: face, whole or fractional points, weight
// (400 normal, 700 bold) and effects; the character set is kept for callers that
// read it back.
struct PrintFont {
    QString name = QStringLiteral("ＭＳ ゴシック");
    double size = 12;
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikethrough = false;
    int charset = 128;
    bool operator==(const PrintFont&) const = default;
};

// Text alignment codes: where the text sits in its box.
enum PrintTextAlign : int {
    TA_LEFT_TOP = 0,
    TA_CENTER_TOP = 1,
    TA_RIGHT_TOP = 2,
    TA_LEFT_BOTTOM = 3,
    TA_CENTER_BOTTOM = 4,
    TA_RIGHT_BOTTOM = 5,
    TA_LEFT_MIDDLE = 6,
    TA_CENTER_MIDDLE = 7,
    TA_RIGHT_MIDDLE = 8,
};

// Picture placement: stretched into the rectangle, or tiled at 96 dpi.
enum : int { PA_STRETCH = 11, PA_TILE = 12 };

// One recorded drawing operation; every length in twips.
struct PrintOp {
    enum Kind { Text, TextBox, Rectangle, Picture } kind = Text;
    QRectF rect;
    // Text: the laid-out lines and the top of each.
    QString text;
    std::vector<QString> lines;
    std::vector<QPointF> linePos;
    PrintFont font;
    quint32 textColor = 0;
    int align = TA_LEFT_TOP;
    int angle = 0; // tenths of a degree, counter-clockwise about the rectangle's corner
    // Boxes and rectangles.
    bool border = false;
    bool fill = false;
    quint32 penColor = 0;
    int penStyle = 0;
    quint32 fillColor = 0xFFFFFF;
    int fillStyle = 0;
    QSizeF corner;
    // Pictures.
    QImage image;
    int placement = PA_STRETCH;
    double borderValue = 0;
};

// The Windows paper codes map onto page sizes by QPageSize's Windows ids; this
// code means a size of the user's own.
inline constexpr int kUserPaperSize = 256;
// Twips per millimetre as the control converts its margins.
inline constexpr double kTwipsPerMm = 1440.0 / 25.4;

class CVSPrinter : public QWidget
{
    Q_OBJECT
public:
    explicit CVSPrinter(QWidget* parent = nullptr);
    ~CVSPrinter() override;

    // ---- printer
    int NDevices() const;
    QString Device(int index) const;
    // The selected printer's name; empty when the system has none.
    QString Device() const;
    void SetDevice(const QString& name);
    // Writes the printout as PDF into the file instead: the file the user chose
    // in the printer dialog or when there is no printer, or the tests' device.
    // The file is written beside its place and renamed into it when the
    // printout ends, so an abandoned printout leaves the old file as it was.
    void SetOutputFileName(const QString& path);
    QString OutputFileName() const;
    // True when a printout has somewhere to go: a printer or a file.
    bool HasDestination() const;
    // With no destination, asks the user for a PDF file to print into, for the
    // next document only; false when cancelled.
    bool ChooseDestination();
    // Non-zero when the user confirmed the printer dialog.
    int PrinterDialog();
    int Orientation() const;
    void SetOrientation(int orientation);
    int PaperSize() const;
    void SetPaperSize(int code);
    bool PaperSizeAvailable(int code) const;
    // The user size in twips (taken when the paper code is kUserPaperSize).
    double PaperWidth() const;
    double PaperHeight() const;
    void SetPaperWidth(double twips);
    void SetPaperHeight(double twips);
    int PaperBin() const;
    void SetPaperBin(int bin);
    int Copies() const;
    void SetCopies(int copies);
    bool Collate() const;
    void SetCollate(bool on);
    // 1 monochrome, 2 colour.
    int ColorMode() const;
    void SetColorMode(int mode);
    // What the device takes. Every printer Qt drives takes both orientations and
    // collation; a stand-in device may refuse them, as some printers do.
    void SetDeviceLimits(bool portrait, bool landscape, bool collate);
    // Device resolution of the printout in dots per inch.
    int Resolution() const;
    void SetResolution(int dpi);
    QPrinter& Printer() { return *m_printer; }

    // ---- page
    double PageWidth() const;
    double PageHeight() const;
    bool PhysicalPage() const { return m_physicalPage; }
    void SetPhysicalPage(bool on) { m_physicalPage = on; }
    double TwipsPerPixelX() const;
    double TwipsPerPixelY() const;
    // Margins as texts such as "10mm" (a bare number counts as twips).
    void SetMarginLeft(const QString& text);
    void SetMarginTop(const QString& text);
    void SetMarginRight(const QString& text);
    void SetMarginBottom(const QString& text);
    double MarginLeft() const { return m_margins.left(); }
    double MarginTop() const { return m_margins.top(); }
    double MarginRight() const { return m_margins.right(); }
    double MarginBottom() const { return m_margins.bottom(); }

    // ---- document
    bool Preview() const { return m_preview; }
    void SetPreview(bool on);
    QString DocName() const { return m_docName; }
    void SetDocName(const QString& name) { m_docName = name; }
    double PrintTime() const { return m_printTime; }
    void SetPrintTime(double t) { m_printTime = t; }
    // False when the printer cannot be opened.
    bool StartDoc();
    void NewPage();
    // False when the printout failed.
    bool EndDoc();
    // Ends a document unfinished: the printout is abandoned (a PDF file removed).
    void KillDoc();
    bool IsDocOpen() const { return m_docOpen; }
    int PageCount() const;
    int PreviewPage() const { return m_previewPage; }
    void SetPreviewPage(int page);
    // The operations of a composed page (1-based); empty when there is none.
    const std::vector<PrintOp>& PageOps(int page) const;

    // ---- text
    PrintFont Font() const { return m_font; }
    void SetFont(const PrintFont& font) { m_font = font; }
    void SetFontName(const QString& name) { m_font.name = name; }
    void SetFontSize(double points) { m_font.size = points; }
    void SetFontBold(bool on) { m_font.weight = on ? 700 : 400; }
    void SetFontItalic(bool on) { m_font.italic = on; }
    void SetFontUnderline(bool on) { m_font.underline = on; }
    void SetFontStrikethru(bool on) { m_font.strikethrough = on; }
    void SetFontWeight(int weight) { m_font.weight = weight; }
    void SetFontCharset(int charset) { m_font.charset = charset; }
    quint32 TextColor() const { return m_textColor; }
    void SetTextColor(quint32 c) { m_textColor = c; }
    int TextAlign() const { return m_textAlign; }
    void SetTextAlign(int align) { m_textAlign = align; }
    int TextAngle() const { return m_textAngle; }
    void SetTextAngle(int tenths) { m_textAngle = tenths; }
    // The inner spacings of text boxes.
    void SetTextMargins(double left, double top, double right, double bottom)
    {
        m_inner = QMarginsF(left, top, right, bottom);
    }
    double CurrentX() const { return m_x; }
    double CurrentY() const { return m_y; }
    void SetCurrentX(double x) { m_x = x; }
    void SetCurrentY(double y) { m_y = y; }
    // Writes at the current position, which moves to the text's end.
    void WriteText(const QString& text);
    // Writes, then moves to the start of the next line at the left margin.
    void WriteLine(const QString& text);
    double TextWidth(const QString& text) const;
    double TextHeight(const QString& text) const;
    // The text wrapped into the box; a border in the pen colour and a fill in the
    // fill colour when asked.
    void DrawTextBox(const QString& text, double left, double top, double width, double height, int border,
        int shade, int fill);

    // ---- drawing
    quint32 PenColor() const { return m_penColor; }
    void SetPenColor(quint32 c) { m_penColor = c; }
    int PenStyle() const { return m_penStyle; }
    void SetPenStyle(int s) { m_penStyle = s; }
    quint32 FillColor() const { return m_fillColor; }
    void SetFillColor(quint32 c) { m_fillColor = c; }
    int FillStyle() const { return m_fillStyle; }
    void SetFillStyle(int s) { m_fillStyle = s; }
    void DrawRectangle(double left, double top, double right, double bottom, double cornerWidth = 0,
        double cornerHeight = 0);
    // A border value above 0 frames the picture in the pen colour.
    void DrawPicture(const QImage& picture, double left, double top, double width, double height,
        int placement = PA_STRETCH, double border = 0);

    // ---- header and footer: "|" separates the left, centre and right parts. They
    // are drawn when a page is finished, after OnHeaderFont / OnFooterFont let the
    // owner set their fonts.
    QString Header() const { return m_header; }
    QString Footer() const { return m_footer; }
    void SetHeader(const QString& text) { m_header = text; }
    void SetFooter(const QString& text) { m_footer = text; }
    PrintFont HeaderFont() const { return m_headerFont; }
    PrintFont FooterFont() const { return m_footerFont; }
    void SetHeaderFont(const PrintFont& f) { m_headerFont = f; }
    void SetFooterFont(const PrintFont& f) { m_footerFont = f; }
    void SetHeaderColor(quint32 c) { m_headerColor = c; }
    void SetFooterColor(quint32 c) { m_footerColor = c; }
    std::function<void()> OnHeaderFont;
    std::function<void()> OnFooterFont;

    // ---- preview: zoom percentage, zoom mode (0 percentage, 3 whole page, 4 page
    // width), widget pixels to page twips, and the events.
    int Zoom() const { return m_zoom; }
    void SetZoom(int percent);
    int ZoomMode() const { return m_zoomMode; }
    void SetZoomMode(int mode);
    QPointF PixelToTwips(const QPointF& pixel) const;
    QPointF TwipsToPixel(const QPointF& twips) const;
    // Twips of the page per pixel of the preview at the present zoom.
    double PreviewTwipsPerPixelX() const;
    double PreviewTwipsPerPixelY() const;
    // The control's own mouse handling in the preview (flags; 0 off): with it
    // on, Ctrl+wheel zooms (OnZoomChange tells the owner). The wheel alone
    // scrolls a page larger than the control in any case.
    int PreviewMouse() const { return m_previewMouse; }
    void SetPreviewMouse(int flags) { m_previewMouse = flags; }
    // Marks drawn over the shown page, as inverted pixels (a difference with
    // white): a solid square, or a frame of the given thickness inverted with a
    // halftone pattern. Pixels count from the page's printable corner at the
    // present zoom. The marks stay until RefreshPreview, which shows the page
    // again without them; EndPreviewDraw shows the marks drawn.
    struct PreviewMark {
        QRect rect;
        QSize frame; // empty: the whole rectangle inverted
    };
    void RefreshPreview();
    void InvertPreviewRect(const QRect& pixels);
    void DrawPreviewDragFrame(const QRect& pixels, const QSize& thickness);
    void EndPreviewDraw();
    const std::vector<PreviewMark>& PreviewMarks() const { return m_marks; }
    // The preview as the widget shows it, marks included.
    QImage RenderPreview() const;
    // A page rendered into an image of that width (height by the page's aspect).
    QImage RenderPage(int page, int widthPixels) const;
    std::function<void(int button, Qt::KeyboardModifiers mods, QPointF twips)> OnMouseDown;
    // A move passes the buttons held as flags (1 left, 2 right, 4 middle).
    std::function<void(int buttons, Qt::KeyboardModifiers mods, QPointF twips)> OnMouseMove;
    std::function<void(int button, Qt::KeyboardModifiers mods, QPointF twips)> OnMouseUp;
    std::function<void()> OnDblClick;
    std::function<void(int zoom)> OnZoomChange;
    std::function<void(int page)> OnPreviewPageChange;

    // The laid-out lines of a text box (tests and the manual layout's measure).
    static void LayoutText(PrintOp& op, const QMarginsF& inner);
    // Draws one operation into a painter whose units are twips.
    static void RenderOp(QPainter& painter, const PrintOp& op);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void add(PrintOp op);
    // Ends the printout into a file: the written file renamed into place when
    // kept, else removed.
    bool finishFile(bool keep);
    void finishPage();
    void drawHeaderFooter(const QString& text, const PrintFont& font, quint32 colour, bool header);
    double previewScale() const;
    QPointF previewOrigin() const;
    QRectF paperRectTwips() const;
    QPointF printableOffset() const;
    // The page as shown without the marks, kept until something it shows changes.
    const QImage& renderedPage() const;
    void paintMarks(QPainter& painter) const;
    void clampScroll();

    std::unique_ptr<QPrinter> m_printer;
    QString m_outputFile;
    // The file being written while a printout to a file is open.
    QString m_partFile;
    // The output file was chosen for one document.
    bool m_fileForOneDoc = false;
    bool m_physicalPage = false;
    QMarginsF m_margins{1440, 1440, 1440, 1440};
    double m_userWidth = 0, m_userHeight = 0;
    bool m_portraitOk = true, m_landscapeOk = true, m_collateOk = true;

    bool m_preview = true;
    QString m_docName;
    double m_printTime = 0;
    bool m_docOpen = false;
    bool m_printFailed = false;
    std::vector<std::vector<PrintOp>> m_pages; // preview pages
    int m_printedPages = 0;
    std::unique_ptr<QPainter> m_painter; // while printing
    int m_previewPage = 1;

    PrintFont m_font;
    quint32 m_textColor = 0;
    int m_textAlign = TA_LEFT_TOP;
    int m_textAngle = 0;
    QMarginsF m_inner;
    double m_x = 0, m_y = 0;
    quint32 m_penColor = 0;
    int m_penStyle = 0;
    quint32 m_fillColor = 0xFFFFFF;
    int m_fillStyle = 0;

    QString m_header, m_footer;
    PrintFont m_headerFont, m_footerFont;
    quint32 m_headerColor = 0, m_footerColor = 0;

    int m_zoom = 100;
    int m_zoomMode = 3;
    int m_previewMouse = 0;
    QPointF m_scroll;
    std::vector<PreviewMark> m_marks;
    // Renewed whenever a document ends or the page shown changes.
    int m_contentVersion = 0;
    mutable QImage m_rendered;
    mutable QString m_renderedKey;
};

// The font the control draws a PrintFont with: its face through the program's
// aliases, its size as pixels of a twip.
QFont PrintQFont(const PrintFont& font);
