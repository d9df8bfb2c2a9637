// The blur analysis's decision on hand-written cues: one row per rule, each
// giving the verdict that rule makes, and each giving another verdict once
// that rule is taken out of the table, so that no rule is there for nothing.
#include "platform/deshak/deshakdecide_p.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

using namespace deshak;

namespace {

Measures Path(double length, double angle, double radius = 0)
{
    Measures m;
    m.length = length;
    m.angle = angle;
    m.radius = radius;
    return m;
}

Measures Disc(double radius)
{
    return Path(0, 0, radius);
}

LevelCue Level(double scale, LevelStatus status, Measures reading = {}, double refineScale = -1)
{
    return LevelCue{scale, status, reading, refineScale > 0 ? refineScale : scale};
}

// The edges' reading, their narrowest ones as wide as the typical (as a blur
// widens them all) unless given.
EdgeBlur Edges(double length, double angle, double radius, double narrowest = -1)
{
    EdgeBlur e;
    e.valid = true;
    e.length = length;
    e.angle = angle;
    e.radius = radius;
    e.narrowest = narrowest >= 0 ? narrowest : e.total();
    return e;
}

PathDip Dip(double length, double angle, double depth, double across)
{
    PathDip d;
    d.length = length;
    d.angle = angle;
    d.depth = depth;
    d.across = across;
    return d;
}

struct Row {
    const char* rule;
    BlurCues cues;
    // The cues measured only when the decision asks for them.
    std::optional<EdgeBlur> detail, colour;
    std::optional<PathDip> near, any;
    double length, angle, radius;
};

BlurCues Picture(int factor, std::vector<LevelCue> levels, int possible = -1, int working = -1)
{
    BlurCues c;
    c.factor = factor;
    c.grey = true;
    c.levels = std::move(levels);
    c.levelsPossible = possible >= 0 ? possible : int(c.levels.size());
    c.workingLevel = working;
    return c;
}

// The verdict, each cue asked for handed over as the row has it; an ask the
// row has no answer for fails the test.
BlurVerdict Decide(Row row, const std::vector<BlurRule>& rules)
{
    for (int round = 0; round < 10; ++round) {
        const BlurVerdict v = DecideBlur(row.cues, BlurTuning(), rules);
        switch (v.need) {
        case BlurNeed::None:
            return v;
        case BlurNeed::NextLevel:
            ADD_FAILURE() << row.rule << ": asks for a level the row does not have";
            return v;
        case BlurNeed::DetailEdges:
            if (!row.detail) {
                ADD_FAILURE() << row.rule << ": asks for the detail edges";
                return v;
            }
            row.cues.detailEdges = row.detail;
            break;
        case BlurNeed::ColourEdges:
            if (!row.colour) {
                ADD_FAILURE() << row.rule << ": asks for the colour edges";
                return v;
            }
            row.cues.colourEdges = row.colour;
            break;
        case BlurNeed::EndsNear:
        case BlurNeed::EndsAny: {
            const std::optional<PathDip>& dip = v.need == BlurNeed::EndsNear ? row.near : row.any;
            if (!dip) {
                ADD_FAILURE() << row.rule << ": asks for the ends' dip";
                return v;
            }
            EndsCue e = v.ask;
            e.dip = *dip;
            (v.need == BlurNeed::EndsNear ? row.cues.endsNear : row.cues.endsAny) = e;
            break;
        }
        }
    }
    ADD_FAILURE() << row.rule << ": never settles";
    return {};
}

std::vector<Row> Rows()
{
    std::vector<Row> rows;
    Measures clear = Path(10, 45);
    clear.lineTaken = true;
    clear.lineScore = 25;
    Measures lines = Path(8, 0);
    lines.lineScore = 12;
    lines.lineAngle = 90;
    Measures faintPath = Path(10, 90);
    faintPath.lineScore = 12;
    faintPath.lineLength = 14;
    faintPath.lineAngle = 92;
    Measures clearWide = Path(6, 20);
    clearWide.lineTaken = true;
    clearWide.lineScore = 25;

    rows.push_back(
        {"empty-level", Picture(1, {Level(1, LevelStatus::Empty), Level(2, LevelStatus::Measured, Disc(3))}),
            {}, {}, {}, {}, 0, 0, 6});
    rows.push_back({"coarser-sees-none-keeps-wider",
        Picture(1,
            {Level(1, LevelStatus::TooWide, Disc(4)), Level(2, LevelStatus::NoBlur),
                Level(4, LevelStatus::Measured, Disc(10))}),
        {}, {}, {}, {}, 0, 0, 4});
    rows.push_back({"level-sees-no-blur",
        Picture(1, {Level(1, LevelStatus::NoBlur), Level(2, LevelStatus::Measured, Disc(1.5))}), {}, {}, {},
        {}, 0, 0, 3});
    rows.push_back({"finer-clear-path-stands",
        Picture(1, {Level(1, LevelStatus::TooWide, clear), Level(2, LevelStatus::Measured, Path(3, 100, 2))}),
        {}, {}, {}, {}, 10, 45, 0});
    rows.push_back({"finer-disc-stands-against-lines",
        Picture(1, {Level(1, LevelStatus::TooWide, Disc(3)), Level(2, LevelStatus::Measured, lines)}), {}, {},
        {}, {}, 0, 0, 3});
    rows.push_back({"too-wide-everywhere-abstains", Picture(1, {Level(1, LevelStatus::TooWide, Disc(5))}), {},
        {}, {}, {}, 0, 0, 0});
    rows.push_back({"too-wide-handed-on",
        Picture(1, {Level(1, LevelStatus::TooWide, Disc(5)), Level(2, LevelStatus::NoBlur)}), {}, {}, {}, {},
        0, 0, 5});
    rows.push_back({"level-measures", Picture(1, {Level(1, LevelStatus::Measured, Disc(2.5))}), {}, {}, {},
        {}, 0, 0, 2.5});
    rows.push_back(
        {"levels-end", Picture(1, {Level(1, LevelStatus::TooWide, clearWide)}), {}, {}, {}, {}, 6, 20, 0});
    {
        // A big picture whose working edges read sharp, where the detail
        // tiles see the small defocus the spectrum reads.
        BlurCues c = Picture(2, {Level(1, LevelStatus::Measured, Disc(2.5))});
        c.detailLevel = true;
        c.edges = Edges(0, 0, 0);
        rows.push_back({"detail-edges-for-small-blur", c, Edges(0, 0, 4), {}, {}, {}, 0, 0, 2.5});
    }
    {
        BlurCues c = Picture(1, {Level(1, LevelStatus::Measured, Path(20, 0))});
        c.edges = Edges(0, 0, 0);
        rows.push_back({"edges-deny-spectrum", c, {}, {}, {}, {}, 0, 0, 0});
    }
    {
        BlurCues c = Picture(1, {Level(1, LevelStatus::NoBlur)});
        c.edges = Edges(0, 0, 3);
        rows.push_back({"edges-show-missed-blur", c, {}, {}, {}, {}, 0, 0, 3});
    }
    {
        BlurCues c = Picture(2, {Level(2, LevelStatus::TooWide, Disc(5))});
        c.edges = Edges(0, 0, 1.5);
        rows.push_back({"edges-alone-where-spectrum-abstained", c, EdgeBlur(), {}, {}, {}, 0, 0, 1.5});
    }
    {
        BlurCues c = Picture(1, {Level(1, LevelStatus::Measured, faintPath)});
        c.edges = Edges(0.5, 90, 0);
        rows.push_back({"path-dip-along-faint-edges", c, {}, {}, {}, {}, 14, 92, 0});
    }
    rows.push_back({"ends-dip-near", Picture(1, {Level(1, LevelStatus::Measured, Path(10, 30))}, 1, 0), {},
        {}, Dip(12, 32, -0.4, 0), {}, 12, 32, 0});
    {
        BlurCues c = Picture(1, {Level(1, LevelStatus::NoBlur)}, 1, 0);
        c.edges = Edges(8, 0, 0);
        rows.push_back({"ends-dip-any", c, {}, {}, Dip(8, 0, 0, 0), Dip(9, 60, -0.4, 0), 9, 60, 0});
    }
    {
        BlurCues c = Picture(1, {Level(1, LevelStatus::Measured, Path(6, 45, 2))}, 1, 0);
        c.edges = Edges(0, 0, 2.5);
        rows.push_back({"unconfirmed-path-is-lines", c, {}, {}, Dip(6, 45, 0, 0), {}, 0, 0, 2});
    }
    {
        BlurCues c = Picture(1, {Level(1, LevelStatus::NoBlur)});
        c.grey = false;
        c.edges = Edges(0, 0, 0);
        rows.push_back({"colour-steps", c, {}, Edges(6, 10, 0), {}, {}, 6, 10, 0});
    }
    return rows;
}

} // namespace

