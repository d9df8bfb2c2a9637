/*
 * Turns drawing calls into PrintOp records and passes them to add, which either appends them to
 * the last preview page or draws them at once on the open printer painter. StartDoc takes one of
 * these two routes by m_preview, and NewPage, EndDoc and KillDoc follow the same switch.
 * Operations count only between StartDoc and EndDoc or KillDoc; outside a document add drops them.
 * Headers and footers are ordinary operations that finishPage adds before a page is left. A
 * printout to a file is written to a part file, which finishFile renames or removes at the end.
 * Paint, resize, wheel and mouse events are served through m_view.
 */
#include "print/control/vsprinter.h"

#include "platform/fs/newfilemode.h"
#include "platform/imaging/colorref.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPageSize>
#include <QPaintEngine>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The faces the settings name, by the IPA faces that stand in for them.
void InstallFontAliases()
{
    // The static initialiser runs once per process, so repeated calls from PrintQFont don't add
    // the same substitutions again.
    static const bool done = [] {
        const std::pair<const char*, const char*> aliases[] = {
            {"ＭＳ ゴシック", "IPAGothic"},
            {"ＭＳゴシック", "IPAGothic"},
            {"ＭＳ Ｐゴシック", "IPAPGothic"},
            {"ＭＳ 明朝", "IPAMincho"},
            {"ＭＳ明朝", "IPAMincho"},
            {"ＭＳ Ｐ明朝", "IPAPMincho"},
            {"HGPｺﾞｼｯｸE", "IPAPGothic"},
        };
        for (const auto& [from, to] : aliases)
            QFont::insertSubstitution(QString::fromUtf8(from), QString::fromUtf8(to));
        return true;
    }();
    (void)done;
}

// PageOps returns a reference, so the empty answer for a page out of range needs an object that
// outlives the call.
const std::vector<PrintOp> kNoOps;

} // namespace

// Text is measured and drawn with the font built here, so layout and output agree on the widths.
QFont PrintQFont(const PrintFont& f)
{
    InstallFontAliases();
    QFont font(f.name);
    // A point is 20 twips and one font pixel stands for one twip: 12 points give 240 pixels.
    // Fractional sizes round to whole twips, and the minimum of 1 is there because Qt rejects a
    // pixel size of 0 or less.
    font.setPixelSize(std::max(1, int(std::lround(f.size * 20))));
    font.setWeight(QFont::Weight(std::clamp(f.weight, 1, 1000)));
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setStrikeOut(f.strikethrough);
    // Hinting would fit glyphs to the device's pixels and change their widths with the scale;
    // without it, lines measured in twips keep their proportions at any zoom or resolution.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    return font;
}

