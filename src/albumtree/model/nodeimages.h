#pragma once
// The album tree's 184 node pictures, 16 by 16 pixels, in runs of nine: the
// uncoloured picture of a node kind and its eight folder colours. They are drawn
// here rather than loaded: one outline per kind, filled with the colour's swatch.
#include <QIcon>
#include <QVector>

class CNodeImages
{
public:
    static constexpr int kCount = 184;

    // The image index of an image kind (1 to 11) in colour 0 to 8 (any other
    // colour counts as 0); the selected picture differs only for folders, which
    // show an open folder. -1 for an image kind outside 1 to 11.
    static int ImageIndex(int imageKind, int colour, bool selected);
    // The fill of a colour index: the swatch colours of the colour dialog.
    static QColor SwatchColor(int colour);

    // The picture at an index (a blank one for an index outside the list).
    const QIcon& Image(int index);

private:
    static QIcon Build(int index);
    QVector<QIcon> m_images;
};
