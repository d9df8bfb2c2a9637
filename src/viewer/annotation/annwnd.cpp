/*
 * Holds one annotation's record and works out its rectangles, font, arrow and drawing.
 * SetDisplayZoom derives m_displayFont from the record, the zoom and the resolutions; Paint and
 * UrlTextSize use that font, so it has to be called again after any of these change. HandleRect
 * gives the frame on which GripAt finds a grip, and ResizedByGrip takes that grip's number.
 */
#include "viewer/annotation/annwnd.h"

#include "platform/imaging/colorref.h"

#include <QFontMetrics>
#include <QPainter>
#include <cmath>

CAnnWnd::CAnnWnd(const AnnotationData& data)
    : m_data(data)
{
    SetDisplayZoom(1000);
}

QRect CAnnWnd::PictureRect() const
{
    // The record's Right and Bottom lie one past the last pixel, while QRect's corners are
    // inclusive: Left 10 and Right 30 give pixels 10 to 29, width 20.
    return QRect(QPoint(m_data.Left, m_data.Top), QPoint(m_data.Right - 1, m_data.Bottom - 1));
}

void CAnnWnd::SetPictureRect(const QRect& r)
{
    m_data.Left = r.left();
    m_data.Top = r.top();
    // Left plus width, not QRect::right(), which is one less.
    m_data.Right = r.left() + r.width();
    m_data.Bottom = r.top() + r.height();
}

int CAnnWnd::DisplayPointTenths(int size, int permille, int pictureRes, int screenRes)
{
    // The screen's resolution is settled first because an unknown picture resolution takes it
    // over, making the ratio 1.
    if (screenRes <= 0)
        screenRes = 96;
    if (pictureRes <= 0)
        pictureRes = screenRes;
    // Size 120 at 500 permille gives 60; a 192 dpi picture on a 96 dpi screen makes that 120. The
    // products are 64-bit against overflow, and each division drops its fraction.
    const qint64 scaled = qint64(size) * permille / 1000;
    return int(scaled * pictureRes / screenRes);
}

QFont CAnnWnd::FontAt(int tenths) const
{
    QFont f(m_data.Font.lfFaceName.isEmpty() ? QStringLiteral("ＭＳ 明朝") : m_data.Font.lfFaceName);
    // A small zoom can bring the size to 0, which QFont doesn't accept; 0.1 point is the least.
    f.setPointSizeF(std::max(1, tenths) / 10.0);
    f.setWeight(
        QFont::Weight(std::clamp<int>(m_data.Font.lfWeight > 0 ? m_data.Font.lfWeight : 400, 1, 1000)));
    f.setItalic(m_data.Font.lfItalic != 0);
    f.setUnderline(m_data.Font.lfUnderline != 0);
    f.setStrikeOut(m_data.Font.lfStrikeOut != 0);
    return f;
}

void CAnnWnd::SetDisplayZoom(int permille)
{
    m_nDisplayZoom = permille;
    m_displayFont = FontAt(DisplayPointTenths(m_data.PointSize, permille, m_nPictureRes, m_nScreenRes));
}

QRect CAnnWnd::HandleRect(const QRect& window)
{
    // Six pixels outwards, so each 12-pixel grip lies half outside the window's corner.
    return window.adjusted(-6, -6, 6, 6);
}

int CAnnWnd::GripAt(const QRect& h, QPoint p)
{
    // Expects the rectangle from HandleRect. Grips are 1 top left, 2 top right, 3 bottom left and
    // 4 bottom right; where they overlap in a tiny window, the lower number wins.
    const QSize s(12, 12);
    if (QRect(h.topLeft(), s).contains(p))
        return 1;
    if (QRect(QPoint(h.right() - 11, h.top()), s).contains(p))
        return 2;
    if (QRect(QPoint(h.left(), h.bottom() - 11), s).contains(p))
        return 3;
    if (QRect(QPoint(h.right() - 11, h.bottom() - 11), s).contains(p))
        return 4;
    return 0;
}

QRect CAnnWnd::ResizedByGrip(const QRect& start, int grip, QPoint d)
{
    // The offset counts from the start rectangle, not from the last move. The edges opposite the
    // grip stay put, and the moved ones stop 17 pixels short of them: with left 100 and right 150,
    // dragging grip 1 by 60 stops at 133.
    int l = start.left(), t = start.top(), r = start.left() + start.width(), b = start.top() + start.height();
    const int minimum = 17;
    if (grip == 1 || grip == 3)
        l = std::min(l + d.x(), r - minimum);
    if (grip == 2 || grip == 4)
        r = std::max(r + d.x(), l + minimum);
    if (grip == 1 || grip == 2)
        t = std::min(t + d.y(), b - minimum);
    if (grip == 3 || grip == 4)
        b = std::max(b + d.y(), t + minimum);
    return QRect(l, t, r - l, b - t);
}

