/*
 * Turns a node's image kind, colour and selected state into an index, and an index into a small
 * icon painted with QPainter. ImageIndex and the kRuns table describe the same numbering from
 * opposite sides, so a change to one needs the same change in the other. Image is the way in for
 * drawing: it checks the index, lets Build find the run and the fill colour, and keeps the result
 * in m_images, so that each picture is painted once per object.
 */
#include "albumtree/model/nodeimages.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// What a picture shows; every node kind is one of these plus a mark.
enum class Shape { Group, Album, Folder, OpenFolder, Search, Filler };
enum class Mark { None, Network, Removable, Locked };

// Runs must not overlap, since the lookup takes the first that fits. A coloured run owns nine
// indices from its first one: 19 covers 19 to 27, and 28 to 36 belong to no run.
struct Run {
    int first; // image index of colour 0
    Shape shape;
    Mark mark;
    bool coloured; // nine pictures, one per colour
};

// The image list's layout, run by run.
constexpr Run kRuns[] = {
    {0, Shape::Group, Mark::None, false},
    {1, Shape::Album, Mark::None, true},
    {19, Shape::Folder, Mark::None, true},
    {37, Shape::OpenFolder, Mark::None, true},
    {55, Shape::Group, Mark::Network, false},
    {56, Shape::Album, Mark::Network, true},
    {74, Shape::Folder, Mark::Network, true},
    {92, Shape::OpenFolder, Mark::Network, true},
    {110, Shape::Group, Mark::Removable, false},
    {111, Shape::Album, Mark::Removable, true},
    {129, Shape::Album, Mark::Locked, true},
    {147, Shape::Folder, Mark::Removable, true},
    {165, Shape::OpenFolder, Mark::Removable, true},
    {183, Shape::Search, Mark::None, false},
};

// The shape goes down first and the mark over its lower right corner, so the order of the two
// switches matters.
QPixmap draw(Shape shape, Mark mark, const QColor& fill)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    if (shape == Shape::Filler)
        return pm;
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, false);
    // The outline is derived from the fill, so it stays a darker tone of whichever swatch is used.
    const QColor outline = fill.darker(260);
    p.setPen(outline);
    switch (shape) {
    case Shape::Group:
        // A pile of albums.
        p.setBrush(fill.darker(115));
        p.drawRect(4, 1, 10, 11);
        p.setBrush(fill);
        p.drawRect(1, 4, 10, 11);
        break;
    case Shape::Album:
        p.setBrush(fill);
        p.drawRect(2, 1, 11, 14);
        p.setPen(fill.darker(160));
        p.drawLine(4, 2, 4, 14);
        p.setPen(outline);
        p.setBrush(Qt::white);
        p.drawRect(7, 4, 4, 4);
        break;
    case Shape::Folder:
        p.setBrush(fill);
        p.drawPolygon(QPolygon({{1, 4}, {6, 4}, {7, 3}, {14, 3}, {14, 14}, {1, 14}}));
        p.drawLine(1, 6, 14, 6);
        break;
    case Shape::OpenFolder:
        p.setBrush(fill.darker(120));
        p.drawPolygon(QPolygon({{1, 3}, {6, 3}, {7, 4}, {13, 4}, {13, 14}, {1, 14}}));
        p.setBrush(fill);
        p.drawPolygon(QPolygon({{3, 7}, {15, 7}, {13, 14}, {1, 14}}));
        break;
    case Shape::Search:
        p.setBrush(QColor(0xE8, 0xF4, 0xFF));
        p.drawEllipse(1, 1, 9, 9);
        p.setPen(QPen(outline, 2));
        p.drawLine(9, 9, 14, 14);
        break;
    case Shape::Filler:
        break;
    }
    // Without a pen a rectangle covers exactly its width and height; with one it would grow by a
    // pixel to the right and below.
    p.setPen(Qt::NoPen);
    switch (mark) {
    case Mark::Network:
        p.setBrush(QColor(0x20, 0x60, 0xC0));
        p.drawRect(9, 11, 6, 4);
        p.drawRect(11, 9, 2, 2);
        break;
    case Mark::Removable:
        p.setBrush(QColor(0x30, 0x30, 0x30));
        p.drawRect(10, 10, 5, 5);
        p.setBrush(QColor(0xE0, 0xC0, 0x40));
        p.drawRect(11, 11, 3, 1);
        break;
    case Mark::Locked:
        p.setBrush(QColor(0xB0, 0x20, 0x20));
        p.drawRect(9, 11, 6, 4);
        // The pen comes back for the hollow upper part, whose bottom edge falls on row 11, the top
        // row of the filled body.
        p.setPen(QColor(0xB0, 0x20, 0x20));
        p.setBrush(Qt::NoBrush);
        p.drawRect(10, 8, 4, 3);
        break;
    case Mark::None:
        break;
    }
    return pm;
}

} // namespace

int CNodeImages::ImageIndex(int imageKind, int colour, bool selected)
{
    const int c = colour >= 0 && colour <= 8 ? colour : 0;
    switch (imageKind) {
    case 1:
        return 0;
    case 2:
        return 1 + c;
    case 3:
        // Kind 3 in colour 2 gives 21, or 39 when selected.
        return (selected ? 37 : 19) + c;
    case 4:
        return 55;
    case 5:
        return 56 + c;
    case 6:
        return (selected ? 92 : 74) + c;
    case 7:
        return 110;
    case 8:
        return 111 + c;
    case 9:
        return 129 + c;
    case 10:
        return (selected ? 165 : 147) + c;
    case 11:
        return 183;
    default:
        // Image answers this value with its blank icon.
        return -1;
    }
}

QColor CNodeImages::SwatchColor(int colour)
{
    static const QColor swatches[] = {{255, 255, 0}, {178, 178, 178}, {153, 255, 255}, {102, 153, 153},
        {102, 255, 102}, {234, 234, 234}, {255, 102, 255}, {255, 153, 153}, {153, 153, 255}};
    return swatches[colour >= 0 && colour <= 8 ? colour : 0];
}

QIcon CNodeImages::Build(int index)
{
    for (const Run& run : kRuns) {
        const int count = run.coloured ? 9 : 1;
        // Index 60 less 56 gives 4: a network album in swatch 4. Index 12 is 11 past the run at 1
        // and before the one at 19, so it falls through to the filler.
        const int c = index - run.first;
        if (c < 0 || c >= count)
            continue;
        // Groups and the search results are not coloured: they keep the
        // default fill of their own.
        const QColor fill = run.coloured ? SwatchColor(c)
            : run.shape == Shape::Search ? QColor(0xC0, 0xD8, 0xF0)
                                         : QColor(0xF0, 0xD8, 0x90);
        return QIcon(draw(run.shape, run.mark, fill));
    }
    // Every index that no run covers holds the filler no node uses.
    return QIcon(draw(Shape::Filler, Mark::None, Qt::white));
}

const QIcon& CNodeImages::Image(int index)
{
    static const QIcon blank;
    if (index < 0 || index >= kCount)
        return blank;
    // Drawn when first asked for: a tree shows a few of the pictures.
    if (m_images.isEmpty())
        m_images = QVector<QIcon>(kCount);
    QIcon& image = m_images[index];
    // The filler is transparent but not null, so it too is built only once.
    if (image.isNull())
        image = Build(index);
    return image;
}
