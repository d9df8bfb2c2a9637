// The window of an imaging control and its display properties.
#include "platform/imaging/leadview.h"

#include "platform/imaging/colorref.h"
#include "platform/imaging/lead.h"
#include "platform/imaging/leadwindow_p.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace orrinda::imaging {

namespace {
short buttonsOf(Qt::MouseButtons b)
{
    return short(
        ((b & Qt::LeftButton) ? 1 : 0) | ((b & Qt::RightButton) ? 2 : 0) | ((b & Qt::MiddleButton) ? 4 : 0));
}

short shiftOf(Qt::KeyboardModifiers m)
{
    return short(((m & Qt::ShiftModifier) ? 1 : 0) | ((m & Qt::ControlModifier) ? 2 : 0)
        | ((m & Qt::AltModifier) ? 4 : 0));
}

int bandCount(short effect, int grain, QSize area)
{
    const int g = std::max(1, grain);
    switch (effect) {
    case 2000:
    case 2001:
    case 7000:
    case 7001:
        return (area.width() + g - 1) / g;
    case 2002:
    case 2003:
        return (area.height() + g - 1) / g;
    case 3000:
    case 3001:
        return (area.width() / 2 + g) / g;
    default:
        return 0;
    }
}

// Band i of a sweep, counted from where the effect starts.
QRegion band(short effect, int grain, QSize area, int i)
{
    const int g = std::max(1, grain);
    const int w = area.width(), h = area.height();
    switch (effect) {
    case 2000:
        return QRegion(i * g, 0, g, h);
    case 2001:
        return QRegion(w - (i + 1) * g, 0, g, h);
    case 2002:
        return QRegion(0, i * g, w, g);
    case 2003:
        return QRegion(0, h - (i + 1) * g, w, g);
    case 3000:
        return QRegion(i * g, 0, g, h) + QRegion(w - (i + 1) * g, 0, g, h);
    case 3001: {
        const int c = w / 2;
        return QRegion(c - (i + 1) * g, 0, g, h) + QRegion(c + i * g, 0, g, h);
    }
    default:
        return QRegion();
    }
}
} // namespace

bool IsKnownTransition(short effect)
{
    switch (effect) {
    case 2000:
    case 2001:
    case 2002:
    case 2003:
    case 3000:
    case 3001:
    case 7000:
    case 7001:
        return true;
    default:
        return false;
    }
}

int TransitionSteps(short effect, int grain, int, QSize area)
{
    if (!IsKnownTransition(effect) || area.isEmpty())
        return 0;
    return bandCount(effect, grain, area);
}

QRegion TransitionRegion(short effect, int grain, int passes, QSize area, int step)
{
    const QRegion all(QRect(QPoint(0, 0), area));
    const int n = TransitionSteps(effect, grain, passes, area);
    if (n == 0 || step >= n)
        return all;
    if (step <= 0)
        return QRegion();
    const int g = std::max(1, grain);
    if (effect == 7000)
        return QRegion(0, 0, std::min(area.width(), step * g), area.height());
    if (effect == 7001) {
        const int q = std::min(area.width(), step * g);
        return QRegion(area.width() - q, 0, q, area.height());
    }
    // Interleaved sweeps: pass k shows the bands k, k + p, k + 2p ... in turn.
    const int p = std::clamp(passes, 1, n);
    QRegion shown;
    int done = 0;
    for (int k = 0; k < p && done < step; ++k)
        for (int j = k; j < n && done < step; j += p, ++done)
            shown += band(effect, grain, area, j);
    return shown & all;
}

int TransitionShift(short effect, int grain, QSize area, int step)
{
    const int n = TransitionSteps(effect, grain, 1, area);
    if (n == 0 || step >= n || (effect != 7000 && effect != 7001))
        return 0;
    const int q = std::min(area.width(), std::max(0, step) * std::max(1, grain));
    return effect == 7000 ? -(area.width() - q) : area.width() - q;
}

LeadWindow::LeadWindow(CLeadView* view, QWidget* parent)
    : QWidget(parent)
    , m_view(view)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    m_hbar = new QScrollBar(Qt::Horizontal, this);
    m_vbar = new QScrollBar(Qt::Vertical, this);
    m_hbar->hide();
    m_vbar->hide();
    // A move of a bar shows another part of the picture: only that part is drawn.
    connect(m_hbar, &QScrollBar::valueChanged, this, [this] { update(viewRect()); });
    connect(m_vbar, &QScrollBar::valueChanged, this, [this] { update(viewRect()); });
    connect(&m_timer, &QTimer::timeout, this, &LeadWindow::transitionTick);
}

void LeadWindow::detach()
{
    m_view = nullptr;
    m_timer.stop();
}

