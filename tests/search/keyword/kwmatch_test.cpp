// Matching: exact terms with their kinds, variants and skip characters, the
// exclusion and the other positive sets, texts longer than one chunk, the
// similarity mode worked out by hand, the context, and an oracle of plain byte
// search over whole characters for random texts.
#include "kwtestutil.h"
#include "search/keyword/keyword.h"

#include <cctype>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

using namespace kwtest;

namespace {

struct MatchCase {
    const char* name;
    Opts opts;
    const char* query0; // UTF-8
    const char* query1;
    const char* exclusion;
    bool skipLineEnds;
    std::string text; // UTF-8
    int result;
    int offset = 0; // bytes of the code page 932 text
    int length = 0;
};

const Opts search{1, 1}; // what the text search passes by default
const Opts noCase{1, 0};
const Opts plain{};

std::vector<MatchCase> cases()
{
    return {
        {"lower", search, "abc", nullptr, nullptr, false, "xx abc", 1, 3, 3},
        {"upper", search, "abc", nullptr, nullptr, false, "ABC", 1, 0, 3},
        {"capital", search, "abc", nullptr, nullptr, false, "Abc", 1, 0, 3},
        {"mixed by folding", search, "abc", nullptr, nullptr, false, "aBc", 1, 0, 3},
        {"full-width", search, "abc", nullptr, nullptr, false, "ＡＢＣ", 1, 0, 6},
        {"no case: lower", noCase, "abc", nullptr, nullptr, false, "abc", 1, 0, 3},
        {"no case: upper", noCase, "abc", nullptr, nullptr, false, "ABC", 0},
        {"no case: capital", noCase, "abc", nullptr, nullptr, false, "Abc", 0},
        {"no case: mixed", noCase, "abc", nullptr, nullptr, false, "aBc", 0},
        {"no case: full-width", noCase, "abc", nullptr, nullptr, false, "ａｂｃ", 1, 0, 6},
        {"no width: full-width", plain, "abc", nullptr, nullptr, false, "ａｂｃ", 0},
        {"word start at a word", plain, "IMG*", nullptr, nullptr, false, "IMG_0001", 1, 0, 3},
        {"word start at the beginning", plain, "IMG*", nullptr, nullptr, false, "IMG", 1, 0, 3},
        {"word start inside a word", plain, "IMG*", nullptr, nullptr, false, "XIMG", 0},
        {"word start after a kanji whose trail byte is a lead byte", plain, "IMG*", nullptr, nullptr, false,
            "京XIMG", 0},
        {"word start after a kanji", plain, "IMG*", nullptr, nullptr, false, "京IMG", 1, 2, 3},
        {"whole word before a letter", plain, "\"IMG\"", nullptr, nullptr, false, "IMGX", 0},
        {"whole word between blanks", plain, "\"IMG\"", nullptr, nullptr, false, "a IMG b", 1, 2, 3},
        {"whole kanji word between hiragana", plain, "\"東京\"", nullptr, nullptr, false, "これは東京です", 1,
            6, 4},
        {"whole kanji word inside kanji", plain, "\"東京\"", nullptr, nullptr, false, "東京都", 0},
        {"word end before a letter after a kanji", plain, "*京A", nullptr, nullptr, false, "京AB", 0},
        {"word end at the end", plain, "*京A", nullptr, nullptr, false, "京A", 1, 0, 3},
        {"word end before hiragana", plain, "*東京", nullptr, nullptr, false, "東京の", 1, 0, 4},
        {"skips inside a match", plain, "ABCD", nullptr, nullptr, true, "AB\r\nCD", 1, 0, 6},
        {"no skips registered", plain, "ABCD", nullptr, nullptr, false, "AB\r\nCD", 0},
        {"skips never lead a match", plain, "ABCD", nullptr, nullptr, true, "\r\nABCD", 1, 2, 4},
        {"trailing skips not counted", plain, "AB", nullptr, nullptr, true, "AB\r\n", 1, 0, 2},
        {"excluded", plain, "abc", nullptr, "xyz", false, "abc xyz", 0},
        {"exclusion absent", plain, "abc", nullptr, "xyz", false, "abc", 1, 0, 3},
        {"exclusion before the hit", plain, "abc", nullptr, "xyz", false, "xyz abc", 0},
        {"both sets", plain, "abc", "xyz", nullptr, false, "abc xyz", 1, 0, 3},
        {"second set absent", plain, "abc", "xyz", nullptr, false, "abc", 0},
        {"first set absent", plain, "abc", "xyz", nullptr, false, "xyz", 0},
        {"blank in a term may be absent", plain, "\"a b\"", nullptr, nullptr, false, "ab", 1, 0, 2},
        {"blank in a term present", plain, "\"a b\"", nullptr, nullptr, false, "a b", 1, 0, 3},
        {"longest term first", plain, "ab #OR# abcd", nullptr, nullptr, false, "xabcd", 1, 1, 4},
        {"voiced half-width term on full-width text", search, "ｶﾞｲﾄﾞ", nullptr, nullptr, false,
            "ガイドブック", 1, 0, 6},
        {"full-width term on half-width text", search, "ガイド", nullptr, nullptr, false, "ｶﾞｲﾄﾞ", 1, 0, 5},
        {"normal kana term on small kana", search, "キヤノン", nullptr, nullptr, false, "キャノン", 1, 0, 8},
        {"small kana term on normal kana", search, "キャノン", nullptr, nullptr, false, "キヤノン", 1, 0, 8},
        {"prolonged mark", search, "ｶ-", nullptr, nullptr, false, "カーナビ", 1, 0, 4},
        {"empty text", search, "abc", nullptr, nullptr, false, "", 0},
    };
}

class KwMatchTable : public ::testing::TestWithParam<MatchCase>
{
};

std::unique_ptr<KwEngine> compiled(
    const Opts& o, const char* q0, const char* q1, const char* exclusion, bool skipLineEnds)
{
    auto e = engine(o);
    if (skipLineEnds) {
        e->addChar(13, 0);
        e->addChar(10, 0);
    }
    const std::string a = q0 ? sjis(q0) : std::string();
    const std::string b = q1 ? sjis(q1) : std::string();
    const std::string x = exclusion ? sjis(exclusion) : std::string();
    e->compile(q0 ? a.c_str() : nullptr, q1 ? b.c_str() : nullptr, nullptr, exclusion ? x.c_str() : nullptr);
    return e;
}

int match(KwEngine& e, const std::string& bytes, KwHitRecord* hit)
{
    e.beginText(1, 1);
    const int r = e.matchText(bytes.c_str(), hit);
    e.endText();
    return r;
}

} // namespace

