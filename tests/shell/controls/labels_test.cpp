// The centred labels' line layout with a pinned font, and what they paint.
#include "platform/text/cp932.h"
#include "shell/controls/bufferedstatic.h"
#include "shell/controls/colorstatic.h"
#include "shell/controls/labellayout.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <gtest/gtest.h>

namespace {

// The tests take their metrics from this font and give the same font to the widgets, so widths
// worked out in a test match what the widgets lay out.
QFont pinnedFont()
{
    QFont f(QStringLiteral("IPAGothic"));
    f.setPixelSize(12);
    return f;
}

} // namespace

TEST(Labels, TextCutAt310BytesWithoutSplittingACharacter)
{
    // One single-byte character first, so that the 155th double-byte one would end
    // at byte 311.
    const QString text = QStringLiteral("a") + QString(200, QChar(0x3042));
    // The limit of 310 counts CP932 bytes, not characters. Here 1 + 154 * 2 = 309 bytes fit and
    // the next character would reach 311, so 155 characters stay.
    const QString visible = LabelVisibleText(text);
    EXPECT_EQ(visible.size(), 155);
    EXPECT_EQ(cp932::byteLength(visible), 309);
    EXPECT_EQ(LabelVisibleText(QString(400, u'x')).size(), 310);
    // A character outside CP932 counts as two bytes.
    EXPECT_EQ(LabelVisibleText(QString(200, QChar(0x00E9))).size(), 155);
}

TEST(Labels, LinesBreakAtTheWidthAndAtLineFeeds)
{
    const QFontMetrics fm(pinnedFont());
    // Case widths are multiples of this measured advance, so they hold whatever the font's real
    // glyph width is.
    const int one = fm.horizontalAdvance(QChar(0x3042));
    const struct {
        const char* name;
        QString text;
        int width;
        LabelBreaks breaks;
        QStringList lines;
    } cases[] = {
        {"narrower than one character", QStringLiteral("あいう"), 2, LabelBreaks::DoubleLineFeed,
            {QStringLiteral("あ"), QStringLiteral("い"), QStringLiteral("う")}},
        {"two characters a line", QStringLiteral("あいうえお"), 2 * one, LabelBreaks::DoubleLineFeed,
            {QStringLiteral("あい"), QStringLiteral("うえ"), QStringLiteral("お")}},
        {"line feeds, blank line skipped", QStringLiteral("あ\n\nい\nう"), 10 * one,
            LabelBreaks::DoubleLineFeed, {QStringLiteral("あ"), QStringLiteral("い"), QStringLiteral("う")}},
        {"third line feed kept as an empty line", QStringLiteral("あ\n\n\nい"), 10 * one,
            LabelBreaks::DoubleLineFeed, {QStringLiteral("あ"), QString(), QStringLiteral("い")}},
        {"CR LF ends", QStringLiteral("あ\r\nい\nう"), 10 * one, LabelBreaks::CarriageReturnLineFeed,
            {QStringLiteral("あ\r"), QStringLiteral("い"), QStringLiteral("う")}},
        {"line feed after a full line", QStringLiteral("あい\nう"), 2 * one,
            LabelBreaks::CarriageReturnLineFeed, {QStringLiteral("あい"), QStringLiteral("う")}},
        {"empty", QString(), 100, LabelBreaks::DoubleLineFeed, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A line takes at least one character even when the width is too small, so the layout
        // always moves forward. With DoubleLineFeed a pair of line feeds is one break: of three,
        // the first two end "あ" and the third ends an empty line. With CarriageReturnLineFeed the
        // CR stays on its line. A line feed right after a line filled to the width adds no empty
        // line.
        EXPECT_EQ(LayOutLabelLines(c.text, fm, c.width, c.breaks), c.lines);
    }
}

TEST(Labels, WidgetsPaintCentredLinesOnTheButtonFace)
{
    CColorStatic color;
    CBufferedStatic buffered;
    for (QWidget* w : {static_cast<QWidget*>(&color), static_cast<QWidget*>(&buffered)}) {
        w->setFont(pinnedFont());
        w->resize(3, 200); // narrower than any character
    }
    color.setText(QStringLiteral("あいう"));
    buffered.setText(QStringLiteral("あいう"));
    EXPECT_EQ(color.Lines().size(), 3);
    EXPECT_EQ(buffered.Lines().size(), 3);

    // At 120 pixels the three characters fit on one line, unlike at the width of 3 above.
    buffered.resize(120, 40);
    buffered.setText(QStringLiteral("作業中"));
    const QImage shot = buffered.grab().toImage();
    const QRgb face = buffered.palette().color(QPalette::Button).rgb();
    EXPECT_EQ(shot.pixel(0, 0), face);
    EXPECT_EQ(shot.pixel(119, 39), face);
    // Ink only in the middle of the first line.
    int left = shot.width(), right = -1;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixel(x, y) != face) {
                left = std::min(left, x);
                right = std::max(right, x);
                // Ink must stay within one font height from the top: the line is centred across,
                // not down.
                EXPECT_LT(y, QFontMetrics(pinnedFont()).height());
            }
    // Without ink, left stays 120 and right stays -1. Their middle, 59, would pass the check
    // below, so the test has to stop here.
    ASSERT_GE(right, 0);
    // 60 is half the width of 120. The 3 pixels allow for blank margins inside the glyphs.
    EXPECT_LE(std::abs((left + right) / 2 - 60), 3);
}
