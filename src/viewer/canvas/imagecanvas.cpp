/*
 * Turns commands, mouse input and window events into changes of one picture control and its
 * layout. A command passes through SetToolMode, which either picks a tool or finds a fitting zoom
 * step; zoom changes then end in ApplyZoom, which in view mode hands over to ShowFittedForViewing.
 * The control's callbacks and the event filter bring input on the picture back to the canvas. The
 * zoom, the display rectangle, the relayout flag and the undo state are shared by these paths, so
 * a newly loaded picture needs ResetView before anything else relies on them.
 */
#include "viewer/canvas/imagecanvas.h"

#include "platform/imaging/colorref.h"
#include "store/items/burninannotations.h"
#include "store/services/mainframe.h"
#include "viewer/annotation/annedit.h"
#include "viewer/annotation/annotationcommands.h"
#include "viewer/annotation/annwnd.h"
#include "viewer/canvas/annotationeditor.h"
#include "viewer/canvas/canvascursors.h"
#include "viewer/canvas/editrules.h"
#include "viewer/canvas/zoomtable.h"
#include "viewer/window/viewerstatus.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>

namespace {

// One row per tool: the mode it sets, the command numbers that choose it and the prompt shown
// meanwhile.
struct ToolCommand {
    int mode;
    std::initializer_list<int> commands;
    const char* prompt;
};

// The empty prompts of the drag and zoom tools matter: choosing one of them clears the prompt of
// the tool before. The fit commands are absent because they change the zoom and leave the tool
// alone.
const ToolCommand kToolCommands[] = {
    {CImageCanvas::TM_DRAG, {3010, 3046}, ""},
    {CImageCanvas::TM_ZOOM, {3014, 3047}, ""},
    {CImageCanvas::TM_COPY, {3023, 3063}, "コピーする領域を選択してください。"},
    {CImageCanvas::TM_TRIM, {3015, 3061}, "領域を選択してください。"},
    {CImageCanvas::TM_FREEHAND, {3067}, "描画してください。"},
    {CImageCanvas::TM_LINE, {3068}, "始点を指定してください。"},
    {CImageCanvas::TM_ELLIPSE, {3069}, "領域を選択してください。"},
    {CImageCanvas::TM_RECTANGLE, {3070}, "領域を選択してください。"},
    {CImageCanvas::TM_INVERT, {3020, 3058}, "領域を選択してください。"},
    {CImageCanvas::TM_REDEYE, {3022, 3065}, "赤目修整する領域を選択してください。"},
    {CImageCanvas::TM_MOSAIC, {3066}, "モザイク処理をする領域を選択してください。"},
    {CImageCanvas::TM_STANDBY, {3064}, "待ち受け画像にする範囲を指定してください。"},
    {CImageCanvas::TM_ICON, {3071}, "アイコン画像にする範囲を指定してください。"},
    {CImageCanvas::TM_ANN_SELECT, {3034, 3076}, "アノテーションを選択できます。"},
    {CImageCanvas::TM_ANN_MEMO, {3033, 3075}, "領域を選択してください。"},
    {CImageCanvas::TM_ANN_MARKER, {3031, 3073}, "領域を選択してください。"},
    {CImageCanvas::TM_ANN_FILL, {3032, 3074}, "領域を選択してください。"},
    {CImageCanvas::TM_ANN_ARROW, {3030, 3072}, "始点を指定してください。"},
    {CImageCanvas::TM_ANN_URL, {3035, 3077}, "領域を選択してください。"},
};

// The pointer leads into the constant table and stays valid; null means that the command belongs
// to no tool.
const ToolCommand* FindTool(int command)
{
    for (const ToolCommand& t : kToolCommands)
        if (std::find(t.commands.begin(), t.commands.end(), command) != t.commands.end())
            return &t;
    return nullptr;
}

// The same three fits under two runs of numbers: 3011 and 3048 the whole picture, 3012 and 3049
// its width, 3013 and 3050 its height.
bool IsFitCommand(int command)
{
    return (command >= 3011 && command <= 3013) || (command >= 3048 && command <= 3050);
}

// Tools that change the picture: off for a write-protected one.
bool ChangesPicture(int command)
{
    // Copying (3023, 3063) and the annotation tools are not listed, so they stay available for a
    // write-protected picture.
    for (int c : {3015, 3020, 3022, 3058, 3061, 3064, 3065, 3066, 3067, 3068, 3069, 3070, 3071})
        if (c == command)
            return true;
    return false;
}

// The ranges cover every value of ToolMode and leave out the gaps between them. A new mode outside
// them would not be remembered.
bool RemembersAsPrevious(int mode)
{
    return mode == 1 || (mode >= 3 && mode <= 14) || (mode >= 20 && mode <= 25);
}

} // namespace

