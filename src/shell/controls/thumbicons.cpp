/*
 * Paints small vector marks with QPainter, without loading any image. Both functions save the
 * painter before they change its pen, brush and antialiasing and restore it at the end, so the
 * caller's own settings survive. Outlines are shifted by half a pixel so that one-pixel pens cover
 * whole pixels instead of blurring over two.
 */
#include "shell/controls/thumbicons.h"

#include <QPainter>
#include <QPainterPath>

void DrawThumbIcon(QPainter* painter, int iconId, const QPoint& at)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    // The centre line of a one-pixel outline: from 0.5 to 31.5 it fills exactly 32 pixels.
    const QRectF box(at.x() + 0.5, at.y() + 0.5, 31, 31);
    switch (iconId) {
    case kThumbIconNotPicture: {
        // A film frame in the corner: the item is a video or a document.
        const QRectF frame(at.x() + 18.5, at.y() + 20.5, 13, 11);
        painter->setPen(QPen(QColor(40, 40, 40), 1));
        painter->setBrush(QColor(250, 250, 250));
        painter->drawRect(frame);
        painter->setBrush(QColor(40, 40, 40));
        // Perforations at x offsets 20, 24 and 28, one row along the top edge of the frame and one
        // along the bottom.
        for (int i = 0; i < 3; ++i) {
            painter->drawRect(QRectF(at.x() + 20 + i * 4, at.y() + 21.5, 2, 1.5));
            painter->drawRect(QRectF(at.x() + 20 + i * 4, at.y() + 29, 2, 1.5));
        }
        break;
    }
    case kThumbIconEncrypted: {
        // A padlock.
        painter->setPen(QPen(QColor(120, 90, 0), 2));
        painter->setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, so this is the upper half of the
        // ellipse. Its ends, at y offset 20, meet the body drawn after it from 20.5.
        painter->drawArc(QRectF(at.x() + 19, at.y() + 14, 10, 12), 0, 180 * 16);
        painter->setPen(QPen(QColor(90, 60, 0), 1));
        painter->setBrush(QColor(230, 180, 40));
        painter->drawRect(QRectF(at.x() + 17.5, at.y() + 20.5, 14, 11));
        break;
    }
    // Any id without a case of its own ends here too, not just kThumbIconDefaultType.
    default: {
        // A sheet with a folded corner: a file of unknown type.
        QPainterPath sheet;
        sheet.moveTo(box.left() + 5, box.top() + 1);
        sheet.lineTo(box.right() - 9, box.top() + 1);
        sheet.lineTo(box.right() - 4, box.top() + 6);
        sheet.lineTo(box.right() - 4, box.bottom() - 1);
        sheet.lineTo(box.left() + 5, box.bottom() - 1);
        sheet.closeSubpath();
        painter->setPen(QPen(QColor(90, 90, 90), 1));
        painter->setBrush(Qt::white);
        painter->drawPath(sheet);
        painter->drawLine(QPointF(box.right() - 9, box.top() + 1), QPointF(box.right() - 9, box.top() + 6));
        painter->drawLine(QPointF(box.right() - 9, box.top() + 6), QPointF(box.right() - 4, box.top() + 6));
        for (int i = 0; i < 4; ++i)
            painter->drawLine(QPointF(box.left() + 9, box.top() + 12 + i * 4),
                QPointF(box.right() - 8, box.top() + 12 + i * 4));
        break;
    }
    }
    painter->restore();
}

void DrawTagMark(QPainter* painter, int index, const QPoint& at)
{
    static const QColor colours[6]{QColor(230, 60, 60), QColor(240, 150, 30), QColor(220, 200, 30),
        QColor(60, 170, 70), QColor(50, 110, 220), QColor(150, 70, 200)};
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    // Index 6 wraps round to the first colour. The index must not be negative, because % keeps the
    // sign.
    painter->setPen(QPen(colours[index % 6].darker(140), 1));
    painter->setBrush(colours[index % 6]);
    painter->drawEllipse(QRectF(at.x() + 0.5, at.y() + 0.5, 12, 12));
    painter->restore();
}
