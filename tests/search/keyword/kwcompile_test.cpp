// Query compilation: the tokenizer's codes, the kinds, the variants, the order of
// the want, the thresholds and the limits, as a table of queries.
#include "kwtestutil.h"
#include "search/keyword/keyword.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace kwtest;

namespace {

// Feeds queries to the engine's parseQuery and compile and checks the return codes, the term slots
// left in each set and the order in which the terms will be tried. Most of it is a table: cases()
// lists the queries with the wanted outcome, and one parameterised test runs each row. The tests
// after it cover what a row cannot express: several sets at once, option limits, the skip lists
// and the process-wide functions. Wanted texts are UTF-8, while the engine holds code page 932
// bytes, so texts are converted before they are compared.
struct Slot {
    std::string text; // UTF-8
    // 0 for a quoted term, 1 for abc*, 2 for *abc, 3 for *abc*. A term without marks takes the
    // default kind, which is 3 unless the row's Opts say otherwise.
    int kind;
    // Counted in characters, not bytes, and rounded up: 50 percent of five is 3, 99 percent of ten
    // is 10. A term of two characters needs both, even at 10 percent.
    int threshold;
};

struct CompileCase {
    const char* name;
    Opts opts;
    std::string query; // UTF-8 unless raw
    // 1, or the reason for refusal: -1 a term directly after a term or one too long, -2 more than
    // sixty terms, -3 a stray quote, -4 the operator string full, -5 unbalanced parentheses, -6 a
    // lone asterisk.
    int parse;
    // Can be 0 where parse is 1: "()" parses but holds no term, and a variant that outgrows its
    // slot is met only when compiling.
    int compile;
    std::vector<Slot> want;
    bool raw = false; // the query is given as code page 932 bytes
};

std::string repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// Terms of one length, so that the sort keeps them in their order.
std::string name(int i)
{
    // Two digits keep every name at three characters for the counts used here, t00 to t59 or t60.
    char buf[8];
    snprintf(buf, sizeof buf, "t%02d", i);
    return buf;
}

// The blanks around the connector matter: written against a letter, #OR# would become part of the
// term.
std::string terms(int n)
{
    std::string q;
    for (int i = 0; i < n; ++i)
        q += (i ? " #OR# " : "") + name(i);
    return q;
}

std::vector<Slot> termSlots(int n)
{
    std::vector<Slot> want;
    for (int i = 0; i < n; ++i)
        want.push_back({name(i), 3, 3});
    return want;
}

// The fields are width variants, case variants, similarity and default kind, in that order.
const Opts plain{};
const Opts both{1, 1};
const Opts widthOnly{1, 0};

// Limits come in pairs, the last size accepted and the first refused, counted in code page 932
// bytes. A term may take 130 bytes, so 65 full-width letters fit and 66, at 132 bytes, do not;
// quoted content stops at 128. Slots are wanted as they stand after the sort by byte length, which
// puts あ, two bytes, before a.
std::vector<CompileCase> cases()
{
    return {
        {"connector", plain, "abc #OR# def", 1, 1, {{"abc", 3, 3}, {"def", 3, 3}}},
        {"term after term", plain, "abc def", -1, 0, {}},
        {"parenthesised term after term", plain, "abc (def)", -1, 0, {}},
        {"parenthesised terms", plain, "(abc) #OR# (def)", 1, 1, {{"abc", 3, 3}, {"def", 3, 3}}},
        {"connector inside a term", plain, "xy#OR#z", 1, 1, {{"xy#OR#z", 3, 7}}},
        {"connector before a letter is term text", plain, "#OR#z", 1, 1, {{"#OR#z", 3, 5}}},
        // "#OR#z" is term text, so after "xy" it is a second term.
        {"term text after a blank", plain, "xy #OR#z", -1, 0, {}},
        {"connectors at both ends", plain, "#OR# abc #OR#", 1, 1, {{"abc", 3, 3}}},
        {"connector before a double-byte character", plain, "a #OR#あ", 1, 1, {{"あ", 3, 1}, {"a", 3, 1}}},
        {"empty parentheses", plain, "()", 1, 0, {}},
        {"doubled quote in a quoted term", plain, "\"ab\"\"c\"", 1, 1, {{"ab\"c", 0, 4}}},
        {"doubled quote in a plain term", plain, "ab\"\"c", 1, 1, {{"ab\"c", 3, 4}}},
        {"unclosed quote", plain, "\"abc", -3, 0, {}},
        {"single quote inside a term", plain, "ab\"c", -3, 0, {}},
        {"quoted term after a term", plain, "ab \"c\"", -1, 0, {}},
        {"heading term dropped", plain, "$$heading #OR# x", 1, 1, {{"x", 3, 1}}},
        {"lone asterisk", plain, "*", -6, 0, {}},
        {"lone asterisk among terms", plain, "abc #OR# *", -6, 0, {}},
        {"two asterisks", plain, "**", 1, 0, {{"", 3, 0}}},
        {"word end", plain, "*abc", 1, 1, {{"abc", 2, 3}}},
        {"word start", plain, "abc*", 1, 1, {{"abc", 1, 3}}},
        {"anywhere", plain, "*abc*", 1, 1, {{"abc", 3, 3}}},
        {"default kind", Opts{0, 0, 100, 0}, "abc", 1, 1, {{"abc", 0, 3}}},
        {"unbalanced parentheses", plain, "(abc", -5, 0, {}},
        {"voiced half-width kana", both, "ｶﾞｲﾄﾞ", 1, 1, {{"ガイド", 3, 3}, {"ｶﾞｲﾄﾞ", 3, 5}}},
        {"all five spellings", both, "abc", 1, 1,
            {{"ａｂｃ", 3, 3}, {"ＡＢＣ", 3, 3}, {"ABC", 3, 3}, {"abc", 3, 3}, {"Abc", 3, 3}}},
        {"prolonged mark after katakana", widthOnly, "ｶ-", 1, 1, {{"カー", 3, 2}, {"ｶ-", 3, 2}}},
        {"hyphen after a letter", widthOnly, "A-", 1, 1, {{"Ａ－", 3, 2}, {"A-", 3, 2}}},
        {"half-width of full-width", widthOnly, "ＡＢ　ｾﾞ", 1, 1,
            {{"ＡＢ　ｾﾞ", 3, 5}, {"ＡＢ　ゼ", 3, 4}, {"AB\tｾﾞ", 3, 5}}},
        {"small and normal kana", Opts{0, 1}, "キヤ", 1, 1, {{"キヤ", 3, 2}, {"キャ", 3, 2}}},
        {"similarity 50", Opts{0, 0, 50}, "abcde #OR# a #OR# ab", 1, 1,
            {{"abcde", 3, 3}, {"ab", 3, 2}, {"a", 3, 1}}},
        {"similarity 10 on two characters", Opts{0, 0, 10}, "ab", 1, 1, {{"ab", 3, 2}}},
        {"similarity 99", Opts{0, 0, 99}, "abcdefghij", 1, 1, {{"abcdefghij", 3, 10}}},
        {"similarity 30 exactly three", Opts{0, 0, 30}, "abcdefghij", 1, 1, {{"abcdefghij", 3, 3}}},
        {"sixty terms", plain, terms(60), 1, 1, termSlots(60)},
        {"sixty-one terms", plain, terms(61), -2, 0, {}},
        {"connector after sixty terms", plain, terms(60) + " #OR#", -2, 0, {}},
        {"operator string full", plain, repeat("(", 251) + "a", -4, 0, {}},
        {"query of 4095 bytes", plain, repeat(" ", 4092) + "abc", 1, 1, {{"abc", 3, 3}}},
        {"query of 4096 bytes", plain, repeat(" ", 4093) + "abc", 1, 0, {}},
        {"term of 130 bytes", plain, repeat("a", 130), 1, 1, {{repeat("a", 130), 3, 130}}},
        {"term of 131 bytes", plain, repeat("a", 131), -1, 0, {}},
        {"double-byte character ending at 130 bytes", plain, repeat("a", 128) + "あ", 1, 1,
            {{repeat("a", 128) + "あ", 3, 129}}},
        {"double-byte character ending at 131 bytes", plain, repeat("a", 129) + "あ", -1, 0, {}},
        {"quoted content of 128 bytes", plain, "\"" + repeat("a", 128) + "\"", 1, 1,
            {{repeat("a", 128), 0, 128}}},
        {"quoted content of 129 bytes", plain, "\"" + repeat("a", 129) + "\"", -1, 0, {}},
        {"full-width form of 130 bytes", widthOnly, repeat("a", 65), 1, 1,
            {{repeat("ａ", 65), 3, 65}, {repeat("a", 65), 3, 65}}},
        {"full-width form over 130 bytes", widthOnly, repeat("a", 66), 1, 0, {}},
        {"variants filling the set", both, terms(60), 1, 0, {}},
    };
}

class KwCompileTable : public ::testing::TestWithParam<CompileCase>
{
};

} // namespace

