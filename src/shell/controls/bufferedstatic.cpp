/*
 * Lays the text out anew on every paint, draws it into a pixmap and copies that to the widget in
 * one step, so no half-drawn text is shown. setText only stores the text and schedules a repaint,
 * so several changes can share one paint.
 */
#include "shell/controls/bufferedstatic.h"

#include "shell/controls/labellayout.h"

#include <QPainter>
#include <QPixmap>

CBufferedStatic::CBufferedStatic(QWidget* parent)
    : QWidget(parent)
{
    // Every pixel is painted from the buffer: nothing needs erasing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CBufferedStatic::setText(const QString& text)
{
    m_text = text;
    update();
}

QStringList CBufferedStatic::Lines() const
{
    return LayOutLabelLines(m_text, fontMetrics(), width(), LabelBreaks::CarriageReturnLineFeed);
}

void CBufferedStatic::paintEvent(QPaintEvent*)
{
    const qreal dpr = devicePixelRatioF();
    // Sized in device pixels but drawn in logical ones: 100 x 20 at ratio 2 makes a 200 x 40
    // buffer.
    QPixmap buffer(size() * dpr);
    buffer.setDevicePixelRatio(dpr);
    buffer.fill(palette().color(QPalette::Button));
    {
        QPainter b(&buffer);
        b.setFont(font());
        b.setPen(palette().color(QPalette::ButtonText));
        const int lineHeight = fontMetrics().height();
        int y = 0;
        for (const QString& line : Lines()) {
            b.drawText(
                QRect(0, y, width(), lineHeight), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, line);
            // Lines that pass the bottom edge are clipped.
            y += lineHeight;
        }
    }
    QPainter p(this);
    p.drawPixmap(0, 0, buffer);
}
