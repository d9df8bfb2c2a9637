#pragma once
// The blur analysis in two halves: the cues, each measured once with no
// decision in it and kept as a plain value with its own validity, and one
// pure function that decides from them by an ordered table of named rules.
// Every number the decision uses lives in BlurTuning, with its unit and the
// reason it has that value; the verdict names the rules that acted and the
// one that set the measures.
#include "platform/deshak/deshakanalysis_p.h"

#include <optional>
#include <string>
#include <vector>

namespace deshak {

// What a spectrum level read.
enum class LevelStatus {
    Empty, // no tile with contrast enough to read
    NoBlur, // the spectrum falls off nowhere: no blur this level can see
    Measured, // a blur the level measures
    TooWide, // a blur that bends even the level's low frequencies: at least as wide as read
};

struct LevelCue {
    double scale = 1; // picture pixels per pixel of the level
    LevelStatus status = LevelStatus::Empty;
    Measures reading; // in pixels of the refinement's level
    double refineScale = 1; // picture pixels per pixel of the reading
};

// The depth of the ends' dip, measured near one direction or in any.
struct EndsCue {
    double angle = 0, span = 0, rMin = 0, rMax = 0; // what was asked, working pixels and degrees
    PathDip dip;
};

struct BlurCues {
    int factor = 1; // picture pixels per working pixel
    bool grey = false; // no colour to read
    // The spectrum's levels as far as they were measured, finest first, and
    // how many the picture has; the first one is the detail tiles' when
    // `detailLevel`.
    std::vector<LevelCue> levels;
    int levelsPossible = 0;
    bool detailLevel = false;
    int workingLevel = -1; // the index of the working picture's level, once measured
    // The edges' widths: of the brightness on the working picture (always),
    // on tiles at the picture's own size, and of the colour differences.
    EdgeBlur edges;
    std::optional<EdgeBlur> detailEdges;
    std::optional<EdgeBlur> colourEdges;
    // The ends' dip of a path near the direction read, and in any direction.
    std::optional<EndsCue> endsNear, endsAny;
};

// A cue the decision needs before it can go on.
enum class BlurNeed { None, NextLevel, DetailEdges, EndsNear, EndsAny, ColourEdges };

struct BlurVerdict {
    double length = 0, angle = 0, radius = 0; // picture pixels and degrees, floors applied
    // The cue to measure and decide again with, when not None; the ends'
    // dip is asked for with these.
    BlurNeed need = BlurNeed::None;
    EndsCue ask;
    // The level the spectrum's reading came from (-1: none) and the rules
    // that acted, in order; the last of them set the measures.
    int level = -1;
    std::vector<const char*> fired;
    const char* decidedBy = "";
};

// The state of a decision as the rules see it and change it.
struct BlurState {
    // Walking the spectrum's levels.
    int k = 0; // the level looked at
    std::optional<std::pair<Measures, double>> wide; // a too-wide reading kept, with its scale
    bool walking = true;
    bool abstained = false; // every level found only structure too wide to measure
    Measures m;
    double refineScale = 1;
    int level = -1;
    // The reading as it stands, in picture pixels.
    double l = 0, a = 0, d = 0;
    EdgeBlur edges; // the brightness edges' reading used
    double spectral = 0; // what the spectrum read, l + 2 d
    bool phantom = false, fromEdges = false, fromLine = false, faint = false, endsFound = false;
    BlurNeed need = BlurNeed::None;
    EndsCue ask;
};

enum class RuleStage {
    Level, // tried on each spectrum level in turn; the first that holds acts
    Verdict, // tried once each, in order, on the reading; each that holds acts
};

struct BlurRule {
    const char* name;
    RuleStage stage;
    bool (*when)(const BlurCues&, const BlurState&, const BlurTuning&);
    void (*then)(const BlurCues&, BlurState&, const BlurTuning&);
    const char* reason;
};

// The rules in their order.
const std::vector<BlurRule>& BlurRules();

// The verdict from the cues, by the rules given (all of them by default).
// Pure: the same cues give the same verdict.
BlurVerdict DecideBlur(const BlurCues& cues, const BlurTuning& tuning = BlurTuning(),
    const std::vector<BlurRule>& rules = BlurRules());

// The whole analysis of a picture: the cues measured as the decision asks
// for them, and the verdict; the cues are given back too when asked.
int AnalyseBlur(const DeshakRows& rows, int width, int height, DeshakProgress progress, void* context,
    BlurVerdict* verdict, BlurCues* cues = nullptr);

// The verdict and its cues, one line each, for a look at why a picture read
// as it did.
std::string DescribeVerdict(const BlurVerdict& verdict, const BlurCues& cues);

} // namespace deshak