TEST_P(KwCompileTable, CodesSlotsAndOrder)
{
    const CompileCase& c = GetParam();
    const std::string query = c.raw ? c.query : sjis(c.query.c_str());

    // Parsing and compiling each get a fresh engine, so that the terms parseQuery leaves behind
    // cannot influence what compile is seen to do.
    auto parser = engine(c.opts);
    EXPECT_EQ(parser->parseQuery(0, query.c_str()), c.parse);

    auto e = engine(c.opts);
    EXPECT_EQ(e->compile(query.c_str(), nullptr, nullptr, nullptr), c.compile);
    // Stops the test on a mismatch, since the loop reads slots by the wanted index. Refused
    // queries must leave no slot; "**" fails too, yet keeps one empty slot.
    ASSERT_EQ(e->termCount(0), int(c.want.size()));
    for (size_t i = 0; i < c.want.size(); ++i) {
        const KwEngine::Term& t = e->term(0, int(i));
        EXPECT_EQ(fromSjis(t.text), QString::fromUtf8(c.want[i].text.c_str())) << "slot " << i;
        EXPECT_EQ(int(t.kind), c.want[i].kind) << "slot " << i;
        EXPECT_EQ(int(t.threshold), c.want[i].threshold) << "slot " << i;
    }
    // The order lists the non-empty want, longest first, in slot order among equals.
    std::vector<int> expected;
    for (size_t i = 0; i < c.want.size(); ++i)
        if (!c.want[i].text.empty())
            expected.push_back(int(i));
    // Compares the engine's own bytes, as UTF-8 lengths would differ: あ takes three bytes there
    // and two here. The stable sort keeps equal lengths in slot order.
    std::stable_sort(expected.begin(), expected.end(),
        [&](int a, int b) { return strlen(e->term(0, a).text) > strlen(e->term(0, b).text); });
    ASSERT_EQ(e->orderCount(), c.compile ? int(expected.size()) : 0);
    for (int i = 0; i < e->orderCount(); ++i) {
        EXPECT_EQ(e->orderAt(i).set, 0);
        EXPECT_EQ(e->orderAt(i).slot, expected[size_t(i)]);
    }
}