QRect LeadWindow::viewRect() const
{
    return QRect(0, 0, width() - (m_vbar->isVisible() ? m_vbar->width() : 0),
        height() - (m_hbar->isVisible() ? m_hbar->height() : 0));
}

int LeadWindow::scrollX() const
{
    return m_hbar->isVisible() ? m_hbar->value() : 0;
}

int LeadWindow::scrollY() const
{
    return m_vbar->isVisible() ? m_vbar->value() : 0;
}

void LeadWindow::setScroll(int x, int y)
{
    m_hbar->setValue(x);
    m_vbar->setValue(y);
}

void LeadWindow::updateScrollBars()
{
    if (!m_view)
        return;
    const QRectF d = m_view->m_displayRect;
    const bool on = m_view->m_scrollBars && !d.isEmpty();
    const int barW = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // A bar in one direction narrows the other: decide both together.
    bool needH = on && d.width() > width();
    bool needV = on && d.height() > height();
    if (on && needH && !needV)
        needV = d.height() > height() - barW;
    if (on && needV && !needH)
        needH = d.width() > width() - barW;
    const int viewW = width() - (needV ? barW : 0);
    const int viewH = height() - (needH ? barW : 0);
    // The display rectangle's own offset is where the bars start.
    const int wantX = int(-d.left());
    const int wantY = int(-d.top());
    m_hbar->setGeometry(0, height() - barW, viewW, barW);
    m_vbar->setGeometry(width() - barW, 0, barW, viewH);
    m_hbar->setVisible(needH);
    m_vbar->setVisible(needV);
    const QSignalBlocker bh(m_hbar), bv(m_vbar);
    m_hbar->setRange(0, needH ? std::max(0, int(std::ceil(d.width())) - viewW) : 0);
    m_hbar->setPageStep(std::max(1, viewW));
    m_hbar->setSingleStep(std::max(1, viewW / 20));
    m_vbar->setRange(0, needV ? std::max(0, int(std::ceil(d.height())) - viewH) : 0);
    m_vbar->setPageStep(std::max(1, viewH));
    m_vbar->setSingleStep(std::max(1, viewH / 20));
    m_hbar->setValue(wantX);
    m_vbar->setValue(wantY);
}

QRectF LeadWindow::shownRect() const
{
    QRectF target = m_view ? m_view->m_displayRect : QRectF();
    if (target.isEmpty() && m_view) {
        const QImage image = m_view->m_control.PictureImage();
        if (!image.isNull())
            target = QRectF(0, 0, image.width(), image.height());
    }
    if (m_hbar->isVisible())
        target.moveLeft(-m_hbar->value());
    if (m_vbar->isVisible())
        target.moveTop(-m_vbar->value());
    return target;
}

void LeadWindow::startTransition()
{
    if (!m_view)
        return;
    // The transition keeps what the window shows until each band is uncovered;
    // at a size the window has not been drawn at whole (it was just resized, as
    // when full screen ends) there is nothing to keep, and the picture shows at
    // once instead of next to undrawn parts of the window.
    if (size() != m_drawnSize) {
        m_timer.stop();
        m_steps = 0;
        return;
    }
    m_effect = m_view->m_paintEffect;
    m_grain = std::max<int>(1, m_view->m_effectGrain);
    m_passes = std::max<int>(1, m_view->m_effectMaxPass);
    m_steps = TransitionSteps(m_effect, m_grain, m_passes, viewRect().size());
    m_step = 0;
    if (m_steps == 0) {
        m_timer.stop();
        return;
    }
    m_timer.start(std::max<int>(1, m_view->m_effectDelay));
}

void LeadWindow::transitionTick()
{
    ++m_step;
    if (m_step >= m_steps)
        m_timer.stop();
    update(viewRect());
}

void LeadWindow::resizeEvent(QResizeEvent*)
{
    // A running transition ends: the resized window is drawn whole.
    m_timer.stop();
    updateScrollBars();
}

void LeadWindow::wheelEvent(QWheelEvent* e)
{
    if (m_vbar->isVisible())
        m_vbar->triggerAction(e->angleDelta().y() < 0 ? QAbstractSlider::SliderSingleStepAdd
                                                      : QAbstractSlider::SliderSingleStepSub);
    e->accept();
}

