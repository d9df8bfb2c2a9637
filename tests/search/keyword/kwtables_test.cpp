// The equivalence tables decoded with the program's own code page 932 decoder:
// each row must be the pair of characters it stands for.
#include "platform/text/cp932.h"
#include "search/keyword/kwtables.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// The length n counts bytes, not characters: in code page 932 one full-width character takes 2,
// and a kana pair takes 4.
QString decode2(const unsigned char* p, int n)
{
    return cp932::decode(reinterpret_cast<const char*>(p), n);
}

QString halfChar(unsigned char b)
{
    return cp932::decode(reinterpret_cast<const char*>(&b), 1);
}

} // namespace

TEST(KwTables, WidthRowsAreSortedAndEachHalfByteMapsToItsFullWidthCharacter)
{
    // 158 is the 94 bytes 0x21 to 0x7E, the 62 bytes 0xA1 to 0xDE, and tab and space.
    ASSERT_EQ(kKwWidthTable.size(), 158u);
    // Strictly ascending order also rules out duplicate half bytes.
    for (size_t i = 1; i < kKwWidthTable.size(); ++i)
        EXPECT_LT(kKwWidthTable[i - 1].half, kKwWidthTable[i].half) << "row " << i;

    // These rows depart from the rules below. By those, 0x5C would give U+FF3C, and 0xDE would
    // normalize to the combining mark U+3099 instead of the spacing U+309B.
    const QHash<unsigned char, QString> exceptions = {
        {0x09, QStringLiteral("\u3000")},
        {0x20, QStringLiteral("\u3000")},
        {0x22, QStringLiteral("\u201D")},
        {0x27, QStringLiteral("\u2019")},
        {0x5C, QStringLiteral("\uFFE5")},
        {0x7E, QStringLiteral("\uFFE3")},
        {0xB0, QStringLiteral("\uFF0D")},
        {0xDE, QStringLiteral("\u309B")},
    };
    int rows = 0;
    for (const KwWidthRow& row : kKwWidthTable) {
        QString expected;
        // The exceptions come first because six of them lie inside the two ranges. Otherwise 0x41
        // gives 0xFF01 + 0x20 = U+FF21, and 0xB1, half-width ｱ, normalizes to ア. A byte outside
        // every branch leaves the expected text empty, so its row fails.
        if (exceptions.contains(row.half))
            expected = exceptions.value(row.half);
        else if (row.half >= 0x21 && row.half <= 0x7E)
            expected = QChar(char16_t(0xFF01 + row.half - 0x21));
        else if (row.half >= 0xA1 && row.half <= 0xDE)
            expected = halfChar(row.half).normalized(QString::NormalizationForm_KC);
        EXPECT_EQ(decode2(row.full, 2), expected) << std::hex << int(row.half);
        ++rows;
    }
    EXPECT_EQ(rows, 158);
    // Every byte it should hold, and the one it must not.
    for (int b = 0x21; b <= 0x7E; ++b)
        EXPECT_TRUE(
            std::any_of(kKwWidthTable.begin(), kKwWidthTable.end(), [&](auto& r) { return r.half == b; }));
    for (int b = 0xA1; b <= 0xDE; ++b)
        EXPECT_TRUE(
            std::any_of(kKwWidthTable.begin(), kKwWidthTable.end(), [&](auto& r) { return r.half == b; }));
    EXPECT_FALSE(
        std::any_of(kKwWidthTable.begin(), kKwWidthTable.end(), [](auto& r) { return r.half == 0xDF; }));
}