CVSPrinter::CVSPrinter(QWidget* parent)
    : QWidget(parent)
{
    setMinimumSize(60, 60);
    // Qt doesn't erase the background before a paint event with this attribute, so painting has to
    // cover the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// m_painter exists only while a printout is open. Such a printout is abandoned and its part file
// removed; an open preview document needs no ending.
CVSPrinter::~CVSPrinter()
{
    if (m_painter)
        KillDoc();
}

// ---- document

void CVSPrinter::SetPreview(bool on)
{
    // The switch is fixed while a document is open: add would otherwise use a painter that was
    // never made, or the last page of an empty list.
    if (m_docOpen)
        return;
    m_preview = on;
}

// Begins a document at the top left margin, abandoning one still open. On the printer route
// m_docOpen is set only once the painter has begun, so after a failure later drawing calls are
// ignored.
bool CVSPrinter::StartDoc()
{
    if (m_docOpen)
        KillDoc();
    m_x = m_setup.MarginLeft();
    m_y = m_setup.MarginTop();
    m_printFailed = false;
    if (m_preview) {
        // The list starts with one empty page because add writes to m_pages.back(). Printing
        // leaves m_pages alone, so earlier preview pages survive a printout.
        m_pages.assign(1, {});
        m_docOpen = true;
        m_view.DocumentStarted();
        return true;
    }
    QPrinter& printer = m_setup.Printer();
    printer.setDocName(m_docName);
    const QString outputFile = m_setup.OutputFileName();
    if (!outputFile.isEmpty()) {
        // Written beside the chosen file under a name of its own, renamed into
        // place when the printout ends.
        QTemporaryFile part(outputFile + QStringLiteral(".XXXXXX.part"));
        // The file must outlast this block, since the printer opens it again by name. From here
        // finishFile is responsible for removing it.
        part.setAutoRemove(false);
        if (!part.open())
            return false;
        m_partFile = part.fileName();
        part.close();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_partFile);
    }
    m_painter = std::make_unique<QPainter>();
    // A failed begin resets the painter and calls finishFile, which removes the part file and
    // gives the printer its output name back.
    if (!m_painter->begin(&printer)) {
        m_painter.reset();
        (void)finishFile(false);
        return false;
    }
    m_printedPages = 1;
    m_docOpen = true;
    // Device pixels per twip: at 600 dpi the scale is 600 / 1440, so 1440 twips cover 600 pixels.
    // The offset is translated after scaling and therefore counts in twips.
    const double scale = printer.resolution() / 1440.0;
    m_painter->scale(scale, scale);
    m_painter->translate(m_setup.PrintableOffset());
    m_painter->setRenderHint(QPainter::Antialiasing, true);
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    return true;
}

void CVSPrinter::NewPage()
{
    if (!m_docOpen)
        return;
    // The header and footer must be added while the old page is still the current one.
    finishPage();
    m_x = m_setup.MarginLeft();
    m_y = m_setup.MarginTop();
    if (m_preview) {
        m_pages.emplace_back();
        m_view.PagesChanged();
        return;
    }
    // A failed page change is only remembered here; composing goes on and EndDoc reports the
    // failure.
    if (!m_setup.Printer().newPage())
        m_printFailed = true;
    ++m_printedPages;
}

bool CVSPrinter::EndDoc()
{
    if (!m_docOpen)
        return false;
    // This has to come before m_docOpen is cleared, or add would drop the header and footer.
    finishPage();
    m_docOpen = false;
    if (m_preview) {
        m_view.DocumentEnded();
        return true;
    }
    // Ending the painter completes the output, so it must precede the rename in finishFile.
    const bool ended = m_painter->end();
    m_painter.reset();
    const bool printed = ended && !m_printFailed && m_setup.Printer().printerState() != QPrinter::Error;
    // finishFile runs for a failed printout too, to clean up. It returns true when there was
    // nothing to keep, hence the second test of printed.
    return finishFile(printed) && printed;
}

bool CVSPrinter::finishFile(bool keep)
{
    if (m_partFile.isEmpty())
        return true;
    const QString part = m_partFile;
    const QString outputFile = m_setup.OutputFileName();
    // Clearing the name first makes a second call do nothing.
    m_partFile.clear();
    m_setup.Printer().setOutputFileName(outputFile);
    // The part file lies in the target's directory, so the rename stays within one file system.
    // The system call replaces an existing file, which QFile::rename refuses to do. If the mode or
    // the rename fails, the part file is removed and the earlier output stays as it was.
    bool kept = false;
    // The part file was made readable by its owner alone; the printout is the
    // user's file like any other and gets the mode the umask gives.
    if (keep)
        kept = GiveNewFileMode(part)
            && ::rename(QFile::encodeName(part).constData(), QFile::encodeName(outputFile).constData()) == 0;
    if (!kept)
        QFile::remove(part);
    m_setup.EndDocumentDestination();
    return kept || !keep;
}

void CVSPrinter::KillDoc()
{
    if (!m_docOpen)
        return;
    // The page is not finished, so it gets no header or footer. In preview the operations composed
    // so far stay in m_pages.
    m_docOpen = false;
    if (m_preview) {
        m_view.PagesChanged();
        update();
        return;
    }
    m_setup.Printer().abort();
    if (m_painter && m_painter->isActive())
        m_painter->end();
    m_painter.reset();
    (void)finishFile(false);
}