TEST(BlurDecision, EachRuleDecidesItsOwnRowAndNoRowWithoutIt)
{
    const std::vector<Row> rows = Rows();
    std::set<std::string> covered;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.rule);
        covered.insert(row.rule);
        const BlurVerdict v = Decide(row, BlurRules());
        EXPECT_NEAR(v.length, row.length, 1e-9);
        EXPECT_NEAR(v.angle, row.angle, 1e-9);
        EXPECT_NEAR(v.radius, row.radius, 1e-9);
        bool fired = false;
        for (const char* name : v.fired)
            fired = fired || std::string(name) == row.rule;
        EXPECT_TRUE(fired);
        std::vector<BlurRule> without;
        for (const BlurRule& rule : BlurRules())
            if (std::string(rule.name) != row.rule)
                without.push_back(rule);
        ASSERT_EQ(without.size() + 1, BlurRules().size());
        const BlurVerdict w = Decide(row, without);
        EXPECT_TRUE(w.length != v.length || w.angle != v.angle || w.radius != v.radius)
            << "the same verdict without the rule: " << w.length << " " << w.angle << " " << w.radius;
    }
    // One row for every rule of the table.
    for (const BlurRule& rule : BlurRules())
        EXPECT_TRUE(covered.count(rule.name)) << rule.name << " has no row";
}

