// The card face drawing, checked by its pixels: pictures fitted and placed in the
// four styles, the rank marks in their colour and turned at the lower right, the
// italic boxes, the suit marks at their sizes and a back stretched over the card.
#include "print/cards/cardface.h"
#include "support/testenv.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

const QRgb kGreen = qRgb(0, 200, 0);
const QRgb kBlue = qRgb(0, 0, 220);
const QRgb kRedPic = qRgb(230, 0, 0);

QImage Solid(int w, int h, QRgb colour)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

// Top half one colour, bottom half the other.
QImage Halves(int w, int h, QRgb top, QRgb bottom)
{
    QImage img = Solid(w, h, top);
    QPainter(&img).fillRect(0, h / 2, w, h - h / 2, QColor(bottom));
    return img;
}

QImage Card()
{
    QImage card(kCardFaceSize, QImage::Format_RGB888);
    card.fill(Qt::white);
    return card;
}

// The rectangle covered by pixels of exactly that colour.
QRect Covered(const QImage& img, QRgb colour, const QRect& within = QRect())
{
    const QRect area = within.isNull() ? img.rect() : within & img.rect();
    QRect r;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (img.pixel(x, y) == (colour | 0xFF000000u))
                r |= QRect(x, y, 1, 1);
    return r;
}

int Count(const QImage& img, QRgb colour, const QRect& within)
{
    int n = 0;
    const QRect area = within & img.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += img.pixel(x, y) == (colour | 0xFF000000u);
    return n;
}