CImageCanvas::CImageCanvas(ICanvasHost* host, QWidget* parent)
    : QWidget(parent)
    , m_host(host)
{
    // Qt does not erase the background first, so paintEvent has to fill the whole rectangle
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves would arrive only while a button is held, and mouseMoveEvent could
    // not bring the full-screen bar back on a plain movement.
    setMouseTracking(true);
    m_lead.CreateImagingControl(this, 2000);
    m_undo.CreateImagingControl(this, 2000);
    if (QWidget* w = m_lead.View().GetWindow()) {
        w->show();
        // The filter is how the canvas draws over the picture and sees the wheel, keys and leaving
        // of the control's window.
        w->installEventFilter(this);
        w->setFocusPolicy(Qt::ClickFocus);
    }
    m_lead.SetBackColor(0xF0F0F0);
    // The control reports positions as floats; the gestures work on whole pixels, with the
    // fraction cut off.
    m_lead.View().OnMouseDown = [this](short button, short shift, float x, float y) {
        OnMouseDown(button, shift, QPoint(int(x), int(y)));
    };
    m_lead.View().OnMouseMove
        = [this](short buttons, short, float x, float y) { OnMouseMove(buttons, QPoint(int(x), int(y))); };
    m_lead.View().OnMouseUp
        = [this](short button, short, float x, float y) { OnMouseUp(button, QPoint(int(x), int(y))); };
    m_lead.View().OnDblClick = [this] { OnDoubleClick(); };
    m_lead.OnProgress = [this](short percent) { OnControlProgress(percent); };
    m_regionTimer.setInterval(20);
    connect(&m_regionTimer, &QTimer::timeout, this, &CImageCanvas::OnRegionTimer);
    m_repeatTimer.setInterval(10);
    connect(&m_repeatTimer, &QTimer::timeout, this, &CImageCanvas::OnRepeatTimer);

    // The editor is given this canvas and its control, so it is made once the control and its
    // callbacks are set up.
    m_annotations = std::make_unique<CAnnotationEditor>(*this, m_lead);
    RegisterZoomCommands();
}

CImageCanvas::~CImageCanvas()
{
    // The callbacks must not reach a canvas that is half gone.
    m_lead.View().OnMouseDown = nullptr;
    m_lead.View().OnMouseMove = nullptr;
    m_lead.View().OnMouseUp = nullptr;
    m_lead.View().OnDblClick = nullptr;
    m_lead.OnProgress = nullptr;
    // The painter belongs to the picture in m_lead and has to be given back while that member
    // still exists.
    if (m_freehandDC)
        m_lead.ReleaseBitmapDC();
}

