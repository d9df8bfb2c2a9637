/*
 * Draws the 16 by 16 picture for an image number as CDataListModel::ImageOf gives it, with a null
 * icon for numbers outside 0 to 10.
 */
#include "browser/listpane/itemkindimages.h"

#include <QPainter>
#include <QPixmap>
#include <algorithm>

// A page in the colour of its kind with a letter.
QIcon ItemKindImage(int image)
{
    if (image < 0 || image > 10)
        return QIcon();
    // The place in the table is the image number: 7 is the red page with "A".
    static const struct {
        QRgb color;
        const char* letter;
    } looks[]{{0xA0A0A0, ""}, {0x4060C0, "T"}, {0x2090D0, "W"}, {0x808080, ""}, {0x30A050, "P"},
        {0x808080, ""}, {0x808080, ""}, {0xC03030, "A"}, {0x909090, ""}, {0x2050B0, "W"}, {0x208040, "X"}};
    QPixmap pm(16, 16);
    // Transparent round the page, so a selected row's highlight shows there.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    const auto& look = looks[std::clamp(image, 0, 10)];
    p.setPen(QColor(0x40, 0x40, 0x40));
    p.setBrush(QColor(look.color));
    p.drawRect(2, 1, 11, 13);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(9);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(2, 1, 12, 14), Qt::AlignCenter, QString::fromLatin1(look.letter));
    p.end();
    return QIcon(pm);
}
