/*
 * Chooses and draws the mouse cursors of the canvas. CanvasCursorId turns a tool mode, and what
 * lies under the mouse, into a cursor id; CanvasCursor turns the id into a cursor, drawn on first
 * use and then kept. Most drawn cursors are cross hairs with a small mark at the lower right,
 * while three ids have a picture of their own. The ids are the only link between the two steps, so
 * a new one needs a case in both.
 */
#include "viewer/canvas/canvascursors.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

void CrossHairs(QPainter& p)
{
    // A wide white stroke under a thin black one keeps the lines visible on dark and on light
    // pictures. They cross at 8,8, the hot spot that Make sets.
    p.setPen(QPen(Qt::white, 3));
    p.drawLine(8, 1, 8, 15);
    p.drawLine(1, 8, 15, 8);
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(8, 1, 8, 15);
    p.drawLine(1, 8, 15, 8);
}

// The mark beside the cross hairs that tells the tool.
void Mark(QPainter& p, int id)
{
    p.setPen(QPen(Qt::black, 1));
    // Starts at 16, just past the ends of the cross hairs at 15, so mark and lines do not touch.
    const QRect box(16, 16, 14, 14);
    switch (id) {
    case 185: // copy: two sheets
        p.setBrush(Qt::white);
        p.drawRect(16, 16, 9, 11);
        // The white filling hides the part of the first sheet that lies behind this one.
        p.drawRect(20, 19, 9, 11);
        break;
    case 191: // trimming: corners
        p.drawLine(18, 16, 18, 27);
        p.drawLine(18, 27, 29, 27);
        p.drawLine(16, 19, 27, 19);
        p.drawLine(27, 19, 27, 30);
        break;
    case 277: // freehand: a wave
    {
        QPainterPath path(QPointF(16, 26));
        path.cubicTo(20, 14, 24, 34, 30, 20);
        // Without a brush the curve stays a line; a filled path would close itself into a shape.
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        break;
    }
    case 269: // line
        p.drawLine(16, 30, 30, 16);
        break;
    case 270: // ellipse
        p.setBrush(Qt::white);
        p.drawEllipse(box);
        break;
    case 272: // rectangle
        p.setBrush(Qt::white);
        p.drawRect(box.adjusted(0, 2, 0, -2));
        break;
    case 190: // invert: half black
        p.setBrush(Qt::white);
        p.drawRect(box);
        p.fillRect(QRect(16, 16, 7, 14), Qt::black);
        break;
    case 184: // red-eye: a red eye
        p.setBrush(Qt::white);
        p.drawEllipse(QRect(16, 19, 14, 8));
        p.setBrush(Qt::red);
        p.drawEllipse(QRect(20, 20, 6, 6));
        break;
    case 266: // mosaic: tiles
        // Tiles of 4 pixels every 5 leave a 1-pixel gap: they start at 16, 21 and 26 and end
        // within the box.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                p.fillRect(16 + 5 * x, 16 + 5 * y, 4, 4, (x + y) % 2 ? Qt::black : Qt::gray);
        break;
    case 278: // standby range: a phone
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRect(19, 15, 9, 15), 2, 2);
        p.drawRect(21, 17, 5, 7);
        break;
    case 279: // icon range: a small square with a frame
        p.setBrush(Qt::white);
        p.drawRect(box);
        p.fillRect(QRect(20, 20, 7, 7), Qt::darkBlue);
        break;
    case 187: // memo: lines of text
        p.setBrush(Qt::white);
        p.drawRect(box);
        for (int y = 19; y < 29; y += 3)
            p.drawLine(18, y, 28, y);
        break;
    case 186: // marker: a yellow band
        p.fillRect(QRect(16, 20, 14, 7), Qt::yellow);
        // No brush is set here, so this adds only the outline and leaves the yellow visible.
        p.drawRect(QRect(16, 20, 14, 7));
        break;
    case 183: // fill: a black block
        p.fillRect(box, Qt::black);
        break;
    case 189: // arrow
        p.drawLine(17, 29, 29, 17);
        p.drawLine(29, 17, 23, 17);
        p.drawLine(29, 17, 29, 23);
        break;
    case 192: // URL: an underlined "@"
        p.setFont(QFont(QStringLiteral("DejaVu Sans"), 8, QFont::Bold));
        p.drawText(box, Qt::AlignCenter, QStringLiteral("@"));
        p.drawLine(16, 30, 30, 30);
        break;
    default:
        break;
    }
}

