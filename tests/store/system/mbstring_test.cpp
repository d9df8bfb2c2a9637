/*
 * Checks the text helpers: last character, ASCII-only case changes, character search, list and
 * command-line splitting, integer comparison, repair of a typed number, a width check for wrapped
 * text and decimal parsing. Where a test loops over a table, each row holds an input with its
 * expected outcome and is named in the failure message. Helpers that can refuse their input return
 * a code and deliver through a pointer, so the tests also pin down what the output holds after a
 * failure.
 */
#include "store/system/mbstring.h"

#include <QLineEdit>
#include <QRect>
#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A QString can't be streamed into a gtest message, so the failing input is converted to UTF-8
// first.
std::string s(const QString& text)
{
    return text.toStdString();
}

} // namespace

TEST(MbString, LastCharacterIsAlwaysWhole)
{
    struct Case {
        QString text;
        QString last;
    };
    // The emoji is one character stored as two UTF-16 units; returning only the last unit would
    // give half a surrogate pair.
    const Case cases[] = {
        {QStringLiteral("abc"), QStringLiteral("c")},
        {QStringLiteral("写真ソ"), QStringLiteral("ソ")},
        {QStringLiteral("カメラｶﾒﾗ"), QStringLiteral("ﾗ")},
        {QStringLiteral("a\U0001F600"), QStringLiteral("\U0001F600")},
        {QString(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetLastChar(c.text), c.last) << s(c.text);
}

TEST(MbString, CaseChangesTouchAsciiLettersOnly)
{
    struct Case {
        QString text;
        QString upper;
        QString lower;
    };
    // A general conversion such as QString::toUpper() would also raise é and turn ß into SS; here
    // "Éé ßz" must become "Éé ßZ", with just the z changed.
    const Case cases[] = {
        {QStringLiteral("abc.Jpg"), QStringLiteral("ABC.JPG"), QStringLiteral("abc.jpg")},
        // Full-width letters, kana with an ASCII-letter second byte, accented letters.
        {QStringLiteral("ａＢソボ写"), QStringLiteral("ａＢソボ写"), QStringLiteral("ａＢソボ写")},
        {QStringLiteral("Éé ßz"), QStringLiteral("Éé ßZ"), QStringLiteral("Éé ßz")},
        {QString(), QString(), QString()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MakeUpperAscii(c.text), c.upper) << s(c.text);
        EXPECT_EQ(MakeLowerAscii(c.text), c.lower) << s(c.text);
    }
}

// The result counts UTF-16 units of the QString, not CP932 bytes: ソ is 0, 表 is 1 and the backslash
// 2, where a byte count would say 4.
TEST(MbString, FindsSingleByteCharactersOutsideDoubleByteOnes)
{
    // ソ and 表 carry "\" as their second byte in CP932; they must not match it.
    EXPECT_EQ(FindMbcsChar(QStringLiteral("ソ表\\x"), QLatin1Char('\\')), 2);
    EXPECT_EQ(FindMbcsChar(QStringLiteral("ソ表"), QLatin1Char('\\')), -1);
    EXPECT_EQ(FindMbcsChar(QString(), QLatin1Char(',')), -1);
}

TEST(MbString, SplitsDelimitedLists)
{
    struct Case {
        const char* name;
        QString text;
        QChar delimiter;
        int flags;
        int result;
        QStringList fields;
    };
    // A null QChar splits at commas. The codes are 0 for success, 3 for a misplaced or unclosed
    // quote and 5 for a blank refused under SPLIT_NO_BLANKS. Fields finished before an error stay
    // in the list, so the unclosed quote still leaves a. A quoted field is finished only once what
    // follows its closing quote has been checked, which is why the row with text after that quote
    // delivers nothing.
    const Case cases[] = {
        {"quoted field and empty fields", QStringLiteral("a, \"b c\" ,,d"), QChar(), 0, 0,
            {QStringLiteral("a"), QStringLiteral("b c"), QStringLiteral("d")}},
        {"blank refused at the quoted field", QStringLiteral("a, \"b c\" ,,d"), QChar(), SPLIT_NO_BLANKS, 5,
            {QStringLiteral("a")}},
        {"blank refused in a plain field", QStringLiteral("a b,c"), QLatin1Char(','), SPLIT_NO_BLANKS, 5, {}},
        {"unclosed quote", QStringLiteral("a,\"b"), QChar(), 0, 3, {QStringLiteral("a")}},
        {"text after a closing quote", QStringLiteral("\"a\" b,c"), QChar(), 0, 3, {}},
        {"quote inside a plain field", QStringLiteral("x,a\"b"), QChar(), 0, 3, {QStringLiteral("x")}},
        {"quoted blanks stay, plain ones trimmed", QStringLiteral("\" a \" , b \t,c"), QChar(), 0, 0,
            {QStringLiteral(" a "), QStringLiteral("b"), QStringLiteral("c")}},
        {"other delimiter, double-byte text", QStringLiteral("写真;ソ表;ポ"), QLatin1Char(';'), 0, 0,
            {QStringLiteral("写真"), QStringLiteral("ソ表"), QStringLiteral("ポ")}},
        {"empty quoted field dropped", QStringLiteral("\"\",a,"), QChar(), 0, 0, {QStringLiteral("a")}},
        {"empty text", QString(), QChar(), 0, 0, {}},
        {"blanks only", QStringLiteral("   "), QChar(), 0, 0, {}},
    };
    for (const Case& c : cases) {
        QStringList out;
        EXPECT_EQ(SplitDelimitedList(c.text, c.delimiter, &out, c.flags), c.result) << c.name;
        EXPECT_EQ(out, c.fields) << c.name;
        // With no output list the call only checks the text, and must return the same code.
        EXPECT_EQ(SplitDelimitedList(c.text, c.delimiter, nullptr, c.flags), c.result) << c.name;
    }
}

// A caller who wants only the new fields has to empty the list first.
TEST(MbString, AppendsToWhatTheListAlreadyHolds)
{
    QStringList out{QStringLiteral("old")};
    EXPECT_EQ(SplitDelimitedList(QStringLiteral("x,y"), QChar(), &out, 0), 0);
    EXPECT_EQ(out, (QStringList{QStringLiteral("old"), QStringLiteral("x"), QStringLiteral("y")}));
}

// Blanks separate the tokens here, and a closing quote ends one as well: "a b"c gives two tokens,
// where the list splitter returns 3. A quote opening inside a plain token is still error 3, and
// that half-read token is lost.
TEST(MbString, SplitsCommandLines)
{
    struct Case {
        QString text;
        int result;
        QStringList tokens;
    };
    const Case cases[] = {
        {QStringLiteral("\"/home/u/My Pictures/a.jpg\" /a"), 0,
            {QStringLiteral("/home/u/My Pictures/a.jpg"), QStringLiteral("/a")}},
        {QStringLiteral("\"a b\"c  d "), 0,
            {QStringLiteral("a b"), QStringLiteral("c"), QStringLiteral("d")}},
        {QStringLiteral("\"\" x"), 0, {QStringLiteral("x")}},
        {QStringLiteral("a \"b"), 3, {QStringLiteral("a")}},
        {QStringLiteral("a b\"c\""), 3, {QStringLiteral("a")}},
        {QString(), 0, {}},
    };
    for (const Case& c : cases) {
        QStringList out;
        EXPECT_EQ(SplitCommandLine(c.text, &out), c.result) << s(c.text);
        EXPECT_EQ(out, c.tokens) << s(c.text);
        EXPECT_EQ(SplitCommandLine(c.text, nullptr), c.result) << s(c.text);
    }
}

TEST(MbString, CompareIntSortsAscending)
{
    // Holds both ends of the int range. Comparing by subtraction would overflow for this pair and
    // could sort it wrongly.
    std::vector<int> v{5, -3, 2147483647, 0, -2147483647 - 1, 5};
    std::qsort(v.data(), v.size(), sizeof(int), CompareInt);
    EXPECT_EQ(v, (std::vector<int>{-2147483647 - 1, -3, 0, 5, 5, 2147483647}));
    const int a = 1, b = 2;
    EXPECT_EQ(CompareInt(&a, &b), -1);
    EXPECT_EQ(CompareInt(&b, &a), 1);
    EXPECT_EQ(CompareInt(&a, &a), 0);
}

// The maximum is passed before the minimum. A number out of range becomes the nearer bound, while
// text that is no plain number gives way to the value held before and returns 0. A return of 1
// does not prove that the value changed: 050 returns 1 with the value still 50.
TEST(MbString, NumberEditIsCheckedAndRepaired)
{
    struct Case {
        QString typed;
        int result;
        int value;
        QString text;
        bool selected; // the whole text selected after a repair
    };
    // Maximum 100, minimum 10, current value 50.
    const Case cases[] = {
        {QStringLiteral("500"), 1, 100, QStringLiteral("100"), true},
        {QStringLiteral("5"), 1, 10, QStringLiteral("10"), true},
        {QStringLiteral("5x"), 0, 50, QStringLiteral("50"), true},
        {QString(), 0, 50, QStringLiteral("50"), true},
        {QStringLiteral("-20"), 0, 50, QStringLiteral("50"), true},
        {QStringLiteral("７０"), 0, 50, QStringLiteral("50"), true},
        {QStringLiteral("50"), 0, 50, QStringLiteral("50"), false},
        {QStringLiteral("070"), 1, 70, QStringLiteral("070"), false},
        {QStringLiteral("050"), 1, 50, QStringLiteral("050"), false},
        // Far beyond int: above the maximum, never wrapped around into the range.
        {QStringLiteral("4294967346"), 1, 100, QStringLiteral("100"), true},
        {QStringLiteral("0000000000000000000099"), 1, 99, QStringLiteral("0000000000000000000099"), false},
        {QStringLiteral("123456789012345678901234567890"), 1, 100, QStringLiteral("100"), true},
    };
    // 4294967346 is 2 to the power of 32 plus 50, so a 32-bit wrap would yield an acceptable 50.
    // The long row ending in 99 shows that size decides, not length.
    for (const Case& c : cases) {
        QLineEdit edit;
        edit.setText(c.typed);
        edit.deselect();
        // Set anew for each row, since the helper reads it as the fallback and also writes the
        // accepted number to it.
        int value = 50;
        EXPECT_EQ(ValidateNumberEdit(&edit, 100, 10, &value), c.result) << s(c.typed);
        EXPECT_EQ(value, c.value) << s(c.typed);
        EXPECT_EQ(edit.text(), c.text) << s(c.typed);
        EXPECT_EQ(edit.hasSelectedText() && edit.selectedText() == edit.text(), c.selected) << s(c.typed);
    }
}

// 200 is cut to 100, the value already held, so the return is 0 although the field is rewritten. A
// 0 therefore doesn't mean that the typed text was left alone.
TEST(MbString, NumberEditAtTheBoundAlreadyIsNoChange)
{
    QLineEdit edit;
    edit.setText(QStringLiteral("200"));
    int value = 100;
    EXPECT_EQ(ValidateNumberEdit(&edit, 100, 10, &value), 0);
    EXPECT_EQ(value, 100);
    EXPECT_EQ(edit.text(), QStringLiteral("100"));
}

// The limit applies only with both flags set, and measures right minus left: 10 to 39 is 29 and
// refused, 10 to 40 is 30 and accepted, 40 to 10 is -30 and refused.
TEST(MbString, WordWrappedTextNeedsThirtyPixels)
{
    struct Case {
        int left;
        int right;
        unsigned format;
        bool drawable;
    };
    const unsigned both = DT_WORDBREAK | DT_EDITCONTROL;
    const Case cases[] = {
        {10, 39, both, false},
        {10, 40, both, true},
        {0, 0, both | 0x1, false},
        {40, 10, both, false}, // turned round
        {10, 39, DT_WORDBREAK, true},
        {10, 39, DT_EDITCONTROL, true},
        {10, 11, 0, true},
    };
    for (const Case& c : cases) {
        // QRect counts both corners as inside, so its width() is one more: 30 for 10 to 39, which
        // must still be refused.
        const QRect rect(QPoint(c.left, 5), QPoint(c.right, 50));
        EXPECT_EQ(CanDrawTextInRect(rect, c.format), c.drawable) << c.left << ".." << c.right;
    }
}

// Empty text and a lone point are accepted as 0, so a caller who requires a typed number must
// check for that separately.
TEST(MbString, ParsesDecimalNumbers)
{
    struct Case {
        QString text;
        int result;
        float value;
    };
    const Case cases[] = {
        {QStringLiteral("12.25"), 1, 12.25f},
        {QStringLiteral("-1.5"), 1, -1.5f},
        {QStringLiteral("007"), 1, 7.0f},
        {QStringLiteral("1-"), 1, -1.0f}, // the sign may stand anywhere in the integer part
        {QStringLiteral(".5"), 1, 0.5f},
        {QStringLiteral("3."), 1, 3.0f},
        {QStringLiteral("0.001"), 1, 0.001f},
        {QStringLiteral("999999999.5"), 1, 999999999.5f},
        {QString(), 1, 0.0f},
        {QStringLiteral("."), 1, 0.0f},
        {QStringLiteral("1.2.3"), 0, 0.0f},
        {QStringLiteral("1e5"), 0, 0.0f},
        {QStringLiteral("+3"), 0, 0.0f},
        {QStringLiteral("1 2"), 0, 0.0f},
        {QStringLiteral(" 1"), 0, 0.0f},
        {QStringLiteral("1.-5"), 0, 0.0f},
        {QStringLiteral("１２"), 0, 0.0f},
        // Too large for a float: refused, not read as infinity.
        {QString(QStringLiteral("9")).repeated(60), 0, 0.0f},
    };
    for (const Case& c : cases) {
        // No row expects 42, so the 0 in the refused rows proves that the output is overwritten on
        // failure too.
        float value = 42.0f;
        EXPECT_EQ(ParseDecimalFloat(c.text, &value), c.result) << s(c.text);
        EXPECT_FLOAT_EQ(value, c.value) << s(c.text);
    }
    // Zeros in front never overflow into a wrong value.
    float value = 0.0f;
    EXPECT_EQ(
        ParseDecimalFloat(QString(QStringLiteral("0")).repeated(400) + QStringLiteral("8.5"), &value), 1);
    EXPECT_FLOAT_EQ(value, 8.5f);
}
