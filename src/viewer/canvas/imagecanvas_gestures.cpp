// The canvas's mouse side: panning, the zoom tool and its repeat, the regions
// with their band and auto-scroll, and the edits a finished gesture makes.
#include "platform/imaging/colorref.h"
#include "platform/imaging/leadwindow_p.h"
#include "platform/ui/messagebox.h"
#include "shell/commands/commandregistry.h"
#include "store/services/mainframe.h"
#include "viewer/annotation/annwnd.h"
#include "viewer/canvas/annotationeditor.h"
#include "viewer/canvas/canvascursors.h"
#include "viewer/canvas/editrules.h"
#include "viewer/canvas/imagecanvas.h"
#include "viewer/canvas/zoomtable.h"
#include "viewer/dialogs/dlgmosaic.h"
#include "viewer/dialogs/dlgtrimming.h"
#include "viewer/drawsetting/dlgdrawsetting.h"
#include "viewer/window/viewerstatus.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <algorithm>
#include <cmath>

namespace {

// The pen style code of a style choice: 6 solid inside the frame, 1 dash, 2
// dot, 3 dash-dot, 4 dash-dot-dot.
constexpr int kPenInsideFrame = 6;
int PenStyleOf(int index)
{
    static const int codes[]
        = {kPenInsideFrame, IMG_PEN_DASH, IMG_PEN_DOT, IMG_PEN_DASHDOT, IMG_PEN_DASHDOTDOT};
    // An index outside the table falls back to the solid style, the same as index 0.
    return index >= 0 && index < 5 ? codes[index] : kPenInsideFrame;
}

// The fill style code of a fill choice.
short FillStyleOf(int index)
{
    static const short codes[] = {IMG_FILL_NONE, IMG_FILL_SOLID, IMG_FILL_HORIZONTAL, IMG_FILL_VERTICAL,
        IMG_FILL_FDIAGONAL, IMG_FILL_BDIAGONAL, IMG_FILL_CROSS, IMG_FILL_DIAGCROSS};
    // An index outside the table, such as -1 or 8, means no fill.
    return index >= 0 && index < 8 ? codes[index] : short(IMG_FILL_NONE);
}

// The frame's stored values of a drawing tool, as the bar would show them.
PenChoice StoredChoice(int tool)
{
    const MainFrameSettings& s = MainFrame().Settings();
    PenChoice c;
    // Each choice lists outline colour, width index, style index, fill colour and fill index.
    // Freehand has no style and neither it nor the line has a fill, so those places are 0. Another
    // tool number gets an untouched PenChoice.
    switch (tool) {
    case 6:
        c = {quint32(s.IEFreehandOutColor), s.IEFreehandOutThick, 0, 0, 0};
        break;
    case 7:
        c = {quint32(s.IELineOutColor), s.IELineOutThick, s.IELineOutStyle, 0, 0};
        break;
    case 8:
        c = {quint32(s.IEEllipseOutColor), s.IEEllipseOutThick, s.IEEllipseOutStyle,
            quint32(s.IEEllipseInColor), s.IEEllipseInStyle};
        break;
    case 9:
        c = {quint32(s.IERectangleOutColor), s.IERectangleOutThick, s.IERectangleOutStyle,
            quint32(s.IERectangleInColor), s.IERectangleInStyle};
        break;
    default:
        break;
    }
    // A width is kept for solid lines alone: the other styles fall back to index 0, which
    // ApplyPenSettings turns into a width of 1.
    if (c.styleIndex != 0)
        c.widthIndex = 0;
    return c;
}

} // namespace

// The cast is unchecked, so the view's window must be a LeadWindow. Without a window the rectangle
// is empty.
QRect CImageCanvas::ControlViewRect() const
{
    const auto* w = static_cast<const orrinda::imaging::LeadWindow*>(m_lead.View().GetWindow());
    return w ? w->viewRect() : QRect();
}

// Adds the scroll position and divides by the zoom in thousandths: at zoom 2000 and scroll 100,
// client x 25 gives 62.5. The fraction is kept, and callers that need whole pixels floor it
// themselves. m_nZoom must not be 0.
QPointF CImageCanvas::ClientToPicture(QPointF client) const
{
    return QPointF((m_lead.View().HorzScrollPos() + client.x()) * 1000.0 / m_nZoom,
        (m_lead.View().VertScrollPos() + client.y()) * 1000.0 / m_nZoom);
}

// The tools that pull up a band between press and release. The test relies on the numeric order of
// the modes: a new mode placed inside one of the two ranges becomes a region tool too.
bool CImageCanvas::IsRegionMode(int mode) const
{
    return mode == TM_COPY || mode == TM_TRIM || (mode >= TM_LINE && mode <= TM_ICON)
        || (mode >= TM_ANN_MEMO && mode <= TM_ANN_URL);
}