CAnnWnd::ArrowShape CAnnWnd::ArrowGeometry(const QRect& c, int direction)
{
    const int l = c.left(), t = c.top(), r = c.left() + c.width(), b = c.top() + c.height();
    ArrowShape a;
    switch (direction) {
    case 1:
        a.tip = QPoint(l + 8, t + 8);
        a.tail = QPoint(r - 8, b - 8);
        break;
    case 2:
        a.tip = QPoint(r - 8, t + 8);
        a.tail = QPoint(l + 8, b - 8);
        break;
    case 3:
        a.tip = QPoint(l + 8, b - 8);
        a.tail = QPoint(r - 8, t + 8);
        break;
    // Direction 4, and any unknown value, points to the bottom right.
    default:
        a.tip = QPoint(r - 8, b - 8);
        a.tail = QPoint(l + 8, t + 8);
        break;
    }
    // The shaft's slope as an angle from 0 to 90 degrees; the barbs open about 26.6 degrees to
    // either side of it. In a square box they lie at 71.6 and 18.4 degrees, 5 by 15 and 15 by 5
    // pixels from the tip.
    const double theta = std::atan2(std::abs(double(b - t)), std::abs(double(r - l)));
    const double alpha = std::atan2(0.5, 1.0);
    // Both barbs point back towards the tail.
    const int sx = a.tail.x() >= a.tip.x() ? 1 : -1;
    const int sy = a.tail.y() >= a.tip.y() ? 1 : -1;
    auto barb = [&](double angle) {
        return QPoint(a.tip.x() + sx * int(std::lround(16 * std::cos(angle))),
            a.tip.y() + sy * int(std::lround(16 * std::sin(angle))));
    };
    a.barb1 = barb(theta + alpha);
    a.barb2 = barb(theta - alpha);
    return a;
}

QSize CAnnWnd::UrlTextSize() const
{
    // Measured as a single line in the display font, with half a line's height to spare in width.
    const QFontMetrics fm(m_displayFont);
    const int h = fm.height();
    return QSize(fm.horizontalAdvance(m_data.Text) + h / 2, h + 2);
}

void CAnnWnd::Paint(QPainter& p, const QRect& w, const QRect& picture) const
{
    if (m_bDeleted)
        return;
    p.save();
    const QColor colour = ColorOfRef(m_data.Color);
    // During an edit the content is left out, but the handles below can still be drawn.
    if (!m_bEditing) {
        switch (m_data.Kind) {
        case AnnTextBox: {
            if (!(m_data.Flags & AnnMemoTransparent))
                p.fillRect(w, ColorOfRef(m_data.BackColor));
            p.setFont(m_displayFont);
            p.setPen(colour);
            p.drawText(w, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, m_data.Text);
            if (m_data.Flags & AnnMemoFrame) {
                p.setPen(QPen(Qt::black, 1));
                p.setBrush(Qt::NoBrush);
                // A one-pixel outline reaches one pixel past the rectangle on the right and below,
                // hence the smaller size.
                p.drawRect(w.adjusted(0, 0, -1, -1));
            }
            break;
        }
        case AnnHilite:
            // The picture shows through, tinted: the colour is ANDed with what is
            // under it, never beyond the picture.
            p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
            // White takes on the marker's colour and black stays black.
            p.fillRect(w & picture, colour);
            break;
        case AnnRedact:
            p.fillRect(w, colour);
            break;
        case AnnPointer: {
            const ArrowShape a = ArrowGeometry(w, m_data.Flags);
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setPen(QPen(colour, std::max(1, m_data.LineWidth), Qt::SolidLine, Qt::RoundCap));
            p.drawLine(a.tail, a.tip);
            p.drawLine(a.barb1, a.tip);
            p.drawLine(a.barb2, a.tip);
            break;
        }
        case AnnURL:
            p.setFont(m_displayFont);
            p.setPen(colour);
            p.drawText(w, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, m_data.Text);
            break;
        default:
            break;
        }
    }
    if (m_bHandles) {
        const QRect h = HandleRect(w);
        // A marker leaves the AND mode set, which would blend the handles into the picture.
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.setPen(QPen(Qt::white, 1));
        p.setBrush(Qt::black);
        // The same four corners as in GripAt; size 11 plus the outline covers its 12 pixels.
        for (const QPoint c : {h.topLeft(), QPoint(h.right() - 11, h.top()),
                 QPoint(h.left(), h.bottom() - 11), QPoint(h.right() - 11, h.bottom() - 11)})
            p.drawRect(QRect(c, QSize(11, 11)));
    }
    p.restore();
}
