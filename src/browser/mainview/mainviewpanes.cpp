/*
 * Places the panes of the main view and lets the user move the two separators between them.
 * Separator positions and the preview flag come from the profile, pass through ComputePaneLayout,
 * which may change the positions, and are then applied as widget geometry. An event filter on the
 * view turns mouse input into a drag, during which only the overlay's lines move; the panes follow
 * on release. The same state decides where the threshold bars go, and since they are positioned
 * from the data pane's geometry, they are placed again after every completed layout.
 */
#include "browser/mainview/mainviewpanes.h"

#include "browser/context/browsercontext.h"
#include "browser/datapane/datashowpane.h"
#include "browser/mainview/mainview.h"
#include "browser/mainview/panelayout.h"
#include "browser/preview/previewpane.h"
#include "browser/thumbpane/datathumbwnd.h"
#include "browser/thumbpane/dlgdeshakstrength.h"
#include "browser/thumbpane/dlgsimrelsimilarity.h"
#include "browser/thumbpane/thumbcell.h"
#include "platform/settings/profile.h"
#include "shell/mainframe/browserframe.h"
#include "store/desktop/desktopmanager.h"
#include "store/records/itemptrarray.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace {

const QString kBrowser = QStringLiteral("Browser");

} // namespace

// The tracking lines of a separator drag, drawn over the panes.
class CTrackingOverlay : public QWidget
{
public:
    // The overlay lies above the panes, so it must let mouse events through and leave its
    // background unpainted; otherwise it would catch the drag's input or cover what is below.
    explicit CTrackingOverlay(QWidget* parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }
    // In the view's coordinates, because Layout stretches the overlay over the whole view. A null
    // rectangle means that this separator is not being dragged.
    QRect vertical, horizontal;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(QPen(QColor(128, 128, 128), 1));
        p.setBrush(QColor(64, 64, 64));
        for (const QRect& r : {vertical, horizontal}) {
            if (!r.isNull())
                p.drawRect(r);
        }
    }
};

CMainViewPanes::CMainViewPanes(CMainView& view, IBrowserFrame& frame)
    : m_view(view)
    , m_frame(frame)
{
    // Layout values of the section "Browser"; a stored 0 means the default.
    m_SeparatePos1 = GetProfileInt(kBrowser, QStringLiteral("SeparatePos1"), 230);
    if (m_SeparatePos1 == 0)
        m_SeparatePos1 = 230;
    m_SeparatePos2 = GetProfileInt(kBrowser, QStringLiteral("SeparatePos2"), 227);
    if (m_SeparatePos2 == 0)
        m_SeparatePos2 = 227;
    // While the preview is hidden, SaveSettings stores the remembered position, not the current
    // one. With 300 stored that way, both members start at 300 and the first toggle brings the
    // preview back at 300.
    m_nSavedSeparatePos = m_SeparatePos2;
    m_ShowPreviewPane = GetProfileInt(kBrowser, QStringLiteral("ShowPreviewPane"), 1);
    m_overlay = new CTrackingOverlay(&view);
    m_overlay->hide();
    // The filter receives the view's events before the view does; a true result from eventFilter
    // keeps them from it.
    view.installEventFilter(this);
}

// With the preview hidden, m_SeparatePos2 no longer holds the user's choice, since
// TogglePreviewPane moved it to the view's height, so the remembered position is written instead.
void CMainViewPanes::SaveSettings() const
{
    (void)WriteProfileInt(kBrowser, QStringLiteral("SeparatePos1"), m_SeparatePos1);
    (void)WriteProfileInt(
        kBrowser, QStringLiteral("SeparatePos2"), m_ShowPreviewPane ? m_SeparatePos2 : m_nSavedSeparatePos);
    (void)WriteProfileInt(kBrowser, QStringLiteral("ShowPreviewPane"), m_ShowPreviewPane);
}