void CImageCanvas::ApplyPenSettings(bool withFill)
{
    const CDlgDrawSetting* bar = m_host ? m_host->DrawSettings() : nullptr;
    // An open settings bar wins over the stored values, so choices made there take effect without
    // having been saved.
    const PenChoice c = bar ? bar->Choice() : StoredChoice(m_nToolMode);
    m_lead.Drawing().SetPenColor(c.outColor);
    // The choice is an index from 0 to 9, the pen width one more: index 0 draws 1 pixel, and an
    // index of 12 is held at 9 and draws 10.
    m_lead.Drawing().SetPenWidth(short(std::clamp(c.widthIndex, 0, 9) + 1));
    m_nPenStyle = m_nToolMode == TM_FREEHAND ? kPenInsideFrame : PenStyleOf(c.styleIndex);
    // The control draws solid lines centred on the outline: inside the frame is
    // the canvas's own (it keeps a shape's outline within its rectangle).
    m_lead.Drawing().SetPenStyle(short(m_nPenStyle == kPenInsideFrame ? IMG_PEN_SOLID : m_nPenStyle));
    if (withFill) {
        m_lead.Drawing().SetFillColor(c.inColor);
        m_lead.Drawing().SetFillStyle(FillStyleOf(c.fillIndex));
    } else {
        // Tools without a fill switch it off explicitly, or the fill of an earlier shape would
        // stay set in the control.
        m_lead.Drawing().SetFillStyle(IMG_FILL_NONE);
    }
}

void CImageCanvas::OnControlProgress(short percent)
{
    // 100 percent clears the prompt at any time. Lower values show while m_nBusy is set; the edits
    // set it around their work, and it picks the text.
    if (percent >= 100) {
        SetStatus(PANE_PROMPT, QString());
        return;
    }
    if (m_nBusy != 0)
        SetStatus(PANE_PROMPT, ProgressPrompt(m_nBusy, percent));
}

void CImageCanvas::UpdateCursor(QPoint point)
{
    QWidget* control = m_lead.View().GetWindow();
    if (!control)
        return;
    // 0 stands for the default cursor and is what remains with no picture or with the mouse
    // outside the control.
    int id = 0;
    if (!InViewMode() && HasPicture() && control->rect().contains(point)) {
        const CAnnWnd* a = m_annotations->AnnotationAt(point);
        const bool overUrl = a && a->Kind() == AnnURL;
        // While a text is being edited, an annotation under the mouse does not change the cursor.
        id = CanvasCursorId(m_nToolMode, a && !m_annotations->IsTextEditing(), overUrl);
    }
    if (InViewMode()) {
        // On entering view mode the canvas takes back its own cursor once and then leaves the
        // control's cursor alone.
        if (m_nCursorId != 0)
            control->unsetCursor();
        m_nCursorId = 0;
        return;
    }
    // This runs on each mouse move, so an unchanged cursor is not set again.
    if (id == m_nCursorId)
        return;
    m_nCursorId = id;
    if (id == 0)
        control->unsetCursor();
    else
        control->setCursor(CanvasCursor(id));
}

void CImageCanvas::CheckFullScreenBar(QPoint global)
{
    // A move event can arrive without any movement; it must not bring the bar back while the mouse
    // stands still.
    if (std::abs(global.x() - m_lastMouse.x()) < 1 && std::abs(global.y() - m_lastMouse.y()) < 1)
        return;
    ShowFullScreenBarAgain();
}

// ---- press

