// Draws the HTML gallery's pictures into the program folder given:
//  - "HTML/index*.gif" (138 x 28), "HTML/next*.gif" and "HTML/prev*.gif"
//    (37 x 37): the buttons of the six designs, plain grey and five colours;
//  - "HTML/MovieIcon.bmp": the mark in the corner of a video's small picture;
//  - "bitmaps/html_layout0..3.png" (204 x 213): the wizard's sketches of the four
//    index layouts, and "bitmaps/html_bg_*.png" (77 x 33): its previews of the
//    five background tiles, in the tiles' own colours.
// Buttons are drawn without smoothing at their edges, so that GIF's one
// transparent colour leaves no fringe.
#include <Magick++.h>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <cstdio>
#include <string>

namespace {

// One button design. The suffix goes between the stem and the extension of the file name, as in
// "next_blue.gif"; the edge colour draws the outline and the face colour fills it.
struct Design {
    const char* suffix; // "" for the plain design
    QColor face;
    QColor edge;
};

const Design kDesigns[] = {
    {"", QColor(0x9A, 0xA8, 0xA8), QColor(0x6A, 0x78, 0x78)},
    {"_blue", QColor(0x30, 0x88, 0xE8), QColor(0x18, 0x58, 0xA8)},
    {"_green", QColor(0x48, 0xB0, 0x30), QColor(0x28, 0x78, 0x18)},
    {"_orange", QColor(0xF0, 0x80, 0x20), QColor(0xB0, 0x58, 0x10)},
    {"_pink", QColor(0xE8, 0x50, 0x78), QColor(0xA8, 0x28, 0x50)},
    {"_purple", QColor(0x80, 0x48, 0xD8), QColor(0x50, 0x28, 0x98)},
};

// The same grounds and dots as the background tiles.
struct Tile {
    // Becomes the variable part of the preview's file name, as in "html_bg_blue.png".
    const char* name;
    QColor ground;
    QColor dot;
};

const Tile kTiles[] = {
    {"blue", QColor(0xe6, 0xf0, 0xfb), QColor(0xc4, 0xda, 0xf3)},
    {"green", QColor(0xe8, 0xf6, 0xe4), QColor(0xc9, 0xe8, 0xbf)},
    {"orange", QColor(0xfd, 0xf0, 0xe0), QColor(0xf8, 0xd7, 0xad)},
    {"pink", QColor(0xfc, 0xe8, 0xef), QColor(0xf6, 0xc8, 0xd8)},
    {"purple", QColor(0xef, 0xe8, 0xf7), QColor(0xd8, 0xc8, 0xec)},
};

// Hands the pixels to Magick++ as one block of RGBA bytes and reports a failed write as false, so
// that the caller can go on with the other pictures.
bool WriteGif(const QImage& image, const std::string& path)
{
    // Four bytes a pixel keep every row a multiple of four bytes long, so QImage adds no padding
    // and the rows can be read as one continuous block. A three-byte format could have padded rows
    // and would shear the picture.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    try {
        Magick::Image out(
            size_t(rgba.width()), size_t(rgba.height()), "RGBA", Magick::CharPixel, rgba.constBits());
        // A palette with transparency keeps the clear corners around the rounded button.
        out.type(Magick::PaletteMatteType);
        out.write(path);
    } catch (const Magick::Exception& e) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), e.what());
        return false;
    }
    return true;
}

// Draws the blank button that Arrow and IndexButton paint their white signs on.
QImage Button(int w, int h, const Design& d)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setPen(d.edge);
    p.setBrush(d.face);
    // The one-pixel outline reaches one pixel beyond the rectangle's width and height, so w - 1
    // and h - 1 make it end on the image's last column and row.
    p.drawRoundedRect(QRect(0, 0, w - 1, h - 1), 5, 5);
    p.setPen(Qt::NoPen);
    p.setBrush(d.face.lighter(125));
    // A lighter band in the upper half gives the button its shine: for a height of 28 it is 11
    // rows high, starting at row 2.
    p.drawRect(QRect(4, 2, w - 8, h / 2 - 3));
    return img;
}

QImage Arrow(const Design& d, bool next)
{
    QImage img = Button(37, 37, d);
    QPainter p(&img);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    const QPolygon right({QPoint(14, 9), QPoint(27, 18), QPoint(14, 27)});
    // The right arrow mirrored across the 37-pixel width: x becomes 37 - x, so 14 turns into 23
    // and 27 into 10.
    const QPolygon left({QPoint(23, 9), QPoint(10, 18), QPoint(23, 27)});
    p.drawPolygon(next ? right : left);
    return img;
}

QImage IndexButton(const Design& d)
{
    QImage img = Button(138, 28, d);
    QPainter p(&img);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // A small grid of pictures, then lines of a list.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            p.drawRect(QRect(12 + x * 6, 6 + y * 6, 4, 4));
    // The lines get shorter downwards, 86, 68 and 50 pixels, all starting at column 40, clear of
    // the grid that ends before column 28.
    for (int i = 0; i < 3; ++i)
        p.drawRect(QRect(40, 7 + i * 6, 86 - i * 18, 3));
    return img;
}

