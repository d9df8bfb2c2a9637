#pragma once
// The picture operations behind every correction: the automatic level
// correction, the scene effects and the manual adjustments. Each works on the
// picture an imaging control holds, changes it in place and keeps nothing
// between calls; the histogram and the remap table are the control's.
//
// The arithmetic follows the correction as users know it from the program:
// single-precision quotients where a stretch or a linear map is built, integer
// divisions for means and thresholds. A control without a picture is left
// alone by every operation (the dialogs may hand over a file they could not
// decode).
#include <QtGlobal>

class CLead;

// Channels of the histogram and the remap table: 0 the three colour channels
// together, 1 red, 2 green, 3 blue.

// The thresholds every level operation derives from the picture's pixel count P
// (width times height as real numbers, truncated): T1 = P x 0.01 truncated, the
// cut threshold; T2 = P x 0.003, the peak threshold; T3 = P x 0.007, the peak
// density threshold.
struct LevelThresholds {
    qint64 pixels = 0;
    qint64 t1 = 0;
    double t2 = 0;
    double t3 = 0;
};
LevelThresholds ComputeLevelThresholds(const CLead* image);

// ---- Levels and tables. Each computes the channel's histogram first; false
// (out value untouched) when the control holds no picture.

// The first level, counting up from 0, at which the running count exceeds the
// threshold; 0 when it never does.
bool FindLowCutLevel(CLead* image, qint64 threshold, short channel, quint16* level);
// The same counting down from 255; 255 when it never does.
bool FindHighCutLevel(CLead* image, qint64 threshold, short channel, quint16* level);
// The sum of level x count over the channel, divided by the pixel count.
bool GetMeanLevel(CLead* image, short channel, quint16* level);
// Levels below lo go to 0, levels above hi to 255, and lo..hi are spread over
// 0..255. When hi is not above lo there is nothing to spread: the levels up to
// lo go to 0 (below lo when hi lies under it) and the rest to 255.
bool StretchLevels(CLead* image, int lo, int hi, short channel);
// Spreads 0..255 linearly onto lo..hi.
bool MapLevelsLinear(CLead* image, int lo, int hi, short channel);
// The automatic level and colour correction. The colour is balanced first, as
// a camera's white balance in linear light (see EstimateWhiteBalance); then a
// picture with two separate brightness populations has its gap closed, and a
// picture without highlights (an under-exposed one) is stretched over the
// levels. A picture that already spans the levels, or a well-exposed one,
// keeps its brightness. Pictures with fewer than 5 distinct levels or fewer
// than 100 pixels stay as they are.
void AutoCorrectLevels(CLead* image);

// Three estimators of the light's colour in linear light (shades of grey,
// white patch, grey edge) give the light's colour as red and blue against
// green, as logarithms; their median is taken as the light's colour seen. Up
// to kWhiteBalanceSceneShare plus kWhiteBalanceSpreadShare times the largest
// distance between two estimates from grey is left as the scene's own colour,
// down to kWhiteBalanceCoolShare of it where every estimate sees a cool light;
// the rest, at most kWhiteBalanceLargestCast, is taken out.
// The gains (red, green, blue, on linear light) keep the mean luminance. false,
// with gains of 1, when there is nothing to correct or the estimators cannot
// be trusted.
inline constexpr double kWhiteBalanceSceneShare = 0.05;
inline constexpr double kWhiteBalanceSpreadShare = 0.7;
inline constexpr double kWhiteBalanceLargestCast = 1.2;
inline constexpr double kWhiteBalanceCoolShare = 0.3;
bool EstimateWhiteBalance(CLead* image, double gains[3]);
// The gains applied to the light of each colour channel through its remap table.
bool ApplyWhiteBalance(CLead* image, const double gains[3]);
// How much of the brightness stretch a picture gets by its upper cut level:
// all of it below 130, none from 160 up, where it has its highlights.
double BrightnessStrength(int upperCut);
// The brightness mean (of the luminance levels) up to which the stretch lifts
// a dark picture.
inline constexpr int kBrightenedMean = 127;

// The gap closing of a picture whose brightness histogram holds two separate
// peaks: the dark peak moves up by half the gap, which is squeezed into its
// upper half. true when the table was applied.
bool CloseHistogramGap(CLead* image, const LevelThresholds& thresholds);

// The remap table of the gap closing for a histogram, or false when the
// histogram has no two peaks far and dense enough apart (exposed for tests).
struct HistogramPeak {
    int start = 0;
    int end = 0;
    int width = 0;
    qint64 average = 0;
    qint64 total = 0;
};
bool FindTwoPeaks(const qint32* histogram, double t2, HistogramPeak* first, HistogramPeak* second);
bool BuildGapTable(const qint32* histogram, double t2, double t3, short* table);

// A filter size chosen on a picture of the reference width, for this picture:
// unchanged with the absolute flag, else width x n / reference width rounded
// half up. 0 means the filter is skipped (also for a reference width of 0).
int ScaleFilterSize(double pictureWidth, int n, bool absolute, double referenceWidth);

// ---- Scene effects, strength 0..10 (a value outside is held to it). The
// effects switch the control's automatic repainting off while they work and on
// again at their end.

// Modes: 0 morning glow, 1 sunset, 2 sepia, 3 monotone; any other mode does
// nothing. Sepia and monotone keep a picture of fewer than 24 bits at its depth.
void ApplyColorTone(CLead* image, int mode, int strength);
void ApplyNightSceneEffect(CLead* image, int strength);
void ApplySeaSkyEffect(CLead* image, int strength);
void ApplyGreeneryEffect(CLead* image, int strength);
void ApplyFlowerEffect(CLead* image, int strength);
void ApplyPortraitEffect(CLead* image, bool absolute, int strength, double referenceWidth);
void ApplyBacklightEffect(CLead* image, int strength);
void ApplyPaintEffect(CLead* image, bool absolute, int strength, double referenceWidth);

// The manual sliders' values: saturation, contrast, brightness, sharpness
// (-1000..1000), hue (-180..180 degrees), the red, green and blue level shifts
// (-255..255) and the noise removal size (up to 11). All 0 and noise 1 change
// nothing.
struct ManualValues {
    int contrast = 0;
    int brightness = 0;
    int saturation = 0;
    int sharpness = 0;
    int hue = 0;
    int red = 0;
    int green = 0;
    int blue = 0;
    int noise = 1;
    bool operator==(const ManualValues&) const = default;
};

// The manual adjustments, each applied only when not 0, in this order:
// saturation, contrast, brightness, sharpness, hue, the level shifts, then
// noise removal (sizes above 1, scaled like the filters for the reference
// width unless absolute). A value outside its range is held to it.
void ApplyManualAdjustments(
    CLead* image, const ManualValues& values, double referenceWidth, bool absolute = false);

// The level shift's table entry for level i: up by v towards 255 (v > 0) or
// down towards 0 (v < 0).
int LevelShiftEntry(int level, int shift);