TEST_P(KwMatchTable, ResultOffsetAndLength)
{
    const MatchCase& c = GetParam();
    auto e = compiled(c.opts, c.query0, c.query1, c.exclusion, c.skipLineEnds);
    ASSERT_GT(e->orderCount(), 0);
    KwHitRecord hit;
    ASSERT_EQ(match(*e, sjis(c.text.c_str()), &hit), c.result);
    if (c.result) {
        EXPECT_EQ(hit.offset, c.offset);
        EXPECT_EQ(hit.length, c.length);
        EXPECT_EQ(hit.similarity, 100);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, KwMatchTable, ::testing::ValuesIn(cases()), [](const ::testing::TestParamInfo<MatchCase>& info) {
        std::string n;
        for (const char* p = info.param.name; *p; ++p)
            n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return n;
    });

TEST(KwMatch, CharacterClasses)
{
    struct Row {
        std::string bytes;
        int cls;
    };
    const Row rows[] = {
        {sjis("あ"), 0}, {sjis("ア"), 1}, {sjis("ー"), 1}, {sjis("亜"), 2}, {sjis("々"), 2}, {sjis("京"), 2},
        {sjis("Ａ"), 3}, {sjis("ｚ"), 3}, {sjis("＿Ａ"), 3}, {sjis("＿"), 5}, {sjis("０"), 4},
        {sjis("、"), 5}, {sjis("ｱ"), 11}, {"A", 13}, {"z", 13}, {"7", 14}, {"-", 15}, {"", 15}, {"\xFD", 15},
        {"\xFC\xFC", 2}, {"\x82", 15}, // a lead byte at the end stands alone
    };
    for (const Row& r : rows)
        EXPECT_EQ(KwEngine::charClass(reinterpret_cast<const unsigned char*>(r.bytes.c_str())), r.cls)
            << fromSjis(r.bytes).toStdString();
}

namespace {

std::string filler(size_t n)
{
    return std::string(n, '.');
}

} // namespace

TEST(KwMatch, HitAcrossTheFirstChunkBorderIsFoundInTheFirstChunk)
{
    auto e = compiled(plain, "HELLO", nullptr, nullptr, false);
    std::string text = filler(40000);
    text.replace(30718, 5, "HELLO");
    KwHitRecord hit;
    ASSERT_EQ(match(*e, text, &hit), 1);
    EXPECT_EQ(hit.offset, 30718);
    EXPECT_EQ(hit.length, 5);

    text = filler(40000);
    text.replace(35000, 5, "HELLO");
    ASSERT_EQ(match(*e, text, &hit), 1);
    EXPECT_EQ(hit.offset, 35000);
}

TEST(KwMatch, LaterChunksStartOnCharacterStarts)
{
    // One ASCII byte, then kanji: every kanji begins at an odd offset, so the
    // borders 30464 and 30720 fall on trail bytes. 京 is 0x8B 0x9E and the kanji
    // 0x9E 0x8B would appear in every pair read from a trail byte.
    std::string text = "a";
    const std::string kyo = sjis("京");
    while (text.size() < 40001)
        text += kyo;
    const std::string shifted = "\x9E\x8B";
    auto e = compiled(plain, nullptr, nullptr, nullptr, false);
    const std::string query = shifted;
    e->compile(query.c_str(), nullptr, nullptr, nullptr);
    ASSERT_EQ(e->orderCount(), 1);
    EXPECT_EQ(match(*e, text, nullptr), 0);

    // A character across 30720 is tested in the second chunk from its start.
    std::string withHit = text;
    const std::string i = sjis("い");
    withHit.replace(30719, 2, i);
    e = compiled(plain, "い", nullptr, nullptr, false);
    KwHitRecord hit;
    ASSERT_EQ(match(*e, withHit, &hit), 1);
    EXPECT_EQ(hit.offset, 30719);
    EXPECT_EQ(hit.length, 2);

    // A whole-word kanji at the start of the second chunk's tests sees the kanji
    // before it, and so is no word of its own.
    std::string kanjiRun = text;
    kanjiRun.replace(30719, 2, sjis("東"));
    e = compiled(plain, "\"東\"", nullptr, nullptr, false);
    EXPECT_EQ(match(*e, kanjiRun, nullptr), 0);
    kanjiRun.replace(30717, 2, sjis("の"));
    ASSERT_EQ(match(*e, kanjiRun, &hit), 0); // 京 follows it
    kanjiRun.replace(30721, 2, sjis("の"));
    ASSERT_EQ(match(*e, kanjiRun, &hit), 1);
    EXPECT_EQ(hit.offset, 30719);
}

TEST(KwMatch, ExclusionCountsPerChunk)
{
    auto e = compiled(plain, "abc", nullptr, "xyz", false);
    std::string text = filler(40000);
    text.replace(100, 3, "abc");
    text.replace(35000, 3, "abc");
    text.replace(20000, 3, "xyz");
    KwHitRecord hit;
    ASSERT_EQ(match(*e, text, &hit), 1);
    EXPECT_EQ(hit.offset, 35000);

    // In the part both chunks hold, it suppresses both.
    text.replace(20000, 3, "...");
    text.replace(30600, 3, "xyz");
    EXPECT_EQ(match(*e, text, &hit), 0);
}

namespace {

struct SimilarityCase {
    const char* name;
    int similarity;
    const char* query;
    const char* text;
    bool skipLineEnds;
    int result;
    int offset;
    int length;
    int percent;
};

class KwSimilarityTable : public ::testing::TestWithParam<SimilarityCase>
{
};

} // namespace

// Each case worked through the steps by hand: the threshold, the characters found
// in their windows, the in-order count and the span.
TEST_P(KwSimilarityTable, ResultLengthAndSimilarity)
{
    const SimilarityCase& c = GetParam();
    Opts o;
    o.similarity = c.similarity;
    auto e = compiled(o, c.query, nullptr, nullptr, c.skipLineEnds);
    KwHitRecord hit;
    ASSERT_EQ(match(*e, sjis(c.text), &hit), c.result);
    if (c.result) {
        EXPECT_EQ(hit.offset, c.offset);
        EXPECT_EQ(hit.length, c.length);
        EXPECT_EQ(hit.similarity, c.percent);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, KwSimilarityTable,
    ::testing::Values(
        // Threshold 4: a, b, c found; d not within the text; e at 4. 4 of 5 in order.
        SimilarityCase{"OneWrongCharacter", 80, "abcde", "abcxe", false, 1, 0, 5, 80},
        // Threshold 5 is more than the 4 found.
        SimilarityCase{"ThresholdNotReached", 81, "abcde", "abcxe", false, 0, 0, 0, 0},
        // a at 1; b only before it; c, d after: 3 in order of 4.
        SimilarityCase{"SwappedPair", 50, "abcd", "bacd", false, 1, 0, 4, 75},
        // a at 1, b at 2, c only before: 2 of 3.
        SimilarityCase{"RotatedText", 60, "abc", "cab", false, 1, 0, 3, 66},
        // The line end takes no room in the windows and counts no character.
        SimilarityCase{"SkipsInside", 80, "abcd", "ab\r\ncd", true, 1, 0, 6, 100},
        // ー cannot begin a match; from ア: ア, イ found of アーイ, 2 of 3.
        SimilarityCase{"ProlongedMarkNeverStarts", 60, "アーイ", "ーアイ", false, 1, 2, 4, 66},
        // No character of the term at any position.
        SimilarityCase{"NothingInCommon", 50, "abcd", "wxyz", false, 0, 0, 0, 0}),
    [](const ::testing::TestParamInfo<SimilarityCase>& info) { return std::string(info.param.name); });

TEST(KwMatch, ContextAroundTheHitAndFromTheStart)
{
    auto e = compiled(plain, "abc", nullptr, nullptr, false);
    KwHitRecord hit;
    e->setOptions(0, 1, 20, 3, 0, 0, 100);
    ASSERT_EQ(match(*e, "hello abc\r world", &hit), 1);
    EXPECT_STREQ(hit.context, " hello /abc/ world  ");

    e->setOptions(0, 1, 4, 3, 0, 0, 100);
    ASSERT_EQ(match(*e, "xx abcdef", &hit), 1);
    EXPECT_STREQ(hit.context, "abcd");

    e->setOptions(0, 2, 255, 3, 0, 0, 100);
    const std::string text = sjis("　 \tabc 東京") + std::string(400, 'z');
    ASSERT_EQ(match(*e, text, &hit), 1);
    EXPECT_EQ(strlen(hit.context), 255u);
    EXPECT_EQ(std::string(hit.context).substr(0, 8), sjis("abc 東京"));

    e->setOptions(0, 0, 128, 3, 0, 0, 100);
    ASSERT_EQ(match(*e, "abc", &hit), 1);
    EXPECT_STREQ(hit.context, "");
}

// For texts of ASCII, kana and kanji (among them kanji whose trail byte is a lead
// byte) and terms that may appear anywhere, the exact test without variants is a
// plain byte search over whole characters: the first character start where one
// of the terms begins, the longest of them there.
TEST(KwMatch, OracleOfPlainSearchOverWholeCharacters)
{
    const std::vector<std::string> alphabet = {"a", "b", "c", sjis("ア"), sjis("イ"), sjis("京"), "\x9E\x8B",
        sjis("あ"), sjis("ｱ"), sjis("ー"), "\xFC\xFC"};
    std::mt19937 rng(20061);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    for (int round = 0; round < 1500; ++round) {
        const int textChars = round % 100 == 0 ? 20000 + pick(2000) : pick(60);
        std::string text;
        std::vector<size_t> starts;
        for (int i = 0; i < textChars; ++i) {
            starts.push_back(text.size());
            text += alphabet[size_t(pick(int(alphabet.size())))];
        }
        const int termCount = 1 + pick(3);
        std::vector<std::string> terms;
        std::string query;
        for (int t = 0; t < termCount; ++t) {
            std::string term;
            const int chars = 1 + pick(4);
            for (int i = 0; i < chars; ++i)
                term += alphabet[size_t(pick(int(alphabet.size())))];
            terms.push_back(term);
            query += (t ? " #OR# " : "") + term;
        }
        auto e = engine(plain);
        ASSERT_EQ(e->compile(query.c_str(), nullptr, nullptr, nullptr), 1) << query;

        int expectedOffset = -1;
        size_t expectedLength = 0;
        for (size_t s : starts) {
            for (const std::string& term : terms)
                if (text.compare(s, term.size(), term) == 0 && term.size() > expectedLength)
                    expectedLength = term.size();
            if (expectedLength) {
                expectedOffset = int(s);
                break;
            }
        }
        KwHitRecord hit;
        const int r = match(*e, text, &hit);
        ASSERT_EQ(r, expectedOffset >= 0 ? 1 : 0) << "round " << round;
        if (r) {
            ASSERT_EQ(hit.offset, expectedOffset) << "round " << round;
            ASSERT_EQ(size_t(hit.length), expectedLength) << "round " << round;
        }
    }
}
