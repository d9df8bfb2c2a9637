/*
 * Decides the length, direction and radius of a picture's blur by passing cues measured beforehand
 * through an ordered table of rules. Level rules walk the spectrum's levels, the first that holds
 * acting on each, until the walk stops. The reading kept is then turned into picture pixels and
 * goes once down the verdict rules, which check it against the edges and refine it, with BlurState
 * carrying it from rule to rule. When a cue is missing the decision returns early and names it, so
 * that the caller can measure it and decide again from the start.
 */
#include "platform/deshak/deshakdecide_p.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace deshak {

namespace {

// Angle between two undirected lines, 0 to 90 degrees: a path at 170 and one at 5 differ by 165,
// which the fold turns into 15.
double Apart(double a, double b)
{
    const double d = std::fmod(std::fabs(a - b), 180.0);
    return std::min(d, 180.0 - d);
}

// A path whose dip the cepstrum finds clearly, the very path the spectrum
// read: a smooth shading leaves no such dip and a page's lines leave theirs
// apart from it.
bool ClearPath(const Measures& r, const BlurTuning& t)
{
    return r.lineTaken && r.lineScore >= t.clearPathScore;
}

// The level looked at, or none once the walk is past the last.
const LevelCue* Current(const BlurCues& c, const BlurState& s)
{
    return s.k < int(c.levels.size()) ? &c.levels[size_t(s.k)] : nullptr;
}

bool Coarser(const BlurCues& c, const BlurState& s)
{
    return s.k + 1 < c.levelsPossible;
}

// Only for an s.k that Current accepts. The numbers stay in the reading's own pixels with
// refineScale beside them; DecideBlur multiplies the two once the walk is over.
void Take(const BlurCues& c, BlurState& s)
{
    const LevelCue& L = c.levels[size_t(s.k)];
    s.m = L.reading;
    s.refineScale = L.refineScale;
    s.level = s.k;
}

// The edge widths are in picture pixels already, so no scale is applied. s.m stays as the spectrum
// left it, because later rules still look at its cepstral line.
void UseEdges(BlurState& s)
{
    s.fromEdges = true;
    s.l = s.edges.length;
    s.d = s.edges.radius;
    s.a = s.edges.angle;
}

double EdgeMargin(const BlurCues& c, const BlurTuning& t)
{
    return t.edgeMargin * c.factor;
}

// The narrowest edges too read a blur above the floors: a defocus widens
// every edge and a shake every step across it, where a sharp picture's soft
// shapes and shading widen only the typical edge. (A line thinner than a
// shake keeps its own steep sides, so the colour's steps under a grey grid,
// whose narrowest are the grid's, are not held to this.)
bool NarrowestWidened(const BlurState& s, const BlurTuning& t)
{
    return s.edges.narrowest >= t.faintFloors * t.radiusFloor;
}

// A picture read at its own size, or one whose spectrum measured nothing at
// any scale: the edges can tell a blur alone.
bool EdgesAlone(const BlurCues& c, const BlurState& s)
{
    return c.factor == 1 || s.abstained;
}

// The ends' dip may be looked for: a path read (not the cepstrum's own
// line, which is exact already) on a picture whose working level measured.
bool EndsApply(const BlurCues& c, const BlurState& s, const BlurTuning& t)
{
    // A length under the floor would be reported as none, so there is no path to refine. The check
    // on workingLevel has to come before the indexing, as it is -1 until that level is measured.
    return s.l >= t.lengthFloor && !s.fromLine && (s.fromEdges || !s.m.lineTaken) && c.workingLevel >= 0
        && c.levels[size_t(c.workingLevel)].status != LevelStatus::Empty;
}

EndsCue Ask(const BlurCues& c, const BlurState& s, const BlurTuning& t, bool near)
{
    // The dip is searched in working pixels while s.l is in picture pixels: at scale 4 a path of
    // 20 gives limits built from a reading of 5.
    const double scale = c.levels[size_t(c.workingLevel)].scale;
    const double reading = s.l / scale;
    EndsCue e;
    e.angle = s.a;
    e.span = near ? t.endsNearSpan : t.endsAnySpan;
    e.rMin = std::max(t.endsMinLag, (near ? t.endsNearShare : t.endsAnyShare) * reading);
    e.rMax = near ? t.endsNearReach * reading + t.endsSlack : 1e9;
    return e;
}

bool Same(const EndsCue& a, const EndsCue& b)
{
    // Exact comparison works because a repeated decision computes the ask by the same steps from
    // the same cues. An answer has to carry these four values back unchanged, or the same need is
    // raised again; one measured for an earlier, different reading no longer matches and is asked
    // for anew.
    return a.angle == b.angle && a.span == b.span && a.rMin == b.rMin && a.rMax == b.rMax;
}

// Takes the dip asked for when it is a path's; asks for it when not measured.
void TryEnds(const BlurCues& c, BlurState& s, const BlurTuning& t, bool near)
{
    const EndsCue ask = Ask(c, s, t, near);
    const std::optional<EndsCue>& have = near ? c.endsNear : c.endsAny;
    if (!have || !Same(*have, ask)) {
        s.need = near ? BlurNeed::EndsNear : BlurNeed::EndsAny;
        s.ask = ask;
        return;
    }
    const PathDip& dip = have->dip;
    // A lower depth is a deeper dip. It must lie between endsDeepest and endsDepth and also stand
    // below the value across the path by endsAcross; otherwise the reading stays as it was and
    // endsFound is not set, which the following rules test.
    if (dip.depth <= t.endsDepth && dip.depth >= t.endsDeepest && dip.across - dip.depth >= t.endsAcross) {
        const double scale = c.levels[size_t(c.workingLevel)].scale;
        s.l = dip.length * scale;
        s.a = dip.angle;
        s.endsFound = true;
    }
}

// The order is part of the logic. On a level the first rule that holds wins, so special cases
// stand before general ones: a NoBlur level with a wider reading kept meets both
// coarser-sees-none-keeps-wider and level-sees-no-blur, and swapping them would walk on past the
// reading. Verdict rules see what the ones before them changed. Conditions and actions are lambdas
// without captures, as BlurRule holds plain function pointers.
const std::vector<BlurRule> kRules = {
    // The spectrum's levels, finest first: a level answers when it sees a
    // blur it can measure; one too wide for it is handed on to the next,
    // coarser level.
    {"empty-level", RuleStage::Level,
        [](const BlurCues& c, const BlurState& s, const BlurTuning&) {
            const LevelCue* L = Current(c, s);
            return L && L->status == LevelStatus::Empty;
        },
        [](const BlurCues&, BlurState& s, const BlurTuning&) { ++s.k; },
        "a level with no tile of contrast has nothing to say"},
    {"coarser-sees-none-keeps-wider", RuleStage::Level,
        [](const BlurCues& c, const BlurState& s, const BlurTuning&) {
            const LevelCue* L = Current(c, s);
            // Ending the walk is enough to keep the finer reading: too-wide-handed-on left it in
            // s.m when it filled s.wide.
            return L && L->status == LevelStatus::NoBlur && s.wide.has_value();
        },
        [](const BlurCues&, BlurState& s, const BlurTuning&) { s.walking = false; },
        "a blur too wide for a finer level looks like none to a coarser one that is too coarse for it: the "
        "finer "
        "reading, short of the blur as it may be, is the one there is"},
    {"level-sees-no-blur", RuleStage::Level,
        [](const BlurCues& c, const BlurState& s, const BlurTuning&) {
            const LevelCue* L = Current(c, s);
            return L && L->status == LevelStatus::NoBlur;
        },
        [](const BlurCues&, BlurState& s, const BlurTuning&) { ++s.k; },
        "a blur much wider than a level's tiles looks like none there: the next level looks"},
    {"finer-clear-path-stands", RuleStage::Level,
        [](const BlurCues& c, const BlurState& s, const BlurTuning& t) {
            const LevelCue* L = Current(c, s);
            // Both tests are needed: when the coarser level finds a clear path as well, the rules
            // below are tried and may take that one instead.
            return L && s.wide && ClearPath(s.wide->first, t) && !ClearPath(L->reading, t);
        },
        [](const BlurCues&, BlurState& s, const BlurTuning&) { s.walking = false; },
        "reduced, a page's lines lie a few pixels apart and read as a slant path or a wide disc of their "
        "own, "
        "where the finer level saw the path's own dip in the direction it read"},
    {"finer-disc-stands-against-lines", RuleStage::Level,
        [](const BlurCues& c, const BlurState& s, const BlurTuning& t) {
            const LevelCue* L = Current(c, s);
            if (!L || !s.wide || s.wide->first.length > 0)
                return false;
            const Measures& r = L->reading;
            return r.length > 0 && !r.lineTaken && r.lineScore >= t.lineScore
                && Apart(r.lineAngle, r.angle) > t.lineOffPath;
        },
        [](const BlurCues&, BlurState& s, const BlurTuning&) { s.walking = false; },
        "a coarser path whose cepstral dip lies in another direction is a page's lines, a few pixels apart "
        "there, not a path: the finer disc stands"},
    {"too-wide-everywhere-abstains", RuleStage::Level,
        [](const BlurCues& c, const BlurState& s, const BlurTuning& t) {
            const LevelCue* L = Current(c, s);
            // On the last level only. A clear path is let through to the next rule, which keeps
            // it, and the walk then ends at levels-end.
            return L && L->status == LevelStatus::TooWide && !Coarser(c, s) && !ClearPath(L->reading, t);
        },
        [](const BlurCues&, BlurState& s, const BlurTuning&) {
            // Finer readings kept on the way are dropped as well. The abstained flag is what later
            // lets the edges decide alone, through EdgesAlone.
            s.m = Measures();
            s.wide.reset();
            s.level = -1;
            s.abstained = true;
            s.walking = false;
        },
        "still wider than the coarsest level can measure: no structure is left to judge a blur by (a smooth "
        "gradient, a clear sky), so the spectrum says nothing either way"},
    {"too-wide-handed-on", RuleStage::Level,
        [](const BlurCues& c, const BlurState& s, const BlurTuning&) {
            const LevelCue* L = Current(c, s);
            return L && L->status == LevelStatus::TooWide;
        },
        [](const BlurCues& c, BlurState& s, const BlurTuning&) {
            Take(c, s);
            s.wide = std::make_pair(s.m, s.refineScale);
            ++s.k;
        },
        "a blur bending the level's low frequencies is at least as wide as read: kept while a coarser level "
        "looks"},
    {"level-measures", RuleStage::Level,
        [](const BlurCues& c, const BlurState& s, const BlurTuning&) {
            const LevelCue* L = Current(c, s);
            return L && L->status == LevelStatus::Measured;
        },
        [](const BlurCues& c, BlurState& s, const BlurTuning&) {
            Take(c, s);
            s.wide.reset();
            s.walking = false;
        },
        "the finest level that measures a blur answers"},
    {"levels-end", RuleStage::Level,
        [](const BlurCues& c, const BlurState& s, const BlurTuning&) { return !Current(c, s); },
        [](const BlurCues&, BlurState& s, const BlurTuning&) { s.walking = false; },
        "past the coarsest level: the reading a level too fine for the blur kept stands, else none was read"},

    // The reading against the edges, which only widen when a picture is
    // blurred, and the refinements of a path's length and direction.
    {"detail-edges-for-small-blur", RuleStage::Verdict,
        [](const BlurCues& c, const BlurState& s, const BlurTuning& t) {
            // Tested on the working picture's edges, which each new decision starts from, so the
            // rule holds again once the detail edges have been measured and can then use them.
            return c.factor > 1 && (!s.edges.valid || s.edges.total() < t.detailBelow * c.factor);
        },
        [](const BlurCues& c, BlurState& s, const BlurTuning&) {
            // Detail edges that were measured but are not valid leave the working picture's in
            // place; only missing ones are asked for.
            if (!c.detailEdges)
                s.need = BlurNeed::DetailEdges;
            else if (c.detailEdges->valid)
                s.edges = *c.detailEdges;
        },
        "a blur of a few pixels of a big picture is gone from the working picture's edges: read on tiles at "
        "the picture's own size"},
    {"edges-deny-spectrum", RuleStage::Verdict,
        [](const BlurCues& c, const BlurState& s, const BlurTuning& t) {
            return s.edges.valid
                && s.spectral > t.denyRatio * s.edges.total() + t.denyMargins * EdgeMargin(c, t)
                && !ClearPath(s.m, t);
        },
        [](const BlurCues&, BlurState& s, const BlurTuning&) {
            // phantom keeps the next rule from judging the same edges again and opens
            // path-dip-along-faint-edges.
            s.phantom = true;
            UseEdges(s);
        },
        "a blur widens the edges it crosses: one the edges do not show is the spectrum of a pattern or a "
        "page, "
        "unless the cepstrum finds the very path's dip"},
    {"edges-show-missed-blur", RuleStage::Verdict,
        [](const BlurCues& c, const BlurState& s, const BlurTuning& t) {
            if (!s.edges.valid || s.phantom)
                return false;
            // Edges that decide alone are held to a fixed width; otherwise the threshold grows
            // with the reduction factor. Alone, a spectrum that read next to nothing also
            // suffices, without the share test.
            const bool alone = EdgesAlone(c, s);
            const double widths = s.edges.total();
            return NarrowestWidened(s, t) && !ClearPath(s.m, t)
                && widths >= (alone ? t.missedWidthOwnSize : t.missedWidthReduced * c.factor)
                && (s.spectral < widths * t.missedShare - EdgeMargin(c, t)
                    || (alone && s.spectral < t.nothingRead));
        },
        [](const BlurCues&, BlurState& s, const BlurTuning&) { UseEdges(s); },
        "edges clearly wider than a sharp picture's are a blur the spectrum missed (one wider than its "
        "tiles, a pattern's few edges), unless the cepstrum finds the very path the spectrum read: a "
        "path's zeros are its own whatever the picture, where its soft shapes widen the edges too"},
    {"edges-alone-where-spectrum-abstained", RuleStage::Verdict,
        [](const BlurCues&, const BlurState& s, const BlurTuning& t) {
            // fromEdges still being false means that the rule above did not act. The faint flag
            // set here lets colour-steps try even when these widths pass the floors.
            return s.edges.valid && s.abstained && !s.fromEdges && s.spectral < t.nothingRead
                && s.edges.total() >= t.faintFloors * t.radiusFloor && NarrowestWidened(s, t);
        },
        [](const BlurCues&, BlurState& s, const BlurTuning&) {
            s.faint = true;
            UseEdges(s);
        },
        "where the spectrum could measure nothing at any scale, any blur the edges read above the floors "
        "counts, as a drawing's sharp edges read none"},
    {"path-dip-along-faint-edges", RuleStage::Verdict,
        [](const BlurCues&, const BlurState& s, const BlurTuning& t) {
            return s.phantom && s.edges.length > 0 && s.edges.length < t.lengthFloor
                && s.m.lineScore >= t.lineScore && Apart(s.m.lineAngle, s.edges.angle) <= t.lineAlongEdges;
        },
        [](const BlurCues&, BlurState& s, const BlurTuning&) {
            // Though UseEdges has replaced s.l, s.m still holds the cepstral line, in the
            // reading's pixels and so scaled here. Setting fromLine keeps the ends' dip rules from
            // replacing this length.
            s.l = s.m.lineLength * s.refineScale;
            s.a = s.m.lineAngle;
            s.fromLine = true;
        },
        "strokes thinner than a shake turn into fainter bands that keep their steep sides, so the edges read "
        "the path's direction but not its length: the cepstral dip along it is the path's own"},
    {"ends-dip-near", RuleStage::Verdict,
        [](const BlurCues& c, const BlurState& s, const BlurTuning& t) { return EndsApply(c, s, t); },
        [](const BlurCues& c, BlurState& s, const BlurTuning& t) { TryEnds(c, s, t, true); },
        "a path's two ends leave a dip in the derivative's correlation at its exact length, which the "
        "spectrum's fall-off reads short of"},
    {"ends-dip-any", RuleStage::Verdict,
        [](const BlurCues& c, const BlurState& s, const BlurTuning& t) {
            return EndsApply(c, s, t) && s.fromEdges && !s.endsFound;
        },
        [](const BlurCues& c, BlurState& s, const BlurTuning& t) { TryEnds(c, s, t, false); },
        "a reading of the edges alone may have its direction wrong too: the dip in any direction"},
    {"unconfirmed-path-is-lines", RuleStage::Verdict,
        [](const BlurCues& c, const BlurState& s, const BlurTuning& t) {
            // A path the spectrum took from the cepstral line fails EndsApply and so keeps its
            // length here. Only s.l is cleared; s.d goes on as the disc.
            return EndsApply(c, s, t) && !s.endsFound && !s.fromEdges && s.edges.valid
                && s.edges.length < t.lengthFloor;
        },
        [](const BlurCues&, BlurState& s, const BlurTuning&) { s.l = 0; },
        "a path neither the cepstrum nor the ends' dip confirms, across which the edges are no wider than "
        "along it, is the picture's own lines: the disc is the blur"},
    {"colour-steps", RuleStage::Verdict,
        [](const BlurCues& c, const BlurState& s, const BlurTuning& t) {
            // Colour is consulted only when nothing reached the floors or the reading is faint,
            // and not when the brightness edges show a disc of their own.
            return ((s.l < t.lengthFloor && s.d < t.radiusFloor) || s.faint) && !c.grey
                && (!s.edges.valid || s.edges.radius < t.radiusFloor);
        },
        [](const BlurCues& c, BlurState& s, const BlurTuning& t) {
            if (!c.colourEdges) {
                s.need = BlurNeed::ColourEdges;
                return;
            }
            const EdgeBlur& colour = *c.colourEdges;
            if (colour.valid && colour.length >= t.colourPath * c.factor && colour.radius < t.radiusFloor) {
                s.l = colour.length;
                s.a = colour.angle;
                s.d = colour.radius;
            }
        },
        "a coloured step under a thin grey line keeps the line's steep sides in the brightness however far "
        "it "
        "is shaken, but in the colour differences the line vanishes and the step's ramp stands alone"},
};

} // namespace

