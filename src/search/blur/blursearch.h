#pragma once
// The shake and defocus search's run: every unencrypted picture of the chosen
// folders without measures is analysed once (the measures stay with the item),
// and each picture whose blur value is above 0 goes into the hit table.
#include <QString>

class IProgress;
class QWidget;
struct SearchTargetData;

// (2 x defocus radius + shake length) x 1600 / the longer side: the blur
// relative to the picture's size, 12 at the verdict limit of the correction.
double BlurValue(double width, double height, double shakeLength, double defocusRadius);

// Runs the search in the album database open as search target. With no progress
// given the run shows its own dialog owned by owner. The pictures the analysis
// refuses are passed over and counted in one message at the end; "見つかりません
// でした。" when nothing was found. True unless the database failed.
bool RunBlurSearch(const SearchTargetData& target, IProgress* progress = nullptr, QWidget* owner = nullptr);
