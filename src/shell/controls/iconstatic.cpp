/*
 * Holds a list of pictures cut to one size and paints the one that m_nIndex selects. The cutting
 * happens when the list is set, so the label needs its final size before then. m_nIndex is a plain
 * public field: whoever changes it must call update() to see the new picture.
 */
#include "shell/controls/iconstatic.h"

#include <QImage>
#include <QPainter>

CIconStatic::CIconStatic(QWidget* parent)
    : QWidget(parent)
{
}

void CIconStatic::LoadFolderColorImages()
{
    QVector<QImage> images;
    for (int id = 11001; id <= 11009; ++id) {
        const QImage image(QStringLiteral(":/bitmaps/%1.bmp").arg(id));
        if (image.isNull())
            break;
        images << image;
    }
    SetImages(images);
}

void CIconStatic::SetImages(const QVector<QImage>& images)
{
    m_images.clear();
    if (!images.isEmpty()) {
        // One size for the list: the first picture's, no larger than the label.
        const QSize size = images.first().size().boundedTo(this->size());
        for (const QImage& image : images)
            m_images << QPixmap::fromImage(image.copy(QRect(QPoint(0, 0), size)));
    }
    update();
}

void CIconStatic::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!isEnabled() || m_nIndex < 0 || m_nIndex >= m_images.size()) {
        p.fillRect(rect(), palette().color(QPalette::Button));
        return;
    }
    const QPixmap& image = m_images[m_nIndex];
    p.drawPixmap(0, 0, image);
    p.setPen(palette().color(QPalette::Base));
    p.setBrush(Qt::NoBrush);
    // drawRect covers one pixel more than the width it is given, so a picture 20 wide takes 19 for
    // the outer frame and 17, from x = 1, for the inner one.
    p.drawRect(0, 0, image.width() - 1, image.height() - 1);
    p.drawRect(1, 1, image.width() - 3, image.height() - 3);
}
