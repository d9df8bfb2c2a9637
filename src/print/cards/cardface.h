#pragma once
// The card pictures of our own (the blank face 255 x 397, the suit marks at their
// sizes) and the drawing of one card as the design dialog previews it: the face
// or a back picture stretched to the card, the card's picture laid in the chosen
// style, the two suit marks and the two rank marks. All positions are pixels of
// the card image.
#include "print/cards/carddesign.h"

#include <QFont>
#include <QImage>
#include <QRect>
#include <QSize>
#include <utility>

inline constexpr QSize kCardFaceSize{255, 397};

// The blank front of a card, 255 x 397, 24-bit.
QImage CardFaceBitmap();
// The mark of a suit at its size (spade 20 x 27, club 25 x 25, diamond 20 x 27,
// heart 20 x 23, joker 25 x 25), 24-bit on white.
QImage SuitMarkBitmap(CardSuit suit);
// A 16 x 16 icon of the suit for the card list.
QImage SuitIcon(CardSuit suit);

// Where the card image goes in the preview's box: scaled down to fit (never up)
// and centred, every value truncated to whole pixels.
QRect FitCardInBox(const QRect& box, QSize image);

// The font of the rank marks: the chosen font when FontFlg is 1, else the
// built-in bold 20-point gothic.
struct RankFont {
    QString face;
    bool italic = false;
    bool bold = true;
    int points = 20;
};
RankFont RankFontOf(const CardDesign& design);
// The font at the card image's 96 dots per inch.
QFont RankQFont(const RankFont& font);

// The colour of the rank marks of the red suits (red 186).
inline constexpr QRgb kRedRank = qRgb(186, 0, 0);

// Lays the picture onto the card in the layout style (0 to 3; any other value
// draws as 0).
void DrawCardPicture(QImage& card, QImage picture, int style);
// The suit mark at the upper left and, turned, at the lower right.
void DrawSuitMarks(QImage& card, const QImage& mark, bool joker);
// The boxes of the upper and the lower rank mark: the text's size (an italic
// text's width doubled and its height 1.1 times) at the upper left and the lower
// right of the card.
std::pair<QRect, QRect> RankMarkBoxes(QSize card, int rank, const RankFont& font);
// The rank text at the upper left and, turned, at the lower right.
void DrawRankMarks(QImage& card, int rank, bool red, const RankFont& font);
// The rank (1 to 13) of the preview's n, the row plus 1.
int RankOfRow(int n);

// The card face at W x H.
QImage CardFrontImage(QSize size);
// The back picture at the path stretched to W x H; white when it does not load.
QImage CardBackImage(const QString& path, QSize size);
// Loads a card's picture at 24 bits through the imaging layer; a null image when
// it does not load.
QImage LoadCardPicture(const QString& path);