TEST(KwTables, VoicedRowsComposeTheHalfWidthKanaAndMark)
{
    ASSERT_EQ(kKwVoicedTable.size(), 26u);
    // Splitting on an empty separator also yields an empty string at each end; keeping them would
    // shift every index by one.
    const QStringList order = QString::fromUtf8("ガギグゲゴザジズゼゾダヂヅデドバビブベボパピプペポヴ")
                                  .split(QString(), Qt::SkipEmptyParts);
    ASSERT_EQ(order.size(), 26);
    for (size_t i = 0; i < kKwVoicedTable.size(); ++i) {
        const KwVoicedRow& row = kKwVoicedTable[i];
        const QString half = decode2(row.half, 2);
        // Form KC widens both halves and then composes them: ｶ and ﾞ become カ and U+3099, then ガ.
        EXPECT_EQ(half.normalized(QString::NormalizationForm_KC), order[int(i)]) << i;
        EXPECT_EQ(decode2(row.full, 2), order[int(i)]) << i;
    }
}

TEST(KwTables, KanaPairRowsHoldTheSmallFormsInOrderWithTheirNormalForms)
{
    ASSERT_EQ(kKwKanaPairTable.size(), 159u);
    // The order of this list is checked too, since row i is compared with entry i.
    const QStringList small = QString::fromUtf8(
        "アッ、イェ、イッ、ウァ、ウィ、ウェ、ウォ、ウッ、ウュ、エッ、オッ、カッ、ガッ、キェ、キッ、キャ、キュ"
        "、キョ、"
        "ギェ、ギッ、ギャ、ギュ、ギョ、クァ、クィ、クェ、クォ、クッ、クヮ、グァ、グィ、グェ、グッ、グヮ、ケッ"
        "、ゲッ、"
        "コッ、ゴッ、サッ、ザッ、シィ、シェ、シッ、シャ、シュ、ショ、ジァ、ジィ、ジェ、ジッ、ジャ、ジュ、ジョ"
        "、スィ、"
        "スッ、ズィ、ズッ、セッ、ゼッ、ソッ、ゾッ、タッ、ダッ、チァ、チェ、チッ、チャ、チュ、チョ、ヂェ、ヂュ"
        "、ツァ、"
        "ツィ、ツェ、ツォ、ツッ、ティ、テッ、テュ、ディ、デッ、デュ、トゥ、トッ、ドゥ、ドッ、ナッ、ニィ、ニェ"
        "、ニッ、"
        "ニャ、ニュ、ニョ、ヌッ、ネッ、ノッ、ハッ、バッ、パッ、ヒェ、ヒッ、ヒャ、ヒュ、ヒョ、ビェ、ビッ、ビャ"
        "、ビュ、"
        "ビョ、ピッ、ピャ、ピュ、ピョ、ファ、フィ、フェ、フォ、フッ、フュ、フョ、ブィ、ブッ、プッ、ヘッ、ベッ"
        "、ペッ、"
        "ホッ、ボォ、ボッ、ポッ、マッ、ミェ、ミッ、ミャ、ミュ、ミョ、ムッ、メッ、モッ、ヤッ、ユッ、ヨッ、ラッ"
        "、リィ、"
        "リェ、リッ、リャ、リュ、リョ、ルィ、ルッ、レッ、ロッ、ワァ、ワッ、ヴァ、ヴィ、ヴェ、ヴォ")
                                  .split(QString::fromUtf8("、"));
    // Fatal on a mismatch, because the loop indexes this list by the table's row number.
    ASSERT_EQ(small.size(), 159);
    // The two strings run in parallel: a small kana and its normal form share an index.
    const QString smallKana = QString::fromUtf8("ァィゥェォッャュョヮ");
    const QString normalKana = QString::fromUtf8("アイウエオツヤユヨワ");
    for (size_t i = 0; i < kKwKanaPairTable.size(); ++i) {
        const KwKanaPairRow& row = kKwKanaPairTable[i];
        EXPECT_EQ(decode2(row.small, 4), small[int(i)]) << i;
        QString normal = small[int(i)];
        // Only the second character changes: in キャ, ャ is at index 6, which holds ヤ, giving キヤ. A
        // listed pair must therefore end in one of the ten small kana, or indexOf returns -1.
        normal[1] = normalKana[smallKana.indexOf(normal[1])];
        EXPECT_EQ(decode2(row.normal, 4), normal) << i;
    }
}
