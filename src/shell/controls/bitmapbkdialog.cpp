/*
 * Each paint composes a complete frame off screen: the window colour first, then the picture
 * placed by the draw mode. That frame is copied to the dialog, kept, and passed to
 * OnBackgroundDrawn. The setters only store state and ask for a repaint, so the hook sees a new
 * picture or mode at the next paint, not during the call. Dragging is separate: the press stores
 * an offset that the following moves use.
 */
#include "shell/controls/bitmapbkdialog.h"

#include <QMouseEvent>
#include <QPainter>

CBitmapBkDialog::CBitmapBkDialog(QWidget* owner)
    : CDialogBase(owner)
{
}

int CBitmapBkDialog::SetBackgroundBitmap(int bitmapId)
{
    return SetBackground(QImage(QStringLiteral(":/bitmaps/%1.bmp").arg(bitmapId)));
}

int CBitmapBkDialog::SetBackground(const QImage& picture)
{
    // RGB32 carries no alpha, so the picture covers the window colour wherever it is drawn. A null
    // picture removes the background.
    m_bitmap = picture.isNull() ? QImage() : picture.convertToFormat(QImage::Format_RGB32);
    // Dropping the old frame keeps PaintedBackground from returning the previous picture until the
    // next paint.
    m_painted = QImage();
    update();
    return m_bitmap.isNull() ? 1 : 0;
}

void CBitmapBkDialog::SetDrawMode(int mode)
{
    m_mode = mode;
    update();
}

void CBitmapBkDialog::OnBackgroundDrawn(const QImage&) { }

void CBitmapBkDialog::paintEvent(QPaintEvent*)
{
    // Without a picture the hook is not called and m_painted stays null.
    if (m_bitmap.isNull())
        return; // the window's own background, as any dialog
    QImage canvas(size(), QImage::Format_RGB32);
    canvas.fill(palette().color(QPalette::Window));
    {
        // The inner scope ends this painter before the canvas is drawn and shared.
        QPainter p(&canvas);
        const int w = width(), h = height(), bw = m_bitmap.width(), bh = m_bitmap.height();
        // The pattern starts at the area's top-left corner, and the edge modes pass a strip
        // exactly one picture thick. With h = 300 and bh = 40, TileBottom fills y = 260 to 299
        // with a single row.
        auto tile = [&](const QRect& area) { p.drawTiledPixmap(area, QPixmap::fromImage(m_bitmap)); };
        switch (m_mode) {
        case Tile:
            tile(rect());
            break;
        case Center:
            // A picture larger than the dialog gets a negative offset and is cropped on both
            // sides: w = 300 and bw = 400 give x = -50.
            p.drawImage((w - bw) / 2, (h - bh) / 2, m_bitmap);
            break;
        case Stretch:
            p.drawImage(rect(), m_bitmap);
            break;
        case TileTop:
            tile(QRect(0, 0, w, bh));
            break;
        case TileBottom:
            tile(QRect(0, h - bh, w, bh));
            break;
        case TileLeft:
            tile(QRect(0, 0, bw, h));
            break;
        case TileRight:
            tile(QRect(w - bw, 0, bw, h));
            break;
        case TopLeft:
            p.drawImage(0, 0, m_bitmap);
            break;
        case TopRight:
            p.drawImage(w - bw, 0, m_bitmap);
            break;
        case TopCenter:
            p.drawImage((w - bw) / 2, 0, m_bitmap);
            break;
        case BottomLeft:
            p.drawImage(0, h - bh, m_bitmap);
            break;
        case BottomRight:
            p.drawImage(w - bw, h - bh, m_bitmap);
            break;
        case BottomCenter:
            p.drawImage((w - bw) / 2, h - bh, m_bitmap);
            break;
        // An unknown mode leaves the plain window colour, which is still kept and handed on.
        default:
            break;
        }
    }
    QPainter(this).drawImage(0, 0, canvas);
    m_painted = canvas;
    OnBackgroundDrawn(m_painted);
}

void CBitmapBkDialog::resizeEvent(QResizeEvent* event)
{
    CDialogBase::resizeEvent(event);
    // Placement depends on the window size, so the whole window has to be redrawn, not just the
    // strip a resize uncovers.
    if (!m_bitmap.isNull())
        update();
}

void CBitmapBkDialog::mousePressEvent(QMouseEvent* event)
{
    if (m_dragAnywhere && event->button() == Qt::LeftButton) {
        // Measured from the frame's corner because move() places the frame too; the client corner
        // would make the window jump. A press at (500, 400) on a frame at (450, 380) stores (50,
        // 20), and a move to (520, 410) puts the frame at (470, 390).
        m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
        event->accept();
        return;
    }
    CDialogBase::mousePressEvent(event);
}

void CBitmapBkDialog::mouseMoveEvent(QMouseEvent* event)
{
    // A move event reports held buttons in buttons(); its button() is none.
    if (m_dragAnywhere && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - m_dragOffset);
        event->accept();
        return;
    }
    CDialogBase::mouseMoveEvent(event);
}