void CImageCanvas::OnMouseDown(short button, short shift, QPoint point)
{
    // Recorded before any check, because OnDoubleClick takes its point from here and may repeat
    // this press.
    m_lastDown = {button, shift, point};
    if (InViewMode() || !HasPicture())
        return;
    // A press on the canvas finishes the text edit and is then handled like any other press.
    if (m_annotations->IsTextEditing()) {
        m_lead.View().GetWindow()->setFocus();
        m_annotations->EndTextEdit();
    }
    // Annotations get the press first; the tools below see it if they leave it alone.
    if (m_annotations->MouseDown(button, point))
        return;
    // With the zoom tool the right button zooms out. The first step comes at once and the timer
    // repeats it at the same point while the button is held.
    if (button == 2 && m_nToolMode == TM_ZOOM) {
        m_nRepeatButton = 2;
        m_nRepeatTicks = 0;
        m_repeatPoint = point;
        m_repeatTimer.start();
        StepZoom(-1, true, point);
        return;
    }
    if (button != 1)
        return;
    const int mode = m_nToolMode;
    if (mode == TM_DRAG) {
        const QSize picture(int(m_lead.PictureWidth()), int(m_lead.PictureHeight()));
        // Annotations are to be hidden during panning at zoom steps above the one that fits the
        // whole picture. This just sets the wish; the first move does the hiding.
        if (m_nZoomStep > FitWholeStep(size(), picture, BarExtent()))
            m_bHideDuringGesture = true;
        m_bPanning = true;
        m_bPanMoved = false;
        m_panPress = point;
        // The rectangle at the press is kept in display terms, where a scroll position of 40 is a
        // left edge of -40. Each move is worked out from it.
        m_panStart = m_lead.View().DisplayRect();
        m_panStart.moveLeft(-m_lead.View().HorzScrollPos());
        m_panStart.moveTop(-m_lead.View().VertScrollPos());
    } else if (mode == TM_ZOOM) {
        m_nRepeatButton = 1;
        m_nRepeatTicks = 0;
        m_repeatPoint = point;
        m_repeatTimer.start();
        StepZoom(+1, true, point);
    } else if (IsRegionMode(mode)) {
        m_regionStart = point;
        m_regionCurrent = point;
        // The size in the status pane is meant for regions of the picture, whose modes lie below
        // TM_ANN_SELECT; annotation bands go without it.
        m_bTracking = mode < TM_ANN_SELECT;
        m_bRegion = true;
        // From here on the timer does the size text, the fixed proportions and the scrolling,
        // while mouse moves just record the point.
        m_regionTimer.start();
        m_bHideDuringGesture = true;
        if (mode == TM_ANN_ARROW)
            SetStatus(PANE_PROMPT, QStringLiteral("終点を指定してください。"));
    } else if (mode == TM_FREEHAND) {
        m_bHideDuringGesture = true;
        // Saved before the first segment, so the whole stroke is one undo step.
        SaveUndo(false);
        m_freehandLast = point;
        m_lead.Drawing().SetDrawPersistent(true);
        ApplyPenSettings(false);
        // The stroke goes into one drawing of the picture, kept open until the
        // button is released.
        m_freehandDC = m_lead.GetBitmapDC();
        // There may be no drawing context. Then m_bFreehand stays false, and neither the moves nor
        // the release touch the stroke.
        if (m_freehandDC) {
            QPen pen(ColorOfRef(m_lead.Drawing().PenColor()), m_lead.Drawing().PenWidth(), Qt::SolidLine,
                Qt::RoundCap, Qt::RoundJoin);
            m_freehandDC->setPen(pen);
            m_freehandDC->setRenderHint(QPainter::Antialiasing, false);
        }
        m_freehandStroke.clear();
        m_bFreehand = m_freehandDC != nullptr;
    }
}

// ---- move

void CImageCanvas::OnMouseMove(short, QPoint point)
{
    QWidget* control = m_lead.View().GetWindow();
    if (!control)
        return;
    // Done before the view mode check, so the full screen bar reacts in view mode too.
    CheckFullScreenBar(control->mapToGlobal(point));
    UpdateCursor(point);
    if (InViewMode())
        return;
    if (m_annotations->MouseMove(point))
        return;
    if (m_bPanning) {
        // Hidden on the first move rather than at the press, so a plain click does not make the
        // annotations flicker.
        if (!m_bPanMoved && m_bHideDuringGesture)
            m_annotations->ShowAnnotations(false);
        m_bPanMoved = true;
        const QRect view = ControlViewRect();
        QRectF r = m_panStart;
        double left = m_panStart.left() + (point.x() - m_panPress.x());
        // Keeps the far edge from coming inside the view. With a view 400 wide and a picture 1000
        // wide, a left of -700 would end at 300, so it becomes 400 - 1000 = -600.
        if (left < 0 && left + r.width() < view.right() + 1)
            left = view.right() + 1 - r.width();
        // Must follow the step above: for a picture 300 wide in a view of 400 that step can yield
        // 100, and this one puts it back to 0.
        if (left > 0)
            left = 0;
        double top = m_panStart.top() + (point.y() - m_panPress.y());
        if (top < 0 && top + r.height() < view.bottom() + 1)
            top = view.bottom() + 1 - r.height();
        if (top > 0)
            top = 0;
        r.moveTo(left, top);
        if (r.topLeft() != QPointF(-m_lead.View().HorzScrollPos(), -m_lead.View().VertScrollPos())) {
            // Automatic repainting is off between the two calls, so the picture is not drawn with
            // the new place and the old clip.
            m_lead.View().SetAutoRepaint(false);
            m_lead.View().SetDisplayRect(
                float(r.left()), float(r.top()), float(r.width()), float(r.height()));
            m_lead.View().SetDisplayClipRect(
                float(r.left()), float(r.top()), float(r.width()), float(r.height()));
            m_lead.View().SetAutoRepaint(true);
            // The region timer takes its scroll limits from this rectangle, so it has to follow
            // the pan.
            m_displayRect = r;
        }
        return;
    }
    if (m_bRegion) {
        m_regionCurrent = point;
        control->update();
        return;
    }
    if (m_bFreehand && m_freehandDC) {
        // Segments run between whole picture pixels, so the ends are floored after the conversion.
        const QPointF a = ClientToPicture(m_freehandLast), b = ClientToPicture(point);
        const QLineF line(
            QPointF(std::floor(a.x()), std::floor(a.y())), QPointF(std::floor(b.x()), std::floor(b.y())));
        m_freehandDC->drawLine(line);
        // PaintOverlay redraws the stroke from this list, on top of the drawing made into the
        // picture itself.
        m_freehandStroke.push_back(line);
        // Repaints just the area around the segment, widened by the pen as it shows on screen: a
        // width of 5 at zoom 2000 gives 10 + 2 = 12 pixels each way.
        const int pad = int(std::ceil(m_lead.Drawing().PenWidth() * m_nZoom / 1000.0)) + 2;
        control->update(QRect(m_freehandLast, point).normalized().adjusted(-pad, -pad, pad, pad));
        m_freehandLast = point;
    }
}

