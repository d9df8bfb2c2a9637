#pragma once
// The shake and defocus search's run: every unencrypted picture of the chosen
// folders without measures is analysed once (the measures stay with the item),
// and each picture whose blur value is above 0 goes into the hit table.
#include <QString>

class CLeadEx;
class IBlurAnalysis;
class IProgress;
class QWidget;
struct SearchTargetData;

// (2 x defocus radius + shake length) x 1600 / the longer side: the blur
// relative to the picture's size, 12 at the verdict limit of the correction.
double BlurValue(double width, double height, double shakeLength, double defocusRadius);

// One picture's analysis as the run makes it: the file (of the given size, as
// its header says) decoded whole (a very big one reduced) and measured
// quietly, the measures in the file's pixels. 0 with them written; -1 when the
// file cannot be loaded or ended before its last row (a part-decoded picture is
// never measured); else the analysis' code (-16002 after a cancel through
// progress, asked between the analysis' rows and tiles).
int AnalyzeBlurFile(CLeadEx& control, IBlurAnalysis& analysis, const QString& path, double width,
    double height, IProgress* progress, double* shakeLength, double* shakeAngle, double* defocusRadius);

// Runs the search in the album database open as search target. With no progress
// given the run shows its own dialog owned by owner. The pictures the analysis
// refuses are passed over and named in one message at the end; "見つかりません
// でした。" when nothing was found. True unless the database failed.
bool RunBlurSearch(const SearchTargetData& target, IProgress* progress = nullptr, QWidget* owner = nullptr);
