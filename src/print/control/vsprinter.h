#pragma once
// The printing control: pages are composed as drawing operations in twips
// (1/1440 inch), shown by the control itself while its preview switch is on, or
// replayed into the printer at its device resolution while it is off.
//
// Coordinates start at the corner of the printable area (the physical-page switch
// off); the page size read with the switch on is the whole sheet. Text is laid out
// at one resolution-independent scale, so the preview and the printout put every
// line at the same twips. Colours are 0x00BBGGRR values.
//
// The control is the document and its drawing; its page setup (paper,
// destination, margins) and its view of the pages (page shown, zoom, scrolling,
// rendering) are objects of their own that it owns and hands out.
#include "print/control/printpagesetup.h"
#include "print/control/printpreview.h"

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

class CVSPrinter : public QWidget
{
    Q_OBJECT
public:
    explicit CVSPrinter(QWidget* parent = nullptr);
    ~CVSPrinter() override;

    // The paper, the destination and the page's geometry.
    CPrintPageSetup& PageSetup() { return m_setup; }
    const CPrintPageSetup& PageSetup() const { return m_setup; }
    // The page shown, its zoom and scrolling, and pages rendered as images.
    CPrintPreview& View() { return m_view; }
    const CPrintPreview& View() const { return m_view; }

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

    // ---- the mouse over the preview, in page twips.
    std::function<void(int button, Qt::KeyboardModifiers mods, QPointF twips)> OnMouseDown;
    // A move passes the buttons held as flags (1 left, 2 right, 4 middle).
    std::function<void(int buttons, Qt::KeyboardModifiers mods, QPointF twips)> OnMouseMove;
    std::function<void(int button, Qt::KeyboardModifiers mods, QPointF twips)> OnMouseUp;
    std::function<void()> OnDblClick;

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

    CPrintPageSetup m_setup{*this};
    // The file being written while a printout to a file is open.
    QString m_partFile;

    bool m_preview = true;
    QString m_docName;
    double m_printTime = 0;
    bool m_docOpen = false;
    bool m_printFailed = false;
    std::vector<std::vector<PrintOp>> m_pages; // preview pages
    int m_printedPages = 0;
    std::unique_ptr<QPainter> m_painter; // while printing
    CPrintPreview m_view{*this, m_setup, m_pages};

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
};

// The font the control draws a PrintFont with: its face through the program's
// aliases, its size as pixels of a twip.
QFont PrintQFont(const PrintFont& font);
