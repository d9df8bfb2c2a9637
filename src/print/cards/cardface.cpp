/*
 * Draws the parts of a playing card with QPainter: the blank face, the suit shapes, the fitted
 * picture and the rank texts. The Draw functions paint straight into the card image they are
 * given, so a later call covers an earlier one where they overlap. Marks at the lower right are
 * the upper-left ones turned by 180 degrees. Sizes are worked out in whole pixels through Ratio,
 * and RankMarkBoxes supplies the places DrawRankMarks uses.
 */
#include "print/cards/cardface.h"

#include "platform/imaging/leadex.h"
#include "print/cards/cardfile.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace {

const QColor kBlack(0, 0, 0);
const QColor kRed(186, 0, 0);

QPainterPath HeartPath(const QRectF& r)
{
    QPainterPath p;
    const qreal w = r.width(), h = r.height(), x = r.left(), y = r.top();
    // Starts at the bottom tip, climbs the left side to the notch at 28% of the height and returns
    // down the right side, so the outline closes by itself.
    p.moveTo(x + w / 2, y + h);
    p.cubicTo(x - w * 0.05, y + h * 0.55, x + w * 0.05, y - h * 0.05, x + w / 2, y + h * 0.28);
    p.cubicTo(x + w * 0.95, y - h * 0.05, x + w * 1.05, y + h * 0.55, x + w / 2, y + h);
    return p;
}

QPainterPath SpadePath(const QRectF& r)
{
    // A heart turned upside down over a short stem.
    const QRectF body(r.left(), r.top(), r.width(), r.height() * 0.78);
    QPainterPath heart = HeartPath(body);
    QTransform flip;
    // Together with the scale this maps y to 2 * top + height - y, mirroring the heart within its
    // own box. For a 100-high mark the body is 78 high and its notch moves from about 22 to 56, so
    // the stem starting at 55 joins it without a gap.
    flip.translate(0, body.top() * 2 + body.height());
    flip.scale(1, -1);
    QPainterPath p = flip.map(heart);
    QPainterPath stem;
    stem.moveTo(r.center().x(), r.top() + r.height() * 0.55);
    stem.lineTo(r.center().x() + r.width() * 0.22, r.bottom());
    stem.lineTo(r.center().x() - r.width() * 0.22, r.bottom());
    stem.closeSubpath();
    return p.united(stem);
}

QPainterPath ClubPath(const QRectF& r)
{
    const qreal d = r.width() * 0.46;
    QPainterPath p;
    p.addEllipse(QRectF(r.center().x() - d / 2, r.top(), d, d));
    p.addEllipse(QRectF(r.left(), r.top() + r.height() * 0.36, d, d));
    p.addEllipse(QRectF(r.right() - d, r.top() + r.height() * 0.36, d, d));
    QPainterPath stem;
    stem.moveTo(r.center().x(), r.top() + r.height() * 0.4);
    stem.lineTo(r.center().x() + r.width() * 0.2, r.bottom());
    stem.lineTo(r.center().x() - r.width() * 0.2, r.bottom());
    stem.closeSubpath();
    // The circles and the stem overlap, and a path's default odd-even fill would leave holes
    // there; merging them gives one solid outline.
    return p.united(stem).simplified();
}

QPainterPath DiamondPath(const QRectF& r)
{
    QPainterPath p;
    p.moveTo(r.center().x(), r.top());
    p.lineTo(r.right(), r.center().y());
    p.lineTo(r.center().x(), r.bottom());
    p.lineTo(r.left(), r.center().y());
    p.closeSubpath();
    return p;
}

QPainterPath StarPath(const QRectF& r)
{
    QPainterPath p;
    const QPointF c = r.center();
    const qreal outer = std::min(r.width(), r.height()) / 2, inner = outer * 0.45;
    for (int i = 0; i < 10; ++i) {
        // Ten points 36 degrees apart, beginning straight up; even ones lie on the outer radius
        // and odd ones on the inner, which makes five spikes.
        const qreal a = -M_PI / 2 + i * M_PI / 5;
        const qreal rad = i % 2 ? inner : outer;
        const QPointF pt(c.x() + rad * std::cos(a), c.y() + rad * std::sin(a));
        if (i == 0)
            p.moveTo(pt);
        else
            p.lineTo(pt);
    }
    p.closeSubpath();
    return p;
}

