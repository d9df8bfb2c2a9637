// Draws the slideshow's sample picture "SlideshowSample.bmp" into the folder
// given: a small landscape on which the settings dialog previews the
// transition effects.
#include <QColor>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

// Paints from back to front, sky, sun, far hills and near hill, so that each layer covers the foot
// of the one behind it.
QImage Sample()
{
    QImage img(320, 240, QImage::Format_RGB888);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 160);
    sky.setColorAt(0, QColor(70, 130, 210));
    sky.setColorAt(1, QColor(190, 220, 245));
    // A new QImage starts with undefined pixels, so this fill must cover the whole picture. Below
    // row 160 the gradient goes on in its last colour.
    p.fillRect(img.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 214, 90));
    p.drawEllipse(QPointF(250, 58), 24, 24);
    QPainterPath far;
    far.moveTo(0, 170);
    far.cubicTo(60, 110, 120, 120, 170, 150);
    far.cubicTo(220, 120, 280, 110, 320, 150);
    // Down to the bottom corners, so that the fill reaches the lower edge; filling closes the path
    // on the left.
    far.lineTo(320, 240);
    far.lineTo(0, 240);
    p.setBrush(QColor(90, 140, 110));
    p.drawPath(far);
    QPainterPath near;
    near.moveTo(0, 200);
    near.cubicTo(90, 170, 200, 180, 320, 205);
    near.lineTo(320, 240);
    near.lineTo(0, 240);
    p.setBrush(QColor(60, 120, 60));
    p.drawPath(near);
    return img;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder))
        return 1;
    // A failed save shows only in the exit code, 1.
    return Sample().save(folder + QStringLiteral("/SlideshowSample.bmp"), "BMP") ? 0 : 1;
}
