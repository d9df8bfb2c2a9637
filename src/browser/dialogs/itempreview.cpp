/*
 * Sizes, places and removes the picture label in a preview area. The label is found again by its
 * id, so no pointer to it needs to be kept.
 */
#include "browser/dialogs/itempreview.h"

#include "platform/ui/dialogbase.h"

#include <QLabel>
#include <QPixmap>
#include <algorithm>

QSize FitPreviewSize(int w, int h, int aw, int ah)
{
    if (w <= 0 || h <= 0)
        return QSize(0, 0);
    const double sx = aw >= w ? 1.0 : double(aw) / w;
    const double sy = ah >= h ? 1.0 : double(ah) / h;
    // The tighter side decides: 400 x 300 in 200 x 200 gives 0.5 and 0.67, so 200 x 150.
    const double s = std::min(sx, sy);
    return QSize(int(s * w), int(s * h));
}

QLabel* PlaceItemPreview(QWidget* area, const QImage& picture)
{
    // The old picture goes first, so a null picture clears the area.
    ReleaseItemPreview(area);
    if (!area || picture.isNull())
        return nullptr;
    const QSize size = FitPreviewSize(picture.width(), picture.height(), area->width(), area->height());
    auto* label = new QLabel(area);
    CDialogBase::SetDlgCtrlID(label, 2000);
    // The size already has the right proportions.
    label->setPixmap(
        QPixmap::fromImage(picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    label->setGeometry((area->width() - size.width()) >> 1, (area->height() - size.height()) >> 1,
        size.width(), size.height());
    // A child added to a visible parent stays hidden until shown.
    label->show();
    return label;
}

void ReleaseItemPreview(QWidget* area)
{
    if (!area)
        return;
    if (QWidget* old = area->findChild<QWidget*>(QStringLiteral("2000"), Qt::FindDirectChildrenOnly))
        delete old;
}