// The wishes are kept as flags because a bar may have to stay hidden for now, for example in
// viewer mode; the next layout evaluates them again.
void CMainViewPanes::ShowThresholdBars(bool similarity, bool strength)
{
    m_bSimilarityBar = similarity;
    m_bStrengthBar = strength;
    PlaceThresholdBars();
}

void CMainViewPanes::PlaceThresholdBars()
{
    // The bar stands in the bottom right corner of the data pane, clear of the
    // pane's scroll bar, in room the thumbnails leave free beside their
    // viewport, so that no caption is ever under it, whether the result has
    // just appeared or has been scrolled. The room is a band under the cells
    // where a whole row of cells still fits above it; in a pane too short for
    // that, where a band would leave every cell cut, it is a strip at the
    // cells' right, the cells keeping the pane's whole height.
    CDataShowPane* pane = m_view.DataPane();
    CDataThumbWnd* thumbs = pane->ThumbWnd();
    const int margin = m_view.style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 6;
    const QRect area = pane->geometry();
    QWidget* viewport = thumbs->viewport();
    // Where the viewport would end without any room, in the view's coordinates.
    const QPoint viewportTop = viewport->mapTo(&m_view, QPoint(0, 0));
    // Room reserved by an earlier call has already shortened the viewport, so it is added back.
    // Without this, repeated calls would start from different ends and the reserved room would
    // change although nothing else had.
    const QPoint viewportEnd = viewport->mapTo(&m_view, QPoint(viewport->width(), viewport->height()))
        + QPoint(thumbs->RightStrip(), thumbs->BottomBand());
    QWidget* shown = nullptr;
    for (QWidget* bar :
        {static_cast<QWidget*>(&thumbs->SimilarityBar()), static_cast<QWidget*>(&thumbs->StrengthBar())}) {
        const bool wanted = bar == &thumbs->SimilarityBar() ? m_bSimilarityBar : m_bStrengthBar;
        // At most one bar is shown, and the similarity bar wins because it comes first in the
        // list.
        if (!wanted || shown || m_view.IsViewerMode() || area.isEmpty()) {
            bar->hide();
            continue;
        }
        const QSize size = bar->sizeHint().expandedTo(bar->minimumSizeHint());
        bar->setGeometry(area.right() - margin - size.width(), area.bottom() - margin - size.height(),
            size.width(), size.height());
        bar->show();
        bar->raise();
        shown = bar;
    }
    if (!shown) {
        // Gives the room back to the thumbnails once no bar needs it.
        thumbs->SetBarRoom(0, 0);
        return;
    }
    // Measured from the bar's top to the unreduced viewport end, plus 4 pixels of clearance: a bar
    // top at 560 and an end at 600 give a band of 44.
    const int band = viewportEnd.y() - shown->geometry().top() + 4;
    const int strip = viewportEnd.x() - shown->geometry().left() + 4;
    // A row needs its cells' height and the gap above the first row.
    const int row = RowHeight() + 2;
    const CThumbCell* first = thumbs->Cell(0);
    // Without a first cell the width needed is 0, so the strip then only has to fit into the
    // viewport itself.
    const int column = first ? first->GetCellSize().width() + 2 : 0;
    const bool rowAboveBand = viewportEnd.y() - viewportTop.y() - band >= row;
    const bool columnBesideStrip = viewportEnd.x() - viewportTop.x() - strip >= column;
    // The band is also the fallback when neither choice fits. With a band of 44 and a row of 154,
    // a viewport 190 high leaves 146, so the strip is used if a column still fits beside it.
    if (rowAboveBand || !columnBesideStrip)
        thumbs->SetBarRoom(band, 0);
    else
        thumbs->SetBarRoom(0, strip);
}