// ---- timers

void CImageCanvas::OnRepeatTimer()
{
    // The first 50 ticks are let pass, so a short click zooms a single step; from the 51st on each
    // tick adds another.
    if (++m_nRepeatTicks <= 50)
        return;
    StepZoom(m_nRepeatButton == 1 ? +1 : -1, true, m_repeatPoint);
    UpdateStatusPanes();
}

void CImageCanvas::OnRegionTimer()
{
    QWidget* control = m_lead.View().GetWindow();
    if (!control || !m_bRegion)
        return;
    const int mode = m_nToolMode;
    if (m_bTracking) {
        // The size of the band in picture pixels.
        const QPointF a = ClientToPicture(m_regionStart), b = ClientToPicture(m_regionCurrent);
        // Normalized, so dragging up or to the left gives positive sizes too.
        const QRectF r = QRectF(a, b).normalized();
        SetStatus(PANE_SELECTION, QStringLiteral("%1 x %2").arg(int(r.width())).arg(int(r.height())));
    }
    if (mode == TM_STANDBY || mode == TM_ICON) {
        const MainFrameSettings& s = MainFrame().Settings();
        const double ratio = mode == TM_STANDBY ? StandbyRatio(s.KeitaiSizeW, s.KeitaiSizeH)
                                                : IconRatio(s.MakeIconSizeW, s.MakeIconSizeH);
        // The free corner is pulled to the fixed proportions on each tick, as a mouse move puts
        // the raw point back.
        m_regionCurrent = FitAspect(m_regionStart, m_regionCurrent, ratio).toPoint();
    }
    // Beyond an edge the view follows the cursor, faster the farther it is.
    const QPoint cursor = control->mapFromGlobal(QCursor::pos());
    const QRect view = ControlViewRect();
    // Pixels per tick grow by 8 for each full 64 pixels beyond the edge: 10 away gives 8, 64 gives
    // 16 and 200 gives 32.
    auto speed = [](int distance) { return 8 * (1 + distance / 64); };
    int dx = 0, dy = 0;
    const int sx = m_lead.View().HorzScrollPos(), sy = m_lead.View().VertScrollPos();
    // The farthest scroll position, or 0 when the picture fits the view and there is nothing to
    // scroll.
    const int maxX = std::max(0, int(m_displayRect.width()) - view.width());
    const int maxY = std::max(0, int(m_displayRect.height()) - view.height());
    // The position comes from the cursor itself, so scrolling goes on while the mouse rests
    // outside the view. A step is cut to the distance left: at scroll position 5 a step of 8
    // becomes 5.
    if (cursor.x() < view.left() && sx > 0)
        dx = -std::min(sx, speed(view.left() - cursor.x()));
    else if (cursor.x() > view.right() && sx < maxX)
        dx = std::min(maxX - sx, speed(cursor.x() - view.right()));
    if (cursor.y() < view.top() && sy > 0)
        dy = -std::min(sy, speed(view.top() - cursor.y()));
    else if (cursor.y() > view.bottom() && sy < maxY)
        dy = std::min(maxY - sy, speed(cursor.y() - view.bottom()));
    if (dx != 0 || dy != 0) {
        m_annotations->ShowAnnotations(false);
        m_lead.View().SetScrollPos(sx + dx, sy + dy);
        m_displayRect.moveTopLeft(QPointF(-m_lead.View().HorzScrollPos(), -m_lead.View().VertScrollPos()));
        // The start is held in client pixels, so it moves against the scroll to stay on the same
        // spot of the picture: from scroll 100 to 116, a start of 50 becomes 34. The position is
        // read back from the control, so the shift matches what it really scrolled.
        m_regionStart -= QPoint(m_lead.View().HorzScrollPos() - sx, m_lead.View().VertScrollPos() - sy);
    }
    control->update();
}

// ---- release