TEST(CardFaceTest, PicturesAreFittedAndPlacedByStyle)
{
    struct Case {
        const char* name;
        QImage picture;
        int style;
        QRgb colour;
        QRect expected; // where that colour lies on the 255 x 397 card
    };
    const Case cases[] = {
        // Higher than H - 70: scaled to 327 high, centred.
        {"portrait style 0", Solid(100, 600, kGreen), 0, kGreen, QRect(100, 35, 54, 327)},
        // Smaller than the margins allow: not enlarged.
        {"small style 0", Solid(40, 30, kGreen), 0, kGreen, QRect(107, 183, 40, 30)},
        // Wider than W - 70: 185 wide with margins of 35.
        {"landscape style 0", Solid(400, 100, kGreen), 0, kGreen, QRect(35, 175, 185, 46)},
        // Style 3: side margins of 20 for a landscape picture.
        {"landscape style 3", Solid(400, 100, kGreen), 3, kGreen, QRect(20, 172, 215, 53)},
        // Style 3 draws a portrait picture as style 0.
        {"portrait style 3", Solid(100, 600, kGreen), 3, kGreen, QRect(100, 35, 54, 327)},
        // Style 2: turned first, so the landscape picture stands upright.
        {"landscape style 2", Solid(300, 100, kGreen), 2, kGreen, QRect(77, 48, 100, 300)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage card = Card();
        DrawCardPicture(card, c.picture, c.style);
        EXPECT_EQ(Covered(card, c.colour), c.expected);
    }

    // Style 2 turns clockwise: the left part of the picture comes on top.
    QImage leftRight = Solid(300, 100, kRedPic);
    QPainter(&leftRight).fillRect(150, 0, 150, 100, QColor(kBlue));
    QImage turned = Card();
    DrawCardPicture(turned, leftRight, 2);
    EXPECT_EQ(Covered(turned, kRedPic), QRect(77, 48, 100, 150));
    EXPECT_EQ(Covered(turned, kBlue), QRect(77, 198, 100, 150));
}

TEST(CardFaceTest, StyleOneDrawsTwoCopiesTheLowerTurned)
{
    // Landscape 150 x 100: upper copy at top 35, the turned copy at 397-100-35+1.
    QImage landscape = Card();
    DrawCardPicture(landscape, Halves(150, 100, kRedPic, kBlue), 1);
    EXPECT_EQ(Covered(landscape, kRedPic, QRect(0, 0, 255, 200)), QRect(52, 35, 150, 50));
    EXPECT_EQ(Covered(landscape, kBlue, QRect(0, 0, 255, 200)), QRect(52, 85, 150, 50));
    EXPECT_EQ(Covered(landscape, kBlue, QRect(0, 200, 255, 197)), QRect(52, 263, 150, 50));
    EXPECT_EQ(Covered(landscape, kRedPic, QRect(0, 200, 255, 197)), QRect(52, 313, 150, 50));

    // Portrait 100 x 150: no extra pixel, the lower copy at 397-150-35.
    QImage portrait = Card();
    DrawCardPicture(portrait, Halves(100, 150, kRedPic, kBlue), 1);
    EXPECT_EQ(Covered(portrait, kBlue, QRect(0, 200, 255, 197)), QRect(77, 212, 100, 75));
    EXPECT_EQ(Covered(portrait, kRedPic, QRect(0, 200, 255, 197)), QRect(77, 287, 100, 75));

    // A picture higher than half the room is halved to fit twice.
    QImage tall = Card();
    DrawCardPicture(tall, Solid(100, 600, kGreen), 1);
    EXPECT_EQ(Covered(tall, kGreen, QRect(0, 0, 255, 198)), QRect(114, 35, 27, 163));
}

TEST(CardFaceTest, RankMarksAreRedOrBlackAndTurnedBelow)
{
    const RankFont builtIn = RankFontOf(CardDesign());
    EXPECT_EQ(builtIn.face, QStringLiteral("ＭＳ ゴシック"));
    EXPECT_TRUE(builtIn.bold);
    EXPECT_EQ(builtIn.points, 20);

    QImage ace = Card();
    DrawRankMarks(ace, 1, true, builtIn);
    const auto [upper, lower] = RankMarkBoxes(ace.size(), 1, builtIn);
    ASSERT_GT(upper.width(), 5);
    EXPECT_EQ(upper.top(), 20);
    EXPECT_EQ(lower.bottom(), 397 - 20 - 1);
    const QRect redUp = Covered(ace, kRedRank);
    ASSERT_FALSE(redUp.isEmpty());
    const int up = Count(ace, kRedRank, upper), down = Count(ace, kRedRank, lower);
    EXPECT_GT(up, 40);
    EXPECT_NEAR(up, down, up / 10);
    EXPECT_EQ(Count(ace, kRedRank, ace.rect()), up + down); // nothing outside the boxes
    // "A" is wider at its foot: the upper mark has more ink in its lower half,
    // the turned one in its upper half.
    auto halves = [&ace](const QRect& box) {
        return std::pair(Count(ace, kRedRank, QRect(box.left(), box.top(), box.width(), box.height() / 2)),
            Count(ace, kRedRank, QRect(box.left(), box.top() + box.height() / 2, box.width(), box.height())));
    };
    EXPECT_LT(halves(upper).first, halves(upper).second);
    EXPECT_GT(halves(lower).first, halves(lower).second);

    QImage seven = Card();
    DrawRankMarks(seven, 7, false, builtIn);
    EXPECT_EQ(Count(seven, kRedRank, seven.rect()), 0);
    EXPECT_GT(Count(seven, qRgb(0, 0, 0), RankMarkBoxes(seven.size(), 7, builtIn).first), 20);

    // An italic font's boxes are twice as wide.
    CardDesign chosen;
    chosen.FontFlg = 1;
    chosen.FontName = QStringLiteral("IPAGothic");
    chosen.FontBold = 400;
    const RankFont regular = RankFontOf(chosen);
    chosen.FontItalic = 1;
    const RankFont italic = RankFontOf(chosen);
    EXPECT_FALSE(regular.bold);
    EXPECT_EQ(RankMarkBoxes(kCardFaceSize, 12, italic).first.width(),
        2 * RankMarkBoxes(kCardFaceSize, 12, regular).first.width());
    EXPECT_EQ(RankMarkText(10), QStringLiteral("10"));
    EXPECT_EQ(RankOfRow(40), 1);
    EXPECT_EQ(RankOfRow(52), 13);
}

TEST(CardFaceTest, MarksBacksAndTheFaceHaveTheirSizes)
{
    EXPECT_EQ(CardFaceBitmap().size(), QSize(255, 397));
    const QSize sizes[] = {{20, 27}, {25, 25}, {20, 27}, {20, 23}, {25, 25}};
    for (int s = 0; s < 5; ++s)
        EXPECT_EQ(SuitMarkBitmap(CardSuit(s)).size(), sizes[s]) << s;

    // The heart mark at (22 - 10, 50) and turned at (255 - 22 - 10 + 1, 397 - 50 - 23).
    QImage card = Card();
    const QImage heart = SuitMarkBitmap(SuitHeart);
    DrawSuitMarks(card, heart, false);
    EXPECT_EQ(card.copy(12, 50, 20, 23), heart.convertToFormat(card.format()));
    EXPECT_EQ(card.copy(224, 324, 20, 23),
        heart.transformed(QTransform().rotate(180)).convertToFormat(card.format()));

    const QString path = testsupport::MakeTempDir() + QStringLiteral("/back.bmp");
    ASSERT_TRUE(Solid(30, 50, kBlue).save(path, "BMP"));
    const QImage back = CardBackImage(path, QSize(208, 324));
    EXPECT_EQ(back.size(), QSize(208, 324));
    EXPECT_EQ(Covered(back, kBlue), back.rect());
    // A back that does not load leaves a white card.
    EXPECT_EQ(Covered(CardBackImage(path + QStringLiteral("x"), QSize(20, 30)), qRgb(255, 255, 255)),
        QRect(0, 0, 20, 30));
    EXPECT_EQ(FitCardInBox(QRect(10, 20, 210, 330), kCardFaceSize), QRect(10, 22, 210, 326));
}

} // namespace
