/*
 * Takes and returns packed colour values around Qt's own dialog; the preset is set again at each
 * show, and the current colour answers until one is accepted.
 */
#include "viewer/dialogs/viewercolordialog.h"

#include "platform/imaging/colorref.h"

CViewerColorDialog::CViewerColorDialog(quint32 colorRef, QWidget* parent)
    : QColorDialog(ColorOfRef(colorRef), parent)
    , m_preset(ColorOfRef(colorRef))
{
    setOption(QColorDialog::DontUseNativeDialog);
}

quint32 CViewerColorDialog::ColorRef() const
{
    return RefOfColor(selectedColor().isValid() ? selectedColor() : currentColor());
}

void CViewerColorDialog::showEvent(QShowEvent* event)
{
    QColorDialog::showEvent(event);
    setCurrentColor(m_preset);
}