int CMainViewPanes::RowHeight() const
{
    // A row of the first cell, or for an empty folder one measured from the
    // display mode and the parts shown.
    const CDataShowPane* pane = m_view.DataPane();
    const CThumbCell* first = pane->ThumbWnd()->Cell(0);
    // The height of a real cell counts only while the thumbnail view is active and the folder has
    // items; a cell 150 high gives a row of 152.
    if (m_view.Context().Items().GetSize() > 0 && first && pane->IsThumbnailViewActive())
        return first->GetCellSize().height() + 2;
    return ThumbnailRowHeight(pane->DisplayMode(), pane->ShowFlag(SF_TITLE), pane->ShowFlag(SF_COMMENT),
        pane->ShowFlag(SF_DATETIME), pane->ShowFlag(SF_IMAGESIZE), pane->ShowFlag(SF_TAGICON));
}

void CMainViewPanes::Layout(int cx, int cy, bool keepPosition)
{
    CDataShowPane* pane = m_view.DataPane();
    CPreviewPane* preview = m_view.Preview();
    PaneLayoutInput in;
    in.cx = cx;
    in.cy = cy;
    in.windowHeight = m_view.height();
    in.separatePos1 = m_SeparatePos1;
    in.separatePos2 = m_SeparatePos2;
    in.savedPos2 = m_nSavedSeparatePos;
    in.previewShown = m_ShowPreviewPane != 0;
    in.keepPosition = keepPosition;
    in.itemsEmpty = m_view.Context().Items().GetSize() == 0;
    in.rowHeight = RowHeight();
    in.scrollBarHeight = m_view.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    in.wideLayout = pane->ThumbWnd()->Layout().IsWideLayout();
    // The picture a similar-image search started from stands under the tree while
    // its results are shown.
    FolderData selected;
    g_DesktopManager.GetSelection(&selected, nullptr);
    in.sourceImageShown = selected.Kind == NK_SEARCH_RESULT && m_frame.Settings().SearchProcType == 2;
    const PaneLayout out = ComputePaneLayout(in);
    // Without a usable layout, the positions and all panes stay as they were.
    if (!out.placed)
        return;
    // The computed positions are taken over so that hit tests and tracking lines match the panes
    // as placed.
    m_SeparatePos1 = out.separatePos1;
    m_SeparatePos2 = out.separatePos2;
    m_view.TabPane()->setGeometry(out.tabPane);
    QWidget* source = m_view.SourceImagePane();
    if (out.sourceImagePane.isNull()) {
        source->setGeometry(QRect());
        source->hide();
    } else {
        source->setGeometry(out.sourceImagePane);
        source->show();
    }
    pane->setGeometry(out.dataPane);
    preview->hide();
    preview->setGeometry(out.previewPane);
    preview->setVisible(m_ShowPreviewPane != 0);
    // The pane shows its item again, fitted to its new size.
    preview->SelectItem(true, preview->GetCurrentItemIndex());
    // Must follow the data pane's setGeometry, because the bars are positioned from that geometry.
    PlaceThresholdBars();
    m_overlay->setGeometry(m_view.rect());
    m_view.update();
}

bool CMainViewPanes::OnVerticalSeparator(const QPoint& p) const
{
    // The grip is four pixels wide: for a position of 230 it covers x from 228 to 231.
    return p.x() >= m_SeparatePos1 - 2 && p.x() < m_SeparatePos1 + 2 && p.y() >= 8
        && p.y() <= m_view.height() - 8;
}

bool CMainViewPanes::OnHorizontalSeparator(const QPoint& p) const
{
    // Starts at the left edge of the vertical grip, so the two grips overlap at the crossing and
    // both separators can be caught there.
    return p.y() >= m_SeparatePos2 - 2 && p.y() < m_SeparatePos2 + 2 && p.x() >= m_SeparatePos1 - 2
        && p.x() <= m_view.width() - 8;
}

Qt::CursorShape CMainViewPanes::CursorAt(const QPoint& p) const
{
    const bool v = OnVerticalSeparator(p), h = OnHorizontalSeparator(p);
    // With the preview hidden the horizontal separator cannot be moved, so the crossing offers
    // only the sideways cursor, in line with MousePress.
    if (v && h)
        return m_ShowPreviewPane ? Qt::SizeAllCursor : Qt::SizeHorCursor;
    if (v)
        return Qt::SizeHorCursor;
    if (h && m_ShowPreviewPane)
        return Qt::SizeVerCursor;
    return Qt::ArrowCursor;
}

