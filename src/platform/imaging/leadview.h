#pragma once
// The window of an imaging control: where and how large the control's picture
// is shown, the scroll bars over a display rectangle larger than the window, the
// transition with which a new picture appears, the shapes drawn on the window
// rather than into the picture, and the mouse. The control's picture operations
// need none of it; a control without a window keeps these settings for the
// window it may get later.
#include <QPointer>
#include <QRectF>
#include <array>
#include <functional>
#include <vector>

class CLead;
class QRect;
class QWidget;

namespace orrinda::imaging {
class LeadWindow;
} // namespace orrinda::imaging

// The paint effect that shows a picture at once.
enum : short { IMG_EFFECT_NONE = 1000 };

class CLeadView
{
public:
    explicit CLeadView(const CLead& control);
    ~CLeadView();
    CLeadView(const CLeadView&) = delete;
    CLeadView& operator=(const CLeadView&) = delete;

    // Creates the window as a child of parent (a top-level window without one).
    bool CreateControlWindow(QWidget* parent, int id, const QRect& rect, bool visible);
    void DestroyWindow();
    QWidget* GetWindow() const;
    int GetDlgCtrlID() const { return m_id; }

    bool AutoRepaint() const { return m_autoRepaint; }
    void SetAutoRepaint(bool on);
    bool ScrollBars() const { return m_scrollBars; }
    // With scroll bars on, a display rectangle larger than the window gets bars;
    // the picture is then drawn shifted by their positions, which start at the
    // display rectangle's own offset.
    void SetScrollBars(bool on);
    int HorzScrollPos() const;
    int VertScrollPos() const;
    void SetScrollPos(int x, int y);
    // Where and at which size the whole picture is drawn, in window pixels; an
    // empty rectangle draws it at its own size at (0, 0).
    void SetDisplayRect(float left, float top, float width, float height);
    void SetDisplayClipRect(float left, float top, float width, float height);
    QRectF DisplayRect() const { return m_displayRect; }
    QRectF DisplayClipRect() const { return m_clipRect; }
    float DisplayLeft() const { return float(m_displayRect.left()); }
    float DisplayTop() const { return float(m_displayRect.top()); }
    float DisplayWidth() const { return float(m_displayRect.width()); }
    float DisplayHeight() const { return float(m_displayRect.height()); }
    // The transition with which the window shows the picture at its next repaint
    // (IMG_EFFECT_NONE: at once): wipes 2000 to 2003, 3000 and 3001, scrolls 7000
    // and 7001. The grain is the band in pixels uncovered per step, the delay the
    // milliseconds between steps, the passes the number of interleaved sweeps.
    short PaintEffect() const { return m_paintEffect; }
    // Whether a transition is being shown.
    bool EffectRunning() const;
    void SetPaintEffect(short code) { m_paintEffect = code; }
    void SetEffectGrain(short v) { m_effectGrain = v; }
    void SetEffectDelay(short v) { m_effectDelay = v; }
    void SetEffectMaxPass(short v) { m_effectMaxPass = v; }
    void SetEffectValue(int index, qint32 v);
    short EffectGrain() const { return m_effectGrain; }
    short EffectDelay() const { return m_effectDelay; }
    short EffectMaxPass() const { return m_effectMaxPass; }
    qint32 EffectValue(int index) const;
    // Repaints at once, with the paint effect.
    void ForceRepaint();
    // What the control tells its window: the picture or something drawn over it
    // changed. With auto repaint on the window is updated (with the paint effect
    // when it shows a picture).
    void Changed();

    // A shape drawn on the window over the picture (picture coordinates), kept
    // until the control takes another picture.
    struct Overlay {
        int kind; // 0 line, 1 ellipse, 2 rectangle
        QRectF rect;
        quint32 pen, fill;
        short penWidth, penStyle, fillStyle;
    };
    void AddOverlay(const Overlay& shape);
    void ClearOverlay();

    // Mouse events of the window: button (1 left, 2 right, 4 middle), shift state
    // (1 Shift, 2 Ctrl, 4 Alt) and the position in window pixels.
    std::function<void(short button, short shift, float x, float y)> OnMouseDown;
    std::function<void(short button, short shift, float x, float y)> OnMouseMove;
    std::function<void(short button, short shift, float x, float y)> OnMouseUp;
    std::function<void()> OnDblClick;

private:
    friend class orrinda::imaging::LeadWindow;
    orrinda::imaging::LeadWindow* window() const;

    const CLead& m_control;
    int m_id = 0;
    QPointer<QWidget> m_window; // owned by its parent window when it has one
    bool m_autoRepaint = true;
    bool m_scrollBars = true;
    QRectF m_displayRect;
    QRectF m_clipRect;
    short m_paintEffect = IMG_EFFECT_NONE;
    short m_effectGrain = 1, m_effectDelay = 0, m_effectMaxPass = 1;
    std::array<qint32, 4> m_effectValues{};
    std::vector<Overlay> m_overlay;
};
