/*
 * Breaks the text into lines on every paint for the current width and font, so no layout is stored
 * that a resize could make stale. Painting and callers both use Lines, so they see the same
 * breaks.
 */
#include "shell/controls/colorstatic.h"

#include "shell/controls/labellayout.h"

#include <QPainter>

CColorStatic::CColorStatic(QWidget* parent)
    : QWidget(parent)
{
}

void CColorStatic::setText(const QString& text)
{
    m_text = text;
    update();
}

QStringList CColorStatic::Lines() const
{
    return LayOutLabelLines(m_text, fontMetrics(), width(), LabelBreaks::DoubleLineFeed);
}

void CColorStatic::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    p.setFont(font());
    p.setPen(palette().color(QPalette::ButtonText));
    const int lineHeight = fontMetrics().height();
    int y = 0;
    for (const QString& line : Lines()) {
        p.drawText(
            QRect(0, y, width(), lineHeight), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, line);
        // Lines stack from the top at the font's height, and those below the bottom edge are
        // clipped.
        y += lineHeight;
    }
}
