#pragma once
// The colour dialog of the annotations: it opens on the colour the caller
// preset.
#include <QColorDialog>

class CViewerColorDialog : public QColorDialog
{
    Q_OBJECT
public:
    explicit CViewerColorDialog(quint32 colorRef, QWidget* parent = nullptr);
    // The chosen colour as 0x00BBGGRR.
    quint32 ColorRef() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QColor m_preset;
};
