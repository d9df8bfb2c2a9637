// Draws the program's icon "orrinda.png" (256 x 256) into the folder given: an
// album cover holding a photograph of a hill under a sun, on a transparent
// ground. The window, the about box and the desktop entry show it. It also
// draws the icon at each size the desktop's icon theme looks for, as
// "hicolor/<n>x<n>/apps/orrinda.png" for the installed program: each drawn at
// its own size rather than scaled down from the largest, so the small ones
// stay sharp.
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

// The drawing is laid out on a 256-unit square.
constexpr int kDesignSize = 256;

QImage drawIcon(int size)
{
    QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(qreal(size) / kDesignSize, qreal(size) / kDesignSize);

    // The cover, with a darker spine on the left.
    const QRectF cover(24, 16, 208, 224);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2f, 0x5d, 0x8a));
    p.drawRoundedRect(cover, 18, 18);
    p.setBrush(QColor(0x22, 0x46, 0x6a));
    p.drawRoundedRect(QRectF(24, 16, 40, 224), 18, 18);
    p.drawRect(QRectF(46, 16, 18, 224));

    // The photograph: a white border, sky, sun and a hill.
    const QRectF frame(78, 52, 134, 150);
    p.setBrush(QColor(0xfa, 0xfa, 0xf5));
    p.drawRoundedRect(frame, 6, 6);
    const QRectF picture = frame.adjusted(10, 10, -10, -28);
    QLinearGradient sky(picture.topLeft(), picture.bottomLeft());
    sky.setColorAt(0, QColor(0x8c, 0xc8, 0xf0));
    sky.setColorAt(1, QColor(0xd8, 0xee, 0xfa));
    p.setBrush(sky);
    p.drawRect(picture);
    p.setBrush(QColor(0xf6, 0xb9, 0x3b));
    p.drawEllipse(QPointF(picture.right() - 28, picture.top() + 26), 14, 14);
    QPainterPath hill;
    hill.moveTo(picture.left(), picture.bottom());
    hill.lineTo(picture.left(), picture.bottom() - 30);
    hill.quadTo(picture.left() + 40, picture.bottom() - 78, picture.left() + 76, picture.bottom() - 40);
    hill.quadTo(picture.left() + 96, picture.bottom() - 60, picture.right(), picture.bottom() - 34);
    hill.lineTo(picture.right(), picture.bottom());
    hill.closeSubpath();
    p.setBrush(QColor(0x4c, 0x9a, 0x4f));
    p.drawPath(hill);
    p.end();
    return icon;
}

bool save(const QImage& icon, const QString& path)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !icon.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!save(drawIcon(kDesignSize), folder + QStringLiteral("/orrinda.png")))
        return 1;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString path = folder + QStringLiteral("/hicolor/%1x%1/apps/orrinda.png").arg(size);
        if (!save(drawIcon(size), path))
            return 1;
    }
    return 0;
}
