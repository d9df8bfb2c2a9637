/*
 * Applies the stored colour again at every show, so a reused dialog opens on that colour and not
 * on the one last picked.
 */
#include "shell/controls/colordialogcustomize.h"

CColorDialogCustomize::CColorDialogCustomize(const QColor& initial, QWidget* parent)
    : QColorDialog(initial, parent)
    , m_colorToSelect(initial)
{
    // The program's own dialog, the same on every desktop.
    setOption(QColorDialog::DontUseNativeDialog);
}

void CColorDialogCustomize::SetCustomColors(const QVector<QColor>& colours)
{
    // Qt shares these slots among all its colour dialogs. Surplus colours are ignored, and a short
    // list leaves the remaining slots unchanged.
    for (int i = 0; i < colours.size() && i < QColorDialog::customCount(); ++i)
        QColorDialog::setCustomColor(i, colours[i]);
}

void CColorDialogCustomize::showEvent(QShowEvent* event)
{
    QColorDialog::showEvent(event);
    if (m_colorToSelect.isValid())
        setCurrentColor(m_colorToSelect);
}