void LeadWindow::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    // With both bars shown, the square where they meet belongs to neither; an
    // opaque window has to paint it or it keeps whatever was there before.
    if (m_hbar->isVisible() && m_vbar->isVisible()) {
        const QRect corner(m_vbar->x(), m_hbar->y(), m_vbar->width(), m_hbar->height());
        if (event->rect().intersects(corner))
            p.fillRect(corner, palette().color(QPalette::Window));
    }
    QRect exposed = event->rect() & viewRect();
    if (!m_view) {
        p.fillRect(exposed, Qt::white);
        return;
    }
    const CLead& control = m_view->m_control;
    QRegion paintArea(exposed);
    int shift = 0;
    if (m_timer.isActive()) {
        // Only what the transition has uncovered is drawn; the rest keeps the
        // picture shown before.
        paintArea &= TransitionRegion(m_effect, m_grain, m_passes, viewRect().size(), m_step);
        shift = TransitionShift(m_effect, m_grain, viewRect().size(), m_step);
        if (paintArea.isEmpty())
            return;
    } else if (exposed == viewRect())
        m_drawnSize = size();
    p.setClipRegion(paintArea);
    p.fillRect(exposed, ColorOfRef(control.BackColor()));
    // Shares the picture's pixels for the paint.
    const QImage image = control.PictureImage();
    if (image.isNull())
        return;
    QRectF target = shownRect().translated(shift, 0);
    if (!m_view->m_clipRect.isEmpty()) {
        // The clip rectangle moves with the picture when it scrolls.
        const QRectF clip = m_view->m_clipRect.translated(target.topLeft() - m_view->m_displayRect.topLeft());
        p.setClipRect(clip, Qt::IntersectClip);
        exposed &= clip.toAlignedRect();
    }
    const double sx = image.width() / target.width();
    const double sy = image.height() / target.height();
    const QRect covered = exposed & target.toAlignedRect();
    const QSize reduced = target.size().toSize();
    const bool useReduced = target.width() < image.width() && target.height() < image.height()
        && qint64(reduced.width()) * reduced.height() <= 4 * qint64(width()) * height();
    if (!covered.isEmpty() && useReduced) {
        // A picture shown smaller than itself is reduced once to the display size
        // (at most a few windows' worth of pixels) and kept until it changes.
        if (m_reducedKey != image.cacheKey() || m_reduced.size() != reduced) {
            // Far reductions first take every n-th pixel down to twice the size,
            // then average: the look of a smooth reduction at a fraction of its
            // cost on a camera's picture.
            const QSize twice = reduced * 2;
            const QImage step = twice.width() < image.width() && twice.height() < image.height()
                ? image.scaled(twice, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                : image;
            m_reduced = step.scaled(reduced, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(QImage::Format_RGB32);
            m_reducedKey = image.cacheKey();
        }
        const QPoint origin = target.topLeft().toPoint();
        p.drawImage(covered.topLeft(), m_reduced, covered.translated(-origin));
    } else if (!covered.isEmpty()) {
        // The exposed part mapped back to whole source pixels: only those are
        // read and scaled, whatever the size of the display rectangle.
        const int left = std::clamp(int(std::floor((covered.left() - target.left()) * sx)), 0, image.width());
        const int top = std::clamp(int(std::floor((covered.top() - target.top()) * sy)), 0, image.height());
        const int right
            = std::clamp(int(std::ceil((covered.right() + 1 - target.left()) * sx)), left, image.width());
        const int bottom
            = std::clamp(int(std::ceil((covered.bottom() + 1 - target.top()) * sy)), top, image.height());
        const QRect source(left, top, right - left, bottom - top);
        const QRectF drawTo(
            target.left() + left / sx, target.top() + top / sy, source.width() / sx, source.height() / sy);
        p.setRenderHint(QPainter::SmoothPixmapTransform, target.width() < image.width());
        // Other formats would be converted whole by the painter: only the part
        // shown is taken.
        const QImage::Format f = image.format();
        if (f == QImage::Format_RGB32 || f == QImage::Format_ARGB32
            || f == QImage::Format_ARGB32_Premultiplied)
            p.drawImage(drawTo, image, source);
        else
            p.drawImage(drawTo, image.copy(source).convertToFormat(QImage::Format_RGB32));
    }
    auto toWindow = [&](const QRectF& r) {
        return QRectF(
            target.left() + r.left() / sx, target.top() + r.top() / sy, r.width() / sx, r.height() / sy);
    };
    for (const auto& o : m_view->m_overlay) {
        QPen pen(ColorOfRef(o.pen), o.penWidth);
        pen.setStyle(o.penStyle == IMG_PEN_NONE ? Qt::NoPen : Qt::PenStyle(std::clamp(o.penStyle + 1, 1, 5)));
        p.setPen(pen);
        p.setBrush(o.fillStyle == IMG_FILL_NONE ? QBrush() : QBrush(ColorOfRef(o.fill)));
        const QRectF r = toWindow(o.rect);
        if (o.kind == 0)
            p.drawLine(r.topLeft(), r.bottomRight());
        else if (o.kind == 1)
            p.drawEllipse(r);
        else
            p.drawRect(r);
    }
    if (control.Region().RegionFrameVisible() && control.Region().HasRegion()) {
        const QRectF region = control.Region().Rect();
        QPen pen(Qt::black, 1, Qt::DashLine);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(toWindow(region));
        pen.setColor(Qt::white);
        pen.setDashOffset(4);
        p.setPen(pen);
        p.drawRect(toWindow(region));
    }
}

void LeadWindow::mousePressEvent(QMouseEvent* e)
{
    if (m_view && m_view->OnMouseDown)
        m_view->OnMouseDown(buttonsOf(e->button()), shiftOf(e->modifiers()), float(e->position().x()),
            float(e->position().y()));
}

void LeadWindow::mouseMoveEvent(QMouseEvent* e)
{
    if (m_view && m_view->OnMouseMove)
        m_view->OnMouseMove(buttonsOf(e->buttons()), shiftOf(e->modifiers()), float(e->position().x()),
            float(e->position().y()));
}

void LeadWindow::mouseReleaseEvent(QMouseEvent* e)
{
    if (m_view && m_view->OnMouseUp)
        m_view->OnMouseUp(buttonsOf(e->button()), shiftOf(e->modifiers()), float(e->position().x()),
            float(e->position().y()));
}

void LeadWindow::mouseDoubleClickEvent(QMouseEvent*)
{
    if (m_view && m_view->OnDblClick)
        m_view->OnDblClick();
}

} // namespace orrinda::imaging

