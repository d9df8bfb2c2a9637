#pragma once
// The region of an imaging control: a rectangle of its picture (picture pixels)
// inside which InvertColors, Mosaic and Fill work while it is set, and the frame
// with which the window marks it. A new picture taken by the control clears it;
// changes of the picture that keep its size keep it.
#include <QRectF>

class CLead;
class CLeadView;

class CLeadRegion
{
public:
    CLeadRegion(const CLead& control, CLeadView& view);
    CLeadRegion(const CLeadRegion&) = delete;
    CLeadRegion& operator=(const CLeadRegion&) = delete;

    // The rectangle is cut to the picture; a rectangle outside it, an empty one
    // or a control without a picture is refused and leaves the region as it was.
    // The mode is accepted for compatibility: the region is always replaced.
    short SetRegionRect(float left, float top, float width, float height, short mode);
    short FreeRegion();
    bool HasRegion() const { return !m_rect.isEmpty(); }
    QRectF Rect() const { return m_rect; }
    float RegionLeft() const { return float(m_rect.left()); }
    float RegionTop() const { return float(m_rect.top()); }
    float RegionWidth() const { return float(m_rect.width()); }
    float RegionHeight() const { return float(m_rect.height()); }
    bool RegionFrameVisible() const { return m_frame; }
    void SetRegionFrameVisible(bool on);
    short RegionFrameStyle() const { return m_frameStyle; }
    void SetRegionFrameStyle(short style);

private:
    // The control sets the rectangle as its picture changes, without a repaint:
    // the change of the picture repaints.
    friend class CLead;
    void reset(const QRectF& rect = QRectF()) { m_rect = rect; }

    const CLead& m_control;
    CLeadView& m_view;
    QRectF m_rect;
    bool m_frame = false;
    short m_frameStyle = 0;
};