const std::vector<BlurRule>& BlurRules()
{
    return kRules;
}

// Every call starts from a fresh state. If v.need is not None the measures are still zero and the
// list of fired rules is partial: the caller adds the cue to c and calls again, and the rules are
// replayed from the first level.
BlurVerdict DecideBlur(const BlurCues& c, const BlurTuning& t, const std::vector<BlurRule>& rules)
{
    BlurVerdict v;
    BlurState s;
    const char* decidedBy = "";
    // The spectrum's levels.
    while (s.walking) {
        // The walk has passed the measured levels though the picture has more. Asking for one
        // level at a time means that a coarser one is measured only if the finer ones did not
        // settle the matter.
        if (!Current(c, s) && s.k < c.levelsPossible) {
            v.need = BlurNeed::NextLevel;
            return v;
        }
        const BlurRule* acted = nullptr;
        for (const BlurRule& rule : rules)
            if (rule.stage == RuleStage::Level && rule.when(c, s, t)) {
                acted = &rule;
                break;
            }
        if (!acted) {
            // A level no rule speaks for ends the walk with no reading.
            s.m = Measures();
            s.wide.reset();
            s.level = -1;
            break;
        }
        // Kept to see whether the rule moved on: one that neither stops nor advances could be
        // picked again on the same level without end.
        const int k = s.k;
        acted->then(c, s, t);
        // Only the pointer is stored, so the names in a table passed in must outlive the verdict.
        v.fired.push_back(acted->name);
        if (!s.walking || s.k != k)
            decidedBy = acted->name;
        if (s.walking && s.k == k)
            break; // a rule that neither moves on nor stops: no further level
    }
    // From the reading's pixels to picture pixels: a length of 3 and a radius of 1 at refineScale
    // 4 become 12 and 4, and spectral is 12 + 2 * 4 = 20.
    s.l = s.m.length * s.refineScale;
    s.d = s.m.radius * s.refineScale;
    s.a = s.m.angle;
    s.spectral = s.l + 2 * s.d;
    s.edges = c.edges;
    v.level = s.level;
    // The reading against the edges and the refinements.
    for (const BlurRule& rule : rules) {
        if (rule.stage != RuleStage::Verdict || !rule.when(c, s, t))
            continue;
        // Saved so that decidedBy names the last rule that altered a measure; one that ran without
        // changing any, such as a search that found no ends' dip, is listed in fired only.
        const double l = s.l, a = s.a, d = s.d;
        rule.then(c, s, t);
        if (s.need != BlurNeed::None) {
            v.need = s.need;
            v.ask = s.ask;
            return v;
        }
        v.fired.push_back(rule.name);
        if (s.l != l || s.a != a || s.d != d)
            decidedBy = rule.name;
    }
    // Path and disc are cut off separately, and without a path the angle is zeroed too, so that no
    // stray direction is reported.
    v.length = s.l >= t.lengthFloor ? s.l : 0.0;
    v.angle = v.length > 0 ? s.a : 0.0;
    v.radius = s.d >= t.radiusFloor ? s.d : 0.0;
    v.decidedBy = decidedBy;
    return v;
}