TEST(BlurDecision, TheVerdictNamesTheRuleThatSetItAndItsReadingLevel)
{
    BlurCues c = Picture(1, {Level(1, LevelStatus::NoBlur), Level(2, LevelStatus::Measured, Disc(1.5))});
    const BlurVerdict v = DecideBlur(c);
    EXPECT_STREQ(v.decidedBy, "level-measures");
    EXPECT_EQ(v.level, 1);
    const std::string text = DescribeVerdict(v, c);
    EXPECT_NE(text.find("by level-measures"), std::string::npos) << text;
    EXPECT_NE(text.find("level 1 x2 measured"), std::string::npos) << text;
    // Every rule gives its reason.
    for (const BlurRule& rule : BlurRules())
        EXPECT_GT(std::string(rule.reason).size(), 20u) << rule.name;
}

TEST(BlurDecision, WideEdgesWhoseNarrowestAreSharpAreNoBlurTheSpectrumMissed)
{
    // A sharp drawing of soft blotches, gradients and small sharp shapes: its
    // spectrum keeps every frequency at every level, the typical edge is a
    // blotch's wide ramp, the narrowest are the shapes' sharp sides.
    for (const int factor : {1, 2}) {
        SCOPED_TRACE(factor);
        BlurCues c
            = Picture(factor, {Level(factor, LevelStatus::NoBlur), Level(2 * factor, LevelStatus::NoBlur)});
        c.detailEdges = EdgeBlur();
        c.edges = Edges(100, 5, 48, 0.4);
        BlurVerdict v = DecideBlur(c);
        ASSERT_EQ(v.need, BlurNeed::None);
        EXPECT_EQ(v.length + v.radius, 0) << DescribeVerdict(v, c);
        // Blurred, its narrowest edges widen as well: the edges' reading stands.
        c.edges = Edges(0, 0, 12, 18);
        v = DecideBlur(c);
        ASSERT_EQ(v.need, BlurNeed::None);
        EXPECT_NEAR(v.radius, 12, 1e-9) << DescribeVerdict(v, c);
    }
}

TEST(BlurDecision, AClearPathStandsAgainstEdgesWidenedFurther)
{
    // A drawing of soft blotches shaken: the cepstrum finds the path's own
    // dip where the cut-offs read it, while the blotches' ramps, widened
    // along it, make the edges read a far longer path across it.
    Measures clear = Path(40, 55, 4);
    clear.lineTaken = true;
    clear.lineScore = 70;
    clear.lineLength = 40;
    clear.lineAngle = 55;
    BlurCues c = Picture(1, {Level(1, LevelStatus::Measured, clear)});
    c.edges = Edges(220, 100, 0, 20);
    BlurVerdict v = DecideBlur(c);
    ASSERT_EQ(v.need, BlurNeed::None);
    EXPECT_NEAR(v.length, 40, 1e-9) << DescribeVerdict(v, c);
    EXPECT_NEAR(v.angle, 55, 1e-9) << DescribeVerdict(v, c);
    // Without the dip the same edges are a blur the spectrum missed.
    c.levels[0].reading.lineTaken = false;
    c.levels[0].reading.lineScore = 0;
    v = DecideBlur(c);
    ASSERT_EQ(v.need, BlurNeed::None);
    EXPECT_NEAR(v.length, 220, 1e-9) << DescribeVerdict(v, c);
}

TEST(BlurDecision, CuesAreAskedForOnlyWhereTheDecisionNeedsThem)
{
    // A sharp grey picture at its own size, sharp to its spectrum and its
    // edges alike: every level is looked at, nothing else is measured.
    BlurCues c = Picture(1, {Level(1, LevelStatus::NoBlur)}, 3);
    c.edges = Edges(0, 0, 0);
    BlurVerdict v = DecideBlur(c);
    EXPECT_EQ(v.need, BlurNeed::NextLevel);
    c.levels.push_back(Level(2, LevelStatus::NoBlur));
    c.levels.push_back(Level(4, LevelStatus::NoBlur));
    v = DecideBlur(c);
    EXPECT_EQ(v.need, BlurNeed::None);
    EXPECT_EQ(v.length + v.radius, 0);
    // A measured level ends the walk: no coarser level is asked for.
    c = Picture(1, {Level(1, LevelStatus::Measured, Disc(3))}, 3);
    c.edges = Edges(0, 0, 2.5);
    v = DecideBlur(c);
    EXPECT_EQ(v.need, BlurNeed::None);
    EXPECT_NEAR(v.radius, 3, 1e-9);
    // The same in colour asks for the colour's steps where the brightness
    // reads nothing, and only there.
    c.grey = false;
    EXPECT_EQ(DecideBlur(c).need, BlurNeed::None);
    c.levels = {Level(1, LevelStatus::NoBlur), Level(2, LevelStatus::NoBlur), Level(4, LevelStatus::NoBlur)};
    c.edges = Edges(0, 0, 0);
    EXPECT_EQ(DecideBlur(c).need, BlurNeed::ColourEdges);
}
