#include "platform/imaging/annotationdraw.h"

#include "platform/imaging/colorref.h"
#include "platform/imaging/lead.h"
#include "platform/ui/application.h"

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace {

// Logical pixels per inch of the screen the point sizes are meant for.
double screenDpi()
{
    if (HasGuiApplication())
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            if (screen->logicalDotsPerInchX() > 0)
                return screen->logicalDotsPerInchX();
    return 96.0;
}

// The memo's or URL's font: the stored point size is taken at the picture's own
// resolution and the scale, so that the text keeps its size relative to the
// picture whatever the resolution and the reduction.
QFont fontOf(const AnnotationData& a, int pictureDpi, float scale)
{
    const double dpi = screenDpi();
    // The height in tenths of a point for a font made for the screen ...
    const double tenths = std::trunc(double(a.PointSize) * double(pictureDpi) * double(scale) / dpi);
    // ... and that height in pixels (the screen's rounding of points to pixels).
    const int pixels = int(std::lround(tenths * dpi / 720.0));
    QFont font;
    if (!a.Font.lfFaceName.isEmpty())
        font.setFamily(a.Font.lfFaceName);
    font.setPixelSize(std::max(1, pixels));
    if (a.Font.lfWeight > 0)
        font.setWeight(QFont::Weight(std::clamp(int(a.Font.lfWeight), 1, 1000)));
    font.setItalic(a.Font.lfItalic != 0);
    font.setUnderline(a.Font.lfUnderline != 0);
    font.setStrikeOut(a.Font.lfStrikeOut != 0);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

void drawText(QPainter& p, const AnnotationData& a, const QRect& rect, int pictureDpi, float scale)
{
    const bool memo = a.Kind == AnnTextBox;
    if (memo && !(a.Flags & AnnMemoTransparent))
        p.fillRect(rect, ColorOfRef(a.BackColor));
    p.setFont(fontOf(a, pictureDpi, scale));
    p.setPen(ColorOfRef(a.Color));
    QString text = a.Text;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    p.drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    if (memo && (a.Flags & AnnMemoFrame)) {
        p.setPen(QPen(Qt::black, 0));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect.adjusted(0, 0, -1, -1));
    }
}

void drawArrow(QPainter& p, const AnnotationData& a, int left, int top, int right, int bottom)
{
    const int dx = right - left, dy = bottom - top;
    const int L = left + 8, T = top + 8, R = right - 8, B = bottom - 8;
    QPoint tail, tip;
    int sx = 0, sy = 0; // +1 when the tip is at the left (top) edge, -1 at the right (bottom)
    switch (a.Flags) {
    case AnnHeadTopLeft:
        tail = QPoint(R, B), tip = QPoint(L, T), sx = 1, sy = 1;
        break;
    case AnnHeadTopRight:
        tail = QPoint(L, B), tip = QPoint(R, T), sx = -1, sy = 1;
        break;
    case AnnHeadBottomLeft:
        tail = QPoint(R, T), tip = QPoint(L, B), sx = 1, sy = -1;
        break;
    default:
        tail = QPoint(L, T), tip = QPoint(R, B), sx = -1, sy = -1;
        break;
    }
    const double theta = std::atan2(double(dy), double(dx));
    const double alpha = std::atan2(0.5, 1.0);
    QPen pen(ColorOfRef(a.Color), std::max(0, int(a.LineWidth)));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.drawLine(tail, tip);
    for (const double angle : {theta + alpha, theta - alpha}) {
        const QPoint from(tip.x() + sx * int(std::trunc(16.0 * std::cos(angle))),
            tip.y() + sy * int(std::trunc(16.0 * std::sin(angle))));
        p.drawPolyline(QPolygon({from, tip}));
    }
}

} // namespace

int DrawAnnotations(CLead* control, const AnnotationData& a, float scale)
{
    const int left = int(std::trunc(float(a.Left) * scale));
    const int top = int(std::trunc(float(a.Top) * scale));
    const int right = int(std::trunc(float(a.Right) * scale));
    const int bottom = int(std::trunc(float(a.Bottom) * scale));
    if (top >= bottom || left >= right)
        return 0;
    if (!control)
        return 0;
    // A picture without a recorded resolution is taken at the screen's.
    const int pictureDpi
        = control->XResolution() > 0 ? control->XResolution() : int(std::lround(screenDpi()));
    QPainter* painter = control->GetBitmapDC();
    if (!painter)
        return 0;
    QPainter& p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    const QRect rect(left, top, right - left, bottom - top);
    switch (a.Kind) {
    case AnnTextBox:
    case AnnURL:
        drawText(p, a, rect, pictureDpi, scale);
        break;
    case AnnHilite:
        // A highlighter pen: the colour ANDed into the pixels tints and never lightens.
        p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
        p.fillRect(rect, ColorOfRef(a.Color));
        break;
    case AnnRedact:
        p.fillRect(rect, ColorOfRef(a.Color));
        break;
    case AnnPointer:
        drawArrow(p, a, left, top, right, bottom);
        break;
    default:
        break;
    }
    p.restore();
    control->ReleaseBitmapDC();
    return 1;
}
