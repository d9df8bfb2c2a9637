/*
 * Shows one page of recorded print operations in a widget and converts between widget pixels and
 * document twips. The page is drawn into a cached image, and the marks of a drag are painted over
 * it at each paint. Zoom, scroll and widget size meet in scale() and origin(), which painting and
 * both conversions share, so pointer positions agree with the picture. New page contents need a
 * higher m_contentVersion to replace the cached image.
 */
#include "print/control/printpreview.h"

#include "print/control/printpagesetup.h"
#include "print/control/vsprinter.h"

#include <QPainter>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace {

// pageOps returns a reference, so its empty answer has to outlive the call.
const std::vector<PrintOp> kNoOps;

} // namespace

CPrintPreview::CPrintPreview(
    QWidget& widget, const CPrintPageSetup& setup, const std::vector<std::vector<PrintOp>>& pages)
    : m_widget(widget)
    , m_setup(setup)
    , m_pages(pages)
{
}

// Pages count from 1; a number out of range gives an empty list, which is drawn as a blank sheet.
const std::vector<PrintOp>& CPrintPreview::pageOps(int page) const
{
    if (page < 1 || page > int(m_pages.size()))
        return kNoOps;
    return m_pages[size_t(page - 1)];
}

void CPrintPreview::update()
{
    m_widget.update();
}

void CPrintPreview::SetPreviewPage(int page)
{
    // With 3 pages, 7 becomes 3. The upper bound is at least 1, so an empty document stands at
    // page 1.
    page = std::clamp(page, 1, std::max(1, int(m_pages.size())));
    if (page == m_page)
        return;
    m_page = page;
    ++m_contentVersion;
    update();
    if (OnPreviewPageChange)
        OnPreviewPageChange(page);
}

void CPrintPreview::DocumentStarted()
{
    m_marks.clear();
    ++m_contentVersion;
}

void CPrintPreview::DocumentEnded()
{
    // The new document may be shorter: page 5 becomes 3 when there are 3 pages.
    m_page = std::clamp(m_page, 1, std::max(1, int(m_pages.size())));
    ++m_contentVersion;
    update();
}

void CPrintPreview::SetZoom(int percent)
{
    percent = std::clamp(percent, 10, 800);
    // Ends modes 3 and 4, in which scale() ignores the percentage.
    m_zoomMode = 0;
    if (percent == m_zoom)
        return;
    m_zoom = percent;
    // Marks are pixels of the old scale.
    m_marks.clear();
    clampScroll();
    update();
    if (OnZoomChange)
        OnZoomChange(percent);
}

void CPrintPreview::SetZoomMode(int mode)
{
    // m_zoom is left alone, so mode 0 returns to the last percentage.
    m_zoomMode = mode;
    m_marks.clear();
    clampScroll();
    update();
}

// Pixels per twip. For paper 11900 twips wide in a widget 611 pixels wide, page width gives (611 -
// 16) / 11900 = 0.05, which is 75 %.
double CPrintPreview::scale() const
{
    const QRectF paper = m_setup.PaperRect();
    if (paper.isEmpty())
        return 1.0 / 15;
    // The free border on each side in pixels; origin() and clampScroll() count on the same 8.
    const double pad = 8;
    const double fitWidth = (m_widget.width() - 2 * pad) / paper.width();
    const double fitPage = std::min(fitWidth, (m_widget.height() - 2 * pad) / paper.height());
    switch (m_zoomMode) {
    case 3:
        // A widget smaller than its borders would give a scale of zero or less, by which
        // PixelToTwips would then divide.
        return std::max(fitPage, 0.0001);
    case 4:
        return std::max(fitWidth, 0.0001);
    default:
        // 100 % is the page at the screen's own size (15 twips a pixel at 96 dpi).
        return m_zoom / 100.0 / 15.0;
    }
}

QPointF CPrintPreview::origin() const
{
    const QRectF paper = m_setup.PaperRect();
    const double s = scale();
    // The sheet is centred while it leaves more than the border free: 600 pixels in 1000 start at
    // 200. Vertically this holds for the whole-page mode alone.
    const double x = std::max(8.0, (m_widget.width() - paper.width() * s) / 2);
    const double y = m_zoomMode == 3 ? std::max(8.0, (m_widget.height() - paper.height() * s) / 2) : 8.0;
    return QPointF(x, y) - m_scroll;
}