int CVSPrinter::PageCount() const
{
    // With the preview off this is the count of the current or last printout, and 0 before the
    // first one.
    return m_preview ? int(m_pages.size()) : m_printedPages;
}

const std::vector<PrintOp>& CVSPrinter::PageOps(int page) const
{
    if (page < 1 || page > int(m_pages.size()))
        return kNoOps;
    return m_pages[size_t(page - 1)];
}

// The one way from a drawing call to a page. A printed operation is drawn immediately and not
// stored, so its lines and positions must be complete before it arrives here.
void CVSPrinter::add(PrintOp op)
{
    if (!m_docOpen)
        return;
    if (m_preview) {
        m_pages.back().push_back(std::move(op));
        m_view.PagesChanged();
        return;
    }
    RenderOp(*m_painter, op);
}

// The callbacks run before the fonts are read, so a font set in them applies to this very page.
// Header and footer come last and lie over the page's content.
void CVSPrinter::finishPage()
{
    if (!m_header.isEmpty()) {
        if (OnHeaderFont)
            OnHeaderFont();
        drawHeaderFooter(m_header, m_headerFont, m_headerColor, true);
    }
    if (!m_footer.isEmpty()) {
        if (OnFooterFont)
            OnFooterFont();
        drawHeaderFooter(m_footer, m_footerFont, m_footerColor, false);
    }
}

void CVSPrinter::drawHeaderFooter(const QString& text, const PrintFont& font, quint32 colour, bool header)
{
    const QStringList parts = text.split(u'|');
    const QFontMetricsF fm(PrintQFont(font));
    const double h = fm.lineSpacing();
    // The header sits in the top margin just above the printed area, the footer
    // in the bottom margin just below it.
    const double gap = 170;
    const CPrintPageSetup& page = m_setup;
    // With a top margin of 1440 and a line of 240, the header starts at 1440 - 240 - 170 = 1030,
    // and never above 0. On a page 16838 high with a bottom margin of 1440 the footer starts at
    // 15568; with a margin of only 300 it is held at 16598, so that its line still fits on the
    // sheet.
    const double top = header
        ? std::max(0.0, page.MarginTop() - h - gap)
        : std::min(page.PageHeight() - h, page.PageHeight() - page.MarginBottom() + gap);
    const double left = page.MarginLeft();
    const double width = std::max(0.0, page.PageWidth() - page.MarginLeft() - page.MarginRight());
    const int aligns[3] = {TA_LEFT_TOP, TA_CENTER_TOP, TA_RIGHT_TOP};
    // The parts share one box of the full width and differ only in alignment, so long parts can
    // overlap. "A||B" leaves the centre empty, and parts after the third are ignored.
    for (int i = 0; i < 3 && i < parts.size(); ++i) {
        if (parts[i].isEmpty())
            continue;
        PrintOp op;
        op.kind = PrintOp::TextBox;
        op.rect = QRectF(left, top, width, h);
        op.text = parts[i];
        op.font = font;
        op.textColor = colour;
        op.align = aligns[i];
        LayoutText(op, QMarginsF());
        add(std::move(op));
    }
}

// ---- text

double CVSPrinter::TextWidth(const QString& text) const
{
    const QFontMetricsF fm(PrintQFont(m_font));
    double widest = 0;
    for (const QString& line : text.split(u'\n'))
        widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
}

double CVSPrinter::TextHeight(const QString& text) const
{
    const QFontMetricsF fm(PrintQFont(m_font));
    // Empty text still counts as one line.
    return fm.lineSpacing() * (text.count(u'\n') + 1);
}