void CImageCanvas::OnMouseUp(short button, QPoint point)
{
    // Stopped before any check, so no path through a release leaves the zoom repeating.
    m_repeatTimer.stop();
    if (InViewMode() || !HasPicture())
        return;
    if (m_annotations->MouseUp(button, point))
        return;
    if (button == 2) {
        // The picture's own menu: zoom in or out at the point.
        if (m_nToolMode == TM_DRAG && !m_bPanning && !m_bRegion) {
            if (!m_imageMenu) {
                m_imageMenu = new QMenu(this);
                m_imageMenu->setObjectName(QStringLiteral("ImagePopUp"));
                Commands().AddMenuItem(m_imageMenu, 3079, QStringLiteral("拡大(&I)"));
                Commands().AddMenuItem(m_imageMenu, 3078, QStringLiteral("縮小(&O)"));
                // Qt may hide a menu before it triggers the chosen action. Clearing the point
                // through a zero timer lets ZoomAtCursor still find it, while a dismissed menu
                // leaves none behind.
                connect(m_imageMenu, &QMenu::aboutToHide, this,
                    [this] { QTimer::singleShot(0, this, [this] { m_menuPoint.reset(); }); });
            }
            // Kept because by the time an entry is chosen the cursor is over the menu and no
            // longer at this spot.
            m_menuPoint = point;
            Commands().RefreshMenu(m_imageMenu);
            m_imageMenu->popup(m_lead.View().GetWindow()->mapToGlobal(point));
        }
        return;
    }
    if (button != 1)
        return;
    if (m_bPanning) {
        m_bPanning = false;
        EndOfGesture();
        return;
    }
    if (m_bFreehand) {
        m_bFreehand = false;
        if (m_freehandDC) {
            // The pointer is dropped along with the context, which the control takes back here.
            m_freehandDC = nullptr;
            m_lead.ReleaseBitmapDC();
        }
        // The picture now holds the stroke, so the overlay copy is no longer needed.
        m_freehandStroke.clear();
        m_bModified = true;
        EndOfGesture();
        return;
    }
    if (m_bRegion)
        EndRegionGesture(point);
}

void CImageCanvas::ZoomAtCursor(int delta)
{
    QWidget* control = m_lead.View().GetWindow();
    if (!control || !HasPicture() || InViewMode())
        return;
    // The point of an open picture menu comes first; a command given another way zooms at the
    // cursor. It is reset after use, so it serves one command.
    const QPoint point = m_menuPoint ? *m_menuPoint : control->mapFromGlobal(QCursor::pos());
    m_menuPoint.reset();
    StepZoom(delta, true, point);
}

// The common end of panning and freehand drawing: RefreshAnnotations brings back what was hidden
// during the gesture.
void CImageCanvas::EndOfGesture()
{
    m_bHideDuringGesture = false;
    m_bTracking = false;
    m_annotations->RefreshAnnotations();
    UpdateStatusPanes();
}

void CImageCanvas::EndRegionGesture(QPoint end)
{
    // Timer and band are ended before the edit, since the edit may open a dialog during which
    // neither should go on.
    m_regionTimer.stop();
    m_bRegion = false;
    m_regionCurrent = end;
    if (QWidget* control = m_lead.View().GetWindow())
        control->update();
    if (m_nToolMode >= TM_ANN_MEMO && m_nToolMode <= TM_ANN_URL)
        EndAnnotationGesture(end);
    else
        EndPictureRegion(end);
    m_bTracking = false;
    m_bHideDuringGesture = false;
    m_annotations->RefreshAnnotations();
    UpdateStatusPanes();
}

void CImageCanvas::EndAnnotationGesture(QPoint end)
{
    const int mode = m_nToolMode;
    QRect window;
    int direction = 0;
    if (mode == TM_ANN_ARROW) {
        // A refused gesture makes nothing; the prompt asks again and the tool stays as it is.
        if (end == m_regionStart) {
            SetStatus(PANE_PROMPT, QStringLiteral("始点を指定してください。"));
            return;
        }
        const ArrowDrag drag = ArrowFromDrag(m_regionStart, end);
        window = drag.window;
        direction = drag.direction;
    } else {
        const int w = std::abs(end.x() - m_regionStart.x()), h = std::abs(end.y() - m_regionStart.y());
        // Each side must reach 2 pixels, so a stray click makes no annotation. The arrow above is
        // exempt, as a level one has no height.
        if (w < 2 || h < 2) {
            SetStatus(PANE_PROMPT, QStringLiteral("領域を指定してください。"));
            return;
        }
        window = QRect(
            QPoint(std::min(end.x(), m_regionStart.x()), std::min(end.y(), m_regionStart.y())), QSize(w, h));
    }
    // The window is in client pixels at the present zoom and scroll position.
    m_annotations->Create(mode, window, direction);
    SetStatus(PANE_PROMPT, QString());
}

