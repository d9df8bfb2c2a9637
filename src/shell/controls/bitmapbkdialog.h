#pragma once
// A dialog painted with a picture as its background (tiled, centred, stretched or
// placed along an edge or in a corner). After each background it hands the painted
// picture to OnBackgroundDrawn, where its transparent image buttons take their
// part of it.
#include "platform/ui/dialogbase.h"

#include <QImage>
#include <QPoint>

class CBitmapBkDialog : public CDialogBase
{
    Q_OBJECT
public:
    // 0 tiled, 1 centred, 2 stretched, 3 tiled along the top, 4 along the bottom,
    // 5 down the left edge, 6 down the right edge, 7 top-left, 8 top-right, 9 top
    // centre, 10 bottom-left, 11 bottom-right, 12 bottom centre.
    enum DrawMode {
        Tile,
        Center,
        Stretch,
        TileTop,
        TileBottom,
        TileLeft,
        TileRight,
        TopLeft,
        TopRight,
        TopCenter,
        BottomLeft,
        BottomRight,
        BottomCenter
    };

    explicit CBitmapBkDialog(QWidget* owner = nullptr);

    // A bitmap of the program's resources (":/bitmaps/<id>.bmp"): 0, or 1 when it
    // cannot be read. The dialog repaints.
    int SetBackgroundBitmap(int bitmapId);
    // 0, or 1 for a null picture.
    int SetBackground(const QImage& picture);
    void SetDrawMode(int mode);
    // A press anywhere on the dialog moves it, as a press on its caption would.
    void SetDragAnywhere(bool on) { m_dragAnywhere = on; }

    // The background as last painted (null before the first paint or without a
    // picture).
    const QImage& PaintedBackground() const { return m_painted; }

protected:
    // The painted background, for the buttons that copy their part of it.
    virtual void OnBackgroundDrawn(const QImage& background);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QImage m_bitmap;
    QImage m_painted;
    int m_mode = Stretch;
    bool m_dragAnywhere = false;
    QPoint m_dragOffset;
};
