#pragma once
// One annotation of the picture in the editor: its record (kind, rectangle in
// picture pixels, colours, font, flags, text), its state on the canvas (deleted,
// selected, handles, the drag under way) and its drawing. The canvas places it
// by the zoom and the scroll position, paints it over the picture and hit-tests
// it; it is a light object, not a window of its own.
#include "platform/imaging/annotationdata.h"

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>

class QPainter;

class CAnnWnd
{
public:
    explicit CAnnWnd(const AnnotationData& data = AnnotationData());

    AnnotationData m_data;
    bool m_bDeleted = false;
    bool m_bSelected = false;
    bool m_bHandles = false;
    // Hidden while its text is edited.
    bool m_bEditing = false;
    int m_nDisplayZoom = 1000;
    int m_nScreenRes = 96;
    int m_nPictureRes = 96;

    // The drag: pressed, moved, grip (0 move, 1 upper left, 2 upper right, 3
    // lower left, 4 lower right), press point and the frame shown.
    bool m_bPressed = false;
    bool m_bMoved = false;
    int m_nGrip = 0;
    QPoint m_pressPoint;
    QRect m_dragRect;

    int Kind() const { return m_data.Kind; }
    QRect PictureRect() const;
    void SetPictureRect(const QRect& r);

    // The display font for the zoom (memo and URL): the point size in tenths is
    // (size x per mille / 1000) x picture resolution / screen resolution, each
    // step truncated; a picture without a resolution counts as the screen's.
    void SetDisplayZoom(int permille);
    static int DisplayPointTenths(int size, int permille, int pictureRes, int screenRes);
    const QFont& DisplayFont() const { return m_displayFont; }
    // The stored font at a size in tenths of a point.
    QFont FontAt(int tenths) const;

    // Draws the annotation into its window rectangle (control pixels); the
    // marker tints only the part over the picture.
    void Paint(QPainter& painter, const QRect& window, const QRect& picture) const;
    // The corner squares of the handles around the window.
    static QRect HandleRect(const QRect& window);
    // The corner whose 12 x 12 square holds the point (in the handle rectangle),
    // else 0.
    static int GripAt(const QRect& handles, QPoint point);
    // The rectangle after moving the grip's corner by delta, never closer than 17
    // pixels to the opposite edges.
    static QRect ResizedByGrip(const QRect& start, int grip, QPoint delta);

    struct ArrowShape {
        QPoint tail, tip, barb1, barb2;
    };
    static ArrowShape ArrowGeometry(const QRect& client, int direction);

    // A URL's window fitted to its text: text width + height / 2 by height + 2.
    QSize UrlTextSize() const;

private:
    QFont m_displayFont;
};