void CVSPrinter::WriteText(const QString& text)
{
    PrintOp op;
    op.kind = PrintOp::Text;
    op.text = text;
    op.font = m_font;
    op.textColor = m_textColor;
    const double w = TextWidth(text), h = TextHeight(text);
    op.rect = QRectF(m_x, m_y, w, h);
    op.lines = {text};
    // RenderOp moves to the rectangle's corner and draws plain text there, so it doesn't read this
    // page position.
    op.linePos = {QPointF(m_x, m_y)};
    add(std::move(op));
    m_x += w;
}

void CVSPrinter::WriteLine(const QString& text)
{
    // An empty text moves down by one line. The return to the left margin must follow WriteText,
    // which advances m_x.
    const double h = TextHeight(text);
    WriteText(text);
    m_x = m_setup.MarginLeft();
    m_y += h;
}

// Fills op.lines and op.linePos from the text, font, alignment and rectangle, which must be set
// beforehand. Wrapping tests the line's width after every character.
void CVSPrinter::LayoutText(PrintOp& op, const QMarginsF& inner)
{
    op.lines.clear();
    op.linePos.clear();
    const QFontMetricsF fm(PrintQFont(op.font));
    const QRectF box(QPointF(0, 0), op.rect.size());
    const QRectF area = box.marginsRemoved(inner);
    const double maxWidth = std::max(1.0, area.width());
    // Wrap every paragraph: at the last blank of a line when it has one, else
    // between any two characters (Japanese text has no blanks).
    for (const QString& paragraph : op.text.split(u'\n')) {
        QString line;
        int lastBlank = -1;
        for (const QChar c : paragraph) {
            line.append(c);
            if (c == u' ')
                lastBlank = int(line.size()) - 1;
            // A lone character wider than the box stays on its line, since breaking before it
            // would only produce an empty one.
            if (line.size() > 1 && fm.horizontalAdvance(line) > maxWidth) {
                // The blank at the break is dropped. With room for three equal characters, "AB CD"
                // overflows at "AB C", giving "AB" and a new line "C" that grows to "CD". A blank
                // at position 0 is no break point, as it would leave an empty line before it.
                if (lastBlank > 0) {
                    op.lines.push_back(line.left(lastBlank));
                    line = line.mid(lastBlank + 1);
                } else {
                    op.lines.push_back(line.left(line.size() - 1));
                    line = QString(c);
                }
                lastBlank = int(line.lastIndexOf(u' '));
            }
        }
        // The rest of the paragraph is stored even when empty, so blank lines keep their height.
        op.lines.push_back(line);
    }
    const double lh = fm.lineSpacing();
    const double total = lh * double(op.lines.size());
    const int a = op.align;
    double y = area.top();
    // Text taller than the area gets a start above it, and RenderOp clips what leaves the box. For
    // middle alignment, three lines of 240 in an area of 1000 start 140 below its top.
    if (a == TA_LEFT_BOTTOM || a == TA_CENTER_BOTTOM || a == TA_RIGHT_BOTTOM)
        y = area.bottom() - total;
    else if (a == TA_LEFT_MIDDLE || a == TA_CENTER_MIDDLE || a == TA_RIGHT_MIDDLE)
        y = area.top() + (area.height() - total) / 2;
    for (const QString& line : op.lines) {
        const double w = fm.horizontalAdvance(line);
        double x = area.left();
        if (a == TA_CENTER_TOP || a == TA_CENTER_BOTTOM || a == TA_CENTER_MIDDLE)
            x = area.left() + (area.width() - w) / 2;
        else if (a == TA_RIGHT_TOP || a == TA_RIGHT_BOTTOM || a == TA_RIGHT_MIDDLE)
            x = area.right() - w;
        // Positions are relative to the box's corner until the box is turned.
        op.linePos.emplace_back(x, y);
        y += lh;
    }
}

