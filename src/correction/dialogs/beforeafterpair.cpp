/*
 * Shows a picture before and after a correction in two panes that keep the same zoom and scroll
 * position. Loading a picture fits it to the panes and records the fitted size and rectangles,
 * which each later zoom step builds on, so fitting has to come first. Zoom buttons go through one
 * rendering method; drags and scroll bars move both displays together. While the code itself moves
 * the displays, a flag keeps the scroll bars' signals from being taken for the user's.
 */
#include "correction/dialogs/beforeafterpair.h"

#include "platform/imaging/leadex.h"
#include "platform/ui/dialogbase.h"
#include "store/desktop/desktopmanager.h"
#include "store/files/itempath.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <cmath>

namespace {

// Taken off each side of a group box: a box 300 wide leaves an area 270 wide.
constexpr int kInset = 15;
// Must stay in rising order, as zooming in takes the first larger step and zooming out searches
// from the end. The first and last values are also the limits the zoom handlers test.
constexpr double kSteps[] = {0.25, 0.5, 0.75, 1.0};

// The part of the control's window the picture shows in, without its bars.
QSize ClientSize(const CLeadEx& control)
{
    QWidget* w = control.View().GetWindow();
    if (!w)
        return {};
    QSize size = w->size();
    for (const QScrollBar* bar : w->findChildren<QScrollBar*>()) {
        // A hidden bar takes no room: a 400 x 300 window with only a 16-pixel vertical bar showing
        // leaves 384 x 300.
        if (!bar->isVisible())
            continue;
        if (bar->orientation() == Qt::Vertical)
            size.rwidth() -= bar->width();
        else
            size.rheight() -= bar->height();
    }
    return size;
}

bool BarVisible(const CLeadEx& control, Qt::Orientation orientation)
{
    QWidget* w = control.View().GetWindow();
    if (!w)
        return false;
    for (const QScrollBar* bar : w->findChildren<QScrollBar*>())
        if (bar->orientation() == orientation && bar->isVisible())
            return true;
    return false;
}

// Clip and display rectangle are kept equal. Left and top are zero or negative when the picture is
// scrolled: -120 hides its first 120 columns.
void SetRects(CLeadEx& control, double left, double top, double width, double height)
{
    control.View().SetDisplayClipRect(float(left), float(top), float(width), float(height));
    control.View().SetDisplayRect(float(left), float(top), float(width), float(height));
}

} // namespace

