// The window of an imaging control and the control's display properties.
#include "platform/imaging/codecs_p.h"
#include "platform/imaging/lead.h"
#include "platform/imaging/leadwindow_p.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <algorithm>

namespace orrinda::imaging {

namespace {
// Shows a control's picture in a widget and passes mouse events to the control's callbacks. The
// control creates the window and holds it in m_window; the window points back through m_control,
// which the handlers test before use. Setters of display properties store a value and call
// changed(), which schedules a repaint, and paintEvent then reads those properties afresh from the
// control.
QColor colorOf(quint32 c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

short buttonsOf(Qt::MouseButtons b)
{
    // A bit mask: left 1, right 2, middle 4, so left and right held together give 3.
    return short(
        ((b & Qt::LeftButton) ? 1 : 0) | ((b & Qt::RightButton) ? 2 : 0) | ((b & Qt::MiddleButton) ? 4 : 0));
}

short shiftOf(Qt::KeyboardModifiers m)
{
    // Also a bit mask: Shift 1, Ctrl 2, Alt 4, so Shift with Alt gives 5.
    return short(((m & Qt::ShiftModifier) ? 1 : 0) | ((m & Qt::ControlModifier) ? 2 : 0)
        | ((m & Qt::AltModifier) ? 4 : 0));
}
} // namespace

LeadWindow::LeadWindow(CLead* control, QWidget* parent)
    : QWidget(parent)
    , m_control(control)
{
    // Qt does not clear the background for such a widget, so paintEvent has to fill the whole area
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves would arrive only while a button is held down.
    setMouseTracking(true);
}

void LeadWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!m_control) {
        p.fillRect(rect(), Qt::white);
        return;
    }
    p.fillRect(rect(), colorOf(m_control->m_backColor));
    const Picture* picture = m_control->m_picture.get();
    if (!picture || picture->isNull())
        return;
    QRectF target = m_control->m_displayRect;
    // An empty display rectangle means the picture's natural size at the window's top left corner.
    if (target.isEmpty())
        target = QRectF(0, 0, picture->image.width(), picture->image.height());
    // Set after the background fill, so the clip limits the picture, shapes and frame but not the
    // background.
    if (!m_control->m_clipRect.isEmpty())
        p.setClipRect(m_control->m_clipRect);
    // Smoothing is used only when the width shrinks; enlarged pixels keep their hard edges.
    p.setRenderHint(QPainter::SmoothPixmapTransform, target.width() < picture->image.width());
    p.drawImage(target, picture->image);
    const double sx = target.width() / picture->image.width();
    const double sy = target.height() / picture->image.height();
    // Maps picture coordinates to the window. With an 800 pixel wide picture shown 400 wide from x
    // = 10, sx is 0.5 and a left edge of 100 lands at 10 + 50 = 60.
    auto toWindow = [&](const QRectF& r) {
        return QRectF(
            target.left() + r.left() * sx, target.top() + r.top() * sy, r.width() * sx, r.height() * sy);
    };
    for (const auto& o : m_control->m_overlay) {
        QPen pen(colorOf(o.pen), o.penWidth);
        // Qt numbers its line styles one higher: solid 0 becomes 1, dash-dot-dot 4 becomes 5. The
        // clamp keeps unknown styles within Qt's range.
        pen.setStyle(o.penStyle == IMG_PEN_NONE ? Qt::NoPen : Qt::PenStyle(std::clamp(o.penStyle + 1, 1, 5)));
        p.setPen(pen);
        p.setBrush(o.fillStyle == IMG_FILL_NONE ? QBrush() : QBrush(colorOf(o.fill)));
        const QRectF r = toWindow(o.rect);
        if (o.kind == 0)
            p.drawLine(r.topLeft(), r.bottomRight());
        else if (o.kind == 1)
            p.drawEllipse(r);
        else
            p.drawRect(r);
    }
    if (m_control->m_regionFrame && !m_control->m_region.isEmpty()) {
        QPen pen(Qt::black, 1, Qt::DashLine);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(toWindow(m_control->m_region));
        // The second pass shifts white dashes into the gaps of the black ones, so the frame stands
        // out on light and dark pictures alike.
        pen.setColor(Qt::white);
        pen.setDashOffset(4);
        p.setPen(pen);
        p.drawRect(toWindow(m_control->m_region));
    }
}

void LeadWindow::mousePressEvent(QMouseEvent* e)
{
    // Press and release report the one button that changed, whereas a move reports all buttons
    // held.
    if (m_control && m_control->OnMouseDown)
        m_control->OnMouseDown(buttonsOf(e->button()), shiftOf(e->modifiers()), float(e->position().x()),
            float(e->position().y()));
}

void LeadWindow::mouseMoveEvent(QMouseEvent* e)
{
    if (m_control && m_control->OnMouseMove)
        m_control->OnMouseMove(buttonsOf(e->buttons()), shiftOf(e->modifiers()), float(e->position().x()),
            float(e->position().y()));
}

void LeadWindow::mouseReleaseEvent(QMouseEvent* e)
{
    if (m_control && m_control->OnMouseUp)
        m_control->OnMouseUp(buttonsOf(e->button()), shiftOf(e->modifiers()), float(e->position().x()),
            float(e->position().y()));
}

void LeadWindow::mouseDoubleClickEvent(QMouseEvent*)
{
    if (m_control && m_control->OnDblClick)
        m_control->OnDblClick();
}

} // namespace orrinda::imaging

using orrinda::imaging::LeadWindow;

bool CLead::CreateControlWindow(QWidget* parent, int id, const QRect& rect, bool visible)
{
    // A control has one window at a time, so an earlier one goes first.
    DestroyWindow();
    auto* window = new LeadWindow(this, parent);
    m_window = window;
    m_id = id;
    window->setGeometry(rect);
    window->setVisible(visible);
    return true;
}

void CLead::DestroyWindow()
{
    if (!m_window)
        return;
    // Detaching comes first because the window may outlive this call: without an application
    // object it is not deleted.
    static_cast<LeadWindow*>(m_window.data())->detach();
    // After the application has ended (a control of static lifetime) the window
    // system is gone: the window is left to the process's end.
    if (QCoreApplication::instance())
        delete m_window.data();
    m_window = nullptr;
}

QWidget* CLead::GetWindow() const
{
    return m_window;
}

void CLead::SetAutoRepaint(bool on)
{
    m_autoRepaint = on;
    // Brings the window up to date with changes made while automatic repainting was off.
    if (on)
        changed();
}

void CLead::SetDisplayRect(float left, float top, float width, float height)
{
    m_displayRect = QRectF(left, top, width, height);
    changed();
}

void CLead::SetDisplayClipRect(float left, float top, float width, float height)
{
    m_clipRect = QRectF(left, top, width, height);
    changed();
}

void CLead::SetEffectValue(int index, qint32 v)
{
    // Indexes out of range are ignored here and read as 0 by EffectValue.
    if (index >= 0 && index < int(m_effectValues.size()))
        m_effectValues[size_t(index)] = v;
}

qint32 CLead::EffectValue(int index) const
{
    return index >= 0 && index < int(m_effectValues.size()) ? m_effectValues[size_t(index)] : 0;
}

void CLead::ForceRepaint()
{
    // Paints at once, even with automatic repainting off.
    if (m_window)
        m_window->repaint();
}

void CLead::changed()
{
    // update() only queues a paint event, so several changes in a row can share one repaint.
    if (m_window && m_autoRepaint)
        m_window->update();
}