INSTANTIATE_TEST_SUITE_P(Queries, KwCompileTable, ::testing::ValuesIn(cases()),
    [](const ::testing::TestParamInfo<CompileCase>& info) {
        // Test names may hold only letters, digits and underscores, so everything else becomes an
        // underscore. Two row names must therefore differ in more than punctuation. The cast is
        // needed because isalnum is undefined for negative values.
        std::string n;
        for (const char* p = info.param.name; *p; ++p)
            n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return n;
    });

TEST(KwCompile, OperatorStringNumbersTermsAndMarksConnectorsAndParentheses)
{
    auto e = engine(plain);
    // Terms appear as two-digit numbers in query order and #OR# as R; the blanks are dropped.
    EXPECT_EQ(e->parseQuery(0, "(a #OR# b) #OR# c"), 1);
    EXPECT_STREQ(e->operatorString(), "(00R01)R02");
}

TEST(KwCompile, OrderSpansTheThreePositiveSetsButNotTheExclusionSet)
{
    auto e = engine(plain);
    EXPECT_EQ(e->compile("ab #OR# abcd", "xyz", "abcd", "longest-of-all"), 1);
    // Length 4: set 0 slot 0 (abcd after the sort), set 2 slot 0; then 3; then 2.
    ASSERT_EQ(e->orderCount(), 4);
    // Pairs of set and slot. The sort within set 0 has moved "ab" to slot 1, so it comes last.
    const int expected[4][2] = {{0, 0}, {2, 0}, {1, 0}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(e->orderAt(i).set, expected[i][0]) << i;
        EXPECT_EQ(e->orderAt(i).slot, expected[i][1]) << i;
    }
    // The exclusion term is stored in set 3 all the same; being the longest, it would have led the
    // order had it counted.
    EXPECT_EQ(e->termCount(3), 1);
}

