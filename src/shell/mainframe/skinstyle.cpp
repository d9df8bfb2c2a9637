/*
 * Adapts the Fusion style so that tool bar panels stay unpainted and tool buttons get only a thin
 * frame, or nothing. Both overrides intercept a few elements and pass the rest to the base style.
 * The frame colours are asked of the painter at each drawing, so a colour change shows at the next
 * repaint; the painter is held by reference and must outlive the style.
 */
#include "shell/mainframe/skinstyle.h"

#include "shell/mainframe/skinpainter.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

CSkinStyle::CSkinStyle(ISkinPainter& painter)
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    , m_painter(painter)
{
}

// The second pair of lines runs over the ends of the first, so the top right and bottom left
// corners take `bottomRight`. The painter belongs to the caller, hence the save and restore around
// the pen and hint changes.
void Draw3dRect(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(topLeft);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(bottomRight);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    p.restore();
}

void CSkinStyle::drawControl(
    ControlElement element, const QStyleOption* option, QPainter* p, const QWidget* widget) const
{
    if (element == CE_ToolBar)
        return; // the bar painted its gradient already
    QProxyStyle::drawControl(element, option, p, widget);
}

void CSkinStyle::drawPrimitive(
    PrimitiveElement element, const QStyleOption* option, QPainter* p, const QWidget* widget) const
{
    switch (element) {
    case PE_PanelToolBar:
        return; // the bar painted its gradient already
    case PE_PanelButtonTool: {
        const bool enabled = option->state & State_Enabled;
        const bool sunken = option->state & (State_Sunken | State_On);
        const bool hot = option->state & State_MouseOver;
        // Tested before the other states, so a disabled button gets no frame even when it is
        // checked.
        if (!enabled)
            return; // frame-less, the icon blended
        // Pressed or checked wins over hot, since a button being pressed is usually under the
        // mouse too. Swapping the two colours is what turns the raised frame into a sunken one.
        if (sunken)
            Draw3dRect(*p, option->rect.adjusted(0, 0, -1, -1), m_painter.BarShadow(), m_painter.BarLight());
        else if (hot)
            Draw3dRect(*p, option->rect.adjusted(0, 0, -1, -1), m_painter.BarLight(), m_painter.BarShadow());
        return;
    }
    default:
        QProxyStyle::drawPrimitive(element, option, p, widget);
    }
}
