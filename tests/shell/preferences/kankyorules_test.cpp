// The preference pages' checks and conversions that need no window.
#include "shell/preferences/kankyorules.h"

#include <gtest/gtest.h>

// Exercises the rule functions behind the preference pages as plain calls. The font size and
// thumbnail checks run from tables of input and expected result, and the value written through the
// pointer argument is compared when the input is accepted. The later tests cover length limits
// counted in code page 932 bytes and the conversion between Exif field positions and an ordered
// field list. The tests share no state, so their order does not matter.
TEST(KankyoRules, FontSizeTakesOneDecimalBetweenTwoAndEleven)
{
    // Sizes are held as whole tenths, so "9.1" gives 91, and the range runs from 20 to 110 with
    // both ends accepted. Surrounding blanks and a bare trailing point are tolerated.
    const struct {
        const char* text;
        FontSizeCheck result;
        int tenths;
    } cases[] = {
        {"9.1", FontSizeCheck::Ok, 91},
        {"9.15", FontSizeCheck::TooManyDecimals, 0},
        {"2", FontSizeCheck::Ok, 20},
        {"11.0", FontSizeCheck::Ok, 110},
        {" 10.5 ", FontSizeCheck::Ok, 105},
        {"1.9", FontSizeCheck::OutOfRange, 0},
        {"11.1", FontSizeCheck::OutOfRange, 0},
        {"abc", FontSizeCheck::NotNumber, 0},
        {"", FontSizeCheck::NotNumber, 0},
        {"9.", FontSizeCheck::Ok, 90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int tenths = 0;
        EXPECT_EQ(CheckFontSize(QString::fromUtf8(c.text), &tenths), c.result);
        if (c.result == FontSizeCheck::Ok) {
            EXPECT_EQ(tenths, c.tenths);
        }
    }
    EXPECT_EQ(FontSizeText(91), QStringLiteral("9.1"));
    EXPECT_EQ(FontSizeText(100), QStringLiteral("10"));
}

TEST(KankyoRules, ThumbnailPatternsBetweenStoredFormAndEdit)
{
    // A comma separates patterns unless it is quoted, a missing "*." is added, and a bar ends each
    // stored pattern. An empty edit is a valid empty list, not an error.
    const struct {
        const char* edit;
        bool ok;
        const char* stored;
    } cases[] = {
        {".jpg, png", true, "*.jpg|*.png|"},
        {"*.doc, \"*.a,b\"", true, "*.doc|*.a,b|"},
        {"", true, ""},
        {"*.", false, ""},
        {".", false, ""},
        {"*.a.b", false, ""},
        {"*.a*", false, ""},
        {"a|b", false, ""},
        {"\"open", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit);
        QString stored = QStringLiteral("unchanged");
        EXPECT_EQ(ThumbExtFromEditText(QString::fromUtf8(c.edit), &stored), c.ok);
        if (c.ok) {
            EXPECT_EQ(stored, QString::fromUtf8(c.stored));
        }
    }
    // The quotes come back around a pattern that holds a comma, otherwise it would be read as two
    // patterns.
    EXPECT_EQ(
        ThumbExtToEditText(QStringLiteral("*.doc|*.rtf|*.a,b|")), QStringLiteral("*.doc, *.rtf, \"*.a,b\""));
    // What the edit shows reads back as the same list.
    QString back;
    ASSERT_TRUE(ThumbExtFromEditText(ThumbExtToEditText(QStringLiteral("*.doc|*.a,b|")), &back));
    EXPECT_EQ(back, QStringLiteral("*.doc|*.a,b|"));
}

TEST(KankyoRules, NameTextsCountCodePage932Bytes)
{
    const QString fifty = QString(25, QChar(u'あ')); // 50 bytes
    const QString fortyEight = QString(24, QChar(u'あ'));
    EXPECT_FALSE(CheckImportFolderTexts({fifty, fifty, fifty, fifty}).isEmpty());
    // The four texts are measured together: 4 x 48 = 192 bytes pass, while 4 x 50 = 200 are
    // already refused.
    EXPECT_TRUE(CheckImportFolderTexts({fortyEight, fortyEight, fortyEight, fortyEight}).isEmpty());
    EXPECT_EQ(CheckImportFolderTexts({QStringLiteral("a/b"), QString(), QString(), QString()}),
        QStringLiteral("日付振り分けのフォルダ名に  \"\\/:<>*?|  は使えません。"));

    EXPECT_EQ(
        CheckScanTitle(QStringLiteral("  "), 0, 0), QStringLiteral("画像のタイトル名を入力してください。"));
    // An empty title is accepted as soon as either number is not zero.
    EXPECT_TRUE(CheckScanTitle(QString(), 1, 0).isEmpty());
    EXPECT_TRUE(CheckScanTitle(QString(), 0, 2).isEmpty());
    EXPECT_TRUE(CheckScanTitle(QString(100, QChar(u'a')), 0, 0).isEmpty());
    // 50 x 2 + 1 = 101 bytes, one over the limit that 100 single-byte letters just meet.
    EXPECT_EQ(CheckScanTitle(QString(50, QChar(u'あ')) + u'a', 0, 0),
        QStringLiteral("画像のタイトル名が長すぎます。\n半角１００文字以内にして下さい。"));
    EXPECT_EQ(CheckScanTitle(QStringLiteral("a?b"), 0, 0),
        QStringLiteral("画像のタイトル名に  \"\\/:<>*?|  は使えません。"));

    EXPECT_TRUE(FavoriteNameFits(QString(20, QChar(u'あ'))));
    EXPECT_FALSE(FavoriteNameFits(QString(20, QChar(u'あ')) + u'a'));
    // A character without a CP932 form counts as two bytes.
    EXPECT_FALSE(FavoriteNameFits(QString(19, QChar(u'あ')) + QStringLiteral("😀a")));

    EXPECT_EQ(TrimBlanks(QStringLiteral(" \t a b\r\n")), QStringLiteral("a b"));
    // The ideographic space is kept, which QString::trimmed would remove.
    EXPECT_EQ(TrimBlanks(QStringLiteral("\u3000a\u3000")), QStringLiteral("\u3000a\u3000"));
}

TEST(KankyoRules, ExifOrderAndPositionsRoundTrip)
{
    // Indexed by field; the value is the field's place in the list, and -1 leaves it out.
    std::array<int, 35> positions;
    positions.fill(-1);
    positions[7] = 0;
    positions[2] = 1;
    positions[30] = 2;
    // A second field on a taken place is dropped; a gap ends nothing.
    positions[3] = 1;
    positions[9] = 5;
    EXPECT_EQ(ExifOrderFromPositions(positions), (std::vector<int>{7, 2, 30, 9}));
    // Places come back without gaps, so field 9 moves from place 5 to place 3.
    const std::array<int, 35> back = ExifPositionsFromOrder({7, 2, 30, 9});
    for (int field = 0; field < 35; ++field) {
        const int expected = field == 7 ? 0 : field == 2 ? 1 : field == 30 ? 2 : field == 9 ? 3 : -1;
        EXPECT_EQ(back[size_t(field)], expected) << field;
    }
}