QImage MovieMark()
{
    // A strip of film on a dark ground with a play sign.
    QImage img(24, 18, QImage::Format_RGB888);
    img.fill(QColor(0x20, 0x20, 0x20));
    QPainter p(&img);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xE0, 0xE0, 0xE0));
    // Film holes, two pixels wide every four, from column 1 to column 21: six along the top and
    // six along the bottom.
    for (int x = 1; x < 24; x += 4) {
        p.drawRect(QRect(x, 1, 2, 2));
        p.drawRect(QRect(x, 15, 2, 2));
    }
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygon({QPoint(9, 5), QPoint(16, 9), QPoint(9, 13)}));
    return img;
}

// Layout 0 is a grid of four by four pictures with captions. The others show four rows of a
// picture beside text: 1 has the pictures on the left, 2 on the right, and 3 alternates, starting
// on the left.
QImage LayoutSketch(int layout)
{
    QImage img(204, 213, QImage::Format_RGB888);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x90, 0x90, 0x90));
    p.setBrush(QColor(0xF4, 0xF4, 0xF4));
    // With smoothing on, the half-pixel offset puts the one-pixel outline exactly on whole pixels;
    // on whole coordinates it would blur over two.
    p.drawRect(QRectF(4.5, 4.5, 195, 204));
    // The heading.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x60, 0x60, 0x60));
    p.drawRect(QRectF(62, 14, 80, 8));
    const QColor picture(0x70, 0xA0, 0xD0), text(0xA8, 0xA8, 0xA8);
    if (layout == 0) {
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                const QRectF cell(20 + x * 43, 36 + y * 42, 36, 27);
                p.setBrush(picture);
                p.drawRect(cell);
                p.setBrush(text);
                // The caption is centred under its picture, 14 wide and so starting 7 left of the
                // middle.
                p.drawRect(QRectF(cell.center().x() - 7, cell.bottom() + 4, 14, 4));
            }
        return img;
    }
    for (int row = 0; row < 4; ++row) {
        const bool pictureLeft = layout == 1 || (layout == 3 && row % 2 == 0);
        const double y = 36 + row * 42;
        const double pictureX = pictureLeft ? 24 : 136;
        const double textX = pictureLeft ? 76 : 24;
        p.setBrush(picture);
        p.drawRect(QRectF(pictureX, y, 44, 33));
        p.setBrush(text);
        for (int line = 0; line < 3; ++line) {
            // The first line is a short title of 28; the two below it are 82 and 60 wide.
            const double w = line == 0 ? 28 : 104 - line * 22;
            // Beside a picture on the right the text is flush right at 128, eight short of the
            // picture at 136: widths 28, 82 and 60 start at 100, 46 and 68.
            const double x = pictureLeft ? textX : textX + 104 - w;
            p.drawRect(QRectF(x, y + 4 + line * 10, w, 5));
        }
    }
    return img;
}

QImage TilePreview(const Tile& t)
{
    QImage img(77, 33, QImage::Format_RGB888);
    img.fill(t.ground);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(t.dot);
    // Every second row is shifted by half a step: rows 0 and 24 start at column 0, row 12 at
    // column 6. Dots on the border are cut off by the image's edge.
    for (int y = 0; y <= 33; y += 12)
        for (int x = (y / 12) % 2 ? 6 : 0; x <= 77; x += 12)
            p.drawEllipse(QPointF(x, y), 2.5, 2.5);
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.setBrush(Qt::NoBrush);
    // Drawn last so that the frame lies over the cut dots.
    p.drawRect(QRectF(0.5, 0.5, 76, 32));
    return img;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <program folder>\n", argv[0]);
        return 2;
    }
    // Magick++ has to be initialised before its first image is made.
    Magick::InitializeMagick(argv[0]);
    const QString root = QString::fromLocal8Bit(argv[1]);
    const std::string html = (root + QStringLiteral("/HTML/")).toStdString();
    const QString bitmaps = root + QStringLiteral("/bitmaps/");
    // mkpath also makes missing parents and succeeds when the folder is already there; the writes
    // below do not create folders themselves.
    if (!QDir().mkpath(root + QStringLiteral("/HTML")) || !QDir().mkpath(bitmaps))
        return 1;
    bool ok = true;
    for (const Design& d : kDesigns) {
        // The call stands before "&& ok" so that it runs even after an earlier failure. One bad
        // file does not stop the others, but the exit code still becomes 1.
        ok = WriteGif(IndexButton(d), html + "index" + d.suffix + ".gif") && ok;
        ok = WriteGif(Arrow(d, true), html + "next" + d.suffix + ".gif") && ok;
        ok = WriteGif(Arrow(d, false), html + "prev" + d.suffix + ".gif") && ok;
    }
    ok = MovieMark().save(QString::fromStdString(html + "MovieIcon.bmp"), "BMP") && ok;
    for (int layout = 0; layout < 4; ++layout)
        ok = LayoutSketch(layout).save(bitmaps + QStringLiteral("html_layout%1.png").arg(layout), "PNG")
            && ok;
    for (const Tile& t : kTiles)
        ok = TilePreview(t).save(bitmaps + QStringLiteral("html_bg_%1.png").arg(QLatin1String(t.name)), "PNG")
            && ok;
    return ok ? 0 : 1;
}
