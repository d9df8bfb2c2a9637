// The region of an imaging control.
#include "platform/imaging/leadregion.h"

#include "platform/imaging/codecs_p.h"
#include "platform/imaging/lead.h"

#include <QImage>

using namespace orrinda::imaging;

CLeadRegion::CLeadRegion(const CLead& control, CLeadView& view)
    : m_control(control)
    , m_view(view)
{
}

short CLeadRegion::SetRegionRect(float left, float top, float width, float height, short)
{
    if (m_control.PictureHandle() == 0)
        return kErrNoBitmap;
    // The negated tests refuse NaN as well as zero and negative sizes, since NaN compares false.
    if (!(width > 0) || !(height > 0))
        return kErrInvalidParameter;
    const QImage picture = m_control.PictureImage();
    const QRectF whole(0, 0, picture.width(), picture.height());
    // On a 100 x 80 picture, a 20 x 20 rectangle at (90, 70) becomes 10 x 10; one at (200, 0)
    // becomes empty and is refused.
    const QRectF r = QRectF(left, top, width, height).intersected(whole);
    if (r.isEmpty())
        return kErrInvalidParameter;
    m_rect = r;
    m_view.Changed();
    return kOk;
}

short CLeadRegion::FreeRegion()
{
    // An empty rectangle is what HasRegion takes for no region.
    m_rect = QRectF();
    m_view.Changed();
    return kOk;
}

void CLeadRegion::SetRegionFrameVisible(bool on)
{
    m_frame = on;
    m_view.Changed();
}

void CLeadRegion::SetRegionFrameStyle(short style)
{
    m_frameStyle = style;
    m_view.Changed();
}
