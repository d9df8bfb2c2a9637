#pragma once
// Private to the imaging layer: the window of an imaging control. It paints the
// part of the control's picture that an exposure uncovers, scrolls a display
// rectangle larger than itself with its own scroll bars, plays the transition
// effect with which a new picture appears, and hands the mouse to the view's
// event handlers.
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QWidget>

class CLeadView;
class QScrollBar;

namespace orrinda::imaging {

// The transition effects a control can show a new picture with: wipes from one
// side (2000 left to right, 2001 right to left, 2002 top down, 2003 bottom up),
// from the sides to the middle (3000) and from the middle out (3001), and the
// new picture scrolled in from the left (7000) or from the right (7001).
bool IsKnownTransition(short effect);
// Steps of a transition over an area of that size: bands of `grain` pixels, in
// `passes` interleaved sweeps; 0 for no effect.
int TransitionSteps(short effect, int grain, int passes, QSize area);
// The part of the area shown after `step` steps (all of it at the last step).
QRegion TransitionRegion(short effect, int grain, int passes, QSize area, int step);
// For the scrolling effects, how far the new picture is still shifted after
// `step` steps (negative: to the left); 0 for the others.
int TransitionShift(short effect, int grain, QSize area, int step);

class LeadWindow : public QWidget
{
public:
    LeadWindow(CLeadView* view, QWidget* parent);
    void detach();

    // Shows or hides the scroll bars for the display rectangle and keeps the
    // scroll position inside the range.
    void updateScrollBars();
    int scrollX() const;
    int scrollY() const;
    void setScroll(int x, int y);
    // The part of the window the picture is shown in (without the scroll bars).
    QRect viewRect() const;

    // Starts the view's transition effect over the window; a running one
    // starts again.
    void startTransition();
    bool transitionRunning() const { return m_timer.isActive(); }
    int transitionStep() const { return m_step; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void transitionTick();
    // The display rectangle in window pixels, shifted by the scroll position.
    QRectF shownRect() const;

    CLeadView* m_view;
    QImage m_reduced; // the picture at its display size, when that is smaller
    qint64 m_reducedKey = 0;
    QScrollBar* m_hbar = nullptr;
    QScrollBar* m_vbar = nullptr;
    QTimer m_timer;
    short m_effect = 0;
    int m_grain = 1;
    int m_passes = 1;
    int m_step = 0;
    int m_steps = 0;
    // The size at which the window was last drawn whole.
    QSize m_drawnSize;
};

} // namespace orrinda::imaging