// The fits and the layout reserve this much room for a scroll bar; it follows the widget's style.
int CImageCanvas::BarExtent() const
{
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

void CImageCanvas::SetStatus(int pane, const QString& text)
{
    // The text is kept here as well, so that StatusText can answer for a pane without asking the
    // status bar.
    m_statusTexts[pane] = text;
    ShowViewerStatus(pane, text);
}

// Only the control and the prompt change here; zoom, undo and gesture states still belong to the
// last picture until ResetView runs. A result other than 0 is a failure.
short CImageCanvas::LoadPicture(const QString& path)
{
    // 37 is the code for which ProgressPrompt has the loading text. It has to stand before the
    // load starts, as progress is reported from within the load.
    m_nBusy = 37;
    const bool events = m_lead.ProgressEventsEnabled();
    m_lead.SetProgressEventsEnabled(true);
    const short status = m_lead.LoadImageGuarded(path, 0, 1, 1, 1);
    // The caller's setting is put back, so other operations report progress or stay silent as
    // before.
    m_lead.SetProgressEventsEnabled(events);
    m_nBusy = 0;
    // A load that stopped short never reports its end: the prompt goes anyway.
    if (status != 0)
        SetStatus(PANE_PROMPT, QString());
    return status;
}

// Gestures are stopped first, so that no timer or open painter works on the new picture with the
// old one's state. The zoom is then set to actual size and the whole-picture fit is run from
// there.
void CImageCanvas::ResetView()
{
    m_regionTimer.stop();
    m_repeatTimer.stop();
    m_bPanning = m_bTracking = m_bRegion = false;
    if (m_freehandDC) {
        m_lead.ReleaseBitmapDC();
        m_freehandDC = nullptr;
    }
    m_bFreehand = false;
    m_freehandStroke.clear();
    m_bModified = false;
    m_bMovedBack = false;
    m_lead.Region().FreeRegion();
    m_lead.Region().SetRegionFrameVisible(false);
    // This only withdraws the undo; the handle in m_undo stays until SaveUndo replaces it or
    // DropUndo clears it.
    ClearUndo();
    m_trimOrigin = m_undoTrimOrigin = QPoint();
    // Zoom is kept per mille: 1000 is actual size.
    m_nZoom = 1000;
    m_nZoomStep = kZoomStepActual;
    // Without the flag ShowFittedForViewing would return at once and the new picture would get no
    // layout in view mode.
    m_bRelayout = true;
    // The viewer has just loaded a picture into the control: in view mode that
    // is the picture every layout starts from.
    m_viewOriginal.SetPictureHandle(0);
    if (InViewMode() && HasPicture())
        m_viewOriginal.SetPictureHandle(m_lead.PictureHandle());
    // A new picture is always placed, also when its fitted step is the one the
    // last picture had.
    const int before = m_nZoomStep;
    // 3048 fits the whole picture. SetToolMode returns before any layout when the step does not
    // change, which the next lines make up for.
    SetToolMode(3048);
    if (m_nZoomStep == before && HasPicture()) {
        UpdateStatusPanes();
        ApplyZoom(false, QPoint(), m_nZoom);
    }
    if (m_host)
        m_host->RequestEffects();
}

void CImageCanvas::ReleasePicture()
{
    m_regionTimer.stop();
    m_repeatTimer.stop();
    // The painter is released before the picture it draws on is taken away.
    if (m_freehandDC) {
        m_lead.ReleaseBitmapDC();
        m_freehandDC = nullptr;
    }
    DropUndo();
    m_viewOriginal.SetPictureHandle(0);
    // From here HasPicture is false, so tool, zoom and fit calls return without effect until
    // another picture is loaded.
    m_lead.SetPictureHandle(0);
}

// Handles two kinds of command. A tool command sets the mode, prompt and cursor and returns; a fit
// command keeps the mode and changes only the zoom. Any other command ends after the common steps
// above them.
void CImageCanvas::SetToolMode(int command)
{
    if (!HasPicture())
        return;
    if (m_annotations->IsTextEditing()) {
        if (QWidget* w = m_lead.View().GetWindow())
            w->setFocus();
        m_annotations->EndTextEdit();
    }
    if (m_host)
        m_host->RequestEffects();
    // A selected region survives a fit, but not a change of tool, since the next tool would
    // otherwise start with a region drawn for another.
    if (!IsFitCommand(command)) {
        m_lead.Region().SetRegionFrameVisible(false);
        m_lead.Region().FreeRegion();
    }
    // Taken before the new mode is set. Choosing the same tool twice therefore makes the previous
    // mode equal to the current one.
    if (RemembersAsPrevious(m_nToolMode))
        m_nPrevToolMode = m_nToolMode;
    if (const ToolCommand* tool = FindTool(command)) {
        m_nToolMode = tool->mode;
        if (m_nToolMode != TM_ANN_SELECT)
            m_annotations->DeselectAnnotation();
        SetStatus(PANE_PROMPT, QString::fromUtf8(tool->prompt));
        // -1 is no cursor id, so the last tool's id does not linger. The cursor is then chosen at
        // the mouse's present place, without waiting for it to move.
        m_nCursorId = -1;
        if (QWidget* w = m_lead.View().GetWindow())
            UpdateCursor(w->mapFromGlobal(QCursor::pos()));
        return;
    }
    if (!IsFitCommand(command))
        return;
    // The canvas is measured, not the control's window, which ApplyZoom may have shrunk to the
    // picture.
    const QSize client = size();
    const QSize picture(int(m_lead.PictureWidth()), int(m_lead.PictureHeight()));
    int step;
    if (command == 3012 || command == 3049)
        step = FitWidthStep(client, picture, BarExtent());
    else if (command == 3013 || command == 3050)
        step = FitHeightStep(client, picture, BarExtent());
    else
        step = FitWholeStep(client, picture, BarExtent());
    if (step == m_nZoomStep)
        return;
    // Kept because ApplyZoom needs the scale of the present display to find the picture point
    // under an anchor.
    const int oldZoom = m_nZoom;
    m_nZoomStep = step;
    m_nZoom = ZoomStepToPermille(step);
    // View mode is not bound to the zoom steps: the step is still recorded for the comparison
    // above, but the scale is the exact fit.
    if (InViewMode())
        m_nZoom = ViewModeZoom();
    UpdateStatusPanes();
    m_bRelayout = true;
    ApplyZoom(false, QPoint(), oldZoom);
}

// The step table decides how far the zoom may go for this picture size; getting the present step
// back means refusal, and nothing has been changed by then.
bool CImageCanvas::StepZoom(int delta, bool anchor, QPoint point)
{
    if (!HasPicture())
        return false;
    const QSize picture(int(m_lead.PictureWidth()), int(m_lead.PictureHeight()));
    const int next = StepZoomResult(m_nZoomStep, delta, picture);
    if (next == m_nZoomStep) {
        QApplication::beep();
        return false;
    }
    const int oldZoom = m_nZoom;
    m_nZoomStep = next;
    m_nZoom = ZoomStepToPermille(next);
    UpdateStatusPanes();
    ApplyZoom(anchor, point, oldZoom);
    return true;
}

// Sizes and centres the control's window within the canvas, then places the scaled picture in that
// window. oldZoom is the scale of the display as it stands and must not be 0 when an anchor is
// given.
void CImageCanvas::ApplyZoom(bool anchor, QPoint point, int oldZoom)
{
    if (InViewMode()) {
        ShowFittedForViewing();
        return;
    }
    QWidget* control = m_lead.View().GetWindow();
    if (!control)
        return;
    double px = 0, py = 0;
    if (anchor) {
        // The anchor as a point of the unscaled picture. With scroll position 100, point 50 and
        // old zoom 500 it is 150 * 1000 / 500 = 300. It has to be read before the geometry below
        // changes the scroll position.
        px = double(m_lead.View().HorzScrollPos() + point.x()) * 1000.0 / oldZoom;
        py = double(m_lead.View().VertScrollPos() + point.y()) * 1000.0 / oldZoom;
    }
    const int W = int(m_lead.PictureWidth()), H = int(m_lead.PictureHeight());
    const int w = ScaledSide(W, m_nZoom), h = ScaledSide(H, m_nZoom);
    const int cw = width(), ch = height();
    const int bar = BarExtent();
    // Held back until window, scroll bars and display rectangle agree, so no half-finished layout
    // is painted.
    m_lead.View().SetAutoRepaint(false);

    int left, cwidth, top, cheight;
    // There is room for the picture and a bar beside it. With a canvas 800 wide, a picture 600
    // wide and a bar of 16, left is 100 and the width 600; if the picture is too high, the
    // vertical bar needs room too, giving left 92 and width 616.
    if (w + bar < cw) {
        left = (cw - w) / 2;
        cwidth = w;
        if (h > ch) {
            left -= bar / 2;
            cwidth += bar;
        }
    } else if (w - 1 <= cw && h < ch) {
        // Less than a bar's width is left over, or the picture is one pixel too wide. As the
        // height fits, no vertical bar is needed and the picture is centred at its own width.
        left = (cw - w) / 2;
        cwidth = w;
    } else {
        // The picture is too wide, or nearly as wide as the canvas and not lower than it: the
        // window takes the full width.
        left = 0;
        cwidth = cw;
    }
    // The same three cases for the height, where the extra room is for the horizontal bar.
    if (h + bar < ch) {
        top = (ch - h) / 2;
        cheight = h;
        if (w > cw) {
            top -= bar / 2;
            cheight += bar;
        }
    } else if (h - 1 <= ch && w < cw) {
        top = (ch - h) / 2;
        cheight = h;
    } else {
        top = 0;
        cheight = ch;
    }
    control->setGeometry(left, top, cwidth, cheight);
    m_lead.View().SetScrollBars(true);
    // A negative origin means a scrolled picture. Picture point 300 at new zoom 1000 under window
    // point 50 gives -(300 - 50) = -250, so the point stays under the mouse. Without an anchor the
    // view starts at the top left.
    if (anchor)
        m_displayRect
            = QRectF(-(px * m_nZoom / 1000.0 - point.x()), -(py * m_nZoom / 1000.0 - point.y()), w, h);
    else
        m_displayRect = QRectF(0, 0, w, h);
    m_lead.View().SetDisplayRect(float(m_displayRect.left()), float(m_displayRect.top()), float(w), float(h));
    m_lead.View().SetDisplayClipRect(
        float(m_displayRect.left()), float(m_displayRect.top()), float(w), float(h));
    control->show();
    m_lead.View().SetAutoRepaint(true);

    // An annotation that the new scale left outside the picture comes back to its
    // middle, keeping its size; every annotation is placed for the new scale.
    const QRect whole(0, 0, W, H);
    // The flag is only ever raised here; later zooms that move nothing must not wipe out an
    // earlier move. ResetView lowers it.
    if (m_annotations->BringBackInside(whole))
        m_bMovedBack = true;
    m_annotations->PlaceAnnotationFonts();
    m_annotations->ShowAnnotations(true);
    control->update();
}

// Builds the picture shown in view mode: take the loaded one, reduce it, draw the annotations in,
// then show it. The order counts, because the annotation scale is measured from the reduced width.
void CImageCanvas::ShowFittedForViewing()
{
    // Callers ask for a new layout by raising m_bRelayout; otherwise the copy already shown
    // stands.
    if (!m_bRelayout)
        return;
    QWidget* control = m_lead.View().GetWindow();
    if (!control)
        return;
    m_lead.View().SetAutoRepaint(false);
    // Start again from the loaded picture, fitted to the canvas as it is now.
    if (m_viewOriginal.PictureHandle() != 0)
        m_lead.SetPictureHandle(m_viewOriginal.PictureHandle());
    // Computed again, since the canvas may have changed size after the zoom was set. A picture of
    // 4000 by 3000 in a canvas of 1920 by 1080 gives the smaller of 480 and 360, so 360.
    m_nZoom = ViewModeZoom();
    // Read after the original is put back and before it is reduced: W is the full width by which
    // the annotation scale is divided below.
    const int W = int(m_lead.PictureWidth()), H = int(m_lead.PictureHeight());
    const int w = std::max(1, ScaledSide(W, m_nZoom)), h = std::max(1, ScaledSide(H, m_nZoom));
    const QSize area = size();
    const int cx = w < area.width() ? w : area.width();
    const int cy = h < area.height() ? h : area.height();
    m_lead.View().SetScrollBars(false);
    control->setGeometry((area.width() - cx) / 2, (area.height() - cy) / 2, cx, cy);
    // The copy shown is the picture reduced to the screen; it is never enlarged.
    // The annotations go into that copy at its scale: drawn into the loaded
    // picture they would first make a 32-bit copy of the whole of it.
    if (m_nZoom != 1000)
        m_lead.ResizePicture(float(w), float(h), IMG_RESIZE_DISPLAY);
    // The scale is the width now over the loaded width: 1440 / 4000 = 0.36 in the example above,
    // and 1 when nothing was reduced.
    if (m_host)
        BurnInAnnotations(
            &m_lead, m_host->OpenedItemNo(), float(m_lead.PictureWidth()) / float(std::max(W, 1)));
    m_displayRect = QRectF(0, 0, w, h);
    m_lead.View().SetDisplayRect(0, 0, float(w), float(h));
    m_lead.View().SetDisplayClipRect(0, 0, float(w), float(h));
    control->show();
    m_lead.View().SetAutoRepaint(true);
    // Lowered only once the layout is done. When the control has no window yet, the early return
    // leaves the request standing.
    m_bRelayout = false;
    UpdateStatusPanes();
}

int CImageCanvas::ViewModeZoom() const
{
    // Measured on the loaded picture, because m_lead may already hold a reduced copy, whose own
    // size would give too large a zoom.
    const CLeadEx& source = m_viewOriginal.PictureHandle() != 0 ? m_viewOriginal : m_lead;
    const qint64 W = std::max<qint64>(1, qint64(source.PictureWidth()));
    const qint64 H = std::max<qint64>(1, qint64(source.PictureHeight()));
    const QSize area = size();
    // At least one pixel per side, whatever the canvas.
    const qint64 zoom
        = std::min({qint64(area.width()) * 1000 / W, qint64(area.height()) * 1000 / H, qint64(1000)});
    return int(std::max<qint64>(zoom, 1));
}

// Starts from disabled and unchecked, which is the answer without a picture or for a changing tool
// on a protected one. Fit commands are never shown checked.
CImageCanvas::CommandState CImageCanvas::OnUpdateToolCommand(int command) const
{
    CommandState s;
    if (!HasPicture())
        return s;
    if (m_bReadOnly && ChangesPicture(command))
        return s;
    s.enabled = true;
    if (IsFitCommand(command))
        return s;
    if (const ToolCommand* tool = FindTool(command))
        s.checked = tool->mode == m_nToolMode;
    // Red-eye correction needs colour, so a grayscale picture or another depth turns it off again,
    // although the tool may still show as checked.
    if (command == 3022 || command == 3065) {
        const short bits = m_lead.PictureBits();
        s.enabled
            = (bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32) && m_lead.IsGrayscale() == 0;
    }
    if (command == 3034 || command == 3076)
        s.enabled = m_annotations->HasAnnotations();
    return s;
}

namespace {
// The edit's operation for an Edit command; 0 for none.
int EditOperationOf(int command)
{
    // 3038 and 3039 both mean undo. 3040 has no operation of its own and gives 0.
    switch (command) {
    case 3038:
    case 3039:
        return CAnnEdit::Undo;
    case 3041:
        return CAnnEdit::Cut;
    case 3042:
        return CAnnEdit::Copy;
    case 3043:
        return CAnnEdit::Paste;
    case 3044:
        return CAnnEdit::Clear;
    case 3045:
        return CAnnEdit::SelectAll;
    default:
        return 0;
    }
}
} // namespace

void CImageCanvas::OnEditCommand(int command)
{
    // While a text is edited the Edit commands are the edit's.
    if (m_annotations->IsTextEditing()) {
        // false carries the operation out; OnUpdateEditCommand passes true to ask whether it is
        // possible. A command without an operation is dropped here and does not reach the
        // picture's undo.
        if (const int op = EditOperationOf(command))
            m_annotations->TextEdit()->EditOperation(op, false);
        return;
    }
    if (command == 3038 || command == 3039)
        ToggleUndo();
}

CImageCanvas::CommandState CImageCanvas::OnUpdateEditCommand(int command) const
{
    CommandState s;
    if (m_annotations->IsTextEditing()) {
        const int op = EditOperationOf(command);
        // 3040 has no operation to ask about and is enabled by its number alone; numbers outside
        // 3038 to 3045 come out disabled.
        s.enabled = op ? m_annotations->TextEdit()->EditOperation(op, true) != 0
                       : (command >= 3038 && command <= 3045);
        return s;
    }
    // Outside a text only undo depends on the canvas. Cut, copy, paste, clear and select all are
    // off, and 3040 stays enabled.
    if (command == 3038 || command == 3039)
        s.enabled = m_nUndoState != 0;
    else if (command >= 3041 && command <= 3045)
        s.enabled = false;
    else
        s.enabled = command >= 3038 && command <= 3045;
    return s;
}

void CImageCanvas::UpdateStatusPanes()
{
    // Per mille to whole percent, rounded down: 365 shows as 36 %.
    SetStatus(PANE_ZOOM, QStringLiteral("%1 %").arg(m_nZoom / 10));
    if (m_lead.Region().HasRegion())
        SetStatus(PANE_SELECTION,
            QStringLiteral("%1 x %2")
                .arg(int(m_lead.Region().RegionWidth()))
                .arg(int(m_lead.Region().RegionHeight())));
    else
        SetStatus(PANE_SELECTION, QString());
    // The size of the picture itself, not of the reduced copy view mode shows.
    const CLeadEx& shown = m_viewOriginal.PictureHandle() != 0 ? m_viewOriginal : m_lead;
    SetStatus(
        PANE_SIZE, QStringLiteral("%1 x %2").arg(int(shown.PictureWidth())).arg(int(shown.PictureHeight())));
}

void CImageCanvas::ApplyDisplayEffects()
{
    const MainFrameSettings& s = MainFrame().Settings();
    // Without a host there is no slideshow, so the picture appears with no effect. The remaining
    // values are copied whatever the state, but the style decides whether an effect is set.
    const int state = m_host ? m_host->SlideshowState() : 0;
    m_lead.View().SetPaintEffect(state == 1 || state == 2 ? s.SlideShowEffectStyle : short(IMG_EFFECT_NONE));
    m_lead.View().SetEffectGrain(s.SlideShowEffectGrain);
    m_lead.View().SetEffectDelay(s.SlideShowEffectDelay);
    m_lead.View().SetEffectMaxPass(s.SlideShowEffectMaxPass);
    m_lead.View().SetEffectValue(0, s.SlideShowEffectParam1);
    m_lead.View().SetEffectValue(1, s.SlideShowEffectParam2);
    m_lead.View().SetEffectValue(2, s.SlideShowEffectParam3);
    m_lead.View().SetEffectValue(3, s.SlideShowEffectParam4);
    // Asked before HasPicture is looked at, so the one-time answer is used up even when there is
    // nothing to repaint.
    const bool skip = m_host && m_host->TakeFirstStep();
    if (!skip && HasPicture())
        m_lead.View().ForceRepaint();
}

// To be called before the picture is changed. It overwrites the level before it, as there is only
// one. geometry tells ToggleUndo that the change alters the picture's size, so a new layout is
// needed.
void CImageCanvas::SaveUndo(bool geometry)
{
    m_undo.SetPictureHandle(m_lead.PictureHandle());
    m_undo.Region().FreeRegion();
    // 1: m_undo holds the older picture; 2: it holds the newer one after an undo; 0: there is
    // nothing to exchange.
    m_nUndoState = 1;
    m_bUndoGeometry = geometry;
    m_undoTrimOrigin = m_trimOrigin;
}

void CImageCanvas::DropUndo()
{
    ClearUndo();
    m_undo.SetPictureHandle(0);
}

// Undo and redo are the same exchange of the two pictures, so a second call restores what the
// first took away.
void CImageCanvas::ToggleUndo()
{
    if (m_nUndoState == 0)
        return;
    m_nUndoState = m_nUndoState == 1 ? 2 : 1;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_lead.View().SetAutoRepaint(false);
    // Remembered before the exchange, so that a picture of the same size comes back at the same
    // scroll position.
    const QRectF display = m_displayRect;
    CLeadEx swap;
    swap.SetPictureHandle(m_lead.PictureHandle());
    m_lead.SetPictureHandle(m_undo.PictureHandle());
    m_undo.SetPictureHandle(swap.PictureHandle());
    // The trim origin travels with its picture; otherwise TrimOrigin would describe the one just
    // put away.
    std::swap(m_trimOrigin, m_undoTrimOrigin);
    // A size change makes the old display rectangle useless: the layout is done anew from the top
    // left. Auto-repaint is switched on in both branches, since it was switched off above.
    if (m_bUndoGeometry) {
        m_lead.View().SetAutoRepaint(true);
        ApplyZoom(false, QPoint(), m_nZoom);
    } else {
        m_lead.View().SetDisplayRect(
            float(display.left()), float(display.top()), float(display.width()), float(display.height()));
        m_lead.View().SetAutoRepaint(true);
    }
    UpdateStatusPanes();
    QApplication::restoreOverrideCursor();
}

void CImageCanvas::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Only the margin around the control shows this: the set background colour with a picture,
    // white without one.
    p.fillRect(
        rect(), HasPicture() ? ColorOfRef(MainFrame().Settings().KankyoColorGradient1) : QColor(Qt::white));
}

