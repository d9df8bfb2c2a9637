/*
 * Holds one cell's picture content, either a fitted image or a file-type icon, and paints it with
 * an optional mark on top. Both setters go through Clear, which also drops the mark, so a mark has
 * to be added after the content is set.
 */
#include "browser/thumbpane/thumbimage.h"

#include <QPainter>

CThumbImage::~CThumbImage() = default;

void CThumbImage::SetPicture(const QImage& picture)
{
    Clear();
    m_picture = picture;
    m_bHasContent = true;
}

void CThumbImage::SetTypeIcon(const QString& path)
{
    Clear();
    m_bTypeIcon = true;
    m_typeIcon.LoadForFile(path);
    m_bHasContent = true;
}

void CThumbImage::Clear()
{
    m_picture = QImage();
    m_typeIcon.Clear();
    m_bTypeIcon = false;
    m_bHasContent = false;
    m_overlay = 0;
}

int CThumbImage::GetWidth() const
{
    if (!m_bHasContent)
        return 0;
    return m_bTypeIcon ? 32 : m_picture.width();
}

int CThumbImage::GetHeight() const
{
    if (!m_bHasContent)
        return 0;
    return m_bTypeIcon ? 32 : m_picture.height();
}

// An image is clipped to the rectangle, not scaled, and its mark sits 36 pixels in from the right
// and bottom edges: in a 120 x 90 rectangle at (0, 0) it starts at (84, 54).
void CThumbImage::Draw(QPainter* painter, int x, int y, int width, int height, const QColor& background) const
{
    if (!m_bHasContent)
        return;
    if (m_bTypeIcon) {
        painter->fillRect(QRect(x, y, 32, 32), background);
        const QIcon icon = m_typeIcon.GetIcon();
        if (icon.isNull())
            DrawThumbIcon(painter, kIconDefaultType, QPoint(x, y));
        else
            icon.paint(painter, QRect(x, y, 32, 32));
        if (m_overlay)
            DrawThumbIcon(painter, m_overlay, QPoint(x, y));
        return;
    }
    painter->save();
    painter->setClipRect(QRect(x, y, width, height), Qt::IntersectClip);
    painter->drawImage(QPoint(x, y), m_picture);
    painter->restore();
    if (m_overlay)
        DrawThumbIcon(painter, m_overlay, QPoint(x + width - 36, y + height - 36));
}
