// The control's size unit, combining two pictures, painting the picture into a
// painter's rectangle, and text drawn into the picture.
#include "platform/imaging/codecs_p.h"
#include "platform/imaging/lead.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

using namespace orrinda::imaging;

namespace {

// Draws text into the picture and measures it, next to the unit conversion, the combining of two
// pictures and the painting into a foreign painter. The text settings (font, rectangle, colour,
// angle, alignment) are held by the control, so they must be set before DrawText reads them.
// Drawing into the picture goes through paintOnPicture, whose status is returned to the caller.
constexpr int kDefaultDpi = 96;

int dpiOr96(int dpi)
{
    return dpi > 0 ? dpi : kDefaultDpi;
}

QColor textColorOf(quint32 c)
{
    // Red sits in the low byte, so 0x0000FF is pure red; the top byte is ignored.
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

} // namespace

void CLead::SetSizeUnit(short unit)
{
    // Any other value leaves the unit in force unchanged.
    if (unit == IMG_UNIT_TWIPS || unit == IMG_UNIT_PIXELS)
        m_sizeUnit = unit;
}

float orrinda::imaging::PixelsToUnit(short unit, float pixels, int dpi)
{
    return unit == IMG_UNIT_TWIPS ? pixels * 1440.f / float(dpiOr96(dpi)) : pixels;
}

float orrinda::imaging::UnitToPixels(short unit, float size, int dpi)
{
    // The inverse of PixelsToUnit: 1440 twips at 300 dpi are 1440 * 300 / 1440 = 300 pixels.
    return unit == IMG_UNIT_TWIPS ? size * float(dpiOr96(dpi)) / 1440.f : size;
}

short CLead::Combine(float left, float top, float width, float height, qint32 sourceHandle, float sourceLeft,
    float sourceTop, qint32 operation)
{
    if (!m_picture)
        return kErrNoBitmap;
    if (operation != IMG_COMBINE_COPY)
        return kErrInvalidParameter;
    const CLead* source = FromHandle(sourceHandle);
    if (!source || !source->m_picture)
        return kErrNoBitmap;
    const QRectF target(UnitToPixels(m_sizeUnit, left, m_xres), UnitToPixels(m_sizeUnit, top, m_yres),
        UnitToPixels(m_sizeUnit, width, m_xres), UnitToPixels(m_sizeUnit, height, m_yres));
    if (!(target.width() > 0 && target.height() > 0) || !std::isfinite(target.width())
        || !std::isfinite(target.height()))
        return kErrInvalidParameter;
    // The source picture is fetched before painting starts, as the handle may name this same
    // control.
    const QImage from = ToRgb32(*source->m_picture);
    const QRectF sourceRect(UnitToPixels(source->m_sizeUnit, sourceLeft, source->m_xres),
        UnitToPixels(source->m_sizeUnit, sourceTop, source->m_yres), target.width(), target.height());
    return paintOnPicture([&](QPainter& p) {
        // Source mode overwrites the pixels below instead of blending with them.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(target, from, sourceRect);
    });
}

bool CLead::PaintTo(QPainter& painter, const QRectF& target) const
{
    if (!m_picture || m_picture->isNull())
        return false;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(target, ToRgb32(*m_picture));
    painter.restore();
    return true;
}

QFont CLead::TextFont() const
{
    // Until a font is set, this is Qt's default application font.
    return m_textFont ? *m_textFont : QFont();
}

void CLead::SetTextFont(const QFont& font)
{
    m_textFont = std::make_unique<QFont>(font);
}

void CLead::SetTextRect(float left, float top, float width, float height)
{
    m_textRect = QRectF(left, top, width, height);
}

float CLead::TextWidth(const QString& text) const
{
    const QFontMetricsF fm(TextFont());
    float widest = 0;
    // Each line is measured by itself and the widest one counts; empty text gives 0.
    for (const QString& line : text.split(u'\n'))
        widest = std::max(widest, float(fm.horizontalAdvance(line)));
    return widest;
}

float CLead::TextHeight(const QString& text) const
{
    const QFontMetricsF fm(TextFont());
    // One line more than there are line breaks: "a\nb" counts 2 and empty text counts 1.
    return float(fm.lineSpacing() * (text.count(u'\n') + 1));
}

short CLead::DrawText(const QString& text)
{
    if (!m_picture)
        return kErrNoBitmap;
    if (!(m_textRect.width() > 0 && m_textRect.height() > 0))
        return kErrInvalidParameter;
    const QFont font = TextFont();
    const QColor colour = textColorOf(m_textColor);
    const QRectF rect = m_textRect;
    const short angle = m_textAngle, align = m_textAlign;
    return paintOnPicture([&](QPainter& p) {
        p.setRenderHint(QPainter::TextAntialiasing, true);
        p.setFont(font);
        p.setPen(colour);
        // Moving the origin before turning makes the text turn about the rectangle's top left
        // corner.
        p.translate(rect.topLeft());
        // The angle is in tenths of a degree counterclockwise, while QPainter turns clockwise for
        // positive values: 900 becomes -90 degrees.
        p.rotate(-angle / 10.0);
        const int h = align == IMG_TEXT_CENTER ? Qt::AlignHCenter
            : align == IMG_TEXT_RIGHT          ? Qt::AlignRight
                                               : Qt::AlignLeft;
        // The origin already lies at the rectangle's corner, so the rectangle starts at 0, 0 here.
        p.drawText(QRectF(QPointF(0, 0), rect.size()), h | Qt::AlignTop | Qt::TextWordWrap, text);
    });
}