void CImageCanvas::resizeEvent(QResizeEvent*)
{
    QWidget* control = m_lead.View().GetWindow();
    if (!control)
        return;
    if (!HasPicture()) {
        control->setGeometry(rect());
        return;
    }
    // View mode lays out only on request, and a new canvas size calls for a new fit.
    m_bRelayout = true;
    // The zoom stays the same, so the anchor serves only to keep the scroll position: at scroll
    // 100 the point (1, 1) lies at 101 and the new origin is -100. Without it each resize would
    // jump to the top left.
    ApplyZoom(true, QPoint(1, 1), m_nZoom);
}

// False leaves the event for the control to scroll with. Zoom that makes the picture exactly as
// large as the canvas still counts as whole.
bool CImageCanvas::WheelSteps(QWheelEvent* event)
{
    // A picture shown whole has nothing to scroll: the wheel steps through the
    // items instead, as in view mode, where the picture is always shown whole.
    const int W = int(m_lead.PictureWidth()), H = int(m_lead.PictureHeight());
    const bool whole = InViewMode() || !HasPicture()
        || (ScaledSide(W, m_nZoom) <= width() && ScaledSide(H, m_nZoom) <= height());
    if (!whole || !m_host)
        return false;
    const int delta = event->angleDelta().y();
    // One event is one item, however large its delta. A purely sideways turn has no vertical
    // delta: it is accepted but steps nowhere.
    if (delta != 0)
        m_host->StepItem(delta < 0 ? 1 : -1);
    event->accept();
    return true;
}