QRect CMainViewPanes::VerticalTrackRect(int x) const
{
    // Both corner points belong to a QRect, so the line is three pixels wide: x = 230 covers 229
    // to 231.
    return QRect(QPoint(x - 1, 11), QPoint(x + 1, m_view.height() - 7));
}

QRect CMainViewPanes::HorizontalTrackRect(int y) const
{
    return QRect(QPoint(m_SeparatePos1 + 5, y - 1), QPoint(m_view.width() - 9, y + 1));
}

bool CMainViewPanes::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &m_view)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Other buttons give false and go on to the view.
        return mouse->button() == Qt::LeftButton && MousePress(mouse->position().toPoint());
    }
    case QEvent::MouseMove:
        MouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
        return true;
    case QEvent::MouseButtonRelease:
        return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && MouseRelease();
    default:
        return false;
    }
}

bool CMainViewPanes::MousePress(const QPoint& p)
{
    if (m_view.IsViewerMode())
        return false;
    const bool v = OnVerticalSeparator(p), h = OnHorizontalSeparator(p);
    // Zero means that this separator is not part of the drag; both can be nonzero when the press
    // hits the crossing.
    m_nDragX = 0;
    m_nDragY = 0;
    if (v)
        m_nDragX = p.x();
    if (h && m_ShowPreviewPane)
        m_nDragY = p.y();
    // A left press beside the separators starts nothing but is still consumed.
    if (!m_nDragX && !m_nDragY)
        return true;
    m_bDragging = true;
    // With the mouse grabbed, moves and the release reach the view even when the pointer is over a
    // pane or outside the view.
    m_view.grabMouse(QCursor(CursorAt(p)));
    m_overlay->vertical = m_nDragX ? VerticalTrackRect(m_nDragX) : QRect();
    m_overlay->horizontal = m_nDragY ? HorizontalTrackRect(m_nDragY) : QRect();
    m_overlay->raise();
    m_overlay->show();
    m_overlay->update();
    return true;
}

void CMainViewPanes::MouseMove(const QPoint& p)
{
    if (!m_bDragging) {
        m_view.setCursor(CursorAt(p));
        return;
    }
    // Clamped to 1 because 0 would drop the separator from the drag: a pointer at x = -5 gives 1.
    if (m_nDragX)
        m_nDragX = qMax(1, p.x());
    if (m_nDragY)
        m_nDragY = qMax(1, p.y());
    m_overlay->vertical = m_nDragX ? VerticalTrackRect(m_nDragX) : QRect();
    m_overlay->horizontal = m_nDragY ? HorizontalTrackRect(m_nDragY) : QRect();
    m_overlay->update();
}

bool CMainViewPanes::MouseRelease()
{
    // A release without a drag is left to the view.
    if (!m_bDragging)
        return false;
    m_bDragging = false;
    m_overlay->hide();
    if (m_nDragY)
        m_SeparatePos2 = m_nDragY;
    if (m_nDragX)
        m_SeparatePos1 = m_nDragX;
    m_nDragX = m_nDragY = 0;
    // The new positions have to be stored before this call, since Layout reads them from the
    // members.
    m_view.LayoutPanes(m_view.width(), m_view.height(), true);
    m_view.releaseMouse();
    return true;
}

void CMainViewPanes::TogglePreviewPane()
{
    m_ShowPreviewPane = m_ShowPreviewPane ? 0 : 1;
    if (m_ShowPreviewPane) {
        m_SeparatePos2 = m_nSavedSeparatePos;
    } else {
        // The position must be remembered before it is overwritten with the view's height; showing
        // the preview again restores it.
        m_nSavedSeparatePos = m_SeparatePos2;
        m_SeparatePos2 = m_view.height();
    }
    m_view.LayoutPanes(m_view.width(), m_view.height(), true);
    m_frame.ShowItemStatus(m_view.PreviewCurrentItemIndex());
}
