#pragma once
// The colour dialog opened on a given colour, with the caller's custom colours.
#include <QColorDialog>

class CColorDialogCustomize : public QColorDialog
{
    Q_OBJECT
public:
    explicit CColorDialogCustomize(const QColor& initial = Qt::white, QWidget* parent = nullptr);

    // The colour current when the dialog opens.
    void SetColorToSelect(const QColor& colour) { m_colorToSelect = colour; }
    // The sixteen custom colours offered.
    static void SetCustomColors(const QVector<QColor>& colours);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QColor m_colorToSelect;
};
