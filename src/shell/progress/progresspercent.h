#pragma once
// The percent shown beside a progress bar, and the bar's range limits.
#include <QString>
#include <optional>

// The bar takes its ends as two 16-bit values.
inline constexpr int kProgressRangeMin = 0;
inline constexpr int kProgressRangeMax = 65535;

// (pos - low) * 100 / (high - low), truncated toward zero, in 64 bits so that no
// product overflows; any value other than exactly 100 is taken modulo 100, so a
// position past the high end wraps (101 of 0..100 shows 1). Nothing when both ends
// are equal: there is no share to show, and the text stays as it was.
std::optional<int> ProgressPercent(int low, int high, int pos);

// "42%": the digits and the percent sign, with no blank.
QString ProgressPercentText(int percent);