CBeforeAfterPair::CBeforeAfterPair(QWidget* parent, QSize paneSize, bool sideBySide)
    : QWidget(parent)
    , m_beforeBox(new QGroupBox(QStringLiteral("処理前"), this))
    , m_afterBox(new QGroupBox(QStringLiteral("処理後"), this))
    , m_before(std::make_unique<CLeadEx>())
    , m_after(std::make_unique<CLeadEx>())
{
    CDialogBase::SetDlgCtrlID(m_beforeBox, IDC_BEFORE_GROUP);
    CDialogBase::SetDlgCtrlID(m_afterBox, IDC_AFTER_GROUP);
    const struct {
        int id;
        const char16_t* text;
        void (CBeforeAfterPair::*slot)();
    } buttons[] = {{IDC_ZOOM_IN, u"+", &CBeforeAfterPair::OnZoomIn},
        {IDC_ZOOM_OUT, u"-", &CBeforeAfterPair::OnZoomOut},
        {IDC_ZOOM_100, u"100%表示", &CBeforeAfterPair::OnZoom100},
        {IDC_ZOOM_FIT, u"フィット表示", &CBeforeAfterPair::OnZoomFit}};
    int x = 0;
    for (const auto& b : buttons) {
        auto* button = new QPushButton(QString::fromUtf16(b.text), this);
        CDialogBase::SetDlgCtrlID(button, b.id);
        // Keeps Enter in the surrounding dialog from pressing a zoom button.
        button->setAutoDefault(false);
        const int width = std::max(32, button->sizeHint().width());
        button->setGeometry(x, 0, width, 26);
        x += width + 4;
        connect(button, &QPushButton::clicked, this, b.slot);
    }
    m_beforeBox->setGeometry(0, 32, paneSize.width(), paneSize.height());
    if (sideBySide) {
        m_afterBox->setGeometry(paneSize.width() + 8, 32, paneSize.width(), paneSize.height());
        // The button row may be wider than the panes and then sets the width. Panes of 300 x 200
        // give 608 x 232 side by side, or 300 x 440 stacked, if the buttons fit.
        setFixedSize(std::max(2 * paneSize.width() + 8, x), 32 + paneSize.height());
    } else {
        m_afterBox->setGeometry(0, 32 + paneSize.height() + 8, paneSize.width(), paneSize.height());
        setFixedSize(std::max(paneSize.width(), x), 32 + 2 * paneSize.height() + 8);
    }

    for (CLeadEx* control : {m_before.get(), m_after.get()}) {
        QGroupBox* box = control == m_before.get() ? m_beforeBox : m_afterBox;
        const int id = control == m_before.get() ? IDC_BEFORE : IDC_AFTER;
        control->View().CreateControlWindow(
            this, id, box->geometry().adjusted(kInset, kInset, -kInset, -kInset), true);
        CDialogBase::SetDlgCtrlID(control->View().GetWindow(), id);
        // The control is a sibling of the group box, not its child, and must lie above it to be
        // seen.
        control->View().GetWindow()->raise();
        control->View().SetScrollBars(false);
        // The captured control is owned by this pair, so the pointer holds as long as the handler
        // does.
        control->View().OnMouseDown
            = [this, control](short button, short, float mx, float my) { OnPress(*control, button, mx, my); };
        control->View().OnMouseMove
            = [this, control](short, short, float mx, float my) { OnMove(*control, mx, my); };
        control->View().OnMouseUp = [this](short button, short, float, float) { OnRelease(button); };
        for (QScrollBar* bar : control->View().GetWindow()->findChildren<QScrollBar*>())
            connect(bar, &QScrollBar::valueChanged, this, [this, control] { OnScrolled(*control); });
    }
}

// Defined here, where CLeadEx is a complete type, as the unique_ptr members need for deleting it.
CBeforeAfterPair::~CBeforeAfterPair() = default;

QPushButton* CBeforeAfterPair::ZoomButton(int id) const
{
    // Searches by object name, the id in decimal. UpdateZoomButtons uses the result directly, so
    // each zoom button must carry that name.
    return findChild<QPushButton*>(QString::number(id));
}

bool CBeforeAfterPair::LoadCurrentPicture(const std::vector<quint32>& workItems)
{
    // Both panes are emptied first, so a failure below doesn't leave the previous picture
    // standing.
    m_before->SetPictureHandle(0);
    m_after->SetPictureHandle(0);
    if (m_nCurrentIndex < 0 || size_t(m_nCurrentIndex) >= workItems.size())
        return false;
    ItemData item;
    QString folder;
    if (!g_DesktopManager.GetItemFolder(qint32(workItems[size_t(m_nCurrentIndex)]), &item, &folder, false))
        return false;
    const QString path = ItemFilePath(folder, item);
    if (!QFileInfo(path).isFile())
        return false;
    (void)m_before->LoadImageGuarded(path, 0, 1, 1, 1);
    // The load's result is not used: a file that can't be decoded is handled by its zero size in
    // the fitting. True therefore means that the file was found, not that it shows.
    FitLoadedPicture();
    return true;
}

void CBeforeAfterPair::ShowPicture(qint32 handle)
{
    // The after pane gets its picture again from the before pane during the fitting.
    m_after->SetPictureHandle(0);
    m_before->SetPictureHandle(handle);
    FitLoadedPicture();
}