void CVSPrinter::DrawTextBox(const QString& text, double left, double top, double width, double height,
    int border, int shade, int fill)
{
    (void)shade;
    // Written as a negation so that a width or height that is not a number is refused as well.
    if (!(width > 0 && height > 0))
        return;
    PrintOp op;
    op.kind = PrintOp::TextBox;
    op.rect = QRectF(left, top, width, height);
    op.text = text;
    op.font = m_font;
    op.textColor = m_textColor;
    op.align = m_textAlign;
    op.angle = m_textAngle;
    op.border = border != 0;
    // The fill style is settled here, because RenderOp looks only at op.fill for a text box.
    op.fill = fill != 0 && m_fillStyle == 0;
    op.penColor = m_penColor;
    op.penStyle = m_penStyle;
    op.fillColor = m_fillColor;
    op.fillStyle = m_fillStyle;
    LayoutText(op, m_inner);
    add(std::move(op));
}

// ---- drawing

void CVSPrinter::DrawRectangle(
    double left, double top, double right, double bottom, double cornerWidth, double cornerHeight)
{
    PrintOp op;
    op.kind = PrintOp::Rectangle;
    // Normalising lets the two corners be given in any order.
    op.rect = QRectF(QPointF(left, top), QPointF(right, bottom)).normalized();
    op.penColor = m_penColor;
    op.penStyle = m_penStyle;
    op.fillColor = m_fillColor;
    op.fillStyle = m_fillStyle;
    op.corner = QSizeF(cornerWidth, cornerHeight);
    add(std::move(op));
}

void CVSPrinter::DrawPicture(
    const QImage& picture, double left, double top, double width, double height, int placement, double border)
{
    // A null image is refused here, which also keeps the tile steps in RenderOp above zero; with a
    // step of zero its loops would not end.
    if (picture.isNull() || !(width > 0 && height > 0))
        return;
    PrintOp op;
    op.kind = PrintOp::Picture;
    op.rect = QRectF(left, top, width, height);
    op.image = picture;
    op.placement = placement;
    op.borderValue = border;
    op.penColor = m_penColor;
    add(std::move(op));
}

