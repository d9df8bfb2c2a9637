#pragma once
// The printing control's view of its composed pages: the page it shows, the
// zoom (a percentage, the whole page or the page width), the scrolling of a
// page larger than the control, widget pixels to page twips and back, the
// marks drawn over the page, and the rendering of a page into an image.
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QString>
#include <functional>
#include <vector>

class CPrintPageSetup;
class QPainter;
class QWheelEvent;
class QWidget;
struct PrintOp;

class CPrintPreview
{
public:
    // Shows the pages in the widget, on the setup's paper.
    CPrintPreview(
        QWidget& widget, const CPrintPageSetup& setup, const std::vector<std::vector<PrintOp>>& pages);

    // ---- the page shown (1-based), kept inside the pages there are
    int PreviewPage() const { return m_page; }
    void SetPreviewPage(int page);
    std::function<void(int page)> OnPreviewPageChange;

    // ---- zoom: percentage, mode (0 percentage, 3 whole page, 4 page width)
    int Zoom() const { return m_zoom; }
    void SetZoom(int percent);
    int ZoomMode() const { return m_zoomMode; }
    void SetZoomMode(int mode);
    std::function<void(int zoom)> OnZoomChange;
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

    // ---- marks drawn over the shown page, as inverted pixels (a difference
    // with white): a solid square, or a frame of the given thickness inverted
    // with a halftone pattern. Pixels count from the page's printable corner at
    // the present zoom. The marks stay until RefreshPreview, which shows the page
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

    // ---- rendering
    // The preview as the widget shows it, marks included.
    QImage RenderPreview() const;
    // A page rendered into an image of that width (height by the page's aspect).
    QImage RenderPage(int page, int widthPixels) const;

    // ---- what the control tells its view
    // A new document: the old one's marks go.
    void DocumentStarted();
    // The pages' drawing changed.
    void PagesChanged() { ++m_contentVersion; }
    // The document ended: the page shown stays inside its pages.
    void DocumentEnded();
    void Paint(QPainter& painter) const;
    void Resized();
    // Ctrl+wheel zooms when the mouse handling is on; the wheel scrolls.
    void Wheel(QWheelEvent& event);

private:
    const std::vector<PrintOp>& pageOps(int page) const;
    double scale() const;
    QPointF origin() const;
    // The page as shown without the marks, kept until something it shows changes.
    const QImage& renderedPage() const;
    void paintMarks(QPainter& painter) const;
    void clampScroll();
    void update();

    QWidget& m_widget;
    const CPrintPageSetup& m_setup;
    const std::vector<std::vector<PrintOp>>& m_pages;
    int m_page = 1;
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
