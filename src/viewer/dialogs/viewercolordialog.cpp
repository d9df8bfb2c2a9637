#include "viewer/dialogs/viewercolordialog.h"

namespace {
QColor ColorOf(quint32 c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}
} // namespace

CViewerColorDialog::CViewerColorDialog(quint32 colorRef, QWidget* parent)
    : QColorDialog(ColorOf(colorRef), parent)
    , m_preset(ColorOf(colorRef))
{
    setOption(QColorDialog::DontUseNativeDialog);
}

quint32 CViewerColorDialog::ColorRef() const
{
    const QColor c = selectedColor().isValid() ? selectedColor() : currentColor();
    return quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16);
}

void CViewerColorDialog::showEvent(QShowEvent* event)
{
    QColorDialog::showEvent(event);
    setCurrentColor(m_preset);
}