void PaintSuit(QPainter& p, CardSuit suit, const QRectF& r)
{
    p.setPen(Qt::NoPen);
    switch (suit) {
    case SuitSpade:
        p.setBrush(kBlack);
        p.drawPath(SpadePath(r));
        break;
    case SuitClub:
        p.setBrush(kBlack);
        p.drawPath(ClubPath(r));
        break;
    case SuitDiamond:
        p.setBrush(kRed);
        p.drawPath(DiamondPath(r));
        break;
    case SuitHeart:
        p.setBrush(kRed);
        p.drawPath(HeartPath(r));
        break;
    case SuitJoker:
        p.setBrush(QColor(230, 160, 0));
        // Replaces the NoPen set above; the joker's star is the one shape with an outline.
        p.setPen(QPen(kBlack, 1));
        p.drawPath(StarPath(r));
        break;
    }
}

QImage Turned180(const QImage& image)
{
    return image.transformed(QTransform().rotate(180));
}

} // namespace

QImage CardFaceBitmap()
{
    QImage face(kCardFaceSize, QImage::Format_RGB888);
    face.fill(Qt::white);
    QPainter p(&face);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(150, 150, 150), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(2, 2, face.width() - 4, face.height() - 4), 12, 12);
    return face;
}

QImage SuitMarkBitmap(CardSuit suit)
{
    // Indexed by CardSuit, so the entries must stay in the order of that enum.
    static const QSize kSizes[] = {{20, 27}, {25, 25}, {20, 27}, {20, 23}, {25, 25}};
    QImage mark(kSizes[suit], QImage::Format_RGB888);
    mark.fill(Qt::white);
    QPainter p(&mark);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset leaves room for the smoothed edges inside the bitmap.
    PaintSuit(p, suit, QRectF(QPointF(0.5, 0.5), QSizeF(mark.size()) - QSizeF(1, 1)));
    return mark;
}