void CImageCanvas::mouseMoveEvent(QMouseEvent* event)
{
    CheckFullScreenBar(event->globalPosition().toPoint());
    QWidget::mouseMoveEvent(event);
}

void CImageCanvas::wheelEvent(QWheelEvent* event)
{
    if (WheelSteps(event))
        return;
    // The wheel was turned beside the picture; passing the event on lets the picture scroll as if
    // the mouse were over it.
    if (QWidget* control = m_lead.View().GetWindow())
        QApplication::sendEvent(control, event);
}

// True ends the event here, false lets the control handle it as well.
bool CImageCanvas::eventFilter(QObject* watched, QEvent* event)
{
    QWidget* control = m_lead.View().GetWindow();
    if (watched != control)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Wheel:
        return WheelSteps(static_cast<QWheelEvent*>(event));
    case QEvent::Paint: {
        // The picture first, then what lies over it: annotations, the band of a
        // region, the stroke being drawn.
        static_cast<QObject*>(control)->event(event);
        QPainter p(control);
        PaintOverlay(p, static_cast<QPaintEvent*>(event)->rect());
        // Letting the event go on would paint the picture a second time, over the overlay.
        return true;
    }
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // While a text is edited both keys belong to the text and must not delete the annotation
        // around it.
        if (m_annotations->SelectedAnnotation() && !m_annotations->IsTextEditing()
            && (key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace)) {
            m_annotations->OnAnnotationCommand(ID_ANN_DELETE);
            return true;
        }
        return false;
    }
    case QEvent::Leave:
        // A selected annotation lets go once the mouse leaves the picture,
        // unless a button holds it or its own menu took the mouse.
        if (const CAnnWnd* a = m_annotations->SelectedAnnotation();
            a && !a->m_bPressed && !QApplication::activePopupWidget())
            m_annotations->DeselectAnnotation();
        return false;
    default:
        return QWidget::eventFilter(watched, event);
    }
}