using orrinda::imaging::IsKnownTransition;
using orrinda::imaging::LeadWindow;

CLeadView::CLeadView(const CLead& control)
    : m_control(control)
{
}

CLeadView::~CLeadView()
{
    DestroyWindow();
}

LeadWindow* CLeadView::window() const
{
    return static_cast<LeadWindow*>(m_window.data());
}

bool CLeadView::CreateControlWindow(QWidget* parent, int id, const QRect& rect, bool visible)
{
    DestroyWindow();
    auto* created = new LeadWindow(this, parent);
    m_window = created;
    m_id = id;
    created->setGeometry(rect);
    created->setVisible(visible);
    return true;
}

void CLeadView::DestroyWindow()
{
    if (!m_window)
        return;
    window()->detach();
    // After the application has ended (a control of static lifetime) the window
    // system is gone: the window is left to the process's end.
    if (QCoreApplication::instance())
        delete m_window.data();
    m_window = nullptr;
}

QWidget* CLeadView::GetWindow() const
{
    return m_window;
}

void CLeadView::SetAutoRepaint(bool on)
{
    m_autoRepaint = on;
    if (on)
        Changed();
}

void CLeadView::SetDisplayRect(float left, float top, float width, float height)
{
    m_displayRect = QRectF(left, top, width, height);
    if (m_window)
        window()->updateScrollBars();
    Changed();
}

void CLeadView::SetScrollBars(bool on)
{
    m_scrollBars = on;
    if (m_window)
        window()->updateScrollBars();
}

int CLeadView::HorzScrollPos() const
{
    return m_window ? window()->scrollX() : 0;
}

int CLeadView::VertScrollPos() const
{
    return m_window ? window()->scrollY() : 0;
}

void CLeadView::SetScrollPos(int x, int y)
{
    if (m_window)
        window()->setScroll(x, y);
}

bool CLeadView::EffectRunning() const
{
    return m_window && window()->transitionRunning();
}

void CLeadView::SetDisplayClipRect(float left, float top, float width, float height)
{
    m_clipRect = QRectF(left, top, width, height);
    Changed();
}

void CLeadView::SetEffectValue(int index, qint32 v)
{
    if (index >= 0 && index < int(m_effectValues.size()))
        m_effectValues[size_t(index)] = v;
}

qint32 CLeadView::EffectValue(int index) const
{
    return index >= 0 && index < int(m_effectValues.size()) ? m_effectValues[size_t(index)] : 0;
}

void CLeadView::ForceRepaint()
{
    if (!m_window)
        return;
    window()->startTransition();
    m_window->repaint();
}

void CLeadView::Changed()
{
    if (m_window && m_autoRepaint) {
        // A repaint of the control shows its picture with the paint effect.
        if (IsKnownTransition(m_paintEffect) && m_control.PictureHandle() != 0 && m_window->isVisible())
            window()->startTransition();
        m_window->update();
    }
}

void CLeadView::AddOverlay(const Overlay& shape)
{
    m_overlay.push_back(shape);
    Changed();
}

void CLeadView::ClearOverlay()
{
    m_overlay.clear();
}