std::string DescribeVerdict(const BlurVerdict& v, const BlurCues& c)
{
    std::string out;
    char line[400];
    std::snprintf(
        line, sizeof line, "verdict L %.2f A %.1f D %.2f by %s\n", v.length, v.angle, v.radius, v.decidedBy);
    out += line;
    out += "rules:";
    for (const char* name : v.fired) {
        out += ' ';
        out += name;
    }
    out += '\n';
    // Indexed by LevelStatus, so the texts must follow the order of its values.
    static const char* const kStatus[] = {"empty", "no blur", "measured", "too wide"};
    for (size_t k = 0; k < c.levels.size(); ++k) {
        const LevelCue& L = c.levels[k];
        std::snprintf(line, sizeof line,
            "level %zu x%.0f %s: L %.2f A %.1f D %.2f (x%.0f) line %.1f at %.1f %s cut %.3f-%.3f%s\n", k,
            L.scale, kStatus[int(L.status)], L.reading.length, L.reading.angle, L.reading.radius,
            L.refineScale, L.reading.lineScore, L.reading.lineAngle,
            L.reading.lineTaken ? "taken" : "not taken", L.reading.bluntestCutoff, L.reading.sharpestCutoff,
            int(k) == v.level ? " <- read" : "");
        out += line;
    }
    auto edges = [&](const char* name, const EdgeBlur& e) {
        std::snprintf(line, sizeof line, "%s edges: %s L %.2f A %.1f D %.2f, narrowest %.2f\n", name,
            e.valid ? "valid" : "no reading", e.length, e.angle, e.radius, e.narrowest);
        out += line;
    };
    edges("brightness", c.edges);
    if (c.detailEdges)
        edges("detail", *c.detailEdges);
    if (c.colourEdges)
        edges("colour", *c.colourEdges);
    for (const std::optional<EndsCue>* e : {&c.endsNear, &c.endsAny})
        if (*e) {
            std::snprintf(line, sizeof line,
                "ends' dip within %.0f of %.1f: %.2f at %.1f, depth %.3f across %.3f\n", (*e)->span,
                (*e)->angle, (*e)->dip.length, (*e)->dip.angle, (*e)->dip.depth, (*e)->dip.across);
            out += line;
        }
    return out;
}

} // namespace deshak