// The finger's tip is at about 12,3 and the open palm around 16,16; Make uses these as hot spots,
// so moving the drawing means moving them too.
QPixmap Hand(bool pointing)
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.2));
    p.setBrush(Qt::white);
    if (pointing) {
        // A hand with the index finger out: over something to pick.
        p.drawRoundedRect(QRectF(10, 3, 5, 14), 2.5, 2.5);
        // Drawn after the finger, so the palm covers its lower end.
        p.drawRoundedRect(QRectF(7, 13, 16, 13), 4, 4);
    } else {
        // An open hand: the picture is grabbed and moved.
        for (int i = 0; i < 4; ++i)
            p.drawRoundedRect(QRectF(7 + 4.5 * i, 4 + (i == 0 || i == 3 ? 3 : 0), 4.5, 13), 2.2, 2.2);
        p.drawRoundedRect(QRectF(6, 13, 20, 14), 5, 5);
    }
    return pm;
}

QPixmap Magnifier()
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 4, Qt::SolidLine, Qt::RoundCap));
    // The handle comes first so that the lens covers its inner end. Its round cap reaches to about
    // 8 pixels from the centre, inside the radius of 9, so no gap shows.
    p.drawLine(19, 19, 28, 28);
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(QColor(255, 255, 255, 220));
    p.drawEllipse(QPointF(12, 12), 9, 9);
    p.drawLine(8, 12, 16, 12);
    p.drawLine(12, 8, 12, 16);
    return pm;
}

QCursor Make(int id)
{
    switch (id) {
    case 181:
        return QCursor(Hand(false), 16, 16);
    case 180:
        return QCursor(Hand(true), 12, 3);
    case 194:
        return QCursor(Magnifier(), 12, 12);
    // An id that Mark does not know still gives a usable cursor, the bare cross hairs.
    default: {
        QPixmap pm(32, 32);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        CrossHairs(p);
        Mark(p, id);
        // Painting has to end before the cursor takes the pixmap, which must not have an active
        // painter.
        p.end();
        return QCursor(pm, 8, 8);
    }
    }
}

} // namespace

QCursor CanvasCursor(int id)
{
    // Lives as long as the program and has no lock; like pixmaps and cursors in Qt, it belongs to
    // the GUI thread.
    static QHash<int, QCursor> made;
    auto it = made.find(id);
    // Id 0 is the system's arrow and is not drawn.
    if (it == made.end())
        it = made.insert(id, id == 0 ? QCursor(Qt::ArrowCursor) : Make(id));
    return *it;
}

// The two flags matter in one mode each: overUrl in mode 1, where the open hand becomes a pointing
// one, and overAnnotation in mode 20, where the arrow does. Other modes ignore them, and an
// unknown mode gets the arrow.
int CanvasCursorId(int mode, bool overAnnotation, bool overUrl)
{
    switch (mode) {
    case 1:
        return overUrl ? 180 : 181;
    case 3:
        return 194;
    case 4:
        return 185;
    case 5:
        return 191;
    case 6:
        return 277;
    case 7:
        return 269;
    case 8:
        return 270;
    case 9:
        return 272;
    case 10:
        return 190;
    case 11:
        return 184;
    case 12:
        return 266;
    case 13:
        return 278;
    case 14:
        return 279;
    case 20:
        return overAnnotation ? 180 : 0;
    case 21:
        return 187;
    case 22:
        return 186;
    case 23:
        return 183;
    case 24:
        return 189;
    case 25:
        return 192;
    default:
        return 0;
    }
}
