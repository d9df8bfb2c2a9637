// Draws the card back pictures ("TrBkImage/*.bmp") into the folder given: four
// backs of the card's shape, each a framed pattern in its own colours.
#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

// Fills the card inside a white margin of 12 pixels on each side, draws the chosen pattern there
// and puts a rounded frame in a darker line colour on top.
QImage Back(QColor ground, QColor line, int pattern)
{
    QImage img(255, 397, QImage::Format_RGB888);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF inner(12, 12, 231, 373);
    p.fillRect(inner, ground);
    // The patterns run past the inner rectangle; without the clip they would paint over the white
    // margin.
    p.setClipRect(inner);
    p.setPen(QPen(line, 2));
    switch (pattern) {
    case 0: // diagonal lattice
        // The starts begin at -400, a whole line length to the left, so that the falling diagonals
        // also fill the lower left corner.
        for (int d = -400; d < 400; d += 14) {
            p.drawLine(QPointF(d, 0), QPointF(d + 400, 400));
            p.drawLine(QPointF(d + 400, 0), QPointF(d, 400));
        }
        break;
    case 1: // dots
        p.setBrush(line);
        for (int y = 18; y < 392; y += 16)
            for (int x = 18 + (y / 16 % 2) * 8; x < 250; x += 16)
                p.drawEllipse(QPointF(x, y), 3, 3);
        break;
    case 2: // rings
        p.setBrush(Qt::NoBrush);
        // The largest ring has radius 250, beyond the corners about 219 from the centre, so no
        // corner stays empty.
        for (int r = 10; r < 260; r += 12)
            p.drawEllipse(QPointF(127.5, 198.5), r, r);
        break;
    default: // checks
        p.setPen(Qt::NoPen);
        p.setBrush(line);
        for (int y = 12; y < 385; y += 14)
            for (int x = 12 + (y / 14 % 2) * 14; x < 243; x += 28)
                p.drawRect(QRectF(x, y, 14, 14));
        break;
    }
    p.setClipping(false);
    p.setPen(QPen(line.darker(140), 3));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(inner.adjusted(4, 4, -4, -4), 10, 10);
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
    struct Entry {
        const char* name;
        QColor ground, line;
        int pattern;
    };
    const Entry backs[] = {
        {"back_blue.bmp", QColor(30, 60, 140), QColor(120, 160, 230), 0},
        {"back_green.bmp", QColor(20, 100, 60), QColor(110, 190, 140), 1},
        {"back_purple.bmp", QColor(80, 40, 120), QColor(170, 130, 210), 2},
        {"back_red.bmp", QColor(150, 20, 30), QColor(230, 120, 120), 3},
    };
    // Stops at the first picture that cannot be saved; those already written stay in the folder.
    for (const Entry& b : backs)
        if (!Back(b.ground, b.line, b.pattern).save(folder + u'/' + QLatin1String(b.name), "BMP"))
            return 1;
    return 0;
}