QImage SuitIcon(CardSuit suit)
{
    QImage icon(16, 16, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    PaintSuit(p, suit, QRectF(1.5, 1.5, 13, 13));
    return icon;
}

namespace {

// A scale as a fraction, so that sizes come out as the whole pixels of exact
// arithmetic.
struct Ratio {
    qint64 num = 1, den = 1;
    // Cross-multiplying compares without rounding, which is right only while both denominators are
    // positive.
    bool operator<(const Ratio& o) const { return num * o.den < o.num * den; }
    // Multiplies before dividing, then truncates: 300/397 of 255 is 192.
    int of(int v) const { return int(v * num / den); }
};

} // namespace

QRect FitCardInBox(const QRect& box, QSize image)
{
    if (image.isEmpty())
        return QRect(box.topLeft(), QSize(0, 0));
    const Ratio sx = box.width() >= image.width() ? Ratio{} : Ratio{box.width(), image.width()};
    const Ratio sy = box.height() >= image.height() ? Ratio{} : Ratio{box.height(), image.height()};
    // The smaller scale satisfies both directions, and the default 1/1 prevents enlarging. A 255 x
    // 397 card in a 200 x 300 box takes 300/397, giving 192 x 300 with 4 pixels free at each side.
    const Ratio scale = std::min(sx, sy);
    const int w = scale.of(image.width()), h = scale.of(image.height());
    return QRect(box.left() + (box.width() - w) / 2, box.top() + (box.height() - h) / 2, w, h);
}

RankFont RankFontOf(const CardDesign& d)
{
    RankFont f;
    if (d.FontFlg == 1) {
        f.face = d.FontName;
        f.italic = d.FontItalic != 0;
        // A weight between the two the dialog names is bold from semi-bold up.
        f.bold = d.FontBold >= 600;
        // Whole points only: a stored 205 becomes 20.
        f.points = d.FontSize / 10;
    } else {
        // Italic, weight and size keep the defaults of RankFont.
        f.face = QStringLiteral("ＭＳ ゴシック");
    }
    return f;
}

QFont RankQFont(const RankFont& font)
{
    QFont f(font.face);
    f.setItalic(font.italic);
    f.setBold(font.bold);
    // 20 points become 26.67 and round to 27 pixels. A size in pixels does not depend on the
    // screen's resolution, and QFont needs one above zero.
    f.setPixelSize(std::max(1, int(std::lround(font.points * 96.0 / 72.0))));
    return f;
}

int RankOfRow(int n)
{
    // Rows 14, 27, 40 and 53 start again at 1: 26 gives 26 - 13 * 1 = 13, and 27 gives 27 - 13 * 2
    // = 1.
    return n <= 13 ? n : n - 13 * ((n - 1) / 13);
}

void DrawCardPicture(QImage& card, QImage picture, int style)
{
    if (picture.isNull() || card.isNull())
        return;
    const int W = card.width(), H = card.height();
    // Turned before it is measured, so the fit below uses the final width and height. The picture
    // is a by-value parameter, so the caller's image stays as it was.
    if (style == 2)
        picture = picture.transformed(QTransform().rotate(90));
    const int w = picture.width(), h = picture.height();
    const int m = style == 3 && w > h ? 20 : 35;
    const Ratio sx = W - 2 * m < w ? Ratio{std::max(0, W - 2 * m), w} : Ratio{};
    const int A = std::max(0, H - 70);
    Ratio sy = A < h ? Ratio{A, h} : Ratio{};
    // Two copies stand one above the other, so twice the height must fit between the 35-pixel
    // margins. On a 255 x 397 card a 400 x 300 picture is limited by its width, 185/400, and
    // becomes 185 x 138, with the copies at y = 35 and y = 225.
    if (style == 1)
        sy = A < 2 * h ? Ratio{A, 2 * qint64(h)} : Ratio{};
    const Ratio scale = std::min(sx, sy);
    const int nw = scale.of(w), nh = scale.of(h);
    // A card smaller than its margins gives a scale of zero, and a very thin picture can truncate
    // to zero; either way nothing is drawn.
    if (nw <= 0 || nh <= 0)
        return;
    const QImage scaled = picture.scaled(nw, nh, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPainter p(&card);
    if (style == 1) {
        const int d = w >= h ? 1 : 0;
        p.drawImage((W - nw) / 2, 35, scaled);
        p.drawImage((W - nw) / 2, H - nh - 35 + d, Turned180(scaled));
    } else {
        p.drawImage((W - nw) / 2, (H - nh) / 2, scaled);
    }
}

void DrawSuitMarks(QImage& card, const QImage& mark, bool joker)
{
    // x0 is the centre of the mark's column. Suit marks start at 50, below the top of the rank
    // text at 20; a joker's mark starts at 20. On a 255 x 397 card a 20 x 27 mark goes to (12, 50)
    // and (224, 320).
    const int x0 = joker ? 20 : 22, t0 = joker ? 20 : 50;
    const int mw = mark.width(), mh = mark.height();
    QPainter p(&card);
    p.drawImage(x0 - mw / 2, t0, mark);
    p.drawImage(card.width() - x0 - mw / 2 + 1, card.height() - t0 - mh, Turned180(mark));
}

std::pair<QRect, QRect> RankMarkBoxes(QSize card, int rank, const RankFont& font)
{
    const QFontMetrics metrics(RankQFont(font));
    const QString text = RankMarkText(rank);
    int w = metrics.horizontalAdvance(text), h = metrics.height();
    // The box stays centred on x = 22, so doubling also moves its left edge, where the text
    // begins: a width of 16 starts at 14, one of 32 at 6.
    if (font.italic) {
        w *= 2;
        h = int(h * 1.1);
    }
    return {QRect(22 - w / 2, 20, w, h), QRect(card.width() - w / 2 - 22 + 1, card.height() - h - 20, w, h)};
}

void DrawRankMarks(QImage& card, int rank, bool red, const RankFont& font)
{
    const QString text = RankMarkText(rank);
    const auto [upper, lower] = RankMarkBoxes(card.size(), rank, font);
    QPainter p(&card);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Must be the font RankMarkBoxes measured with, or the text would not match its boxes.
    p.setFont(RankQFont(font));
    p.setPen(red ? QColor(kRedRank) : kBlack);
    // The text starts at the box's left edge; the lower one is the same box
    // turned about its centre.
    p.drawText(upper, Qt::AlignLeft | Qt::AlignTop, text);
    // The painter keeps this transform for all later drawing, so the upper text has to be drawn
    // first.
    p.translate(lower.left() + lower.width() / 2.0, lower.top() + lower.height() / 2.0);
    p.rotate(180);
    p.drawText(QRectF(-lower.width() / 2.0, -lower.height() / 2.0, lower.width(), lower.height()),
        Qt::AlignLeft | Qt::AlignTop, text);
}

QImage CardFrontImage(QSize size)
{
    // Smooth scaling may return another pixel format, hence the conversion back to 24 bits.
    return CardFaceBitmap()
        .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB888);
}

QImage CardBackImage(const QString& path, QSize size)
{
    QImage back = LoadCardPicture(path);
    if (back.isNull()) {
        QImage blank(size, QImage::Format_RGB888);
        blank.fill(Qt::white);
        return blank;
    }
    return back.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB888);
}

QImage LoadCardPicture(const QString& path)
{
    // Only a regular file is read: a pipe or a device named in a card file
    // would block the dialog.
    if (!IsRegularFile(path))
        return QImage();
    CLeadEx image;
    // Failure gives a null image, which DrawCardPicture ignores and CardBackImage replaces with
    // white.
    if (image.LoadImageGuarded(path, 24, 1, 1, 0) != 0 || !(image.PictureWidth() > 0))
        return QImage();
    return image.ToImage().convertToFormat(QImage::Format_RGB888);
}
