// Shapes and text drawn on an imaging control's picture or window.
#include "platform/imaging/leaddrawing.h"

#include "platform/imaging/codecs_p.h"
#include "platform/imaging/colorref.h"
#include "platform/imaging/lead.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

using namespace orrinda::imaging;

namespace {

// Draws lines, ellipses, rectangles and text with the pen, fill and text settings held by the
// drawing object. While m_drawPersistent is on, a shape goes through paint() into the control's
// picture; otherwise overlay() hands it to the view as a record to be shown over the picture. Text
// goes into the picture in either case. Settings are read when a drawing method is called, so they
// must be set beforehand.
QPen penOf(quint32 color, short width, short style)
{
    QPen pen(ColorOfRef(color), std::max<int>(width, 1));
    pen.setStyle(style == IMG_PEN_NONE ? Qt::NoPen : Qt::PenStyle(std::clamp(style + 1, 1, 5)));
    return pen;
}

QBrush brushOf(quint32 color, short style)
{
    // Indexed by the IMG_FILL values 0 to 7, so the order must match theirs: 4 gives the forward
    // diagonal pattern.
    static const Qt::BrushStyle styles[] = {Qt::SolidPattern, Qt::NoBrush, Qt::HorPattern, Qt::VerPattern,
        Qt::FDiagPattern, Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    // Unknown styles draw without a fill, and the range test keeps the index inside the table.
    if (style < 0 || style > 7 || style == IMG_FILL_NONE)
        return QBrush();
    return QBrush(ColorOfRef(color), styles[style]);
}

} // namespace

// Only keeps the references: the control builds this object as one of its own members, so its
// constructor body has not run yet.
CLeadDrawing::CLeadDrawing(CLead& control, CLeadView& view)
    : m_control(control)
    , m_view(view)
    , m_penStyle(IMG_PEN_SOLID)
    , m_fillStyle(IMG_FILL_NONE)
    , m_textAlign(IMG_TEXT_LEFT)
{
}

CLeadDrawing::~CLeadDrawing() = default;

short CLeadDrawing::paint(const std::function<void(QPainter&)>& draw)
{
    return m_control.paintOnPicture([&](QPainter& p) {
        // Pen and brush are set before the callback runs, so the callback can replace them, as
        // DrawText does with the pen.
        p.setPen(penOf(m_penColor, m_penWidth, m_penStyle));
        p.setBrush(brushOf(m_fillColor, m_fillStyle));
        draw(p);
    });
}

short CLeadDrawing::overlay(int kind, const QRectF& rect)
{
    // The record carries the current colours, width and styles along with the shape. Kind 0 is a
    // line, 1 an ellipse, 2 a rectangle.
    m_view.AddOverlay({kind, rect, m_penColor, m_fillColor, m_penWidth, m_penStyle, m_fillStyle});
    return kOk;
}

short CLeadDrawing::DrawLine(float x1, float y1, float x2, float y2)
{
    if (!m_drawPersistent)
        return overlay(0, QRectF(QPointF(x1, y1), QPointF(x2, y2)));
    return paint([&](QPainter& p) { p.drawLine(QPointF(x1, y1), QPointF(x2, y2)); });
}

short CLeadDrawing::DrawEllipse(float left, float top, float width, float height)
{
    if (!m_drawPersistent)
        return overlay(1, QRectF(left, top, width, height));
    return paint([&](QPainter& p) { p.drawEllipse(QRectF(left, top, width, height)); });
}

short CLeadDrawing::DrawRectangle(float left, float top, float width, float height)
{
    if (!m_drawPersistent)
        return overlay(2, QRectF(left, top, width, height));
    return paint([&](QPainter& p) { p.drawRect(QRectF(left, top, width, height)); });
}

QFont CLeadDrawing::TextFont() const
{
    return m_textFont ? *m_textFont : QFont();
}

void CLeadDrawing::SetTextFont(const QFont& font)
{
    // Keeps a copy, so the caller's font may change or go away afterwards.
    m_textFont = std::make_unique<QFont>(font);
}

void CLeadDrawing::SetTextRect(float left, float top, float width, float height)
{
    m_textRect = QRectF(left, top, width, height);
}

float CLeadDrawing::TextWidth(const QString& text) const
{
    const QFontMetricsF fm(TextFont());
    float widest = 0;
    // Split at line breaks, because horizontalAdvance measures a string as a single line.
    for (const QString& line : text.split(u'\n'))
        widest = std::max(widest, float(fm.horizontalAdvance(line)));
    return widest;
}

float CLeadDrawing::TextHeight(const QString& text) const
{
    const QFontMetricsF fm(TextFont());
    // Counts explicit line breaks only, not the wrapping that DrawText does at the rectangle's
    // width.
    return float(fm.lineSpacing() * (text.count(u'\n') + 1));
}

short CLeadDrawing::DrawText(const QString& text)
{
    // Tested first, so a missing picture is reported ahead of an unusable text rectangle.
    if (m_control.PictureHandle() == 0)
        return kErrNoBitmap;
    if (!(m_textRect.width() > 0 && m_textRect.height() > 0))
        return kErrInvalidParameter;
    const QFont font = TextFont();
    const QColor colour = ColorOfRef(m_textColor);
    const QRectF rect = m_textRect;
    const short angle = m_textAngle, align = m_textAlign;
    return paint([&](QPainter& p) {
        p.setRenderHint(QPainter::TextAntialiasing, true);
        p.setFont(font);
        // Replaces the shape pen set by paint(), since QPainter draws text in the pen's colour.
        p.setPen(colour);
        p.translate(rect.topLeft());
        // Tenths of a degree, negated because QPainter turns clockwise: 450 tilts the text 45
        // degrees upwards about the corner set by translate.
        p.rotate(-angle / 10.0);
        const int h = align == IMG_TEXT_CENTER ? Qt::AlignHCenter
            : align == IMG_TEXT_RIGHT          ? Qt::AlignRight
                                               : Qt::AlignLeft;
        p.drawText(QRectF(QPointF(0, 0), rect.size()), h | Qt::AlignTop | Qt::TextWordWrap, text);
    });
}