void CImageCanvas::EndPictureRegion(QPoint end)
{
    const int mode = m_nToolMode;
    if (mode == TM_LINE) {
        if (end == m_regionStart) {
            SetStatus(PANE_PROMPT, QStringLiteral("始点を指定してください。"));
            return;
        }
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Set before progress events are switched on, because OnControlProgress shows nothing
        // while it is 0.
        m_nBusy = 7;
        m_lead.SetProgressEventsEnabled(true);
        SaveUndo(false);
        m_lead.Drawing().SetDrawPersistent(true);
        // Sets pen and no fill from the tool's choices; it must come before the drawing call.
        ApplyPenSettings(false);
        const QPointF a = ClientToPicture(m_regionStart), b = ClientToPicture(end);
        m_lead.Drawing().DrawLine(float(std::floor(a.x())), float(std::floor(a.y())),
            float(std::floor(b.x())), float(std::floor(b.y())));
        m_bModified = true;
        m_nBusy = 0;
        m_lead.SetProgressEventsEnabled(false);
        QApplication::restoreOverrideCursor();
        return;
    }
    QPoint stop = end;
    if (mode == TM_STANDBY || mode == TM_ICON) {
        const MainFrameSettings& s = MainFrame().Settings();
        const double ratio = mode == TM_STANDBY ? StandbyRatio(s.KeitaiSizeW, s.KeitaiSizeH)
                                                : IconRatio(s.MakeIconSizeW, s.MakeIconSizeH);
        // The same fitting as in the timer, repeated for the release point, so the result has the
        // proportions the band showed.
        stop = FitAspect(m_regionStart, end, ratio).toPoint();
    }
    const QRect band = DragBox(m_regionStart, stop);
    // Measured from the two points rather than the band, and used below to place its far edge.
    // Under 2 pixels either way the region is left untouched.
    const int w = std::abs(stop.x() - m_regionStart.x()), h = std::abs(stop.y() - m_regionStart.y());
    if (w < 2 || h < 2)
        return;
    const QPointF a = ClientToPicture(QPointF(band.left(), band.top()));
    const QPointF b = ClientToPicture(QPointF(band.left() + w, band.top() + h));
    const QRectF picture(a, b);
    m_lead.Region().SetRegionFrameStyle(2);
    m_lead.Region().SetRegionFrameVisible(true);
    // 0 means the region was set. With another result the edit is skipped and just the tidying at
    // the end runs.
    if (m_lead.Region().SetRegionRect(
            float(picture.left()), float(picture.top()), float(picture.width()), float(picture.height()), 0)
        == 0) {
        // Read back from the control, so the edits work with the region as it was really taken.
        const QRectF region(m_lead.Region().RegionLeft(), m_lead.Region().RegionTop(),
            m_lead.Region().RegionWidth(), m_lead.Region().RegionHeight());
        switch (mode) {
        case TM_COPY:
            CopyRegion();
            break;
        case TM_TRIM:
        case TM_STANDBY:
        case TM_ICON:
            TrimToRegion(region);
            break;
        case TM_ELLIPSE:
        case TM_RECTANGLE: {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            m_nBusy = mode;
            SaveUndo(false);
            m_lead.Drawing().SetDrawPersistent(true);
            // This also sets m_nPenStyle, which the inset below depends on.
            ApplyPenSettings(true);
            // Drawn over the whole picture, not only inside the region.
            m_lead.Region().FreeRegion();
            // Taken from the dragged rectangle, since the region has just been freed.
            float l = std::floor(float(picture.left())), t = std::floor(float(picture.top()));
            float rw = std::floor(float(picture.right())) - l, rh = std::floor(float(picture.bottom())) - t;
            // The control centres its line on the outline, so the shape is drawn in by half the
            // pen width. With width 4, a left of 10 and a width of 100 become 12 and 96, and the
            // line covers 10 to 14.
            if (m_nPenStyle == kPenInsideFrame && m_lead.Drawing().PenWidth() > 1) {
                const float half = m_lead.Drawing().PenWidth() / 2.0f;
                l += half;
                t += half;
                rw -= 2 * half;
                rh -= 2 * half;
            }
            if (mode == TM_ELLIPSE)
                m_lead.Drawing().DrawEllipse(l, t, rw, rh);
            else
                m_lead.Drawing().DrawRectangle(l, t, rw, rh);
            m_bModified = true;
            m_nBusy = 0;
            QApplication::restoreOverrideCursor();
            break;
        }
        case TM_INVERT:
            QApplication::setOverrideCursor(Qt::WaitCursor);
            m_nBusy = 10;
            SaveUndo(false);
            // The region is still set at this point, so the inversion is confined to it.
            m_lead.InvertColors();
            m_bModified = true;
            m_nBusy = 0;
            QApplication::restoreOverrideCursor();
            break;
        case TM_REDEYE:
            RedEyeRegion(region);
            break;
        case TM_MOSAIC:
            MosaicRegion();
            break;
        default:
            break;
        }
    }
    // Reached after a cancelled dialog or a failed region too, so no region or frame outlives the
    // gesture.
    m_lead.Region().FreeRegion();
    m_lead.Region().SetRegionFrameStyle(0);
    m_lead.Region().SetRegionFrameVisible(false);
    m_lead.SetProgressEventsEnabled(false);
}