TEST(KwCompile, AbsentQueriesAndFailuresLeaveNothingToMatch)
{
    auto e = engine(plain);
    // A null first query fails even with an exclusion, whereas an empty string in its place
    // compiles below.
    EXPECT_EQ(e->compile(nullptr, nullptr, nullptr, "abc"), 0);
    EXPECT_EQ(e->compile("", nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(e->compile(nullptr, nullptr, nullptr, nullptr), 0);
    // Only an exclusion: compiled, but nothing can be a hit.
    EXPECT_EQ(e->compile("", nullptr, nullptr, "abc"), 1);
    EXPECT_EQ(e->orderCount(), 0);
    EXPECT_EQ(e->matchText("abc xyz", nullptr), 0);
    // A failing later set empties the earlier ones as well.
    EXPECT_EQ(e->compile("abc", "x y", nullptr, nullptr), 0);
    EXPECT_EQ(e->termCount(0), 0);
    EXPECT_EQ(e->orderCount(), 0);
    EXPECT_EQ(e->matchText("abc", nullptr), 0);
}

TEST(KwCompile, OptionsAreNormalised)
{
    auto e = engine(plain);
    struct Row {
        int16_t in[7];
        int16_t out[7];
    };
    // Flags become 0 or 1, and a context mode outside 0 to 2 becomes 2. A context length of 255 is
    // kept, but 256 and 300 drop to 254 and negative ones rise to 0. Similarity is held within 0
    // to 100, and the default kind passes unchanged, even 7.
    const Row rows[] = {
        {{5, -1, 300, 7, 9, -2, 150}, {1, 2, 254, 7, 1, 1, 100}},
        {{0, 3, 255, 0, 0, 0, -3}, {0, 2, 255, 0, 0, 0, 0}},
        {{0, 1, 256, 3, 0, 0, 99}, {0, 1, 254, 3, 0, 0, 99}},
        {{0, 0, 0, 3, 0, 0, 1}, {0, 0, 0, 3, 0, 0, 1}},
        {{0, 2, -5, 3, 0, 0, 0}, {0, 2, 0, 3, 0, 0, 0}},
    };
    for (const Row& r : rows) {
        e->setOptions(r.in[0], r.in[1], r.in[2], r.in[3], r.in[4], r.in[5], r.in[6]);
        const KwEngine::Options& o = e->options();
        const int16_t got[7] = {o.keep, o.contextMode, o.contextLength, o.defaultKind, o.widthVariants,
            o.caseVariants, o.similarity};
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(got[i], r.out[i]) << "option " << i << " from " << r.in[i];
    }
    // Brings back the engine's own defaults, with both kinds of variants on, not the options it
    // was created with.
    e->reset();
    const KwEngine::Options& d = e->options();
    EXPECT_EQ(d.keep, 1);
    EXPECT_EQ(d.contextMode, 1);
    EXPECT_EQ(d.contextLength, 128);
    EXPECT_EQ(d.defaultKind, 3);
    EXPECT_EQ(d.widthVariants, 1);
    EXPECT_EQ(d.caseVariants, 1);
    EXPECT_EQ(d.similarity, 100);
}

TEST(KwCompile, SkipListsHoldAHundredAndTwentyEightEach)
{
    auto e = engine(plain);
    for (int i = 0; i < 128; ++i) {
        // Only the codes 1 to 31 occur, over and over, so a repeated character is accepted and
        // takes up a place each time.
        EXPECT_EQ(e->addChar(static_cast<unsigned char>(1 + i % 31), 0), 1);
        EXPECT_EQ(e->addChar(0x81, static_cast<unsigned char>(0x40 + i)), 1);
    }
    // 13 was accepted several times above, so it is the full list that refuses it now, not the
    // repetition.
    EXPECT_EQ(e->addChar(13, 0), 0);
    EXPECT_EQ(e->addChar(0x81, 0x40), 0);
    e->reset();
    EXPECT_EQ(e->addChar(13, 0), 1);
}

TEST(KwCompile, ProcessWideEngineBehindTheFunctions)
{
    // The engine is shared by the whole process, so the test resets it before and after, leaving
    // no options, terms or skip characters to others.
    EXPECT_EQ(KwReset(), 1);
    EXPECT_EQ(KwSetOptions(0, 0, 128, 3, 1, 1, 100), 1);
    EXPECT_EQ(KwAddChar(13, 0), 1);
    EXPECT_EQ(KwAddChar(10, 0), 1);
    EXPECT_EQ(KwCompile("ABCD", nullptr, nullptr, nullptr), 1);
    // A failed parse into the exclusion set leaves set 0 as compiled, as the match below shows; a
    // failing set within compile would have emptied it.
    EXPECT_EQ(KwParseQuery(3, "abc def"), -1);
    EXPECT_EQ(KwBeginText(1, 1), 1);
    KwHitRecord hit;
    // The hit starts after "xx " at 3 and spans six bytes: four letters plus the skipped line end
    // between them. The lower-case text is found through the case variants.
    EXPECT_EQ(KwMatchText("xx ab\r\ncd", &hit), 1);
    EXPECT_EQ(hit.offset, 3);
    EXPECT_EQ(hit.length, 6);
    EXPECT_EQ(hit.similarity, 100);
    EXPECT_STREQ(hit.name, "");
    EXPECT_STREQ(hit.context, "");
    EXPECT_EQ(KwEndText(), 1);
    EXPECT_EQ(KwFinish(), 1);
    // One term became five slots: full-width and half-width in both cases, and the capitalised
    // form.
    EXPECT_EQ(KwInstance().termCount(0), 5);
    const unsigned char a[] = {'A', 0};
    EXPECT_EQ(KwCharClass(a), 13);
    KwReset();
}