void CBeforeAfterPair::FitLoadedPicture()
{
    const QRect beforeArea = m_beforeBox->geometry().adjusted(kInset, kInset, -kInset, -kInset);
    const QRect afterArea = m_afterBox->geometry().adjusted(kInset, kInset, -kInset, -kInset);
    const double pw = beforeArea.width(), ph = beforeArea.height();
    m_fPictureWidth = m_before->PictureWidth();
    m_fPictureHeight = m_before->PictureHeight();
    m_fReferenceWidth = m_fPictureWidth;
    m_bHScroll = m_bVScroll = false;
    m_bFitDisplay = true;
    if (m_fPictureWidth <= 0 || m_fPictureHeight <= 0) {
        // A file that could not be decoded: empty panes, and nothing to scale.
        m_fFitZoom = m_fZoom = m_fPrevZoom = 1.0;
        m_fFitWidth = m_fFitHeight = 0;
        m_rcBefore = beforeArea;
        m_rcAfter = afterArea;
        UpdateZoomButtons(m_fZoom);
        return;
    }
    // Pictures are shrunk to fit but never enlarged. In a 400 x 300 area a 1600 x 900 picture
    // gives 0.25 and 0.33; the smaller one wins, and the fitted size is 400 x 225.
    const double sx = pw < m_fPictureWidth ? pw / m_fPictureWidth : 1.0;
    const double sy = ph < m_fPictureHeight ? ph / m_fPictureHeight : 1.0;
    m_fFitZoom = std::min(sx, sy);
    m_fZoom = m_fPrevZoom = m_fFitZoom;
    m_fFitWidth = m_fFitZoom * m_fPictureWidth;
    m_fFitHeight = m_fFitZoom * m_fPictureHeight;

    // Shrinks the control's window to the fitted picture and centres it: 225 rows in an area of
    // 300 start 37 below its top. The rectangle returned is the base for PlaceControls.
    auto place = [this](CLeadEx& control, const QRect& area) {
        control.View().SetScrollBars(false);
        const QRect r(int((area.width() - m_fFitWidth) * 0.5) + area.left(),
            int((area.height() - m_fFitHeight) * 0.5) + area.top(), int(m_fFitWidth), int(m_fFitHeight));
        control.View().GetWindow()->setGeometry(r);
        SetRects(control, 0, 0, m_fFitWidth, m_fFitHeight);
        control.View().GetWindow()->unsetCursor();
        return r;
    };
    m_rcBefore = place(*m_before, beforeArea);
    // Both panes start from the same picture, so one fitted size and one set of offsets serve
    // both.
    m_after->SetPictureHandle(m_before->PictureHandle());
    m_rcAfter = place(*m_after, afterArea);
    UpdateZoomButtons(m_fZoom);
}

void CBeforeAfterPair::PlaceControls(double sw, double sh, double w, double h)
{
    // sw and sh are the scaled picture's size, w and h the window's. A picture smaller than the
    // fitted rectangle is centred in it: 300 in 400 moves the window 50 to the right, in both
    // panes alike.
    const double rw = m_rcBefore.width(), rh = m_rcBefore.height();
    const double ox = sw <= rw ? (rw - sw) * 0.5 : 0;
    const double oy = sh <= rh ? (rh - sh) * 0.5 : 0;
    m_before->View().GetWindow()->setGeometry(
        int(m_rcBefore.left() + ox), int(m_rcBefore.top() + oy), int(w), int(h));
    m_after->View().GetWindow()->setGeometry(
        int(m_rcAfter.left() + ox), int(m_rcAfter.top() + oy), int(w), int(h));
}