void CImageCanvas::CopyRegion()
{
    // Any answer but Yes leaves the clipboard as it was.
    if (ShowMessage(QStringLiteral("選択された領域をコピーしますか？"), QStringLiteral("コピー"),
            MB_YESNO | MB_ICONQUESTION)
        != IDYES)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_nBusy = 4;
    {
        // A temporary picture holds the part. The clipboard is emptied first and then given the
        // part as a DIB.
        CLeadEx part;
        part.SetPictureHandle(m_lead.RegionBitmap());
        part.CopyToClipboard(IMG_COPY_EMPTY);
        part.CopyToClipboard(IMG_COPY_DIB);
    }
    m_nBusy = 0;
    QApplication::restoreOverrideCursor();
}

void CImageCanvas::TrimToRegion(const QRectF& region)
{
    const int mode = m_nToolMode;
    // The limit is 32 pixels as shown on screen, not in the picture: a side of 100 picture pixels
    // passes at zoom 500 with 50, but fails at zoom 250 with 25.
    const bool large
        = int(region.width()) * m_nZoom / 1000 >= 32 && int(region.height()) * m_nZoom / 1000 >= 32;
    if (!large) {
        const QString caption = mode == TM_TRIM ? QStringLiteral("トリミング")
            : mode == TM_STANDBY                ? QStringLiteral("携帯電話待ち受け画像作成")
                                                : QStringLiteral("アイコンメーカー");
        const QString text = mode == TM_TRIM
            ? QStringLiteral("トリミングする画像サイズが小さすぎます。\nやり直してください。")
            : QStringLiteral("指定した範囲のサイズが小さすぎます。\nやり直してください。");
        ShowMessage(text, caption, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    SetStatus(PANE_PROMPT, QString());
    CDlgTrimming dlg(this);
    dlg.m_hBitmap = m_lead.RegionBitmap();
    dlg.m_strQuestion = mode == TM_TRIM ? QStringLiteral("この画像をトリミングします。")
        : mode == TM_STANDBY ? QStringLiteral("この範囲で待ち受け画像を作成します。")
                             : QStringLiteral("この範囲でアイコン画像を作成します。");
    // Cleared first, so the check at the end reports just what this trim caused.
    m_bMovedBack = false;
    if (dlg.DoModal() == IDOK) {
        // Saved before both the annotations and the picture change, so the state kept belongs
        // together.
        SaveUndo(true);
        // The part kept starts at the region's first whole pixel inside the
        // picture: the annotations and the picture's place move by its corner.
        const QPoint shift(
            std::max(0, int(std::floor(region.left()))), std::max(0, int(std::floor(region.top()))));
        // Adds up over successive trims: cutting 100 and then 20 from the left gives 120.
        m_trimOrigin += shift;
        // Annotations move the opposite way to keep their place on the picture: with a cut at 100,
        // one at x 150 goes to 50.
        m_annotations->ShiftAll(-shift);
        m_bAnnModified = true;
        m_lead.Trim(float(region.left()), float(region.top()), float(region.width()), float(region.height()));
        m_bModified = true;
        // The zoom value stays the same, but the picture has a new size, so the display has to be
        // worked out again.
        ApplyZoom(false, QPoint(), m_nZoom);
        UpdateStatusPanes();
    }
    // Told after the trim is complete, so the user sees the result behind the message.
    if (m_bMovedBack) {
        m_bMovedBack = false;
        ShowMessage(QStringLiteral("アノテーションが画像領域の外に出ました。\n中央に移動します。"),
            QStringLiteral("アノテーション"), MB_OK | MB_ICONINFORMATION);
    }
}

void CImageCanvas::RedEyeRegion(const QRectF& region)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_nBusy = 11;
    SaveUndo(false);
    {
        CLeadEx part;
        part.SetPictureHandle(m_lead.RegionBitmap());
        const short bits = part.PictureBits();
        // Pictures of up to 8 bits are raised to 24 for the correction and brought back to their
        // own depth afterwards; 8 bits come back with 1 << 8 = 256 colours.
        const bool converted = bits <= 8;
        if (converted)
            part.SetColorResolution(24, IMG_PALETTE_OPTIMIZED, 0, 0);
        QByteArray dib = part.GetDIB();
        // The part takes the DIB back just when the correction reports success; otherwise it keeps
        // its own pixels.
        if (RedEyeCorrectDib(dib))
            part.SetDIB(dib);
        if (converted)
            part.SetColorResolution(bits, 2, 0, short(1 << bits));
        const QRectF keep = region;
        // The region is released before the part is copied back to the corner it was taken from.
        m_lead.Region().FreeRegion();
        m_lead.Combine(float(keep.left()), float(keep.top()), part.PictureWidth(), part.PictureHeight(),
            part.PictureHandle(), 0, 0, IMG_COMBINE_COPY);
    }
    m_bModified = true;
    m_nBusy = 0;
    QApplication::restoreOverrideCursor();
}

void CImageCanvas::MosaicRegion()
{
    m_nBusy = 12;
    SaveUndo(false);
    MainFrameSettings& s = MainFrame().Settings();
    // A stored tile below 1 is unusable and starts the dialog at 10.
    m_nMosaicSize = s.IEMosaicTile < 1 ? 10 : s.IEMosaicTile;
    // The dialog gets the address of m_nMosaicSize, so the user's choice is read from there after
    // it closes.
    CDlgMosaic dlg(&m_nMosaicSize, this);
    dlg.m_hBitmap = m_lead.RegionBitmap();
    if (dlg.DoModal() == IDOK) {
        // A tile of 1 would leave each pixel as it is, so the picture is neither processed nor
        // marked as changed. The choice is still remembered for next time.
        if (m_nMosaicSize > 1) {
            m_lead.Mosaic(short(m_nMosaicSize));
            m_bModified = true;
        }
        s.IEMosaicTile = m_nMosaicSize;
    }
    m_nBusy = 0;
}

void CImageCanvas::OnDoubleClick()
{
    if (InViewMode() || !HasPicture())
        return;
    // The event brings no position, so the point of the last press is used.
    const QPoint point = m_lastDown.point;
    CAnnWnd* a = m_annotations->AnnotationAt(point);
    // A URL opens whichever tool is active. The presses before may have selected it, so the
    // selection is dropped first.
    if (a && a->Kind() == AnnURL) {
        m_annotations->DeselectAnnotation();
        m_annotations->OpenUrlOf(a);
        return;
    }
    // A text box opens for editing with the select tool alone, and if it is the one already
    // selected.
    if (a && a->Kind() == AnnTextBox && a == m_annotations->SelectedAnnotation()
        && m_nToolMode == TM_ANN_SELECT) {
        m_annotations->BeginTextEdit(a);
        return;
    }
    // A double click elsewhere repeats the press.
    OnMouseDown(m_lastDown.button, m_lastDown.shift, point);
}

// ---- painting over the picture

void CImageCanvas::PaintOverlay(QPainter& p, const QRect& exposed)
{
    const QRect view = ControlViewRect();
    p.setClipRect(exposed & view);
    const int W = ScaledSide(int(m_lead.PictureWidth()), m_nZoom),
              H = ScaledSide(int(m_lead.PictureHeight()), m_nZoom);
    const QRect shown(-m_lead.View().HorzScrollPos(), -m_lead.View().VertScrollPos(), W, H);
    // Painted before the stroke and the band, so both lie on top of the annotations.
    if (!InViewMode())
        m_annotations->Paint(p, exposed, shown & view);
    if (!m_freehandStroke.empty()) {
        // Maps picture points back to the client, the reverse of ClientToPicture. The pen keeps at
        // least one pixel: a width of 2 at zoom 250 would be 0.5 and is drawn as 1.
        const double k = m_nZoom / 1000.0;
        const QPointF origin(-m_lead.View().HorzScrollPos(), -m_lead.View().VertScrollPos());
        p.setPen(QPen(ColorOfRef(m_lead.Drawing().PenColor()), std::max(1.0, m_lead.Drawing().PenWidth() * k),
            Qt::SolidLine, Qt::RoundCap));
        for (const QLineF& l : m_freehandStroke)
            p.drawLine(origin + l.p1() * k, origin + l.p2() * k);
    }
    if (m_bRegion) {
        // The band: a line for the line and arrow tools, else a rectangle; drawn
        // twice, dark and light, so that it shows on any picture.
        QPoint stop = m_regionCurrent;
        // The second pass lays white dashes over the solid black line, leaving black in the gaps.
        for (int pass = 0; pass < 2; ++pass) {
            QPen pen(pass == 0 ? Qt::black : Qt::white, 1, pass == 0 ? Qt::SolidLine : Qt::DashLine);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            if (m_nToolMode == TM_LINE || m_nToolMode == TM_ANN_ARROW)
                p.drawLine(m_regionStart, stop);
            else
                p.drawRect(DragBox(m_regionStart, stop));
        }
    }
}

// The ids are those of the picture's popup menu in OnMouseUp. The rules match the checks in
// ZoomAtCursor, which tests again in case it is called another way.
void CImageCanvas::RegisterZoomCommands()
{
    // Zoom in and out at the point of the picture's menu (or the cursor).
    Commands().Register(this,
        {{.id = 3079,
             .rule = [this](CCmdUI& ui) { ui.Enable(isVisible() && HasPicture() && !InViewMode()); },
             .run = [this] { ZoomAtCursor(+1); },
             .icon = "zoom-in"},
            {.id = 3078,
                .rule = [this](CCmdUI& ui) { ui.Enable(isVisible() && HasPicture() && !InViewMode()); },
                .run = [this] { ZoomAtCursor(-1); },
                .icon = "zoom-out"}});
}