QPointF CPrintPreview::PixelToTwips(const QPointF& pixel) const
{
    const double s = scale();
    // Undoes TwipsToPixel in reverse order. Document twips start at the printable area, not at the
    // sheet's corner, hence the offset.
    return (pixel - origin()) / s - m_setup.PrintableOffset();
}

QPointF CPrintPreview::TwipsToPixel(const QPointF& twips) const
{
    return origin() + (twips + m_setup.PrintableOffset()) * scale();
}

QImage CPrintPreview::RenderPage(int page, int widthPixels) const
{
    const QRectF paper = m_setup.PaperRect();
    // The height follows from the width: 595 pixels for paper of 11900 x 16840 twips give a scale
    // of 0.05 and 842 rows.
    const double s = widthPixels / paper.width();
    QImage image(widthPixels, std::max(1, int(std::lround(paper.height() * s))), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Scaling comes before the translation so that the offset counts in twips, like the
    // operations.
    p.scale(s, s);
    p.translate(m_setup.PrintableOffset());
    for (const PrintOp& op : pageOps(page))
        CVSPrinter::RenderOp(p, op);
    return image;
}

double CPrintPreview::PreviewTwipsPerPixelX() const
{
    return 1.0 / scale();
}

double CPrintPreview::PreviewTwipsPerPixelY() const
{
    return 1.0 / scale();
}

void CPrintPreview::RefreshPreview()
{
    m_marks.clear();
    update();
}

void CPrintPreview::InvertPreviewRect(const QRect& pixels)
{
    // QSize() is -1 x -1, which paintMarks takes as a filled rectangle. Marks pile up until they
    // are cleared, and EndPreviewDraw asks for the repaint.
    m_marks.push_back({pixels.normalized(), QSize()});
}

void CPrintPreview::DrawPreviewDragFrame(const QRect& pixels, const QSize& thickness)
{
    // A frame without thickness shows nothing.
    if (thickness.width() <= 0 && thickness.height() <= 0)
        return;
    m_marks.push_back({pixels.normalized(), thickness});
}

void CPrintPreview::EndPreviewDraw()
{
    update();
}

void CPrintPreview::paintMarks(QPainter& p) const
{
    if (m_marks.empty())
        return;
    p.save();
    // The difference with white inverts a pixel: 0x40 becomes 0xBF. A second pass would restore
    // it, which is why the bands of a frame must not overlap.
    p.setCompositionMode(QPainter::CompositionMode_Difference);
    // Marks are stored in pixels from the document's 0,0 and moved to where that point lies now.
    const QPoint o = TwipsToPixel(QPointF(0, 0)).toPoint();
    for (const PreviewMark& m : m_marks) {
        const QRect r = m.rect.translated(o);
        if (m.frame.width() <= 0 && m.frame.height() <= 0) {
            p.fillRect(r, Qt::white);
            continue;
        }
        const QBrush halftone(Qt::white, Qt::Dense4Pattern);
        // Half the rectangle is the limit, so opposite bands cannot cross: a thickness of 8 on a
        // width of 10 becomes 5.
        const int tx = std::min(std::max(0, m.frame.width()), r.width() / 2);
        const int ty = std::min(std::max(0, m.frame.height()), r.height() / 2);
        // Top and bottom bands, then the sides between them: no pixel twice.
        p.fillRect(QRect(r.left(), r.top(), r.width(), ty), halftone);
        // QRect::bottom() is top + height - 1, hence the + 1: with top 0, height 20 and a band of
        // 3 it starts at 17.
        p.fillRect(QRect(r.left(), r.bottom() - ty + 1, r.width(), ty), halftone);
        p.fillRect(QRect(r.left(), r.top() + ty, tx, r.height() - 2 * ty), halftone);
        p.fillRect(QRect(r.right() - tx + 1, r.top() + ty, tx, r.height() - 2 * ty), halftone);
    }
    p.restore();
}

QImage CPrintPreview::RenderPreview() const
{
    // The copy keeps the marks out of the cached image.
    QImage image = renderedPage().copy();
    QPainter p(&image);
    paintMarks(p);
    return image;
}

const QImage& CPrintPreview::renderedPage() const
{
    const QRectF paper = m_setup.PaperRect();
    const QPointF off = m_setup.PrintableOffset();
    // Whatever changes the picture must be part of this key, or a stale image is shown. Marks are
    // left out because they are painted on top.
    const QString key = QStringLiteral("%1x%2 %3/%4 %5,%6 %7x%8 %9,%10 v%11")
                            .arg(m_widget.width())
                            .arg(m_widget.height())
                            .arg(m_zoom)
                            .arg(m_zoomMode)
                            .arg(m_scroll.x())
                            .arg(m_scroll.y())
                            .arg(paper.width())
                            .arg(paper.height())
                            .arg(off.x())
                            .arg(off.y())
                            .arg(m_contentVersion);
    if (key == m_renderedKey && !m_rendered.isNull())
        return m_rendered;
    m_renderedKey = key;
    QImage image(m_widget.size(), QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(image.rect(), QColor(0x80, 0x80, 0x80));
    const double s = scale();
    const QPointF o = origin();
    const QRectF sheet(o, paper.size() * s);
    p.fillRect(sheet.translated(3, 3), QColor(0x40, 0x40, 0x40));
    p.fillRect(sheet, Qt::white);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Keeps operations that reach past the paper off the grey surround. It is set before the
    // transform, as the sheet is in widget pixels.
    p.setClipRect(sheet);
    p.translate(o);
    p.scale(s, s);
    p.translate(m_setup.PrintableOffset());
    for (const PrintOp& op : pageOps(m_page))
        CVSPrinter::RenderOp(p, op);
    // The painter has to let go of the image before it is moved into the cache.
    p.end();
    m_rendered = std::move(image);
    return m_rendered;
}

void CPrintPreview::Paint(QPainter& p) const
{
    p.drawImage(0, 0, renderedPage());
    paintMarks(p);
}

void CPrintPreview::Resized()
{
    // In a fitting mode the scale follows the widget's size, so old marks no longer match. At a
    // fixed percentage they move along with the origin.
    if (m_zoomMode != 0)
        m_marks.clear();
    clampScroll();
    update();
}

void CPrintPreview::clampScroll()
{
    // The 16 is the border on both sides: a page 900 pixels wide in a widget of 700 scrolls up to
    // 216, and one that fits stays at 0.
    const QSizeF page = m_setup.PaperRect().size() * scale();
    const double maxX = std::max(0.0, page.width() + 16 - m_widget.width());
    const double maxY = std::max(0.0, page.height() + 16 - m_widget.height());
    m_scroll = QPointF(std::clamp(m_scroll.x(), 0.0, maxX), std::clamp(m_scroll.y(), 0.0, maxY));
}

void CPrintPreview::Wheel(QWheelEvent& event)
{
    QWheelEvent* e = &event;
    // A usual wheel notch is 120; smaller deltas give no step and leave the event as it came.
    const int steps = e->angleDelta().y() / 120;
    if (steps == 0)
        return;
    // With m_previewMouse at 0, Ctrl does not zoom and the wheel scrolls.
    if ((e->modifiers() & Qt::ControlModifier) && m_previewMouse != 0) {
        // Whole page and page width zoom on from the scale they show.
        const int from = m_zoomMode == 0 ? m_zoom : int(std::lround(scale() * 15 * 100));
        // Each step is a factor of 1.1: two steps up from 100 give 121, one down gives 91. SetZoom
        // keeps the result within 10 to 800.
        SetZoom(int(std::lround(from * std::pow(1.1, steps))));
        e->accept();
        return;
    }
    const QPointF was = m_scroll;
    if (e->modifiers() & Qt::ShiftModifier)
        m_scroll.rx() -= steps * 60;
    else
        m_scroll.ry() -= steps * 60;
    clampScroll();
    // At the end of the range clampScroll undoes the move, and marks and picture stay.
    if (m_scroll != was) {
        m_marks.clear();
        update();
    }
    e->accept();
}