void CBeforeAfterPair::RenderZoom(double zoom)
{
    if (m_fPictureWidth <= 0 || m_fPictureHeight <= 0)
        return;
    // Changing the bars and rectangles can fire the bars' signals; without the flag OnScrolled
    // would write back a half-updated position.
    m_bSyncing = true;
    const double sw = zoom * m_fPictureWidth, sh = zoom * m_fPictureHeight;
    // At or below the fitted size nothing has to scroll, so the windows shrink to the picture and
    // the bars go.
    if (sw <= m_fFitWidth && sh <= m_fFitHeight) {
        m_bHScroll = m_bVScroll = false;
        for (CLeadEx* c : {m_before.get(), m_after.get()}) {
            c->View().SetScrollBars(false);
            c->View().GetWindow()->unsetCursor();
        }
        PlaceControls(sw, sh, sw, sh);
        SetRects(*m_before, 0, 0, sw, sh);
        SetRects(*m_after, 0, 0, sw, sh);
        m_fPrevZoom = zoom;
        m_bSyncing = false;
        return;
    }
    const bool wasH = m_bHScroll, wasV = m_bVScroll;
    m_bHScroll = sw > m_fFitWidth;
    m_bVScroll = sh > m_fFitHeight;
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const double vw = m_fFitWidth - (m_bHScroll ? bar : 0);
    const double vh = m_fFitHeight - (m_bVScroll ? bar : 0);
    // The view keeps its centre when it was scrolled already; otherwise the
    // picture's centre comes to the view's.
    double x = wasH ? zoom / m_fPrevZoom * (vw * 0.5 - m_before->View().DisplayLeft()) - vw * 0.5
                    : (sw - vw) * 0.5;
    // Works with positive offsets, while the display position is negative. Going from 0.5 to 1.0
    // with a view 200 high and a top of -100, the centre is at 200, moves to 400, and the new
    // offset is 300. m_fPrevZoom must still hold the old zoom here.
    double y
        = wasV ? zoom / m_fPrevZoom * (vh * 0.5 - m_before->View().DisplayTop()) - vh * 0.5 : (sh - vh) * 0.5;
    // Keeps the view inside the picture. Zero is applied last, so it wins if the picture is
    // smaller than the view.
    x = std::max(0.0, std::min(x, sw - vw));
    y = std::max(0.0, std::min(y, sh - vh));
    for (CLeadEx* c : {m_before.get(), m_after.get()}) {
        c->View().SetScrollBars(true);
        c->View().GetWindow()->setCursor(Qt::OpenHandCursor);
    }
    PlaceControls(sw, sh, m_fFitWidth, m_fFitHeight);
    SetRects(*m_before, -x, -y, sw, sh);
    SetRects(*m_after, -x, -y, sw, sh);
    m_fPrevZoom = zoom;
    m_bSyncing = false;
}

void CBeforeAfterPair::UpdateZoomButtons(double zoom)
{
    if (m_bCalendarView && disableSaveAs)
        disableSaveAs();
    QPushButton* in = ZoomButton(IDC_ZOOM_IN);
    QPushButton* out = ZoomButton(IDC_ZOOM_OUT);
    QPushButton* full = ZoomButton(IDC_ZOOM_100);
    QPushButton* fit = ZoomButton(IDC_ZOOM_FIT);
    // The enabling mirrors the early returns of the zoom handlers. A large picture fitted at 0.1
    // can be zoomed in or shown at 100%, but not zoomed out.
    const bool below = zoom < 1.0;
    full->setEnabled(below);
    in->setEnabled(below);
    out->setEnabled(zoom > 0.25);
    fit->setEnabled(!m_bFitDisplay);
    // True as soon as one of the four buttons is disabled, which may be the one just clicked and
    // holding the focus.
    if (!(zoom > 0.25 && zoom < 1.0 && !m_bFitDisplay) && focusOverwrite)
        focusOverwrite();
}

void CBeforeAfterPair::OnZoomIn()
{
    if (m_fZoom >= 1.0)
        return;
    // The fitted zoom may lie between the steps: from 0.4 the next one is 0.5.
    for (const double step : kSteps)
        if (step > m_fZoom) {
            m_fZoom = step;
            break;
        }
    m_bFitDisplay = false;
    RenderZoom(m_fZoom);
    UpdateZoomButtons(m_fZoom);
}

void CBeforeAfterPair::OnZoomOut()
{
    if (m_fZoom <= 0.25)
        return;
    // Searched from the largest step down, so 0.6 goes to 0.5 and not to 0.25.
    for (auto it = std::rbegin(kSteps); it != std::rend(kSteps); ++it)
        if (*it < m_fZoom) {
            m_fZoom = *it;
            break;
        }
    m_bFitDisplay = false;
    RenderZoom(m_fZoom);
    UpdateZoomButtons(m_fZoom);
}