void CVSPrinter::RenderOp(QPainter& p, const PrintOp& op)
{
    // The cases move, turn and clip the painter, so its state is restored for the next operation.
    p.save();
    switch (op.kind) {
    case PrintOp::Rectangle: {
        QPen pen(ColorOfRef(op.penColor));
        pen.setWidthF(15);
        pen.setStyle(op.penStyle == 5 ? Qt::NoPen : Qt::SolidLine);
        p.setPen(pen);
        p.setBrush(op.fillStyle == 0 ? QBrush(ColorOfRef(op.fillColor)) : QBrush());
        // Qt takes radii while the operation holds the full width and height of the corner's
        // ellipse: 200 by 100 becomes radii of 100 and 50.
        if (op.corner.width() > 0 && op.corner.height() > 0)
            p.drawRoundedRect(op.rect, op.corner.width() / 2, op.corner.height() / 2);
        else
            p.drawRect(op.rect);
        break;
    }
    case PrintOp::Picture: {
        if (op.placement == PA_TILE) {
            // At 96 dpi a pixel is 1440 / 96 = 15 twips, so a 32-pixel image makes a tile of 480.
            // The clip cuts off the tiles that run past the right and bottom edges.
            const QSizeF tile(op.image.width() * 15.0, op.image.height() * 15.0);
            p.setClipRect(op.rect);
            for (double y = op.rect.top(); y < op.rect.bottom(); y += tile.height())
                for (double x = op.rect.left(); x < op.rect.right(); x += tile.width())
                    p.drawImage(QRectF(QPointF(x, y), tile), op.image);
        } else {
            // On the screen, a picture made at the pixels it is shown at goes
            // onto whole pixels: drawn a fraction of a pixel off, the smoothing
            // blends every pixel with its neighbour and the picture reads
            // blurred. A document keeps the place and size it was given.
            const QTransform t = p.transform();
            const QRectF shown = t.mapRect(op.rect);
            const bool raster = p.paintEngine() && p.paintEngine()->type() == QPaintEngine::Raster;
            if (raster && t.type() <= QTransform::TxScale && std::abs(shown.width() - op.image.width()) <= 1
                && std::abs(shown.height() - op.image.height()) <= 1) {
                // A picture of 100 pixels in 1500 twips at 96 dpi is shown 100 pixels wide; with
                // its left edge at 10.4 it is drawn at 10, unscaled. The transform is put back
                // because the frame below is in twips.
                const QPoint at(qRound(shown.left()), qRound(shown.top()));
                p.resetTransform();
                p.drawImage(at, op.image);
                p.setTransform(t);
            } else {
                p.drawImage(op.rect, op.image);
            }
        }
        if (op.borderValue > 0) {
            QPen pen(ColorOfRef(op.penColor));
            pen.setWidthF(10);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawRect(op.rect);
        }
        break;
    }
    case PrintOp::Text:
    case PrintOp::TextBox: {
        // Moving to the corner before turning makes that corner the pivot. Qt turns clockwise for
        // positive degrees, so an angle of 900 becomes -90.
        p.translate(op.rect.topLeft());
        if (op.angle)
            p.rotate(-op.angle / 10.0);
        const QRectF box(QPointF(0, 0), op.rect.size());
        if (op.kind == PrintOp::TextBox) {
            if (op.fill)
                p.fillRect(box, ColorOfRef(op.fillColor));
            if (op.border && op.penStyle != 5) {
                QPen pen(ColorOfRef(op.penColor));
                pen.setWidthF(15);
                p.setPen(pen);
                p.setBrush(Qt::NoBrush);
                p.drawRect(box);
            }
            // Clipping starts after the border is drawn, because half of the pen's width lies
            // outside the box.
            p.setClipRect(box);
        }
        const QFont font = PrintQFont(op.font);
        p.setFont(font);
        p.setPen(ColorOfRef(op.textColor));
        const QFontMetricsF fm(font);
        for (size_t i = 0; i < op.lines.size(); ++i) {
            // Positions give the top of a line while drawText expects its baseline, so the ascent
            // is added.
            QPointF at = op.kind == PrintOp::Text ? QPointF(0, 0) : op.linePos[i];
            p.drawText(at + QPointF(0, fm.ascent()), op.lines[i]);
        }
        break;
    }
    }
    p.restore();
}

void CVSPrinter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    m_view.Paint(p);
}

void CVSPrinter::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_view.Resized();
}

void CVSPrinter::wheelEvent(QWheelEvent* e)
{
    m_view.Wheel(*e);
}

namespace {
// A press or release concerns a single button; the codes match the flags a move reports, and other
// buttons give 0.
int buttonCode(Qt::MouseButton b)
{
    return b == Qt::LeftButton ? 1 : b == Qt::RightButton ? 2 : b == Qt::MiddleButton ? 4 : 0;
}
} // namespace

void CVSPrinter::mousePressEvent(QMouseEvent* e)
{
    if (OnMouseDown)
        OnMouseDown(buttonCode(e->button()), e->modifiers(), m_view.PixelToTwips(e->position()));
}

void CVSPrinter::mouseMoveEvent(QMouseEvent* e)
{
    // A move reports every button held, as flags.
    const int held = (e->buttons() & Qt::LeftButton ? 1 : 0) | (e->buttons() & Qt::RightButton ? 2 : 0)
        | (e->buttons() & Qt::MiddleButton ? 4 : 0);
    if (OnMouseMove)
        OnMouseMove(held, e->modifiers(), m_view.PixelToTwips(e->position()));
}

void CVSPrinter::mouseReleaseEvent(QMouseEvent* e)
{
    if (OnMouseUp)
        OnMouseUp(buttonCode(e->button()), e->modifiers(), m_view.PixelToTwips(e->position()));
}

// The base class would pass a double click on as a press. It isn't called, so the second press
// reaches OnDblClick and not OnMouseDown, while its release still reaches OnMouseUp.
void CVSPrinter::mouseDoubleClickEvent(QMouseEvent*)
{
    if (OnDblClick)
        OnDblClick();
}
