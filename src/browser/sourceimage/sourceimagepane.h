#pragma once
// The small pane under the album tree that shows the picture a similar-image
// search started from, scaled to fit, with no interaction. The main view paints
// the caption above it and empties it when the tree selection changes.
#include "platform/imaging/leadex.h"

#include <QString>
#include <QWidget>

class CSourceImagePane : public QWidget
{
    Q_OBJECT
public:
    explicit CSourceImagePane(QWidget* parent = nullptr);
    ~CSourceImagePane() override;

    // Shows the picture file; the same path again does nothing. An empty path and
    // false empty the pane. A file that does not exist or cannot be loaded leaves
    // the pane empty.
    void SetImage(const QString& path, bool show);

    const QString& Path() const { return m_strPath; }
    // Whether a picture is shown: only one that was loaded.
    bool IsShown() const { return m_bShown; }
    // The display control, for its geometry and picture.
    const CLeadEx& DisplayImage() const { return m_Image; }
    const CLeadEx& FullImage() const { return m_ImageFull; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Scales a fresh copy of the full picture to fill the pane in one direction,
    // centred in the other; small pictures grow as well.
    void FitImage();

    QString m_strPath;
    bool m_bShown = false;
    CLeadEx m_Image;
    CLeadEx m_ImageFull;
};