void CBeforeAfterPair::OnZoom100()
{
    // An exact comparison is enough, since full size is assigned as the literal 1.0 and not summed
    // up from steps.
    if (m_fZoom == 1.0)
        return;
    m_fZoom = 1.0;
    m_bFitDisplay = false;
    RenderZoom(m_fZoom);
    UpdateZoomButtons(m_fZoom);
}

void CBeforeAfterPair::OnZoomFit()
{
    if (m_bFitDisplay)
        return;
    // Back at the fitted zoom, RenderZoom takes its branch without scroll bars.
    m_fZoom = m_fFitZoom;
    m_bFitDisplay = true;
    RenderZoom(m_fZoom);
    UpdateZoomButtons(m_fZoom);
}

void CBeforeAfterPair::OnPress(CLeadEx& control, short button, float x, float y)
{
    if (!m_bHScroll && !m_bVScroll)
        return;
    if (button != 1)
        return;
    m_bDragging = true;
    // The start of the drag is kept whole, and each move is measured from it, so rounding to whole
    // pixels doesn't add up along the way.
    m_pressPoint = QPointF(x, y);
    m_nDragLeft = int(control.View().DisplayLeft());
    m_nDragTop = int(control.View().DisplayTop());
    m_nDragWidth = int(control.View().DisplayWidth());
    m_nDragHeight = int(control.View().DisplayHeight());
}

void CBeforeAfterPair::OnMove(CLeadEx& control, float x, float y)
{
    if ((!m_bHScroll && !m_bVScroll) || !m_bDragging)
        return;
    int left = m_nDragLeft + int(x - m_pressPoint.x());
    int top = m_nDragTop + int(y - m_pressPoint.y());
    const QSize client = ClientSize(*m_before);
    // Stops the drag at the picture's edges. With 400 visible of 1000, a left of -700 would bare
    // 100 columns and becomes -600. The test for a positive value follows, so a picture narrower
    // than the view ends at 0.
    if (left < 0 && left + m_nDragWidth < client.width())
        left = client.width() - m_nDragWidth;
    if (left > 0)
        left = 0;
    if (top < 0 && top + m_nDragHeight < client.height())
        top = client.height() - m_nDragHeight;
    if (top > 0)
        top = 0;
    // A drag held against an edge changes nothing and needs no repaint.
    if (left == int(control.View().DisplayLeft()) && top == int(control.View().DisplayTop()))
        return;
    m_bSyncing = true;
    for (CLeadEx* c : {m_before.get(), m_after.get()}) {
        // Repainting waits until both rectangles are set, so no state between them is drawn.
        c->View().SetAutoRepaint(false);
        SetRects(*c, left, top, m_nDragWidth, m_nDragHeight);
        c->View().SetAutoRepaint(true);
    }
    m_bSyncing = false;
}

void CBeforeAfterPair::OnRelease(short button)
{
    if ((!m_bHScroll && !m_bVScroll) || button != 1)
        return;
    m_bDragging = false;
}

void CBeforeAfterPair::OnScrolled(CLeadEx& control)
{
    // Only scrolling by the user goes further; changes made under the flag have already reached
    // both panes.
    if (m_bSyncing)
        return;
    // A bar counts upwards from zero while the display moves to the negative side: position 120
    // means a left of -120. Without a visible bar the current display position is kept.
    const double left = BarVisible(control, Qt::Horizontal) ? -control.View().HorzScrollPos()
                                                            : control.View().DisplayLeft();
    const double top
        = BarVisible(control, Qt::Vertical) ? -control.View().VertScrollPos() : control.View().DisplayTop();
    m_bSyncing = true;
    const double w = control.View().DisplayWidth(), h = control.View().DisplayHeight();
    // The scrolled control is set as well, so both hold exactly the same rectangle.
    SetRects(*m_before, left, top, w, h);
    SetRects(*m_after, left, top, w, h);
    m_bSyncing = false;
}
