// The control's size unit, combining two pictures and painting the picture into
// a painter's rectangle.
#include "platform/imaging/codecs_p.h"
#include "platform/imaging/lead.h"

#include <QImage>
#include <QPainter>
#include <cmath>

using namespace orrinda::imaging;

namespace {

// Converts between the control's size unit and pixels, and uses that to copy part of one control's
// picture onto another's. Combine turns its rectangle into pixels, takes the source as a 32-bit
// image and hands the drawing to paintOnPicture. PaintTo scales the whole picture into a painter
// the caller owns.
constexpr int kDefaultDpi = 96;

int dpiOr96(int dpi)
{
    return dpi > 0 ? dpi : kDefaultDpi;
}

} // namespace

void CLead::SetSizeUnit(short unit)
{
    if (unit == IMG_UNIT_TWIPS || unit == IMG_UNIT_PIXELS)
        m_sizeUnit = unit;
}

float orrinda::imaging::PixelsToUnit(short unit, float pixels, int dpi)
{
    // A resolution of 0 counts as 96 dpi: 100 pixels then make 100 * 1440 / 96 = 1500 twips.
    return unit == IMG_UNIT_TWIPS ? pixels * 1440.f / float(dpiOr96(dpi)) : pixels;
}

float orrinda::imaging::UnitToPixels(short unit, float size, int dpi)
{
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
    // The negated test also refuses NaN, which fails both comparisons.
    if (!(target.width() > 0 && target.height() > 0) || !std::isfinite(target.width())
        || !std::isfinite(target.height()))
        return kErrInvalidParameter;
    const QImage from = ToRgb32(*source->m_picture);
    // The source origin is read in the source's own unit and resolution, while the size is the
    // target's in pixels, so nothing is scaled.
    const QRectF sourceRect(UnitToPixels(source->m_sizeUnit, sourceLeft, source->m_xres),
        UnitToPixels(source->m_sizeUnit, sourceTop, source->m_yres), target.width(), target.height());
    return paintOnPicture([&](QPainter& p) {
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(target, from, sourceRect);
    });
}

bool CLead::PaintTo(QPainter& painter, const QRectF& target) const
{
    if (!m_picture || m_picture->isNull())
        return false;
    // The caller's painter gets its own render hints back afterwards.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(target, ToRgb32(*m_picture));
    painter.restore();
    return true;
}
